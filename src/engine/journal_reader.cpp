// Reading a folder's journal back: the video tasks still to fetch and what
// the last run still owes. A journal holds the folder's whole history, so
// only what is still open is kept while reading (tasks not yet fetched, the
// last run's attempts), never a record per line.
#include <map>
#include <set>
#include <tuple>

#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/journal.h"

namespace lumitrel {

namespace {

class Reader {
 public:
  explicit Reader(const QDateTime& now) : now_(now) {}

  void read(const std::optional<JournalEvent>& line) {
    if (!line) {
      ++summary_.skipped_lines;
    } else if (line->type == QStringLiteral("run")) {
      on_run(*line);
    } else if (line->type == QStringLiteral("start")) {
      on_start(*line);
    } else if (line->type == QStringLiteral("task")) {
      on_task(*line);
    } else if (line->type == QStringLiteral("attempt")) {
      on_attempt(*line);
    } else if (line->type != QStringLiteral("end")) {
      ++summary_.skipped_lines;  // a line of a later version: nothing to take from it
    }
  }

  JournalSummary finish() {
    for (const QString& id : task_order_) {
      auto t = tasks_.find(id);
      if (t == tasks_.end()) continue;  // settled
      (fresh(t->second) ? summary_.recoverable : summary_.lost).push_back(t->second);
      tasks_.erase(t);  // an id listed twice is one task
    }
    std::set<QString> recoverable;
    for (const PendingTask& t : summary_.recoverable) recoverable.insert(t.task_id);
    for (const auto& [at, e] : last_entries_) {
      if (e.state == attempt_state::kSucceeded) continue;
      if (std::optional<RetryItem> item = retry_item(at, e, recoverable))
        summary_.retry.push_back(std::move(*item));
    }
    return std::move(summary_);
  }

 private:
  struct Entry {
    std::optional<Json> inputs;
    QString task_id;
    QString state;  // empty: began, never ended
  };

  bool fresh(const PendingTask& t) const {
    return t.created.isValid() && t.created.secsTo(now_) < kTaskKeptSeconds;
  }
  bool in_last_run(const JournalEvent& e) const {
    return !e.run.isEmpty() && e.run == last_run_id_ && e.job > 0 && e.rep > 0;
  }

  void on_run(const JournalEvent& e) {
    JournalRun info = e.run_info;
    runs_[e.run] = info;
    if (e.kind == QStringLiteral("recover")) return;  // sends nothing new: not a run to retry
    // A retry of the last run carries its attempts on: whatever it did not get
    // to (stopped early) is still owed, however many retries in.
    const bool continues = e.kind == QStringLiteral("retry") && !last_run_id_.isEmpty() &&
                           e.retry_of == last_run_id_ && summary_.last_run;
    if (continues) {
      info.settings = summary_.last_run->settings;
    } else {
      last_entries_.clear();
      last_task_ids_.clear();
      settled_.clear();
      failed_tasks_.clear();
    }
    summary_.last_run = info;
    last_run_id_ = e.run;
  }

  void on_start(const JournalEvent& e) {
    if (e.inputs) open_inputs_[{e.run, e.job, e.rep}] = *e.inputs;
    if (in_last_run(e)) last_entries_[{e.job, e.rep}].inputs = e.inputs.value_or(Json::object());
  }

  void on_task(const JournalEvent& e) {
    if (e.task_id.isEmpty()) return;
    const JournalRun& info = runs_[e.run];
    PendingTask t{
        e.task_id, e.run,     info.mode, info.model, info.base_url,
        e.job,     info.jobs, e.rep,     info.count, QDateTime::fromString(e.time, Qt::ISODate),
        {}};
    if (auto open = open_inputs_.find({e.run, e.job, e.rep}); open != open_inputs_.end())
      t.inputs = AttemptInputs::from_json(open->second);
    // A task fetched again keeps the time it was created.
    if (!tasks_.count(e.task_id)) {
      task_order_.push_back(e.task_id);
      tasks_[e.task_id] = t;
    }
    if (in_last_run(e)) {
      last_entries_[{e.job, e.rep}].task_id = e.task_id;
      last_task_ids_.insert(e.task_id);
    }
  }

  void on_attempt(const JournalEvent& e) {
    const AttemptRecord& a = e.attempt;
    open_inputs_.erase({e.run, e.job, e.rep});
    if (!a.task_id.isEmpty()) settle(e);
    if (in_last_run(e)) {
      Entry& entry = last_entries_[{e.job, e.rep}];
      if (e.inputs) entry.inputs = e.inputs;
      if (!a.task_id.isEmpty()) {
        entry.task_id = a.task_id;
        last_task_ids_.insert(a.task_id);
      }
      entry.state = a.state.isEmpty() ? attempt_state::kFailed : a.state;
    }
  }

  // An attempt that fetched a task, or saw the service end it.
  void settle(const JournalEvent& e) {
    const AttemptRecord& a = e.attempt;
    // The attempt's own line holds its inputs whole; a recovery's line carries
    // them on from the attempt that created the task.
    if (auto t = tasks_.find(a.task_id);
        t != tasks_.end() && e.inputs && !a.inputs.prompt.isEmpty())
      t->second.inputs = a.inputs;
    const bool failed = is_failure_status(a.task_status);
    if (a.state != attempt_state::kSucceeded && !failed) return;
    if (tasks_.erase(a.task_id) > 0 && task_order_.size() > 2 * tasks_.size() + 1024)
      std::erase_if(task_order_, [&](const QString& t) { return !tasks_.count(t); });
    if (in_last_run(e) || last_task_ids_.count(a.task_id)) {
      settled_.insert(a.task_id);
      if (failed) {
        failed_tasks_.insert(a.task_id);
      } else {
        failed_tasks_.erase(a.task_id);
      }
    }
  }

  std::optional<RetryItem> retry_item(const std::pair<int, qint64>& at, const Entry& e,
                                      const std::set<QString>& recoverable) const {
    RetryItem item;
    item.job = at.first;
    item.rep = at.second;
    // An attempt cut off before its end line has only its job's inputs: the
    // run's settings fill in the rest.
    Json inputs = summary_.last_run->settings;
    if (e.inputs && e.inputs->is_object()) {
      for (const auto& [k, v] : e.inputs->items()) inputs[k] = v;
    }
    item.inputs = AttemptInputs::from_json(inputs);
    item.inputs.seed.reset();  // a new seed for a new try
    if (!e.task_id.isEmpty()) {
      if (settled_.count(e.task_id)) {
        // Fetched since, or ended by the service without a result: only the latter is tried again.
        if (!failed_tasks_.count(e.task_id)) return std::nullopt;
      } else {
        if (!recoverable.count(e.task_id)) return std::nullopt;  // gone: listed as lost
        item.task_id = e.task_id;
      }
    }
    return item;
  }

  const QDateTime now_;
  JournalSummary summary_;
  std::map<QString, JournalRun> runs_;
  std::map<QString, PendingTask> tasks_;  // unsettled, by task id, in order of creation below
  std::vector<QString> task_order_;
  // Tasks of the last run's attempts that were fetched, or that the service
  // ended without a result (those also in `failed_tasks_`).
  std::set<QString> settled_, failed_tasks_;
  std::set<QString> last_task_ids_;  // the tasks last_entries_ name
  QString last_run_id_;
  std::map<std::pair<int, qint64>, Entry> last_entries_;
  // The inputs of attempts begun and not yet ended, by run, job and
  // repetition: a task created by one of them is fetched later with the
  // prompt that made it.
  std::map<std::tuple<QString, int, qint64>, Json> open_inputs_;
};

}  // namespace

JournalSummary read_journal(const QString& folder, const QDateTime& now) {
  Reader reader(now);
  for_each_event(folder, [&](const std::optional<JournalEvent>& e) { reader.read(e); });
  return reader.finish();
}

QString pending_tasks_message(const QString& folder, qint64* count) {
  if (count) *count = 0;
  try {
    const JournalSummary summary = read_journal(output_folder(folder));
    if (count) *count = static_cast<qint64>(summary.recoverable.size());
    if (summary.recoverable.empty()) return QString();
    return QStringLiteral("发现 %1 个未取回的视频任务").arg(summary.recoverable.size());
  } catch (const std::exception& e) {
    return strip_controls(error_message(e));
  }
}

}  // namespace lumitrel
