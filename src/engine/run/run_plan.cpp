#include "engine/run/run_plan.h"
#include "catalogue/tx.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <map>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/local_clock.h"
#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/cost/estimate.h"
#include "engine/form/run_limits.h"
#include "engine/run/story_join.h"

namespace lumitrel {

// Both URLs are normalised before they are compared, and case is ignored over the whole text, path
// included.
bool same_site(const QString& a, const QString& b) {
  return norm_base_url(a).compare(norm_base_url(b), Qt::CaseInsensitive) == 0;
}

QString site_host(const QString& url) {
  const QUrl u(norm_base_url(url));
  // A text in which QUrl finds no host is shown itself, cut to 80 characters, so a log line still
  // names something.
  const QString host = u.host().isEmpty() ? cut_text(url, 80) : u.host();
  // QUrl gives -1 for a URL without a port, so the suffix appears only when a port is written out.
  return u.port() > 0 ? host + QStringLiteral(":%1").arg(u.port()) : host;
}

namespace {

// Images paid for and not saved are downloaded from the links the service
// still keeps, each with the inputs that made it; only the site configured
// now is asked, as for tasks.
void add_kept_results(RunRequest& request, const JournalSummary& summary, const QString& site,
                      std::map<QString, int>& elsewhere) {
  for (const KeptResult& k : summary.kept_results) {
    if (!same_site(k.base_url, site)) {
      ++elsewhere[site_host(k.base_url)];
      continue;
    }
    if (request.items.empty()) request.mode = k.mode;
    RunRequest::Item item{k.job, k.rep, k.inputs, QString(), k.model};
    item.result_id = k.result_id;
    item.result_urls = k.urls;
    item.result_mode = k.mode;
    request.items.push_back(std::move(item));
    request.jobs_total = std::max(request.jobs_total, k.jobs);
    request.count = std::max(request.count, k.count);
    if (request.model.isEmpty()) request.model = k.model;
  }
}

}  // namespace

PlannedRequest recovery_request(const JournalSummary& summary, const QString& site) {
  PlannedRequest out;
  for (const PendingTask& t : summary.lost) {
    out.log << tx("视频任务已超过 24 小时，结果已无法取回：task_id=%1（%2）")
                   .arg(cut_text(t.task_id, kServerWordChars), journal_time(t.created));
  }
  // Video creations of the last run whose answer was lost: looked for on the service.
  std::vector<const RetryItem*> unknown;
  if (summary.last_run && summary.last_run->mode == MODE_VIDEO) {
    for (const RetryItem& r : summary.retry) {
      if (r.task_id.isEmpty() && r.sent_at > 0) unknown.push_back(&r);
    }
  }
  if (summary.recoverable.empty() && unknown.empty() && summary.kept_results.empty()) {
    out.refusal = RunStart::refused(BoxKind::Info, tx("提示"), tx("没有需要找回的视频任务"));
    return out;
  }
  // The journal is a file of the folder: it never decides where the key
  // goes. Only tasks of the site configured now are asked for (a key belongs
  // to one site anyway); the others wait until the user switches.
  RunRequest request;
  request.kind = QStringLiteral("recover");
  request.mode = MODE_VIDEO;
  request.base_url = norm_base_url(site);
  std::map<QString, int> elsewhere;  // host -> tasks
  for (const PendingTask& t : summary.recoverable) {
    if (!same_site(t.base_url, site)) {
      ++elsewhere[site_host(t.base_url)];
      continue;
    }
    // Each task keeps the model and inputs of the attempt that made it.
    request.items.push_back({t.job, t.rep, t.inputs, t.task_id, t.model});
    request.jobs_total = std::max(request.jobs_total, t.jobs);
    request.count = std::max(request.count, t.count);
    if (request.model.isEmpty()) request.model = t.model;
  }
  if (!unknown.empty() && !same_site(summary.last_run->base_url, site)) {
    ++elsewhere[site_host(summary.last_run->base_url)];
    unknown.clear();
  }
  for (const RetryItem* r : unknown) {
    RunRequest::Item item{r->job, r->rep, r->inputs, {}, summary.last_run->model};
    item.sent_at = r->sent_at;
    item.marker = r->marker;
    request.items.push_back(std::move(item));
    request.jobs_total = std::max({request.jobs_total, summary.last_run->jobs, r->job});
    request.count = std::max({request.count, summary.last_run->count, r->rep});
    if (request.model.isEmpty()) request.model = summary.last_run->model;
  }
  if (!unknown.empty()) {
    request.known_tasks = summary.known_tasks;
    out.log
        << tx("%1 个视频创建结果未知：先在服务的任务列表中查找，找到则取回").arg(unknown.size());
  }
  add_kept_results(request, summary, site, elsewhere);
  for (const auto& [host, n] : elsewhere) {
    out.log << tx("%1 个任务属于另一个站点（%2），请切换到该站点后再找回").arg(n).arg(host);
  }
  if (request.items.empty()) {
    out.refusal =
        RunStart::refused(BoxKind::Info, tx("提示"), tx("当前站点没有需要找回的视频任务"));
    return out;
  }
  out.request = std::move(request);
  return out;
}

PlannedRequest retry_request(JournalSummary summary, const QString& site) {
  PlannedRequest out;
  if (!summary.last_run || summary.retry.empty()) {
    out.refusal = RunStart::refused(BoxKind::Info, tx("提示"), tx("上次运行没有需要重试的失败项"));
    return out;
  }
  const JournalRun& run = *summary.last_run;
  // Attempts go to the site configured now, never to one a journal names.
  if (!same_site(run.base_url, site)) {
    out.refusal = RunStart::refused(
        BoxKind::Info, tx("提示"),
        tx("上次运行属于另一个站点（%1），请切换到该站点后再重试").arg(site_host(run.base_url)));
    return out;
  }
  if (run.mode != MODE_EDIT && run.mode != MODE_IMAGE && run.mode != MODE_VIDEO) {
    out.refusal =
        RunStart::refused(BoxKind::Error, tx("错误"), tx("运行记录中的模式无法识别：") + run.mode);
    return out;
  }
  // The run's model has been retired since: every attempt would only fail.
  if (const ModelRules* rules = model_rules(run.model)) {
    if (const QString why = retired_refusal(*rules, QDate::currentDate()); !why.isEmpty()) {
      out.refusal = RunStart::refused(BoxKind::Error, tx("错误"), why);
      return out;
    }
  }
  RunRequest request;
  request.kind = QStringLiteral("retry");
  request.mode = run.mode;
  request.model = run.model;
  request.base_url = norm_base_url(site);
  request.retry_of = run.run;
  request.jobs_total = run.jobs;
  request.count = run.count;
  request.story_takes = std::move(summary.story_takes);
  for (RetryItem& r : summary.retry) {
    request.jobs_total = std::max(request.jobs_total, r.job);
    request.count = std::max(request.count, r.rep);
    // A comparison's cell goes to its own model.
    const QString model = r.inputs.grid.model;
    RunRequest::Item item{r.job, r.rep, std::move(r.inputs), r.task_id, model};
    item.sent_at = r.sent_at;
    item.marker = r.marker;
    item.result_id = r.result_id;
    item.result_urls = r.result_urls;
    if (r.sent_at > 0) {
      const QString when =
          QDateTime::fromSecsSinceEpoch(r.sent_at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      out.log
          << (run.mode == MODE_VIDEO
                  ? tx("[%1/%2] 上次的创建结果未知（请求于 %3 发出）：重试前先在服务的任务列表中"
                       "查找，找到则取回，不再创建")
                  : tx("[%1/%2] 上次的创建结果未知（请求于 %3 发出），可能已生成并计费；"
                       "图片无任务列表可查，重试将重新生成"))
                 .arg(r.job)
                 .arg(std::max(run.jobs, r.job))
                 .arg(when);
    }
    request.items.push_back(std::move(item));
  }
  request.known_tasks = std::move(summary.known_tasks);
  out.request = std::move(request);
  return out;
}

// Returns an amount at most once per plan, to the caller whose cost brings the total to the cap.
// With a cap of 1.00, a total of 0.99995 is already past 0.9999 and counts.
std::optional<double> RunPlan::spend(const QString& used_model, const Usage& usage,
                                     const std::optional<Price>& cost) const {
  if (usage.empty()) return std::nullopt;
  const std::lock_guard lock(spent_m_);
  spent_.usage.images += usage.images;
  spent_.usage.video_tokens += usage.video_tokens;
  // The usage is counted above even without a price, but it adds nothing towards the cap. Each
  // such model is listed once.
  if (!cost) {
    if (!spent_.unpriced.contains(used_model)) spent_.unpriced << used_model;
    return std::nullopt;
  }
  // A currency seen for the first time starts at 0. Amounts are never converted: each currency has
  // its own sum, and that sum alone is compared with max_cost.
  const double so_far = spent_.cost[cost->currency] += cost->amount;
  // A hundredth of a cent below the cap counts as reaching it: sums of
  // prices are not exact.
  if (max_cost <= 0 || so_far < max_cost - 1e-4 || budget_reached.load()) return std::nullopt;
  // Set while spent_m_ is held, so of two attempts that finish together only one gets the amount
  // back.
  budget_reached = true;
  return so_far;
}

void RunPlan::keep_for_page(ResultsPageItem item) const {
  const std::lock_guard lock(page_m_);
  page_.push_back(std::move(item));
  // Holds memory steady on long runs: past the limit the oldest item goes and is only counted.
  if (page_.size() > kResultsPageMaxItems) {
    page_.pop_front();
    ++page_left_out_;
  }
}

std::vector<ResultsPageItem> RunPlan::page_items(qint64* left_out) const {
  const std::lock_guard lock(page_m_);
  // The count and the copy are taken under one lock, so they describe the same moment. A caller
  // that does not need the count may pass null.
  if (left_out) *left_out = page_left_out_;
  return {page_.begin(), page_.end()};
}

bool RunPlan::claim_task(const QString& task_id) const {
  const std::lock_guard lock(tasks_m_);
  return claimed_tasks_.insert(task_id).second;
}

void RunPlan::know_tasks(std::set<QString> ids) const {
  const std::lock_guard lock(tasks_m_);
  claimed_tasks_.merge(ids);
}

void RunPlan::expect(const std::optional<Price>& estimate) const {
  if (!estimate) return;
  const std::lock_guard lock(spent_m_);
  spent_.estimate[estimate->currency] += estimate->amount;
}

RunPlan::Spent RunPlan::spent() const {
  const std::lock_guard lock(spent_m_);
  return spent_;
}

PlannedAttempt planned_attempt(const RunPlan& plan, qint64 k) {
  PlannedAttempt a;
  if (!plan.items.empty()) {
    const RunRequest::Item& item = plan.items[static_cast<size_t>(k)];
    a.job = item.job;
    a.rep = item.rep;
    a.model = item.model.isEmpty() ? plan.model : item.model;
    a.inputs = item.inputs;
    a.task_id = item.task_id;
    a.recorded = true;
    a.same_seed = item.same_seed;
    a.sent_at = item.sent_at;
    a.marker = item.marker;
    a.result_id = item.result_id;
    a.result_urls = item.result_urls;
    a.result_mode = item.result_mode;
    return a;
  }
  if (plan.table) {
    // The row whose attempts k falls among.
    const auto it = std::upper_bound(plan.table_starts.begin(), plan.table_starts.end(), k);
    const auto r = static_cast<size_t>(it - plan.table_starts.begin()) - 1;
    const TableRow& row = plan.table->rows[r];
    a.job = static_cast<int>(r) + 1;
    a.rep = k - plan.table_starts[r] + 1;
    a.model = plan.model;
    AttemptInputs& in = a.inputs;
    in = row_inputs(row, plan.mode, plan.table->path, plan.mask);
    a.same_seed = row.seed.has_value();
    a.audio_set = row.audio.has_value();
    if (!row.story.isEmpty()) {
      const qint64 takes = row.count.value_or(plan.count);
      if (!plan.drafted_rows.empty() && plan.drafted_rows[r]) {
        // Drafts first; the attempt after them is the final of the one chosen.
        in.draft = a.rep <= takes;
      }
      in.story = StoryPlace{row.story,
                            static_cast<int>(row.shot.value_or(1)),
                            static_cast<int>(takes),
                            static_cast<int>(row.pick.value_or(0)),
                            row.opening,
                            row.keyframe};
      if (const auto n = plan.story_shots.find(row.story); n != plan.story_shots.end())
        in.story.shots = n->second;
      // A shot's files say whose they are: "<故事>_shot02_01_<task>.mp4", and
      // the final of a chosen draft "<故事>_shot02_final_04_<task>.mp4".
      if (in.name.isEmpty())
        in.name = QStringLiteral("%1_shot%2")
                      .arg(story_stem(row.story))
                      .arg(in.story.shot, 2, 10, QLatin1Char('0'));
      if (a.rep > takes) in.name += QStringLiteral("_final");
      if (const auto on = plan.resumed.find(k); on != plan.resumed.end()) {
        a.task_id = on->second.task_id;
        a.sent_at = on->second.sent_at;
        a.marker = on->second.marker;
      }
    }
    return a;
  }
  a.job = static_cast<int>(k / plan.count) + 1;
  a.rep = k % plan.count + 1;
  a.model = plan.model;
  const Job& job = plan.jobs[static_cast<size_t>(a.job - 1)];
  a.inputs.prompt = job.prompt;
  a.inputs.source = job.source_text();
  a.inputs.mask = plan.mask;
  return a;
}

namespace {

// What a table of stories run again takes from the journal's last run: the
// takes it made (a story it joined starts anew, unless the table names the
// takes to go on from), and the shots it left with a task in flight or a
// creation of unknown outcome: those are fetched, or looked for on the
// service, never created again.
void resume_stories(RunPlan& plan, const std::vector<StoryBoard::Node>& nodes,
                    JournalSummary earlier, std::vector<StoryTake>& made) {
  std::set<QString> picking;  // stories whose table names a take
  for (const TableRow& row : plan.table->rows) {
    if (!row.story.isEmpty() && row.pick.value_or(0) > 0) picking.insert(row.story);
  }
  auto anew = [&](const QString& story) {
    return earlier.joined_stories.count(story) && !picking.count(story);
  };
  made = std::move(earlier.story_takes);
  std::erase_if(made, [&](const StoryTake& t) { return anew(t.story); });
  for (const StoryBoard::Node& n : nodes) {
    const StoryPlace& place = n.inputs.story;
    if (place.story.isEmpty() || anew(place.story)) continue;
    for (const RetryItem& r : earlier.retry) {
      const StoryPlace& was = r.inputs.story;
      if (r.task_id.isEmpty() && r.sent_at <= 0) continue;
      if (was.story != place.story || was.shot != place.shot || r.rep != n.take ||
          r.inputs.prompt != n.inputs.prompt)
        continue;
      plan.resumed[n.k] = {r.task_id, r.task_id.isEmpty() ? r.sent_at : 0,
                           r.task_id.isEmpty() ? r.marker : QString()};
      break;
    }
  }
  plan.know_tasks(std::move(earlier.known_tasks));
}

qsizetype code_points(const QString& text) {
  qsizetype n = text.size();
  for (const QChar c : text) n -= c.isLowSurrogate() ? 1 : 0;
  return n;
}

// Why one attempt's inputs are not sent; empty when they fit.
QString oversized(const AttemptInputs& in) {
  const std::pair<const QString*, const char*> prompts[] = {
      {&in.prompt, QT_TRID_NOOP("提示词过长（%1 个字符，上限 %2）")},
      {&in.negative_prompt, QT_TRID_NOOP("负面提示词过长（%1 个字符，上限 %2）")},
      {&in.story.keyframe, QT_TRID_NOOP("关键帧提示词过长（%1 个字符，上限 %2）")},
  };
  for (const auto& [text, why] : prompts) {
    if (text->size() <= kMaxPromptChars) continue;
    const qsizetype n = code_points(*text);
    if (n > kMaxPromptChars) return tx(why).arg(n).arg(kMaxPromptChars);
  }
  qsizetype total = 0;
  for (const QString* text : {&in.prompt,
                              &in.source,
                              &in.mask,
                              &in.negative_prompt,
                              &in.size,
                              &in.ratio,
                              &in.resolution,
                              &in.duration,
                              &in.extra_json,
                              &in.name,
                              &in.table,
                              &in.output_format,
                              &in.optimize_mode,
                              &in.task_type,
                              &in.draft_task,
                              &in.story.story,
                              &in.story.opening,
                              &in.story.keyframe,
                              &in.prompt_template,
                              &in.grid.model})
    total += text->size();
  for (const QStringList* list : {&in.images, &in.roles, &in.template_values, &in.grid.labels}) {
    for (const QString& text : *list) total += text.size() + 1;
  }
  if (total > kMaxInputsChars)
    return tx("输入过长（共 %1 个字符，上限 %2）").arg(total).arg(kMaxInputsChars);
  return {};
}

}  // namespace

QString oversized_inputs(const RunPlan& plan, const AttemptInputs* settings) {
  constexpr qsizetype kShown = 30;
  QStringList problems;
  qint64 count = 0;
  auto note = [&](const QString& where, const QString& why) {
    if (why.isEmpty()) return;
    if (++count <= kShown) problems << where + why;
  };
  if (plan.items.empty() && settings) note(tx("设置："), oversized(*settings));
  if (!plan.items.empty()) {
    for (size_t i = 0; i < plan.items.size(); ++i) {
      const RunRequest::Item& item = plan.items[i];
      if (!item.task_id.isEmpty()) continue;
      note(tx("第 %1 项：").arg(i + 1), oversized(item.inputs));
    }
  } else if (plan.table) {
    for (size_t r = 0; r < plan.table->rows.size() && r < plan.table_starts.size(); ++r) {
      note(tx("第 %1 行：").arg(plan.table->rows[r].row),
           oversized(planned_attempt(plan, plan.table_starts[r]).inputs));
    }
  } else {
    for (size_t j = 0; j < plan.jobs.size(); ++j) {
      const Job& job = plan.jobs[j];
      // Most jobs are short: told apart without a copy of their inputs.
      if (job.prompt.size() <= kMaxPromptChars &&
          job.prompt.size() + job.source.size() + plan.mask.size() <= kMaxInputsChars)
        continue;
      AttemptInputs in;
      in.prompt = job.prompt;
      in.source = job.source_text();
      in.mask = plan.mask;
      note(tx("第 %1 条：").arg(j + 1), oversized(in));
    }
  }
  if (count == 0) return {};
  QString text = tx("%1 项的输入过长，未发送任何请求：").arg(count) + u'\n' + problems.join(u'\n');
  if (count > problems.size()) text += u'\n' + tx("……另有 %1 项").arg(count - problems.size());
  return text;
}

namespace {

// A run whose attempts hold shots of stories goes by a board; the takes made
// before are named by their files in the output folder.
void make_story_board(RunPlan& plan, const RunRequest& request) {
  if (!(plan.table && plan.table->stories()) &&
      std::none_of(plan.items.begin(), plan.items.end(),
                   [](const RunRequest::Item& i) { return !i.inputs.story.story.isEmpty(); }))
    return;
  std::vector<StoryBoard::Node> nodes;
  nodes.reserve(static_cast<size_t>(plan.total));
  for (qint64 k = 0; k < plan.total; ++k) {
    PlannedAttempt a = planned_attempt(plan, k);
    const bool final = !a.inputs.story.story.isEmpty() && a.rep > a.inputs.story.takes;
    // A shot of the table opens on what the story gives it; a retried one
    // keeps the image it opened on, for when its previous shot is unknown.
    if (!a.recorded && a.inputs.story.opening == kOpeningPrevious) a.inputs.source.clear();
    nodes.push_back({k, std::move(a.inputs), static_cast<int>(a.rep), final});
  }
  std::vector<StoryTake> made = request.story_takes;
  if (request.kind == QStringLiteral("batch")) {
    // A table run again goes on from where its last run left its stories.
    try {
      resume_stories(plan, nodes, read_journal(plan.outdir), made);
    } catch (const std::exception&) {
      made.clear();  // an unreadable journal: everything is made anew
      plan.resumed.clear();
    }
  }
  const QDir folder(plan.outdir);
  for (StoryTake& t : made) {
    // Names the journal gives: files of this folder, never paths elsewhere.
    auto inside = [&](const QString& name) {
      const QString base = QFileInfo(name).fileName();
      return base.isEmpty() ? QString() : folder.filePath(base);
    };
    t.file = inside(t.file);
    t.last_frame = inside(t.last_frame);
  }
  plan.board = std::make_shared<StoryBoard>(
      std::move(nodes), made,
      StoryBoard::Options{request.wait_for_picks, request.stop_after_drafts});
  plan.keyframe_model =
      normalize_model_for_site(MODE_IMAGE, default_model(MODE_IMAGE), plan.base_url);
}

}  // namespace

namespace {

// A model announced to go, or near its date: said once a run, for the run's
// model and every other model its attempts name.
QStringList retirement_lines(const RunPlan& plan) {
  QStringList models{plan.model};
  for (const RunRequest::Item& item : plan.items)
    if (!item.model.isEmpty()) models << item.model;
  QStringList lines;
  for (const QString& model : models) {
    const ModelRules* rules = model_rules(model);
    if (!rules) continue;
    const QString line = retirement_warning(*rules, QDate::currentDate());
    if (!line.isEmpty() && !lines.contains(line)) lines << line;
  }
  return lines;
}

}  // namespace

std::unique_ptr<RunPlan> make_run_plan(RunRequest& request, const Form& form,
                                       const std::map<QString, QString>& stand_ins,
                                       const QString& prices_path, QStringList& log) {
  const bool batch = request.kind == QStringLiteral("batch");
  auto owned = std::make_unique<RunPlan>();
  RunPlan& plan = *owned;
  QString typed_model;
  try {
    plan.mode = batch ? form.var_mode.text() : request.mode;
    plan.outdir = output_folder(form.var_outdir.text());
    make_dirs(plan.outdir);
    if (const int left = remove_stale_temporaries(plan.outdir); left > 0)
      log << tx("已清理 %1 个中断的下载留下的临时文件").arg(left);
    plan.name_template = form.var_name_template.text().trimmed();
    if (batch) {
      plan.base_url = norm_base_url(form.var_base_url.text());
      typed_model = form.var_model.text().trimmed();
      plan.model = normalize_model_for_site(plan.mode, typed_model, plan.base_url);
      plan.count = std::max<qint64>(1, form.var_count.to_int());
      if (plan.mode == MODE_EDIT) plan.mask = form.var_edit_mask.text().trimmed();
    } else {
      // The attempts go where and to what they went the first time.
      plan.base_url = request.base_url;
      plan.model = typed_model = request.model;
      plan.count = std::max<qint64>(1, request.count);
    }
  } catch (const std::exception& e) {
    // Nothing was attempted: say why.
    log << tx("任务未能开始：") + error_message(e);
    return nullptr;
  }
  plan.kind = request.kind;
  plan.run_id = new_run_id();
  plan.started = journal_time(local_now());
  // A recovery fetches what was billed already: no cap stops it.
  if (plan.kind != QStringLiteral("recover"))
    plan.max_cost = parse_max_cost(form.var_max_cost.text()).value_or(0);
  LoadedPrices prices = load_prices(prices_path);
  plan.prices = std::move(prices.table);
  if (!prices.error.isEmpty()) log << prices.error;
  plan.n = batch ? static_cast<int>(request.jobs.size()) : std::max(1, request.jobs_total);
  plan.total =
      batch ? static_cast<qint64>(plan.n) * plan.count : static_cast<qint64>(request.items.size());
  plan.jobs = std::move(request.jobs);
  plan.items = std::move(request.items);
  plan.know_tasks(std::move(request.known_tasks));
  if (request.table) {
    // Each row its own count, the form's where the row names none.
    plan.table = std::move(request.table);
    // A shot's takes are drafts when there is a choice to make cheaply: its
    // final follows from the one chosen.
    const ModelRules* rules = plan.mode == MODE_VIDEO ? model_rules(plan.model) : nullptr;
    const bool drafts = rules && rules->video.draft;
    qint64 next = 0;
    for (const TableRow& row : plan.table->rows) {
      if (!row.story.isEmpty()) ++plan.story_shots[row.story];
      plan.table_starts.push_back(next);
      const qint64 takes = row.count.value_or(plan.count);
      const bool drafted = drafts && !row.story.isEmpty() && row.draft_task.isEmpty() &&
                           row.draft.value_or(true) && (takes > 1 || request.stop_after_drafts);
      plan.drafted_rows.push_back(drafted ? 1 : 0);
      // Drafts only: the finals are for a later run of the table.
      next += takes + (drafted && !request.stop_after_drafts ? 1 : 0);
    }
    plan.total = next;
  }

  if (plan.mode == MODE_VIDEO) make_story_board(plan, request);

  if (batch) {
    // One substitution for all four: a "%3" in a model id stays as typed.
    if (plan.table) {
      log.append(tx("开始任务：模式=%1，模型=%2，任务表 %3，共 %4，%5")
                     .arg(tx(plan.mode), tx(format_model_display(typed_model)), plan.table->path,
                          txn("%1 行", plan.n), txn("%1 次", plan.total)));
    } else {
      log.append(tx("开始任务：模式=%1，模型=%2，共 %3，每条 %4")
                     .arg(tx(plan.mode), tx(format_model_display(typed_model)),
                          txn("%1 条", plan.n), txn("%1 次", plan.count)));
    }
    log.append(tx("Base URL：") + plan.base_url);
    if (plan.model != typed_model) {
      log.append(tx("模型别名自动映射：%1 -> %2（按当前站点）").arg(typed_model, plan.model));
    }
    // The site lists this model only under another date: send the id it lists.
    if (auto it = stand_ins.find(plan.model.toLower()); it != stand_ins.end())
      plan.model = it->second;
    if (const QString hint = precheck_model_before_run(plan.mode, plan.model); !hint.isEmpty())
      log.append(hint);
    log += retirement_lines(plan);
  } else if (plan.kind == QStringLiteral("retry") || plan.kind == QStringLiteral("rerun")) {
    log.append((plan.kind == QStringLiteral("retry")
                    ? tx("开始重试失败项：模式=%1，模型=%2，共 %3 项")
                    : tx("开始用相同设置再生成：模式=%1，模型=%2，共 %3 项"))
                   .arg(tx(plan.mode), tx(format_model_display(typed_model)),
                        QString::number(plan.total)));
    log.append(tx("Base URL：") + plan.base_url);
    log += retirement_lines(plan);
  } else if (plan.kind == QStringLiteral("grid")) {
    log.append(tx("开始对比：模式=%1，共 %2 格，%3 次")
                   .arg(tx(plan.mode), QString::number(plan.n), QString::number(plan.total)));
    log.append(tx("Base URL：") + plan.base_url);
  } else {
    log.append(tx("开始找回视频：共 %1 个任务").arg(plan.total));
  }
  return owned;
}

}  // namespace lumitrel
