// A comparison: the same jobs across axes (models, sizes, seeds, durations,
// ratios, resolutions, guidance, a template's slots), one cell each
// combination, every cell checked against its own model before anything is
// sent.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "engine/form/job.h"
#include "engine/form/live_settings.h"
#include "engine/inputs/prompt_template.h"
#include "engine/records/journal.h"

namespace lumitrel {

// The settings an axis may run over; any other key names a template's slot.
inline const QStringList kGridSettingAxes = {
    QStringLiteral("model"),    QStringLiteral("size"),  QStringLiteral("seed"),
    QStringLiteral("duration"), QStringLiteral("ratio"), QStringLiteral("resolution"),
    QStringLiteral("guidance")};

struct GridAxis {
  QString key;  // one of kGridSettingAxes, or a slot's name
  QStringList values;
};
// "model=a,b" (also "，" or "|" between values) a spec; throws ArkError naming one that cannot be
// read.
std::vector<GridAxis> parse_axes(const QStringList& specs);

// One cell: a job's prompt filled, and its value on each axis.
struct GridCell {
  int job = 0;  // the job it fills (1-based)
  QString prompt, prompt_template;
  QStringList template_values;  // "颜色=红"
  QStringList labels;  // the cell's place: "model=…", "颜色=红" …, in the grid's axes' order
  QString model, size, duration, ratio, resolution;  // empty: the form's
  std::optional<qint64> seed;
  std::optional<double> guidance;
};

struct Grid {
  QStringList axes;  // the axes' names in order: the settings', then the slots'
  std::vector<GridCell> cells;
};

// The most bytes (UTF-8) of prompt text a comparison's cells hold together.
inline constexpr qint64 kMaxGridPromptBytes = qint64{128} << 20;

// The cells of `jobs` across `axes` and the slots of their prompts (filled
// from `vars`). `model`: the form's model, the cells' unless an axis names
// theirs. Throws ArkError for a slot with no values, an axis that names
// neither a setting nor a slot, a value an axis cannot take, more than
// `most` cells, or more than kMaxGridPromptBytes of prompts in them.
Grid make_grid(const std::vector<Job>& jobs, const std::map<QString, QStringList>& vars,
               FillMode mode, const std::vector<GridAxis>& axes, const QString& model,
               qint64 most = 100000);

// Every cell a model would refuse, one line each ("第 3 格（model=…，size=1K）：尺寸 1K
// 不适用于 …"); nothing: every cell can run. `mode`: what the run makes.
QStringList check_grid(const Grid& grid, const QString& mode);

// The form's settings of a mode as they stand, never failing: for the run's
// journal line, and the base of every cell of a comparison.
AttemptInputs form_settings(const LiveSettings& live, const QString& mode, const QString& model);

// A comparison of the form's jobs as the form asks for it (its variables,
// "逐行对应" and axes), each cell's inputs whole; none when the form asks for
// none (no axis, no variable and no inline slot). Throws ArkError for a slot
// without values or an axis that cannot be read; `problems` gets every cell
// a model would refuse.
// The form's axes as typed (a line each, or ";" between them); throws ArkError.
// None, like the variables below, while the form's comparison is closed.
std::vector<GridAxis> grid_axes_of(const Form& form);
// The variables' and the axes' text a run uses: empty while closed.
QString grid_vars_text(const Form& form);
QString grid_axes_text(const Form& form);

struct GridRun {
  Grid grid;
  std::vector<AttemptInputs> inputs;  // a cell each; the cell's model in inputs.grid.model
  std::vector<qint64> repetitions;    // a cell each: its job's own count; 0: the form's
};
// `own`: each job's own inputs (a task table's row), laid over the form's
// where they say something; `counts`: each job's own count (0: the form's).
std::optional<GridRun> grid_run(const Form& form, const std::vector<Job>& jobs,
                                QStringList& problems,
                                const std::vector<AttemptInputs>* own = nullptr,
                                const std::vector<qint64>* counts = nullptr);

// Whether the form compares models: a table is then checked cell by cell, not at the form's model.
bool has_model_axis(const Form& form);
// A checked task table's rows across the form's axes, each with its own
// settings and count; none when the form names no axis.
struct TaskTable;
std::optional<GridRun> table_grid_run(const Form& form, const TaskTable& table,
                                      QStringList& problems);
// Every attempt of a comparison: each cell its job's count of times, else `count`.
std::vector<AttemptInputs> grid_attempts(const GridRun& run, qint64 count);

}  // namespace lumitrel
