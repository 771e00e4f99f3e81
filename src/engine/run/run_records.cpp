/*
 * Closes a run's records and words its cost. The end event goes into the journal first; then,
 * unless the run was abandoned, the results table and page are brought up to date from the journal
 * and the plan's kept attempts. The plan's counters and spending come back as a summary, which the
 * two line builders turn into text without touching the plan. The counters are loaded more than
 * once along the way, so the attempts must be over before the run is closed.
 */
#include "engine/run/run_records.h"
#include "catalogue/tx.h"

#include "client/ark_error.h"
#include "client/local_clock.h"
#include "engine/records/grid_page.h"
#include "engine/records/results_page.h"

namespace lumitrel {

namespace {

QString end_state(RunEnd end) {
  // Indexed by the enum's value: the order must match RunEnd, and a new end needs its word here or
  // the lookup runs past the array.
  static const QString states[] = {QStringLiteral("completed"), QStringLiteral("stopped"),
                                   QStringLiteral("abandoned")};
  return states[static_cast<int>(end)];
}

}  // namespace

void log_journal_failure(const RunPlan& plan, const std::function<void(const QString&)>& log) {
  if (!plan.journal) return;
  if (const QString failure = plan.journal->take_failure(); !failure.isEmpty()) log(failure);
}

RunSummary close_run(const RunPlan& plan, const QString& key, RunEnd end, const QString& reason,
                     const std::function<void(const QString&)>& log) {
  plan.journal->append(end_event(plan.run_id, end_state(end), plan.succeeded.load(),
                                 plan.failed.load(), plan.stopped.load(), reason));
  // Asked after the append, so a failure to write the end line can be reported too.
  log_journal_failure(plan, log);
  if (end != RunEnd::Abandoned) {
    // The table's new rows and the index beside the journal in one pass,
    // off the UI thread: a retry or recovery started from the window then
    // reads next to nothing.
    try {
      if (const QString failure = catch_up_journal(plan.outdir, key).csv_error; !failure.isEmpty())
        log(tx("结果表未能更新：") + failure);
    } catch (const std::exception& e) {
      log(tx("结果表未能更新：") + error_message(e));
    }
    // A try of its own: a table that could not be updated does not cost the run its page.
    try {
      // Filled by position, so the order must follow the struct's fields; page_items sets left_out
      // afterwards.
      ResultsPageRun page{plan.run_id,         plan.kind,
                          plan.mode,           plan.model,
                          plan.started,        journal_time(local_now()),
                          plan.total,          plan.succeeded.load(),
                          plan.failed.load(),  0,
                          plan.joined_stories, key};
      std::vector<ResultsPageItem> items = plan.page_items(&page.left_out);
      // A comparison also as its grid, beside the page.
      if (plan.kind == QStringLiteral("grid"))
        log(tx("对比页：") + write_grid_page(plan.outdir, page, items));
      // The items are moved away here, so the grid page has to be written before.
      write_results_page(plan.outdir, page, std::move(items));
    } catch (const std::exception& e) {
      log(tx("结果页未能更新：") + error_message(e));
    }
  }
  const RunPlan::Spent spent = plan.spent();
  return RunSummary{plan.run_id,         plan.succeeded.load(), plan.failed.load(),
                    plan.stopped.load(), spent.usage,           spent.cost,
                    spent.unpriced,      spent.estimate};
}

// Amounts are joined per currency, never converted: 1.2 CNY and 0.3 USD stay two sums. With an
// estimate but nothing billed above zero, the line is empty.
QString estimate_line(const RunSummary& s) {
  QStringList expected, billed;
  for (const auto& [currency, amount] : s.estimate) {
    if (amount > 0) expected << format_money(amount, currency);
  }
  for (const auto& [currency, amount] : s.cost) {
    if (amount > 0) billed << format_money(amount, currency);
  }
  if (expected.isEmpty() || billed.isEmpty()) return QString();
  return tx("费用对照：发送前预计约 %1，按服务计费的用量约 %2（均按价格表估算）")
      .arg(expected.join(QStringLiteral(" + ")), billed.join(QStringLiteral(" + ")));
}

QString spent_line(const RunSummary& s) {
  QStringList costs;
  for (const auto& [currency, amount] : s.cost) {
    if (amount > 0) costs << format_money(amount, currency);
  }
  QStringList used;
  if (s.usage.images > 0) used << txn("图片 %1 张", s.usage.images);
  if (s.usage.video_tokens > 0) used << tx("视频 %1 tokens").arg(s.usage.video_tokens);
  // Nothing used is said as a whole (English words it apart from "none").
  QString line = used.isEmpty() ? tx("本次用量：无") : tx("本次用量：") + used.join(tx("，"));
  if (!costs.isEmpty())
    line += tx("；估算费用约 %1（估算）").arg(costs.join(QStringLiteral(" + ")));
  // Said even when no cost is shown, since usage without a price would otherwise look free.
  if (!s.unpriced.isEmpty()) {
    line += tx("；价格表中没有 %1 的价格，其用量未计入费用").arg(s.unpriced.join(tx("、")));
  }
  return line;
}

}  // namespace lumitrel
