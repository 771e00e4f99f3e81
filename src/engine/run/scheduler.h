// The lanes of a run: 1 … N threads, each taking the plan's attempts in job ×
// repetition order until none is left, the run is stopped or abandoned, or
// its cost cap is reached. Each attempt's start and record lines go to the
// plan's journal; what the user should see goes to RunEvents through the
// Post it was given. Knows nothing of the window or of the run commands.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "client/ark_client.h"
#include "engine/run/attempt_runner.h"
#include "engine/run/engine_host.h"
#include "engine/run/event_flag.h"
#include "engine/run/rate_gate.h"
#include "engine/run/run_plan.h"
#include "engine/run/ui_queue.h"

namespace lumitrel {

// What a scheduler works with besides its plan.
struct SchedulerSetup {
  QString key;  // sent, and masked out of whatever the service echoes
  const LiveSettings& live;
  EventFlag& stop;
  EventFlag& pause;
  const std::atomic<bool>& abort;
  long client_timeout = 120;
  ClientTimeouts timeouts;
  long source_check_timeout = 15;
  std::function<double()> now;
  std::function<void(double)> sleep;  // ends early when the run is stopped or abandoned
  RateGate::Nap gate_nap;             // empty: the rate gate waits in real time
  std::atomic<qint64>* video_tasks = nullptr;
  Post post;
  RunEvents& events;
};

class Scheduler {
 public:
  Scheduler(const RunPlan& plan, SchedulerSetup setup);
  // Carries the plan out on `lanes` lanes; returns once every lane has ended.
  void run(qint64 lanes);

  // The lanes a plan gets: the form's "并发数" within the run's bounds.
  static qint64 lanes_for(const RunPlan& plan, qint64 concurrency);

 private:
  // The stop and pause points of a lone lane before attempt `next`; false: the run ends.
  bool one_lane_points(qint64 next);
  void run_attempt(RunContext& run, ArkMediaClient& cli, qint64 k,
                   const StoryBoard::Next* story = nullptr);
  // Stories: a shot opens on `image` (a previous last frame, a keyframe).
  static void open_shot(Attempt& a, const QString& image);
  // The keyframe a shot opens on, made once for all its takes.
  QString keyframe_of(RunContext& run, ArkMediaClient& cli, const Attempt& a);
  // Picks to journal, and shots whose takes wait for the user's pick.
  void tell_story_news();
  // At the run's end: shots never begun recorded as owed, whole stories joined.
  void end_stories();
  static QByteArray story_table(const StoryBoard::Cut& cut);
  // A quota's refusal waited out: the run starts nothing until the latest
  // reopening any lane was told of; false when stopped meanwhile.
  bool wait_for_quota(const QString& prefix, const QuotaRefusal& q);
  // A lane's wait before it starts an attempt while a quota is used up;
  // false when the run was stopped or abandoned meanwhile.
  bool quota_open() const;
  bool ended() const { return s_.stop.is_set() || s_.abort.load(); }
  void log(const QString& line);
  // `stopped`: the attempt was ended by a stop, not failed.
  void log_error(int i, qint64 c, const QString& error, bool stopped);

  const RunPlan& plan_;
  SchedulerSetup s_;
  std::mutex keyframes_m_;
  std::map<std::pair<QString, int>, QString> keyframes_;  // story, shot -> its image
  std::mutex quota_m_;
  double quota_until_ = 0;  // on the run's clock; guarded by quota_m_
  int quota_waiting_ = 0;   // lanes waiting out a quota; guarded by quota_m_
  EventFlag quota_open_{true};
};

}  // namespace lumitrel
