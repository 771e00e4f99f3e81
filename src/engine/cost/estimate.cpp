/*
 * Forecasts how many attempts a run makes, the images or video tokens they come to, and the cost
 * by the price table. estimate_run picks the path: a story table, a grid, a plain table or the
 * form's own jobs. Grids go to estimate_cells, which prices attempt by attempt; the others go to
 * estimate_attempts, which prices totals with the form's settings. Amounts stay apart by currency
 * throughout and are never converted. An exception while the work is being gathered becomes the
 * estimate's error text, which estimate_text shows instead of figures.
 */
#include "engine/cost/estimate.h"
#include "catalogue/tx.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "client/ark_error.h"
#include "engine/form/live_settings.h"
#include "engine/form/model_choices.h"
#include "engine/inputs/grid.h"
#include "engine/inputs/intake.h"
#include "engine/inputs/task_table.h"
#include "engine/records/journal.h"

namespace lumitrel {

// Unreadable input falls back instead of failing: an unknown resolution counts as 720p, a bad
// ratio as 16:9, a bad or non-positive duration as 5 seconds. 720p at 16:9 for 5 seconds is 1280 *
// 720 * 121 / 1024 = 108900 tokens.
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
    // Both terms must be whole numbers from 1 to 100, which also keeps the products below small;
    // otherwise 16:9 stands.
    const qint64 rw = parts[0].toLongLong(&ok_w), rh = parts[1].toLongLong(&ok_h);
    if (ok_w && ok_h && rw > 0 && rh > 0 && rw <= 100 && rh <= 100) w = rw, h = rh;
  }
  // The short side is the resolution's; the long one follows the ratio, even.
  const qint64 width = w >= h ? (p * w / h + 1) / 2 * 2 : p;
  // Adding one before halving rounds an odd side up: 480p at 16:9 gives 853, made 854.
  const qint64 height = w >= h ? p : (p * h / w + 1) / 2 * 2;
  bool ok = false;
  qint64 seconds = duration.trimmed().toLongLong(&ok);
  if (!ok || seconds <= 0) seconds = 5;
  // A longer duration is counted as 60 seconds, including any reference seconds estimate_attempts
  // has added.
  seconds = std::min<qint64>(seconds, 60);
  // As the service bills: 24 frames a second and one more, each of
  // width × height / 1024 tokens.
  return width * height * (24 * seconds + 1) / 1024;
}

namespace {

// A table of stories: every take of every shot at its own length and size,
// and the keyframes made first by the image model.
RunEstimate estimate_stories(const Form& form, const PriceTable& prices, const TaskTable& table,
                             qint64 count) {
  qint64 attempts = 0, tokens = 0, keyframes = 0;
  // A blank cell in the table takes the form's value.
  auto either = [](const QString& row, const FormValue& form_value) {
    return row.trimmed().isEmpty() ? form_value.text() : row;
  };
  const QString video_model = normalize_model_for_site(MODE_VIDEO, form.var_model.text().trimmed(),
                                                       norm_base_url(form.var_base_url.text()));
  // May be null for a model without rules; drafts are then not assumed.
  const ModelRules* video_rules = model_rules(video_model);
  const bool drafts = video_rules && video_rules->video.draft;
  for (const TableRow& row : table.rows) {
    // The row's takes come first, then its count, then the count typed for the whole run.
    const qint64 n = row.takes.value_or(row.count.value_or(count));
    const QString ratio = either(row.ratio, form.var_video_ratio);
    const QString duration = either(row.duration, form.var_video_duration);
    const qint64 one =
        video_tokens_for(either(row.resolution, form.var_video_res), ratio, duration);
    // Takes to choose from are 480p drafts, and the one chosen gets its final.
    if (drafts && !row.story.isEmpty() && n > 1 && row.draft.value_or(true)) {
      // Three takes at 720p, 16:9, 5 seconds make four attempts: three drafts of 48437 tokens and
      // one final of 108900, together 254211.
      attempts += n + 1;
      tokens += n * video_tokens_for(QStringLiteral("480p"), ratio, duration) + one;
    } else {
      attempts += n;
      tokens += n * one;
    }
    // One keyframe per row, however many takes it has.
    if (row.opening == kOpeningKeyframe) ++keyframes;
  }
  EstimateExtras extras;
  // Rows differ in length and size, so their sum is handed over ready made; estimate_attempts
  // would otherwise multiply the form's single size and duration.
  extras.video_tokens = tokens;
  RunEstimate e = estimate_attempts(form, prices, attempts, extras);
  if (keyframes > 0) {
    const QString base_url = norm_base_url(form.var_base_url.text());
    // The form's model makes the videos, so the keyframes are priced at the default image model
    // instead.
    const QString model = normalize_model_for_site(MODE_IMAGE, default_model(MODE_IMAGE), base_url);
    const ModelRules* rules = model_rules(model);
    const std::optional<Price> cost = cost_of(prices, base_url, model, Usage{keyframes, 0}, false,
                                              false, rules ? rules->image.default_size : QString());
    // Keyframes count as images only; attempts keeps the number of videos.
    e.images += keyframes;
    if (cost) e.cost[cost->currency] += cost->amount;
  }
  return e;
}

}  // namespace

// Usage of a single attempt; estimate_cells adds these up.
Usage estimated_usage(const QString& mode, const AttemptInputs& in) {
  Usage usage;
  if (mode == MODE_VIDEO) {
    usage.video_tokens = video_tokens_for(in.resolution, in.ratio, in.duration);
  } else {
    // An attempt yields at least one image, even when max_images is 0.
    usage.images = std::max(1, in.max_images);
  }
  return usage;
}

// Size is passed only for images and resolution only for videos, so that a value left over from
// the other mode cannot sway the price. A positive expiry is what marks an attempt as flex.
std::optional<Price> attempt_estimate(const PriceTable& prices, const QString& base_url,
                                      const QString& model, const QString& mode,
                                      const AttemptInputs& in) {
  return cost_of(prices, base_url, model, estimated_usage(mode, in), in.audio,
                 in.flex_expires_after > 0, mode == MODE_IMAGE ? in.size : QString(),
                 mode == MODE_VIDEO ? in.resolution : QString(),
                 in.roles.contains(kRoleReferenceVideo));
}

RunEstimate estimate_cells(const Form& form, const PriceTable& prices,
                           const std::vector<AttemptInputs>& attempts) {
  RunEstimate e;
  const QString mode = form.var_mode.text();
  const QString base_url = norm_base_url(form.var_base_url.text());
  const QString form_model =
      normalize_model_for_site(mode, form.var_model.text().trimmed(), base_url);
  QStringList unpriced;
  // Several takes share a cell, so distinct cells are collected: 4 cells with 3 takes each are 12
  // attempts but 4 cells.
  std::set<int> cells;
  for (const AttemptInputs& in : attempts) {
    cells.insert(in.grid.cell);
    // A model axis puts the model on the attempt itself; without one the form's applies.
    const QString model = in.grid.model.isEmpty() ? form_model : in.grid.model;
    const Usage usage = estimated_usage(mode, in);
    ++e.attempts;
    e.images += usage.images;
    e.video_tokens += usage.video_tokens;
    const std::optional<Price> cost = attempt_estimate(prices, base_url, model, mode, in);
    if (cost) {
      e.cost[cost->currency] += cost->amount;
    } else if (!unpriced.contains(model)) {
      // Each unpriced model is named once, while the priced attempts still add to the cost.
      unpriced << model;
    }
  }
  e.unpriced = unpriced.join(tx("、"));
  // A count above zero is also what makes estimate_text open with the comparison wording.
  e.cells = static_cast<qint64>(cells.size());
  return e;
}

// Priced paths return from inside the try block; a plain table with no sizes of its own and plain
// jobs only set `attempts` and `extras`, which the last line prices.
RunEstimate estimate_run(const Form& form, const PriceTable& prices) {
  qint64 attempts = 0;
  EstimateExtras extras;
  try {
    qint64 count = 1;
    FormValue::parse_int(form.var_count.text(), count);
    // A count of zero or less is taken as one.
    count = std::max<qint64>(1, count);
    if (const QString table = table_path_of(form); !table.isEmpty()) {
      // A task table: its rows, each with its own count, references and
      // size (an image's price may depend on its size).
      std::map<QString, std::pair<qint64, qint64>> by_size;  // size -> attempts, references
      TaskTable parsed = read_task_table(table);
      // Tested before the axes, so a table of stories in video mode is priced as stories even when
      // the form has grid axes.
      if (form.var_mode.text() == MODE_VIDEO && parsed.stories())
        return estimate_stories(form, prices, parsed, count);
      if (!grid_axes_text(form).trimmed().isEmpty()) {
        // Axes over a table: each row across them, priced cell by cell.
        const QString model = has_model_axis(form) ? QString() : form.var_model.text().trimmed();
        // A table the check refuses shows its problems instead of a price.
        if (const QStringList bad = check_task_table(parsed, form.var_mode.text(), model);
            !bad.isEmpty())
          throw ArkError(bad.join(u'\n'));
        QStringList problems;
        // Without a grid the rows go on to the plain pricing below.
        if (std::optional<GridRun> grid = table_grid_run(form, parsed, problems)) {
          if (!problems.isEmpty()) throw ArkError(problems.join(u'\n'));
          return estimate_cells(form, prices, grid_attempts(*grid, count));
        }
      }
      for (const TableRow& row : parsed.rows) {
        const qint64 n = row.count.value_or(count);
        // Rows with the same trimmed size share one entry; an empty key means the form's own size.
        // A row with 2 reference images and a count of 3 adds 3 attempts and 6 references.
        auto& [rows_attempts, references] = by_size[row.size.trimmed()];
        rows_attempts += n;
        if (form.var_mode.text() == MODE_IMAGE)
          references += n * static_cast<qint64>(row.images.size());
      }
      // Sizes named in the table need a pricing call each. A lone group with a blank size falls
      // through to the common call at the end.
      if (by_size.size() > 1 || (by_size.size() == 1 && !by_size.begin()->first.isEmpty())) {
        RunEstimate total;
        for (const auto& [size, counts] : by_size) {
          const RunEstimate part = estimate_attempts(form, prices, counts.first,
                                                     EstimateExtras{counts.second, {}, size, {}});
          total.attempts += part.attempts;
          total.images += part.images;
          total.video_tokens += part.video_tokens;
          for (const auto& [currency, amount] : part.cost) total.cost[currency] += amount;
          // Every part is priced with the form's one model, so the first name found speaks for
          // all.
          if (total.unpriced.isEmpty()) total.unpriced = part.unpriced;
        }
        return total;
      }
      // At most one group is left here, the one with the blank size; an empty table leaves zero
      // attempts.
      for (const auto& [size, counts] : by_size) {
        attempts += counts.first;
        extras.reference_images += counts.second;
      }
    } else {
      const std::vector<Job> jobs = collect_jobs(form);
      QStringList problems;
      if (std::optional<GridRun> grid = grid_run(form, jobs, problems)) {
        // A comparison: every cell at its own model, and nothing priced that would be refused.
        if (!problems.isEmpty()) throw ArkError(problems.join(u'\n'));
        return estimate_cells(form, prices, grid_attempts(*grid, count));
      }
      // Each job is made `count` times: 3 jobs with a count of 4 are 12 attempts.
      attempts = static_cast<qint64>(jobs.size()) * count;
    }
  } catch (const std::exception& ex) {
    // A fresh estimate, so no half-gathered figures go out beside the error.
    RunEstimate e;
    e.error = error_message(ex);
    return e;
  }
  return estimate_attempts(form, prices, attempts, extras);
}

// Prices a total in one call. Values in `extras` replace what would be read from the form, which
// is how tables pass in their own sizes and token sums.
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
      // When the length of the reference videos is not given, the most the model's rules allow is
      // assumed, so the estimate leans high; without rules it is 0.
      input = extras.input_video_seconds.value_or(rules ? rules->video.ref_total_max_seconds : 0);
    }
    bool ok = false;
    qint64 seconds = form.var_video_duration.text().trimmed().toLongLong(&ok);
    if (!ok || seconds <= 0) seconds = 5;
    // Input seconds are rounded up before they are added: 5 seconds of output with 7.2 of
    // reference count as 13.
    e.video_tokens = extras.video_tokens.value_or(
        e.attempts *
        video_tokens_for(form.var_video_res.text(), form.var_video_ratio.text(),
                         QString::number(seconds + static_cast<qint64>(std::ceil(input)))));
  } else if (mode == MODE_IMAGE) {
    // An attempt may return a group of images, so the number of images can exceed the number of
    // attempts.
    e.images = e.attempts * std::max(1, group_size(model, live));
  } else {
    e.images = e.attempts;
  }
  Usage usage{e.images, e.video_tokens};
  usage.reference_images = extras.reference_images;
  // A size from the table comes before the form's.
  const QString size =
      mode == MODE_IMAGE
          ? request_size(MODE_IMAGE, model,
                         extras.size.isEmpty() ? form.var_img_size.text() : extras.size)
          : QString();
  const std::optional<Price> cost =
      cost_of(prices, base_url, model, usage, audio, flex, size,
              mode == MODE_VIDEO ? form.var_video_res.text() : QString(),
              mode == MODE_VIDEO && !media_links(form.var_video_ref_videos.text()).isEmpty());
  // A price that comes to zero adds no cost entry, yet the model is not reported as unpriced
  // either.
  if (cost && cost->amount > 0) {
    e.cost[cost->currency] = cost->amount;
  } else if (!cost) {
    e.unpriced = model;
  }
  return e;
}

QString estimate_text(const RunEstimate& e) {
  if (!e.error.isEmpty()) return e.error;
  // Video tokens above zero choose the video wording; otherwise the text counts images.
  QString text =
      (e.cells > 0 ? tx("对比 %1 格，").arg(e.cells) : QString()) +
      (e.video_tokens > 0 ? tx("预计 %1 个视频，约 %2 tokens").arg(e.attempts).arg(e.video_tokens)
                          : tx("预计 %1 张图").arg(e.images));
  QStringList costs;
  for (const auto& [currency, amount] : e.cost) costs << format_money(amount, currency);
  if (!costs.isEmpty()) {
    text += tx("，约 %1（估算）").arg(costs.join(QStringLiteral(" + ")));
  } else if (!e.unpriced.isEmpty()) {
    text += tx("（价格表中没有 %1 的价格）").arg(e.unpriced);
  }
  return text;
}

// Blank means 0, which over_budget_text treats as no limit. None is returned for text that is not
// a number, for infinities and for negative amounts, so the caller can tell a typing error from no
// limit.
std::optional<double> parse_max_cost(const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return 0.0;
  double value = 0;
  if (!FormValue::parse_real(text, value) || !std::isfinite(value) || value < 0)
    return std::nullopt;
  return value;
}

// The limit carries no currency, so each currency's amount is held against it separately; the
// first one above it is reported, and empty text means none is.
QString over_budget_text(const RunEstimate& e, double max_cost) {
  if (max_cost <= 0) return {};
  for (const auto& [currency, amount] : e.cost) {
    // The small margin absorbs floating-point error: 0.1 + 0.2 does not count as above a limit of
    // 0.3.
    if (amount > max_cost + 1e-9) {
      return tx("约 %1（估算），高于费用上限 %2")
          .arg(format_money(amount, currency), format_money(max_cost, currency));
    }
  }
  return {};
}

}  // namespace lumitrel
