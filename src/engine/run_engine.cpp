#include "engine/run_engine.h"

#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/log_text.h"

namespace lumitrel {

namespace {

const QString kNotFoundCode = QStringLiteral("InvalidEndpointOrModel.NotFound");

qint64 random_seed() {
  return QRandomGenerator::global()->bounded(qint64{1}, qint64{2147483648LL});
}

QString prefix(int i, int n) { return QStringLiteral("[%1/%2] ").arg(i).arg(n); }

// Task ids and statuses come from the server: a log line shows at most this much of them.
constexpr qsizetype kServerWordChars = 200;

// The service's 429 codes for rate and capacity limits: waiting helps.
const QStringList kRateLimitCodes{
    QStringLiteral("ModelAccountIpmRateLimitExceeded"), QStringLiteral("ModelAccountRpmRateLimitExceeded"),
    QStringLiteral("ModelAccountTpmRateLimitExceeded"), QStringLiteral("RateLimitExceeded.EndpointRPMExceeded"),
    QStringLiteral("RateLimitExceeded.EndpointTPMExceeded"), QStringLiteral("APIAccountRpmRateLimitExceeded"),
    QStringLiteral("AccountRateLimitExceeded"), QStringLiteral("ServerOverloaded"),
    QStringLiteral("InflightBatchsizeExceeded"), QStringLiteral("QuotaExceeded")};

QString rate_limit_code(const QString& message) {
  if (!message.contains(QStringLiteral("HTTP 429："))) return QString();
  for (const QString& code : kRateLimitCodes) {
    if (message.contains(code)) return code;
  }
  return QString();
}

// The longest an attempt waits out rate limits in all, and one wait at most.
constexpr double kRateLimitBudgetS = 300;
constexpr double kRateLimitMaxWaitS = 30;

}  // namespace

struct RunEngine::RunPlan {
  QString mode, outdir, base_url, model;
  std::vector<Job> jobs;
  int n = 0;
  qint64 count = 1;
  qint64 total = 0;
};

// Additive decrease and increase: each rate 429 takes one lane out of use,
// every `lanes` successful requests give one back.
struct RunEngine::RateControl {
  std::mutex m;
  std::condition_variable cv;
  qint64 lanes = 1;
  qint64 allowed = 1;
  qint64 in_flight = 0;
  qint64 successes = 0;
  qint64 epoch = 0;  // counts successful requests: a limit that has lifted
  void on_success() {
    {
      std::lock_guard lock(m);
      ++epoch;
      if (allowed < lanes && ++successes >= lanes) {
        successes = 0;
        ++allowed;
      }
    }
    cv.notify_all();
  }
  void on_limit() {
    std::lock_guard lock(m);
    successes = 0;
    allowed = std::max<qint64>(1, allowed - 1);
  }
};

template <class Call>
auto RunEngine::with_rate_limit(const QString& prefix, Call&& call) -> decltype(call()) {
  if (!rate_) return call();
  double waited = 0;
  int tries = 0;
  while (true) {
    try {
      auto result = call();
      rate_->on_success();
      return result;
    } catch (const ArkError& e) {
      const QString code = rate_limit_code(e.message());
      if (code.isEmpty()) throw;
      rate_->on_limit();
      double wait = std::min(kRateLimitMaxWaitS, 0.5 * std::pow(2.0, tries++));
      wait *= 0.8 + 0.4 * QRandomGenerator::global()->generateDouble();  // lanes do not retry in step
      if (e.retry_after() >= 0) wait = e.retry_after();                   // the service's own word wins
      if (waited + wait > kRateLimitBudgetS || stop_event.is_set() || abort_) throw;
      post_log(prefix + QStringLiteral("遇到限流（%1），%2 秒后重试").arg(code, QString::number(wait, 'f', 1)));
      waited += wait;
      if (options_.sleep) {
        sleep_for(wait);
      } else {
        // Limits are counted per minute: once another lane gets through, the
        // limit has lifted, and waiting on would only add to the batch.
        std::unique_lock lock(rate_->m);
        const qint64 seen = rate_->epoch;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
        while (rate_->epoch == seen && !abort_ && !stop_event.is_set() &&
               std::chrono::steady_clock::now() < until) {
          rate_->cv.wait_for(lock, std::chrono::milliseconds(100));
        }
      }
      if (stop_event.is_set() || abort_) throw;
    }
  }
}

qint64 video_poll_seconds(qint64 typed) { return std::clamp<qint64>(typed, 2, 3600); }

qint64 video_limit_seconds(qint64 typed_minutes) {
  return std::clamp<qint64>(typed_minutes, 1, 48 * 60) * 60;
}

QString result_stem(const QString& prefix, int idx, qint64 c, const QString& tail) {
  return QStringLiteral("%1%2_%3_%4")
      .arg(prefix)
      .arg(idx, 3, 10, QLatin1Char('0'))
      .arg(c, 2, 10, QLatin1Char('0'))
      .arg(tail);
}

RunEngine::RunEngine(EngineHost& host, Form& form, UiQueue& queue, EngineOptions options)
    : host_(host), form_(form), queue_(queue), options_(std::move(options)) {}

RunEngine::~RunEngine() { abandon(); }

double RunEngine::now() const {
  if (options_.clock) return options_.clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RunEngine::sleep_for(double seconds) {
  if (options_.sleep) {
    options_.sleep(seconds);
    return;
  }
  std::unique_lock lock(sleep_m_);
  sleep_cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return abort_.load(); });
}

void RunEngine::abandon() {
  {
    std::lock_guard lock(sleep_m_);
    abort_ = true;
  }
  sleep_cv_.notify_all();
  stop_event.set();
  pause_event.set();
  if (_worker_thread.joinable()) _worker_thread.join();
}

// ---- run commands ----

void RunEngine::_on_start() {
  if (worker_alive_.load()) {
    host_.show_box(BoxKind::Warning, QStringLiteral("提示"),
                   QStringLiteral("已有任务在运行，请先停止或等待完成"));
    return;
  }
  const QString key = host_._get_effective_key();
  if (key.toUcs4().size() < 20) {
    host_.show_box(BoxKind::Error, QStringLiteral("错误"),
                   QStringLiteral("请先输入或保存有效 Ark API Key"));
    return;
  }
  std::vector<Job> jobs;
  try {
    jobs = host_._collect_jobs();
    if (jobs.empty()) throw ArkError(QStringLiteral("没有可执行任务"));
    host_._save_cfg();
  } catch (const std::exception& e) {
    host_.show_box(BoxKind::Error, QStringLiteral("参数错误"), error_message(e));
    return;
  }
  stop_event.clear();
  pause_event.set();
  set_status(QStringLiteral("运行中"));
  qint64 count = 1;
  try {
    count = form_.var_count.to_int();
  } catch (const ArkError&) {
    // The settings save has already refused letters; keep the bar sane regardless.
  }
  host_._set_progress(0, std::max<qint64>(1, static_cast<qint64>(jobs.size()) *
                                                 std::max<qint64>(1, count)));
  if (_worker_thread.joinable()) _worker_thread.join();  // the previous run has ended
  abort_ = false;
  run_key_ = key;
  run_stand_ins_ = host_.model_stand_ins(form_.var_base_url.text());
  worker_alive_ = true;
  _worker_thread = std::thread([this, key, jobs = std::move(jobs)]() mutable {
    _worker(key, std::move(jobs));
  });
}

void RunEngine::_on_pause() {
  pause_event.clear();
  set_status(QStringLiteral("已暂停"));
  host_._append(QStringLiteral("已暂停"));
}

void RunEngine::_on_resume() {
  pause_event.set();
  set_status(QStringLiteral("运行中"));
  host_._append(QStringLiteral("已继续"));
}

void RunEngine::_on_stop() {
  stop_event.set();
  pause_event.set();
  set_status(QStringLiteral("停止中"));
  host_._append(QStringLiteral("已请求停止"));
}

// ---- worker ----

void RunEngine::post_log(const QString& line) {
  ui([host = &host_, line = log_safe(line, run_key_)] { host->_append(line); });
}

void RunEngine::_log_err(const QString& mode, int i, int n, qint64 c, qint64 count,
                         const QString& raw_error) {
  const QString error = log_safe(raw_error, run_key_);
  ui([host = &host_, mode, i, n, c, count, error] {
    host->_append(prefix(i, n) + QStringLiteral("第%1/%2次失败：").arg(c).arg(count) + error);
    if (!error.contains(kNotFoundCode)) return;
    if (mode == MODE_EDIT) {
      host->_append(QStringLiteral(
          "提示：当前站点与模型名可能不匹配。中国站常用 doubao-seededit-3-0-i2i-250628；国际站常用 "
          "seededit-3-0-i2i-250628。"));
    } else if (mode == MODE_IMAGE) {
      host->_append(QStringLiteral(
          "提示：图片生成模型名可能写错或未开通权限。中国站常用 doubao-seedream-4-5-251128 / "
          "doubao-seedream-4-0-250828 / doubao-seedream-3-0-t2i-250415；国际站常用 "
          "seedream-4-5-251128 / seedream-4-0-250828 / seedream-3-0-t2i-250415。"));
    } else {
      if (error.contains(QStringLiteral("seedance-2-0"))) {
        host->_append(QStringLiteral(
            "提示：Seedance 2.0 属于实验入口；当前账号/站点若失败，建议直接切回“视频生成（推荐质量）”。"));
      }
      host->_append(QStringLiteral(
          "提示：视频模型名/站点可能不匹配。中国站常用 doubao-seedance-1-5-pro / "
          "doubao-seedance-1-0-pro / doubao-seedance-1-0-pro-fast；国际站常用 seedance-1-5-pro / "
          "seedance-1-0-pro / seedance-1-0-pro-fast。"));
    }
  });
}

void RunEngine::_worker(QString key, std::vector<Job> jobs) {
  struct AliveGuard {
    std::atomic<bool>& alive;
    ~AliveGuard() { alive = false; }
  } guard{worker_alive_};

  QString mode, outdir, base_url, model, request_model;
  qint64 count = 1;
  try {
    mode = form_.var_mode.text();
    outdir = form_.var_outdir.text().trimmed();
    if (outdir.isEmpty()) outdir = QStringLiteral("./output");
    make_dirs(outdir);
    base_url = norm_base_url(form_.var_base_url.text());
    model = form_.var_model.text().trimmed();
    request_model = normalize_model_for_site(mode, model, base_url);
    count = std::max<qint64>(1, form_.var_count.to_int());
  } catch (const std::exception& e) {
    // Nothing was attempted: say why, and leave the engine ready for the next start.
    post_log(QStringLiteral("任务未能开始：") + error_message(e));
    ui([this] { set_status(QStringLiteral("已停止")); });
    return;
  }
  const int n = static_cast<int>(jobs.size());
  const qint64 total = static_cast<qint64>(n) * count;
  qint64 done = 0;

  // One substitution for all four: a "%3" in a model id stays as typed.
  post_log(QStringLiteral("开始任务：模式=%1，模型=%2，共 %3 条，每条 %4 次")
               .arg(mode, format_model_display(model), QString::number(n), QString::number(count)));
  post_log(QStringLiteral("Base URL：") + base_url);
  if (request_model != model) {
    post_log(QStringLiteral("模型别名自动映射：%1 -> %2（按当前站点）").arg(model, request_model));
  }
  // The site lists this model only under another date: send the id it lists.
  if (auto it = run_stand_ins_.find(request_model.toLower()); it != run_stand_ins_.end()) {
    request_model = it->second;
  }
  if (const QString hint = precheck_model_before_run(mode, request_model); !hint.isEmpty()) {
    post_log(hint);
  }

  RunPlan plan;
  plan.mode = mode;
  plan.outdir = outdir;
  plan.base_url = base_url;
  plan.model = request_model;
  plan.jobs = std::move(jobs);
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
  lanes = std::min(lanes, std::max<qint64>(1, total));

  if (lanes > 1) {
    run_in_lanes(key, plan, lanes);
  } else {
    ArkMediaClient cli(key, base_url, options_.client_timeout, &abort_, options_.timeouts);
    for (int i = 1; i <= n; ++i) {
      if (stop_event.is_set()) break;
      pause_event.wait();
      for (qint64 c = 1; c <= count; ++c) {
        if (stop_event.is_set()) break;
        pause_event.wait();
        run_attempt(cli, plan, i, c);
        ++done;
        ui([host = &host_, done, total] { host->_set_progress(done, total); });
      }
    }
  }

  if (stop_event.is_set()) {
    ui([this] { set_status(QStringLiteral("已停止")); });
    post_log(QStringLiteral("任务已停止"));
  } else {
    ui([this] { set_status(QStringLiteral("完成")); });
    post_log(QStringLiteral("全部完成"));
  }
}

void RunEngine::run_attempt(ArkMediaClient& cli, const RunPlan& plan, int i, qint64 c) {
  const Post post = [this](UiTask task) { ui(std::move(task)); };
  const Job& job = plan.jobs[static_cast<size_t>(i - 1)];
  try {
    if (plan.mode == MODE_EDIT) {
      _run_one_edit(cli, job, plan.model, i, plan.n, c, plan.count, plan.outdir, post);
    } else if (plan.mode == MODE_IMAGE) {
      _run_one_image(cli, job, plan.model, i, plan.n, c, plan.count, plan.outdir, post);
    } else {
      _run_one_video(cli, job, plan.model, i, plan.n, c, plan.count, plan.outdir, post);
    }
  } catch (const std::exception& e) {
    _log_err(plan.mode, i, plan.n, c, plan.count, error_message(e));
  }
}

// Several attempts in flight: one lane a thread, each with its own
// connection. Attempts are taken in job × repetition order; a paused or
// stopped run starts none, and the in-flight ones meet their own pause and
// stop points as a single attempt does.
void RunEngine::run_in_lanes(const QString& key, const RunPlan& plan, qint64 lanes) {
  RateControl control;
  control.lanes = control.allowed = lanes;
  rate_ = &control;
  qint64 next = 0, done = 0;
  const double started = now();
  auto lane = [&] {
    ArkMediaClient cli(key, plan.base_url, options_.client_timeout, &abort_, options_.timeouts);
    while (true) {
      pause_event.wait();
      qint64 k = 0;
      {
        std::unique_lock lock(control.m);
        // Woken by a finished attempt or a regained lane; a stop is seen within 100 ms.
        while (!(abort_ || stop_event.is_set() || next >= plan.total || control.in_flight < control.allowed)) {
          control.cv.wait_for(lock, std::chrono::milliseconds(100));
        }
        if (abort_ || stop_event.is_set() || next >= plan.total) return;
        k = next++;
        ++control.in_flight;
      }
      run_attempt(cli, plan, static_cast<int>(k / plan.count) + 1, k % plan.count + 1);
      qint64 finished = 0;
      {
        std::lock_guard lock(control.m);
        --control.in_flight;
        finished = ++done;
      }
      control.cv.notify_all();
      const double elapsed = now() - started;
      const qint64 left = finished < plan.total
                              ? std::llround(elapsed / static_cast<double>(finished) *
                                             static_cast<double>(plan.total - finished))
                              : 0;
      ui([host = &host_, finished, total = plan.total, left] {
        host->set_progress_with_time_left(finished, total, left);
      });
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(lanes));
  for (qint64 l = 0; l < lanes; ++l) threads.emplace_back(lane);
  for (auto& t : threads) t.join();
  rate_ = nullptr;
  // The estimate goes when the run ends.
  ui([host = &host_, done, total = plan.total] { host->_set_progress(done, total); });
}

// ---- attempts ----

QString RunEngine::save_image_result(ArkMediaClient& cli, const ImageResult& result,
                                     const QString& outdir, const QString& stem) {
  if (result.url) return cli.download_url(*result.url, outdir, stem);
  if (result.b64) return cli.save_b64_image(*result.b64, outdir, stem);
  throw ArkError(QStringLiteral("接口成功但未找到图片结果：") +
                 left_chars(json_text(result.response), 500));
}

Json RunEngine::_merge_edit_specific(const Json& extra) {
  const double strength = form_.var_edit_strength.to_real();
  Json merged = Json::object();
  merged["strength"] = strength;
  merged["image_strength"] = strength;
  if (extra.is_object()) {
    for (const auto& [k, v] : extra.items()) merged[k] = v;
  }
  return merged;
}

void RunEngine::_run_one_edit(ArkMediaClient& cli, const Job& job, const QString& model, int idx,
                              int total_jobs, qint64 c, qint64 total_c, const QString& outdir,
                              const Post&) {
  const QString p = prefix(idx, total_jobs);
  const QString source = job.image_url.value_or(QString());
  // A request of its own, so the key never reaches the image host.
  QString check;
  try {
    const long status = head_status(
        source.toStdString(),
        HttpLimits{options_.source_check_timeout, static_cast<double>(options_.source_check_timeout)},
        &abort_);
    check = p + QStringLiteral("源图 HEAD：HTTP %1").arg(status);
  } catch (const std::exception& e) {
    check = p + QStringLiteral("源图 HEAD 检查失败：") + error_message(e);
  }
  post_log(check);

  const Json extra = parse_json_loose(form_.var_edit_extra_json.text());
  const qint64 seed = random_seed();
  ImageRequest req;
  req.model = model;
  req.prompt = job.prompt;
  req.image = source;
  req.mask_url = job.mask_url.value_or(QString());
  req.negative_prompt = form_.var_edit_neg.text().trimmed();
  req.size = QStringLiteral("adaptive");
  req.seed = seed;
  req.watermark = form_.var_wm.flag();
  req.extra_json = _merge_edit_specific(extra);
  const ImageResult result = with_rate_limit(p, [&] { return cli.generate_image(req); });

  const QString path =
      save_image_result(cli, result, outdir, result_stem(QStringLiteral("edit_"), idx, c, QString::number(seed)));
  post_log(p + QStringLiteral("第%1/%2次完成：").arg(c).arg(total_c) + path);
  ui([host = &host_, path] { host->_show_image(path); });
}

void RunEngine::_run_one_image(ArkMediaClient& cli, const Job& job, const QString& model, int idx,
                               int total_jobs, qint64 c, qint64 total_c, const QString& outdir,
                               const Post&) {
  const Json extra = parse_json_loose(form_.var_img_extra_json.text());
  const qint64 seed = random_seed();
  ImageRequest req;
  req.model = model;
  req.prompt = job.prompt;
  req.negative_prompt = form_.var_img_neg.text().trimmed();
  const QString size = form_.var_img_size.text().trimmed();
  req.size = size.isEmpty() ? QStringLiteral("1024x1024") : size;
  req.seed = seed;
  req.guidance_scale = form_.var_img_gs.to_real();
  req.watermark = form_.var_wm.flag();
  req.extra_json = extra;
  const ImageResult result =
      with_rate_limit(prefix(idx, total_jobs), [&] { return cli.generate_image(req); });

  const QString path =
      save_image_result(cli, result, outdir, result_stem(QStringLiteral("img_"), idx, c, QString::number(seed)));
  post_log(prefix(idx, total_jobs) + QStringLiteral("第%1/%2次完成：").arg(c).arg(total_c) + path);
  ui([host = &host_, path] { host->_show_image(path); });
}

void RunEngine::_run_one_video(ArkMediaClient& cli, const Job& job, const QString& model, int idx,
                               int total_jobs, qint64 c, qint64 total_c, const QString& outdir,
                               const Post&) {
  const QString p = prefix(idx, total_jobs);
  auto log = [this](const QString& line) { post_log(line); };

  const Json extra = parse_json_loose(form_.var_video_extra_json.text());
  log(p + QStringLiteral("第%1/%2次提交视频任务...").arg(c).arg(total_c));
  VideoRequest req;
  req.model = model;
  req.prompt = job.prompt;
  req.image_url = job.image_url.value_or(QString());
  req.duration = form_.var_video_duration.text().trimmed();
  req.aspect_ratio = form_.var_video_ratio.text().trimmed();
  req.resolution = form_.var_video_res.text().trimmed();
  req.watermark = form_.var_wm.flag();
  req.extra_json = extra;
  // A 429 on creation created no task: waiting and sending again is safe.
  const QString task_id = with_rate_limit(p, [&] { return cli.create_video_task(req); }).task_id;
  log(p + QStringLiteral("已创建 task_id=") + cut_text(task_id, kServerWordChars));

  const qint64 poll = video_poll_seconds(form_.var_video_poll_sec.to_int());
  const qint64 limit = video_limit_seconds(form_.var_video_timeout_min.to_int());
  const double start = now();
  std::optional<QString> last_status;
  std::optional<QString> media_url;
  while (true) {
    if (stop_event.is_set()) throw ArkError(QStringLiteral("用户停止"));
    pause_event.wait();
    // A query may take no longer than the attempt has left.
    const double left = static_cast<double>(limit) - (now() - start);
    Json response;
    try {
      response = with_rate_limit(p, [&] { return cli.get_video_task(task_id, std::max(1.0, left)); });
    } catch (const ArkError&) {
      if (now() - start > static_cast<double>(limit)) {
        throw ArkError(QStringLiteral("视频任务超时（>%1s）").arg(limit));
      }
      throw;
    }
    const VideoTaskState state = parse_video_task_state(response);
    if (state.status != last_status) {
      log(QStringLiteral("task %1 状态：%2")
              .arg(cut_text(task_id, kServerWordChars), cut_text(state.status, kServerWordChars)));
      last_status = state.status;
    }
    if (state.url) media_url = state.url;
    if (TASK_SUCCESS_STATUSES.contains(state.status) && media_url) break;
    if (TASK_FAILURE_STATUSES.contains(state.status)) {
      throw ArkError(QStringLiteral("视频任务失败：") + left_chars(json_text(response), 800));
    }
    if (now() - start > static_cast<double>(limit)) {
      throw ArkError(QStringLiteral("视频任务超时（>%1s）").arg(limit));
    }
    sleep_for(static_cast<double>(poll));
  }

  const QString path =
      cli.download_url(*media_url, outdir, result_stem(QStringLiteral("video_"), idx, c, task_id));
  post_log(p + QStringLiteral("视频完成：") + path);
  ui([host = &host_, path] { host->_show_video_preview(path); });
}

}  // namespace lumitrel
