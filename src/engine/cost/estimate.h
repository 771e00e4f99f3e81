// What a run of the form would use and cost before it starts: attempts,
// images (a group answer at its maximum) or video tokens, and the price
// table's estimate of them.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "engine/cost/prices.h"
#include "engine/form/form.h"
#include "engine/records/journal.h"

namespace lumitrel {

struct RunEstimate {
  qint64 attempts = 0;
  qint64 cells = 0;                // a comparison's cells; 0: no comparison
  qint64 images = 0;               // at most; a group answer counts its maximum
  qint64 video_tokens = 0;         // as the service counts them for the chosen size and length
  std::map<QString, double> cost;  // currency -> amount
  QString unpriced;                // the model, when the table has no price for it
  QString error;                   // why the form would not start (then nothing else is set)
};

// Tokens the service bills for one video: width × height / 1024 a frame, at
// 24 frames a second and one more.
// An adaptive ratio is taken as 16:9, a length the model chooses as 5 s.
qint64 video_tokens_for(const QString& resolution, const QString& ratio, const QString& duration);

// What one attempt would use, as asked: images (a group at its maximum) or
// the video tokens of its resolution, ratio and length.
Usage estimated_usage(const QString& mode, const AttemptInputs& in);
// The price of that before it is sent (at its resolution, with an input
// video where it names one); nothing when the table has no price.
std::optional<Price> attempt_estimate(const PriceTable& prices, const QString& base_url,
                                      const QString& model, const QString& mode,
                                      const AttemptInputs& in);

// Reads the form's inputs (TXT files and folders too): call it off the UI thread.
RunEstimate estimate_run(const Form& form, const PriceTable& prices);
// Listed attempts, each at its own model (`grid.model`, else the form's) and
// choices: the cells of a comparison.
RunEstimate estimate_cells(const Form& form, const PriceTable& prices,
                           const std::vector<AttemptInputs>& attempts);
// What the attempts send besides the form's choices, where the price depends on it.
struct EstimateExtras {
  qint64 reference_images = 0;  // over all attempts (a table's rows name theirs)
  // Seconds of reference video each video attempt sends, as measured; none:
  // not measured, taken at the model's most.
  std::optional<double> input_video_seconds;
  QString size;  // an image size of their own (a table row's); empty: the form's
  std::optional<qint64> video_tokens;  // over all attempts, when rows differ in length or size
};
// The same for `attempts` attempts with the form's mode, model and choices.
RunEstimate estimate_attempts(const Form& form, const PriceTable& prices, qint64 attempts,
                              const EstimateExtras& extras = {});

// "费用上限" as typed: 0 for none (empty), nothing when it is not a number ≥ 0.
std::optional<double> parse_max_cost(const QString& typed);
// What of an estimate is above the cap (0: none): "约 6.00 USD（估算），高于费用上限 5.00 USD";
// empty when nothing is.
QString over_budget_text(const RunEstimate& e, double max_cost);

// "预计 40 张图，约 1.40 USD（估算）"; the error when there is one.
QString estimate_text(const RunEstimate& e);

}  // namespace lumitrel
