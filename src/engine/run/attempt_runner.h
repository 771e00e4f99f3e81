// One attempt of a run, as the mode makes it: an edit, an image or a video
// task. It reads the live settings through LiveSettings, talks to the
// service through its lane's client and the run's rate gate, and tells the
// user through RunContext; it knows nothing of the engine or the window.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "client/ark_client.h"
#include "engine/cost/prices.h"
#include "engine/records/error_advice.h"
#include "engine/run/event_flag.h"
#include "engine/run/rate_gate.h"
#include "engine/run/run_plan.h"

namespace lumitrel {

// What the run gives each of its attempts.
struct RunContext {
  const RunPlan& plan;
  const LiveSettings& live;
  RateGate& gate;
  EventFlag& stop;
  EventFlag& pause;
  const std::atomic<bool>& abort;
  QString key;  // only for masking what the service echoes
  long source_check_timeout = 15;
  std::function<void(const QString&)> log;                 // a line for the log, made safe there
  std::function<void(int, qint64, const QString&)> stage;  // see RunEvents::attemptStage
  std::function<void(const QString&)> show_image;
  std::function<void(const QString&)> show_video;
  std::function<double()> now;
  std::function<void(double)> sleep;  // ends early when the run is abandoned
  // Video tasks created (or recovered) and not yet fetched or given up.
  std::atomic<qint64>* video_tasks = nullptr;
  // Waits out a quota's refusal of a creation that says when its window
  // reopens (the line for the log starts with the prefix): no attempt of
  // the run starts until then. False when the run was stopped meanwhile.
  // Empty: the refusal fails the attempt.
  std::function<bool(const QString&, const QuotaRefusal&)> quota_wait = {};
};

// The refusals of one creation by quotas waited out before it fails.
inline constexpr int kQuotaWaitsMost = 20;

// … and of a video task still queued then, cancelled on the service.
inline const QString kCancelledOnStop =
    QString::fromUtf8(QT_TRID_NOOP("用户停止，排队中的视频任务已取消"));
// Polling of a task of the offline tier, in seconds.
inline constexpr qint64 kFlexPollSeconds = 60;
// What asking for a task's status and cancelling it may take at a stop, in seconds.
inline constexpr double kCancelSeconds = 15;

// One attempt: where it stands in the run, what it sends, what came of it.
struct Attempt {
  int idx = 0;
  qint64 c = 0;
  QString model;
  bool recorded = false;  // inputs come from the journal, not the form
  AttemptInputs in = {};
  QString task_id = {}, task_status = {}, file = {};
  QStringList files = {};       // every file saved; `file` is the first
  Usage usage = {};             // what the service reported it billed
  QString revised_prompt = {};  // the prompt as the service rewrote it
  QString last_frame = {};      // a story shot's last frame, saved beside its video
  bool same_seed = false;       // made again with its recorded seed ("用相同设置再生成")

  bool audio_set = false;  // a table row said whether to make sound
  // A paid creation sent (seconds since 1970) whose outcome is not known:
  // set before its request, cleared once an answer tells. An attempt that
  // ends with it set is recorded as "unknown", never "failed".
  qint64 sent_at = 0;
  QString marker = {};
  bool creation_unknown = false;
  // Image result links the service gave and keeps (see result_event): set
  // before an attempt downloads them; given, the attempt downloads them again
  // instead of creating anything.
  QString result_id = {};
  QStringList result_urls = {};
  QString result_mode = {};  // the mode that made them, when the run's is another's

  // The seed the attempt sends: its recorded one when it is made again, else a fresh one.
  void pick_seed();
  // The stem of its result files: "img_006_01_<tail>", or a table row's "name_01_<tail>".
  QString stem(const QString& prefix, const QString& tail,
               const QString& name_template = QString()) const;

  // A setting of the attempt: the form's value when it is read, or the recorded one.
  QString text(QString AttemptInputs::*field, const FormValue& value);
  double number(double AttemptInputs::*field, const FormValue& value);
  bool watermark(const FormValue& value);
  QString extra(const FormValue& value);
};

class AttemptRunner {
 public:
  AttemptRunner(RunContext& run, ArkMediaClient& client) : run_(run), cli_(client) {}
  // Makes the attempt; throws ArkError (kUserStopped at a stop point) when it fails.
  void run(Attempt& a);

 private:
  void edit(Attempt& a);
  void image(Attempt& a);
  void video(Attempt& a);
  // The one road every paid creation takes: on disk before it is sent, with a
  // mark of its own, and its outcome unknown until an answer tells.
  void send_paid(Attempt& a, const std::function<void()>& create);
  // A creation of the attempt whose answer was lost, looked for in the
  // service's task list (same model, created from when it was sent on, the
  // same prompt where the list shows it): true and the task adopted when
  // found. Throws, the outcome still unknown, when the list cannot be read.
  bool adopt_sent_task(Attempt& a, const QString& model, const QString& prompt);
  // An image creation whose answer was lost: there is no list to ask.
  void warn_unknown_image(const Attempt& a);
  // The task type, ratio and duration a video request sends under the service's rules.
  void apply_task_rules(Attempt& a, VideoRequest& req);
  // Polls a created task to its end and downloads its video.
  void finish_video(Attempt& a);
  // At a stop: cancels the attempt's task when the service has not started it.
  bool cancel_if_queued(Attempt& a);
  // The shared end of both image attempts: every image saved, logged and shown.
  void save_images(Attempt& a, const ImageResult& result, const QString& stem_prefix);
  // The images of an answer, or of links kept from one, saved; links left
  // unsaved are kept in the journal under the attempt's result id.
  void save_items(Attempt& a, const std::vector<ImageResult::Item>& items,
                  const QString& stem_prefix);
  // An earlier answer's images downloaded again from the links the service keeps.
  void fetch_kept_results(Attempt& a);
  // The mode that makes the attempt's results.
  const QString& mode_of(const Attempt& a) const;
  // A local image as a data URL, its name, size and pixel size logged.
  // The token that stands for the photo in the request; its bytes go in `parts`.
  QString inline_local_image(const QString& path, const QString& line_head, InlineParts& parts);
  QString prefix(const Attempt& a) const;
  // `stem`, or the first "-2", "-3" … that names no file yet when the
  // attempt's seed is fixed (a table's, or a result made again).
  QString free_stem(const Attempt& a, const QString& stem) const;
  // What writes the attempt's record into each of its results before it
  // takes its final name; nothing when "写入元数据" is off.
  ArkMediaClient::Finish metadata_writer(const Attempt& a) const;

  RunContext& run_;
  ArkMediaClient& cli_;
};

qint64 random_seed();

}  // namespace lumitrel
