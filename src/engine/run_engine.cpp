/*
 * Turns the form, or the failed and unfinished attempts of a journal, into a run and carries it
 * out on background threads. The start commands check the key and build a request; start_run
 * resets the flags, joins the previous worker and launches a new one. The worker settles a plan,
 * then takes the attempts itself or through run_in_lanes, and each attempt journals its start,
 * sends its requests and journals its result. Closures handed to ui carry news to the window,
 * while stop_event, pause_event and abort_ carry commands to the worker.
 */
#include "engine/run_engine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "engine/local_image.h"
#include "engine/model_choices.h"

namespace lumitrel {

namespace {

// Searched for inside the failure text, so it is found in the middle of a longer message too.
const QString kNotFoundCode = QStringLiteral("InvalidEndpointOrModel.NotFound");

// The file names of saved results, for the journal.
Json file_names(const QStringList& paths) {
  // Made an array at once, so an attempt without files is written as [] and not as null.
  Json names = Json::array();
  for (const QString& path : paths) names.push_back(QFileInfo(path).fileName().toStdString());
  return names;
}

// The most images a group request asks for, or 0 for a single image. A model
// the table does not know gets what the form asks; a known one only when it
// takes group answers.
int group_size(const QString& model, const Form& form) {
  if (!form.var_img_group.flag()) return 0;
  const ModelRules* rules = model_rules(model);
  if (rules && !rules->image.group) return 0;
  // The result of parse_int is not looked at, so n starts from 4 and the clamp bounds whatever
  // comes out. A typed 0 becomes 1, which still makes a group request, because only a returned 0
  // means a single image.
  qint64 n = 4;
  FormValue::parse_int(form.var_img_max_images.text(), n);
  return static_cast<int>(std::clamp<qint64>(n, 1, kMaxGroupImages));
}

// The form's wish is dropped only for a model whose rules are known and lack audio; an unknown
// model gets what was asked.
bool audio_wanted(const QString& model, const Form& form) {
  if (!form.var_video_audio.flag()) return false;
  const ModelRules* rules = model_rules(model);
  return !rules || rules->video.audio;
}

// Whether two Base URLs name the same site.
bool same_site(const QString& a, const QString& b) {
  return norm_base_url(a).compare(norm_base_url(b), Qt::CaseInsensitive) == 0;
}

// The host (and port) of a Base URL, as the log names a site.
QString site_host(const QString& url) {
  const QUrl u(norm_base_url(url));
  // QUrl finds no host in a text without a scheme. The text itself, cut to 80 characters, then
  // stands in so that the log line still names something.
  const QString host = u.host().isEmpty() ? cut_text(url, 80) : u.host();
  return u.port() > 0 ? host + QStringLiteral(":%1").arg(u.port()) : host;
}

qint64 random_seed() {
  // The upper bound is exclusive, so seeds run from 1 to 2147483647: never 0, and within a signed
  // 32-bit number.
  return QRandomGenerator::global()->bounded(qint64{1}, qint64{2147483648LL});
}

QString prefix(int i, int n) {
  return QStringLiteral("[%1/%2] ").arg(i).arg(n);
}

// Task ids and statuses come from the server: a log line shows at most this much of them.
constexpr qsizetype kServerWordChars = 200;

// The service's 429 codes for rate and capacity limits: waiting helps.
const QStringList kRateLimitCodes{QStringLiteral("ModelAccountIpmRateLimitExceeded"),
                                  QStringLiteral("ModelAccountRpmRateLimitExceeded"),
                                  QStringLiteral("ModelAccountTpmRateLimitExceeded"),
                                  QStringLiteral("RateLimitExceeded.EndpointRPMExceeded"),
                                  QStringLiteral("RateLimitExceeded.EndpointTPMExceeded"),
                                  QStringLiteral("APIAccountRpmRateLimitExceeded"),
                                  QStringLiteral("AccountRateLimitExceeded"),
                                  QStringLiteral("ServerOverloaded"),
                                  QStringLiteral("InflightBatchsizeExceeded"),
                                  QStringLiteral("QuotaExceeded")};

// An empty answer means that waiting is not known to help. Both the status 429 and one of the
// listed codes are needed, so a 429 for another reason goes straight to the caller.
QString rate_limit_code(const ArkError& e) {
  if (e.http_status() != 429) return QString();
  for (const QString& code : kRateLimitCodes) {
    if (e.message().contains(code)) return code;
  }
  return QString();
}

// The longest an attempt waits out rate limits in all, one wait at least and
// at most, and how often it may try: a "Retry-After: 0" must not turn the
// waits into a stream of requests.
constexpr double kRateLimitBudgetS = 300;
constexpr double kRateLimitMinWaitS = 0.5;
constexpr double kRateLimitMaxWaitS = 30;
// Counts failed calls, not waits: the thirtieth rate-limit failure is thrown. With "Retry-After:
// 0" that is 29 waits of half a second, about 15 s of waiting.
constexpr int kRateLimitMaxTries = 30;

}  // namespace

// What a run is asked to do: the jobs of the form, or listed attempts (a
// retry or a recovery) with the mode, model and site they were made with.
struct RunEngine::RunRequest {
  QString kind = QStringLiteral("batch");  // "batch", "retry" or "recover"
  std::vector<Job> jobs;
  struct Item {
    // Job and repetition both count from 1, as the numbers run_attempt works out for a batch do.
    int job = 0;
    qint64 rep = 0;
    AttemptInputs inputs;
    QString task_id;  // a created task: fetched, never created again
    QString model;    // the model that made it (a recovery spans runs); empty: the run's
  };
  std::vector<Item> items;
  QString mode, model, base_url, retry_of;
  // Totals for listed attempts, shown in log lines such as "[2/5]". A batch leaves them at 0, and
  // the worker counts its jobs and reads the form instead.
  int jobs_total = 0;
  qint64 count = 0;
};

// Filled in by the worker before the first attempt and then read by all lanes through a const
// reference. The two counters are mutable and atomic because lanes raise them through that same
// reference.
struct RunEngine::RunPlan {
  QString mode, outdir, base_url, model, run_id, kind;
  std::vector<Job> jobs;
  std::vector<RunRequest::Item> items;  // listed attempts; empty: every job × repetition
  int n = 0;
  qint64 count = 1;
  qint64 total = 0;
  std::unique_ptr<JournalWriter> journal;
  mutable std::atomic<qint64> succeeded{0}, failed{0};
};

// One attempt: where it stands in the run, what it sends, what came of it.
struct RunEngine::Attempt {
  ArkMediaClient& cli;
  const RunPlan& plan;
  int idx = 0;
  qint64 c = 0;
  bool recorded = false;  // inputs come from the journal, not the form
  AttemptInputs in = {};
  QString task_id = {}, task_status = {}, file = {};
  QStringList files = {};  // every file saved; `file` is the first

  // A setting of the attempt: the form's value when it is read, or the recorded one.
  QString text(QString AttemptInputs::*field, const FormValue& value) {
    // Reading also stores: what the form gave is kept in `in`, so the journal's result line shows
    // the value the attempt used. A recorded attempt never looks at the form here, so a retry
    // keeps its old settings even if the form has changed.
    if (!recorded) in.*field = value.text().trimmed();
    return in.*field;
  }
  double number(double AttemptInputs::*field, const FormValue& value) {
    if (!recorded) in.*field = value.to_real();
    return in.*field;
  }
  bool watermark(const FormValue& value) {
    if (!recorded) in.watermark = value.flag();
    return in.watermark;
  }
  QString extra(const FormValue& value) {
    // Kept as typed, without the trimming the other texts get; the run functions parse it
    // afterwards.
    if (!recorded) in.extra_json = value.text();
    return in.extra_json;
  }
};

// Additive decrease and increase: each rate 429 takes one lane out of use,
// every `lanes` successful requests give one back.
struct RunEngine::RateControl {
  // Guards the counters below, and in run_in_lanes the shared `next` and `done` as well.
  std::mutex m;
  std::condition_variable cv;
  qint64 lanes = 1;
  // How many attempts may be in flight now, from 1 to `lanes`.
  qint64 allowed = 1;
  qint64 in_flight = 0;
  qint64 successes = 0;
  qint64 epoch = 0;  // counts successful requests: a limit that has lifted
  void on_success() {
    {
      std::lock_guard lock(m);
      ++epoch;
      // With 4 lanes and 3 allowed, four successes raise `allowed` to 4 and the count starts over.
      // At full width the short-circuit leaves `successes` alone, so nothing is saved up for
      // later.
      if (allowed < lanes && ++successes >= lanes) {
        successes = 0;
        ++allowed;
      }
    }
    // Wakes two kinds of waiters: lanes that want a slot, and calls in with_rate_limit that sit
    // out a limit and watch `epoch`.
    cv.notify_all();
  }
  void on_limit() {
    std::lock_guard lock(m);
    // The successes that earn a lane back must all come after the latest limit.
    successes = 0;
    // Never below 1, or no lane could start again. Attempts already in flight are not cut short,
    // so for a while more may run than are allowed; new ones wait until the number has dropped.
    allowed = std::max<qint64>(1, allowed - 1);
  }
};

// Repeats the call until it succeeds or fails in a way that waiting does not cure, and then lets
// the original error out. The call is made again as a whole, so it must hold only what may be sent
// twice after a 429.
template <class Call>
auto RunEngine::with_rate_limit(const QString& prefix, Call&& call) -> decltype(call()) {
  // The control exists only while run_in_lanes is at work. A lone lane makes its call once, and
  // its 429 goes to the caller.
  if (!rate_) return call();
  double waited = 0;
  const double began = now();
  int tries = 0;
  while (true) {
    try {
      auto result = call();
      rate_->on_success();
      return result;
    } catch (const ArkError& e) {
      const QString code = rate_limit_code(e);
      if (code.isEmpty()) throw;
      rate_->on_limit();
      // Doubles from 0.5 s: 0.5, 1, 2, 4, 8, 16, then held at 30. The random factor between 0.8
      // and 1.2 is applied after that.
      double wait = std::min(kRateLimitMaxWaitS, 0.5 * std::pow(2.0, tries++));
      wait *=
          0.8 + 0.4 * QRandomGenerator::global()->generateDouble();  // lanes do not retry in step
      // The service's own word wins, but never below the floor.
      if (e.retry_after() >= 0) wait = e.retry_after();
      wait = std::max(kRateLimitMinWaitS, wait);
      // Real time counts: the requests themselves take time too.
      const double spent = std::max(waited, now() - began);
      // The coming wait is added before the comparison, so the call gives up ahead of a wait it
      // could not afford. With 290 s spent and 16 s to wait it throws at once, and a Retry-After
      // of 400 ends it on the first failure.
      if (tries >= kRateLimitMaxTries || spent + wait > kRateLimitBudgetS || stop_event.is_set() ||
          abort_)
        throw;
      post_log(
          prefix +
          QStringLiteral("遇到限流（%1），%2 秒后重试").arg(code, QString::number(wait, 'f', 1)));
      waited += wait;
      // An injected sleep takes the whole wait. The loop in the other branch reads steady_clock
      // directly and would not follow an injected clock.
      if (options_.sleep) {
        sleep_for(wait);
      } else {
        // Limits are counted per minute: once another lane gets through, the
        // limit has lifted, and waiting on would only add to the batch.
        std::unique_lock lock(rate_->m);
        // Read under the lock that on_success takes to raise it, so a success that comes after
        // this point is seen as a change.
        const qint64 seen = rate_->epoch;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
        while (rate_->epoch == seen && !abort_ && !stop_event.is_set() &&
               std::chrono::steady_clock::now() < until) {
          // Neither stop nor abandon notifies this condition variable, so the slices of 100 ms are
          // what bounds the delay before either is noticed.
          rate_->cv.wait_for(lock, std::chrono::milliseconds(100));
        }
      }
      // The wait was cut short, so the call is not sent again and the 429 that led here goes out
      // instead.
      if (stop_event.is_set() || abort_) throw;
    }
  }
}

// Keeps the pause between two status queries from 2 s to an hour: a typed 0 becomes 2, a typed
// 5000 becomes 3600.
qint64 video_poll_seconds(qint64 typed) {
  return std::clamp<qint64>(typed, 2, 3600);
}

// Takes minutes and returns seconds, clamped before the multiplication so that a huge entry cannot
// overflow. A typed 0 gives 60 s, and the top is 48 hours, 172800 s.
qint64 video_limit_seconds(qint64 typed_minutes) {
  return std::clamp<qint64>(typed_minutes, 1, 48 * 60) * 60;
}

// 59 gives "59 秒", 125 gives "2 分 5 秒" and 3725 gives "1 小时 2 分": from an hour on the seconds are
// dropped, not rounded. Negative input reads as 0.
QString duration_text(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  if (seconds < 60) return QStringLiteral("%1 秒").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1 小时 %2 分").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// Job 7, repetition 2 and tail 12345 give "img_007_02_12345" for images. The widths are minimums,
// so job 1234 is written in full. The tail is filled in last, so a percent sign in it is not taken
// for a placeholder.
QString result_stem(const QString& prefix, int idx, qint64 c, const QString& tail) {
  return QStringLiteral("%1%2_%3_%4")
      .arg(prefix)
      .arg(idx, 3, 10, QLatin1Char('0'))
      .arg(c, 2, 10, QLatin1Char('0'))
      .arg(tail);
}

// Host, form and queue are held by reference and used from the worker thread, so they must live
// until the destructor has joined it.
RunEngine::RunEngine(EngineHost& host, Form& form, UiQueue& queue, EngineOptions options)
    : host_(host), form_(form), queue_(queue), options_(std::move(options)) {}

// Destroying a std::thread that is still joinable ends the program; abandon joins it first.
RunEngine::~RunEngine() {
  abandon();
}

double RunEngine::now() const {
  if (options_.clock) return options_.clock();
  using namespace std::chrono;
  // A steady clock, so that a change of the system time neither stretches nor cuts a timeout. Only
  // differences between two readings mean anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RunEngine::sleep_for(double seconds) {
  if (options_.sleep) {
    options_.sleep(seconds);
    return;
  }
  std::unique_lock lock(sleep_m_);
  // The predicate ends the sleep early once the run is abandoned, and sends a spurious wakeup back
  // to sleep.
  sleep_cv_.wait_for(lock, std::chrono::duration<double>(seconds),
                     [this] { return abort_.load(); });
}

void RunEngine::abandon(const QString& why) {
  {
    // The flag is set under the mutex that sleep_for waits with. Otherwise it could change between
    // the sleeper's test and its wait, and the notification below would be lost.
    std::lock_guard lock(sleep_m_);
    if (!why.isEmpty()) stop_reason_ = why;
    abort_ = true;
  }
  sleep_cv_.notify_all();
  // Stop is set before the pause is lifted, so a thread released from a pause already finds the
  // stop. Without lifting the pause, a paused worker would never end and the join below would
  // hang.
  stop_event.set();
  pause_event.set();
  // Blocks until the worker has returned, so it must not be called from the worker thread itself.
  if (worker_thread_.joinable()) worker_thread_.join();
}

// ---- run commands ----

bool key_too_short(const QString& key) {
  // Counts Unicode code points, not UTF-16 units, so a character outside the basic plane counts
  // once.
  return key.toUcs4().size() < 20;
}

void RunEngine::start() {
  // A finished thread stays joinable until the next start joins it, so this flag, not the thread
  // object, tells whether a run is on.
  if (worker_alive_.load()) {
    host_.showBox(BoxKind::Warning, QStringLiteral("提示"),
                  QStringLiteral("已有任务在运行，请先停止或等待完成"));
    return;
  }
  const QString key = host_.effectiveKey();
  if (key_too_short(key)) {
    host_.showBox(BoxKind::Error, QStringLiteral("错误"),
                  QStringLiteral("请先输入或保存有效 Ark API Key"));
    return;
  }
  if (key_has_hidden_characters(key)) {
    host_.showBox(BoxKind::Error, QStringLiteral("错误"), kKeyHiddenCharacters);
    return;
  }
  RunRequest request;
  try {
    QStringList notes;
    request.jobs = host_.collectJobs(notes);
    // Logged before the test for an empty list, so the notes appear even when no job is left and
    // the run is refused.
    for (const QString& note : notes) post_log(note);
    if (request.jobs.empty()) throw ArkError(QStringLiteral("没有可执行任务"));
    // Nothing is sent that the model would refuse.
    if (const QString refusal = choices_refusal(form_); !refusal.isEmpty()) throw ArkError(refusal);
    host_.saveSettings();
  } catch (const std::exception& e) {
    host_.showBox(BoxKind::Error, QStringLiteral("参数错误"), error_message(e));
    return;
  }
  start_run(std::move(request));
}

void RunEngine::start_run(RunRequest request) {
  const QString key = host_.effectiveKey();
  {
    // The reason is shared with stop, abandon and the worker, and all of them reach it under this
    // mutex. Clearing it keeps the last run's reason out of this run's end line.
    std::lock_guard lock(sleep_m_);
    stop_reason_.clear();
  }
  stop_event.clear();
  // The event is set while the run may go on and cleared while it is paused, so wait returns at
  // once in a running engine.
  pause_event.set();
  set_status(QStringLiteral("运行中"));
  qint64 total = static_cast<qint64>(request.items.size());
  if (request.kind == QStringLiteral("batch")) {
    qint64 count = 1;
    try {
      count = form_.var_count.to_int();
    } catch (const ArkError&) {
      // The settings save has already refused letters; keep the bar sane regardless.
    }
    // This total only sizes the progress bar; the worker works out its own from the same request.
    total = static_cast<qint64>(request.jobs.size()) * std::max<qint64>(1, count);
  }
  host_.setProgress(0, std::max<qint64>(1, total));
  // The join comes before abort_ and run_key_ are written, because a worker that is just returning
  // may still read them. It is also needed for the assignment below: giving a new thread to a
  // joinable std::thread ends the program.
  if (worker_thread_.joinable()) worker_thread_.join();  // the previous run has ended
  abort_ = false;
  run_key_ = key;
  // Only a run of the form's model sends a stand-in; a retry or recovery sends what it sent.
  run_stand_ins_ = request.kind == QStringLiteral("batch")
                       ? host_.modelStandIns(form_.var_base_url.text())
                       : std::map<QString, QString>{};
  // Raised before the thread exists, so a second command right after this one already sees a run.
  // The worker's guard lowers it.
  worker_alive_ = true;
  worker_thread_ = std::thread(
      [this, key, request = std::move(request)]() mutable { worker(key, std::move(request)); });
}

// An empty result means that a box has already told the user why, so callers just return.
std::optional<JournalSummary> RunEngine::journal_for_run() {
  if (worker_alive_.load()) {
    host_.showBox(BoxKind::Warning, QStringLiteral("提示"),
                  QStringLiteral("已有任务在运行，请先停止或等待完成"));
    return std::nullopt;
  }
  if (key_too_short(host_.effectiveKey())) {
    host_.showBox(BoxKind::Error, QStringLiteral("错误"),
                  QStringLiteral("请先输入或保存有效 Ark API Key"));
    return std::nullopt;
  }
  if (key_has_hidden_characters(host_.effectiveKey())) {
    host_.showBox(BoxKind::Error, QStringLiteral("错误"), kKeyHiddenCharacters);
    return std::nullopt;
  }
  try {
    return read_journal(output_folder(form_.var_outdir.text()));
  } catch (const std::exception& e) {
    host_.showBox(BoxKind::Error, QStringLiteral("错误"), error_message(e));
    return std::nullopt;
  }
}

void RunEngine::startRecovery() {
  std::optional<JournalSummary> read = journal_for_run();
  if (!read) return;
  JournalSummary& summary = *read;
  for (const PendingTask& t : summary.lost) {
    host_.appendLog(
        log_safe(QStringLiteral("视频任务已超过 24 小时，结果已无法取回：task_id=%1（%2）")
                     .arg(cut_text(t.task_id, kServerWordChars), journal_time(t.created)),
                 QString()));
  }
  if (summary.recoverable.empty()) {
    host_.showBox(BoxKind::Info, QStringLiteral("提示"), QStringLiteral("没有需要找回的视频任务"));
    return;
  }
  // The journal is a file of the folder: it never decides where the key
  // goes. Only tasks of the site configured now are asked for (a key belongs
  // to one site anyway); the others wait until the user switches.
  const QString site = norm_base_url(form_.var_base_url.text());
  RunRequest request;
  request.kind = QStringLiteral("recover");
  request.mode = MODE_VIDEO;
  request.base_url = site;
  std::map<QString, int> elsewhere;  // host -> tasks
  for (const PendingTask& t : summary.recoverable) {
    if (!same_site(t.base_url, site)) {
      // Counted by host, so the log gets one line per foreign site rather than one per task.
      ++elsewhere[site_host(t.base_url)];
      continue;
    }
    RunRequest::Item item;
    item.job = t.job;
    item.rep = t.rep;
    item.task_id = t.task_id;
    item.inputs = t.inputs;
    item.model = t.model;
    request.items.push_back(std::move(item));
    // Recovered tasks may come from several runs, so the largest totals are kept: runs of 3 and 10
    // jobs give 10, and no job number exceeds the total beside it.
    request.jobs_total = std::max(request.jobs_total, t.jobs);
    request.count = std::max(request.count, t.count);
    // The first task's model stands for the run as a whole; each item keeps its own for its result
    // line.
    if (request.model.isEmpty()) request.model = t.model;
  }
  for (const auto& [host, n] : elsewhere) {
    host_.appendLog(log_safe(
        QStringLiteral("%1 个任务属于另一个站点（%2），请切换到该站点后再找回").arg(n).arg(host),
        QString()));
  }
  if (request.items.empty()) {
    host_.showBox(BoxKind::Info, QStringLiteral("提示"),
                  QStringLiteral("当前站点没有需要找回的视频任务"));
    return;
  }
  start_run(std::move(request));
}

void RunEngine::startRetry() {
  std::optional<JournalSummary> read = journal_for_run();
  if (!read) return;
  JournalSummary& summary = *read;
  if (!summary.last_run || summary.retry.empty()) {
    host_.showBox(BoxKind::Info, QStringLiteral("提示"),
                  QStringLiteral("上次运行没有需要重试的失败项"));
    return;
  }
  const JournalRun& run = *summary.last_run;
  // Attempts go to the site configured now, never to one a journal names.
  const QString site = norm_base_url(form_.var_base_url.text());
  if (!same_site(run.base_url, site)) {
    host_.showBox(BoxKind::Info, QStringLiteral("提示"),
                  log_safe(QStringLiteral("上次运行属于另一个站点（%1），请切换到该站点后再重试")
                               .arg(site_host(run.base_url)),
                           QString()));
    return;
  }
  RunRequest request;
  request.kind = QStringLiteral("retry");
  request.mode = run.mode;
  request.model = run.model;
  request.base_url = site;
  request.retry_of = run.run;
  request.jobs_total = run.jobs;
  request.count = run.count;
  // run_attempt treats whatever is neither edit nor image as video, so an unknown mode in the file
  // has to be refused before it gets there.
  if (request.mode != MODE_EDIT && request.mode != MODE_IMAGE && request.mode != MODE_VIDEO) {
    host_.showBox(BoxKind::Error, QStringLiteral("错误"),
                  QStringLiteral("运行记录中的模式无法识别：") + request.mode);
    return;
  }
  for (RetryItem& r : summary.retry) {
    RunRequest::Item item;
    item.job = r.job;
    item.rep = r.rep;
    item.inputs = std::move(r.inputs);
    // If the failed attempt had already created a video task, its id makes the retry fetch that
    // task instead of creating a second one.
    item.task_id = r.task_id;
    // Raised to cover the listed numbers: if the run line says 3 jobs and an item names job 5, the
    // total becomes 5.
    request.jobs_total = std::max(request.jobs_total, item.job);
    request.count = std::max(request.count, item.rep);
    request.items.push_back(std::move(item));
  }
  start_run(std::move(request));
}

void RunEngine::announcePendingTasks(const QString& folder) {
  if (const QString line = pending_tasks_message(folder); !line.isEmpty()) host_.appendLog(line);
}

void RunEngine::pause() {
  // Nothing is interrupted: a request under way goes on, and threads halt when they next reach a
  // wait on this event.
  pause_event.clear();
  set_status(QStringLiteral("已暂停"));
  host_.appendLog(QStringLiteral("已暂停"));
}

void RunEngine::resume() {
  pause_event.set();
  set_status(QStringLiteral("运行中"));
  host_.appendLog(QStringLiteral("已继续"));
}

void RunEngine::stop(const QString& why) {
  if (!why.isEmpty()) {
    std::lock_guard lock(sleep_m_);
    // An empty reason leaves one given earlier in place.
    stop_reason_ = why;
  }
  // The order matters as in abandon: a worker released from its pause must already find the stop.
  stop_event.set();
  pause_event.set();
  set_status(QStringLiteral("停止中"));
  host_.appendLog(QStringLiteral("已请求停止"));
}

// ---- worker ----

void RunEngine::post_log(const QString& line) {
  // The line is made ready here, with the run's key, before it is queued. The closure owns that
  // copy and does not refer to the caller's text.
  ui([host = &host_, line = log_safe(line, run_key_)] { host->appendLog(line); });
}

void RunEngine::log_error(const QString& mode, int i, int n, qint64 c, qint64 count,
                          const QString& raw_error) {
  const QString error = log_safe(raw_error, run_key_);
  // One closure for the error and its hints keeps them together when several lanes log at the same
  // time.
  ui([host = &host_, mode, i, n, c, count, error] {
    host->appendLog(prefix(i, n) + QStringLiteral("第%1/%2次失败：").arg(c).arg(count) + error);
    if (!error.contains(kNotFoundCode)) return;
    if (mode == MODE_EDIT) {
      host->appendLog(QStringLiteral(
          "提示：当前站点与模型名可能不匹配。中国站常用 doubao-seededit-3-0-i2i-250628；国际站常用 "
          "seededit-3-0-i2i-250628。"));
    } else if (mode == MODE_IMAGE) {
      host->appendLog(QStringLiteral(
          "提示：图片生成模型名可能写错或未开通权限。中国站常用 doubao-seedream-4-5-251128 / "
          "doubao-seedream-4-0-250828 / doubao-seedream-3-0-t2i-250415；国际站常用 "
          "seedream-4-5-251128 / seedream-4-0-250828 / seedream-3-0-t2i-250415。"));
    } else {
      if (error.contains(QStringLiteral("seedance-2-0"))) {
        host->appendLog(QStringLiteral(
            "提示：Seedance 2.0 "
            "属于实验入口；当前账号/站点若失败，建议直接切回“视频生成（推荐质量）”。"));
      }
      host->appendLog(QStringLiteral(
          "提示：视频模型名/站点可能不匹配。中国站常用 doubao-seedance-1-5-pro / "
          "doubao-seedance-1-0-pro / doubao-seedance-1-0-pro-fast；国际站常用 seedance-1-5-pro / "
          "seedance-1-0-pro / seedance-1-0-pro-fast。"));
    }
  });
}

void RunEngine::journal_failure_to_log(const RunPlan& plan) {
  if (!plan.journal) return;
  if (const QString failure = plan.journal->take_failure(); !failure.isEmpty()) post_log(failure);
}

namespace {
// The form's settings of a mode as they stand, never failing: for the run's journal line.
AttemptInputs form_settings(const Form& form, const QString& mode) {
  AttemptInputs in;
  auto real = [](const FormValue& v) {
    double d = 0;
    FormValue::parse_real(v.text(), d);
    return d;
  };
  in.watermark = form.var_wm.flag();
  if (mode == MODE_EDIT) {
    in.negative_prompt = form.var_edit_neg.text().trimmed();
    in.size = QStringLiteral("adaptive");
    in.strength = real(form.var_edit_strength);
    in.extra_json = form.var_edit_extra_json.text();
  } else if (mode == MODE_IMAGE) {
    in.negative_prompt = form.var_img_neg.text().trimmed();
    in.size = form.var_img_size.text().trimmed();
    in.guidance_scale = real(form.var_img_gs);
    in.max_images = group_size(form.var_model.text(), form);
    in.extra_json = form.var_img_extra_json.text();
  } else {
    in.ratio = form.var_video_ratio.text().trimmed();
    in.resolution = form.var_video_res.text().trimmed();
    in.duration = form.var_video_duration.text().trimmed();
    in.audio = audio_wanted(form.var_model.text(), form);
    in.extra_json = form.var_video_extra_json.text();
  }
  return in;
}
}  // namespace

void RunEngine::worker(QString key, RunRequest request) {
  // Lowers the flag on every way out, the early return included. Being the first local it is
  // destroyed last, after the plan and its journal writer, so a new run cannot be accepted while
  // this one still holds them.
  struct AliveGuard {
    std::atomic<bool>& alive;
    ~AliveGuard() { alive = false; }
  } guard{worker_alive_};

  const bool batch = request.kind == QStringLiteral("batch");
  QString mode, outdir, base_url, model, request_model;
  qint64 count = 1;
  try {
    mode = batch ? form_.var_mode.text() : request.mode;
    outdir = output_folder(form_.var_outdir.text());
    make_dirs(outdir);
    if (batch) {
      base_url = norm_base_url(form_.var_base_url.text());
      model = form_.var_model.text().trimmed();
      request_model = normalize_model_for_site(mode, model, base_url);
      count = std::max<qint64>(1, form_.var_count.to_int());
    } else {
      // The attempts go where and to what they went the first time.
      base_url = request.base_url;
      model = request_model = request.model;
      count = std::max<qint64>(1, request.count);
    }
  } catch (const std::exception& e) {
    // Nothing was attempted: say why, and leave the engine ready for the next start.
    post_log(QStringLiteral("任务未能开始：") + error_message(e));
    ui([this] { set_status(QStringLiteral("已停止")); });
    return;
  }
  const int n = batch ? static_cast<int>(request.jobs.size()) : std::max(1, request.jobs_total);
  // A batch of 3 jobs with 4 repetitions makes 12 attempts; the cast comes first so that the
  // product is 64-bit. Listed attempts already stand for single repetitions and are not
  // multiplied.
  const qint64 total =
      batch ? static_cast<qint64>(n) * count : static_cast<qint64>(request.items.size());

  if (batch) {
    // One substitution for all four: a "%3" in a model id stays as typed.
    post_log(
        QStringLiteral("开始任务：模式=%1，模型=%2，共 %3 条，每条 %4 次")
            .arg(mode, format_model_display(model), QString::number(n), QString::number(count)));
    post_log(QStringLiteral("Base URL：") + base_url);
    if (request_model != model) {
      post_log(
          QStringLiteral("模型别名自动映射：%1 -> %2（按当前站点）").arg(model, request_model));
    }
    // The site lists this model only under another date: send the id it lists.
    if (auto it = run_stand_ins_.find(request_model.toLower()); it != run_stand_ins_.end()) {
      request_model = it->second;
    }
    if (const QString hint = precheck_model_before_run(mode, request_model); !hint.isEmpty()) {
      post_log(hint);
    }
  } else if (request.kind == QStringLiteral("retry")) {
    post_log(QStringLiteral("开始重试失败项：模式=%1，模型=%2，共 %3 项")
                 .arg(mode, format_model_display(model), QString::number(total)));
    post_log(QStringLiteral("Base URL：") + base_url);
  } else {
    post_log(QStringLiteral("开始找回视频：共 %1 个任务").arg(total));
  }

  RunPlan plan;
  plan.mode = mode;
  plan.outdir = outdir;
  plan.base_url = base_url;
  plan.model = request_model;
  plan.kind = request.kind;
  plan.run_id = new_run_id();
  // The lists are moved out of the request here, so everything that depends on their sizes has to
  // be worked out above.
  plan.jobs = std::move(request.jobs);
  plan.items = std::move(request.items);
  plan.n = n;
  plan.count = count;
  plan.total = total;

  qint64 lanes = 1;
  try {
    lanes = std::clamp<qint64>(form_.var_concurrency.to_int(), 1, kMaxConcurrency);
  } catch (const ArkError&) {
    lanes = 1;  // an empty box in a form that never had one
  }
  if (mode == MODE_VIDEO) lanes = std::min(lanes, kMaxVideoConcurrency);
  // No more lanes than attempts, and still one when there are none.
  lanes = std::min(lanes, std::max<qint64>(1, total));

  plan.journal = std::make_unique<JournalWriter>(outdir, key);
  // Written ahead of all attempts, whose lines refer to it by the run id. The concurrency noted is
  // the number of lanes in use after the clamps, not the number typed.
  Json run_line = {{"type", "run"},
                   {"run", plan.run_id.toStdString()},
                   {"kind", plan.kind.toStdString()},
                   {"time", journal_time(QDateTime::currentDateTime()).toStdString()},
                   {"mode", mode.toStdString()},
                   {"model", request_model.toStdString()},
                   {"base_url", base_url.toStdString()},
                   {"concurrency", lanes},
                   {"jobs", n},
                   {"count", count},
                   {"attempts", total}};
  if (!request.retry_of.isEmpty()) run_line["retry_of"] = request.retry_of.toStdString();
  if (batch) run_line["settings"] = form_settings(form_, mode).to_json(mode);
  plan.journal->append(std::move(run_line), true);
  journal_failure_to_log(plan);

  if (lanes > 1) {
    run_in_lanes(key, plan, lanes);
  } else {
    ArkMediaClient cli(key, base_url, options_.client_timeout, &abort_, options_.timeouts);
    qint64 done = 0;
    for (qint64 k = 0; k < total; ++k) {
      // With 3 repetitions, k = 0, 3 and 6 pass both pairs of tests and the others only this one.
      // Listed attempts count as jobs of their own and pass both each time.
      if (stop_event.is_set()) break;
      pause_event.wait();
      // Before a job's first repetition the stop is looked at once more; a
      // stop during a pause before a later repetition still lets that one run.
      if (!batch || k % count == 0) {
        if (stop_event.is_set()) break;
        pause_event.wait();
      }
      run_attempt(cli, plan, k);
      ++done;
      ui([host = &host_, done, total] { host->setProgress(done, total); });
    }
  }

  // Read once, so that the reason in the end line and the final status agree even if a stop
  // arrives while they are written. A stop during the last attempt still makes the run a stopped
  // one.
  const bool stopped = stop_event.is_set();
  Json end = {{"type", "end"},
              {"run", plan.run_id.toStdString()},
              {"time", journal_time(QDateTime::currentDateTime()).toStdString()},
              {"state", abort_    ? "abandoned"
                        : stopped ? "stopped"
                                  : "completed"},
              {"succeeded", plan.succeeded.load()},
              {"failed", plan.failed.load()}};
  if (stopped) {
    std::lock_guard lock(sleep_m_);
    if (!stop_reason_.isEmpty()) end["reason"] = stop_reason_.toStdString();
  }
  plan.journal->append(std::move(end));
  journal_failure_to_log(plan);
  // When a run is abandoned, abandon is waiting for this thread to end, so the table is left as it
  // is. Otherwise it is written after the end line, and a failure costs only a log line.
  if (!abort_) {
    try {
      write_results_csv(outdir, key);
    } catch (const std::exception& e) {
      post_log(QStringLiteral("结果表未能更新：") + error_message(e));
    }
  }

  if (stopped) {
    ui([this] { set_status(QStringLiteral("已停止")); });
    post_log(QStringLiteral("任务已停止"));
  } else {
    ui([this] { set_status(QStringLiteral("完成")); });
    post_log(QStringLiteral("全部完成"));
  }
}

namespace {
// finish_video throws this text and run_attempt compares the error with it to tell a stop from a
// failure, so both have to use the constant.
const QString kUserStopped = QStringLiteral("用户停止");
}  // namespace

void RunEngine::run_attempt(ArkMediaClient& shared_client, const RunPlan& plan, qint64 k) {
  const RunRequest::Item* item = plan.items.empty() ? nullptr : &plan.items[static_cast<size_t>(k)];
  // For a batch the position is worked out from k: with 4 repetitions, k = 9 is job 9 / 4 + 1 = 3
  // and repetition 9 % 4 + 1 = 2. A listed attempt keeps the numbers of its first run.
  const int idx = item ? item->job : static_cast<int>(k / plan.count) + 1;
  const qint64 c = item ? item->rep : k % plan.count + 1;
  const QString model = item && !item->model.isEmpty() ? item->model : plan.model;
  Attempt a{shared_client, plan, idx, c};
  if (item) {
    a.recorded = true;
    a.in = item->inputs;
    a.task_id = item->task_id;
  } else {
    const Job& job = plan.jobs[static_cast<size_t>(idx - 1)];
    a.in.prompt = job.prompt;
    a.in.source = job.image_url.value_or(QString());
    a.in.mask = job.mask_url.value_or(QString());
  }
  const QString started = journal_time(QDateTime::currentDateTime());
  // A recorded attempt has its full settings already. A form attempt reads its settings later, so
  // its start line holds just the prompt and the images.
  Json start = {{"type", "start"},
                {"run", plan.run_id.toStdString()},
                {"job", idx},
                {"rep", c},
                {"time", started.toStdString()},
                {"inputs", a.recorded ? a.in.to_json(plan.mode)
                                      : Json{{"prompt", a.in.prompt.toStdString()}}}};
  if (!a.recorded && !a.in.source.isEmpty()) start["inputs"]["source"] = a.in.source.toStdString();
  if (!a.recorded && !a.in.mask.isEmpty()) start["inputs"]["mask"] = a.in.mask.toStdString();
  if (!a.task_id.isEmpty()) start["task_id"] = a.task_id.toStdString();
  // Written before any request, so an attempt cut off by a crash leaves a start line without a
  // result line.
  plan.journal->append(std::move(start));

  QString state = attempt_state::kSucceeded, error;
  try {
    // Tested before the mode: an attempt with a task id must fetch that task, as going through
    // run_video would create and bill another.
    if (!a.task_id.isEmpty()) {
      post_log(prefix(idx, plan.n) + QStringLiteral("找回视频任务 task_id=") +
               cut_text(a.task_id, kServerWordChars));
      finish_video(a);
    } else if (plan.mode == MODE_EDIT) {
      run_edit(a);
    } else if (plan.mode == MODE_IMAGE) {
      run_image(a);
    } else {
      run_video(a);
    }
  } catch (const std::exception& e) {
    error = error_message(e);
    // An abandoned request can fail with any text, so the flag is tested before the text.
    state = abort_                  ? attempt_state::kAbandoned
            : error == kUserStopped ? attempt_state::kStopped
                                    : attempt_state::kFailed;
    log_error(plan.mode, idx, plan.n, c, plan.count, error);
  }
  // Anything but a success counts as failed, stopped and abandoned attempts included.
  ++(state == attempt_state::kSucceeded ? plan.succeeded : plan.failed);
  Json line = {{"type", "attempt"},
               {"run", plan.run_id.toStdString()},
               {"mode", plan.mode.toStdString()},
               {"model", model.toStdString()},
               {"job", idx},
               {"rep", c},
               {"inputs", a.in.to_json(plan.mode)},
               {"state", state.toStdString()},
               {"file", QFileInfo(a.file).fileName().toStdString()},
               {"files", file_names(a.files)},
               {"error", error.toStdString()},
               {"start", started.toStdString()},
               {"end", journal_time(QDateTime::currentDateTime()).toStdString()}};
  if (!a.task_id.isEmpty()) {
    line["task_id"] = a.task_id.toStdString();
    line["task_status"] = a.task_status.toStdString();
  }
  mask_json_strings(line, run_key_);
  // The closure takes a copy, since the next statement moves the line into the journal. Both come
  // after the masking, so both get the masked text.
  ui([host = &host_, line] { host->attemptFinished(line); });
  plan.journal->append(std::move(line));
  journal_failure_to_log(plan);
}

// Several attempts in flight: one lane a thread, each with its own
// connection. Attempts are taken in job × repetition order; a paused or
// stopped run starts none, and the in-flight ones meet their own pause and
// stop points as a single attempt does.
void RunEngine::run_in_lanes(const QString& key, const RunPlan& plan, qint64 lanes) {
  RateControl control;
  control.lanes = control.allowed = lanes;
  // Points to a local, and is set before the first thread starts, so lanes read it without a lock.
  rate_ = &control;
  qint64 next = 0, done = 0;
  const double started = now();
  auto lane = [&] {
    ArkMediaClient cli(key, plan.base_url, options_.client_timeout, &abort_, options_.timeouts);
    while (true) {
      // Waited for outside the lock, so that paused lanes do not keep others from recording a
      // finished attempt.
      pause_event.wait();
      qint64 k = 0;
      {
        std::unique_lock lock(control.m);
        // Woken by a finished attempt or a regained lane; a stop is seen within 100 ms.
        while (!(abort_ || stop_event.is_set() || next >= plan.total ||
                 control.in_flight < control.allowed)) {
          control.cv.wait_for(lock, std::chrono::milliseconds(100));
        }
        if (abort_ || stop_event.is_set() || next >= plan.total) return;
        // The number and the slot are taken under one lock, so no two lanes get the same attempt
        // and a lane starts only while in_flight is below the limit.
        k = next++;
        ++control.in_flight;
      }
      run_attempt(cli, plan, k);
      qint64 finished = 0;
      {
        std::lock_guard lock(control.m);
        --control.in_flight;
        finished = ++done;
      }
      control.cv.notify_all();
      const double elapsed = now() - started;
      // Average wall time per finished attempt times the rest: 5 of 20 done after 100 s gives 20 ×
      // 15 = 300 s. Work done in parallel is already in that average.
      const qint64 left = finished < plan.total
                              ? std::llround(elapsed / static_cast<double>(finished) *
                                             static_cast<double>(plan.total - finished))
                              : 0;
      ui([host = &host_, finished, total = plan.total, left] {
        host->setProgressWithTimeLeft(finished, total, left);
      });
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(lanes));
  for (qint64 l = 0; l < lanes; ++l) threads.emplace_back(lane);
  // Once all lanes are joined, nothing else touches `done`, so the final progress reads it without
  // the lock.
  for (auto& t : threads) t.join();
  // Cleared before `control` goes out of scope; a pointer left behind would send the next
  // lone-lane run to a dead object.
  rate_ = nullptr;
  // The estimate goes when the run ends.
  ui([host = &host_, done, total = plan.total] { host->setProgress(done, total); });
}

// ---- attempts ----

void RunEngine::save_image_result(Attempt& a, const ImageResult& result,
                                  const QString& stem_prefix) {
  // An answer without images is an error even though the request succeeded. The text is masked
  // before it is cut to 500 characters, because a key split by the cut would no longer be
  // recognised.
  if (result.items.empty()) {
    throw ArkError(QStringLiteral("接口成功但未找到图片结果：") +
                   left_chars(mask_secrets(json_text(result.response), run_key_), 500));
  }
  const QString p = prefix(a.idx, a.plan.n);
  const QString stem = result_stem(stem_prefix, a.idx, a.c, QString::number(a.in.seed.value_or(0)));
  // Every image of a group answer is billed: each is saved, even when another fails.
  QString first_error;
  qsizetype failures = 0;
  for (size_t i = 0; i < result.items.size(); ++i) {
    const ImageResult::Item& item = result.items[i];
    // The first image keeps the plain name and the others are numbered from 2: "img_001_01_77",
    // then "img_001_01_77_2".
    const QString name = i == 0 ? stem : stem + QStringLiteral("_%1").arg(i + 1);
    QString path;
    try {
      path = item.url ? a.cli.download_url(*item.url, a.plan.outdir, name)
                      : a.cli.save_b64_image(item.b64.value_or(QString()), a.plan.outdir, name);
    } catch (const ArkError& e) {
      // An abandoned run does not go on to the remaining images; other save errors are counted and
      // the loop continues.
      if (abort_) throw;
      ++failures;
      if (first_error.isEmpty()) first_error = e.message();
      post_log(p + QStringLiteral("第 %1 张保存失败：").arg(i + 1) + e.message());
      continue;
    }
    if (a.file.isEmpty()) a.file = path;
    a.files << path;
    post_log(p + QStringLiteral("第%1/%2次完成：").arg(a.c).arg(a.plan.count) + path);
    ui([host = &host_, path] { host->showImage(path); });
  }
  const auto total = static_cast<qsizetype>(result.items.size());
  if (total > 1) {
    post_log(p + QStringLiteral("第%1/%2次共得到 %3 张图").arg(a.c).arg(a.plan.count).arg(total));
  }
  // Thrown only after every image has been tried. With 4 images and 1 failure the attempt is
  // recorded as failed, yet its three saved files stay listed in the result line.
  if (failures > 0) {
    throw ArkError(total > 1 ? QStringLiteral("组图 %1 张中 %2 张未能保存：%3")
                                   .arg(total)
                                   .arg(failures)
                                   .arg(first_error)
                             : first_error);
  }
}

// The strength goes out under two names, and the advanced JSON is laid over both. An extra
// {"strength": 0.3} changes that name only and leaves image_strength at the form's value; an extra
// that is not an object is ignored.
Json RunEngine::merge_edit_specific(const Json& extra, double strength) {
  Json merged = Json::object();
  merged["strength"] = strength;
  merged["image_strength"] = strength;
  if (extra.is_object()) {
    for (const auto& [k, v] : extra.items()) merged[k] = v;
  }
  return merged;
}

QString RunEngine::inline_local_image(const QString& path, const QString& line_head) {
  LocalImage image;
  QString url = local_image_data_url(path, &image);
  // The log shows name, size and dimensions, never the data URL, which holds the whole image.
  post_log(line_head + QStringLiteral("%1（%2，%3×%4）")
                           .arg(QFileInfo(path).fileName(), file_size_text(image.bytes))
                           .arg(image.header.width)
                           .arg(image.header.height));
  return url;
}

void RunEngine::run_edit(Attempt& a) {
  const QString p = prefix(a.idx, a.plan.n);
  QString image = a.in.source;
  if (is_local_source(a.in.source)) {
    // Read now, not at intake: a folder of photos never sits in memory at once.
    image = inline_local_image(a.in.source, p + QStringLiteral("本地源图："));
  } else {
    // A request of its own, so the key never reaches the image host.
    QString check;
    // The outcome is only logged: whatever the status or the failure, the edit request below is
    // still sent.
    try {
      const long status =
          head_status(a.in.source.toStdString(),
                      HttpLimits{options_.source_check_timeout,
                                 static_cast<double>(options_.source_check_timeout)},
                      &abort_);
      check = p + QStringLiteral("源图 HEAD：HTTP %1").arg(status);
    } catch (const std::exception& e) {
      check = p + QStringLiteral("源图 HEAD 检查失败：") + error_message(e);
    }
    post_log(check);
  }

  const Json extra = parse_json_loose(a.extra(form_.var_edit_extra_json));
  // Drawn anew for recorded attempts too, so a retry does not repeat the old seed. It is stored
  // first because the file name and the result line use it.
  a.in.seed = random_seed();
  ImageRequest req;
  req.model = a.plan.model;
  req.prompt = a.in.prompt;
  req.image = image;
  req.mask_url = a.in.mask;
  req.negative_prompt = a.text(&AttemptInputs::negative_prompt, form_.var_edit_neg);
  const QString size = a.recorded ? a.in.size : form_.var_edit_size.text().trimmed();
  // The size settled for the request is also written back, so the journal holds what was sent.
  req.size = a.in.size = request_size(MODE_EDIT, a.plan.model, size);
  req.seed = a.in.seed;
  req.watermark = a.watermark(form_.var_wm);
  req.extra_json =
      merge_edit_specific(extra, a.number(&AttemptInputs::strength, form_.var_edit_strength));
  // Only the request may be repeated after a limit. Saving comes after it, so a failed download
  // never causes a second generation.
  const ImageResult result = with_rate_limit(p, [&] { return a.cli.generate_image(req); });
  save_image_result(a, result, QStringLiteral("edit_"));
}

void RunEngine::run_image(Attempt& a) {
  const Json extra = parse_json_loose(a.extra(form_.var_img_extra_json));
  a.in.seed = random_seed();
  ImageRequest req;
  req.model = a.plan.model;
  req.prompt = a.in.prompt;
  req.negative_prompt = a.text(&AttemptInputs::negative_prompt, form_.var_img_neg);
  const QString size = a.text(&AttemptInputs::size, form_.var_img_size);
  // The request gets the settled size, while a.in.size keeps the text of the form or the journal.
  req.size = request_size(MODE_IMAGE, a.plan.model, size);
  req.seed = a.in.seed;
  req.guidance_scale = a.number(&AttemptInputs::guidance_scale, form_.var_img_gs);
  req.watermark = a.watermark(form_.var_wm);
  // A retry keeps the recorded group size; a form attempt works it out for the model that is sent.
  if (!a.recorded) a.in.max_images = group_size(a.plan.model, form_);
  req.extra_json = Json::object();
  // Zero stands for a single image, and the group fields are then left out altogether.
  if (a.in.max_images > 0) {
    req.extra_json["sequential_image_generation"] = "auto";
    req.extra_json["sequential_image_generation_options"] = {{"max_images", a.in.max_images}};
  }
  // The advanced JSON overrides everything, a group's members included.
  if (extra.is_object()) {
    for (const auto& [k, v] : extra.items()) req.extra_json[k] = v;
  }
  const ImageResult result =
      with_rate_limit(prefix(a.idx, a.plan.n), [&] { return a.cli.generate_image(req); });
  save_image_result(a, result, QStringLiteral("img_"));
}

void RunEngine::run_video(Attempt& a) {
  const QString p = prefix(a.idx, a.plan.n);
  const Json extra = parse_json_loose(a.extra(form_.var_video_extra_json));
  post_log(p + QStringLiteral("第%1/%2次提交视频任务...").arg(a.c).arg(a.plan.count));
  VideoRequest req;
  req.model = a.plan.model;
  req.prompt = a.in.prompt;
  req.image_url = is_local_source(a.in.source)
                      ? inline_local_image(a.in.source, p + QStringLiteral("本地首帧图："))
                      : a.in.source;
  req.duration = a.text(&AttemptInputs::duration, form_.var_video_duration);
  req.aspect_ratio = a.text(&AttemptInputs::ratio, form_.var_video_ratio);
  req.resolution = a.text(&AttemptInputs::resolution, form_.var_video_res);
  req.watermark = a.watermark(form_.var_wm);
  // A seed of its own, as for images, so that a video can be made again.
  a.in.seed = random_seed();
  req.seed = a.in.seed;
  if (!a.recorded) a.in.audio = audio_wanted(a.plan.model, form_);
  // Without audio the field stays unset instead of being sent as false.
  if (a.in.audio) req.generate_audio = true;
  req.extra_json = extra;
  // A 429 on creation created no task: waiting and sending the same format
  // again is safe.
  int format = 0;
  // Stored in the attempt at once, so the result line carries the id even if a later step fails.
  a.task_id = with_rate_limit(p, [&] { return a.cli.create_video_task(req, &format); }).task_id;
  // The task is billed from here on: on disk before anything else, so that it can be fetched after
  // a crash.
  a.plan.journal->append({{"type", "task"},
                          {"run", a.plan.run_id.toStdString()},
                          {"job", a.idx},
                          {"rep", a.c},
                          {"task_id", a.task_id.toStdString()},
                          {"time", journal_time(QDateTime::currentDateTime()).toStdString()}},
                         true);
  post_log(p + QStringLiteral("已创建 task_id=") + cut_text(a.task_id, kServerWordChars));
  finish_video(a);
}

void RunEngine::finish_video(Attempt& a) {
  const QString p = prefix(a.idx, a.plan.n);
  const QString& task_id = a.task_id;
  // The poll interval and the limit come from the form even for recorded attempts, so a retry
  // follows the present settings. They are read once and stay fixed for this attempt.
  const qint64 poll = video_poll_seconds(form_.var_video_poll_sec.to_int());
  const qint64 limit = video_limit_seconds(form_.var_video_timeout_min.to_int());
  // The limit runs from here, not from the task's creation, so a recovered task gets the full time
  // again. Time spent in a pause counts as well.
  const double start = now();
  // Empty at first, so the first status is logged whatever it is, and later ones only when they
  // change.
  std::optional<QString> last_status;
  std::optional<QString> media_url;
  while (true) {
    if (stop_event.is_set()) throw ArkError(kUserStopped);
    pause_event.wait();
    // A query may take no longer than the attempt has left.
    const double left = static_cast<double>(limit) - (now() - start);
    Json response;
    try {
      // At least one second, as a long pause can leave no time or a negative rest, and the task
      // still gets its last query.
      response =
          with_rate_limit(p, [&] { return a.cli.get_video_task(task_id, std::max(1.0, left)); });
    } catch (const ArkError& e) {
      // Once the limit has passed, a failed query is reported as a timeout, whatever its own error
      // was.
      if (now() - start > static_cast<double>(limit)) {
        throw ArkError(QStringLiteral("视频任务超时（>%1s）").arg(limit));
      }
      // Asked again later, a task the service no longer knows is gone for good.
      if (a.recorded && e.http_status() == 404) {
        // Set by hand because the answer brought no status; the result line then shows what became
        // of the task.
        a.task_status = QStringLiteral("not_found");
        throw ArkError(QStringLiteral("视频任务已不存在（已过期或已删除）：") + e.message());
      }
      throw;
    }
    const VideoTaskState state = parse_video_task_state(response);
    a.task_status = state.status;
    if (state.status != last_status) {
      post_log(
          QStringLiteral("task %1 状态：%2")
              .arg(cut_text(task_id, kServerWordChars), cut_text(state.status, kServerWordChars)));
      last_status = state.status;
    }
    // Kept across queries, so an address given once is not lost when a later answer leaves it out.
    if (state.url) media_url = state.url;
    // Both are needed: a task that reports success without an address is asked again until one
    // comes or the limit passes.
    if (TASK_SUCCESS_STATUSES.contains(state.status) && media_url) break;
    if (TASK_FAILURE_STATUSES.contains(state.status)) {
      throw ArkError(QStringLiteral("视频任务失败：") +
                     left_chars(mask_secrets(json_text(response), run_key_), 800));
    }
    // Tested after the answer has been judged, so a result that arrives with the last query still
    // counts.
    if (now() - start > static_cast<double>(limit)) {
      throw ArkError(QStringLiteral("视频任务超时（>%1s）").arg(limit));
    }
    sleep_for(static_cast<double>(poll));
  }

  // The task id ends the file name, where images have their seed. The loop ends normally only with
  // an address in hand, so media_url can be read here without a test.
  a.file = a.cli.download_url(*media_url, a.plan.outdir,
                              result_stem(QStringLiteral("video_"), a.idx, a.c, task_id), true);
  post_log(p + QStringLiteral("视频完成：") + a.file);
  ui([host = &host_, path = a.file] { host->showVideoPreview(path); });
}

}  // namespace lumitrel
