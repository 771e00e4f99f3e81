// The worker: a plan made from the request, its attempts carried out on 1 … N
// lanes with the run's stop, pause and abandon points, the journal written
// as they go.
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/local_clock.h"
#include "client/log_text.h"
#include "engine/estimate.h"
#include "engine/run_engine.h"

namespace lumitrel {

// The order of the steps matters: lane_count needs the plan's total, the run event must precede
// the first attempt's start event, and finish_run may write the end event only after run_lanes has
// joined its threads.
void RunEngine::worker(QString key, RunRequest request) {
  // Clears worker_alive_ on every way out of this function, the early return without a plan
  // included.
  struct AliveGuard {
    std::atomic<bool>& alive;
    ~AliveGuard() { alive = false; }
  } guard{worker_alive_};

  // make_plan moves jobs, items and table out of the request; below, only retry_of is still read
  // from it.
  std::unique_ptr<RunPlan> plan = make_plan(request);
  if (!plan) return;
  const qint64 lanes = lane_count(*plan);
  plan->journal = std::make_unique<JournalWriter>(plan->outdir, key);
  const bool batch = plan->kind == QStringLiteral("batch");
  const JournalRun run{plan->run_id, plan->mode,  plan->model, plan->base_url,
                       plan->n,      plan->count, {}};
  plan->journal->append(
      run_event(run, plan->kind, lanes, plan->total, request.retry_of,
                batch ? std::optional<Json>(
                            form_settings(LiveSettings(form_), plan->mode, form_.var_model.text())
                                .to_json(plan->mode))
                      : std::nullopt),
      true);
  journal_failure_to_log(*plan);
  run_lanes(key, *plan, lanes);
  finish_run(key, *plan);
}

// A batch reads mode, address, model and count from the form; the other kinds take them from the
// request. When a value in the first block throws, the reason is logged and the result is null.
std::unique_ptr<RunPlan> RunEngine::make_plan(RunRequest& request) {
  const bool batch = request.kind == QStringLiteral("batch");
  auto owned = std::make_unique<RunPlan>();
  RunPlan& plan = *owned;
  QString typed_model;
  try {
    plan.mode = batch ? form_.var_mode.text() : request.mode;
    plan.outdir = output_folder(form_.var_outdir.text());
    make_dirs(plan.outdir);
    if (batch) {
      plan.base_url = norm_base_url(form_.var_base_url.text());
      typed_model = form_.var_model.text().trimmed();
      plan.model = normalize_model_for_site(plan.mode, typed_model, plan.base_url);
      // Zero or a negative count becomes 1. one_lane_points takes next % plan.count, which must
      // not divide by zero.
      plan.count = std::max<qint64>(1, form_.var_count.to_int());
      if (plan.mode == MODE_EDIT) plan.mask = form_.var_edit_mask.text().trimmed();
    } else {
      // The attempts go where and to what they went the first time.
      plan.base_url = request.base_url;
      plan.model = typed_model = request.model;
      plan.count = std::max<qint64>(1, request.count);
    }
  } catch (const std::exception& e) {
    // Nothing was attempted: say why, and leave the engine ready for the next start.
    post_log(QStringLiteral("任务未能开始：") + error_message(e));
    ui([this] { set_status(QStringLiteral("已停止")); });
    return nullptr;
  }
  plan.kind = request.kind;
  plan.run_id = new_run_id();
  plan.started = journal_time(local_now());
  // A recovery fetches what was billed already: no cap stops it.
  if (plan.kind != QStringLiteral("recover"))
    plan.max_cost = parse_max_cost(form_.var_max_cost.text()).value_or(0);
  LoadedPrices prices = load_prices(options_.prices_path);
  plan.prices = std::move(prices.table);
  if (!prices.error.isEmpty()) post_log(prices.error);
  plan.n = batch ? static_cast<int>(request.jobs.size()) : std::max(1, request.jobs_total);
  // A batch of 3 jobs with a count of 4 gives 12 attempts; the other kinds run one attempt for
  // each item. The cast comes first, so the product is worked out in 64 bits.
  plan.total =
      batch ? static_cast<qint64>(plan.n) * plan.count : static_cast<qint64>(request.items.size());
  plan.jobs = std::move(request.jobs);
  plan.items = std::move(request.items);
  if (request.table) {
    // Each row its own count, the form's where the row names none.
    plan.table = std::move(request.table);
    // table_starts holds the number of each row's first attempt. With a form count of 4 and rows
    // asking for 2, nothing and 3, the starts are 0, 2 and 6, and the total is 9, which replaces
    // the product worked out above.
    qint64 next = 0;
    for (const TableRow& row : plan.table->rows) {
      plan.table_starts.push_back(next);
      next += row.count.value_or(plan.count);
    }
    plan.total = next;
  }

  if (batch) {
    // One substitution for all four: a "%3" in a model id stays as typed.
    if (plan.table) {
      post_log(QStringLiteral("开始任务：模式=%1，模型=%2，任务表 %3，共 %4 行，%5 次")
                   .arg(plan.mode, format_model_display(typed_model), plan.table->path,
                        QString::number(plan.n), QString::number(plan.total)));
    } else {
      post_log(QStringLiteral("开始任务：模式=%1，模型=%2，共 %3 条，每条 %4 次")
                   .arg(plan.mode, format_model_display(typed_model), QString::number(plan.n),
                        QString::number(plan.count)));
    }
    post_log(QStringLiteral("Base URL：") + plan.base_url);
    if (plan.model != typed_model) {
      post_log(
          QStringLiteral("模型别名自动映射：%1 -> %2（按当前站点）").arg(typed_model, plan.model));
    }
    // The site lists this model only under another date: send the id it lists.
    if (auto it = run_stand_ins_.find(plan.model.toLower()); it != run_stand_ins_.end())
      plan.model = it->second;
    if (const QString hint = precheck_model_before_run(plan.mode, plan.model); !hint.isEmpty())
      post_log(hint);
  } else if (plan.kind == QStringLiteral("retry") || plan.kind == QStringLiteral("rerun")) {
    post_log((plan.kind == QStringLiteral("retry")
                  ? QStringLiteral("开始重试失败项：模式=%1，模型=%2，共 %3 项")
                  : QStringLiteral("开始用相同设置再生成：模式=%1，模型=%2，共 %3 项"))
                 .arg(plan.mode, format_model_display(typed_model), QString::number(plan.total)));
    post_log(QStringLiteral("Base URL：") + plan.base_url);
  } else {
    post_log(QStringLiteral("开始找回视频：共 %1 个任务").arg(plan.total));
  }
  return owned;
}

// Bounds the form's number by the general cap, the video cap and the attempts to make: a 4 in the
// box with 2 attempts gives at most 2 lanes. An empty plan still counts as one attempt here,
// because run_lanes reserves lanes - 1 threads and a zero would turn into a huge size there.
qint64 RunEngine::lane_count(const RunPlan& plan) const {
  qint64 lanes = 1;
  try {
    lanes = std::clamp<qint64>(form_.var_concurrency.to_int(), 1, kMaxConcurrency);
  } catch (const ArkError&) {
    lanes = 1;  // an empty box in a form that never had one
  }
  if (plan.mode == MODE_VIDEO) lanes = std::min(lanes, kMaxVideoConcurrency);
  return std::min(lanes, std::max<qint64>(1, plan.total));
}

// A lone lane meets the points a single loop always had: before a job a stop
// test and a pause wait, and before each repetition again, so a stop that
// releases the wait before a further repetition still lets that attempt run.
bool RunEngine::one_lane_points(const RunPlan& plan, qint64 next) {
  if (abort_ || next >= plan.total || plan.budget_reached) return false;
  // With a count of 3, attempts 0, 3 and 6 begin a job. For table rows and listed items each
  // attempt is treated as the start of a job.
  if (!plan.items.empty() || plan.table || next % plan.count == 0) {
    if (stop_event.is_set()) return false;
    pause_event.wait();
  }
  // Also catches a stop that ended the wait just above, so a new job does not start then.
  if (stop_event.is_set()) return false;
  pause_event.wait();
  return !abort_.load() && !plan.budget_reached.load();
}

// Each lane loops: it claims the next attempt number, runs that attempt, then reports progress.
// The lanes share the gate, the RunContext and the counters, all locals of this function, so the
// threads must be joined before it returns.
void RunEngine::run_lanes(const QString& key, const RunPlan& plan, qint64 lanes) {
  const LiveSettings live(form_);
  // A test's sleep moves its clock; real time waits on the gate itself.
  RateGate gate(
      lanes, [this] { return now(); },
      options_.sleep ? RateGate::Nap([this](double s) { sleep_for(s); }) : RateGate::Nap(),
      [this] { return stop_event.is_set() || abort_.load(); },
      [this](qint64 n) { ui([host = &host_, n] { host->setRateLimitWaits(n); }); });
  RunContext run{
      plan,
      live,
      gate,
      stop_event,
      pause_event,
      abort_,
      run_key_,
      options_.source_check_timeout,
      [this](const QString& line) { post_log(line); },
      [this](const QString& path) { ui([h = &host_, path] { h->showImage(path); }); },
      [this](const QString& path) { ui([h = &host_, path] { h->showVideoPreview(path); }); },
      [this] { return now(); },
      [this](double s) { sleep_for(s); },
      &video_tasks_};
  // Guards next while several lanes claim attempts, and done in every case. The last read of done
  // needs no lock, as the threads are joined by then.
  std::mutex m;
  qint64 next = 0, done = 0;
  const double started = now();
  auto lane = [&] {
    ArkMediaClient cli(key, plan.base_url, options_.client_timeout, &abort_, options_.timeouts);
    while (true) {
      qint64 k = 0;
      if (lanes == 1) {
        if (!one_lane_points(plan, next)) return;
        k = next++;
      } else {
        // Several lanes start nothing once paused or stopped.
        pause_event.wait();
        // m stays held through take_lane and the increment, so the test against plan.total and the
        // claim are one step. Otherwise two lanes could both see the last attempt as free, and one
        // would run past the end.
        std::lock_guard lock(m);
        if (!gate.take_lane([&] {
              return abort_ || stop_event.is_set() || plan.budget_reached || next >= plan.total;
            }))
          return;
        k = next++;
      }
      run_attempt(run, cli, k);
      // Released before m is taken below: another lane may be inside take_lane holding m, and a
      // release that first had to wait for m could not reach it.
      if (lanes > 1) gate.release_lane();
      qint64 finished = 0;
      {
        std::lock_guard lock(m);
        finished = ++done;
      }
      // Average time per finished attempt, times what is left: 2 of 10 done after 30 seconds gives
      // 15 * 8 = 120 seconds. Parallel lanes are already reflected in the elapsed time, and
      // finished is at least 1 here.
      const double elapsed = now() - started;
      const qint64 left = finished < plan.total
                              ? std::llround(elapsed / static_cast<double>(finished) *
                                             static_cast<double>(plan.total - finished))
                              : 0;
      // Captured by value because the closure may run after the lane has gone on to its next
      // attempt.
      ui([host = &host_, finished, total = plan.total, left, lanes] {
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
  // The estimate goes when the run ends.
  if (lanes > 1) ui([host = &host_, done, total = plan.total] { host->setProgress(done, total); });
}

// Runs attempt k and accounts for its outcome, usage and cost. A standard exception from the
// runner becomes a state and an error text, so one failed attempt does not end the lane.
void RunEngine::run_attempt(RunContext& run, ArkMediaClient& cli, qint64 k) {
  const RunPlan& plan = run.plan;
  PlannedAttempt planned = planned_attempt(plan, k);
  Attempt a{planned.job,    planned.rep, planned.model, planned.recorded, std::move(planned.inputs),
            planned.task_id};
  a.same_seed = planned.same_seed;
  a.audio_set = planned.audio_set;
  const QString started = journal_time(local_now());
  // Recorded and table attempts journal their full inputs. A plain batch attempt writes its
  // prompt, plus source and mask when they are set.
  Json inputs = a.recorded || plan.table ? a.in.to_json(plan.mode)
                                         : Json{{"prompt", a.in.prompt.toStdString()}};
  if (!a.recorded && !a.in.source.isEmpty()) inputs["source"] = a.in.source.toStdString();
  if (!a.recorded && !a.in.mask.isEmpty()) inputs["mask"] = a.in.mask.toStdString();
  plan.journal->append(start_event(plan.run_id, a.idx, a.c, inputs, a.task_id));

  QString state = attempt_state::kSucceeded, error;
  try {
    AttemptRunner(run, cli).run(a);
  } catch (const std::exception& e) {
    error = error_message(e);
    // abort_ is tested first, so an error raised while abandoning counts as abandoned whatever its
    // text. A stop is recognised only by an exact match with one of two messages; the same error
    // wrapped in other words would count as a failure.
    state = abort_                                               ? attempt_state::kAbandoned
            : error == kUserStopped || error == kCancelledOnStop ? attempt_state::kStopped
                                                                 : attempt_state::kFailed;
    log_error(plan.mode, a.idx, plan.n, a.c, plan.count, error);
  }
  // Stopped and abandoned attempts count under failed too, so the two counters add up to the
  // attempts that ended; finish_run compares that sum with the total.
  ++(state == attempt_state::kSucceeded ? plan.succeeded : plan.failed);
  if (a.files.isEmpty() && !a.file.isEmpty()) a.files << a.file;  // a video
  // A failed attempt may have been billed too (a result that could not be
  // saved): its usage counts as reported.
  const std::optional<Price> cost = cost_of(plan.prices, plan.base_url, a.model, a.usage,
                                            a.in.audio, a.in.flex_expires_after > 0);
  if (const std::optional<double> total = plan.spend(a.model, a.usage, cost)) {
    post_log(QStringLiteral("已达费用上限 %1（已用约 %2，估算）：不再开始新的尝试，"
                            "进行中的尝试继续完成")
                 .arg(format_money(plan.max_cost, cost->currency),
                      format_money(*total, cost->currency)));
  }
  Json line =
      attempt_event({plan.run_id, plan.mode, a.model, a.idx, a.c, a.in, state, error, started,
                     journal_time(local_now()), a.files, a.task_id, a.task_status, a.usage, cost});
  // Must come before the line is handed on: the window and the journal both get this masked text.
  // The page's copies are masked separately below, since they come from the attempt and not from
  // line.
  mask_json_strings(line, run_key_);
  QStringList names;
  for (const QString& f : a.files) names << QFileInfo(f).fileName();
  plan.keep_for_page({a.idx, a.c, state, mask_secrets(a.in.prompt, run_key_), a.model,
                      mask_secrets(error, run_key_), a.in.seed, names});
  ui([host = &host_, line] { host->attemptFinished(line); });
  plan.journal->append(std::move(line));
  journal_failure_to_log(plan);
}

void RunEngine::report_spent(const RunPlan& plan) {
  const RunPlan::Spent spent = plan.spent();
  QStringList costs;
  Json summary = {{"type", "summary"},
                  {"run", plan.run_id.toStdString()},
                  {"succeeded", plan.succeeded.load()},
                  {"failed", plan.failed.load()},
                  {"images", spent.usage.images},
                  {"video_tokens", spent.usage.video_tokens}};
  Json cost = Json::object();
  // Amounts are kept by currency and not added together. A zero stays in the summary but is left
  // out of the log sentence.
  for (const auto& [currency, amount] : spent.cost) {
    if (amount > 0) costs << format_money(amount, currency);
    cost[currency.toStdString()] = amount;
  }
  summary["cost"] = cost;
  QStringList used;
  if (spent.usage.images > 0) used << QStringLiteral("图片 %1 张").arg(spent.usage.images);
  if (spent.usage.video_tokens > 0)
    used << QStringLiteral("视频 %1 tokens").arg(spent.usage.video_tokens);
  QString line = QStringLiteral("本次用量：") +
                 (used.isEmpty() ? QStringLiteral("无") : used.join(QStringLiteral("，")));
  if (!costs.isEmpty())
    line += QStringLiteral("；估算费用约 %1（估算）").arg(costs.join(QStringLiteral(" + ")));
  if (!spent.unpriced.isEmpty()) {
    line += QStringLiteral("；价格表中没有 %1 的价格，其用量未计入费用")
                .arg(spent.unpriced.join(QStringLiteral("、")));
    Json models = Json::array();
    for (const QString& m : spent.unpriced) models.push_back(m.toStdString());
    summary["unpriced"] = models;
  }
  post_log(line);
  ui([host = &host_, summary] { host->runFinished(summary); });
}

// With 10 attempts, a cap reached after 7 ends the run as stopped; one reached on the tenth leaves
// nothing unstarted, and the run counts as completed. The end event is written before the result
// files are updated and the journal is read again.
void RunEngine::finish_run(const QString& key, const RunPlan& plan) {
  // The cap ends a run early only when it left attempts unstarted.
  const bool stopped =
      stop_event.is_set() ||
      (plan.budget_reached && plan.succeeded.load() + plan.failed.load() < plan.total);
  QString reason;
  if (stop_event.is_set()) {
    std::lock_guard lock(sleep_m_);
    reason = stop_reason_;
  } else if (stopped) {
    reason = QStringLiteral("费用上限");
  }
  plan.journal->append(end_event(plan.run_id,
                                 abort_    ? QStringLiteral("abandoned")
                                 : stopped ? QStringLiteral("stopped")
                                           : QStringLiteral("completed"),
                                 plan.succeeded.load(), plan.failed.load(), reason));
  journal_failure_to_log(plan);
  // An abandoned run gets its end event but no table, page or index update. Each of the three
  // steps has its own try, so a failure in one does not keep the next from running.
  if (!abort_) {
    try {
      update_results_csv(plan.outdir, key);
    } catch (const std::exception& e) {
      post_log(QStringLiteral("结果表未能更新：") + error_message(e));
    }
    try {
      ResultsPageRun page{plan.run_id,        plan.kind,
                          plan.mode,          plan.model,
                          plan.started,       journal_time(local_now()),
                          plan.total,         plan.succeeded.load(),
                          plan.failed.load(), 0};
      // page_items fills page.left_out, so it has to run before the page is written.
      std::vector<ResultsPageItem> items = plan.page_items(&page.left_out);
      write_results_page(plan.outdir, page, std::move(items));
    } catch (const std::exception& e) {
      post_log(QStringLiteral("结果页未能更新：") + error_message(e));
    }
    // The index beside the journal moves past this run here, off the UI
    // thread: a retry or recovery started from the window then reads next
    // to nothing.
    try {
      read_journal(plan.outdir);
    } catch (const std::exception&) {
      // Read again, and named, when a command needs it.
    }
  }
  report_spent(plan);
  if (stopped) {
    ui([this] { set_status(QStringLiteral("已停止")); });
    post_log(QStringLiteral("任务已停止"));
  } else {
    ui([this] { set_status(QStringLiteral("完成")); });
    post_log(QStringLiteral("全部完成"));
  }
}

}  // namespace lumitrel
