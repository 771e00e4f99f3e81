// "结果", the gallery of the output folder, driven as a user drives it:
// clicks on its tiles and buttons, its filters picked from their lists,
// the search typed, keys pressed; runs made against the local stand-in.
#include <sys/stat.h>

#include <QClipboard>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>

#include "engine/inputs/task_table.h"
#include "engine/records/zip_writer.h"
#include "engine/run/results_history.h"
#include "support/app_fixture.h"
#include "support/journal_lines.h"
#include "ui/preview.h"
#include "ui/results_model.h"

#include <set>

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class ResultsWindowTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // A prompt with "broken" in it is refused; every other gets a PNG.
    srv->on("POST", "/api/v3/images/generations",
            [this](const httplib::Request& req, httplib::Response& res) {
              if (req.body.find("broken") != std::string::npos && refuse_broken) {
                res.status = 400;
                res.set_content(
                    R"({"error":{"code":"InvalidParameter","message":"prompt is not allowed"}})",
                    "application/json");
                return;
              }
              res.set_content(R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})",
                              "application/json");
            });
    srv->on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
    write_settings({{"mode", "图片生成"},
                    {"model", "seedream-4-5-251128"},
                    {"outdir", work.path().toStdString() + "/out"}});
    store->entries[{APP_VENDOR, APP_KEY_NAME}] = kTestKey;
    make_app();
  }

  QWidget* gallery() { return app->findChild<QWidget*>(QStringLiteral("win_results")); }
  // The edit tab, typed in: a dark red source photo of `size` at `photo` and its instruction.
  void fill_edit_tab(const QString& photo, QSize size) {
    QImage source(size, QImage::Format_RGB32);
    source.fill(Qt::darkRed);
    ASSERT_TRUE(source.save(photo));
    choose("cb_mode", MODE_EDIT);
    type("ent_edit_urls", photo);
    type("txt_edit_prompt", "换成白色背景");
  }
  // The table's line, once its rows are counted (off the UI thread).
  ::testing::AssertionResult table_line_is(const QString& text) {
    if (wait_for([&] { return text_of("lbl_table") == text; }, 5000))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text_of("lbl_table").toStdString();
  }
  template <class T>
  T* in_gallery(const QString& name) {
    T* w = gallery() ? gallery()->findChild<T*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  QString count() { return in_gallery<QLabel>(QStringLiteral("lbl_results_count"))->text(); }
  QString field(const char* name) {
    return in_gallery<QLabel>(QStringLiteral("lbl_result_") + QString::fromLatin1(name))->text();
  }
  QListView* tiles() { return in_gallery<QListView>(QStringLiteral("lst_results")); }
  // A click on the tile of the row shown at `row`.
  void click_tile(int row, Qt::KeyboardModifiers mods = {}) {
    QListView* view = tiles();
    const QModelIndex index = view->model()->index(row, 0);
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, view->visualRect(index).center());
    QApplication::processEvents();
  }
  // The row shown whose prompt is `prompt`.
  int row_of(const QString& prompt) {
    QAbstractItemModel* m = tiles()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      if (m->index(r, 0).data(Qt::DisplayRole).toString() == prompt) return r;
    }
    return -1;
  }
  void choose_in_gallery(const QString& name, const QString& item) {
    choose(in_gallery<QComboBox>(name), item);
  }
  std::vector<Json> image_bodies() {
    std::vector<Json> out;
    for (const auto& r : srv->requests_to("/api/v3/images/generations"))
      out.push_back(Json::parse(r.body));
    return out;
  }

  bool refuse_broken = true;
};

}  // namespace

// Opened before the run, the gallery fills as results arrive; failures are
// tiles of their own; the filters, the search and the detail pane show what
// the journal holds.
TEST_F(ResultsWindowTest, FillsLiveAndFiltersSearchesAndShowsTheDetail) {
  click("结果");
  ASSERT_TRUE(wait_for([&] { return gallery() && gallery()->isVisible(); }, 3000));
  ASSERT_TRUE(wait_for([&] { return count() == "显示 0 项，共 0 项"; }, 5000))
      << count().toStdString();

  type("txt_img_prompt", "a lighthouse at dawn\nbroken harbour\nred fox in snow");
  ASSERT_TRUE(run_to_end());
  ASSERT_TRUE(wait_for([&] { return count() == "显示 3 项，共 3 项"; }, 5000))
      << count().toStdString();
  // Newest first.
  EXPECT_EQ(row_of("red fox in snow"), 0);
  EXPECT_EQ(row_of("a lighthouse at dawn"), 2);

  choose_in_gallery(QStringLiteral("cmb_results_state"), QStringLiteral("失败"));
  EXPECT_EQ(count(), "显示 1 项，共 3 项");
  click_tile(0);
  EXPECT_EQ(field("prompt"), "broken harbour");
  EXPECT_EQ(field("state"), "失败");
  // One line of why; the service's answer behind "详情".
  EXPECT_EQ(field("error"),
            "HTTP 400（InvalidParameter）：有参数不被接受（服务说明：prompt is not "
            "allowed），请检查尺寸、时长等设置");
  auto* raw = in_gallery<QLabel>(QStringLiteral("lbl_result_error_raw"));
  EXPECT_FALSE(raw->isVisible());
  click(in_gallery<QPushButton>(QStringLiteral("btn_result_error_detail")));
  EXPECT_TRUE(raw->isVisible());
  EXPECT_TRUE(raw->text().startsWith("HTTP 400：{\"error\"")) << raw->text().toStdString();
  EXPECT_FALSE(in_gallery<QPushButton>(QStringLiteral("btn_result_open"))->isEnabled());

  choose_in_gallery(QStringLiteral("cmb_results_state"), QStringLiteral("成功"));
  EXPECT_EQ(count(), "显示 2 项，共 3 项");
  type(in_gallery<QLineEdit>(QStringLiteral("ent_results_search")), QStringLiteral("FOX"));
  EXPECT_EQ(count(), "显示 1 项，共 3 项");
  click_tile(0);
  EXPECT_EQ(field("prompt"), "red fox in snow");
  const auto bodies = image_bodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(field("seed").toStdString(), std::to_string(bodies[2]["seed"].get<qint64>()));
  EXPECT_EQ(field("model"), "seedream-4-5-251128");
  EXPECT_EQ(field("size"), QString::fromStdString(bodies[2]["size"].get<std::string>()));
  EXPECT_TRUE(field("file").endsWith(".png")) << field("file").toStdString();
  // The value can be selected to be copied.
  EXPECT_TRUE(in_gallery<QLabel>(QStringLiteral("lbl_result_prompt"))->textInteractionFlags() &
              Qt::TextSelectableByMouse);
  // The thumbnail and the large image are drawn from the file.
  auto* canvas = in_gallery<PreviewCanvas>(QStringLiteral("cnv_result_image"));
  EXPECT_TRUE(wait_for([&] { return !canvas->pixmap().isNull(); }, 5000));

  click(in_gallery<QPushButton>(QStringLiteral("btn_result_open")));
  ASSERT_EQ(dialogs->opened_files.size(), 1);
  EXPECT_EQ(QFileInfo(dialogs->opened_files[0]).fileName(), field("file"));
  EXPECT_TRUE(QFileInfo(dialogs->opened_files[0]).isFile());
  click(in_gallery<QPushButton>(QStringLiteral("btn_result_show")));
  ASSERT_FALSE(dialogs->opened_folders.isEmpty());
  EXPECT_EQ(QDir(dialogs->opened_folders.back()), QDir(work.path() + "/out"));

  // Keys on the grid: copy the prompt, the seed; Return opens.
  focus(tiles());
  QTest::keyClick(tiles(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "red fox in snow");
  QTest::keyClick(tiles(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), field("seed"));
  QTest::keyClick(tiles(), Qt::Key_Return);
  EXPECT_EQ(dialogs->opened_files.size(), 2);
  // Return in the search box is the box's own.
  focus(in_gallery<QLineEdit>(QStringLiteral("ent_results_search")));
  QTest::keyClick(in_gallery<QLineEdit>(QStringLiteral("ent_results_search")), Qt::Key_Return);
  EXPECT_EQ(dialogs->opened_files.size(), 2);
}

// "重试所选" runs the picked failures again with what they sent; "用相同设置再生成"
// makes one result again with its seed, as a run of its own; "本次运行" then
// shows only that run.
TEST_F(ResultsWindowTest, RetrySelectedAndRerunStartRunsFromThePickedTiles) {
  type("txt_img_prompt", "broken one\nfine two\nbroken three");
  ASSERT_TRUE(run_to_end());
  click("结果");
  ASSERT_TRUE(wait_for([&] { return count() == "显示 3 项，共 3 项"; }, 5000))
      << count().toStdString();
  // Both failures picked, with a success between them: only they go again.
  click_tile(row_of("broken three"));
  click_tile(row_of("fine two"), Qt::ControlModifier);
  click_tile(row_of("broken one"), Qt::ControlModifier);
  EXPECT_EQ(tiles()->selectionModel()->selectedIndexes().size(), 3);
  refuse_broken = false;
  const qsizetype before = log_lines().size();
  click(in_gallery<QPushButton>(QStringLiteral("btn_result_retry")));
  ASSERT_TRUE(wait_for(
      [&] { return status() == "完成" && log_lines().mid(before).contains("全部完成"); }, 20000))
      << log_lines().join("\n").toStdString();
  auto bodies = image_bodies();
  ASSERT_EQ(bodies.size(), 5u);
  std::set<std::string> retried = {bodies[3]["prompt"], bodies[4]["prompt"]};
  EXPECT_EQ(retried, (std::set<std::string>{"broken one", "broken three"}));
  ASSERT_TRUE(wait_for([&] { return count() == "显示 5 项，共 5 项"; }, 5000))
      << count().toStdString();
  const auto attempts = journal_attempts(work.path() + "/out");
  ASSERT_EQ(attempts.size(), 5u);
  EXPECT_EQ(attempts[3]["state"], "succeeded");

  // Made again: the same seed, a new run.
  click_tile(row_of("fine two"));
  const QString seed = field("seed");
  click(in_gallery<QPushButton>(QStringLiteral("btn_result_rerun")));
  ASSERT_TRUE(wait_for([&] { return image_bodies().size() == 6 && status() == "完成"; }, 20000));
  bodies = image_bodies();
  EXPECT_EQ(bodies[5]["prompt"], "fine two");
  EXPECT_EQ(QString::number(bodies[5]["seed"].get<qint64>()), seed);
  ASSERT_TRUE(wait_for([&] { return count() == "显示 6 项，共 6 项"; }, 5000))
      << count().toStdString();
  choose_in_gallery(QStringLiteral("cmb_results_scope"), QStringLiteral("本次运行"));
  EXPECT_EQ(count(), "显示 1 项，共 6 项");
  EXPECT_EQ(row_of("fine two"), 0);

  // Nothing to retry among successes: the box says so and nothing is sent.
  click_tile(0);
  EXPECT_FALSE(in_gallery<QPushButton>(QStringLiteral("btn_result_retry"))->isEnabled());
  focus(tiles());
  QTest::keyClick(tiles(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_FALSE(dialogs->boxes.empty());
  EXPECT_EQ(dialogs->boxes.back().text, "所选项目中没有失败或已停止的尝试");
  EXPECT_EQ(image_bodies().size(), 6u);
}

// A journal line naming a file outside the folder opens nothing; a file
// gone since shows a box instead of opening.
TEST_F(ResultsWindowTest, OnlyFilesOfTheFolderAreOpened) {
  const QString out = work.path() + "/out";
  QDir().mkpath(out);
  QFile outside(work.path() + "/secret.png");
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write(QByteArray::fromStdString(kPngBytes));
  outside.close();
  QFile journal(out + "/lumitrel-journal.jsonl");
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  auto attempt = [](int job, const char* prompt, const char* file) {
    return Json{{"type", "attempt"},
                {"run", "r1"},
                {"mode", "图片生成"},
                {"model", "m"},
                {"job", job},
                {"rep", 1},
                {"inputs", {{"prompt", prompt}}},
                {"state", "succeeded"},
                {"files", {file}}}
        .dump();
  };
  const Json run = {{"type", "run"},      {"run", "r1"},  {"kind", "batch"},
                    {"mode", "图片生成"}, {"model", "m"}, {"base_url", srv->base_url()},
                    {"jobs", 2},          {"count", 1}};
  journal.write(QByteArray::fromStdString(run.dump() + "\n" +
                                          attempt(1, "outside", "../secret.png") + "\n" +
                                          attempt(2, "gone", "img_002_01_1.png") + "\n"));
  journal.close();
  click("结果");
  ASSERT_TRUE(wait_for([&] { return count() == "显示 2 项，共 2 项"; }, 5000))
      << count().toStdString();
  click_tile(row_of("outside"));
  EXPECT_FALSE(in_gallery<QPushButton>(QStringLiteral("btn_result_open"))->isEnabled());
  focus(tiles());
  QTest::keyClick(tiles(), Qt::Key_Return);
  click_tile(row_of("gone"));
  click(in_gallery<QPushButton>(QStringLiteral("btn_result_open")));
  EXPECT_TRUE(dialogs->opened_files.isEmpty());
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].text, "文件不存在：img_002_01_1.png");
}

// A stop is its own state: "失败" lists what failed, "已停止" what a stop
// (or a window closed mid-run) ended, and neither lists the other.
TEST_F(ResultsWindowTest, StoppedAttemptsAreFilteredApartFromFailures) {
  const QString out = work.path() + "/out";
  QDir().mkpath(out);
  QFile journal(out + "/lumitrel-journal.jsonl");
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  auto attempt = [](int job, const char* prompt, const char* state, const char* error) {
    return Json{{"type", "attempt"},
                {"run", "r1"},
                {"mode", "图片生成"},
                {"model", "m"},
                {"job", job},
                {"rep", 1},
                {"inputs", {{"prompt", prompt}}},
                {"state", state},
                {"error", error}}
               .dump() +
           "\n";
  };
  const Json run = {{"type", "run"},      {"run", "r1"},  {"kind", "batch"},
                    {"mode", "图片生成"}, {"model", "m"}, {"base_url", srv->base_url()},
                    {"jobs", 4},          {"count", 1}};
  journal.write(QByteArray::fromStdString(run.dump() + "\n" + attempt(1, "made", "succeeded", "") +
                                          attempt(2, "refused", "failed", "HTTP 400") +
                                          attempt(3, "halted", "stopped", "用户停止") +
                                          attempt(4, "closed", "abandoned", "用户停止")));
  journal.close();
  click("结果");
  ASSERT_TRUE(wait_for([&] { return count() == "显示 4 项，共 4 项"; }, 5000))
      << count().toStdString();
  const struct {
    const char* filter;
    QStringList prompts;
  } rows[] = {
      {"失败", {"refused"}},
      {"已停止", {"closed", "halted"}},
      {"成功", {"made"}},
  };
  for (const auto& row : rows) {
    choose_in_gallery(QStringLiteral("cmb_results_state"), QString::fromUtf8(row.filter));
    QStringList shown;
    for (const char* prompt : {"made", "refused", "halted", "closed"})
      if (row_of(QString::fromUtf8(prompt)) >= 0) shown << QString::fromUtf8(prompt);
    shown.sort();
    EXPECT_EQ(shown, row.prompts) << row.filter;
  }
  choose_in_gallery(QStringLiteral("cmb_results_state"), QStringLiteral("已停止"));
  click_tile(row_of("halted"));
  EXPECT_EQ(field("state"), "已停止");
}

// "任务表…" takes the place of the tab's lists: its line names the table and
// its rows, the lists step aside, a run sends a request per row with the
// row's settings; "清除" gives the lists back; "模板" writes a table that
// reads back; a CSV dropped on the tab is its table; "导出任务表" in the
// gallery writes the run back as a table that runs to the same requests.
TEST_F(ResultsWindowTest, ATaskTableTakesThePlaceOfTheListsAndComesBackFromTheGallery) {
  TempDir tables;
  const QString csv = tables.file("商品.csv");
  TempDir::write(csv,
                 "\xEF\xBB\xBF提示词,尺寸,种子,文件名\r\n白底保温杯,2048x2048,11,cup\r\n"
                 "木桌上的茶壶,2K,12,teapot\r\n");
  dialogs->next_table = csv;
  click(child<QPushButton>("btn_table"));
  EXPECT_TRUE(table_line_is("任务表：商品.csv（2 行）"));
  EXPECT_FALSE(child<QWidget>("txt_img_prompt")->isEnabled());
  EXPECT_TRUE(wait_for([&] { return text_of("lbl_estimate").startsWith("预计 2 张图"); }, 5000))
      << text_of("lbl_estimate").toStdString();
  ASSERT_TRUE(run_to_end());
  auto bodies = image_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["prompt"], "白底保温杯");
  EXPECT_EQ(bodies[0]["seed"], 11);
  EXPECT_EQ(bodies[1]["size"], "2K");
  EXPECT_TRUE(QFile::exists(work.path() + "/out/cup_01_11.png"));

  // The gallery writes the run back as a table.
  click("结果");
  ASSERT_TRUE(wait_for([&] { return count() == "显示 2 项，共 2 项"; }, 5000));
  dialogs->next_save = tables.file("exported.csv");
  click(in_gallery<QPushButton>(QStringLiteral("btn_results_export")));
  ASSERT_TRUE(QFile::exists(tables.file("exported.csv")));
  const QString exported = QString::fromUtf8(TempDir::read(tables.file("exported.csv")));
  EXPECT_TRUE(exported.contains("白底保温杯")) << exported.toStdString();

  click(child<QPushButton>("btn_table_clear"));
  EXPECT_EQ(text_of("lbl_table"), "任务表：未使用");
  EXPECT_TRUE(child<QWidget>("txt_img_prompt")->isEnabled());
  // A CSV dropped on the tab, here the exported one: the same requests again.
  ASSERT_TRUE(drop_paths(child<QWidget>("tab_img"), {tables.file("exported.csv")}));
  EXPECT_TRUE(table_line_is("任务表：exported.csv（2 行）"));
  ASSERT_TRUE(run_to_end());
  bodies = image_bodies();
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_EQ(bodies[2], bodies[0]);
  EXPECT_EQ(bodies[3], bodies[1]);
  // The same seeds and names again: the first run's files are kept.
  EXPECT_TRUE(QFile::exists(work.path() + "/out/cup_01_11.png"));
  EXPECT_TRUE(QFile::exists(work.path() + "/out/cup_01_11-2.png"));

  // The template reads back as a table of this mode.
  dialogs->next_save = tables.file("template.csv");
  click(child<QPushButton>("btn_table_template"));
  EXPECT_EQ(dialogs->suggested_saves.back(), "任务表模板-图片生成.csv");
  EXPECT_EQ(read_task_table(tables.file("template.csv")).rows.size(), 2u);
  // A table that cannot be read says so on its line.
  dialogs->next_table = tables.file("missing.csv");
  click(child<QPushButton>("btn_table"));
  EXPECT_TRUE(wait_for(
      [&] { return text_of("lbl_table").startsWith("任务表：missing.csv（无法读取："); }, 5000))
      << text_of("lbl_table").toStdString();
}

// A table is checked off the UI thread: the log says so, a bad row refuses
// the run in a box naming it and nothing is sent; mended, it runs (here by
// Ctrl+Return).
TEST_F(ResultsWindowTest, ATableIsCheckedBeforeTheRunAndABadRowIsNamed) {
  TempDir tables;
  const QString csv = tables.file("bad.csv");
  TempDir::write(csv, "提示词,尺寸\n白底保温杯,2K\n木桌上的茶壶,800x600\n");
  dialogs->next_table = csv;
  click(child<QPushButton>("btn_table"));
  const qsizetype before = log_lines().size();
  click(button_named(QStringLiteral("开始生成")));
  ASSERT_TRUE(wait_for([&] { return !dialogs->boxes.empty(); }, 10000));
  EXPECT_EQ(dialogs->boxes.back().title, "参数错误");
  EXPECT_EQ(dialogs->boxes.back().text,
            "任务表有 1 行不能运行：\n第 3 行：尺寸 800x600 不适用于 seedream-4-5（需 "
            "3686400–16777216 像素）");
  EXPECT_TRUE(log_lines().mid(before).contains("正在检查任务表：bad.csv"))
      << log_lines().join("\n").toStdString();
  EXPECT_TRUE(image_bodies().empty());
  EXPECT_TRUE(button_named(QStringLiteral("开始生成"))->isEnabled());

  TempDir::write(csv, "提示词,尺寸\n白底保温杯,2K\n木桌上的茶壶,2048x2048\n");
  const qsizetype ran = log_lines().size();
  focus(child<QWidget>("log"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(wait_for(
      [&] { return status() == "完成" && log_lines().mid(ran).contains("全部完成"); }, 20000))
      << log_lines().join("\n").toStdString();
  EXPECT_EQ(image_bodies().size(), 2u);
}

// A model chosen while the table is checked: the table is checked again for
// it, off the UI thread as the first time, and the run sends that model.
TEST_F(ResultsWindowTest, AModelChosenDuringTheTableCheckIsCheckedAgain) {
  TempDir tables;
  const QString csv = tables.file("t.csv");
  TempDir::write(csv, "提示词\n白底保温杯\n");
  dialogs->next_table = csv;
  click(child<QPushButton>("btn_table"));
  auto* model = child<QComboBox>("cb_model");
  ASSERT_GT(model->count(), 1);
  // The box's tooltip names the model id it sends.
  const QString first = model->toolTip().section(u'：', 1);
  const qsizetype before = log_lines().size();
  // Mouse and key events go straight to the widgets: the check's answer,
  // queued to the UI thread, cannot come between the click and the key.
  click(button_named(QStringLiteral("开始生成")));
  // Its list opened by Alt+Down, another model picked with the arrows and Return.
  QTest::keyClick(model, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(model->view()->isVisible());
  QTest::keyClick(model->view(), model->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(model->view(), Qt::Key_Return);
  const QString chosen = model->toolTip().section(u'：', 1);
  ASSERT_NE(chosen, first);
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }, 20000))
      << log_lines().join("\n").toStdString();
  EXPECT_EQ(log_lines().mid(before).count("正在检查任务表：t.csv"), 2)
      << log_lines().join("\n").toStdString();
  const std::vector<Json> bodies = image_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["model"], chosen.toStdString());
}

// The lists are read off the UI thread too, with the run commands held
// meanwhile; a mode chosen while they are read has its own lists read.
TEST_F(ResultsWindowTest, AModeChosenWhileTheListsAreReadHasItsListsRead) {
  TempDir photos;
  ASSERT_NO_FATAL_FAILURE(fill_edit_tab(photos.file("mug.png"), QSize(40, 30)));
  choose("cb_mode", MODE_IMAGE);
  type("txt_img_prompt", "白底保温杯");
  auto* mode = child<QComboBox>("cb_mode");
  ASSERT_EQ(mode->currentText(), MODE_IMAGE);
  ASSERT_EQ(mode->itemText(mode->currentIndex() - 1), MODE_EDIT);
  // As above: the read's answer cannot come between these events.
  click(button_named(QStringLiteral("开始生成")));
  for (QPushButton* b :
       {button_named(QStringLiteral("开始生成")), child<QPushButton>("btn_recover_videos"),
        child<QPushButton>("btn_retry_failed")}) {
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString() << " while the lists are read";
  }
  focus(mode);
  QTest::keyClick(mode, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(mode->view()->isVisible());
  QTest::keyClick(mode->view(), Qt::Key_Up);
  QTest::keyClick(mode->view(), Qt::Key_Return);
  ASSERT_EQ(mode->currentText(), MODE_EDIT);
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }, 20000))
      << log_lines().join("\n").toStdString();
  const std::vector<Json> bodies = image_bodies();
  ASSERT_EQ(bodies.size(), 1u) << log_lines().join("\n").toStdString();
  EXPECT_EQ(bodies[0]["prompt"], "换成白色背景");
  EXPECT_TRUE(bodies[0].contains("image"));
  EXPECT_TRUE(button_named(QStringLiteral("重试失败项"))->isEnabled());
}

// An edit shows its source beside its result.
TEST_F(ResultsWindowTest, AnEditShowsItsSourceBesideItsResult) {
  TempDir photos;
  ASSERT_NO_FATAL_FAILURE(fill_edit_tab(photos.file("mug.png"), QSize(120, 80)));
  ASSERT_TRUE(run_to_end());
  // 图片编辑 keeps its model box as before the run: open to the models that edit.
  EXPECT_TRUE(child<QComboBox>("cb_model")->isEnabled());
  click("结果");
  ASSERT_TRUE(wait_for([&] { return count() == "显示 1 项，共 1 项"; }, 5000))
      << count().toStdString();
  click_tile(0);
  EXPECT_EQ(field("source"), photos.file("mug.png"));
  auto* canvas = in_gallery<PreviewCanvas>(QStringLiteral("cnv_result_source"));
  EXPECT_TRUE(canvas->isVisible());
  EXPECT_TRUE(wait_for([&] { return canvas->pixmap().size() == QSize(120, 80); }, 5000));
  auto* result = in_gallery<PreviewCanvas>(QStringLiteral("cnv_result_image"));
  EXPECT_TRUE(wait_for([&] { return !result->pixmap().isNull(); }, 5000));
}

// Tiles picked are exported as a zip of their files and their CSV rows, read
// back by unzip; moved to the desktop's trash they leave this gallery and any
// later one, their files in the trash. The detail pane folds away; the tiles
// grow with the size chosen.
TEST_F(ResultsWindowTest, PickedResultsAreZippedOrTrashed) {
  // The desktop's trash of this home (freedesktop's), in a home that has no
  // ~/.local/share yet.
  const QString trash = QDir::homePath() + "/.local/share/Trash/files/";
  ASSERT_FALSE(QFileInfo::exists(QDir::homePath() + "/.local/share"));
  type("txt_img_prompt", "a lighthouse at dawn\nred fox in snow\nblue whale");
  ASSERT_TRUE(run_to_end());
  click("结果");
  ASSERT_TRUE(wait_for([&] { return gallery() && count() == "显示 3 项，共 3 项"; }, 5000))
      << count().toStdString();

  const int medium = tiles()->visualRect(tiles()->model()->index(0, 0)).width();
  choose_in_gallery(QStringLiteral("cmb_results_tile"), QStringLiteral("大"));
  EXPECT_GT(tiles()->visualRect(tiles()->model()->index(0, 0)).width(), medium * 5 / 4);
  auto* pane = in_gallery<QWidget>(QStringLiteral("pane_result_detail"));
  EXPECT_TRUE(pane->isVisible());
  click(in_gallery<QPushButton>(QStringLiteral("btn_results_detail")));
  EXPECT_FALSE(pane->isVisible());
  click(in_gallery<QPushButton>(QStringLiteral("btn_results_detail")));
  EXPECT_TRUE(pane->isVisible());

  click_tile(row_of("red fox in snow"));
  click_tile(row_of("blue whale"), Qt::ControlModifier);
  const QString zip = work.file("picked.zip");
  dialogs->next_save = zip;
  click(in_gallery<QPushButton>(QStringLiteral("btn_result_export_zip")));
  ASSERT_TRUE(wait_for([&] { return count().startsWith("已导出 2 个文件和 CSV"); }, 10000))
      << count().toStdString();
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
  ASSERT_TRUE(unzip.waitForFinished(10000));
  EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
  ASSERT_TRUE(unzip.waitForFinished(10000));
  const QStringList names =
      QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(names.size(), 3) << names.join(' ').toStdString();
  EXPECT_TRUE(names.contains("lumitrel-所选.csv"));
  unzip.start(QStringLiteral("unzip"),
              {QStringLiteral("-p"), zip, QStringLiteral("lumitrel-所选.csv")});
  ASSERT_TRUE(unzip.waitForFinished(10000));
  const QString csv = QString::fromUtf8(unzip.readAllStandardOutput());
  EXPECT_TRUE(csv.contains("red fox in snow") && csv.contains("blue whale"));
  EXPECT_FALSE(csv.contains("a lighthouse at dawn"));
  for (const QString& name : names) {
    if (name.endsWith(".csv")) continue;
    EXPECT_TRUE(csv.contains(name)) << name.toStdString();
    EXPECT_TRUE(QFile::exists(work.file("out/" + name))) << "exported, not moved";
  }

  // To the trash: after a question, the two leave the gallery and the folder.
  dialogs->confirm_answer = true;
  click(in_gallery<QPushButton>(QStringLiteral("btn_result_trash")));
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_TRUE(dialogs->questions.back().startsWith("把所选的 2 个结果（2 个文件）移到回收站？"));
  EXPECT_EQ(count(), "显示 1 项，共 1 项");
  for (const QString& name : names) {
    if (name.endsWith(".csv")) continue;
    EXPECT_FALSE(QFile::exists(work.file("out/" + name)));
    EXPECT_TRUE(QFile::exists(trash + name)) << (trash + name).toStdString();
  }
  ResultsHistoryReader later(work.file("out"));
  const auto read = later.read_more();
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.entries[0].inputs.prompt, "a lighthouse at dawn");
}

// Keys on a picked tile: F (or S) stars and unstars it, Delete asks and only
// then moves it to the trash; a letter typed in the search box stars nothing.
TEST_F(ResultsWindowTest, KeysStarAndTrashThePickedTile) {
  type("txt_img_prompt", "a lighthouse at dawn\nred fox in snow");
  ASSERT_TRUE(run_to_end());
  click("结果");
  ASSERT_TRUE(wait_for([&] { return gallery() && count() == "显示 2 项，共 2 项"; }, 5000))
      << count().toStdString();
  click_tile(row_of("red fox in snow"));
  auto starred = [&] {
    return tiles()
        ->model()
        ->index(row_of("red fox in snow"), 0)
        .data(ResultsModel::FavouriteRole)
        .toBool();
  };
  ASSERT_FALSE(starred());
  focus(tiles());
  QTest::keyClick(tiles(), Qt::Key_F);
  EXPECT_TRUE(starred());
  QTest::keyClick(tiles(), Qt::Key_S);
  EXPECT_FALSE(starred());
  auto* search = in_gallery<QLineEdit>(QStringLiteral("ent_results_search"));
  focus(search);
  QTest::keyClick(search, Qt::Key_F);
  EXPECT_EQ(search->text(), "f");
  EXPECT_FALSE(starred()) << "a letter typed in the search box is a letter";
  search->clear();
  QApplication::processEvents();
  click_tile(row_of("red fox in snow"));
  focus(tiles());

  dialogs->confirm_answer = false;
  QTest::keyClick(tiles(), Qt::Key_Delete);
  ASSERT_EQ(dialogs->questions.size(), 1u);
  EXPECT_TRUE(dialogs->questions.back().startsWith("把所选的 1 个结果（1 个文件）移到回收站？"))
      << dialogs->questions.back().toStdString();
  EXPECT_EQ(count(), "显示 2 项，共 2 项") << "declined: nothing moves";
  dialogs->confirm_answer = true;
  QTest::keyClick(tiles(), Qt::Key_Delete);
  ASSERT_EQ(dialogs->questions.size(), 2u);
  EXPECT_EQ(count(), "显示 1 项，共 1 项");
  EXPECT_EQ(row_of("red fox in snow"), -1);
}

// A result file replaced by a link to a private file outside the folder, or
// by something that is no regular file, is left out of the zip (and said so),
// as "打开文件" refuses it: the archive never carries what the link leads to.
TEST_F(ResultsWindowTest, AZipOfPickedResultsFollowsNoLink) {
  type("txt_img_prompt", "a lighthouse at dawn\nred fox in snow\nblue whale");
  ASSERT_TRUE(run_to_end());
  click("结果");
  ASSERT_TRUE(wait_for([&] { return gallery() && count() == "显示 3 项，共 3 项"; }, 5000))
      << count().toStdString();
  const QString secret = work.file("private.txt");
  TempDir::write(secret, "PRIVATE-NOT-FOR-EXPORT");
  const QDir out(work.file("out"));
  const QStringList results = out.entryList({"img_*"}, QDir::Files, QDir::Name);
  ASSERT_EQ(results.size(), 3) << results.join(' ').toStdString();
  ASSERT_TRUE(QFile::remove(out.filePath(results[0])));
  ASSERT_TRUE(QFile::link(secret, out.filePath(results[0])));
  ASSERT_TRUE(QFile::remove(out.filePath(results[1])));
  ASSERT_EQ(::mkfifo(QFile::encodeName(out.filePath(results[1])).constData(), 0600), 0);

  click_tile(0);
  click_tile(1, Qt::ControlModifier);
  click_tile(2, Qt::ControlModifier);
  const QString zip = work.file("picked.zip");
  dialogs->next_save = zip;
  click(in_gallery<QPushButton>(QStringLiteral("btn_result_export_zip")));
  ASSERT_TRUE(wait_for([&] { return count().startsWith("已导出"); }, 10000))
      << count().toStdString();
  EXPECT_TRUE(count().startsWith("已导出 1 个文件和 CSV：picked.zip"));
  EXPECT_TRUE(count().endsWith("（2 个链接或非普通文件未打包）")) << count().toStdString();
  EXPECT_FALSE(TempDir::read(zip).contains("PRIVATE-NOT-FOR-EXPORT"));
  QProcess unzip;
  unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
  ASSERT_TRUE(unzip.waitForFinished(10000));
  const QStringList names =
      QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_EQ(names, QStringList({results[2], "lumitrel-所选.csv"}));

  // A link that appears after the pick is refused when the file is read.
  TempDir folder;
  const QString link = folder.file("late.png");
  ASSERT_TRUE(QFile::link(secret, link));
  try {
    write_zip(folder.file("late.zip"), {{"late.png", link, {}}});
    ADD_FAILURE() << "a link was read";
  } catch (const ArkError& e) {
    EXPECT_EQ(e.message(), "无法读取：" + link);
  }
  EXPECT_FALSE(QFile::exists(folder.file("late.zip")));
}

// The gallery opens where the user left it, in this session and the next
// (the settings keep it); a place off every screen is not taken.
TEST_F(ResultsWindowTest, TheGalleryOpensWhereItWasLeft) {
  click("结果");
  ASSERT_TRUE(wait_for([&] { return gallery() && gallery()->isVisible(); }, 3000));
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect left(free.topLeft() + QPoint(20, 30), QSize(640, 420));
  gallery()->resize(left.size());
  gallery()->move(left.topLeft());
  gallery()->close();
  type("txt_img_prompt", "a lighthouse at dawn");
  ASSERT_TRUE(run_to_end());  // the settings are written as the run starts
  EXPECT_EQ(load_settings()["results_geometry"], formatGeometry(left).toStdString());

  app.reset();
  make_app();
  click("结果");
  ASSERT_TRUE(wait_for([&] { return gallery() && gallery()->isVisible(); }, 3000));
  EXPECT_EQ(QRect(gallery()->pos(), gallery()->size()), left);

  app.reset();
  Json s = load_settings();
  s["results_geometry"] = "640x420+90000+90000";
  save_settings(s);
  make_app();
  click("结果");
  ASSERT_TRUE(wait_for([&] { return gallery() && gallery()->isVisible(); }, 3000));
  EXPECT_TRUE(free.intersects(QRect(gallery()->pos(), gallery()->size())));
}

// A year of results: the newest show first, read from the journal's end,
// and the rest follows without a click.
TEST_F(ResultsWindowTest, TheNewestResultOfALongJournalShowsFirst) {
  click("结果");
  ASSERT_TRUE(wait_for([&] { return gallery() && gallery()->isVisible(); }, 3000));
  // What the list held each time tiles came in.
  std::vector<std::pair<int, QString>> seen;
  QAbstractItemModel* shown = tiles()->model();
  QObject::connect(shown, &QAbstractItemModel::rowsInserted, gallery(), [&] {
    seen.emplace_back(shown->rowCount(), shown->index(0, 0).data(Qt::DisplayRole).toString());
  });

  const QString folder = work.path() + QStringLiteral("/long");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile journal(QDir(folder).filePath(kJournalFileName));
  ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
  journal.write(
      R"({"type":"run","run":"L","kind":"batch","mode":"图片生成","model":"seedream-4-5-251128","base_url":"http://127.0.0.1:1/api/v3","jobs":15000,"count":1})"
      "\n");
  constexpr int kAttempts = 15000;
  const std::string pad(420, 'x');  // as long as a real attempt line
  for (int i = 1; i <= kAttempts; ++i) {
    const std::string prompt =
        i == kAttempts ? std::string("最新的一张") : "第 " + std::to_string(i) + " 张";
    journal.write(QByteArray::fromStdString(
        Json{{"type", "attempt"},
             {"run", "L"},
             {"mode", "图片生成"},
             {"model", "seedream-4-5-251128"},
             {"job", i},
             {"rep", 1},
             {"inputs", {{"prompt", prompt}, {"negative_prompt", pad}, {"seed", i}}},
             {"state", "succeeded"},
             {"files", {"img_" + std::to_string(i) + ".png"}},
             {"error", ""},
             {"end", "2026-12-30T10:00:00+08:00"}}
            .dump() +
        "\n"));
  }
  journal.write(R"({"type":"attempt","run":"L","job":15001,"rep":1,"inputs":{"prompt":"写了一半)");
  journal.close();
  ASSERT_GT(journal.size(), 8 << 20);

  type("ent_outdir", folder);
  ASSERT_TRUE(wait_for([&] { return count() == QStringLiteral("显示 15000 项，共 15000 项"); }))
      << count().toStdString();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().second, "最新的一张") << "the first tiles in are the newest";
  EXPECT_LE(seen.front().first, static_cast<int>(ResultsHistoryReader::kFirstPage))
      << "the first step read the end alone";
  EXPECT_EQ(seen.back().first, kAttempts);
  EXPECT_EQ(shown->index(0, 0).data(Qt::DisplayRole).toString(), "最新的一张");
}
