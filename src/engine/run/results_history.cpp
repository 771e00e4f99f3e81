#include "engine/run/results_history.h"
#include "catalogue/tx.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "client/ark_error.h"
#include "client/result_file.h"
#include "engine/records/journal_fields.h"
#include "engine/records/journal_index.h"

namespace lumitrel {

using journal_fields::LineKind;

// Judges only the text of the name and does not look at the disk, so a path comes back even when
// the file is gone: "a.png" gives a path in the folder, "../a.png" gives an empty string.
QString result_file_path(const QString& folder, const QString& name) {
  // The journal is a file anyone may have edited: a name that climbs out of
  // the folder or hides a path is no result of it.
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
      name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
    return {};
  // filePath() returns an absolute name unchanged, so names with a slash must be dropped before
  // this.
  return QDir(folder).filePath(name);
}

ResultsHistoryReader::Step ResultsHistoryReader::read_newest(const std::atomic_bool* cancel) {
  Step step;
  step.restarted = true;
  step.partial = true;
  std::map<AttemptKey, bool> stars;  // the newest mark of each, as met first
  std::set<AttemptKey> trashed;
  std::map<QString, JournalRun> runs;
  std::map<QString, QString> kinds;
  std::vector<ResultEntry> newest;  // newest first
  std::set<QString> unnamed;        // runs of results whose run line is still ahead
  // Past the page, the runs' own lines (their kind and site) are looked for
  // a little further back: a run's lines lie together.
  qint64 read = 0;
  const qint64 look_for_runs = qint64{32} << 20;
  json_scan::Object fields;
  try {
    for_each_line_backwards(folder_, cancel, [&](std::string_view text) {
      read += static_cast<qint64>(text.size()) + 1;
      const JournalLine l = journal_line(0, text, fields);
      const bool full = newest.size() >= first_page;
      if (full && (unnamed.empty() || read > look_for_runs)) return false;
      if (l.is(LineKind::Run)) {
        const std::optional<JournalEvent> e = event_of(*l.fields);
        if (!e || runs.count(e->run)) return true;
        JournalRun info = e->run_info;
        info.settings = Json::object();
        runs[e->run] = std::move(info);
        kinds[e->run] = e->kind;
        unnamed.erase(e->run);
        return true;
      }
      if (full) return true;
      if (l.is(LineKind::Favourite) || l.is(LineKind::Removed)) {
        const std::optional<JournalEvent> e = event_of(*l.fields);
        if (!e || e->run.isEmpty()) return true;
        if (e->line_kind == LineKind::Removed) {
          trashed.insert({e->run, e->job, e->rep});
        } else {
          stars.try_emplace({e->run, e->job, e->rep}, e->favourite);
        }
        return true;
      }
      if (!l.is(LineKind::Attempt)) return true;
      const std::optional<JournalEvent> e = event_of(*l.fields);
      if (!e || e->run.isEmpty() || e->attempt.reused) return true;
      ResultEntry r;
      static_cast<AttemptRecord&>(r) = e->attempt;
      if (r.state.isEmpty()) r.state = attempt_state::kFailed;
      if (trashed.count(attempt_key(r))) return true;
      if (auto it = stars.find(attempt_key(r)); it != stars.end()) r.favourite = it->second;
      unnamed.insert(r.run);
      newest.push_back(std::move(r));
      return true;
    });
  } catch (const std::exception& e) {
    step.error = error_message(e);
    return step;
  }
  for (ResultEntry& r : newest) {
    if (auto it = runs.find(r.run); it != runs.end()) r.base_url = it->second.base_url;
    if (auto it = kinds.find(r.run); it != kinds.end()) r.kind = it->second;
  }
  if (!newest.empty() && last_run_.isEmpty()) last_run_ = newest.front().run;
  step.entries.assign(std::make_move_iterator(newest.rbegin()),
                      std::make_move_iterator(newest.rend()));
  return step;
}

ResultsHistoryReader::Step ResultsHistoryReader::read_more(const std::atomic_bool* cancel) {
  Step step;
  const QFileInfo journal(QDir(folder_).filePath(kJournalFileName));
  const qint64 size = journal.exists() ? journal.size() : 0;
  if (offset_ == 0 && !newest_shown_ && size >= partial_from_bytes) {
    Step first = read_newest(cancel);
    if (cancel && cancel->load()) return Step{true, {}, 0, {}, {}, {}, {}, false};
    newest_shown_ = true;
    return first;
  }
  // What was read before must still be there, byte for byte at its ends.
  if (offset_ > 0 && (size < offset_ || journal_check(folder_, offset_) != check_)) {
    offset_ = 0;
    runs_.clear();
    kinds_.clear();
    favourites_.clear();
    removed_.clear();
    tasks_.clear();
    last_run_.clear();
  }
  step.restarted = offset_ == 0;
  std::deque<ResultEntry> kept;
  try {
    const JournalRead read = for_each_line_of(
        folder_, offset_,
        [&](const JournalLine& l) {
          // Starts, tasks and ends are a run's own: nothing the gallery shows.
          if (!l.is(LineKind::Attempt) && !l.is(LineKind::Run) && !l.is(LineKind::Favourite) &&
              !l.is(LineKind::Removed))
            return;
          const std::optional<JournalEvent> e = event_of(*l.fields);
          if (!e) return;
          if (e->line_kind == LineKind::Run) {
            JournalRun info = e->run_info;
            info.settings = Json::object();  // not shown; a batch's may be large
            runs_[e->run] = std::move(info);
            kinds_[e->run] = e->kind;
            return;
          }
          if (e->line_kind == LineKind::Favourite) {
            if (e->run.isEmpty()) return;
            favourites_[{e->run, e->job, e->rep}] = e->favourite;
            step.favourites.push_back({e->run, e->job, e->rep, e->favourite});
            return;
          }
          if (e->line_kind == LineKind::Removed) {
            if (e->run.isEmpty()) return;
            removed_.insert({e->run, e->job, e->rep});
            step.removed.push_back({e->run, e->job, e->rep});
            return;
          }
          if (e->line_kind != LineKind::Attempt || e->run.isEmpty()) return;
          if (e->attempt.reused) return;  // shown once, as the run that made it
          const AttemptRecord& a = e->attempt;
          ResultEntry r;
          r.run = e->run;
          if (auto it = runs_.find(e->run); it != runs_.end()) r.base_url = it->second.base_url;
          if (auto it = kinds_.find(e->run); it != kinds_.end()) r.kind = it->second;
          r.mode = a.mode;
          r.model = a.model;
          r.job = a.job;
          r.rep = a.rep;
          r.state = a.state.isEmpty() ? attempt_state::kFailed : a.state;
          r.error = a.error;
          r.start = a.start;
          r.end = a.end;
          r.files = a.files;
          r.inputs = a.inputs;
          r.task_id = a.task_id;
          r.sent_at = a.sent_at;
          r.marker = a.marker;
          last_run_ = r.run;
          // A recovery's attempt is the attempt whose task it fetched: one
          // item, now with its video, under the run that paid for it.
          if (r.kind == QStringLiteral("recover") && !r.task_id.isEmpty()) {
            if (auto it = tasks_.find(r.task_id); it != tasks_.end()) {
              const auto [run, job, rep] = it->second;
              r.run = run;
              r.job = job;
              r.rep = rep;
              if (auto k = kinds_.find(run); k != kinds_.end()) r.kind = k->second;
              if (r.state == attempt_state::kSucceeded) tasks_.erase(it);
              auto same = std::find_if(kept.rbegin(), kept.rend(), [&](const ResultEntry& k) {
                return k.run == r.run && k.job == r.job && k.rep == r.rep;
              });
              if (same != kept.rend()) {
                *same = std::move(r);
              } else {
                step.updated.push_back(std::move(r));
              }
              return;
            }
          }
          if (!r.task_id.isEmpty() && r.state != attempt_state::kSucceeded)
            tasks_[r.task_id] = attempt_key(r);
          kept.push_back(std::move(r));
          if (kept.size() > max_) {
            kept.pop_front();
            ++step.left_out;
          }
        },
        cancel);
    // A cancelled read is taken again from where this one began.
    if (read.cancelled) return Step{step.restarted, {}, 0, {}, {}, {}, {}};
    offset_ = read.end;
    check_ = journal_check(folder_, offset_);
  } catch (const std::exception& e) {
    step.error = error_message(e);
    return step;
  }
  // A trashed result is gone from the gallery; a star comes after its
  // attempt: both hold for what this step read, too.
  std::erase_if(kept, [this](const ResultEntry& r) { return removed_.count(attempt_key(r)) > 0; });
  for (ResultEntry& r : kept) {
    if (auto it = favourites_.find(attempt_key(r)); it != favourites_.end())
      r.favourite = it->second;
  }
  step.entries.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  return step;
}

PlannedRequest finish_drafts_request(const std::vector<ResultEntry>& entries, const QString& site,
                                     const QString& resolution, const QDateTime& now) {
  PlannedRequest out;
  std::set<QString> finished;  // drafts whose final succeeded or is in flight
  for (const ResultEntry& e : entries) {
    if (!e.inputs.draft_task.isEmpty() &&
        (e.state == attempt_state::kSucceeded || !e.task_id.isEmpty()))
      finished.insert(e.inputs.draft_task);
  }
  std::vector<const ResultEntry*> drafts;
  qint64 old = 0, ahead = 0, elsewhere = 0;
  for (const ResultEntry& e : entries) {
    if (e.mode != MODE_VIDEO || !e.inputs.draft || e.state != attempt_state::kSucceeded ||
        e.task_id.isEmpty() || finished.count(e.task_id))
      continue;
    const QDateTime ended = QDateTime::fromString(e.end, Qt::ISODate);
    if (!ended.isValid() || ended.secsTo(now) > kDraftKeptSeconds) {
      ++old;
      continue;
    }
    // Ahead of this clock by more than clocks drift: not a time this program
    // wrote, so the draft's age, and whether the service still keeps it, is unknown.
    if (now.secsTo(ended) > kClockDriftSeconds) {
      ++ahead;
      continue;
    }
    if (e.base_url.isEmpty() || !same_site(e.base_url, site)) {
      ++elsewhere;
      continue;
    }
    finished.insert(e.task_id);  // a draft listed twice is finished once
    drafts.push_back(&e);
  }
  if (old > 0) out.log << tx("%1 个草稿已超过 7 天，服务不再由它生成成片").arg(old);
  if (ahead > 0)
    out.log
        << tx("%1 个草稿记录的完成时间晚于现在，无法确认仍在 7 天内，不由它生成成片").arg(ahead);
  if (elsewhere > 0)
    out.log << tx("%1 个草稿属于另一个站点，请切换到该站点后再做成片").arg(elsewhere);
  if (drafts.empty()) {
    out.refusal =
        RunStart::refused(BoxKind::Info, tx("提示"), tx("输出目录中没有待做成片的草稿（7 天内）"));
    return out;
  }
  RunRequest request;
  request.kind = QStringLiteral("rerun");
  request.mode = MODE_VIDEO;
  request.model = drafts.front()->model;
  request.base_url = norm_base_url(site);
  int n = 0;
  for (const ResultEntry* e : drafts) {
    RunRequest::Item item;
    item.job = ++n;
    item.rep = 1;
    item.model = e->model;
    // The final is the draft's video made properly: its text, seed and
    // choices come from the draft, only the resolution is chosen now.
    item.inputs = e->inputs;
    item.inputs.draft = false;
    item.inputs.draft_task = e->task_id;
    item.inputs.resolution = resolution;
    item.inputs.images.clear();
    item.inputs.roles.clear();
    item.inputs.source.clear();
    item.same_seed = true;
    request.items.push_back(std::move(item));
  }
  request.jobs_total = n;
  request.count = 1;
  out.log << tx("由 %1 个草稿生成成片").arg(n);
  out.request = std::move(request);
  return out;
}

PlannedRequest selection_request(const std::vector<ResultEntry>& picked, const QString& site,
                                 bool rerun) {
  PlannedRequest out;
  std::vector<const ResultEntry*> take;
  for (const ResultEntry& e : picked) {
    if (rerun || e.state != attempt_state::kSucceeded) take.push_back(&e);
  }
  if (take.empty()) {
    out.refusal =
        RunStart::refused(BoxKind::Info, tx("提示"),
                          rerun ? tx("请先选择一个结果") : tx("所选项目中没有失败或已停止的尝试"));
    return out;
  }
  const ResultEntry& first = *take.front();
  for (const ResultEntry* e : take) {
    if (e->mode != first.mode) {
      out.refusal = RunStart::refused(BoxKind::Info, tx("提示"),
                                      tx("所选项目来自不同的模式，请按模式分别选择"));
      return out;
    }
    // Attempts go to the site configured now, never to one a journal names.
    if (e->base_url.isEmpty() || !same_site(e->base_url, site)) {
      out.refusal =
          RunStart::refused(BoxKind::Info, tx("提示"),
                            tx("所选项目属于另一个站点（%1），请切换到该站点后再试")
                                .arg(site_host(e->base_url.isEmpty() ? tx("未知") : e->base_url)));
      return out;
    }
  }
  if (first.mode != MODE_EDIT && first.mode != MODE_IMAGE && first.mode != MODE_VIDEO) {
    out.refusal = RunStart::refused(BoxKind::Error, tx("错误"),
                                    tx("运行记录中的模式无法识别：") + first.mode);
    return out;
  }
  std::set<QString> runs;
  for (const ResultEntry* e : take) runs.insert(e->run);
  RunRequest request;
  request.kind = rerun ? QStringLiteral("rerun") : QStringLiteral("retry");
  request.mode = first.mode;
  request.model = first.model;
  request.base_url = norm_base_url(site);
  // A retry of one run carries that run on; items from several make a run of their own.
  request.retry_of = runs.size() == 1 ? first.run : QString();
  const bool renumber = rerun || runs.size() > 1;
  int n = 0;
  for (const ResultEntry* e : take) {
    RunRequest::Item item;
    ++n;
    // Jobs of several runs share numbers: each item its own, so no two
    // attempts of the run are taken for one.
    item.job = renumber ? n : e->job;
    item.rep = renumber ? 1 : e->rep;
    item.inputs = e->inputs;
    item.model = e->model;
    item.same_seed = rerun;
    // A creation whose answer was lost is looked for before it is made again.
    if (!rerun && e->state == attempt_state::kUnknown) {
      item.sent_at = e->sent_at;
      item.marker = e->marker;
    }
    request.jobs_total = std::max(request.jobs_total, item.job);
    request.count = std::max(request.count, item.rep);
    request.items.push_back(std::move(item));
  }
  out.request = std::move(request);
  return out;
}

std::vector<TableLine> table_lines(const std::vector<ResultEntry>& entries) {
  std::map<int, std::vector<const ResultEntry*>> jobs;
  for (const ResultEntry& e : entries) jobs[e.job].push_back(&e);
  std::vector<TableLine> out;
  for (const auto& [job, attempts] : jobs) {
    // The first attempt speaks for the whole job; only the count and the seed look at the others.
    const AttemptInputs& in = attempts.front()->inputs;
    TableLine l;
    l.prompt = in.prompt;
    l.negative_prompt = in.negative_prompt;
    l.size = in.size;
    l.ratio = in.ratio;
    l.resolution = in.resolution;
    l.duration = in.duration;
    l.name = in.name;
    if (!in.images.isEmpty()) {
      l.images = in.images;
      l.roles = in.roles;
    } else if (!in.source.isEmpty() && !in.source.startsWith(QStringLiteral("data:"))) {
      l.images = {in.source};
      if (attempts.front()->mode == MODE_VIDEO) l.roles = {kRoleFirst};
    }
    if (attempts.front()->mode == MODE_VIDEO) l.audio = in.audio;
    std::set<qint64> reps;
    std::set<std::optional<qint64>> seeds;
    for (const ResultEntry* e : attempts) {
      reps.insert(e->rep);
      seeds.insert(e->inputs.seed);
    }
    // Distinct repetitions, so one that was retried counts once: 1, 2, 2 gives 2.
    l.count = static_cast<qint64>(reps.size());
    // A missing seed is a value of its own: 42 and 42 give 42, while 42 and none leave the line
    // without a seed.
    if (seeds.size() == 1) l.seed = *seeds.begin();
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace lumitrel
