// A batch as a table: a CSV file (as Excel and WPS save it) whose header
// names the columns, in Chinese or English, and whose every row is one job
// with its own images and settings. Read and checked before anything is sent.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lumitrel {

struct Form;

// The columns, by the id the English header uses.
namespace table_column {
inline const QString kPrompt = QStringLiteral("prompt");
inline const QString kNegative = QStringLiteral("negative_prompt");
inline const QString kImages = QStringLiteral("images");
inline const QString kRoles = QStringLiteral("roles");
inline const QString kSize = QStringLiteral("size");
inline const QString kRatio = QStringLiteral("ratio");
inline const QString kResolution = QStringLiteral("resolution");
inline const QString kDuration = QStringLiteral("duration");
inline const QString kSeed = QStringLiteral("seed");
inline const QString kCount = QStringLiteral("count");
inline const QString kAudio = QStringLiteral("audio");
inline const QString kName = QStringLiteral("name");
inline const QString kOutputFormat = QStringLiteral("output_format");
inline const QString kTaskType = QStringLiteral("task_type");
inline const QString kDraft = QStringLiteral("draft");
inline const QString kDraftTask = QStringLiteral("draft_task");
inline const QString kPriority = QStringLiteral("priority");
inline const QString kStory = QStringLiteral("story");
inline const QString kShot = QStringLiteral("shot");
inline const QString kTakes = QStringLiteral("takes");
inline const QString kPick = QStringLiteral("pick");
}  // namespace table_column

// Video image roles as the service names them.
inline const QString kRoleFirst = QStringLiteral("first_frame");
inline const QString kRoleLast = QStringLiteral("last_frame");
inline const QString kRoleReference = QStringLiteral("reference_image");

// The largest table read.
inline constexpr qint64 kMaxTableBytes = qint64{256} << 20;

struct TableRow {
  int row = 0;  // as a spreadsheet numbers it: the header is row 1
  QString prompt, negative_prompt, size, ratio, resolution, duration, name;
  QStringList images;  // links, local files and folders as typed; after the check, files
  QStringList roles;   // video: one per image after the check
  std::optional<qint64> seed, count;
  std::optional<bool> audio;
  QString output_format;      // image: "png" / "jpeg"
  QString task_type;          // video: what its reference clips are for
  std::optional<bool> draft;  // video: a 480p draft
  QString draft_task;         // video: the draft this row's final is made from
  std::optional<qint64> priority;
  // A shot of a story: its story, place, takes, the take chosen, and how it
  // opens (an image cell of "上一镜尾帧" or "关键帧：<提示词>").
  QString story;
  std::optional<qint64> shot, takes, pick;
  QString opening, keyframe;
  int opening_at = -1;  // the opening's place among the image cell's entries
  // A prompt with {名字} slots filled from the row's columns of those names.
  std::vector<std::pair<QString, QString>> vars;  // as read: column name, cell
  QString prompt_template;                        // after the check: the prompt as typed
  QStringList template_values;                    // … and "名字=值" for each slot
};

// The image cell words that open a shot on the previous shot's last frame,
// and the prefixes of a keyframe made first from a prompt.
inline const QStringList kPreviousLastFrameWords = {QStringLiteral("上一镜尾帧"),
                                                    QStringLiteral("previous_last_frame")};
inline const QStringList kKeyframePrefixes = {QStringLiteral("关键帧："), QStringLiteral("关键帧:"),
                                              QStringLiteral("keyframe:")};

// A local image a table names, checked as a run's sources are.
struct LocalImageCheck {
  QString token;  // as the row names it
  QString path;
  QString refusal;      // why it cannot be sent; empty: it can
  bool folder = false;  // refused as a file, but a folder (of images, perhaps)
};

struct TaskTable {
  QString path;
  bool stories() const { return columns.contains(table_column::kStory); }
  QStringList columns;  // the header's columns as ids, in its order
  std::vector<TableRow> rows;
  // The rows' local images in the order of rows and their images, when they
  // were checked as the table was read: in the batches the checks took them.
  std::vector<std::vector<LocalImageCheck>> local_checks;
};

// What reading a table does besides reading it.
enum class TableImages {
  Unchecked,  // the rows as typed: enough to count them
  Checked,    // local images checked as rows are read, for check_task_table
};

// A column's header as tables the program writes name it.
QString column_title(const QString& id);

// The task table the form's current mode runs from, or empty for its lists.
QString table_path_of(const Form& form);

// Reads the table at `path` (a regular file; UTF-8 with or without a
// byte-order mark, UTF-16 with one, or GBK). Throws ArkError for a file that
// cannot be read, a header with unknown or repeated columns, or a cell that
// is no number where one belongs ("第 3 行：种子 abc 不是整数").
TaskTable read_task_table(const QString& path, TableImages images = TableImages::Unchecked);

// Every problem of the table for a run of `mode` with `model`, one line a
// row ("第 12 行：尺寸 800x600 不适用于 seedream-4-5（需 3686400–16777216 像素）"),
// in row order; nothing: it can run. Local images and folders are checked as
// a run's sources are (folders become their images), roles are filled in
// (one image without one is the first frame), names are made unique.
// `group_images`: the images a group request of the form asks for (0: none).
QStringList check_task_table(TaskTable& table, const QString& mode, const QString& model,
                             int group_images = 0);

// The table of a run's attempts with the columns of `mode`, as read_task_table
// reads it back: UTF-8 with a byte-order mark (so that Excel shows Chinese).
struct TableLine {
  QString prompt, negative_prompt, size, ratio, resolution, duration, name;
  QStringList images, roles;
  std::optional<qint64> seed, count;
  std::optional<bool> audio;
};
QByteArray write_task_table(const QString& mode, const std::vector<TableLine>& lines);
// An example table for `mode`, with its columns and two rows.
QByteArray task_table_template(const QString& mode);

// A story as a table that makes it again: one shot a row, with how it opens
// ("上一镜尾帧", "关键帧：…" or its images), its choices and the seed of its take.
struct StoryLine {
  QString story;
  int shot = 0;
  QString prompt, opening, keyframe;  // opening: as AttemptInputs' story place names it
  QStringList images, roles;          // its own images besides the opening
  QString duration, ratio, resolution;
  std::optional<qint64> seed;
};
QByteArray write_story_table(const std::vector<StoryLine>& lines);

struct AttemptInputs;
// What a checked row sends, as a run of its table plans it (its story place aside).
AttemptInputs row_inputs(const TableRow& row, const QString& mode, const QString& table_path,
                         const QString& mask);
// A table's rows as the jobs of a comparison: each row's prompt and first
// image, its own inputs, and its own count (0: the form's).
void table_jobs(const TaskTable& table, const QString& mode, const QString& mask,
                std::vector<struct Job>& jobs, std::vector<AttemptInputs>& own,
                std::vector<qint64>& counts);
// An example table of stories: chained shots, takes, a keyframe.
QByteArray story_table_template();

}  // namespace lumitrel
