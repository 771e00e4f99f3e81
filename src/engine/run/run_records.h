// A run's end in its records: the journal's end line, the results table,
// the results page and the index beside the journal, and the summary of
// what the run used and cost.
#pragma once

#include <QString>
#include <functional>

#include "engine/records/journal.h"
#include "engine/run/run_plan.h"

namespace lumitrel {

// The journal's first write failure, once, as a log line (a journal that
// cannot be written never stops a run).
void log_journal_failure(const RunPlan& plan, const std::function<void(const QString&)>& log);

// How a run ended, as its journal's end line names it.
enum class RunEnd { Completed, Stopped, Abandoned };

// Writes the run's end line, and unless it was abandoned brings the results
// table, the results page and the index up to date; each failure goes to
// `log` as a line and stops nothing. Returns what the run used and cost.
RunSummary close_run(const RunPlan& plan, const QString& key, RunEnd end, const QString& reason,
                     const std::function<void(const QString&)>& log);

// "本次用量：图片 4 张；估算费用约 0.16 USD（估算）".
QString spent_line(const RunSummary& summary);
// "费用对照：发送前预计约 …，按服务计费的用量约 …": the run's estimate beside
// its billed usage at the same prices; empty when either is unknown.
QString estimate_line(const RunSummary& summary);

}  // namespace lumitrel
