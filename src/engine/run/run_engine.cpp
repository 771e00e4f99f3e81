#include "engine/run/run_engine.h"
#include "catalogue/tx.h"
#include "engine/run/clip_check.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "engine/cost/estimate.h"
#include "engine/form/model_choices.h"
#include "engine/form/run_limits.h"
#include "engine/run/results_history.h"
#include "engine/run/run_records.h"
#include "engine/run/scheduler.h"

namespace lumitrel {

namespace {
// Lowers the calling thread (on Linux, nice values are a thread's own); the
// lanes it starts inherit it.
void lower_priority(int by) {
  if (by <= 0) return;
  const auto self = static_cast<id_t>(::gettid());
  // getpriority() may return -1 as a real nice value, so only errno tells a failure, and it has to
  // be cleared first.
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  // 19 is the weakest priority Linux knows: from 10, lowering by 15 gives 19, not 25. If the call
  // fails, the thread simply keeps its old priority.
  if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(19, now + by));
}
}  // namespace

RunEngine::RunEngine(EngineHost& host, Form& form, Post post, EngineOptions options)
    : host_(host), form_(form), post_(std::move(post)), options_(std::move(options)) {}

// The worker uses this object and the host and form it refers to, so it must have ended before the
// members go.
RunEngine::~RunEngine() {
  abandon();
}

// Only differences between two readings mean anything: the steady clock has no fixed start, and
// setting the system time does not move it.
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
  // The condition is tested under the lock before the first wait, so a stop that came earlier ends
  // the sleep at once.
  std::unique_lock lock(sleep_m_);
  // A stop ends it too: a task of the offline tier is polled once a minute.
  sleep_cv_.wait_for(lock, std::chrono::duration<double>(seconds),
                     [this] { return abort_.load() || stop_event.is_set(); });
}

// Ends the run and blocks until the worker is gone. It must not be called on the worker thread,
// which cannot join itself. A second call, such as the destructor's after an explicit one, finds
// nothing left to join.
void RunEngine::abandon(const QString& why) {
  {
    std::lock_guard lock(sleep_m_);
    // An empty reason keeps the one an earlier stop() gave.
    if (!why.isEmpty()) stop_reason_ = why;
    abort_ = true;
  }
  sleep_cv_.notify_all();
  stop_event.set();
  // A paused worker has to wake to see the stop, or the join below would wait for it without end.
  pause_event.set();
  if (worker_thread_.joinable()) worker_thread_.join();
}

// ---- run commands ----

std::optional<RunStart> RunEngine::refusalBeforeStart() const {
  if (worker_alive_.load()) {
    return RunStart::refused(BoxKind::Warning, tx("提示"),
                             tx("已有任务在运行，请先停止或等待完成"));
  }
  const QString key = host_.effectiveKey();
  if (key_too_short(key)) {
    return RunStart::refused(BoxKind::Error, tx("错误"), tx("请先输入或保存有效 Ark API Key"));
  }
  if (key_has_hidden_characters(key))
    return RunStart::refused(BoxKind::Error, tx("错误"), kKeyHiddenCharacters);
  return std::nullopt;
}

namespace {

// What a start reads its input by, from the form.
IntakeCheck intake_of(const Form& form) {
  IntakeCheck check;
  check.path = table_path_of(form);
  check.mode = form.var_mode.text();
  check.model = form.var_model.text().trimmed();
  check.videoInput = form.var_video_input_mode.text();
  if (!check.path.isEmpty() && check.mode == MODE_IMAGE)
    check.group_images = group_size(check.model, LiveSettings(form));
  return check;
}

}  // namespace

IntakeCheck RunEngine::intakeCheck() const {
  IntakeCheck check = intake_of(form_);
  check.save = host_.settingsSaver();
  check.gridSpec = grid_vars_text(form_) + u'\x1f' + (form_.var_vars_in_step.flag() ? u'1' : u'0') +
                   u'\x1f' + grid_axes_text(form_);
  return check;
}

namespace {

// Every bad row or cell named, up to what a box can show: "`head`\n…\n……另有 N `unit`".
QString refusal_list(const QString& head, const QStringList& problems, const QString& unit) {
  constexpr qsizetype kShown = 30;
  QString text = head.arg(problems.size()) + u'\n' + problems.mid(0, kShown).join(u'\n');
  if (problems.size() > kShown) text += tx("\n……另有 %1 ").arg(problems.size() - kShown) + unit;
  return text;
}

// A prompt whose words the service would read as another task than the one
// sent: it would be accepted and fail once it runs.
QString task_words_refusal(const Form& form, const std::vector<Job>& jobs) {
  if (form.var_mode.text() != MODE_VIDEO) return QString();
  const ModelRules* rules = model_rules(form.var_model.text());
  if (!rules || rules->mode != MODE_VIDEO) return QString();
  const bool references = !media_links(form.var_video_ref_videos.text()).isEmpty() ||
                          !media_links(form.var_video_ref_audios.text()).isEmpty();
  const QString type =
      video_send(rules, {false, references, form.var_video_task_type.text(), {}, {}}).task_type;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (const QString why = task_type_words_refusal(rules, jobs[i].prompt, type); !why.isEmpty())
      return jobs.size() > 1 ? tx("第 %1 条：").arg(i + 1) + why : why;
  }
  return QString();
}

// The form's own refusals of a start, after its input was read.
void refuse_form_errors(const Form& form) {
  // Nothing is sent that the model would refuse.
  if (const QString refusal = choices_refusal(form); !refusal.isEmpty()) throw ArkError(refusal);
  // Advanced JSON that cannot be read would fail every attempt alike.
  const QString mode = form.var_mode.text();
  (void)parse_json_loose(mode == MODE_EDIT    ? form.var_edit_extra_json.text()
                         : mode == MODE_IMAGE ? form.var_img_extra_json.text()
                                              : form.var_video_extra_json.text());
  if (!parse_max_cost(form.var_max_cost.text()))
    throw ArkError(tx("费用上限应为不小于 0 的数字（留空表示不限）"));
}

// Reads and checks the task table of `check` as a start does; false, and why
// in `check.error`, when it cannot run. Throws for a table that cannot be read.
bool check_table(const Form& form, IntakeCheck& check) {
  auto table = std::make_shared<TaskTable>(read_task_table(check.path, TableImages::Checked));
  // A model axis: each cell is checked against its own model below, not the form's.
  const QStringList problems = check_task_table(
      *table, check.mode, has_model_axis(form) ? QString() : check.model, check.group_images);
  if (!problems.isEmpty()) {
    check.error = refusal_list(tx("任务表有 %1 行不能运行："), problems, tx("行"));
    return false;
  }
  if (table->rows.empty()) throw ArkError(tx("没有可执行任务"));
  // Axes over a table: each row across them, its own settings kept.
  QStringList refused;
  check.grid = table_grid_run(form, *table, refused);
  if (!refused.isEmpty()) {
    check.error = refusal_list(tx("对比有 %1 格不能运行："), refused, tx("格"));
    check.grid.reset();
    return false;
  }
  check.table = std::move(table);
  return true;
}

}  // namespace

QString table_refusal(const Form& form) {
  IntakeCheck check = intake_of(form);
  if (check.path.isEmpty()) return {};
  try {
    check_table(form, check);
  } catch (const std::exception& e) {
    return error_message(e);
  }
  return check.error;
}

QString form_refusal(const Form& form) {
  try {
    refuse_form_errors(form);
  } catch (const std::exception& e) {
    return error_message(e);
  }
  return {};
}

void RunEngine::checkIntake(IntakeCheck& check) const {
  try {
    if (check.path.isEmpty()) {
      // What the lists hold and do not send is said once they were read,
      // even when nothing is left to send; a refusal of them says it itself.
      QStringList notes;
      check.jobs = host_.collectJobs(notes);
      check.notes = std::move(notes);
      if (check.jobs.empty()) throw ArkError(tx("没有可执行任务"));
      if (const QString why = task_words_refusal(form_, check.jobs); !why.isEmpty())
        throw ArkError(why);
      // Templates and axes: every cell checked against its own model first.
      QStringList problems;
      check.grid = grid_run(form_, check.jobs, problems);
      if (!problems.isEmpty()) {
        check.error = refusal_list(tx("对比有 %1 格不能运行："), problems, tx("格"));
        check.grid.reset();
        return;
      }
    } else if (!check_table(form_, check)) {
      return;
    }
    refuse_form_errors(form_);
    // Written only once the input was read and passed: a refused start leaves the file as it was.
    if (check.save) check.save();
  } catch (const std::exception& e) {
    check.error = error_message(e);
    check.jobs.clear();
    check.table.reset();
  }
}

RunStart RunEngine::start(std::optional<IntakeCheck> checked) {
  if (std::optional<RunStart> refused = refusalBeforeStart()) return *refused;
  RunRequest request;
  IntakeCheck check = intakeCheck();
  if (checked && checked->sameAs(check)) {
    check = std::move(*checked);
  } else {
    checkIntake(check);
  }
  for (const QString& note : check.notes) post_log(note);
  try {
    if (!check.error.isEmpty()) throw ArkError(check.error);
    // Changed while the input was read: still refused.
    refuse_form_errors(form_);
  } catch (const std::exception& e) {
    return RunStart::refused(BoxKind::Error, tx("参数错误"), error_message(e));
  }
  request.wait_for_picks = options_.wait_for_picks;
  request.stop_after_drafts = options_.stop_after_drafts;
  if (check.grid) {
    request = grid_request(*check.grid);
  } else if (check.table) {
    request.table = check.table;
    for (const TableRow& row : request.table->rows)
      request.jobs.push_back({row.prompt, row.images.value(0).toUtf8()});
  } else {
    request.jobs = std::move(check.jobs);
  }
  if (std::optional<RunStart> refused = budget_refusal(request)) return *refused;
  return start_run(std::move(request));
}

RunRequest RunEngine::grid_request(const GridRun& grid) const {
  RunRequest request;
  request.kind = QStringLiteral("grid");
  request.mode = form_.var_mode.text();
  request.base_url = norm_base_url(form_.var_base_url.text());
  request.model =
      normalize_model_for_site(request.mode, form_.var_model.text().trimmed(), request.base_url);
  qint64 count = 1;
  FormValue::parse_int(form_.var_count.text(), count);
  request.count = std::max<qint64>(1, count);
  request.jobs_total = static_cast<int>(grid.inputs.size());
  request.items.reserve(grid.inputs.size() * static_cast<size_t>(request.count));
  const qint64 form_count = request.count;
  for (size_t c = 0; c < grid.inputs.size(); ++c) {
    const qint64 reps =
        c < grid.repetitions.size() && grid.repetitions[c] > 0 ? grid.repetitions[c] : form_count;
    request.count = std::max(request.count, reps);
    for (qint64 rep = 1; rep <= reps; ++rep) {
      RunRequest::Item item{
          static_cast<int>(c) + 1, rep, grid.inputs[c], {}, grid.inputs[c].grid.model};
      // A seed axis sends its seed every time; other cells get fresh ones.
      item.same_seed = item.inputs.seed.has_value();
      request.items.push_back(std::move(item));
    }
  }
  return request;
}

std::optional<RunStart> RunEngine::budget_refusal(const RunRequest& request) {
  const double cap = parse_max_cost(form_.var_max_cost.text()).value_or(0);
  if (cap <= 0) return std::nullopt;
  qint64 count = 1;
  FormValue::parse_int(form_.var_count.text(), count);
  qint64 attempts = static_cast<qint64>(request.jobs.size()) * std::max<qint64>(1, count);
  if (request.table) {
    attempts = 0;
    for (const TableRow& row : request.table->rows)
      attempts += row.count.value_or(std::max<qint64>(1, count));
  }
  // A table of stories is priced take by take, keyframes included.
  const PriceTable prices = load_prices(options_.prices_path).table;
  std::vector<AttemptInputs> cells;
  for (const RunRequest::Item& item : request.items) cells.push_back(item.inputs);
  const RunEstimate e =
      request.kind == QStringLiteral("grid")      ? estimate_cells(form_, prices, cells)
      : request.table && request.table->stories() ? estimate_run(form_, prices)
                                                  : estimate_attempts(form_, prices, attempts);
  if (!e.unpriced.isEmpty()) {
    host_.appendLog(tx("价格表中没有 %1 的价格：费用上限无法按预计费用检查").arg(e.unpriced));
  }
  const QString over = over_budget_text(e, cap);
  if (over.isEmpty()) return std::nullopt;
  const QString text = tx("本次任务预计费用%1。").arg(over);
  const std::optional<bool> yes =
      host_.ask(tx("费用上限"), text + tx("\n\n仍然开始？达到上限后不再开始新的尝试。"));
  if (yes && *yes) return std::nullopt;
  // Said no to: nothing more to tell.
  return RunStart::refused(BoxKind::Warning, tx("费用上限"),
                           yes ? QString() : text + tx("未开始。"));
}

namespace {

// The form's model, missing from the site's list, named with what replaces it.
QString unlisted_refusal(const Form& form, const QStringList& unlisted) {
  const QString mode = form.var_mode.text();
  const QString model = form.var_model.text().trimmed();
  const QString site_form = normalize_model_for_site(mode, model, form.var_base_url.text());
  if (!unlisted.contains(site_form.toLower())) return QString();
  const ModelRules* rules = model_rules(model);
  return rules ? unlisted_model_refusal(*rules, site_form) : QString();
}

}  // namespace

RunStart RunEngine::start_run(RunRequest request) {
  // Only a run of the form's model sends a stand-in; a retry or recovery sends what it sent.
  const bool batch = request.kind == QStringLiteral("batch");
  std::map<QString, QString> stand_ins =
      batch ? host_.modelStandIns(form_.var_base_url.text()) : std::map<QString, QString>{};
  if (batch) {
    // A model the site no longer serves would fail every attempt alike.
    if (const QString why =
            unlisted_refusal(form_, host_.modelsUnlisted(form_.var_base_url.text()));
        !why.isEmpty())
      return RunStart::refused(BoxKind::Error, tx("错误"), why);
  }
  const QString key = host_.effectiveKey();
  {
    std::lock_guard lock(sleep_m_);
    stop_reason_.clear();
  }
  stop_event.clear();
  pause_event.set();
  set_state(RunState::Running);
  qint64 total = static_cast<qint64>(request.items.size());
  if (request.kind == QStringLiteral("batch")) {
    qint64 count = 1;
    try {
      count = form_.var_count.to_int();
    } catch (const ArkError&) {
      // The settings save has already refused letters; keep the bar sane regardless.
    }
    total = static_cast<qint64>(request.jobs.size()) * std::max<qint64>(1, count);
  }
  host_.setProgress(0, std::max<qint64>(1, total));
  if (worker_thread_.joinable()) worker_thread_.join();  // the previous run has ended
  abort_ = false;
  run_key_ = key;
  run_stand_ins_ = std::move(stand_ins);
  worker_alive_ = true;
  worker_thread_ = std::thread([this, key, request = std::move(request)]() mutable {
    lower_priority(options_.lane_nice);
    worker(key, std::move(request));
  });
  return RunStart::ok();
}

std::variant<JournalSummary, RunStart> RunEngine::journal_for_run() {
  if (std::optional<RunStart> refused = refusalBeforeStart()) return *refused;
  try {
    return read_journal(output_folder(form_.var_outdir.text()));
  } catch (const std::exception& e) {
    return RunStart::refused(BoxKind::Error, tx("错误"), error_message(e));
  }
}

RunStart RunEngine::planned_start(PlannedRequest planned) {
  for (const QString& line : planned.log) host_.appendLog(log_safe(line, QString()));
  if (!planned.request) {
    planned.refusal.text = log_safe(planned.refusal.text, QString());
    return planned.refusal;
  }
  planned.request->wait_for_picks = options_.wait_for_picks;
  return start_run(std::move(*planned.request));
}

RunStart RunEngine::startRecovery() {
  auto read = journal_for_run();
  if (auto* refused = std::get_if<RunStart>(&read)) return *refused;
  JournalSummary& summary = std::get<JournalSummary>(read);
  // A task of a story's last run is fetched and the story goes on after it:
  // the shots it owes come with the fetch.
  const bool story =
      summary.last_run && std::any_of(summary.recoverable.begin(), summary.recoverable.end(),
                                      [&](const PendingTask& t) {
                                        return t.run == summary.last_run->run &&
                                               !t.inputs.story.story.isEmpty();
                                      });
  if (story) {
    host_.appendLog(tx("找回的视频任务属于故事：取回后故事继续"));
    return planned_start(retry_request(std::move(summary), form_.var_base_url.text()));
  }
  return planned_start(recovery_request(summary, form_.var_base_url.text()));
}

bool RunEngine::pickTake(const QString& story, int shot, int take, QString* why) {
  std::shared_ptr<StoryBoard> board;
  {
    std::lock_guard lock(board_m_);
    board = board_;
  }
  if (!board) {
    if (why) *why = tx("没有运行中的故事");
    return false;
  }
  return board->pick(story, shot, take, why);
}

RunStart RunEngine::startRetry() {
  auto read = journal_for_run();
  if (auto* refused = std::get_if<RunStart>(&read)) return *refused;
  PlannedRequest planned =
      retry_request(std::move(std::get<JournalSummary>(read)), form_.var_base_url.text());
  if (planned.request) offer_retry_without_audio(*planned.request);
  return planned_start(std::move(planned));
}

void RunEngine::offer_retry_without_audio(RunRequest& request) {
  // The service may refuse only the generated sound; the same clip without
  // it can succeed. The question is put only where there is sound to drop.
  if (form_.var_video_no_audio.flag()) return;  // asked for already (--no-audio)
  qint64 with_audio = 0;
  for (const RunRequest::Item& item : request.items)
    if (item.task_id.isEmpty() && item.inputs.audio) ++with_audio;
  if (with_audio == 0) return;
  const std::optional<bool> yes = host_.ask(
      tx("重试失败项"),
      tx("要重试的 %1 项生成音频。若服务只拒绝了生成的音频（OutputAudioSensitiveContentDetected），"
         "关闭生成音频后重试可以成功。\n\n关闭生成音频后重试？")
          .arg(with_audio));
  if (!yes || !*yes) return;
  for (RunRequest::Item& item : request.items)
    if (item.task_id.isEmpty()) item.inputs.audio = false;
  host_.appendLog(tx("重试时不生成音频（%1 项）").arg(with_audio));
}

RunStart RunEngine::startFinishDrafts() {
  if (std::optional<RunStart> refused = refusalBeforeStart()) return *refused;
  ResultsHistoryReader reader(output_folder(form_.var_outdir.text()));
  ResultsHistoryReader::Step read = reader.read_more();
  if (!read.error.isEmpty()) return RunStart::refused(BoxKind::Error, tx("错误"), read.error);
  return planned_start(finish_drafts_request(read.entries, form_.var_base_url.text(),
                                             form_.var_video_res.text().trimmed(),
                                             QDateTime::currentDateTime()));
}

RunStart RunEngine::startSelected(const std::vector<ResultEntry>& picked, bool rerun) {
  if (std::optional<RunStart> refused = refusalBeforeStart()) return *refused;
  return planned_start(selection_request(picked, form_.var_base_url.text(), rerun));
}

void RunEngine::announcePendingTasks(const QString& folder, const QString& key) {
  // The same pass brings the results table up to date: a folder copied in
  // is read once before its first run, not once for each.
  QString csv_failure;
  if (const QString line = pending_tasks_message(folder, nullptr, nullptr, &key, &csv_failure);
      !line.isEmpty())
    host_.appendLog(line);
  if (!csv_failure.isEmpty()) host_.appendLog(log_safe(tx("结果表未能更新：") + csv_failure, key));
}

void RunEngine::pause() {
  pause_event.clear();
  set_state(RunState::Paused);
  host_.appendLog(tx("已暂停"));
}

void RunEngine::resume() {
  pause_event.set();
  set_state(RunState::Running);
  host_.appendLog(tx("已继续"));
}

void RunEngine::stop(const QString& why) {
  {
    // Under the sleep's lock, so that a sleep about to begin sees the stop.
    std::lock_guard lock(sleep_m_);
    if (!why.isEmpty()) stop_reason_ = why;
    stop_event.set();
  }
  sleep_cv_.notify_all();
  pause_event.set();
  set_state(RunState::Stopping);
  host_.appendLog(tx("已请求停止"));
}

// ---- the worker ----

void RunEngine::worker(QString key, RunRequest request) {
  struct AliveGuard {
    std::atomic<bool>& alive;
    ~AliveGuard() { alive = false; }
  } guard{worker_alive_};

  QStringList lines;
  std::unique_ptr<RunPlan> plan =
      make_run_plan(request, form_, run_stand_ins_, options_.prices_path, lines);
  for (const QString& line : lines) post_log(line);
  if (plan) {
    // A prompt too long to be meant (or to be read back) is refused whole,
    // before anything is sent, rather than cut and paid for.
    const AttemptInputs settings =
        form_settings(LiveSettings(form_), plan->mode, form_.var_model.text());
    if (const QString why = oversized_inputs(*plan, &settings); !why.isEmpty()) {
      // A line each in the log, as the box shows them.
      const QStringList said = why.split(u'\n');
      post_log(tx("无法开始：") + said.first());
      for (qsizetype i = 1; i < said.size(); ++i) post_log(said[i]);
      ui([host = &host_, why] { host->runRefused(why); });
      plan.reset();
    }
  }
  if (plan) {
    // Reference clips are measured here, off the window's thread, before
    // anything is sent.
    const ClipCheck clips = check_reference_clips(*plan, LiveSettings(form_), &abort_,
                                                  [this](const QString& line) { post_log(line); });
    if (!clips.refusal.isEmpty() || stop_event.is_set()) {
      if (!clips.refusal.isEmpty()) {
        post_log(tx("无法开始：") + clips.refusal);
        ui([host = &host_, why = clips.refusal] { host->runRefused(why); });
      }
      plan.reset();
    }
  }
  if (!plan) {
    // Nothing was attempted: the engine is ready for the next start.
    post_state(RunState::Stopped);
    return;
  }
  const qint64 lanes = open_run(*plan, request);
  const LiveSettings live(form_);
  {
    std::lock_guard lock(board_m_);
    board_ = plan->board;
  }
  Scheduler(*plan, SchedulerSetup{
                       key,
                       live,
                       stop_event,
                       pause_event,
                       abort_,
                       options_.client_timeout,
                       options_.timeouts,
                       options_.source_check_timeout,
                       [this] { return now(); },
                       [this](double s) { sleep_for(s); },
                       // A test's sleep moves its clock; real time waits on the gate itself.
                       options_.sleep ? RateGate::Nap([this](double s) { sleep_for(s); })
                                      : RateGate::Nap(),
                       &video_tasks_,
                       post_,
                       host_,
                   })
      .run(lanes);
  {
    std::lock_guard lock(board_m_);
    board_.reset();
  }
  finish_run(key, *plan);
}

// Returns the lane count because the run's journal line records the same number that the Scheduler
// is then given.
qint64 RunEngine::open_run(RunPlan& plan, const RunRequest& request) {
  qint64 concurrency = 1;
  try {
    concurrency = form_.var_concurrency.to_int();
  } catch (const ArkError&) {
    // an empty box in a form that never had one
  }
  const qint64 lanes = Scheduler::lanes_for(plan, concurrency);
  plan.journal = std::make_unique<JournalWriter>(plan.outdir, run_key_);
  const bool batch = plan.kind == QStringLiteral("batch");
  const JournalRun run{plan.run_id, plan.mode, plan.model, plan.base_url, plan.n, plan.count, {}};
  // Only a batch records the form's settings: the items of other kinds bring their own inputs,
  // which need not match what the form shows now.
  plan.journal->append(
      run_event(run, plan.kind, lanes, plan.total, request.retry_of,
                batch ? std::optional<Json>(
                            form_settings(LiveSettings(form_), plan.mode, form_.var_model.text())
                                .to_json(plan.mode))
                      : std::nullopt),
      true);
  log_journal_failure(plan, [this](const QString& line) { post_log(line); });
  return lanes;
}

void RunEngine::finish_run(const QString& key, const RunPlan& plan) {
  // The cap ends a run early only when it left attempts unstarted.
  const bool stopped =
      stop_event.is_set() ||
      (plan.budget_reached &&
       plan.succeeded.load() + plan.failed.load() + plan.stopped.load() < plan.total);
  QString reason;
  if (stop_event.is_set()) {
    std::lock_guard lock(sleep_m_);
    reason = stop_reason_;
  } else if (stopped) {
    reason = tx("费用上限");
  }
  const RunEnd end = abort_ ? RunEnd::Abandoned : stopped ? RunEnd::Stopped : RunEnd::Completed;
  const RunSummary summary =
      close_run(plan, key, end, reason, [this](const QString& line) { post_log(line); });
  post_log(spent_line(summary));
  if (const QString line = estimate_line(summary); !line.isEmpty()) post_log(line);
  // Usage comes with a task's result: tasks a stop left running are billed
  // and not yet in the line above.
  if (const qint64 left = plan.left_on_service.load(); left > 0) {
    post_log(tx("另有 %1 个视频任务仍在服务端生成（会计费，用量未计入上面）；"
                "可稍后用“找回视频”取回")
                 .arg(left));
  }
  ui([host = &host_, summary] { host->runFinished(summary); });
  post_state(stopped ? RunState::Stopped : RunState::Finished);
  // A stop says how many attempts it kept from starting (a retry makes them).
  const qint64 unstarted = std::max<qint64>(
      0, plan.total - plan.succeeded.load() - plan.failed.load() - plan.stopped.load());
  post_log(!stopped        ? tx("全部完成")
           : unstarted > 0 ? tx("任务已停止（未开始 %1 条）").arg(unstarted)
                           : tx("任务已停止"));
}

// ---- what the worker tells the window ----

void RunEngine::post_log(const QString& line) {
  // The line goes through log_safe() with the run's key before it is handed over, so the posted
  // call carries only the treated text.
  ui([host = &host_, line = log_safe(line, run_key_)] { host->appendLog(line); });
}

}  // namespace lumitrel
