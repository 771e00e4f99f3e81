// The batch run engine: run commands, the worker thread and the attempts.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "client/ark_client.h"
#include "engine/engine_host.h"
#include "engine/event_flag.h"
#include "engine/form.h"
#include "engine/job.h"
#include "engine/journal.h"
#include "engine/ui_queue.h"

namespace lumitrel {

// The most attempts a run keeps in flight, and for video runs (the service
// runs at most ten tasks per account and model; more wait in its queue).
inline constexpr qint64 kMaxConcurrency = 32;
inline constexpr qint64 kMaxVideoConcurrency = 10;

struct EngineOptions {
  long client_timeout = 120;
  ClientTimeouts timeouts;
  long source_check_timeout = 15;
  // Seconds on a monotonic clock, and a sleep. Empty: real time, with a sleep
  // that ends early when the run is abandoned.
  std::function<double()> clock;
  std::function<void(double)> sleep;
};

using Post = std::function<void(UiTask)>;

class RunEngine {
 public:
  RunEngine(EngineHost& host, Form& form, UiQueue& queue, EngineOptions options = {});
  ~RunEngine();
  RunEngine(const RunEngine&) = delete;
  RunEngine& operator=(const RunEngine&) = delete;

  // Run commands, UI thread.
  void start();
  void pause();
  void resume();
  // `why`, when given, goes into the run's end line ("SIGINT", "stdout closed").
  void stop(const QString& why = {});

  // The window is closing: abort transfers in flight, wake every wait and end
  // the worker. Returns once the worker has ended.
  void abandon(const QString& why = {});
  bool running() const { return worker_alive_.load(); }

  EventFlag stop_event{false};
  EventFlag pause_event{true};

  // "找回视频": fetch the video tasks of the output folder's journal that
  // were created but never downloaded. UI thread.
  void startRecovery();
  // "重试失败项": run again the attempts of the folder's last run that did not
  // succeed, with their recorded inputs. UI thread.
  void startRetry();

  // The journal of `folder`, read once: tells the user of video tasks still
  // to fetch. UI thread.
  void announcePendingTasks(const QString& folder);

 private:
  struct RunPlan;
  struct Attempt;
  struct RunRequest;
  void start_run(RunRequest request);
  // The output folder's journal, unless a run is on, the key is missing or it
  // cannot be read (each told in a box).
  std::optional<JournalSummary> journal_for_run();
  void worker(QString key, RunRequest request);
  void run_attempt(ArkMediaClient& cli, const RunPlan& plan, qint64 k);
  void run_edit(Attempt& a);
  void run_image(Attempt& a);
  void run_video(Attempt& a);
  // Polls a created task to its end and downloads its video.
  void finish_video(Attempt& a);
  // A local image as a data URL, its name, size and pixel size logged.
  QString inline_local_image(const QString& path, const QString& line_head);
  Json merge_edit_specific(const Json& extra, double strength);
  void journal_failure_to_log(const RunPlan& plan);
  void run_in_lanes(const QString& key, const RunPlan& plan, qint64 lanes);
  // At several attempts in flight, a rate or capacity 429 is waited out
  // (exponential back-off, at most 5 minutes an attempt) instead of failing.
  template <class Call>
  auto with_rate_limit(const QString& prefix, Call&& call) -> decltype(call());
  struct RateControl;
  RateControl* rate_ = nullptr;  // set while a run has several lanes
  void ui(UiTask task) { queue_.post(std::move(task)); }
  // Every line the engine logs goes through here: outside text in it can
  // neither break the line nor show the key.
  void post_log(const QString& line);
  void log_error(const QString& mode, int i, int n, qint64 c, qint64 count, const QString& error);
  void set_status(const QString& status) { form_.var_status.set_text(status); }
  // The shared end of both image attempts: the result saved, logged and shown.
  void save_image_result(Attempt& a, const ImageResult& result, const QString& prefix);
  double now() const;
  void sleep_for(double seconds);

  EngineHost& host_;
  Form& form_;
  UiQueue& queue_;
  EngineOptions options_;

  std::thread worker_thread_;
  std::atomic<bool> worker_alive_{false};
  std::atomic<bool> abort_{false};
  QString run_key_;  // the running run's key, for masking; written before the worker starts
  std::map<QString, QString> run_stand_ins_;  // likewise: the probe's dated stand-ins
  std::mutex sleep_m_;                        // also guards stop_reason_
  QString stop_reason_;
  std::condition_variable sleep_cv_;
};

// "{prefix}{idx:03}_{c:02}_{tail}", as result files are named.
QString result_stem(const QString& prefix, int idx, qint64 c, const QString& tail);

// Shorter than any key the service issues (20 characters, counted as code points).
bool key_too_short(const QString& key);

// A time left as people read it: "45 秒", "3 分 20 秒", "1 小时 5 分".
QString duration_text(qint64 seconds);

// The poll interval and the time limit (seconds) of a video attempt from the
// form's numbers: at least 2 s and 60 s, at most an hour and 48 hours (the
// service keeps a task no longer), whatever was typed or stored.
qint64 video_poll_seconds(qint64 typed);
qint64 video_limit_seconds(qint64 typed_minutes);

}  // namespace lumitrel
