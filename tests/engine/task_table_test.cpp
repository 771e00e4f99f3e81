// Task tables: CSV files as spreadsheet programs save them, every check's
// message naming its row, and each mode's requests on the wire from a table,
// exported from the journal and read back to the same requests.
#include <unicode/ucnv.h>
#include <QImage>
#include <QStringEncoder>

#include "engine/inputs/local_image.h"
#include "engine/inputs/task_table.h"
#include "engine/run/results_history.h"
#include "engine/run/run_engine.h"
#include "support/engine_fixture.h"
#include "support/journal_lines.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// The bytes of `text` as a spreadsheet program saves it.
QByteArray encoded(const QString& text, const char* how) {
  // Any name other than the three tested here falls through to GBK, so a misspelt encoding is not
  // reported.
  const std::string h = how;
  if (h == "utf8") return text.toUtf8();
  // toUtf8() writes no byte-order mark, so its three bytes are put in front by hand.
  if (h == "utf8-bom") return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
  if (h == "utf16le-bom") {
    // The encoder writes the mark ahead of its first output only. A new one is made for each call,
    // so each text gets its mark.
    QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return enc.encode(text);
  }
  // GBK, as WPS and Excel on a Chinese system save "CSV": made by ICU's converter.
  const QByteArray utf8 = text.toUtf8();
  // Ample room: GBK needs at most two bytes a character, while a Chinese character already takes
  // three in UTF-8. The unused, uninitialised tail is cut off by truncate().
  QByteArray out(utf8.size() * 2 + 16, Qt::Uninitialized);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_convert("GBK", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                 utf8.constData(), static_cast<int32_t>(utf8.size()), &status);
  // ICU's warnings are not failures and pass this test. A real failure gives empty bytes, which
  // the caller's expectations on the table then catch.
  if (U_FAILURE(status)) return {};
  out.truncate(n);
  return out;
}

// Calls that keep the default name share one path, so each table has to be read before the next is
// written.
QString write_table(const TempDir& dir, const QString& text, const char* how = "utf8-bom",
                    const QString& name = QStringLiteral("t.csv")) {
  const QString path = dir.file(name);
  TempDir::write(path, encoded(text, how));
  return path;
}

// With no format given, QImage::save picks it from the name's suffix, so side.jpg becomes a real
// JPEG. A folder in the name must exist already, as save does not create it.
QString local_photo(const TempDir& dir, const QString& name, QSize size = QSize(64, 48)) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  const QString path = dir.file(name);
  img.save(path);
  return path;
}

}  // namespace

// Encodings, separators and quoting as Excel, WPS and LibreOffice write them.
TEST(TaskTable, ReadsWhatSpreadsheetsSave) {
  TempDir dir;
  struct Case {
    const char* name;
    QString text;
    const char* encoding;
  };
  // Records, not text lines, set the row numbers. The header is 1; the first data record is 2
  // although a quoted line break splits it; the empty one is 3 and skipped; the lighthouse is 4.
  // Doubled quotes stand for one.
  const QString comma = QStringLiteral(
      "提示词,图片,尺寸,种子,数量,文件名\r\n"
      "\"白底商品图，\"\"保温杯\"\"\",\"https://a.example/1.jpg\nhttps://a.example/"
      "2.jpg\",2K,42,2,杯子\r\n"
      ",,,,,\r\n"
      "海边的灯塔,,2048x2048,,,\r\n");
  // Each variant must read to the same table. The prompt holds a full-width comma, which is text
  // and must not split the cell whatever the separator is.
  const std::vector<Case> cases = {
      {"UTF-8 with a byte-order mark (Excel)", comma, "utf8-bom"},
      {"UTF-8 without one", comma, "utf8"},
      {"GBK (WPS, Excel on a Chinese system)", comma, "gbk"},
      {"semicolons (Excel in many locales)",
       QString(comma).replace(u',', u';').replace(QStringLiteral("，"), QStringLiteral("，")),
       "utf8-bom"},
      {"tabs in UTF-16 (Excel's Unicode text)", QString(comma).replace(u',', u'\t'), "utf16le-bom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TaskTable t = read_task_table(write_table(dir, c.text, c.encoding));
    EXPECT_EQ(t.columns, (QStringList{"prompt", "images", "size", "seed", "count", "name"}));
    ASSERT_EQ(t.rows.size(), 2u) << "the empty row is skipped";
    EXPECT_EQ(t.rows[0].row, 2);
    EXPECT_EQ(t.rows[0].prompt, "白底商品图，\"保温杯\"");
    EXPECT_EQ(t.rows[0].images,
              (QStringList{"https://a.example/1.jpg", "https://a.example/2.jpg"}));
    EXPECT_EQ(t.rows[0].size, "2K");
    EXPECT_EQ(t.rows[0].seed, 42);
    EXPECT_EQ(t.rows[0].count, 2);
    EXPECT_EQ(t.rows[0].name, "杯子");
    EXPECT_EQ(t.rows[1].row, 4);
    EXPECT_EQ(t.rows[1].prompt, "海边的灯塔");
    // An empty cell leaves the seed unset instead of 0, so that a run can tell "not given" from a
    // number.
    EXPECT_FALSE(t.rows[1].seed);
  }
  // English headers, any case; images split by ";" too.
  const TaskTable en = read_task_table(write_table(
      dir, "Prompt,Negative_Prompt,Images\na,b,https://x.example/1.png;https://x.example/2.png\n"));
  EXPECT_EQ(en.rows[0].negative_prompt, "b");
  EXPECT_EQ(en.rows[0].images.size(), 2);

  // What hand-edited tables hold: a quote inside a plain cell (5" is inches),
  // text after a closing quote, spaces around cells, lines ended by CR alone
  // (old Mac Excel), and a separator that ends the text.
  const TaskTable odd = read_task_table(
      write_table(dir, "提示词,尺寸,文件名\r 5\" 相框 , 2K ,\"a\"b\r\"x\ny\",,z,", "utf8"));
  // CR ends a record only outside quotes, and the LF inside the quoted prompt stays in it. The
  // comma at the very end opens a fourth cell beyond the three headers, which is accepted because
  // it is empty.
  ASSERT_EQ(odd.rows.size(), 2u);
  EXPECT_EQ(odd.rows[0].prompt, "5\" 相框");
  EXPECT_EQ(odd.rows[0].size, "2K");
  EXPECT_EQ(odd.rows[0].name, "ab");
  EXPECT_EQ(odd.rows[1].row, 3);
  EXPECT_EQ(odd.rows[1].prompt, "x\ny");
  EXPECT_EQ(odd.rows[1].name, "z");
}

TEST(TaskTable, AWrongHeaderOrCellIsNamed) {
  TempDir dir;
  // Headers are compared after translation, so 提示词 and prompt clash as one column. Cell faults are
  // gathered over the whole table: rows 2 and 4 are both named, and the good seed 7 in row 3 is
  // not. An unnamed column is refused once a cell in it holds text, unlike the empty extra cell in
  // the test above.
  const std::vector<std::pair<QString, QString>> cases = {
      {"提示词,颜色,style\n红,1,2\n", "任务表有未知的列：颜色、style"},
      {"提示词,prompt\n红,蓝\n", "任务表的列重复：prompt"},
      {"提示词,种子\n红,abc\n蓝,7\n绿,99999999999\n",
       "第 2 行：种子 abc 不是 -1–4294967295 的整数\n第 4 行：种子 99999999999 不是 -1–4294967295 "
       "的整数"},
      {"提示词,数量\n红,0\n", "第 2 行：数量 0 不是 1–99 的整数"},
      {"提示词,音频\n红,也许\n", "第 2 行：音频应为“是”或“否”：也许"},
      {"提示词,\n红,多出来的\n", "第 2 行：第 2 列没有列名"},
      {"提示词\n\n", "任务表没有数据行"},
  };
  for (const auto& [text, says] : cases) {
    SCOPED_TRACE(says.toStdString());
    try {
      read_task_table(write_table(dir, text));
      // Reached only when nothing was thrown; without it a table wrongly accepted would pass in
      // silence.
      ADD_FAILURE() << "read";
    } catch (const ArkError& e) {
      // Only the start is compared, so a message may go on after the part given here.
      EXPECT_TRUE(e.message().startsWith(says)) << e.message().toStdString();
    }
  }
  try {
    read_task_table(dir.path());
    ADD_FAILURE() << "a folder read as a table";
  } catch (const ArkError& e) {
    EXPECT_TRUE(e.message().contains("不是普通文件"));
  }
}

// Every check, its message, against the model table.
TEST(TaskTable, EveryBadRowIsListedBeforeAnythingIsSent) {
  TempDir dir;
  const QString photo = local_photo(dir, "p.png");
  QString fifteen;
  // Each link ends in ";", the last one too, and the expected count is still 15: a trailing
  // separator adds no empty image.
  for (int i = 0; i < 15; ++i) fifteen += QStringLiteral("https://a.example/%1.jpg;").arg(i);
  struct Case {
    const char* name;
    QString mode, model,
        row;  // the row after the header "提示词,图片,角色,尺寸,比例,时长,音频,文件名"
    QString says;  // empty: the row can run
    int group = 0;
  };
  const QString img = MODE_IMAGE, vid = MODE_VIDEO, edit = MODE_EDIT;
  // The numbers in the messages can be worked out: 800x600 is 480000 pixels, below the minimum of
  // 3686400, and 2 references with a group of 14 make 16, above 15. Valid rows stand among the bad
  // ones so that a check that refuses too much is caught as well.
  const std::vector<Case> cases = {
      {"a size the model refuses", img, "seedream-4-5-251128", "a,,,800x600,,,,",
       "第 2 行：尺寸 800x600 不适用于 seedream-4-5（需 3686400–16777216 像素）"},
      {"fifteen references", img, "seedream-4-5-251128", "a," + fifteen + ",,,,,,",
       "第 2 行：参考图 15 张，最多 14 张"},
      {"references and a group", img, "seedream-4-5-251128",
       "a,https://a.example/1.jpg;https://a.example/2.jpg,,,,,,",
       "第 2 行：参考图 2 张加组图 14 张，合计最多 15 张", 14},
      {"a reference to a model that takes none", img, "seedream-3-0-t2i-250415",
       "a,https://a.example/1.jpg,,,,,,", "第 2 行：模型 seedream-3-0-t2i 不接受参考图"},
      {"a local reference that is fine", img, "seedream-4-5-251128", "a," + photo + ",,,,,,", ""},
      {"a missing local file", img, "seedream-4-5-251128", "a,/nowhere/x.png,,,,,,",
       "第 2 行：本地图片不存在：/nowhere/x.png"},
      {"a last frame alone", vid, "seedance-1-0-pro-250528", "a,https://a.example/1.jpg,尾帧,,,,,",
       "第 2 行：尾帧需要首帧"},
      {"first and last on a model without", vid, "seedance-1-0-pro-fast-251015",
       "a,https://a.example/1.jpg;https://a.example/2.jpg,首帧;尾帧,,,,,",
       "第 2 行：模型 seedance-1-0-pro-fast 不支持尾帧"},
      {"first and last where taken", vid, "seedance-1-0-pro-250528",
       "a,https://a.example/1.jpg;https://a.example/2.jpg,first_frame;last_frame,,16:9,5,,", ""},
      {"five references for lite", vid, "seedance-1-0-lite-i2v-250428",
       "a,https://a.example/1.jpg;https://a.example/2.jpg;https://a.example/3.jpg;https://"
       "a.example/"
       "4.jpg;https://a.example/5.jpg,参考;参考;参考;参考;参考,,,,,",
       "第 2 行：参考图 5 张，最多 4 张"},
      {"two images without roles", vid, "seedance-1-0-pro-250528",
       "a,https://a.example/1.jpg;https://a.example/2.jpg,,,,,,",
       "第 2 行：多张图片需要在“角色”列写明首帧、尾帧或参考"},
      {"an unknown role and a duration the model refuses", vid, "seedance-1-5-pro-251215",
       "a,https://a.example/1.jpg,中间帧,,,3,,",
       "第 2 行：未知的角色“中间帧”（可用：首帧、尾帧、参考、参考视频、参考音频）；时长 3 不适用于 "
       "seedance-1-5-pro（需 4–12 秒）"},
      {"sound on a model without", vid, "seedance-1-0-pro-250528", "a,,,,,,是,",
       "第 2 行：模型 seedance-1-0-pro 不支持生成音频"},
      {"a video choice in an image row", img, "seedream-4-5-251128", "a,,,,16:9,,,",
       "第 2 行：“比例”只用于视频生成"},
      {"an edit row without its image", edit, "seededit-3-0-i2i-250628", "a,,,,,,,",
       "第 2 行：缺少图片"},
      {"no prompt", img, "seedream-4-5-251128", ",,,2K,,,,", "第 2 行：缺少提示词"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskTable t = read_task_table(write_table(
        dir, QStringLiteral("提示词,图片,角色,尺寸,比例,时长,音频,文件名\n") + c.row + u'\n'));
    // The table is passed as a variable because the check also writes to it: it settles the file
    // names and fills in roles, as the cases after this loop show.
    const QStringList problems = check_task_table(t, c.mode, c.model, c.group);
    if (c.says.isEmpty()) {
      EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    } else {
      // The whole list is compared, so one bad row gives exactly one string. Two faults in a row,
      // such as the unknown role and the duration of 3, are joined in it by "；".
      EXPECT_EQ(problems, QStringList{c.says});
    }
  }
  // Names: cleaned, and made unique within the run.
  TaskTable named = read_task_table(write_table(dir, "提示词,文件名\na,cup\nb,Cup\nc,a/b:c\n"));
  EXPECT_TRUE(check_task_table(named, MODE_IMAGE, "seedream-4-5-251128").isEmpty());
  EXPECT_EQ(named.rows[0].name, "cup");
  // Names differing only in case count as the same, since on a case-insensitive disk they would be
  // one file; the later row takes the suffix.
  EXPECT_EQ(named.rows[1].name, "Cup_2");
  EXPECT_FALSE(named.rows[2].name.contains(u'/'));
  // One image without a role is the first frame.
  TaskTable one = read_task_table(write_table(dir, "提示词,图片\na,https://a.example/1.jpg\n"));
  EXPECT_TRUE(check_task_table(one, MODE_VIDEO, "seedance-1-0-pro-250528").isEmpty());
  // The role is stored in the row by the check, so code after it need not treat a missing role as
  // a special case.
  EXPECT_EQ(one.rows[0].roles, QStringList{kRoleFirst});
}

// A table of many local photos is checked on several threads: each row gets
// its own images' verdicts, in row order, and a table changed after reading
// is checked as it is now.
TEST(TaskTable, ManyLocalImagesAreCheckedEachForItsOwnRow) {
  TempDir dir;
  const QString photo = local_photo(dir, "p.png");
  const QString text_file = dir.file("notes.png");
  // The name ends in .png but the content is text, so only looking into the file can refuse it.
  TempDir::write(text_file, "not an image\n");
  // Made first, because local_photo cannot save into a folder that does not exist.
  QDir().mkpath(dir.file("shelf"));
  local_photo(dir, "shelf/1.png");
  local_photo(dir, "shelf/2.png");
  QString csv = QStringLiteral("提示词,图片\n");
  constexpr int kRows = 1500;  // 3,000 images: more than a batch per thread
  for (int r = 0; r < kRows; ++r) {
    QString second = photo;
    // Index r is table row r + 2, for the header and counting from 1: 7 is reported as row 9, 700
    // as row 702.
    if (r == 7) second = dir.file("gone.png");
    if (r == 700) second = text_file;
    if (r == 1400) second = dir.file("shelf");
    // The two paths go in through one arg() call, which replaces both places in a single pass, so
    // a "%" inside a path is not taken for a place mark.
    csv += QStringLiteral("p%1,%2;%3\n").arg(r).arg(photo, second);
  }
  const QString path = write_table(dir, csv);
  // Both ways must end in the same verdicts. With Unchecked, reading leaves local_checks empty, so
  // check_task_table has to look at the files itself.
  for (const TableImages how : {TableImages::Checked, TableImages::Unchecked}) {
    TaskTable t = read_task_table(path, how);
    EXPECT_EQ(t.local_checks.empty(), how == TableImages::Unchecked);
    const QStringList problems = check_task_table(t, MODE_IMAGE, "seedream-4-5-251128");
    ASSERT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_EQ(problems[0], "第 9 行：本地图片不存在：" + dir.file("gone.png"));
    EXPECT_TRUE(problems[1].startsWith("第 702 行：不是可用的图片")) << problems[1].toStdString();
    // A folder in the images cell is replaced by the pictures in it, in name order and at its
    // place after the photo. The next line makes sure that the row before did not receive them.
    EXPECT_EQ(t.rows[1400].images,
              (QStringList{photo, dir.file("shelf/1.png"), dir.file("shelf/2.png")}));
    EXPECT_EQ(t.rows[1399].images, (QStringList{photo, photo}));
  }
  // A row edited between reading and checking: its new image is what is checked.
  auto refusal = [](const QString& file) {
    // Takes the wording from check_local_image itself, so the test follows that message if it
    // changes. An accepted file gives an empty string, which would not match the row's report.
    try {
      check_local_image(file);
    } catch (const ArkError& e) {
      return e.message();
    }
    return QString();
  };
  TaskTable edited = read_task_table(path, TableImages::Checked);
  // Index 3 is row 5, now broken, and index 7 is row 9, now mended. Verdicts kept from reading
  // would miss the first and still report the second; row 702 was not touched and keeps its
  // message.
  edited.rows[3].images[1] = dir.file("also-gone.png");
  edited.rows[7].images[1] = photo;
  EXPECT_EQ(check_task_table(edited, MODE_IMAGE, "seedream-4-5-251128"),
            (QStringList{"第 5 行：本地图片不存在：" + dir.file("also-gone.png"),
                         "第 702 行：" + refusal(text_file)}));
}

namespace {

class TableRunTest : public EngineFixture {
 protected:
  // Separate from the output folder, so inputs and tables do not mix with the results that the
  // tests list.
  TempDir photos;
  // Fills the table field of the mode the form is in, so a test for video has to set var_mode
  // before calling this.
  void use_table(const QString& text) {
    const QString path = write_table(photos, text);
    (form.var_mode.text() == MODE_VIDEO ? form.var_video_table : form.var_img_table).set_text(path);
  }
  // Serves refused runs too: the refusal then shows in host.boxes, which is why the tests look
  // there after this call.
  void run_table() {
    host.told(engine->start());
    finish_run(*engine, queue);
  }
};

}  // namespace

// An image table: three local photos a row go as one "image" array, each
// row with its own size, seed, count and file name; the journal keeps the
// table and the row; exported and read back, it sends the same requests.
TEST_F(TableRunTest, ImageRowsSendTheirReferencesAndSettingsAndComeBackFromTheJournal) {
  serve_images();
  const QString a = local_photo(photos, "front.png"),
                b = local_photo(photos, "side.jpg", QSize(80, 60)),
                c = local_photo(photos, "top.png");
  // The first row asks for two and the second leaves the count empty, which means one, so three
  // requests are expected. Their order is the table's: cup, cup, lighthouse.
  use_table(QStringLiteral("提示词,图片,尺寸,种子,数量,文件名\n"
                           "保温杯白底图,%1;%2;%3,2048x2048,42,2,cup\n"
                           "海边的灯塔,,,7,,lighthouse\n")
                .arg(a, b, c));
  run_table();
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 3u) << host.log.join("\n").toStdString();
  ASSERT_TRUE(sent[0]["image"].is_array());
  ASSERT_EQ(sent[0]["image"].size(), 3u);
  for (const Json& url : sent[0]["image"])
    EXPECT_EQ(url.get<std::string>().rfind("data:image/", 0), 0u) << "read at its attempt, inline";
  EXPECT_EQ(sent[0]["size"], "2048x2048");
  EXPECT_EQ(sent[0]["seed"], 42);
  EXPECT_EQ(sent[1]["seed"], 42) << "the row's seed for each of its count";
  // A row without images leaves the key out altogether instead of sending an empty array.
  EXPECT_FALSE(sent[2].contains("image"));
  EXPECT_EQ(sent[2]["size"], "2048x2048") << "an empty cell takes the form's value";
  EXPECT_EQ(sent[2]["seed"], 7);
  // The parts are the row's name, the number within its count, and the seed. The number keeps the
  // two cup files apart, as they share the seed 42.
  EXPECT_EQ(out.results(), (QStringList{"cup_01_42.png", "cup_02_42.png", "lighthouse_01_7.png"}));
  const auto attempts = journal_attempts(out.path());
  ASSERT_EQ(attempts.size(), 3u);
  EXPECT_EQ(attempts[0]["inputs"]["table_row"], 2);
  EXPECT_EQ(attempts[2]["inputs"]["table_row"], 3);
  // The journal holds the three references of the row, which is what lets the export below name
  // them again.
  EXPECT_EQ(attempts[0]["inputs"]["images"].size(), 3u);

  // Exported from the journal, the table reads back to the same requests.
  ResultsHistoryReader reader(out.path());
  const auto step = reader.read_more();
  const QByteArray exported = write_task_table(MODE_IMAGE, table_lines(step.entries));
  TempDir again;
  // A new folder gives the second run a journal and file names of its own, apart from the first
  // run's.
  form.var_outdir.set_text(again.path());
  // The lighthouse row took its size from the form. Had the export left that cell empty, the row
  // would now go out as 2K and differ from the first request, so this shows that the size really
  // used is written.
  form.var_img_size.set_text("2K");
  const QString path = photos.file("exported.csv");
  TempDir::write(path, exported);
  form.var_img_table.set_text(path);
  run_table();
  const auto resent = bodies(kImagesPath);
  ASSERT_EQ(resent.size(), 6u) << host.log.join("\n").toStdString();
  // Whole bodies are compared, inline image data included, so a lost reference or a changed order
  // would show as well.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(resent[3 + i], sent[i]) << i;
}

// Prompts a spreadsheet would take for formulas are written behind an
// apostrophe in the results CSV and in an exported table; read back, the
// table gives them as they were typed.
TEST_F(TableRunTest, FormulaLikeCellsAreWrittenSafeAndReadAsTyped) {
  serve_images();
  const QStringList prompts = {QStringLiteral("=cmd|\"/c calc\"!A1"), QStringLiteral("+1 猫"),
                               QStringLiteral("-负面"), QStringLiteral("@SUM(A1)"),
                               QStringLiteral("'引号开头")};
  QString table = QStringLiteral("提示词\n");
  for (const QString& p : prompts) table += csv_cell(p) + u'\n';
  use_table(table);
  run_table();
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), prompts.size()) << host.log.join("\n").toStdString();
  for (qsizetype i = 0; i < prompts.size(); ++i)
    EXPECT_EQ(QString::fromStdString(sent[i]["prompt"].get<std::string>()), prompts[i]);
  const QString csv = TempDir::read(out.file("lumitrel-results.csv"));
  EXPECT_TRUE(csv.contains(QStringLiteral(",\"'=cmd|\"\"/c calc\"\"!A1\","))) << csv;
  EXPECT_TRUE(csv.contains(QStringLiteral(",'+1 猫,"))) << csv;
  EXPECT_TRUE(csv.contains(QStringLiteral(",'-负面,"))) << csv;
  EXPECT_TRUE(csv.contains(QStringLiteral(",'@SUM(A1),"))) << csv;
  EXPECT_FALSE(csv.contains(QStringLiteral(",=cmd"))) << csv;

  ResultsHistoryReader reader(out.path());
  const QByteArray exported = write_task_table(MODE_IMAGE, table_lines(reader.read_more().entries));
  EXPECT_TRUE(exported.contains("'@SUM(A1)")) << exported.toStdString();
  const QString path = photos.file("exported.csv");
  TempDir::write(path, exported);
  const TaskTable back = read_task_table(path);
  ASSERT_EQ(back.rows.size(), static_cast<size_t>(prompts.size()));
  for (qsizetype i = 0; i < prompts.size(); ++i)
    EXPECT_EQ(back.rows[static_cast<size_t>(i)].prompt, prompts[i]);
}

// A bad row stops the run before anything is sent, naming every row.
TEST_F(TableRunTest, BadRowsRefuseTheRun) {
  serve_images();
  // Row 3 is valid on purpose: it must be missing from the message, and it must not be sent
  // either, since one bad row holds back the whole table.
  use_table("提示词,尺寸\na,800x600\nb,2K\nc,1x1\n");
  run_table();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text,
            "任务表有 2 行不能运行：\n"
            "第 2 行：尺寸 800x600 不适用于 seedream-4-5（需 3686400–16777216 像素）\n"
            "第 4 行：尺寸 1x1 不适用于 seedream-4-5（需 3686400–16777216 像素）");
  EXPECT_TRUE(srv.requests_to(kImagesPath).empty());
}

// Video rows: content items with their roles, the row's choices on top.
TEST_F(TableRunTest, VideoRowsSendTheirFramesWithRoles) {
  // Set before use_table, which chooses the table field by this mode.
  form.var_mode.set_text(MODE_VIDEO);
  form.var_model.set_text("seedance-1-0-pro-250528");
  srv.on("POST", kTasksPath, ArkStandIn::json(200, R"({"id":"cgt-7"})"));
  // A video takes three steps: the POST returns a task id, this GET reports the task done with a
  // link, and the link is then downloaded. Both rows receive the same id here, so it cannot tell
  // their files apart.
  srv.on("GET", std::string(kTasksPath) + "/cgt-7",
         ArkStandIn::json(200, R"({"id":"cgt-7","status":"succeeded","content":{"video_url":")" +
                                   srv.url("/v.mp4") + R"("}})"));
  srv.on("GET", "/v.mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
  const QString first = local_photo(photos, "first.png");
  // The first row mixes a local first frame with a remote last one, so both ways of sending an
  // image are seen in one request. The second row leaves its role and its choices empty.
  use_table(QStringLiteral("提示词,图片,角色,比例,时长,种子,文件名\n"
                           "推镜头,%1;https://a.example/last.jpg,首帧;尾帧,21:9,10,99,shot\n"
                           "只有首帧,https://a.example/only.jpg,,,,,\n")
                .arg(first));
  run_table();
  ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  const auto sent = bodies(kTasksPath);
  ASSERT_EQ(sent.size(), 2u) << host.log.join("\n").toStdString();
  const Json& content = sent[0]["content"];
  // The prompt comes first and then one item for each frame, in the order of the cell.
  ASSERT_EQ(content.size(), 3u) << sent[0].dump();
  EXPECT_EQ(content[0]["type"], "text");
  EXPECT_EQ(content[1]["role"], "first_frame");
  EXPECT_EQ(content[1]["image_url"]["url"].get<std::string>().rfind("data:image/png;base64,", 0),
            0u);
  EXPECT_EQ(content[2]["role"], "last_frame");
  // A web address is passed on as it stands; only the local file above is read and sent inline.
  EXPECT_EQ(content[2]["image_url"]["url"], "https://a.example/last.jpg");
  EXPECT_EQ(sent[0]["ratio"], "21:9");
  EXPECT_EQ(sent[0]["duration"], 10);
  EXPECT_EQ(sent[0]["seed"], 99);
  // A lone first frame goes as it always did, without a role.
  ASSERT_EQ(sent[1]["content"].size(), 2u);
  // The check gives a lone image the first-frame role in the table, yet the request leaves it out;
  // only a request with several frames has to tell them apart.
  EXPECT_FALSE(sent[1]["content"][1].contains("role"));
  EXPECT_EQ(sent[1]["ratio"], "16:9") << "the form's value where the row has none";
  // For a video the task id stands where an image's name has its seed.
  EXPECT_TRUE(out.results().contains("shot_01_cgt-7.mp4")) << out.results().join(" ").toStdString();
}

// A table of stories: each fault named with its row, the shots numbered in
// their stories' order, and the template (as the window writes it) runs.
TEST(TaskTable, StoriesAreCheckedShotByShot) {
  TempDir dir;
  const QString model = QStringLiteral("seedance-1-5-pro-251215");
  struct Case {
    QString rows;     // after the header 故事,镜头,提示词,图片,角色,条数,选用
    QString problem;  // empty: it runs
  };
  const std::vector<Case> cases = {
      {"甲,1,开场,,,3,2\n甲,2,收尾,上一镜尾帧,,,\n", ""},
      {"甲,,开场,,,,\n甲,,收尾,上一镜尾帧,,,\n", ""},  // numbered in row order
      {"甲,1,开场,上一镜尾帧,,,\n", "第 2 行：故事“甲”的第一个镜头没有上一镜尾帧可用"},
      {"甲,1,开场,,,,\n甲,1,又一个,,,,\n", "第 3 行：故事“甲”的镜头 1 重复"},
      {"甲,1,开场,,,2,3\n", "第 2 行：选用第 3 条，但此镜头只有 2 条"},
      {",2,开场,,,,\n", "第 2 行：镜头、条数、选用、上一镜尾帧与关键帧需要“故事”列写明故事名"},
      {"甲,1,开场,关键帧：,,,\n", "第 2 行：关键帧缺少提示词（写作“关键帧：<提示词>”）"},
      {"甲,1,开场,,,,\n甲,2,收尾,上一镜尾帧;https://e.com/a.jpg,首帧,,\n",
       "第 3 行：此镜头以上一镜尾帧开头，图片只可再写尾帧"},
      {"甲,1,开场,,,,\n甲,2,收尾,上一镜尾帧;https://e.com/z.jpg,尾帧,,\n", ""},
      // A role written for the opening is the first frame's, in its place.
      {"甲,1,开场,,,,\n甲,2,收尾,上一镜尾帧,首帧,,\n", ""},
      {"甲,1,开场,关键帧：雨夜的街道,首帧,,\n", ""},
      {"甲,1,开场,,,,\n甲,2,收尾,上一镜尾帧;https://e.com/z.jpg,首帧;尾帧,,\n", ""},
      {"甲,1,开场,,,,\n甲,2,收尾,https://e.com/z.jpg;上一镜尾帧,尾帧;first_frame,,\n", ""},
      {"甲,1,开场,,,,\n甲,2,收尾,上一镜尾帧,尾帧,,\n",
       "第 3 行：上一镜尾帧是此镜头的首帧，角色应写“首帧”"},
      {"甲,1,开场,关键帧：雨夜,参考,,\n", "第 2 行：关键帧是此镜头的首帧，角色应写“首帧”"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.toStdString());
    const QString path = write_table(dir, "故事,镜头,提示词,图片,角色,条数,选用\n" + c.rows);
    QStringList problems;
    try {
      TaskTable table = read_task_table(path);
      problems = check_task_table(table, MODE_VIDEO, model);
      if (problems.isEmpty() && c.rows.startsWith("甲,,")) {
        EXPECT_EQ(table.rows[0].shot, 1);
        EXPECT_EQ(table.rows[1].shot, 2);
      }
      // What runs has a role for each image, the opening's taken out.
      for (const TableRow& row : table.rows) {
        if (!problems.isEmpty()) break;
        EXPECT_EQ(row.roles.size(), row.images.size()) << row.row;
        if (!row.images.isEmpty()) {
          EXPECT_EQ(row.roles, QStringList{kRoleLast}) << row.row;
        }
      }
    } catch (const std::exception& e) {
      problems << error_message(e);
    }
    EXPECT_EQ(problems.join(u'\n'), c.problem);
  }
  // Stories belong to videos.
  TaskTable image = read_task_table(write_table(dir, "故事,提示词\n甲,一只猫\n"));
  EXPECT_EQ(check_task_table(image, MODE_IMAGE, QStringLiteral("seedream-4-0-250828")),
            QStringList({"第 2 行：故事只用于视频生成"}));

  TempDir::write(dir.file("template.csv"), story_table_template());
  TaskTable example = read_task_table(dir.file("template.csv"));
  EXPECT_TRUE(check_task_table(example, MODE_VIDEO, model).isEmpty());
  ASSERT_EQ(example.rows.size(), 4u);
  EXPECT_EQ(example.rows[1].opening, kOpeningPrevious);
  EXPECT_EQ(example.rows[3].opening, kOpeningKeyframe);
  EXPECT_EQ(example.rows[0].count, 3);
}

// Two stories of two chained shots on three lanes: each second shot opens on
// exactly its own story's first shot's last frame, whatever order the lanes
// finish in.
TEST_F(TableRunTest, StoriesOnSeveralLanesEachChainTheirOwnShots) {
  form.var_mode.set_text(MODE_VIDEO);
  form.var_model.set_text("seedance-1-0-pro-250528");
  form.var_concurrency.set_text("3");
  srv.on("POST", kTasksPath, [](const httplib::Request& req, httplib::Response& res) {
    const Json body = Json::parse(req.body);
    const std::string prompt = body["content"][0].value("text", "");
    res.set_content(R"({"id":"cgt-)" + prompt + R"("})", "application/json");
  });
  for (const char* shot : {"A1", "A2", "B1", "B2"}) {
    const std::string id = std::string("cgt-") + shot;
    srv.on("GET", std::string(kTasksPath) + "/" + id,
           ArkStandIn::json(200, R"({"id":")" + id +
                                     R"(","status":"succeeded","content":{"video_url":")" +
                                     srv.url("/" + id + ".mp4") + R"(","last_frame_url":")" +
                                     srv.url("/" + id + ".png") + R"("}})"));
    srv.on("GET", "/" + id + ".mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
    srv.on("GET", "/" + id + ".png", ArkStandIn::bytes(200, tagged_png(shot), "image/png"));
  }
  use_table(QStringLiteral(
      "故事,镜头,提示词,图片\n甲,1,A1,\n乙,1,B1,\n甲,2,A2,上一镜尾帧\n乙,2,B2,上一镜尾帧\n"));
  run_table();
  ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  std::map<std::string, std::string> opened;  // shot -> the PNG its first frame holds
  const auto sent = bodies(kTasksPath);
  ASSERT_EQ(sent.size(), 4u) << host.log.join("\n").toStdString();
  for (const Json& body : sent) {
    const std::string prompt = body["content"][0].value("text", "");
    EXPECT_TRUE(body.value("return_last_frame", false)) << prompt;
    if (body["content"].size() < 2) continue;
    const std::string url = body["content"][1]["image_url"].value("url", "");
    const std::string prefix = "data:image/png;base64,";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << prompt;
    opened[prompt] =
        QByteArray::fromBase64(QByteArray::fromStdString(url.substr(prefix.size()))).toStdString();
  }
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened["A2"], tagged_png("A1"));
  EXPECT_EQ(opened["B2"], tagged_png("B1"));
  // The second shots went out only after their first shots were fetched.
  const auto requests = srv.requests();
  auto index_of = [&](const std::string& method, const std::string& path,
                      const std::string& needle) {
    for (size_t i = 0; i < requests.size(); ++i) {
      if (requests[i].method == method && requests[i].path == path &&
          requests[i].body.find(needle) != std::string::npos)
        return static_cast<int>(i);
    }
    return -1;
  };
  EXPECT_LT(index_of("GET", "/cgt-A1.png", ""), index_of("POST", kTasksPath, "\"A2\""));
  EXPECT_LT(index_of("GET", "/cgt-B1.png", ""), index_of("POST", kTasksPath, "\"B2\""));
}

// A column of no known name fills the prompts that name it; one no prompt
// names is still refused, and a row without the value is named.
TEST_F(TableRunTest, ColumnsFillThePromptsThatNameThem) {
  serve_images();
  use_table(QStringLiteral("提示词,颜色,背景\n{颜色}杯子，{背景}背景,红,白\n{颜色}茶壶,蓝,\n"));
  run_table();
  ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["prompt"], "红杯子，白背景");
  EXPECT_EQ(sent[1]["prompt"], "蓝茶壶");
  const QString journal = QString::fromUtf8(TempDir::read(out.file("lumitrel-journal.jsonl")));
  EXPECT_TRUE(journal.contains("\"prompt_template\":\"{颜色}杯子，{背景}背景\""));
  EXPECT_TRUE(journal.contains("\"template_values\":[\"颜色=红\",\"背景=白\"]"));

  TempDir dir;
  auto problems = [&](const QString& text) {
    try {
      TaskTable t = read_task_table(write_table(dir, text));
      return check_task_table(t, MODE_IMAGE, QStringLiteral("seedream-4-0-250828")).join(u'\n');
    } catch (const std::exception& e) {
      return error_message(e);
    }
  };
  EXPECT_TRUE(
      problems("提示词,颜色,风格\n{颜色}杯子,红,复古\n").startsWith("任务表有未知的列：风格"));
  EXPECT_EQ(problems("提示词,颜色\n{颜色}杯子,红\n{颜色}茶壶,\n"),
            "第 3 行：提示词模板的变量“颜色”没有值");
}
