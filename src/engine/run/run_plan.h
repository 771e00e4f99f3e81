// What a run does, decided before it starts: the attempts, each with its own
// inputs, model and site. Built by pure functions from the form's jobs, from
// the journal's last run (a retry) or from its unfetched tasks (a recovery).
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "engine/cost/prices.h"
#include "engine/form/form.h"
#include "engine/form/job.h"
#include "engine/form/live_settings.h"
#include "engine/inputs/grid.h"
#include "engine/inputs/task_table.h"
#include "engine/records/journal.h"
#include "engine/records/results_page.h"
#include "engine/run/engine_host.h"
#include "engine/run/story_board.h"

namespace lumitrel {

// Task ids and statuses come from the server: a log line shows at most this much of them.
inline constexpr qsizetype kServerWordChars = 200;

// Whether a run command started a run, and if not, why: the window shows it
// in a box, lumitrel-batch prints it.
struct RunStart {
  bool started = false;
  BoxKind kind = BoxKind::Info;
  QString title, text;
  static RunStart ok() { return {true, BoxKind::Info, {}, {}}; }
  static RunStart refused(BoxKind kind, const QString& title, const QString& text) {
    return {false, kind, title, text};
  }
};

// What a run is asked to do: the jobs of the form, or listed attempts (a
// retry or a recovery) with the mode, model and site they were made with.
struct RunRequest {
  QString kind = QStringLiteral("batch");  // "batch", "retry", "rerun" or "recover"
  std::vector<Job> jobs;
  struct Item {
    int job = 0;
    qint64 rep = 0;
    AttemptInputs inputs;
    QString task_id;         // a created task: fetched, never created again
    QString model;           // the model that made it (a recovery spans runs); empty: the run's
    bool same_seed = false;  // sent with its recorded seed, not a fresh one
    // A creation sent before whose outcome is unknown (seconds since 1970; 0:
    // none): looked for on the service before anything is created again.
    qint64 sent_at = 0;
    QString marker = {};
    // Image result links still kept by the service: downloaded, never created again.
    QString result_id = {};
    QStringList result_urls = {};
    QString result_mode = {};  // the mode that made them, when the run's is another's
  };
  std::vector<Item> items;
  // A batch from a task table: one job per row, each row's own settings.
  std::shared_ptr<const TaskTable> table;
  QString mode, model, base_url, retry_of;
  int jobs_total = 0;
  qint64 count = 0;
  // Stories: the takes earlier runs made, and whether a shot of several
  // takes waits for the user's pick (the window) or goes on from its first.
  std::vector<StoryTake> story_takes;
  bool wait_for_picks = false;
  bool stop_after_drafts = false;  // the drafts of every shot, and no final yet
  // Tasks the journal knows already: never taken for a creation whose answer was lost.
  std::set<QString> known_tasks;
};

// A request, or why there is none; `log` holds what the user should read
// either way (tasks left for another site, tasks too old to fetch).
struct PlannedRequest {
  std::optional<RunRequest> request;
  RunStart refusal;
  QStringList log;
};

// "找回视频": the unfetched tasks of `summary` that belong to `site`, and
// the image results whose links the service still keeps.
PlannedRequest recovery_request(const JournalSummary& summary, const QString& site);
// "重试失败项": what the last run of `summary` still owes, against `site`.
PlannedRequest retry_request(JournalSummary summary, const QString& site);

// A run as the worker carries it out.
struct RunPlan {
  QString mode, outdir, base_url, model, run_id, kind;
  QString name_template;  // the result names' template; empty: the usual names
  QString mask;           // an edit batch's mask, the same for every job
  std::vector<Job> jobs;
  std::vector<RunRequest::Item> items;     // listed attempts; empty: every job × repetition
  std::shared_ptr<const TaskTable> table;  // set: job i is row i, with its own count
  std::vector<qint64> table_starts;        // the first attempt of each row
  int n = 0;
  qint64 count = 1;
  qint64 total = 0;
  std::unique_ptr<JournalWriter> journal;
  // A run of stories: which attempt may run when, and the image model that
  // makes a shot's keyframe. Unset: the attempts in their order.
  std::shared_ptr<StoryBoard> board;
  QString keyframe_model;
  // Shots of a story the table's last run left with a task in flight, or with
  // a creation whose outcome is unknown: by attempt, what they go on from.
  struct Resumed {
    QString task_id;
    qint64 sent_at = 0;
    QString marker = {};
  };
  std::map<qint64, Resumed> resumed;
  std::map<QString, int> story_shots;  // a table's stories: how many shots each has
  // Rows of a table of stories whose takes are drafts: one attempt more each, its final.
  std::vector<char> drafted_rows;
  // Stories joined once the lanes ended (the worker's thread alone): name -> video.
  mutable std::map<QString, QString> joined_stories;
  // Stopped: attempts a stop (or an abandoned run) ended part way; those never
  // started are counted by none of these.
  mutable std::atomic<qint64> succeeded{0}, failed{0}, stopped{0};
  // Video tasks a stop left running on the service: billed, not yet fetched.
  mutable std::atomic<qint64> left_on_service{0};
  PriceTable prices;

  // What the run's attempts used, as the service reported it, and what that
  // cost by the price table.
  struct Spent {
    Usage usage;
    std::map<QString, double> cost;      // currency -> amount
    QStringList unpriced;                // models whose usage has no price
    std::map<QString, double> estimate;  // currency -> amount expected before sending
  };
  // Adds an attempt's cost as expected before it was sent.
  void expect(const std::optional<Price>& estimate) const;
  // Adds an attempt's usage; the run's cost so far when it has just reached `max_cost`.
  std::optional<double> spend(const QString& used_model, const Usage& usage,
                              const std::optional<Price>& cost) const;
  Spent spent() const;
  // "费用上限" (0: none): once the recorded cost reaches it, no attempt starts.
  double max_cost = 0;
  mutable std::atomic<bool> budget_reached{false};
  // A result could not take its metadata: said once a run.
  mutable std::atomic<bool> metadata_failed{false};
  QString started;  // journal time of the run's start
  // Tasks no creation whose answer was lost may be taken for: the journal's,
  // and those adopted in this run.
  bool claim_task(const QString& task_id) const;
  void know_tasks(std::set<QString> ids) const;

  // The newest attempts, for the run's results page.
  void keep_for_page(ResultsPageItem item) const;
  std::vector<ResultsPageItem> page_items(qint64* left_out) const;

 private:
  mutable std::mutex spent_m_;
  mutable Spent spent_;  // guarded by spent_m_
  mutable std::mutex tasks_m_;
  mutable std::set<QString> claimed_tasks_;  // guarded by tasks_m_
  mutable std::mutex page_m_;
  mutable std::deque<ResultsPageItem> page_;  // guarded by page_m_
  mutable qint64 page_left_out_ = 0;          // likewise
};

// The plan of a request, against the form as it stands now (a batch) or as
// the request recorded it (a retry or recovery); what the user should read
// of it goes into `log`. Nothing when the run cannot begin (`log` says why).
std::unique_ptr<RunPlan> make_run_plan(RunRequest& request, const Form& form,
                                       const std::map<QString, QString>& stand_ins,
                                       const QString& prices_path, QStringList& log);

// Why a plan cannot be sent, or empty when it can: each attempt it would
// create whose prompt, negative prompt or keyframe prompt is longer than
// kMaxPromptChars, or whose texts together pass kMaxInputsChars, named by its
// number. `settings` (the form's settings of the mode) are looked at for a
// plan whose attempts take them from the form. An attempt that fetches a task
// made before is passed by: it sends nothing of its inputs.
QString oversized_inputs(const RunPlan& plan, const AttemptInputs* settings);

// The k-th attempt of a plan (0-based): its job, repetition, model and
// inputs, and whether those come from the journal.
struct PlannedAttempt {
  int job = 0;
  qint64 rep = 0;
  QString model;
  AttemptInputs inputs;
  QString task_id;
  bool recorded = false;
  bool same_seed = false;
  bool audio_set = false;  // a table row said whether to make sound
  qint64 sent_at = 0;      // a creation whose outcome is unknown (see RunRequest::Item)
  QString marker = {};
  QString result_id;  // see RunRequest::Item
  QStringList result_urls;
  QString result_mode;
};
PlannedAttempt planned_attempt(const RunPlan& plan, qint64 k);

// Whether two Base URLs name the same site; the host (and port) as the log names one.
bool same_site(const QString& a, const QString& b);
QString site_host(const QString& url);

}  // namespace lumitrel
