#include "engine/run/scheduler.h"
#include "catalogue/model_rules.h"
#include "catalogue/tx.h"
#include "engine/cost/estimate.h"
#include "engine/run/story_join.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/local_clock.h"
#include "client/log_text.h"
#include "engine/form/run_limits.h"
#include "engine/records/error_advice.h"
#include "engine/run/run_records.h"

namespace lumitrel {

namespace {
// A quota's wait is at least this long.
constexpr double kQuotaLeastWaitS = 1;

const QString kNotFoundCode = QStringLiteral("InvalidEndpointOrModel.NotFound");

// What to check when the service does not know the model, by mode.
QStringList not_found_hints(const QString& mode, const QString& error) {
  if (mode == MODE_EDIT) {
    return {tx(
        "提示：当前站点与模型名可能不匹配。中国站常用 doubao-seededit-3-0-i2i-250628；国际站常用 "
        "seededit-3-0-i2i-250628。")};
  }
  if (mode == MODE_IMAGE) {
    return {
        tx("提示：图片生成模型名可能写错或未开通权限。中国站常用 doubao-seedream-4-5-251128 / "
           "doubao-seedream-4-0-250828 / doubao-seedream-3-0-t2i-250415；国际站常用 "
           "seedream-4-5-251128 / seedream-4-0-250828 / seedream-3-0-t2i-250415。")};
  }
  QStringList hints;
  if (error.contains(QStringLiteral("seedance-2-0"))) {
    hints << tx(
        "提示：Seedance 2.0 "
        "属于实验入口；当前账号/站点若失败，建议直接切回“视频生成（推荐质量）”。");
  }
  hints << tx(
      "提示：视频模型名/站点可能不匹配。中国站常用 doubao-seedance-1-5-pro / "
      "doubao-seedance-1-0-pro / doubao-seedance-1-0-pro-fast；国际站常用 seedance-1-5-pro / "
      "seedance-1-0-pro / seedance-1-0-pro-fast。");
  return hints;
}
}  // namespace

// The plan and the references inside the setup are kept, not copied, so they must outlive the
// scheduler.
Scheduler::Scheduler(const RunPlan& plan, SchedulerSetup setup)
    : plan_(plan), s_(std::move(setup)) {}

qint64 Scheduler::lanes_for(const RunPlan& plan, qint64 concurrency) {
  qint64 lanes = std::clamp<qint64>(concurrency, 1, kMaxConcurrency);
  if (plan.mode == MODE_VIDEO) lanes = std::min(lanes, kMaxVideoConcurrency);
  // More lanes than attempts would have nothing to do: a plan of 2 attempts gets at most 2. An
  // empty plan still gets one lane, which run needs because it reserves lanes - 1 threads.
  return std::min(lanes, std::max<qint64>(1, plan.total));
}

bool Scheduler::quota_open() const {
  while (!quota_open_.wait_for(std::chrono::milliseconds(100)))
    if (ended()) return false;
  return !ended();
}

bool Scheduler::wait_for_quota(const QString& prefix, const QuotaRefusal& q) {
  // Waited for a little past the time said, on the run's clock.
  const qint64 wall = QDateTime::currentSecsSinceEpoch();
  const double wait = std::max(kQuotaLeastWaitS, static_cast<double>(q.reopens_at - wall) + 1);
  const double until = s_.now() + wait;
  bool tell = false;
  {
    std::lock_guard lock(quota_m_);
    // Each lane's refusal says the same unless it names a later time.
    tell = quota_waiting_ == 0 || until > quota_until_ + 60;
    quota_until_ = std::max(quota_until_, until);
    ++quota_waiting_;
    quota_open_.clear();
  }
  if (tell)
    log(prefix + tx("%1：运行暂停到那时，之后自动继续（这次请求未创建任务，届时重新发送）")
                     .arg(quota_words(q, wall)));
  while (!ended()) {
    double left = 0;
    {
      std::lock_guard lock(quota_m_);
      left = quota_until_ - s_.now();
    }
    if (left <= 0) break;
    s_.sleep(std::min(left, 60.0));
  }
  bool last = false;
  {
    std::lock_guard lock(quota_m_);
    last = --quota_waiting_ == 0;
    if (last) quota_open_.set();
  }
  if (ended()) return false;
  if (last) log(tx("额度恢复时间已到，运行继续"));
  return true;
}

void Scheduler::log(const QString& line) {
  s_.post([host = &s_.events, line = log_safe(line, s_.key)] { host->appendLog(line); });
}

// A lone lane meets the points a single loop always had: before a job a stop
// test and a pause wait, and before each repetition again, so a stop that
// releases the wait before a further repetition still lets that attempt run.
bool Scheduler::one_lane_points(qint64 next) {
  if (s_.abort || next >= plan_.total || plan_.budget_reached) return false;
  // With a count of 3 in a plain plan, attempts 0, 3 and 6 pass both pairs of tests, the others
  // just the second pair. Listed and table plans have no such repetition blocks, so every attempt
  // of theirs passes both.
  if (!plan_.items.empty() || plan_.table || next % plan_.count == 0) {
    if (s_.stop.is_set()) return false;
    s_.pause.wait();
  }
  if (s_.stop.is_set()) return false;
  s_.pause.wait();
  // Looked at again because the run may have been abandoned, or the cap reached, during the pause
  // wait.
  return !s_.abort.load() && !plan_.budget_reached.load();
}

void Scheduler::run(qint64 lanes) {
  const RunPlan& plan = plan_;
  // A test's sleep moves its clock; real time waits on the gate itself.
  RateGate gate(
      lanes, s_.now, s_.gate_nap, [this] { return s_.stop.is_set() || s_.abort.load(); },
      [this](qint64 n) { s_.post([events = &s_.events, n] { events->setRateLimitWaits(n); }); });
  RunContext run{
      plan,
      s_.live,
      gate,
      s_.stop,
      s_.pause,
      s_.abort,
      s_.key,
      s_.source_check_timeout,
      [this](const QString& line) { log(line); },
      [this](int job, qint64 rep, const QString& stage) {
        s_.post([e = &s_.events, job, rep, stage] { e->attemptStage(job, rep, stage); });
      },
      [this](const QString& path) { s_.post([e = &s_.events, path] { e->showImage(path); }); },
      [this](const QString& path) {
        s_.post([e = &s_.events, path] { e->showVideoPreview(path); });
      },
      s_.now,
      s_.sleep,
      s_.video_tasks,
      [this](const QString& prefix, const QuotaRefusal& q) { return wait_for_quota(prefix, q); }};
  std::mutex m;
  qint64 next = 0, done = 0;
  const double started = s_.now();
  auto lane = [&] {
    ArkMediaClient cli(s_.key, plan.base_url, s_.client_timeout, &s_.abort, s_.timeouts);
    while (plan.board) {
      // A run of stories takes what the board says may run now.
      s_.pause.wait();
      if (!quota_open()) return;
      const auto ended = [&] { return s_.abort || s_.stop.is_set() || plan.budget_reached; };
      if (lanes > 1) {
        std::lock_guard lock(m);
        if (!gate.take_lane(ended)) return;
      } else if (ended()) {
        return;
      }
      const std::optional<StoryBoard::Next> shot = plan.board->take(ended);
      if (!shot) {
        if (lanes > 1) gate.release_lane();
        return;
      }
      run_attempt(run, cli, shot->k, &*shot);
      if (lanes > 1) gate.release_lane();
      tell_story_news();
      qint64 finished = 0;
      {
        std::lock_guard lock(m);
        finished = ++done;
      }
      s_.post([host = &s_.events, finished, total = plan.total] {
        host->setProgress(finished, total);
      });
    }
    while (true) {
      qint64 k = 0;
      if (lanes == 1) {
        if (!one_lane_points(next)) return;
        k = next++;
      } else {
        // Several lanes start nothing once paused or stopped, or while a quota is used up.
        s_.pause.wait();
        if (!quota_open()) return;
        std::lock_guard lock(m);
        if (!gate.take_lane([&] {
              return s_.abort || s_.stop.is_set() || plan.budget_reached || next >= plan.total;
            }))
          return;
        k = next++;
      }
      run_attempt(run, cli, k);
      if (lanes > 1) gate.release_lane();
      qint64 finished = 0;
      {
        std::lock_guard lock(m);
        finished = ++done;
      }
      const double elapsed = s_.now() - started;
      const qint64 left = finished < plan.total
                              ? std::llround(elapsed / static_cast<double>(finished) *
                                             static_cast<double>(plan.total - finished))
                              : 0;
      s_.post([host = &s_.events, finished, total = plan.total, left, lanes] {
        if (lanes > 1) {
          host->setProgressWithTimeLeft(finished, total, left);
        } else {
          host->setProgress(finished, total);
        }
      });
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(lanes - 1));
  for (qint64 l = 1; l < lanes; ++l) threads.emplace_back(lane);
  lane();  // the worker is a lane itself
  for (auto& t : threads) t.join();
  if (plan.board) end_stories();
  // The estimate goes when the run ends.
  if (lanes > 1)
    s_.post([host = &s_.events, done, total = plan.total] { host->setProgress(done, total); });
}

void Scheduler::run_attempt(RunContext& run, ArkMediaClient& cli, qint64 k,
                            const StoryBoard::Next* story) {
  const RunPlan& plan = run.plan;
  PlannedAttempt planned = planned_attempt(plan, k);
  Attempt a{planned.job,    planned.rep, planned.model, planned.recorded, std::move(planned.inputs),
            planned.task_id};
  a.same_seed = planned.same_seed;
  a.sent_at = planned.sent_at;
  a.marker = planned.marker;
  a.audio_set = planned.audio_set;
  a.result_id = planned.result_id;
  a.result_urls = planned.result_urls;
  a.result_mode = planned.result_mode;
  QString blocked;
  const bool final = story && !story->draft_task.isEmpty();
  if (final) {
    // The chosen draft made properly: its seed and choices, its task's id, no images.
    a.in.draft = false;
    a.in.draft_task = story->draft_task;
    a.in.images.clear();
    a.in.roles.clear();
    a.in.source.clear();
    a.in.seed = story->seed;
    a.same_seed = true;
  }
  if (story) {
    blocked = story->blocked;
    if (blocked.isEmpty() && !story->opening.isEmpty()) open_shot(a, story->opening);
    if (blocked.isEmpty() && story->made) {
      // Made before and opening on the same image: the take is not paid twice.
      a.file = story->made->file;
      a.last_frame = story->made->last_frame;
      a.task_id = story->made->task_id;
      a.task_status = QStringLiteral("succeeded");
      a.in.seed = story->made->seed;
      log(tx("[%1/%2] 沿用此前的结果：").arg(a.idx).arg(plan.n) + a.file);
    }
    if (blocked.isEmpty() && !story->made && !final && a.task_id.isEmpty() &&
        a.in.story.opening == kOpeningKeyframe) {
      try {
        open_shot(a, keyframe_of(run, cli, a));
      } catch (const std::exception& e) {
        blocked = tx("关键帧未能生成：") + error_message(e);
      }
    }
  }
  const QString started = journal_time(local_now());
  run.stage(a.idx, a.c, tx("请求中"));
  plan.journal->append(
      start_event(plan.run_id, a.idx, a.c,
                  start_inputs(a.in, plan.mode, a.recorded || plan.table != nullptr), a.task_id));

  QString state = attempt_state::kSucceeded, error;
  try {
    if (!blocked.isEmpty()) throw ArkError(blocked);
    if (!story || !story->made) AttemptRunner(run, cli).run(a);
  } catch (const std::exception& e) {
    error = error_message(e);
    state = s_.abort                                             ? attempt_state::kAbandoned
            : error == kUserStopped || error == kCancelledOnStop ? attempt_state::kStopped
                                                                 : attempt_state::kFailed;
    // A creation that may have been made is neither failed nor stopped: it
    // is looked for before anything is created again.
    if (a.creation_unknown) state = attempt_state::kUnknown;
    log_error(a.idx, a.c, error,
              state == attempt_state::kStopped || state == attempt_state::kAbandoned);
  }
  if (state == attempt_state::kSucceeded) {
    ++plan.succeeded;
  } else if (state == attempt_state::kStopped || state == attempt_state::kAbandoned) {
    ++plan.stopped;
  } else {
    ++plan.failed;
  }
  if (state == attempt_state::kStopped && error == kUserStopped && !a.task_id.isEmpty() &&
      !TASK_FAILURE_STATUSES.contains(a.task_status) &&
      !TASK_SUCCESS_STATUSES.contains(a.task_status))
    ++plan.left_on_service;
  if (a.files.isEmpty() && !a.file.isEmpty()) a.files << a.file;  // a video
  // A failed attempt may have been billed too (a result that could not be
  // saved): its usage counts as reported.
  const std::optional<Price> cost =
      cost_of(plan.prices, plan.base_url, a.model, a.usage, a.in.audio, a.in.flex_expires_after > 0,
              plan.mode == MODE_VIDEO ? QString() : a.in.size,
              plan.mode == MODE_VIDEO ? a.in.resolution : QString(),
              a.in.roles.contains(kRoleReferenceVideo));
  if (const std::optional<double> total = plan.spend(a.model, a.usage, cost)) {
    log(tx("已达费用上限 %1（已用约 %2，估算）：不再开始新的尝试，"
           "进行中的尝试继续完成")
            .arg(format_money(plan.max_cost, cost->currency),
                 format_money(*total, cost->currency)));
  }
  // What the attempt was expected to cost before it was sent, beside what it was billed.
  const std::optional<Price> estimate =
      attempt_estimate(plan.prices, plan.base_url, a.model, plan.mode, a.in);
  plan.expect(estimate);
  AttemptRecord record{plan.run_id,   a.result_mode.isEmpty() ? plan.mode : a.result_mode,
                       a.model,       a.idx,
                       a.c,           a.in,
                       state,         error,
                       started,       journal_time(local_now()),
                       a.files,       a.task_id,
                       a.task_status, a.usage,
                       cost,          a.revised_prompt,
                       a.last_frame,  story && story->made.has_value(),
                       estimate};
  if (state == attempt_state::kUnknown) {
    record.sent_at = a.sent_at;
    record.marker = a.marker;
  }
  record.result_id = a.result_id;
  if (plan.board) {
    // Read now, in this attempt's lane, not when the story's last shot is in.
    if (state == attempt_state::kSucceeded && !a.file.isEmpty())
      probe_clip_ahead(a.file, &s_.abort);
    plan.board->finished(
        k, {state == attempt_state::kSucceeded, a.file, a.last_frame, a.task_id, a.in.seed});
  }
  Json line = attempt_event(record);
  mask_json_strings(line, s_.key);
  QStringList names;
  for (const QString& f : a.files) names << QFileInfo(f).fileName();
  // The page's copy: names in the folder, the key out of the texts it shows.
  ResultsPageItem shown = record;
  shown.files = names;
  shown.inputs.prompt = mask_secrets(a.in.prompt, s_.key);
  shown.error = mask_secrets(error, s_.key);
  plan.keep_for_page(std::move(shown));
  s_.post([host = &s_.events, record = std::move(record)] { host->attemptFinished(record); });
  plan.journal->append(std::move(line));
  log_journal_failure(plan, [this](const QString& text) { log(text); });
}

void Scheduler::log_error(int i, qint64 c, const QString& raw_error, bool stopped) {
  const QString& mode = plan_.mode;
  const int n = plan_.n;
  const qint64 count = plan_.count;
  // The log says why in one line; the journal keeps the service's answer whole.
  const QString safe = log_safe(raw_error, s_.key);
  const QString error = explain_failure(safe).line;
  const QStringList hints =
      safe.contains(kNotFoundCode) ? not_found_hints(mode, safe) : QStringList{};
  s_.post([host = &s_.events, i, n, c, count, error, hints, stopped] {
    host->appendLog((stopped ? tx("[%1/%2] 第%3/%4次已停止：") : tx("[%1/%2] 第%3/%4次失败："))
                        .arg(i)
                        .arg(n)
                        .arg(c)
                        .arg(count) +
                    error);
    for (const QString& hint : hints) host->appendLog(hint);
  });
}

}  // namespace lumitrel
