// Reading a folder's journal back: the video tasks still to fetch and what
// the last run still owes. A journal holds the folder's whole history, so
// only what is still open is kept while reading (tasks not yet fetched, the
// last run's attempts), never a record per line. That much is also what the
// index beside the journal keeps, so a later read starts where this one ended.
#include <QDir>
#include <QFileInfo>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "catalogue/tx.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "engine/records/journal.h"
#include "engine/records/journal_fields.h"
#include "engine/records/journal_index.h"
#include "engine/records/results_csv.h"

namespace lumitrel {

using namespace journal_fields;

namespace {

// Runs kept in the index besides those with attempts still open: a run in
// progress elsewhere (another window on the folder) is among the newest.
constexpr size_t kRecentRuns = 16;
constexpr std::string_view kSucceededState = "succeeded";
// How a shot of a story shows in its inputs' text (unless its name is escaped).
constexpr std::string_view kStoryKey = "\"story\"";

Json run_json(const JournalRun& r) {
  return {{field::kRun, r.run.toStdString()},
          {field::kMode, r.mode.toStdString()},
          {field::kModel, r.model.toStdString()},
          {field::kBaseUrl, r.base_url.toStdString()},
          {field::kJobs, r.jobs},
          {field::kCount, r.count},
          {field::kSettings, r.settings}};
}

JournalRun run_from_json(const Json& j) {
  const Json* settings = member(j, field::kSettings, Json::value_t::object);
  return {str(j, field::kRun),
          str(j, field::kMode),
          str(j, field::kModel),
          str(j, field::kBaseUrl),
          static_cast<int>(num(j, field::kJobs)),
          num(j, field::kCount, 1),
          settings ? *settings : Json::object()};
}

Json task_json(const PendingTask& t) {
  return {{field::kTaskId, t.task_id.toStdString()},
          {field::kRun, t.run.toStdString()},
          {field::kMode, t.mode.toStdString()},
          {field::kModel, t.model.toStdString()},
          {field::kBaseUrl, t.base_url.toStdString()},
          {field::kJob, t.job},
          {field::kJobs, t.jobs},
          {field::kRep, t.rep},
          {field::kCount, t.count},
          {"created", t.created.isValid() ? journal_time(t.created).toStdString() : std::string()},
          {field::kInputs, t.inputs.to_json(t.mode)}};
}

PendingTask task_from_json(const Json& j) {
  PendingTask t;
  t.task_id = str(j, field::kTaskId);
  t.run = str(j, field::kRun);
  t.mode = str(j, field::kMode);
  t.model = str(j, field::kModel);
  t.base_url = str(j, field::kBaseUrl);
  t.job = static_cast<int>(num(j, field::kJob));
  t.jobs = static_cast<int>(num(j, field::kJobs));
  t.rep = num(j, field::kRep);
  t.count = num(j, field::kCount);
  t.created = QDateTime::fromString(str(j, "created"), Qt::ISODate);
  if (const Json* inputs = member(j, field::kInputs, Json::value_t::object))
    t.inputs = AttemptInputs::from_json(*inputs);
  return t;
}

Json kept_json(const KeptResult& k) {
  Json urls = Json::array();
  for (const QString& url : k.urls) urls.push_back(url.toStdString());
  return {{field::kResultId, k.result_id.toStdString()},
          {field::kRun, k.run.toStdString()},
          {field::kMode, k.mode.toStdString()},
          {field::kModel, k.model.toStdString()},
          {field::kBaseUrl, k.base_url.toStdString()},
          {field::kJob, k.job},
          {field::kJobs, k.jobs},
          {field::kRep, k.rep},
          {field::kCount, k.count},
          {field::kUrls, std::move(urls)},
          {"created", k.created.isValid() ? journal_time(k.created).toStdString() : std::string()},
          {field::kExpires,
           k.expires.isValid() ? journal_time(k.expires).toStdString() : std::string()},
          {field::kInputs, k.inputs.to_json(k.mode)}};
}

KeptResult kept_from_json(const Json& j) {
  KeptResult k;
  k.result_id = str(j, field::kResultId);
  k.run = str(j, field::kRun);
  k.mode = str(j, field::kMode);
  k.model = str(j, field::kModel);
  k.base_url = str(j, field::kBaseUrl);
  k.job = static_cast<int>(num(j, field::kJob));
  k.jobs = static_cast<int>(num(j, field::kJobs));
  k.rep = num(j, field::kRep);
  k.count = num(j, field::kCount);
  if (const Json* urls = member(j, field::kUrls, Json::value_t::array)) {
    for (const Json& u : *urls) {
      if (u.is_string()) k.urls << QString::fromStdString(u.get<std::string>());
    }
  }
  k.created = QDateTime::fromString(str(j, "created"), Qt::ISODate);
  k.expires = QDateTime::fromString(str(j, field::kExpires), Qt::ISODate);
  if (const Json* inputs = member(j, field::kInputs, Json::value_t::object))
    k.inputs = AttemptInputs::from_json(*inputs);
  return k;
}

Json strings_json(const std::set<QString>& items) {
  Json out = Json::array();
  for (const QString& s : items) out.push_back(s.toStdString());
  return out;
}

std::set<QString> strings_from_json(const Json& j, const char* name) {
  std::set<QString> out;
  if (const Json* a = member(j, name, Json::value_t::array)) {
    for (const Json& s : *a) {
      if (s.is_string()) out.insert(QString::fromStdString(s.get<std::string>()));
    }
  }
  return out;
}

// An inputs object kept as its text, for the index.
Json inputs_json(const std::string& text) {
  std::optional<Json> parsed = try_parse_json(text);
  return parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
}

std::string inputs_text(const Json& inputs) {
  return inputs.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json& array_of(const Json& j, const char* name) {
  static const Json empty = Json::array();
  const Json* a = member(j, name, Json::value_t::array);
  return a ? *a : empty;
}

// What the reader's quick paths take of a line, worked out where the line
// was parsed: a long journal's lines are parsed on several threads, while
// the reader, which must take them in order, reads this much of each.
struct LineGist {
  enum class Kind : unsigned char { Other, Attempt, Start };
  Kind kind = Kind::Other;
  // An attempt: its run a plain string and no task fetched. A start: its run a plain string.
  bool quick = false;
  bool plain_success = false;  // an attempt that succeeded, no story's shot
  int job = 0;
  qint64 rep = 0;
  std::string_view run;     // as written, when plain
  size_t run_hash = 0;      // of `run`: the reader compares runs without reaching the batch's bytes
  std::string_view inputs;  // a start's inputs object as written; empty when none
  int event = -1;           // its event decoded beside it (ReaderPrep::events), if it was
};

// A batch's gists, and the events of the lines that are no attempt or
// start (tasks, ends, runs) or an attempt that fetched a task: the reader
// takes these whole, and they are decoded where the batch was parsed.
struct ReaderPrep {
  std::vector<LineGist> gists;
  std::vector<std::optional<JournalEvent>> events;
};

LineGist gist_of(const JournalLine& l) {
  LineGist g;
  if (l.is(LineKind::Attempt)) {
    g.kind = LineGist::Kind::Attempt;
    const json_scan::Object& j = *l.fields;
    const json_scan::Value run = j.get(field::kRun);
    const json_scan::Value task = j.get(field::kTaskId);
    // An attempt answered with result links settles them: read whole.
    g.quick = run.is_string() && !run.escaped &&
              (task.kind == json_scan::Kind::None || (task.is_string() && task.raw.empty())) &&
              j.get(field::kResultId).kind == json_scan::Kind::None;
    if (!g.quick) return g;
    g.run = run.raw;
    g.run_hash = std::hash<std::string_view>{}(g.run);
    g.job = static_cast<int>(j.integer(field::kJob));
    g.rep = j.integer(field::kRep);
    const json_scan::Value state = j.get(field::kState);
    const json_scan::Value inputs = j.get(field::kInputs);
    auto holds = [&](std::string_view what) {
      return !inputs.raw.empty() &&
             ::memmem(inputs.raw.data(), inputs.raw.size(), what.data(), what.size()) != nullptr;
    };
    g.plain_success = state.is_string() && !state.escaped && state.raw == kSucceededState &&
                      !holds(kStoryKey) && !holds("\\u");
  } else if (l.is(LineKind::Start)) {
    g.kind = LineGist::Kind::Start;
    const json_scan::Object& j = *l.fields;
    const json_scan::Value run = j.get(field::kRun);
    g.quick = run.is_string() && !run.escaped;
    if (g.quick) {
      g.run = run.raw;
      g.run_hash = std::hash<std::string_view>{}(g.run);
    }
    g.job = static_cast<int>(j.integer(field::kJob));
    g.rep = j.integer(field::kRep);
    const json_scan::Value in = j.get(field::kInputs);
    if (in.kind == json_scan::Kind::Object) g.inputs = in.raw;
  }
  return g;
}

class Reader {
 public:
  explicit Reader(const QDateTime& now) : now_(now) {}

  void read(const std::optional<JournalEvent>& line) {
    if (!line) {
      ++summary_.skipped_lines;
    } else if (line->line_kind == LineKind::Run) {
      on_run(*line);
    } else if (line->line_kind == LineKind::Start) {
      on_start(*line);
    } else if (line->line_kind == LineKind::Task) {
      on_task(*line);
    } else if (line->line_kind == LineKind::Attempt) {
      on_attempt(*line);
    } else if (line->line_kind == LineKind::End) {
      on_end(*line);
    } else if (line->line_kind == LineKind::Story) {
      // A story joined: run again, its table makes a new one.
      if (!line->story_name.isEmpty() && line->run == last_run_id_ && !last_run_id_.isEmpty())
        summary_.joined_stories.insert(line->story_name);
    } else if (line->line_kind == LineKind::Pick) {
      on_pick(*line);
    } else if (line->line_kind == LineKind::Send) {
      on_send(*line);
    } else if (line->line_kind == LineKind::Result) {
      on_result(*line);
    } else if (line->line_kind == LineKind::Favourite || line->line_kind == LineKind::Removed) {
      // Stars and trashed results are the gallery's: nothing for a run to carry on.
    } else {
      ++summary_.skipped_lines;  // a line of a later version: nothing to take from it
    }
  }

  // The same from a line read in place. Most lines of a long history are
  // attempts of earlier runs that fetched no task: all they change is that
  // their attempt is no longer open, and that much is read from the line's
  // gist without decoding the rest of it.
  void read_line(const JournalLine& l, const ReaderPrep& prep, size_t i) {
    const LineGist& g = prep.gists[i];
    if (g.event >= 0) return read(prep.events[static_cast<size_t>(g.event)]);
    read_line(l, g);
  }
  void read_line(const JournalLine& l, const LineGist& g) {
    if (g.kind == LineGist::Kind::Attempt && g.quick) {
      if (g.run_hash != last_run_hash_ || g.run != last_run_utf8_) {
        if (!open_inputs_.empty()) {
          open_inputs_.erase({QString::fromUtf8(g.run.data(), static_cast<qsizetype>(g.run.size())),
                              g.job, g.rep});
        }
        return;
      }
      // A success of the last run (no shot of a story) only closes its attempt.
      if (g.job > 0 && g.rep > 0 && g.plain_success) {
        if (!open_inputs_.empty()) open_inputs_.erase({last_run_id_, g.job, g.rep});
        last_entries_.erase({g.job, g.rep});
        return;
      }
    }
    if (g.kind == LineGist::Kind::Start) {
      // A start is read for its attempt's key and inputs only.
      if (g.quick && !g.run.empty() && g.run_hash == last_run_hash_ && g.run == last_run_utf8_ &&
          g.job > 0 && g.rep > 0) {
        std::optional<std::string>& kept = last_entries_[{g.job, g.rep}].inputs;
        if (g.inputs.empty()) {
          kept.emplace("{}");
        } else {
          kept.emplace(g.inputs);
        }
        return;
      }
    }
    // A batch's line has only its text by now: it is read again.
    JournalLine again;
    const JournalLine* full = &l;
    if (!l.fields && !l.line.empty()) {
      again = journal_line(l.offset, l.line, reread_);
      full = &again;
    }
    if (g.kind == LineGist::Kind::Start) {
      JournalEvent e;
      e.run = full->fields->get(field::kRun).qstring();
      e.job = g.job;
      e.rep = g.rep;
      if (!g.inputs.empty()) e.inputs = std::string(g.inputs);
      return on_start(e);
    }
    read(full->fields ? event_of(*full->fields) : std::nullopt);
  }

  // A line cut off after the last one read: counted, but not part of what
  // the index keeps (the next line written completes it).
  void count_torn() { ++summary_.skipped_lines; }

  JournalSummary finish() const {
    JournalSummary out = summary_;
    std::set<QString> listed;  // an id listed twice is one task
    for (const QString& id : task_order_) {
      auto t = tasks_.find(id);
      if (t == tasks_.end() || !listed.insert(id).second) continue;  // settled
      (fresh(t->second) ? out.recoverable : out.lost).push_back(t->second);
    }
    std::set<QString> recoverable;
    for (const PendingTask& t : out.recoverable) recoverable.insert(t.task_id);
    out.known_tasks = last_task_ids_;
    out.known_tasks.insert(later_tasks_.begin(), later_tasks_.end());
    for (const auto& [id, t] : tasks_) out.known_tasks.insert(id);
    for (const auto& [at, e] : last_entries_) {
      if (e.state == attempt_state::kSucceeded) continue;
      if (std::optional<RetryItem> item = retry_item(at, e, recoverable))
        out.retry.push_back(std::move(*item));
    }
    for (const QString& id : kept_order_) {
      if (auto k = kept_.find(id); k != kept_.end() && usable(k->second))
        out.kept_results.push_back(k->second);
    }
    return out;
  }

  // What later reads need to carry on from here.
  Json state() const {
    std::set<QString> keep_runs(recent_runs_.begin(), recent_runs_.end());
    keep_runs.insert(last_run_id_);
    Json open = Json::array();
    for (const auto& [at, inputs] : open_inputs_) {
      keep_runs.insert(std::get<0>(at));
      open.push_back({{field::kRun, std::get<0>(at).toStdString()},
                      {field::kJob, std::get<1>(at)},
                      {field::kRep, std::get<2>(at)},
                      {field::kInputs, inputs_json(inputs)}});
    }
    Json runs = Json::array();
    for (const QString& id : keep_runs) {
      if (auto r = runs_.find(id); r != runs_.end()) runs.push_back(run_json(r->second));
    }
    Json recent = Json::array();
    for (const QString& id : recent_runs_) recent.push_back(id.toStdString());
    Json tasks = Json::array();
    std::set<QString> listed;
    for (const QString& id : task_order_) {
      auto t = tasks_.find(id);
      if (t != tasks_.end() && listed.insert(id).second) tasks.push_back(task_json(t->second));
    }
    // A succeeded attempt is never run again, so only the others are kept.
    Json entries = Json::array();
    for (const auto& [at, e] : last_entries_) {
      if (e.state == attempt_state::kSucceeded) continue;
      Json entry = {{field::kJob, at.first},
                    {field::kRep, at.second},
                    {field::kTaskId, e.task_id.toStdString()},
                    {field::kState, e.state.toStdString()}};
      if (e.inputs) entry[field::kInputs] = inputs_json(*e.inputs);
      if (e.sent_at > 0) {
        entry[field::kSent] = e.sent_at;
        entry[field::kMarker] = e.marker.toStdString();
      }
      if (!e.result_id.isEmpty()) entry[field::kResultId] = e.result_id.toStdString();
      entries.push_back(std::move(entry));
    }
    Json takes = Json::array();
    for (const StoryTake& t : summary_.story_takes) {
      takes.push_back({{field::kRep, t.take},
                       {field::kFile, t.file.toStdString()},
                       {field::kLastFrame, t.last_frame.toStdString()},
                       {field::kTaskId, t.task_id.toStdString()},
                       {field::kPick, t.picked},
                       {field::kInputs, t.inputs.to_json(MODE_VIDEO)}});
    }
    Json out = {{"skipped", summary_.skipped_lines},
                {"story_takes", std::move(takes)},
                {"last_run_id", last_run_id_.toStdString()},
                {"runs", std::move(runs)},
                {"recent_runs", std::move(recent)},
                {"tasks", std::move(tasks)},
                {"settled", strings_json(settled_)},
                {"failed_tasks", strings_json(failed_tasks_)},
                {"last_task_ids", strings_json(last_task_ids_)},
                {"joined_stories", strings_json(summary_.joined_stories)},
                {"later_tasks", strings_json(later_tasks_)},
                {"entries", std::move(entries)},
                {"open", std::move(open)}};
    if (summary_.last_run) out["last_run"] = run_json(*summary_.last_run);
    Json kept = Json::array();
    for (const QString& id : kept_order_) {
      // Gone or expired links are of no use to a later read; one a last
      // attempt names is still kept, so that its retry knows to make it anew.
      auto k = kept_.find(id);
      if (k == kept_.end() || (!usable(k->second) && !last_result_ids_.count(id))) continue;
      kept.push_back(kept_json(k->second));
    }
    out["kept_results"] = std::move(kept);
    out["saved_results"] = strings_json(saved_results_);
    out["last_result_ids"] = strings_json(last_result_ids_);
    return out;
  }

  // Carries on from a state() of an earlier read; false (and nothing taken)
  // when `j` is not one.
  bool restore(const Json& j) {
    if (!j.is_object() || !member(j, "runs", Json::value_t::array)) return false;
    summary_.skipped_lines = std::max<qint64>(0, num(j, "skipped"));
    set_last_run(str(j, "last_run_id"));
    if (const Json* last = member(j, "last_run", Json::value_t::object))
      summary_.last_run = run_from_json(*last);
    for (const Json& r : array_of(j, "runs")) {
      JournalRun run = run_from_json(r);
      if (!run.run.isEmpty()) runs_[run.run] = std::move(run);
    }
    for (const Json& id : array_of(j, "recent_runs")) {
      if (id.is_string()) remember_run(QString::fromStdString(id.get<std::string>()));
    }
    for (const Json& t : array_of(j, "tasks")) {
      PendingTask task = task_from_json(t);
      if (task.task_id.isEmpty() || tasks_.count(task.task_id)) continue;
      task_order_.push_back(task.task_id);
      tasks_[task.task_id] = std::move(task);
    }
    for (const Json& t : array_of(j, "story_takes")) {
      StoryTake take;
      if (const Json* inputs = member(t, field::kInputs, Json::value_t::object))
        take.inputs = AttemptInputs::from_json(*inputs);
      take.story = take.inputs.story.story;
      take.shot = take.inputs.story.shot;
      take.take = static_cast<int>(num(t, field::kRep));
      take.file = str(t, field::kFile);
      take.last_frame = str(t, field::kLastFrame);
      take.task_id = str(t, field::kTaskId);
      const Json* picked = member(t, field::kPick, Json::value_t::boolean);
      take.picked = picked && picked->get<bool>();
      if (!take.story.isEmpty() && take.shot > 0) summary_.story_takes.push_back(std::move(take));
    }
    settled_ = strings_from_json(j, "settled");
    failed_tasks_ = strings_from_json(j, "failed_tasks");
    last_task_ids_ = strings_from_json(j, "last_task_ids");
    summary_.joined_stories = strings_from_json(j, "joined_stories");
    later_tasks_ = strings_from_json(j, "later_tasks");
    for (const Json& e : array_of(j, "entries")) {
      Entry entry;
      if (const Json* inputs = member(e, field::kInputs, Json::value_t::object))
        entry.inputs = inputs_text(*inputs);
      entry.task_id = str(e, field::kTaskId);
      entry.state = str(e, field::kState);
      entry.sent_at = std::max<qint64>(0, num(e, field::kSent));
      entry.marker = str(e, field::kMarker);
      entry.result_id = str(e, field::kResultId);
      last_entries_[{static_cast<int>(num(e, field::kJob)), num(e, field::kRep)}] =
          std::move(entry);
    }
    for (const Json& o : array_of(j, "open")) {
      const Json* inputs = member(o, field::kInputs, Json::value_t::object);
      if (inputs)
        open_inputs_[{str(o, field::kRun), static_cast<int>(num(o, field::kJob)),
                      num(o, field::kRep)}] = inputs_text(*inputs);
    }
    for (const Json& k : array_of(j, "kept_results")) {
      KeptResult kept = kept_from_json(k);
      if (kept.result_id.isEmpty() || kept_.count(kept.result_id)) continue;
      kept_order_.push_back(kept.result_id);
      kept_[kept.result_id] = std::move(kept);
    }
    saved_results_ = strings_from_json(j, "saved_results");
    last_result_ids_ = strings_from_json(j, "last_result_ids");
    return true;
  }

 private:
  struct Entry {
    std::optional<std::string> inputs;  // the object's text
    QString task_id;
    QString state;      // empty: began, never ended
    QString result_id;  // the image result links it was answered with
    // A creation sent whose outcome no line has told yet: when, and its mark.
    qint64 sent_at = 0;
    QString marker;
  };

  // Links the service still keeps, for at most a day from when they were given.
  bool usable(const KeptResult& k) const {
    return !k.urls.isEmpty() && k.created.isValid() && k.created <= now_.addSecs(600) &&
           k.created.secsTo(now_) < kTaskKeptSeconds && (!k.expires.isValid() || now_ < k.expires);
  }

  // A task of the offline tier may wait until it expires, its result a day after.
  bool fresh(const PendingTask& t) const {
    return t.created.isValid() &&
           t.created.secsTo(now_) < kTaskKeptSeconds + t.inputs.flex_expires_after;
  }
  bool in_last_run(const JournalEvent& e) const {
    return !e.run.isEmpty() && e.run == last_run_id_ && e.job > 0 && e.rep > 0;
  }

  void remember_run(const QString& id) {
    std::erase(recent_runs_, id);
    recent_runs_.push_back(id);
    if (recent_runs_.size() > kRecentRuns) recent_runs_.pop_front();
  }

  // After its end line a run has no attempt open.
  void on_end(const JournalEvent& e) {
    std::erase_if(open_inputs_, [&](const auto& open) { return std::get<0>(open.first) == e.run; });
  }

  void on_run(const JournalEvent& e) {
    JournalRun info = e.run_info;
    runs_[e.run] = info;
    remember_run(e.run);
    if (e.kind == QStringLiteral("recover")) return;  // sends nothing new: not a run to retry
    // The attempts the last run still has open stay open under its id.
    if (!last_run_id_.isEmpty()) {
      for (const auto& [at, entry] : last_entries_) {
        if (entry.state.isEmpty() && entry.inputs)
          open_inputs_.try_emplace({last_run_id_, at.first, at.second}, *entry.inputs);
      }
    }
    // A retry of the last run carries its attempts on: whatever it did not get
    // to (stopped early) is still owed, however many retries in.
    const bool continues = e.kind == QStringLiteral("retry") && !last_run_id_.isEmpty() &&
                           e.retry_of == last_run_id_ && summary_.last_run;
    if (continues) {
      info.settings = summary_.last_run->settings;
    } else {
      last_entries_.clear();
      summary_.story_takes.clear();
      summary_.joined_stories.clear();
      later_tasks_.clear();
      last_task_ids_.clear();
      settled_.clear();
      failed_tasks_.clear();
      last_result_ids_.clear();
      saved_results_.clear();
    }
    summary_.last_run = info;
    set_last_run(e.run);
  }

  void set_last_run(const QString& id) {
    last_run_id_ = id;
    last_run_utf8_ = id.toStdString();
    last_run_hash_ = std::hash<std::string_view>{}(last_run_utf8_);
  }

  // An attempt of the last run is open while its entry has no state: its
  // inputs are kept there only, since most runs read are the last run while
  // they are read.
  void on_start(const JournalEvent& e) {
    if (in_last_run(e)) {
      last_entries_[{e.job, e.rep}].inputs = e.inputs.value_or("{}");
    } else if (e.inputs) {
      open_inputs_[{e.run, e.job, e.rep}] = *e.inputs;
    }
  }

  void on_task(const JournalEvent& e) {
    if (e.task_id.isEmpty()) return;
    // A task a recovery found for the last run is that attempt's, not another's.
    if (!last_run_id_.isEmpty() && !in_last_run(e)) {
      later_tasks_.insert(e.task_id);
      if (!e.marker.isEmpty()) {
        for (auto& [at, entry] : last_entries_) {
          if (entry.marker != e.marker || entry.sent_at <= 0) continue;
          entry.task_id = e.task_id;
          entry.sent_at = 0;
          entry.marker.clear();
          last_task_ids_.insert(e.task_id);
        }
      }
    }
    const JournalRun& info = runs_[e.run];
    PendingTask t{
        e.task_id, e.run,     info.mode, info.model, info.base_url,
        e.job,     info.jobs, e.rep,     info.count, QDateTime::fromString(e.time, Qt::ISODate),
        {}};
    const std::string* opened = nullptr;
    if (in_last_run(e)) {
      if (auto it = last_entries_.find({e.job, e.rep});
          it != last_entries_.end() && it->second.state.isEmpty() && it->second.inputs)
        opened = &*it->second.inputs;
    }
    if (auto open = open_inputs_.find({e.run, e.job, e.rep}); !opened && open != open_inputs_.end())
      opened = &open->second;
    if (opened) t.inputs = AttemptInputs::from_text(*opened);
    if (e.flex_expires_after > 0) t.inputs.flex_expires_after = e.flex_expires_after;
    // A task fetched again keeps the time it was created.
    if (!tasks_.count(e.task_id)) {
      task_order_.push_back(e.task_id);
      tasks_[e.task_id] = t;
    }
    if (in_last_run(e)) {
      Entry& entry = last_entries_[{e.job, e.rep}];
      entry.task_id = e.task_id;
      entry.sent_at = 0;  // the creation's answer came: its task is known
      entry.marker.clear();
      last_task_ids_.insert(e.task_id);
    }
  }

  // A creation about to be sent: unknown until a task line or the attempt's end tells.
  void on_send(const JournalEvent& e) {
    if (!in_last_run(e) || e.sent_at <= 0) return;
    Entry& entry = last_entries_[{e.job, e.rep}];
    entry.sent_at = e.sent_at;
    entry.marker = e.marker;
  }

  void on_attempt(const JournalEvent& e) {
    const AttemptRecord& a = e.attempt;
    open_inputs_.erase({e.run, e.job, e.rep});
    if (!a.task_id.isEmpty()) settle(e);
    if (!a.result_id.isEmpty()) settle_result(e);
    if (in_last_run(e)) {
      // A succeeded attempt is never run again: nothing of it is kept, so a
      // last run of a million attempts reads in little memory.
      if (a.state == attempt_state::kSucceeded) {
        last_entries_.erase({e.job, e.rep});
        if (!a.inputs.story.story.isEmpty()) keep_story_take(a);
        return;
      }
      Entry& entry = last_entries_[{e.job, e.rep}];
      if (e.inputs) entry.inputs = e.inputs;
      if (!a.task_id.isEmpty()) {
        entry.task_id = a.task_id;
        last_task_ids_.insert(a.task_id);
      }
      if (!a.result_id.isEmpty()) {
        entry.result_id = a.result_id;
        last_result_ids_.insert(a.result_id);
      }
      entry.state = a.state.isEmpty() ? attempt_state::kFailed : a.state;
      // Only an attempt that says its creation's outcome is unknown keeps it so.
      if (a.state == attempt_state::kUnknown && a.task_id.isEmpty()) {
        if (a.sent_at > 0) {
          entry.sent_at = a.sent_at;
          entry.marker = a.marker;
        }
      } else {
        entry.sent_at = 0;
        entry.marker.clear();
      }
    }
  }

  void on_pick(const JournalEvent& e) {
    if (e.run.isEmpty() || e.run != last_run_id_ || !e.story_pick) return;
    for (StoryTake& t : summary_.story_takes) {
      if (t.story == e.story_pick->first && t.shot == e.story_pick->second)
        t.picked = t.take == e.rep;
    }
  }

  // A story's shots are few: every take made is kept, so that a retry goes
  // on from the shots already made.
  void keep_story_take(const AttemptRecord& a) {
    StoryTake t{a.inputs.story.story,
                a.inputs.story.shot,
                static_cast<int>(a.rep),
                a.files.value(0),
                a.last_frame,
                a.task_id,
                false,
                a.inputs};
    std::erase_if(summary_.story_takes, [&](const StoryTake& k) {
      return k.story == t.story && k.shot == t.shot && k.take == t.take;
    });
    constexpr size_t kMostTakes = 100000;
    if (summary_.story_takes.size() < kMostTakes) summary_.story_takes.push_back(std::move(t));
  }

  // Result links given to an attempt (the first line of an id), or those
  // still unsaved after a download (a later one; none: gone).
  void on_result(const JournalEvent& e) {
    if (e.result_id.isEmpty()) return;
    auto it = kept_.find(e.result_id);
    if (it == kept_.end()) {
      const JournalRun& info = runs_[e.run];
      KeptResult k;
      k.result_id = e.result_id;
      k.run = e.run;
      k.mode = info.mode;
      k.model = info.model;
      k.base_url = info.base_url;
      k.job = e.job;
      k.jobs = info.jobs;
      k.rep = e.rep;
      k.count = info.count;
      k.created = QDateTime::fromString(e.time, Qt::ISODate);
      // Never later than the service keeps them, whatever the line says.
      const QDateTime said = QDateTime::fromString(e.expires, Qt::ISODate);
      k.expires = k.created.addSecs(kTaskKeptSeconds);
      if (said.isValid() && said < k.expires) k.expires = said;
      const std::string* opened = nullptr;
      if (in_last_run(e)) {
        if (auto l = last_entries_.find({e.job, e.rep});
            l != last_entries_.end() && l->second.inputs)
          opened = &*l->second.inputs;
      }
      if (auto open = open_inputs_.find({e.run, e.job, e.rep});
          !opened && open != open_inputs_.end())
        opened = &open->second;
      if (opened) k.inputs = AttemptInputs::from_text(*opened);
      kept_order_.push_back(e.result_id);
      it = kept_.emplace(e.result_id, std::move(k)).first;
    }
    it->second.urls = e.urls;
    if (in_last_run(e)) {
      last_entries_[{e.job, e.rep}].result_id = e.result_id;
      last_result_ids_.insert(e.result_id);
    }
  }

  // An attempt that saved result links, or did not.
  void settle_result(const JournalEvent& e) {
    const AttemptRecord& a = e.attempt;
    auto it = kept_.find(a.result_id);
    if (a.state != attempt_state::kSucceeded) {
      // Its own line holds the inputs whole, the seed that names its files among them.
      if (it != kept_.end() && e.inputs && !a.inputs.prompt.isEmpty()) it->second.inputs = a.inputs;
      return;
    }
    if (it != kept_.end()) {
      kept_.erase(it);
      if (kept_order_.size() > 2 * kept_.size() + 1024)
        std::erase_if(kept_order_, [&](const QString& id) { return !kept_.count(id); });
    }
    if (in_last_run(e) || last_result_ids_.count(a.result_id)) saved_results_.insert(a.result_id);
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
    if (e.inputs) {
      const Json recorded = inputs_json(*e.inputs);
      for (auto it = recorded.begin(); it != recorded.end(); ++it) inputs[it.key()] = it.value();
    }
    item.inputs = AttemptInputs::from_json(inputs);
    if (!e.result_id.isEmpty()) {
      // Saved since (a recovery); else downloaded again while the service keeps it.
      if (saved_results_.count(e.result_id)) return std::nullopt;
      if (auto k = kept_.find(e.result_id); k != kept_.end() && usable(k->second)) {
        item.result_id = e.result_id;
        item.result_urls = k->second.urls;
        if (!item.inputs.seed) item.inputs.seed = k->second.inputs.seed;
        return item;
      }
    }
    item.inputs.seed.reset();  // a new seed for a new try
    if (!e.task_id.isEmpty()) {
      if (settled_.count(e.task_id)) {
        // Fetched since, or ended by the service without a result: only the latter is tried again.
        if (!failed_tasks_.count(e.task_id)) return std::nullopt;
      } else {
        if (!recoverable.count(e.task_id)) return std::nullopt;  // gone: listed as lost
        item.task_id = e.task_id;
      }
    } else if (e.sent_at > 0) {
      item.sent_at = e.sent_at;
      item.marker = e.marker;
    }
    return item;
  }

  QDateTime now_;
  JournalSummary summary_;
  std::map<QString, JournalRun> runs_;
  std::map<QString, PendingTask> tasks_;  // unsettled, by task id, in order of creation below
  std::vector<QString> task_order_;
  // Tasks of the last run's attempts that were fetched, or that the service
  // ended without a result (those also in `failed_tasks_`).
  std::set<QString> settled_, failed_tasks_;
  std::set<QString> last_task_ids_;  // the tasks last_entries_ name
  std::set<QString> later_tasks_;    // tasks of other runs (recoveries) since the last began
  // Image result links not yet saved, by id, in the order they were given.
  std::map<QString, KeptResult> kept_;
  std::vector<QString> kept_order_;
  // Result ids the last run's attempts name, and those of them saved since.
  std::set<QString> last_result_ids_, saved_results_;
  QString last_run_id_;
  std::string last_run_utf8_;  // the same, as the journal's bytes spell it
  size_t last_run_hash_ = std::hash<std::string_view>{}(std::string_view());
  json_scan::Object reread_;         // a batch's line read again
  std::deque<QString> recent_runs_;  // newest last
  std::map<std::pair<int, qint64>, Entry> last_entries_;
  // The inputs of attempts begun and not yet ended, by run, job and
  // repetition: a task created by one of them is fetched later with the
  // prompt that made it.
  std::map<std::tuple<QString, int, qint64>, std::string> open_inputs_;
};

// Hands parsed batches to `take` on a thread of its own, in order: a long
// journal's two readers (what a start needs, the results table) then share
// the machine's cores instead of taking turns on one.
class BatchRelay {
 public:
  explicit BatchRelay(std::function<void(const JournalBatch&)> take)
      : take_(std::move(take)), worker_([this] { work(); }) {}
  ~BatchRelay() { close(); }
  BatchRelay(const BatchRelay&) = delete;
  BatchRelay& operator=(const BatchRelay&) = delete;

  // The batch is this thread's from here on.
  void push(std::shared_ptr<const JournalBatch> batch) {
    std::unique_lock lock(m_);
    room_.wait(lock, [&] { return queue_.size() < kBatchesAhead; });
    queue_.push_back(std::move(batch));
    ready_.notify_all();
  }
  // Waits until every batch pushed has been taken.
  void close() {
    if (!worker_.joinable()) return;
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    ready_.notify_all();
    worker_.join();
  }

 private:
  static constexpr size_t kBatchesAhead = 8;

  void work() {
    while (true) {
      std::shared_ptr<const JournalBatch> b;
      {
        std::unique_lock lock(m_);
        ready_.wait(lock, [&] { return !queue_.empty() || done_; });
        if (queue_.empty()) return;
        b = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_all();
      }
      take_(*b);
    }
  }

  std::function<void(const JournalBatch&)> take_;
  std::deque<std::shared_ptr<const JournalBatch>> queue_;
  bool done_ = false;
  std::mutex m_;
  std::condition_variable ready_, room_;
  std::thread worker_;  // last: it starts once the rest is in place
};

// Each line's gist, made where a batch is read in place, with the events the
// reader takes whole.
class GistWork : public JournalBatchWork {
 public:
  void line(const JournalLine& l) override {
    LineGist g = gist_of(l);
    if (l.fields && g.kind != LineGist::Kind::Start &&
        !(g.kind == LineGist::Kind::Attempt && g.quick)) {
      g.event = static_cast<int>(prep_.events.size());
      prep_.events.push_back(event_of(*l.fields));
    }
    prep_.gists.push_back(g);
  }
  void done(JournalBatch& batch) override { batch.prepared = std::move(prep_); }

 protected:
  ReaderPrep prep_;
};

// For a catch-up: the reader's part and the results table's rows.
struct CatchUpPrep {
  ReaderPrep reader;
  std::optional<ResultsCsvUpdate::BatchRows> rows;
};

class CatchUpWork : public GistWork {
 public:
  CatchUpWork(const JournalBatch& batch, const ResultsCsvUpdate* csv) {
    if (csv) rows_.emplace(csv->rows_for(batch));
  }
  void line(const JournalLine& l) override {
    if (rows_) rows_->line(l, prep_.gists.size());
    GistWork::line(l);
  }
  void done(JournalBatch& batch) override {
    CatchUpPrep prep;
    prep.reader = std::move(prep_);
    if (rows_) prep.rows = rows_->take();
    batch.prepared = std::move(prep);
  }

 private:
  std::optional<ResultsCsvUpdate::RowsMaker> rows_;
};

// The reader carried on from the index's part, when it has one that reads;
// where in the journal it goes on from.
qint64 carry_on(Reader& reader, const std::optional<IndexPart>& part, const QDateTime& now) {
  if (!part) return 0;
  Reader carried(now);
  if (!carried.restore(part->state)) return 0;
  reader = std::move(carried);
  return part->offset;
}

}  // namespace

JournalSummary read_journal(const QString& folder, const QDateTime& now,
                            const std::atomic_bool* cancel) {
  Reader reader(now);
  const qint64 from = carry_on(reader, load_journal_index(folder).reader, now);
  const JournalRead read = for_each_batch_of(
      folder, from,
      [&](std::shared_ptr<const JournalBatch> batch) {
        const auto& prep = std::any_cast<const ReaderPrep&>(batch->prepared);
        for (size_t i = 0; i < batch->lines.size(); ++i) reader.read_line(batch->lines[i], prep, i);
      },
      cancel,
      [](const JournalBatch&) -> std::unique_ptr<JournalBatchWork> {
        return std::make_unique<GistWork>();
      });
  if (!read.cancelled && read.end > from)
    save_journal_index(folder, IndexPart{read.end, reader.state()}, std::nullopt);
  if (read.torn_tail) reader.count_torn();
  return reader.finish();
}

JournalCatchUp catch_up_journal(const QString& folder, const QString& key, const QDateTime& now,
                                const std::atomic_bool* cancel) {
  const JournalLock lock(folder);
  const JournalIndex index = load_journal_index(folder);
  Reader reader(now);
  const qint64 reader_from = carry_on(reader, index.reader, now);
  JournalCatchUp out;
  std::optional<ResultsCsvUpdate> csv;
  try {
    csv.emplace(folder, key, index.csv, lock);
  } catch (const std::exception& e) {
    out.csv_error = error_message(e);
  }
  const qint64 csv_from = csv ? csv->from() : reader_from;
  const qint64 from = std::min(reader_from, csv_from);
  bool csv_failed = false;
  auto to_csv = [&](const JournalBatch& b) {
    if (csv_failed) return;
    try {
      csv->add(b, std::any_cast<const CatchUpPrep&>(b.prepared).rows);
    } catch (const std::exception& e) {
      out.csv_error = error_message(e);
      csv_failed = true;
    }
  };
  // One pass from the earlier of the two: each takes the lines past its own start.
  std::optional<BatchRelay> relay;
  const QFileInfo journal(QDir(folder).filePath(kJournalFileName));
  if (csv && journal.size() - csv_from >= kJournalParallelBytes) relay.emplace(to_csv);
  const JournalRead read = for_each_batch_of(
      folder, from,
      [&](std::shared_ptr<const JournalBatch> batch) {
        const CatchUpPrep& prep = std::any_cast<const CatchUpPrep&>(batch->prepared);
        for (size_t i = 0; i < batch->lines.size(); ++i) {
          const JournalLine& l = batch->lines[i];
          if (l.offset >= reader_from) reader.read_line(l, prep.reader, i);
        }
        if (relay) {
          relay->push(std::move(batch));
        } else if (csv) {
          to_csv(*batch);
        }
      },
      cancel,
      [&](const JournalBatch& batch) -> std::unique_ptr<JournalBatchWork> {
        return std::make_unique<CatchUpWork>(batch, csv ? &*csv : nullptr);
      });
  if (relay) relay->close();
  if (csv_failed) csv.reset();
  std::optional<IndexPart> csv_part;
  if (csv) {
    try {
      csv_part = csv->finish(read);
    } catch (const std::exception& e) {
      out.csv_error = error_message(e);
    }
  }
  std::optional<IndexPart> reader_part;
  if (!read.cancelled && read.end > reader_from) reader_part = IndexPart{read.end, reader.state()};
  if (reader_part || csv_part) save_journal_index(folder, reader_part, csv_part, &lock);
  if (read.torn_tail) reader.count_torn();
  out.summary = reader.finish();
  return out;
}

QString pending_tasks_message(const QString& folder, qint64* count, const std::atomic_bool* cancel,
                              const QString* csv_key, QString* csv_error) {
  if (count) *count = 0;
  try {
    const QString dir = output_folder(folder);
    const QDateTime now = QDateTime::currentDateTime();
    JournalSummary summary;
    if (csv_key) {
      JournalCatchUp read = catch_up_journal(dir, *csv_key, now, cancel);
      if (csv_error) *csv_error = read.csv_error;
      summary = std::move(read.summary);
    } else {
      summary = read_journal(dir, now, cancel);
    }
    const auto tasks = static_cast<qint64>(summary.recoverable.size());
    const auto images = static_cast<qint64>(summary.kept_results.size());
    if (count) *count = tasks + images;
    QStringList found;
    if (tasks > 0) found << tx("发现 %1 个未取回的视频任务").arg(tasks);
    // Paid for, not saved, and still on the service for a while.
    if (images > 0) found << tx("发现 %1 个未保存的图片结果，结果链接仍有效").arg(images);
    return found.join(tx("；"));
  } catch (const std::exception& e) {
    return strip_controls(error_message(e));
  }
}

}  // namespace lumitrel
