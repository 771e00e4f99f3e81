// Task tables written: a run's jobs as a table that runs again, and the
// template of a mode.
#include "engine/inputs/task_table.h"

#include <algorithm>

#include "catalogue/catalogue.h"
#include "engine/form/job.h"
#include "engine/records/journal.h"

namespace lumitrel {

namespace tc = table_column;

namespace {

// The order here is also the order of cells in task_table_template, whose rows are typed out by
// position. Moving, adding or removing a column means editing those rows too, and a new column
// also needs its own branch in write_task_table. Every mode other than video and edit takes the
// last list.
QStringList columns_of(const QString& mode) {
  if (mode == MODE_VIDEO)
    return {tc::kPrompt,   tc::kImages, tc::kRoles, tc::kRatio, tc::kResolution,
            tc::kDuration, tc::kSeed,   tc::kCount, tc::kAudio, tc::kName};
  if (mode == MODE_EDIT)
    return {tc::kPrompt, tc::kNegative, tc::kImages, tc::kSize, tc::kSeed, tc::kCount, tc::kName};
  return {tc::kPrompt, tc::kNegative, tc::kImages, tc::kSize, tc::kSeed, tc::kCount, tc::kName};
}

// Turns a role id into the word written in a cell. An id it doesn't know passes through unchanged,
// and so does an empty one; write_story_table counts on that, since it tests the resulting words
// for emptiness.
QString role_word(const QString& role) {
  if (role == kRoleFirst) return QStringLiteral("首帧");
  if (role == kRoleLast) return QStringLiteral("尾帧");
  if (role == kRoleReference) return QStringLiteral("参考");
  return role;
}

// Joins the header and rows into CSV bytes, each line closed by CRLF, the last one included. Cells
// are matched to columns by position alone and a row's length isn't compared with the header's, so
// callers must pass one cell per column, blank ones included.
QByteArray table_bytes(const QStringList& columns, const std::vector<QStringList>& rows) {
  QStringList header;
  // Titles skip csv_cell, unlike the cells below, so a title has to stay free of commas, quotes
  // and line breaks.
  for (const QString& c : columns) header << column_title(c);
  QString out = header.join(u',') + QStringLiteral("\r\n");
  for (const QStringList& r : rows) {
    QStringList cells;
    for (const QString& c : r) cells << csv_cell(c);
    out += cells.join(u',') + QStringLiteral("\r\n");
  }
  return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

}  // namespace

// Builds each row by walking the mode's columns and letting the one matching branch append one
// cell. An id in columns_of without a branch here would append nothing and shift the rest of the
// row one column left.
QByteArray write_task_table(const QString& mode, const std::vector<TableLine>& lines) {
  const QStringList columns = columns_of(mode);
  std::vector<QStringList> rows;
  for (const TableLine& l : lines) {
    QStringList r;
    for (const QString& c : columns) {
      if (c == tc::kPrompt) r << l.prompt;
      if (c == tc::kNegative) r << l.negative_prompt;
      if (c == tc::kImages) r << l.images.join(u'\n');
      // One role a line, in step with the image lines of the same row. A blank role keeps its
      // line: an empty role followed by last_frame gives "\n尾帧", so the word still falls on the
      // second image.
      if (c == tc::kRoles) {
        QStringList words;
        for (const QString& role : l.roles) words << role_word(role);
        r << words.join(u'\n');
      }
      if (c == tc::kSize) r << l.size;
      if (c == tc::kRatio) r << l.ratio;
      if (c == tc::kResolution) r << l.resolution;
      if (c == tc::kDuration) r << l.duration;
      // An unset number leaves the cell blank, while a set 0 is written as "0", so the two stay
      // distinct in the table.
      if (c == tc::kSeed) r << (l.seed ? QString::number(*l.seed) : QString());
      if (c == tc::kCount) r << (l.count ? QString::number(*l.count) : QString());
      if (c == tc::kAudio)
        r << (l.audio ? (*l.audio ? QStringLiteral("是") : QStringLiteral("否")) : QString());
      if (c == tc::kName) r << l.name;
    }
    rows.push_back(r);
  }
  return table_bytes(columns, rows);
}

QByteArray task_table_template(const QString& mode) {
  std::vector<QStringList> rows;
  if (mode == MODE_VIDEO) {
    // Ten cells a row, in the video order of columns_of, with an empty QString holding the place
    // of each blank. The first row pairs two image lines with two role lines; the second has
    // neither.
    rows = {
        {QStringLiteral("镜头缓缓推进，海浪拍打礁石"),
         QStringLiteral("https://example.com/shot1_first.jpg\nhttps://example.com/shot1_last.jpg"),
         QStringLiteral("首帧\n尾帧"), QStringLiteral("16:9"), QStringLiteral("1080p"),
         QStringLiteral("5"), QString(), QStringLiteral("1"), QString(), QStringLiteral("shot01")},
        {QStringLiteral("一只猫跳上窗台"), QString(), QString(), QStringLiteral("9:16"),
         QStringLiteral("720p"), QStringLiteral("5"), QString(), QString(), QString(),
         QStringLiteral("shot02")}};
  } else if (mode == MODE_EDIT) {
    rows = {{QStringLiteral("把背景换成纯白色"), QString(),
             QStringLiteral("https://example.com/product1.jpg"), QString(), QString(),
             QStringLiteral("1"), QStringLiteral("product1_white")},
            {QStringLiteral("加一束柔和的侧光"), QStringLiteral("模糊"),
             QStringLiteral("/home/me/photos/product2.png"), QString(), QString(),
             QStringLiteral("2"), QStringLiteral("product2_light")}};
  } else {
    // Seven cells a row. The first row puts three images in one cell, split by line breaks; the
    // second has none and shows a size given as a name and a fixed seed.
    rows = {
        {QStringLiteral("白底商品图：保温杯，三张参考图的角度合成"), QStringLiteral("模糊，水印"),
         QStringLiteral("/home/me/photos/cup_front.jpg\n/home/me/photos/cup_side.jpg\n/home/me/"
                        "photos/cup_top.jpg"),
         QStringLiteral("2048x2048"), QString(), QStringLiteral("1"), QStringLiteral("cup")},
        {QStringLiteral("海边的灯塔，清晨"), QString(), QString(), QStringLiteral("2K"),
         QStringLiteral("42"), QStringLiteral("2"), QStringLiteral("lighthouse")}};
  }
  return table_bytes(columns_of(mode), rows);
}

namespace {

// Both write_story_table and story_table_template fill their eleven cells by hand in this order,
// so a change here has to be made in both.
const QStringList& story_columns() {
  static const QStringList columns{tc::kStory, tc::kShot,       tc::kPrompt, tc::kImages,
                                   tc::kRoles, tc::kTakes,      tc::kPick,   tc::kDuration,
                                   tc::kRatio, tc::kResolution, tc::kSeed};
  return columns;
}

}  // namespace

// The opening goes into the image cell as its first entry, ahead of the shot's own images, and the
// roles are lined up to match.
QByteArray write_story_table(const std::vector<StoryLine>& lines) {
  std::vector<QStringList> rows;
  for (const StoryLine& l : lines) {
    QStringList images, roles;
    if (l.opening == kOpeningPrevious) images << kPreviousLastFrameWords.front();
    if (l.opening == kOpeningKeyframe) images << kKeyframePrefixes.front() + l.keyframe;
    // Gives the opening a blank role so later roles keep step with their images: an opening on the
    // previous shot plus one reference image gives the roles "\n参考". This must run before the
    // shot's own images are added, because a non-empty list here means that an opening was
    // written.
    if (!images.isEmpty()) roles << QString();
    images << l.images;
    for (const QString& role : l.roles) roles << role_word(role);
    // Roles only where an image has one: an opening and a lone first frame need none.
    if (std::all_of(roles.begin(), roles.end(), [](const QString& r) { return r.isEmpty(); }))
      roles.clear();
    // The two blanks after the roles are takes and pick, for which StoryLine has no values.
    rows.push_back({l.story, QString::number(l.shot), l.prompt, images.join(u'\n'),
                    roles.join(u'\n'), QString(), QString(), l.duration, l.ratio, l.resolution,
                    l.seed ? QString::number(*l.seed) : QString()});
  }
  return table_bytes(story_columns(), rows);
}

// Expects a row that check_task_table has been through, since the choice between source and images
// depends on the roles filled in there. The row's count isn't carried over; table_jobs hands it on
// separately.
AttemptInputs row_inputs(const TableRow& row, const QString& mode, const QString& table_path,
                         const QString& mask) {
  AttemptInputs in;
  in.prompt = row.prompt;
  in.prompt_template = row.prompt_template;
  in.template_values = row.template_values;
  in.negative_prompt = row.negative_prompt;
  in.size = row.size;
  in.ratio = row.ratio;
  in.resolution = row.resolution;
  in.duration = row.duration;
  in.name = row.name;
  in.table = table_path;
  in.table_row = row.row;
  in.mask = mask;
  // An edit's row image is its source, and so is a video's lone first
  // frame; images beyond that are references or frames with roles.
  if (mode == MODE_EDIT ||
      (mode == MODE_VIDEO && row.images.size() == 1 && row.roles.value(0) == kRoleFirst)) {
    // value(0) gives an empty string when the row has no image, so an edit row without one ends up
    // with an empty source. A video row whose lone image is a last frame takes the other branch
    // and keeps its role.
    in.source = row.images.value(0);
  } else {
    in.images = row.images;
    if (mode == MODE_VIDEO) in.roles = row.roles;
  }
  in.seed = row.seed;
  // A blank audio cell leaves the default of AttemptInputs in place, whereas a blank draft becomes
  // false and a blank priority becomes -1.
  if (row.audio) in.audio = *row.audio;
  in.output_format = row.output_format;
  in.task_type = row.task_type;
  in.draft = row.draft.value_or(false);
  in.draft_task = row.draft_task;
  in.priority = row.priority ? static_cast<int>(*row.priority) : -1;
  return in;
}

// Appends one entry to each of the three vectors for every row, so the same index means the same
// row in all of them as long as they come in with equal lengths.
void table_jobs(const TaskTable& table, const QString& mode, const QString& mask,
                std::vector<Job>& jobs, std::vector<AttemptInputs>& own,
                std::vector<qint64>& counts) {
  for (const TableRow& row : table.rows) {
    AttemptInputs in = row_inputs(row, mode, table.path, mask);
    // Has to come before the move below, which empties `in`. The job's source is empty for rows
    // whose images row_inputs put in the list instead.
    jobs.push_back({in.prompt, in.source.toUtf8()});
    own.push_back(std::move(in));
    counts.push_back(row.count.value_or(0));
  }
}

// Three shots share one story name and the last two open on the shot before them; the fourth row
// names another story, so its shot number starts again at 1 and it opens from a keyframe prompt.
QByteArray story_table_template() {
  const QString previous = kPreviousLastFrameWords.front();
  return table_bytes(
      story_columns(),
      {{QStringLiteral("海边的一天"), QStringLiteral("1"),
        QStringLiteral("清晨的海边，镜头缓慢推进"), QStringLiteral("https://example.com/beach.jpg"),
        QString(), QStringLiteral("3"), QString(), QStringLiteral("5"), QStringLiteral("16:9"),
        QStringLiteral("1080p"), QString()},
       {QStringLiteral("海边的一天"), QStringLiteral("2"), QStringLiteral("海鸥掠过浪花"), previous,
        QString(), QStringLiteral("2"), QString(), QStringLiteral("5"), QStringLiteral("16:9"),
        QStringLiteral("1080p"), QString()},
       {QStringLiteral("海边的一天"), QStringLiteral("3"), QStringLiteral("夕阳落入海面"), previous,
        QString(), QString(), QString(), QStringLiteral("5"), QStringLiteral("16:9"),
        QStringLiteral("1080p"), QString()},
       {QStringLiteral("城市夜景"), QStringLiteral("1"), QStringLiteral("雨夜的街道，镜头横移"),
        kKeyframePrefixes.front() + QStringLiteral("雨夜的城市街道，霓虹灯倒映在积水里"), QString(),
        QString(), QString(), QStringLiteral("5"), QStringLiteral("16:9"), QStringLiteral("1080p"),
        QString()}});
}

}  // namespace lumitrel
