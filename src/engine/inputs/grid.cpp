/*
 * Expands the form's jobs into the cells of a comparison and gives each cell the full inputs its
 * attempts are sent with. grid_run leads: it reads variables and axes from the form, has make_grid
 * build the cells, lays settings over one another for each, and ends with check_grid, which
 * collects refusals as text instead of throwing. table_grid_run enters the same path with a task
 * table's rows, and grid_attempts later repeats the cells. Cells point back to their job by a
 * 1-based number, so the lists of jobs, own inputs and counts must run in parallel.
 */
#include "engine/inputs/grid.h"
#include "catalogue/tx.h"

#include <QRegularExpression>
#include <algorithm>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/form/form.h"
#include "engine/form/model_choices.h"
#include "engine/inputs/task_table.h"

namespace lumitrel {

namespace {

// A named slot with no variable at all is refused as one that the variables
// given leave out is: it is never sent as written.
void refuse_unfilled_slots(const QString& prompt) {
  if (!prompt.contains(u'{')) return;
  // Only a name as people write a variable's: a prompt that quotes JSON or
  // code ("{\"a\": 1}") with no variables at all goes as written.
  static const QRegularExpression name_like(QStringLiteral("^[\\p{L}\\p{N}_-]+$"));
  // Values written inside the slot itself count as values, so only a bare name is refused.
  for (const TemplateSlot& s : template_slots(prompt)) {
    if (s.inline_values.isEmpty() && name_like.match(s.name).hasMatch())
      throw ArkError(tx("提示词模板的变量“%1”没有值").arg(cut_text(s.name, 40)));
  }
}

}  // namespace

std::vector<GridAxis> parse_axes(const QStringList& specs) {
  std::vector<GridAxis> axes;
  static const QRegularExpression between(QStringLiteral("[,，|]"));
  for (const QString& raw : specs) {
    const QString spec = raw.trimmed();
    if (spec.isEmpty()) continue;
    const qsizetype eq = spec.indexOf(u'=');
    // Without "=" (eq is -1) or with nothing before it (eq is 0) the key stays empty, and the
    // check below refuses the spec.
    GridAxis axis{eq > 0 ? spec.left(eq).trimmed() : QString(), {}};
    // Only the first "=" divides, so a value may hold another one. Empty pieces are dropped:
    // "size=1K,,2K" gives two values.
    for (const QString& v : spec.mid(eq + 1).split(between)) {
      if (!v.trimmed().isEmpty()) axis.values << v.trimmed();
    }
    if (axis.key.isEmpty() || axis.values.isEmpty())
      throw ArkError(tx("对比轴应写作“model=a,b”：") + cut_text(spec, 60));
    // Two setting axes of one key would multiply the cells while both wrote the same field, and a
    // second slot axis would replace the first one's values.
    for (const GridAxis& a : axes) {
      if (a.key == axis.key) throw ArkError(tx("对比轴重复：") + axis.key);
    }
    // make_grid converts these two without looking at the outcome, so text that is no number has
    // to be refused here. A seed must also lie in -1 to 4294967295 and have no point: "1.0" is
    // refused.
    if (axis.key == QStringLiteral("seed") || axis.key == QStringLiteral("guidance")) {
      for (const QString& v : axis.values) {
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (!ok || (axis.key == QStringLiteral("seed") &&
                    (n < -1 || n > 4294967295.0 || v.contains(u'.'))))
          throw ArkError(tx("对比轴 %1 的值 %2 不是数字").arg(axis.key, cut_text(v, 20)));
      }
    }
    axes.push_back(std::move(axis));
  }
  return axes;
}

// Works in two passes: the first only counts cells and bytes and throws when they pass a limit,
// the second fills the prompts. Cells come out by job, then by filling, then by setting axes with
// the last axis changing fastest.
Grid make_grid(const std::vector<Job>& jobs, const std::map<QString, QStringList>& vars,
               FillMode mode, const std::vector<GridAxis>& axes, const QString& model,
               qint64 most) {
  Grid grid;
  // Setting axes first, then slot axes; a slot axis is a variable too.
  std::vector<const GridAxis*> settings;
  std::map<QString, QStringList> all_vars = vars;
  for (const GridAxis& a : axes) {
    if (kGridSettingAxes.contains(a.key)) {
      settings.push_back(&a);
      grid.axes << a.key;
    } else {
      // An axis replaces the values of a variable with the same name.
      all_vars[a.key] = a.values;
    }
  }
  // Starts at 1 so that a job without setting axes still gives one cell per filling. Capped at one
  // past the limit: with `most` at 100000, two axes of 400 values give 100001, not 160000, which
  // is still enough to be refused.
  qint64 product = 1;
  for (const GridAxis* a : settings)
    product = std::min<qint64>(product * a->values.size(), most + 1);  // past it: refused below
  // An axis that is no setting names a slot: one that no prompt has would
  // be dropped without a word.
  for (const GridAxis& a : axes) {
    if (kGridSettingAxes.contains(a.key)) continue;
    // One prompt with the slot is enough; the others need not have it.
    const bool used = std::any_of(jobs.begin(), jobs.end(), [&](const Job& job) {
      if (!job.prompt.contains(u'{')) return false;
      const std::vector<TemplateSlot> slots = template_slots(job.prompt);
      return std::any_of(slots.begin(), slots.end(),
                         [&](const TemplateSlot& s) { return s.name == a.key; });
    });
    if (!used) {
      throw ArkError(
          tx("对比轴“%1”既不是可对比的设置（%2），也不是提示词中的变量 {%3}")
              .arg(cut_text(a.key, 40), kGridSettingAxes.join(tx("、")), cut_text(a.key, 40)));
    }
  }
  // The prompts' bytes as well as the cells: a long template filled many
  // times is counted before one filling is made.
  static constexpr qint64 kFar = qint64{1} << 60;
  qint64 cells = 0, bytes = 0;
  for (const Job& job : jobs) {
    const bool filled = is_template(job.prompt, all_vars);
    if (!filled) refuse_unfilled_slots(job.prompt);
    const qint64 n = filled ? template_count(job.prompt, all_vars, mode) : 1;
    // Bounding n first keeps the product below small: at the default limit it is at most 100000 *
    // 100001, far inside 64 bits.
    if (n > most) throw ArkError(tx("提示词模板组合过多：%1 条（最多 %2 条）").arg(n).arg(most));
    cells = std::min(most + 1, cells + n * product);
    if (cells > most) throw ArkError(tx("对比的格子过多（最多 %1 格）").arg(most));
    const qint64 b = filled ? template_bytes(job.prompt, all_vars, mode) : utf8_size(job.prompt);
    // Dividing before multiplying avoids overflow. Both terms stay at or below kFar, so their sum
    // fits too. parse_axes refuses an axis without values, so with its axes product is at least 1
    // and the division never meets zero.
    bytes = std::min(kFar, bytes + (b > kFar / product ? kFar : b * product));
  }
  // A grid can pass the cell limit and still fail here: 20000 cells of 10000 bytes make 200000000,
  // over the 134217728 allowed.
  if (bytes > kMaxGridPromptBytes) {
    throw ArkError(tx("对比展开后的提示词共约 %1 MB，超过上限 %2 MB：请减少格子或缩短提示词")
                       .arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 0)
                       .arg(kMaxGridPromptBytes >> 20));
  }
  for (size_t j = 0; j < jobs.size(); ++j) {
    const QString& text = jobs[j].prompt;
    const bool filled = is_template(text, all_vars);
    const std::vector<FilledPrompt> prompts =
        filled ? fill_template(text, all_vars, mode, most)
               : std::vector<FilledPrompt>{FilledPrompt{text, {}}};
    if (filled) {
      for (const TemplateSlot& s : template_slots(text)) {
        if (!grid.axes.contains(s.name)) grid.axes << s.name;
      }
    }
    // Counted again from the fillings really made, before their cells are added.
    if (static_cast<qint64>(grid.cells.size()) + static_cast<qint64>(prompts.size()) * product >
        most)
      throw ArkError(tx("对比的格子过多（最多 %1 格）").arg(most));
    for (const FilledPrompt& p : prompts) {
      for (qint64 k = 0; k < product; ++k) {
        GridCell cell;
        cell.job = static_cast<int>(j) + 1;
        cell.prompt = p.prompt;
        if (filled) {
          cell.prompt_template = text;
          cell.template_values = p.values;
        }
        cell.model = model;
        qint64 rest = k;
        QStringList labels;
        // Reads k as a number with one digit per axis, last axis lowest. With model=a,b and
        // size=1K,2K,4K, k = 4 gives size 4 % 3 = 1 (2K), leaves 1, and gives model b. Walking
        // backwards, prepend puts the labels back in the axes' order.
        for (size_t s = settings.size(); s-- > 0;) {
          const GridAxis& a = *settings[s];
          const QString& v = a.values[rest % a.values.size()];
          rest /= a.values.size();
          labels.prepend(a.key + u'=' + v);
          if (a.key == QStringLiteral("model")) cell.model = v;
          if (a.key == QStringLiteral("size")) cell.size = v;
          if (a.key == QStringLiteral("duration")) cell.duration = v;
          if (a.key == QStringLiteral("ratio")) cell.ratio = v;
          if (a.key == QStringLiteral("resolution")) cell.resolution = v;
          // Seed and guidance are optionals, so an axis value of 0 still counts as given; the text
          // fields use the empty string for "not given".
          if (a.key == QStringLiteral("seed")) cell.seed = v.toLongLong();
          if (a.key == QStringLiteral("guidance")) cell.guidance = v.toDouble();
        }
        cell.labels = labels + p.values;
        grid.cells.push_back(std::move(cell));
      }
    }
  }
  return grid;
}

QStringList check_grid(const Grid& grid, const QString& mode) {
  QStringList problems;
  // Keyed by model and "what=value"; an empty text records that the model takes the value. A
  // thousand seeds across two image sizes on one model ask size_refusal twice.
  std::map<std::pair<QString, QString>, QString> seen;  // a grid repeats few pairs
  for (size_t i = 0; i < grid.cells.size(); ++i) {
    const GridCell& c = grid.cells[i];
    const ModelRules* rules = model_rules(c.model);
    if (!rules) continue;  // a model the table does not know is sent as typed
    QStringList whys;
    auto check = [&](const QString& what, const QString& value, auto refusal) {
      if (value.isEmpty()) return;
      // Only a new pair runs the refusal, but each cell that has the pair gets the stored reason.
      auto [it, fresh] = seen.try_emplace({c.model, what + u'=' + value});
      if (fresh) it->second = refusal(*rules, value);
      if (!it->second.isEmpty()) whys << it->second;
    };
    if (mode == MODE_VIDEO) {
      check(QStringLiteral("duration"), c.duration, duration_refusal);
      check(QStringLiteral("ratio"), c.ratio, ratio_refusal);
      check(QStringLiteral("resolution"), c.resolution, resolution_refusal);
    } else if (mode == MODE_IMAGE) {
      check(QStringLiteral("size"), c.size, size_refusal);
    }
    if (!whys.isEmpty()) {
      problems
          << tx("第 %1 格（%2）：%3").arg(i + 1).arg(c.labels.join(tx("，")), whys.join(tx("；")));
    }
  }
  return problems;
}

// The model matters to the group size and the audio choice, so a comparison has to call this for
// each cell with that cell's model.
AttemptInputs form_settings(const LiveSettings& live, const QString& mode, const QString& model) {
  AttemptInputs in;
  auto real = [](const FormValue& v) {
    // Starts at 0 so that there is a value even where parse_real writes none.
    double d = 0;
    FormValue::parse_real(v.text(), d);
    return d;
  };
  in.watermark = live.wm.flag();
  if (mode == MODE_EDIT) {
    in.negative_prompt = live.edit_neg.text().trimmed();
    // The form's image size plays no part in this mode; in grid_run a row's or an axis's size may
    // still replace this.
    in.size = QStringLiteral("adaptive");
    in.strength = real(live.edit_strength);
    in.extra_json = live.edit_extra_json.text();
  } else if (mode == MODE_IMAGE) {
    in.negative_prompt = live.img_neg.text().trimmed();
    in.size = live.img_size.text().trimmed();
    in.guidance_scale = real(live.img_gs);
    in.max_images = group_size(model, live);
    in.extra_json = live.img_extra_json.text();
  } else {
    in.ratio = live.video_ratio.text().trimmed();
    in.resolution = live.video_res.text().trimmed();
    in.duration = live.video_duration.text().trimmed();
    in.audio = audio_wanted(model, live);
    in.flex_expires_after = flex_expires_after(live);
    in.extra_json = live.video_extra_json.text();
  }
  return in;
}

namespace {

// A line each, or ";" between them as the window's one-line boxes take them.
const QRegularExpression& spec_separators() {
  // Commas are left out because they divide the values within one axis.
  static const QRegularExpression specs(QStringLiteral("[\n;；]"));
  return specs;
}

// `value` where it says something.
void take_given(QString& field, const QString& value) {
  // An empty value never clears a field, so a table row cannot blank out what the form says.
  if (!value.isEmpty()) field = value;
}

// What a job's own inputs say, laid over the form's.
void lay_over(AttemptInputs& in, const AttemptInputs& own) {
  const auto text = take_given;
  text(in.negative_prompt, own.negative_prompt);
  text(in.size, own.size);
  text(in.ratio, own.ratio);
  text(in.resolution, own.resolution);
  text(in.duration, own.duration);
  text(in.mask, own.mask);
  text(in.output_format, own.output_format);
  text(in.task_type, own.task_type);
  text(in.draft_task, own.draft_task);
  // From here to the table row, and for the template below, the job's value replaces the old one
  // even when empty. Images and roles must be replaced together, since they are filled pairwise;
  // the form's reference links give way to the row's.
  in.source = own.source;
  in.images = own.images;
  in.roles = own.roles;
  in.name = own.name;
  in.table = own.table;
  in.table_row = own.table_row;
  // A row can turn draft on but not off.
  in.draft = in.draft || own.draft;
  if (own.seed) in.seed = own.seed;
  // A negative priority means none was given; 0 is a real one.
  if (own.priority >= 0) in.priority = own.priority;
  in.prompt_template = own.prompt_template;
  in.template_values = own.template_values;
}

}  // namespace

QString grid_vars_text(const Form& form) {
  return form.var_grid_closed.flag() ? QString() : form.var_prompt_vars.text();
}

QString grid_axes_text(const Form& form) {
  return form.var_grid_closed.flag() ? QString() : form.var_grid_axes.text();
}

std::vector<GridAxis> grid_axes_of(const Form& form) {
  // Empty text or a trailing ";" gives blank specs, which parse_axes skips.
  return parse_axes(grid_axes_text(form).split(spec_separators()));
}

bool has_model_axis(const Form& form) {
  const std::vector<GridAxis> axes = grid_axes_of(form);
  return std::any_of(axes.begin(), axes.end(),
                     [](const GridAxis& a) { return a.key == QStringLiteral("model"); });
}

std::optional<GridRun> table_grid_run(const Form& form, const TaskTable& table,
                                      QStringList& problems) {
  // Variables alone do not make a comparison of a table; `problems` is left untouched here.
  if (grid_axes_text(form).trimmed().isEmpty() || table.stories()) return std::nullopt;
  const QString mode = form.var_mode.text();
  std::vector<Job> jobs;
  std::vector<AttemptInputs> own;
  std::vector<qint64> counts;
  table_jobs(table, mode, mode == MODE_EDIT ? form.var_edit_mask.text().trimmed() : QString(), jobs,
             own, counts);
  return grid_run(form, jobs, problems, &own, &counts);
}

std::vector<AttemptInputs> grid_attempts(const GridRun& run, qint64 count) {
  std::vector<AttemptInputs> out;
  for (size_t c = 0; c < run.inputs.size(); ++c) {
    // Zero, or no entry, falls back to `count`: repetitions {0, 3} with a count of 2 give five
    // attempts, those of one cell side by side.
    const qint64 reps =
        c < run.repetitions.size() && run.repetitions[c] > 0 ? run.repetitions[c] : count;
    for (qint64 r = 0; r < reps; ++r) out.push_back(run.inputs[c]);
  }
  return out;
}

std::optional<GridRun> grid_run(const Form& form, const std::vector<Job>& jobs,
                                QStringList& problems, const std::vector<AttemptInputs>* own,
                                const std::vector<qint64>* counts) {
  const std::map<QString, QStringList> vars =
      parse_vars(grid_vars_text(form).split(spec_separators()), QString());
  const std::vector<GridAxis> axes = grid_axes_of(form);
  const bool inline_slots = std::any_of(jobs.begin(), jobs.end(), [](const Job& j) {
    return j.prompt.contains(u'|') && is_template(j.prompt, {});
  });
  // No comparison, yet the prompts are still checked, so a bare slot is refused on this path as
  // well.
  if (vars.empty() && axes.empty() && !inline_slots) {
    for (const Job& job : jobs) refuse_unfilled_slots(job.prompt);
    return std::nullopt;
  }
  const QString mode = form.var_mode.text();
  const QString base_url = norm_base_url(form.var_base_url.text());
  const QString model = normalize_model_for_site(mode, form.var_model.text().trimmed(), base_url);
  GridRun run;
  run.grid = make_grid(
      jobs, vars, form.var_vars_in_step.flag() ? FillMode::InStep : FillMode::Cross, axes, model);
  const LiveSettings live(form);
  run.inputs.reserve(run.grid.cells.size());
  for (size_t i = 0; i < run.grid.cells.size(); ++i) {
    GridCell& c = run.grid.cells[i];
    // An axis gives the model as typed, so it is normalized before form_settings and the size
    // rules use it. The labels keep the typed name.
    c.model = normalize_model_for_site(mode, c.model, base_url);
    AttemptInputs in = form_settings(live, mode, c.model);
    const Job& job = jobs[static_cast<size_t>(c.job - 1)];
    if (mode == MODE_EDIT) in.mask = form.var_edit_mask.text().trimmed();
    in.source = job.source_text();
    if (mode == MODE_VIDEO) {
      // What a video attempt of the form's lists reads from the form when it
      // begins, a cell takes now: its inputs are whole.
      for (const QString& link : media_links(form.var_video_ref_videos.text())) {
        in.images << link;
        in.roles << kRoleReferenceVideo;
      }
      for (const QString& link : media_links(form.var_video_ref_audios.text())) {
        in.images << link;
        in.roles << kRoleReferenceAudio;
      }
      in.task_type = form.var_video_task_type.text().trimmed().toLower();
      in.draft = form.var_video_draft.flag();
      // Typed numbers are brought into 0 to 9: 12 becomes 9. Text that is no number reads as 0,
      // and an empty box leaves the default.
      if (const QString p = form.var_video_priority.text().trimmed(); !p.isEmpty())
        in.priority = std::clamp(p.toInt(), 0, 9);
    }
    // The order decides who wins: the form first, then the job's own row, then the cell's axes
    // below.
    if (own) lay_over(in, (*own)[static_cast<size_t>(c.job - 1)]);
    run.repetitions.push_back(counts ? (*counts)[static_cast<size_t>(c.job - 1)] : 0);
    in.prompt = c.prompt;
    // A cell's own value where its axis gives one; the form's otherwise, so
    // that every cell is checked against its own model as it will be sent.
    const auto axis = take_given;
    axis(in.size, c.size);
    axis(in.duration, c.duration);
    axis(in.ratio, c.ratio);
    axis(in.resolution, c.resolution);
    if (c.guidance) in.guidance_scale = *c.guidance;
    if (c.seed) in.seed = c.seed;  // a seed axis; else the row's own, if any
    // Must follow the axes, since it needs the cell's final model and size.
    if (mode == MODE_IMAGE) in.size = request_size(mode, c.model, in.size);
    // Written back because check_grid reads the cells, not the inputs.
    c.size = mode == MODE_IMAGE ? in.size : QString();
    if (mode == MODE_VIDEO) {
      c.duration = in.duration;
      c.ratio = in.ratio;
      c.resolution = in.resolution;
    }
    // A prompt that was not filled here keeps the template its row brought along.
    if (!c.prompt_template.isEmpty()) {
      in.prompt_template = c.prompt_template;
      in.template_values = c.template_values;
    }
    // A table's rows stand apart on the grid by their row.
    QStringList labels = c.labels;
    if (own && in.table_row > 0) labels << tx("行=%1").arg(in.table_row);
    // Numbered from 1, as check_grid's lines are.
    in.grid = GridPlace{static_cast<int>(i) + 1, labels, c.model};
    run.inputs.push_back(std::move(in));
  }
  // Replaces whatever `problems` held, and has to wait until each cell has its final values.
  problems = check_grid(run.grid, mode);
  return run;
}

}  // namespace lumitrel
