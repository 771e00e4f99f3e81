// Task tables written: a run's jobs as a table that runs again, and the
// template of a mode.
#include "engine/inputs/task_table.h"

#include "catalogue/catalogue.h"
#include "engine/records/journal.h"

namespace lumitrel {

namespace tc = table_column;

namespace {

// The order here is the order of the cells in a row. write_task_table picks its cells by id and
// follows a change by itself, provided it has a branch for the id; task_table_template lists its
// cells by position and must be changed together with this. Any mode other than video and edit
// gets the last list.
QStringList columns_of(const QString& mode) {
  if (mode == MODE_VIDEO)
    return {tc::kPrompt,   tc::kImages, tc::kRoles, tc::kRatio, tc::kResolution,
            tc::kDuration, tc::kSeed,   tc::kCount, tc::kAudio, tc::kName};
  if (mode == MODE_EDIT)
    return {tc::kPrompt, tc::kNegative, tc::kImages, tc::kSize, tc::kSeed, tc::kCount, tc::kName};
  return {tc::kPrompt, tc::kNegative, tc::kImages, tc::kSize, tc::kSeed, tc::kCount, tc::kName};
}

// A role outside the three known ones is written as it stands, so it is not lost from the table.
QString role_word(const QString& role) {
  if (role == kRoleFirst) return QStringLiteral("首帧");
  if (role == kRoleLast) return QStringLiteral("尾帧");
  if (role == kRoleReference) return QStringLiteral("参考");
  return role;
}

// Each row must already have one cell per column, in the order of `columns`: nothing here compares
// the lengths, and a missing cell would move those after it under the wrong title.
QByteArray table_bytes(const QStringList& columns, const std::vector<QStringList>& rows) {
  QStringList header;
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

QByteArray write_task_table(const QString& mode, const std::vector<TableLine>& lines) {
  const QStringList columns = columns_of(mode);
  std::vector<QStringList> rows;
  for (const TableLine& l : lines) {
    QStringList r;
    // One branch must match each column and add a cell even when the job has no value: the empty
    // cell holds the place of those after it.
    for (const QString& c : columns) {
      if (c == tc::kPrompt) r << l.prompt;
      if (c == tc::kNegative) r << l.negative_prompt;
      if (c == tc::kImages) r << l.images.join(u'\n');
      if (c == tc::kRoles) {
        QStringList words;
        for (const QString& role : l.roles) words << role_word(role);
        r << words.join(u'\n');
      }
      if (c == tc::kSize) r << l.size;
      if (c == tc::kRatio) r << l.ratio;
      if (c == tc::kResolution) r << l.resolution;
      if (c == tc::kDuration) r << l.duration;
      // An unset seed gives an empty cell and a seed of 0 gives "0", so the two stay distinct.
      if (c == tc::kSeed) r << (l.seed ? QString::number(*l.seed) : QString());
      if (c == tc::kCount) r << (l.count ? QString::number(*l.count) : QString());
      // Three states: yes, no, and empty for a job that did not set it.
      if (c == tc::kAudio)
        r << (l.audio ? (*l.audio ? QStringLiteral("是") : QStringLiteral("否")) : QString());
      if (c == tc::kName) r << l.name;
    }
    rows.push_back(r);
  }
  return table_bytes(columns, rows);
}

// Cells are placed by position against columns_of(mode): ten for video, seven otherwise. In the
// last image row, for example, the "2" stands sixth and is therefore the count, after the seed 42.
QByteArray task_table_template(const QString& mode) {
  std::vector<QStringList> rows;
  if (mode == MODE_VIDEO) {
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

}  // namespace lumitrel
