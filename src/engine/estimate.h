// What a run of the form would use and cost before it starts: attempts,
// images (a group answer at its maximum) or video tokens, and the price
// table's estimate of them.
#pragma once

#include <QString>
#include <QStringList>
#include <map>

#include "engine/form.h"
#include "engine/prices.h"

namespace lumitrel {

struct RunEstimate {
  qint64 attempts = 0;
  qint64 images = 0;               // at most; a group answer counts its maximum
  qint64 video_tokens = 0;         // as the service counts them for the chosen size and length
  std::map<QString, double> cost;  // currency -> amount
  QString unpriced;                // the model, when the table has no price for it
  QString error;                   // why the form would not start (then nothing else is set)
};

// Tokens the service bills for one video: width × height × 24 fps × seconds / 1024.
// An adaptive ratio is taken as 16:9, a length the model chooses as 5 s.
qint64 video_tokens_for(const QString& resolution, const QString& ratio, const QString& duration);

// Reads the form's inputs (TXT files and folders too): call it off the UI thread.
RunEstimate estimate_run(const Form& form, const PriceTable& prices);

// "预计 40 张图，约 1.40 USD（估算）"; the error when there is one.
QString estimate_text(const RunEstimate& e);

}  // namespace lumitrel
