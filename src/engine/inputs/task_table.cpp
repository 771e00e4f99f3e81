#include "engine/inputs/task_table.h"
#include "catalogue/tx.h"

#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/form/form.h"
#include "engine/inputs/intake.h"
#include "engine/inputs/local_image.h"
#include "engine/inputs/prompt_template.h"
#include "engine/inputs/table_image_checks.h"
#include "engine/records/journal.h"

namespace lumitrel {

namespace tc = table_column;

namespace {

// Header words, Chinese and English, for each column.
const std::vector<std::pair<QString, QStringList>>& column_names() {
  static const std::vector<std::pair<QString, QStringList>> names = {
      {tc::kPrompt, {QStringLiteral("提示词"), QStringLiteral("prompt")}},
      {tc::kNegative,
       {QStringLiteral("负面提示词"), QStringLiteral("negative_prompt"),
        QStringLiteral("negative prompt")}},
      {tc::kImages, {QStringLiteral("图片"), QStringLiteral("images"), QStringLiteral("image")}},
      {tc::kRoles, {QStringLiteral("角色"), QStringLiteral("roles"), QStringLiteral("role")}},
      {tc::kSize, {QStringLiteral("尺寸"), QStringLiteral("size")}},
      {tc::kRatio, {QStringLiteral("比例"), QStringLiteral("ratio")}},
      {tc::kResolution, {QStringLiteral("分辨率"), QStringLiteral("resolution")}},
      {tc::kDuration, {QStringLiteral("时长"), QStringLiteral("duration")}},
      {tc::kSeed, {QStringLiteral("种子"), QStringLiteral("seed")}},
      {tc::kCount, {QStringLiteral("数量"), QStringLiteral("count")}},
      {tc::kAudio, {QStringLiteral("音频"), QStringLiteral("audio")}},
      {tc::kName, {QStringLiteral("文件名"), QStringLiteral("name")}},
      {tc::kOutputFormat, {QStringLiteral("输出格式"), QStringLiteral("output_format")}},
      {tc::kTaskType, {QStringLiteral("参考方式"), QStringLiteral("task_type")}},
      {tc::kDraft, {QStringLiteral("草稿"), QStringLiteral("draft")}},
      {tc::kDraftTask, {QStringLiteral("草稿任务"), QStringLiteral("draft_task")}},
      {tc::kPriority, {QStringLiteral("优先级"), QStringLiteral("priority")}},
      {tc::kStory, {QStringLiteral("故事"), QStringLiteral("story")}},
      {tc::kShot, {QStringLiteral("镜头"), QStringLiteral("shot")}},
      {tc::kTakes, {QStringLiteral("条数"), QStringLiteral("takes")}},
      {tc::kPick, {QStringLiteral("选用"), QStringLiteral("pick")}},
  };
  return names;
}

// Matches the whole header word after trimming and lower-casing, so " Prompt " finds the prompt
// column. An unknown word gives an empty id, which header_ids turns into an error.
QString column_id(const QString& header) {
  const QString h = header.trimmed().toLower();
  for (const auto& [id, words] : column_names()) {
    for (const QString& w : words) {
      if (h == w) return id;
    }
  }
  return {};
}

// Counts the three separators up to the first line break outside quotes. Ties go to the comma,
// then to the tab: "a;b;c,d" has two semicolons against one comma and gives ';', while "a;b,c" has
// one of each and gives ','.
char delimiter_of(QByteArrayView text) {
  // The header line, outside quotes: its most frequent separator.
  int comma = 0, semicolon = 0, tab = 0;
  bool quoted = false;
  for (const char c : text) {
    // A doubled quote flips the flag twice, so it leaves the state as it was.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    if (c == ',') ++comma;
    if (c == ';') ++semicolon;
    if (c == '\t') ++tab;
  }
  if (tab > comma && tab >= semicolon) return '\t';
  if (semicolon > comma) return ';';
  return ',';
}

// A cell written safe for spreadsheets ("'=…") reads as it was typed.
QString as_typed(const QString& cell) {
  if (cell.size() >= 2 && cell.front() == u'\'' && csv_formula_like(cell.mid(1)))
    return cell.mid(1);
  return cell;
}

// Calls `record` with the cells of each record of a UTF-8 CSV text: comma,
// semicolon or tab (whichever the header line uses most), quoted cells with
// doubled quotes and line breaks. A plain cell is trimmed; a quoted one keeps
// its spaces. Cells are decoded one at a time from the bytes, so a large
// table is never held twice.
template <class F>
void for_each_csv_record(QByteArrayView text, F&& record) {
  const char sep = delimiter_of(text);
  const char* p = text.data();
  const qsizetype n = text.size();
  auto blank = [&](char c) { return (c == ' ' || c == '\t') && c != sep; };
  auto ends_cell = [&](char c) { return c == sep || c == '\r' || c == '\n'; };
  QStringList cells;
  QByteArray quoted;
  qsizetype i = 0;
  while (i < n) {
    // One cell from i.
    qsizetype j = i;
    while (j < n && blank(p[j])) ++j;
    if (j < n && p[j] == '"') {
      quoted.clear();
      for (++j; j < n; ++j) {
        if (p[j] != '"') {
          quoted += p[j];
        } else if (j + 1 < n && p[j + 1] == '"') {
          quoted += '"';
          ++j;
        } else {
          ++j;
          break;
        }
      }
      // Whatever follows the closing quote up to the separator belongs to the cell.
      const qsizetype rest = j;
      while (j < n && !ends_cell(p[j])) ++j;
      quoted.append(p + rest, j - rest);
      cells << as_typed(QString::fromUtf8(quoted));
    } else {
      while (j < n && !ends_cell(p[j])) ++j;
      cells << as_typed(QString::fromUtf8(p + i, j - i).trimmed());
    }
    if (j < n && p[j] == sep) {
      i = j + 1;
      if (i == n) cells << QString();  // a separator that ends the text ends an empty cell
      continue;
    }
    // The end of a record: CR LF, LF, CR or the end of the text.
    if (j < n && p[j] == '\r' && j + 1 < n && p[j + 1] == '\n') ++j;
    i = j + 1;
    record(std::as_const(cells));
    cells.clear();
  }
  if (!cells.isEmpty()) record(std::as_const(cells));
}

// Several values in one cell: ";" (or "；") or line breaks between them.
QStringList split_list(const QString& cell) {
  QStringList out;
  qsizetype start = 0;
  const qsizetype n = cell.size();
  // Runs one step past the last character so that the end closes the last part like a separator.
  // Empty parts are dropped: "a; ;b" gives a and b, so a blank cannot hold a place in a list of
  // roles.
  for (qsizetype i = 0; i <= n; ++i) {
    if (i < n && cell[i] != u';' && cell[i] != u'；' && cell[i] != u'\r' && cell[i] != u'\n')
      continue;
    const QStringView part = QStringView(cell).sliced(start, i - start).trimmed();
    if (!part.isEmpty()) out << part.toString();
    start = i + 1;
  }
  return out;
}

// Accepts the constants themselves besides the Chinese words, so roles already rewritten by
// check_task_table are understood again. An unknown word gives nothing, and the caller words the
// error.
std::optional<QString> role_of(const QString& word) {
  const QString w = word.trimmed().toLower();
  if (w == QStringLiteral("首帧") || w == kRoleFirst) return kRoleFirst;
  if (w == QStringLiteral("尾帧") || w == kRoleLast) return kRoleLast;
  if (w == QStringLiteral("参考") || w == QStringLiteral("参考图") || w == kRoleReference ||
      w == QStringLiteral("reference"))
    return kRoleReference;
  if (w == QStringLiteral("参考视频") || w == kRoleReferenceVideo) return kRoleReferenceVideo;
  if (w == QStringLiteral("参考音频") || w == kRoleReferenceAudio) return kRoleReferenceAudio;
  return std::nullopt;
}

// Nothing means the word is neither yes nor no, which table_row reports rather than taking it as a
// no.
std::optional<bool> yes_no(const QString& word) {
  const QString w = word.trimmed().toLower();
  for (const char* yes : {"是", "有", "开", "yes", "true", "1", "y", "on"}) {
    if (w == QString::fromUtf8(yes)) return true;
  }
  for (const char* no : {"否", "无", "关", "no", "false", "0", "n", "off"}) {
    if (w == QString::fromUtf8(no)) return false;
  }
  return std::nullopt;
}

// The id of a column that fills prompts' slots: its header after this.
const QString kVarColumnPrefix = QStringLiteral("var:");

QString row_prefix(int row) {
  return tx("第 %1 行：").arg(row);
}

// What a row's story columns say that cannot run.
QString story_row_refusal(TableRow& row, const QString& mode) {
  const bool story_cells = row.shot || row.takes || row.pick || !row.opening.isEmpty();
  if (row.story.isEmpty()) {
    return story_cells ? tx("镜头、条数、选用、上一镜尾帧与关键帧需要“故事”列写明故事名")
                       : QString();
  }
  if (mode != MODE_VIDEO) return tx("故事只用于视频生成");
  if (row.takes && row.count && *row.takes != *row.count)
    return tx("条数 %1 与数量 %2 不同，只写一个").arg(*row.takes).arg(*row.count);
  if (row.takes) row.count = row.takes;
  if (row.pick && *row.pick > row.count.value_or(1))
    return tx("选用第 %1 条，但此镜头只有 %2 条").arg(*row.pick).arg(row.count.value_or(1));
  if (sanitize_stem(row.story).isEmpty()) return tx("故事名无效：") + cut_text(row.story, 40);
  return {};
}

// The shots of each story in their places: a shot without a number follows
// the story's previous row; two shots in one place, or a first shot that
// opens on a previous one, are refused.
void number_shots(TaskTable& table, QStringList& problems) {
  QHash<QString, std::set<qint64>> places;
  QHash<QString, qint64> last;
  for (TableRow& row : table.rows) {
    if (row.story.isEmpty()) continue;
    if (!row.shot) row.shot = last.value(row.story, 0) + 1;
    last[row.story] = *row.shot;
    if (!places[row.story].insert(*row.shot).second)
      problems << row_prefix(row.row) +
                      tx("故事“%1”的镜头 %2 重复").arg(cut_text(row.story, 40)).arg(*row.shot);
  }
  for (const TableRow& row : table.rows) {
    if (row.story.isEmpty() || row.opening != kOpeningPrevious) continue;
    if (*row.shot == *places[row.story].begin())
      problems << row_prefix(row.row) +
                      tx("故事“%1”的第一个镜头没有上一镜尾帧可用").arg(cut_text(row.story, 40));
  }
}

}  // namespace

// The header word a message names a column by.
QString column_title(const QString& id) {
  for (const auto& [column, words] : column_names()) {
    if (column == id) return words.front();
  }
  return id;
}

// Any mode other than edit and image falls to the video table.
QString table_path_of(const Form& form) {
  const QString mode = form.var_mode.text();
  const FormValue& table = mode == MODE_EDIT    ? form.var_edit_table
                           : mode == MODE_IMAGE ? form.var_img_table
                                                : form.var_video_table;
  return table.text().trimmed();
}

namespace {

// The row of a record (number: as a spreadsheet numbers it); nothing for an
// empty one. A cell that is no value of its column is named in `problems`.
std::optional<TableRow> table_row(const QStringList& line, int number,
                                  const std::vector<QString>& ids, QStringList& problems) {
  bool empty = true;
  for (const QString& c : line) empty = empty && c.trimmed().isEmpty();
  if (empty) return std::nullopt;
  TableRow row;
  row.row = number;
  for (qsizetype c = 0; c < line.size(); ++c) {
    const QString value = line[c].trimmed();
    if (value.isEmpty()) continue;
    const QString id =
        c < static_cast<qsizetype>(ids.size()) ? ids[static_cast<size_t>(c)] : QString();
    if (id.isEmpty()) {
      problems << row_prefix(number) + tx("第 %1 列没有列名").arg(c + 1);
      continue;
    }
    if (id.startsWith(kVarColumnPrefix)) {
      row.vars.emplace_back(id.mid(kVarColumnPrefix.size()), value);
      continue;
    }
    auto integer = [&](std::optional<qint64>& out, qint64 lo, qint64 hi) {
      bool ok = false;
      const qint64 v = value.toLongLong(&ok);
      if (!ok || v < lo || v > hi) {
        problems << row_prefix(number) + tx("%1 %2 不是 %3–%4 的整数")
                                             .arg(column_title(id), cut_text(value, 40))
                                             .arg(lo)
                                             .arg(hi);
      } else {
        out = v;
      }
    };
    if (id == tc::kPrompt) {
      row.prompt = line[c].trimmed();
    } else if (id == tc::kNegative) {
      row.negative_prompt = value;
    } else if (id == tc::kImages) {
      // A shot's opening words stand for images made while the story runs.
      for (const QString& token : split_list(line[c])) {
        QString keyframe;
        for (const QString& prefix : kKeyframePrefixes) {
          if (token.startsWith(prefix, Qt::CaseInsensitive))
            keyframe = token.mid(prefix.size()).trimmed();
        }
        const bool previous = kPreviousLastFrameWords.contains(token, Qt::CaseInsensitive);
        if (!previous && keyframe.isEmpty() &&
            !std::any_of(kKeyframePrefixes.begin(), kKeyframePrefixes.end(), [&](const QString& p) {
              return token.startsWith(p, Qt::CaseInsensitive);
            })) {
          row.images << token;
        } else if (!row.opening.isEmpty()) {
          problems << row_prefix(number) + tx("一个镜头只能有一个开头（上一镜尾帧或关键帧）");
        } else if (previous) {
          row.opening = kOpeningPrevious;
          row.opening_at = static_cast<int>(row.images.size());
        } else if (keyframe.isEmpty()) {
          problems << row_prefix(number) + tx("关键帧缺少提示词（写作“关键帧：<提示词>”）");
        } else {
          row.opening = kOpeningKeyframe;
          row.keyframe = keyframe;
          row.opening_at = static_cast<int>(row.images.size());
        }
      }
    } else if (id == tc::kRoles) {
      row.roles = split_list(line[c]);
    } else if (id == tc::kSize) {
      row.size = value;
    } else if (id == tc::kRatio) {
      row.ratio = value;
    } else if (id == tc::kResolution) {
      row.resolution = value;
    } else if (id == tc::kDuration) {
      row.duration = value;
    } else if (id == tc::kSeed) {
      integer(row.seed, -1, 4294967295LL);
    } else if (id == tc::kCount) {
      integer(row.count, 1, 99);
    } else if (id == tc::kAudio) {
      row.audio = yes_no(value);
      if (!row.audio)
        problems << row_prefix(number) + tx("音频应为“是”或“否”：") + cut_text(value, 40);
    } else if (id == tc::kName) {
      row.name = value;
    } else if (id == tc::kOutputFormat) {
      row.output_format = value.toLower();
    } else if (id == tc::kTaskType) {
      // The Chinese words as the window shows them.
      const QString w = value.toLower();
      row.task_type = w == QStringLiteral("编辑")   ? QStringLiteral("edit")
                      : w == QStringLiteral("延长") ? QStringLiteral("extend")
                      : w == QStringLiteral("参考") ? QStringLiteral("reference")
                                                    : w;
    } else if (id == tc::kDraft) {
      row.draft = yes_no(value);
      if (!row.draft)
        problems << row_prefix(number) + tx("草稿应为“是”或“否”：") + cut_text(value, 40);
    } else if (id == tc::kDraftTask) {
      row.draft_task = value;
    } else if (id == tc::kPriority) {
      integer(row.priority, 0, 9);
    } else if (id == tc::kStory) {
      row.story = value;
    } else if (id == tc::kShot) {
      integer(row.shot, 1, 9999);
    } else if (id == tc::kTakes) {
      integer(row.takes, 1, 20);
    } else if (id == tc::kPick) {
      integer(row.pick, 1, 20);
    }
  }
  return row;
}

// The column of each header cell, the table's columns in its order.
std::vector<QString> header_ids(const QStringList& line, TaskTable& table) {
  // Which column each header cell is; -1 for an empty header cell (a
  // spreadsheet's trailing separators), whose cells must stay empty.
  std::vector<QString> ids;
  std::set<QString> seen;
  for (const QString& header : line) {
    const QString h = header.trimmed();
    if (h.isEmpty()) {
      ids.emplace_back();
      continue;
    }
    QString id = column_id(h);
    if (id.isEmpty()) {
      // A column of no known name may fill a prompt's {名字}: known once rows are read.
      id = kVarColumnPrefix + h;
      if (!seen.insert(id).second) throw ArkError(tx("任务表的列重复：") + h);
    } else if (!seen.insert(id).second) {
      throw ArkError(tx("任务表的列重复：") + h);
    }
    ids.push_back(id);
    if (!id.isEmpty()) table.columns << id;
  }
  if (table.columns.isEmpty()) throw ArkError(tx("任务表没有列名：") + table.path);
  return ids;
}

// Columns of no known name that no prompt fills from: named, with the known ones.
void refuse_unknown_columns(const TaskTable& table) {
  QStringList unknown;
  for (const QString& id : table.columns) {
    if (!id.startsWith(kVarColumnPrefix)) continue;
    const QString name = id.mid(kVarColumnPrefix.size());
    const QString slot = u'{' + name + u'}';
    const bool used = std::any_of(table.rows.begin(), table.rows.end(),
                                  [&](const TableRow& r) { return r.prompt.contains(slot); });
    if (!used) unknown << name;
  }
  if (!unknown.isEmpty()) {
    QStringList known;
    for (const auto& [id, words] : column_names()) known << words.front();
    throw ArkError(tx("任务表有未知的列：%1（可用的列：%2；提示词中写 {列名} "
                      "的列为变量）")
                       .arg(unknown.join(tx("、")), known.join(tx("、"))));
  }
}

}  // namespace

TaskTable read_task_table(const QString& path, TableImages images) {
  const QFileInfo info(path);
  if (!info.isFile()) throw ArkError(tx("任务表不存在或不是普通文件：") + path);
  if (info.size() > kMaxTableBytes) throw ArkError(tx("任务表过大（超过 256 MB）：") + path);
  const QByteArray text = read_text_utf8(path);
  TaskTable table;
  table.path = path;
  std::vector<QString> ids;
  QStringList problems;
  int records = 0;
  // A record a line, mostly: the rows are not moved as they come. Not more
  // than a large table's worth, though: a file of blank lines holds no rows.
  constexpr qsizetype kRowsReserved = 1 << 20;
  table.rows.reserve(static_cast<size_t>(std::min(text.count('\n') + 1, kRowsReserved)));
  std::optional<LocalImageChecks> checks;
  if (images == TableImages::Checked) checks.emplace();
  for_each_csv_record(QByteArrayView(text), [&](const QStringList& line) {
    ++records;
    if (records == 1) {
      ids = header_ids(line, table);
    } else if (std::optional<TableRow> row = table_row(line, records, ids, problems)) {
      if (checks) checks->add(*row);
      table.rows.push_back(std::move(*row));
    }
  });
  if (checks) table.local_checks = checks->finish();
  if (records == 0) throw ArkError(tx("任务表是空的：") + path);
  refuse_unknown_columns(table);
  if (!problems.isEmpty()) throw ArkError(problems.join(u'\n'));
  if (table.rows.empty()) throw ArkError(tx("任务表没有数据行：") + path);
  return table;
}

QStringList check_task_table(TaskTable& table, const QString& mode, const QString& model,
                             int group_images) {
  // The checks made while the table was read (else made now, all at once),
  // taken in their order: rows, then their images. Each is used only for the
  // image it was made for; one a row gained since is checked in place.
  std::vector<std::vector<LocalImageCheck>> probes = std::move(table.local_checks);
  table.local_checks.clear();
  if (probes.empty()) {
    LocalImageChecks checks;
    for (const TableRow& row : table.rows) checks.add(row);
    probes = checks.finish();
  }
  size_t batch = 0, probed = 0;
  auto checked = [&](const QString& token) {
    while (batch < probes.size() && probed == probes[batch].size()) {
      ++batch;
      probed = 0;
    }
    if (batch < probes.size() && probes[batch][probed].token == token)
      return probes[batch][probed++];
    LocalImageCheck c = local_check_of(token);
    check_local(c);
    return c;
  };
  QStringList problems;
  const ModelRules* rules = model_rules(model);
  const QString family = rules ? rules->name : model;
  QHash<QString, int> names;  // cleaned name (lower case) -> times used
  names.reserve(static_cast<qsizetype>(table.rows.size()));
  QHash<QString, QString> size_verdicts;  // a table's rows share a few sizes
  const bool has_vars =
      std::any_of(table.columns.begin(), table.columns.end(),
                  [](const QString& c) { return c.startsWith(kVarColumnPrefix); });
  for (TableRow& row : table.rows) {
    const qsizetype before = problems.size();
    auto bad = [&](const QString& why) { problems << row_prefix(row.row) + why; };
    if (row.prompt.isEmpty() && mode != MODE_EDIT && row.draft_task.isEmpty())
      bad(tx("缺少提示词"));
    // Images: links as they are, local files checked, folders as their images.
    QStringList images, roles_for;
    images.reserve(row.images.size());
    roles_for.reserve(row.images.size());
    // An opening is an image of the cell made while the story runs: a role
    // written for it, in its place, names the image it is, the first frame.
    if (!row.opening.isEmpty() && row.opening_at >= 0 &&
        row.roles.size() == row.images.size() + 1 && row.opening_at < row.roles.size()) {
      const QString word = row.roles.takeAt(row.opening_at);
      if (mode == MODE_VIDEO && role_of(word) != kRoleFirst)
        bad(tx("%1是此镜头的首帧，角色应写“首帧”")
                .arg(row.opening == kOpeningPrevious ? tx("上一镜尾帧") : tx("关键帧")));
    }
    const bool roles_given = !row.roles.isEmpty();
    if (roles_given && row.roles.size() != row.images.size()) {
      bad(tx("角色 %1 个，图片 %2 个，应一一对应").arg(row.roles.size()).arg(row.images.size()));
    }
    for (qsizetype i = 0; i < row.images.size(); ++i) {
      const QString& token = row.images[i];
      const QString role = roles_given && i < row.roles.size() ? row.roles[i] : QString();
      QStringList files;
      const std::optional<QString> named = mode == MODE_VIDEO ? role_of(role) : std::nullopt;
      const bool clip = named && (*named == kRoleReferenceVideo || *named == kRoleReferenceAudio);
      try {
        if (clip && !token.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
            !token.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
          throw ArkError(tx("参考视频、参考音频需为 http(s) 链接：") + cut_text(token, 80));
        } else if (!clip && looks_like_local_path(token)) {
          const LocalImageCheck p = checked(token);
          // A file first: a table of photos names files, and a folder is the rarer case.
          if (p.refusal.isEmpty()) {
            files << p.path;
          } else if (p.folder) {
            files = folder_images(p.path);
          } else {
            throw ArkError(p.refusal);
          }
        } else if (token.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                   token.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
          files << token;
        } else {
          throw ArkError(tx("图片既不是链接也不是本地文件：") + cut_text(token, 80));
        }
      } catch (const std::exception& e) {
        bad(error_message(e));
        continue;
      }
      for (const QString& f : files) {
        images << f;
        roles_for << role;
      }
    }
    row.images = images;
    if (mode == MODE_EDIT) {
      if (images.size() != 1)
        bad(images.isEmpty() ? tx("缺少图片")
                             : tx("图片编辑每行一张图片，此行 %1 张").arg(images.size()));
    } else if (mode == MODE_IMAGE) {
      const int most = rules ? rules->image.max_references : 14;
      if (!images.isEmpty() && rules && most == 0) {
        bad(tx("模型 %1 不接受参考图").arg(family));
      } else if (images.size() > most) {
        bad(tx("参考图 %1 张，最多 %2 张").arg(images.size()).arg(most));
      } else if (!images.isEmpty() && group_images > 0 &&
                 images.size() + group_images > kMaxGroupImages) {
        bad(tx("参考图 %1 张加组图 %2 张，合计最多 %3 张")
                .arg(images.size())
                .arg(group_images)
                .arg(kMaxGroupImages));
      }
    } else if (mode == MODE_VIDEO) {
      QStringList roles;
      for (qsizetype i = 0; i < images.size(); ++i) {
        const QString word = roles_for[i];
        if (word.isEmpty()) {
          roles << QString();
          continue;
        }
        const std::optional<QString> role = role_of(word);
        if (!role) {
          bad(tx("未知的角色“%1”（可用：首帧、尾帧、参考、参考视频、参考音频）")
                  .arg(cut_text(word, 20)));
          roles << QString();
        } else {
          roles << *role;
        }
      }
      // One image without a role is the first frame; several need theirs.
      if (images.size() == 1 && roles.front().isEmpty()) roles.front() = kRoleFirst;
      if (images.size() > 1 && roles.contains(QString()))
        bad(tx("多张图片需要在“角色”列写明首帧、尾帧或参考"));
      const qsizetype firsts = roles.count(kRoleFirst), lasts = roles.count(kRoleLast),
                      refs = roles.count(kRoleReference);
      if (firsts > 1) bad(tx("首帧只能有一张"));
      if (lasts > 1) bad(tx("尾帧只能有一张"));
      if (lasts > 0 && firsts == 0 && row.opening.isEmpty()) bad(tx("尾帧需要首帧"));
      if (refs > 0 && firsts + lasts > 0) bad(tx("参考图不能与首帧、尾帧同用"));
      if (rules) {
        if (lasts > 0 && !rules->video.last_frame) bad(tx("模型 %1 不支持尾帧").arg(family));
        if (!row.duration.isEmpty()) {
          if (const QString why = duration_refusal(*rules, row.duration); !why.isEmpty()) bad(why);
        }
        if (!row.ratio.isEmpty()) {
          if (const QString why = ratio_refusal(*rules, row.ratio); !why.isEmpty()) bad(why);
        }
        if (!row.resolution.isEmpty()) {
          if (const QString why = resolution_refusal(*rules, row.resolution); !why.isEmpty())
            bad(why);
        }
        if (row.audio && *row.audio && !rules->video.audio)
          bad(tx("模型 %1 不支持生成音频").arg(family));
      }
      if (!row.opening.isEmpty() && firsts + refs > 0)
        bad(tx("此镜头以%1开头，图片只可再写尾帧")
                .arg(row.opening == kOpeningPrevious ? tx("上一镜尾帧") : tx("关键帧")));
      VideoMedia media;
      media.frames = firsts + lasts > 0 || !row.opening.isEmpty();
      media.reference_images = static_cast<int>(refs);
      media.videos = static_cast<int>(roles.count(kRoleReferenceVideo));
      media.audios = static_cast<int>(roles.count(kRoleReferenceAudio));
      media.task_type = row.task_type;
      media.draft = row.draft.value_or(false);
      media.from_draft = !row.draft_task.isEmpty();
      if (row.priority) media.priority = QString::number(*row.priority);
      if (const QString why = video_media_refusal(rules, model, media); !why.isEmpty()) bad(why);
      const bool references = media.reference_images + media.videos + media.audios > 0;
      const QString sent =
          video_send(rules, {media.frames, references, row.task_type, {}, {}}).task_type;
      if (const QString why = task_type_words_refusal(rules, row.prompt, sent); !why.isEmpty())
        bad(why);
      row.roles = roles;
    }
    if (mode == MODE_IMAGE && !row.output_format.isEmpty()) {
      if (const QString why = image_options_refusal(
              rules, model, ImageOptions{row.output_format, false, {}, false});
          !why.isEmpty())
        bad(why);
    }
    if (mode != MODE_VIDEO) {
      for (const QString& column :
           {tc::kRatio, tc::kResolution, tc::kDuration, tc::kAudio, tc::kRoles}) {
        const bool set = column == tc::kRatio        ? !row.ratio.isEmpty()
                         : column == tc::kResolution ? !row.resolution.isEmpty()
                         : column == tc::kDuration   ? !row.duration.isEmpty()
                         : column == tc::kAudio      ? row.audio.has_value()
                                                     : !row.roles.isEmpty();
        if (set) bad(tx("“%1”只用于视频生成").arg(column_title(column)));
      }
      if (!row.size.isEmpty() && rules) {
        auto verdict = size_verdicts.find(row.size);
        if (verdict == size_verdicts.end())
          verdict = size_verdicts.insert(row.size, size_refusal(*rules, row.size));
        if (!verdict->isEmpty()) bad(*verdict);
      }
    } else if (!row.size.isEmpty()) {
      bad(tx("视频生成用“比例”和“分辨率”，不用“尺寸”"));
    }
    // A name of the row's own, cleaned as file names are, once within the run.
    if (!row.name.isEmpty()) {
      QString stem = sanitize_stem(row.name);
      if (stem.isEmpty()) {
        bad(tx("文件名无效：") + cut_text(row.name, 40));
      } else {
        const int used = ++names[stem.toLower()];
        if (used > 1) stem += QStringLiteral("_%1").arg(used);
        row.name = stem;
      }
    }
    if (const QString why = story_row_refusal(row, mode); !why.isEmpty()) bad(why);
    if (has_vars && row.prompt.contains(u'{')) {
      // The row's own cells fill its prompt's slots: one prompt a row.
      std::map<QString, QStringList> vars;
      for (const auto& [name, value] : row.vars) vars[name] = {value};
      try {
        const std::vector<FilledPrompt> filled =
            fill_template(row.prompt, vars, FillMode::Cross, 1);
        if (!filled.front().values.isEmpty()) {
          row.prompt_template = row.prompt;
          row.template_values = filled.front().values;
          row.prompt = filled.front().prompt;
        }
      } catch (const std::exception& e) {
        bad(error_message(e));
      }
    }
    // A row's problems in one line: the user fixes a row at a time.
    if (problems.size() - before > 1) {
      const QString at = row_prefix(row.row);
      QStringList whys;
      for (qsizetype i = before; i < problems.size(); ++i) whys << problems[i].mid(at.size());
      problems.erase(problems.begin() + before, problems.end());
      problems << at + whys.join(tx("；"));
    }
  }
  if (table.stories()) number_shots(table, problems);
  return problems;
}

}  // namespace lumitrel
