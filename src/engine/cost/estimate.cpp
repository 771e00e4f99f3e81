/*
 * Works out what a run would use before it starts and prices it. estimate_run counts attempts from
 * the task table or the collected jobs and passes them to estimate_attempts, which turns them into
 * images or video tokens for the form's mode and asks cost_of for the amount. Table rows with
 * sizes of their own are priced size by size and summed. The resulting RunEstimate is plain data
 * that estimate_text and over_budget_text put into words.
 */
#include "engine/cost/estimate.h"

#include <algorithm>
#include <cmath>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "client/ark_error.h"
#include "engine/form/live_settings.h"
#include "engine/form/model_choices.h"
#include "engine/inputs/intake.h"
#include "engine/inputs/task_table.h"

namespace lumitrel {

// Integer arithmetic throughout, the fraction dropped at the end: 720p at 16:9 for 5 s is 1280 ×
// 720 × 24 × 5 / 1024 = 108000. An unlisted resolution counts as 720p.
qint64 video_tokens_for(const QString& resolution, const QString& ratio, const QString& duration) {
  const QString res = resolution.trimmed().toLower();
  const qint64 p = res == QStringLiteral("480p")    ? 480
                   : res == QStringLiteral("1080p") ? 1080
                   : res == QStringLiteral("4k")    ? 2160
                                                    : 720;
  qint64 w = 16, h = 9;
  const QStringList parts = ratio.trimmed().split(u':');
  bool ok_w = false, ok_h = false;
  if (parts.size() == 2) {
    const qint64 rw = parts[0].toLongLong(&ok_w), rh = parts[1].toLongLong(&ok_h);
    // Both parts must parse and lie in 1 to 100, or 16:9 stands; this also keeps zero out of the
    // divisions below.
    if (ok_w && ok_h && rw > 0 && rh > 0 && rw <= 100 && rh <= 100) w = rw, h = rh;
  }
  // The short side is the resolution's; the long one follows the ratio, even.
  const qint64 width = w >= h ? (p * w / h + 1) / 2 * 2 : p;
  // An odd long side goes up by one: 480p at 9:16 gives 480 × 16 / 9 = 853, then 854.
  const qint64 height = w >= h ? p : (p * h / w + 1) / 2 * 2;
  bool ok = false;
  qint64 seconds = duration.trimmed().toLongLong(&ok);
  if (!ok || seconds <= 0) seconds = 5;
  seconds = std::min<qint64>(seconds, 60);
  return width * height * 24 * seconds / 1024;
}

RunEstimate estimate_run(const Form& form, const PriceTable& prices) {
  qint64 attempts = 0;
  EstimateExtras extras;
  try {
    qint64 count = 1;
    FormValue::parse_int(form.var_count.text(), count);
    count = std::max<qint64>(1, count);
    if (const QString table = table_path_of(form); !table.isEmpty()) {
      // A task table: its rows, each with its own count, references and
      // size (an image's price may depend on its size).
      std::map<QString, std::pair<qint64, qint64>> by_size;  // size -> attempts, references
      for (const TableRow& row : read_task_table(table).rows) {
        const qint64 n = row.count.value_or(count);
        // Rows of one size share a bucket: in image mode, a row with count 3 and two images adds 3
        // attempts and 6 references.
        auto& [rows_attempts, references] = by_size[row.size.trimmed()];
        rows_attempts += n;
        if (form.var_mode.text() == MODE_IMAGE)
          references += n * static_cast<qint64>(row.images.size());
      }
      // A single unnamed size needs no split and takes the form's size below; so does an empty
      // table, with 0 attempts.
      if (by_size.size() > 1 || (by_size.size() == 1 && !by_size.begin()->first.isEmpty())) {
        RunEstimate total;
        for (const auto& [size, counts] : by_size) {
          const RunEstimate part = estimate_attempts(form, prices, counts.first,
                                                     EstimateExtras{counts.second, {}, size});
          total.attempts += part.attempts;
          total.images += part.images;
          total.video_tokens += part.video_tokens;
          for (const auto& [currency, amount] : part.cost) total.cost[currency] += amount;
          if (total.unpriced.isEmpty()) total.unpriced = part.unpriced;
        }
        return total;
      }
      for (const auto& [size, counts] : by_size) {
        attempts += counts.first;
        extras.reference_images += counts.second;
      }
    } else {
      attempts = static_cast<qint64>(collect_jobs(form).size()) * count;
    }
  } catch (const std::exception& ex) {
    // A fresh estimate, so no half-counted figures travel with the error.
    RunEstimate e;
    e.error = error_message(ex);
    return e;
  }
  return estimate_attempts(form, prices, attempts, extras);
}

RunEstimate estimate_attempts(const Form& form, const PriceTable& prices, qint64 attempts,
                              const EstimateExtras& extras) {
  RunEstimate e;
  e.attempts = attempts;
  const QString mode = form.var_mode.text();
  const QString base_url = norm_base_url(form.var_base_url.text());
  const QString model = normalize_model_for_site(mode, form.var_model.text().trimmed(), base_url);
  const LiveSettings live(form);
  bool audio = false, flex = false;
  if (mode == MODE_VIDEO) {
    audio = audio_wanted(model, live);
    flex = flex_expires_after(live) > 0;
    // A reference video is billed with the output: its seconds count as the video's.
    double input = 0;
    if (!media_links(form.var_video_ref_videos.text()).isEmpty()) {
      const ModelRules* rules = model_rules(model);
      // Unmeasured clips count at the model's limit; a model without rules adds nothing.
      input = extras.input_video_seconds.value_or(rules ? rules->video.ref_total_max_seconds : 0);
    }
    bool ok = false;
    qint64 seconds = form.var_video_duration.text().trimmed().toLongLong(&ok);
    // The default must be set before the clip seconds are added: a blank length with 7.2 s of
    // reference is 5 + 8 = 13 s, where video_tokens_for would otherwise be given 8. Its 60 s cap
    // then applies to the sum.
    if (!ok || seconds <= 0) seconds = 5;
    e.video_tokens =
        e.attempts *
        video_tokens_for(form.var_video_res.text(), form.var_video_ratio.text(),
                         QString::number(seconds + static_cast<qint64>(std::ceil(input))));
  } else if (mode == MODE_IMAGE) {
    e.images = e.attempts * std::max(1, group_size(model, live));
  } else {
    e.images = e.attempts;
  }
  Usage usage{e.images, e.video_tokens};
  usage.reference_images = extras.reference_images;
  const QString size =
      mode == MODE_IMAGE
          ? request_size(MODE_IMAGE, model,
                         extras.size.isEmpty() ? form.var_img_size.text() : extras.size)
          : QString();
  const std::optional<Price> cost = cost_of(prices, base_url, model, usage, audio, flex, size);
  // A zero amount sets neither field, so a run that costs nothing is not reported as unpriced.
  if (cost && cost->amount > 0) {
    e.cost[cost->currency] = cost->amount;
  } else if (!cost) {
    e.unpriced = model;
  }
  return e;
}

QString estimate_text(const RunEstimate& e) {
  if (!e.error.isEmpty()) return e.error;
  QString text =
      e.video_tokens > 0
          ? QStringLiteral("预计 %1 个视频，约 %2 tokens").arg(e.attempts).arg(e.video_tokens)
          : QStringLiteral("预计 %1 张图").arg(e.images);
  QStringList costs;
  for (const auto& [currency, amount] : e.cost) costs << format_money(amount, currency);
  if (!costs.isEmpty()) {
    text += QStringLiteral("，约 %1（估算）").arg(costs.join(QStringLiteral(" + ")));
  } else if (!e.unpriced.isEmpty()) {
    text += QStringLiteral("（价格表中没有 %1 的价格）").arg(e.unpriced);
  }
  return text;
}

// Empty text and a typed 0 both give 0, which over_budget_text takes as no cap; nullopt stays
// distinct, for text the caller has to reject.
std::optional<double> parse_max_cost(const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return 0.0;
  double value = 0;
  if (!FormValue::parse_real(text, value) || !std::isfinite(value) || value < 0)
    return std::nullopt;
  return value;
}

QString over_budget_text(const RunEstimate& e, double max_cost) {
  if (max_cost <= 0) return {};
  for (const auto& [currency, amount] : e.cost) {
    // Each currency is held against the cap by itself, without conversion: 4 USD and 4 CNY both
    // pass a cap of 5. The small margin keeps rounding in summed doubles, such as 0.1 + 0.2
    // against 0.3, from counting as over.
    if (amount > max_cost + 1e-9) {
      return QStringLiteral("约 %1（估算），高于费用上限 %2")
          .arg(format_money(amount, currency), format_money(max_cost, currency));
    }
  }
  return {};
}

}  // namespace lumitrel
