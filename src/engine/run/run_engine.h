// The batch run engine: the run commands, and the worker thread that makes a
// plan, has a Scheduler carry it out and closes the run's records. Plans,
// the lanes, attempts, the rate gate and the journal are rooms of their own
// (run_plan.h, scheduler.h, attempt_runner.h, rate_gate.h, journal.h).
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "client/ark_client.h"
#include "engine/form/form.h"
#include "engine/run/engine_host.h"
#include "engine/run/event_flag.h"
#include "engine/run/run_plan.h"
#include "engine/run/ui_queue.h"

namespace lumitrel {

struct ResultEntry;

struct EngineOptions {
  long client_timeout = 120;
  ClientTimeouts timeouts;
  long source_check_timeout = 15;
  // Seconds on a monotonic clock, and a sleep. Empty: real time, with a sleep
  // that ends early when the run is abandoned.
  std::function<double()> clock;
  std::function<void(double)> sleep;
  // How far below the host's threads the run's lanes are scheduled (a nice
  // value, 0–19): the window's UI thread must get its turn while many lanes
  // of instant answers keep every core busy.
  int lane_nice = 0;
  // The price table's file (written with the built-in prices when missing);
  // empty: the built-in prices.
  QString prices_path;
  // A shot of several takes with none chosen in its table waits for
  // pickTake() (the window); otherwise its first good take is taken.
  bool wait_for_picks = false;
  // A table of stories makes the drafts of every shot and no final.
  bool stop_after_drafts = false;
};

// What a run of the form would take, read and checked: its task table for
// the form's mode and model, or else the jobs of its lists.
struct IntakeCheck {
  QString path;  // the task table; empty: the form's lists
  QString mode, model, videoInput;
  int group_images = 0;
  std::shared_ptr<const TaskTable> table;  // a table that passed
  std::vector<Job> jobs;                   // the lists' jobs
  QStringList notes;                       // what the lists hold and do not send
  QString error;                           // refused: why
  std::function<void()> save;              // writes the settings file (any thread)
  QString gridSpec;                        // the variables, "逐行对应" and axes as typed
  std::optional<GridRun> grid;             // the lists' jobs as a comparison

  // Whether a check made for `other` holds for this one: the same table or
  // lists read for the same mode, model, group, variables and axes.
  bool sameAs(const IntakeCheck& other) const {
    return path == other.path && mode == other.mode && model == other.model &&
           videoInput == other.videoInput && group_images == other.group_images &&
           gridSpec == other.gridSpec;
  }
};

// Why a start of the form's task table would be refused, in the words the
// start refuses it with ("任务表有 1 行不能运行：…"): the table read and every
// row checked as a start does, stories shot by shot. Empty when it would
// start, or when the form runs from its lists.
QString table_refusal(const Form& form);

// Why the form's settings refuse a start (a choice its model refuses, broken
// advanced JSON, a cost cap that is no number); empty when they do not.
QString form_refusal(const Form& form);

class RunEngine {
 public:
  // Everything the engine tells its host goes through `post`, in order: the
  // window queues it for its UI thread, lumitrel-batch runs it at once.
  RunEngine(EngineHost& host, Form& form, Post post, EngineOptions options = {});
  ~RunEngine();
  RunEngine(const RunEngine&) = delete;
  // The price table's file the runs read (empty: the built-in prices).
  const QString& pricesPath() const { return options_.prices_path; }
  RunEngine& operator=(const RunEngine&) = delete;

  // Run commands, UI thread. A start that is refused says why; the window
  // shows it in a box, lumitrel-batch prints it. `checked`: what the form
  // would run, read and checked off the UI thread (see intakeCheck); it is
  // used when it still is what the form would run, and read again otherwise.
  RunStart start(std::optional<IntakeCheck> checked = std::nullopt);
  // What checking the form's input needs of the form (UI thread). A table of
  // 100,000 photos takes seconds to check and a list of 200,000 prompts a
  // fifth of one: the window does it on a thread of its own (checkIntake)
  // and starts with the result.
  IntakeCheck intakeCheck() const;
  // Any thread: reads the table or collects the lists' jobs (through the
  // host), applies the form's refusals and, when all passed, saves the
  // settings, as a start does before it runs.
  void checkIntake(IntakeCheck& check) const;
  // Why no run may start now (one is running, or there is no key to send); nothing: one may.
  std::optional<RunStart> refusalBeforeStart() const;
  // "找回视频": fetch the video tasks of the output folder's journal that
  // were created but never downloaded, on the site configured now.
  RunStart startRecovery();
  // "重试失败项": run again the attempts of the folder's last run that did not
  // succeed, with their recorded inputs.
  RunStart startRetry();
  // "草稿成片": the finals of the output folder's drafts of the last 7 days.
  RunStart startFinishDrafts();
  // The gallery's "重试所选" and "用相同设置再生成" (`rerun`): attempts picked
  // from the output folder's results, with their recorded inputs.
  RunStart startSelected(const std::vector<ResultEntry>& picked, bool rerun);
  void pause();
  void resume();
  // `why`, when given, goes into the run's end line ("SIGINT", "stdout closed").
  void stop(const QString& why = {});

  // The window is closing: abort transfers in flight, wake every wait and end
  // the worker. Returns once the worker has ended.
  void abandon(const QString& why = {});
  bool running() const { return worker_alive_.load(); }
  // The take the running story goes on from, for a shot that awaits one;
  // false and why when there is no such shot or take.
  bool pickTake(const QString& story, int shot, int take, QString* why = nullptr);
  // Video tasks of the run on that are created and not yet fetched: billed,
  // and lost to this run if the program ends now. Any thread.
  qint64 videoTasksInFlight() const { return video_tasks_.load(); }

  EventFlag stop_event{false};
  EventFlag pause_event{true};

  // The journal of `folder`, read once: tells the user of video tasks still
  // to fetch, and brings the results table up to date (`key` masked out of
  // it). UI thread.
  void announcePendingTasks(const QString& folder, const QString& key);

 private:
  RunStart start_run(RunRequest request);
  // A run of the form whose estimate is above "费用上限", unless the user says go on.
  std::optional<RunStart> budget_refusal(const RunRequest& request);
  // A retry of attempts that asked for sound: the question whether to drop it.
  void offer_retry_without_audio(RunRequest& request);
  // A comparison's cells, each `count` times, as listed attempts.
  RunRequest grid_request(const GridRun& grid) const;
  RunStart planned_start(PlannedRequest planned);
  // The output folder's journal, or why it cannot be read.
  std::variant<JournalSummary, RunStart> journal_for_run();

  // ---- the worker ----
  void worker(QString key, RunRequest request);
  // The lanes of a plan, their run line journalled.
  qint64 open_run(RunPlan& plan, const RunRequest& request);
  void finish_run(const QString& key, const RunPlan& plan);

  void ui(UiTask task) { post_(std::move(task)); }
  // Every line the engine logs goes through here: outside text in it can
  // neither break the line nor show the key.
  void post_log(const QString& line);
  // Told to the host at once (a command, UI thread) or through the post (the worker).
  void set_state(RunState state) { host_.runStateChanged(state); }
  void post_state(RunState state) {
    ui([host = &host_, state] { host->runStateChanged(state); });
  }
  double now() const;
  void sleep_for(double seconds);

  EngineHost& host_;
  Form& form_;
  Post post_;
  EngineOptions options_;

  std::thread worker_thread_;
  std::mutex board_m_;
  std::shared_ptr<StoryBoard> board_;  // the running run's stories; guarded by board_m_
  std::atomic<bool> worker_alive_{false};
  std::atomic<bool> abort_{false};
  std::atomic<qint64> video_tasks_{0};
  QString run_key_;  // the running run's key, for masking; written before the worker starts
  std::map<QString, QString> run_stand_ins_;  // likewise: the probe's dated stand-ins
  std::mutex sleep_m_;                        // also guards stop_reason_
  QString stop_reason_;
  std::condition_variable sleep_cv_;
};

}  // namespace lumitrel
