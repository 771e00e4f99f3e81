#include <sys/stat.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <set>

#include "engine/records/journal.h"
#include "support/app_fixture.h"
#include "ui/widgets.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class MainWindowTest : public AppFixture {
 protected:
  // Image requests answer only once the flag returned is set (or after 10 s).
  std::shared_ptr<std::atomic<bool>> hold_images() {
    auto release = std::make_shared<std::atomic<bool>>(false);
    const auto good =
        ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})");
    srv->on("POST", "/api/v3/images/generations",
            [good, release](const httplib::Request& req, httplib::Response& res) {
              for (int i = 0; i < 2000 && !*release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
              good(req, res);
            });
    return release;
  }
};

// A journal naming `tasks` video tasks created an hour ago and never fetched.
void write_pending_tasks(const QString& folder, int tasks) {
  // The run record comes first and the task records name the same run, R1, so the tasks belong to
  // a known run. It announces 9 jobs, so up to 9 tasks fit under it.
  QByteArray text =
      R"({"type":"run","run":"R1","kind":"batch","mode":"视频生成","model":"m","base_url":"http://127.0.0.1:9","jobs":9,"count":1})"
      "\n";
  // An hour back, so the tasks look like leftovers of an earlier session and not like ones created
  // just now.
  const QString created = journal_time(QDateTime::currentDateTime().addSecs(-3600));
  // arg(job) fills both places marked %1, so job 2 becomes task cgt-2; the time then goes to %2.
  // Task ids stay distinct within one folder, but two folders written this way share cgt-1.
  for (int job = 1; job <= tasks; ++job) {
    text += QStringLiteral(
                R"({"type":"task","run":"R1","job":%1,"rep":1,"task_id":"cgt-%1","time":"%2"})"
                "\n")
                .arg(job)
                .arg(created)
                .toUtf8();
  }
  TempDir::write(QDir(folder).filePath(QStringLiteral("lumitrel-journal.jsonl")), text);
}

}  // namespace

TEST_F(MainWindowTest, FrameCardsAndDefaults) {
  QMainWindow& a = make_app();
  EXPECT_EQ(a.windowTitle(), "Lumitrel");
  // On a desktop screen: its own size, wide enough for the settings beside
  // the inputs; it works down to 900 x 600.
  EXPECT_EQ(a.size(), QSize(1200, 860));
  EXPECT_EQ(a.minimumSize(), QSize(900, 600));
  for (const char* name : {"card_basic", "card_inputs", "card_run", "card_log"}) {
    EXPECT_NE(a.findChild<QGroupBox*>(name), nullptr) << name;
  }
  EXPECT_EQ(a.findChild<QGroupBox*>("card_basic")->title(), "基础配置");
  EXPECT_EQ(a.findChild<QGroupBox*>("card_run")->title(), "执行与输出");
  EXPECT_EQ(a.findChild<QGroupBox*>("card_log")->title(), "操作日志");
  EXPECT_EQ(a.findChild<QGroupBox*>("card_inputs")->title(), "输入参数");
  EXPECT_TRUE(a.findChild<QGroupBox*>("card_basic")->font().bold());
  EXPECT_EQ(a.findChild<QGroupBox*>("card_basic")->font().pointSize(), 10);
  EXPECT_EQ(child<QLabel>("lbl_status")->text(), "就绪");
  EXPECT_EQ(child<QLabel>("lbl_progress")->text(), "0 / 0");
  auto* tabs = child<QTabWidget>("nb");
  EXPECT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "图片编辑（SeedEdit）");
  EXPECT_EQ(tabs->tabText(1), "图片生成（Seedream）");
  EXPECT_EQ(tabs->tabText(2), "视频生成（Seedance）");
  for (const char* b : {"开始生成", "暂停", "继续", "停止", "打开预览", "关闭预览", "清空预览",
                        "清空日志", "保存/更新 Key", "选择目录", "打开输出", "高级设置", "测试连通",
                        "刷新可用方案", "填入模板", "追加模板"}) {
    EXPECT_NE(button_named(b), nullptr) << b;
  }
  // No settings file: the defaults, and nothing written by merely starting.
  EXPECT_EQ(text_of("cb_mode"), "图片编辑");
  EXPECT_EQ(text_of("cb_model"), "图片编辑（推荐）");
  EXPECT_EQ(text_of("txt_img_prompt"), "一张干净的产品海报，柔和灯光，留白构图");
  EXPECT_FALSE(QFile::exists(settings_path()));
  // At its own size every page shows whole: no scroll bar in the form.
  for (const QString& mode : MODES) {
    choose("cb_mode", mode);
    QTest::qWait(50);
    EXPECT_FALSE(child<QScrollArea>("form_scroll")->verticalScrollBar()->isVisible())
        << mode.toStdString();
    for (auto* page : child<QTabWidget>("nb")->findChildren<QScrollArea*>()) {
      EXPECT_FALSE(page->verticalScrollBar()->isVisible())
          << mode.toStdString() << " " << page->objectName().toStdString();
    }
  }
}

TEST_F(MainWindowTest, ImageRunFromTheWindow) {
  write_settings();
  serve_images();
  make_app();
  type("ent_key", kTestKey);
  click_tab("tab_img");
  ASSERT_TRUE(wait_for([&] { return text_of("cb_mode") == "图片生成"; }));
  type("txt_img_prompt", "红色杯子\n蓝色杯子");
  type("spn_count", "2");
  ASSERT_TRUE(run_to_end());

  EXPECT_EQ(TempDir::result_files(work.file("output")).size(), 4);
  EXPECT_EQ(child<QLabel>("lbl_progress")->text(), "4 / 4");
  EXPECT_EQ(child<QProgressBar>("pb")->value(), 100);
  EXPECT_EQ(child<QLabel>("lbl_status")->text(), "完成");
  const QStringList raw = log_text().split(u'\n', Qt::SkipEmptyParts);
  for (const QString& l : raw)
    EXPECT_TRUE(QRegularExpression("^\\[\\d\\d:\\d\\d:\\d\\d\\] ").match(l).hasMatch()) << l;
  QStringList lines = log_lines();
  ASSERT_GE(lines.size(), 8);
  // The tab clicked changed the mode, and the log said so.
  EXPECT_EQ(lines.takeFirst(), "模式已切换：图片编辑 → 图片生成");
  EXPECT_EQ(lines[0],
            "开始任务：模式=图片生成，模型=图片生成（推荐 / 轻量稳），共 2 条，每条 2 次");
  EXPECT_TRUE(lines[2].startsWith("[1/2] 第1/2次完成："));
  EXPECT_TRUE(lines[3].startsWith("[1/2] 第2/2次完成："));
  EXPECT_TRUE(lines[4].startsWith("[2/2] 第1/2次完成："));
  EXPECT_EQ(lines.last(), "全部完成");

  // The settings were written when the run started.
  const Json saved = load_settings();
  EXPECT_EQ(saved["mode"], "图片生成");
  EXPECT_EQ(saved["count"], 2);
  EXPECT_EQ(saved["img_prompt_fallback"], "红色杯子\n蓝色杯子");
  EXPECT_EQ(saved.size(), 65u);
  const std::string json_text = TempDir::read(settings_path()).toStdString();
  EXPECT_EQ(json_text.find(kTestKey.toStdString()), std::string::npos)
      << "the key never goes to the file";
}

// Advanced JSON is read as it is typed: the entry shows the fault and its
// place at once, and the start is refused with the same words.
TEST_F(MainWindowTest, BrokenAdvancedJsonShowsAsTypedAndRefusesTheStart) {
  write_settings({{"mode", "图片生成"}, {"show_advanced", true}});
  serve_images();
  make_app();
  type("ent_key", kTestKey);
  type("txt_img_prompt", "一张图");
  auto* entry = child<QLineEdit>("ent_img_extra_json");
  EXPECT_FALSE(entry->property("uiInvalid").toBool());
  type(entry, "{\"seed\": 1,}");
  EXPECT_TRUE(entry->property("uiInvalid").toBool());
  EXPECT_TRUE(entry->toolTip().startsWith("高级 JSON 第 1 行第 12 列有误")) << entry->toolTip();
  press_start();
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "参数错误");
  EXPECT_EQ(dialogs->boxes[0].text, entry->toolTip());
  EXPECT_EQ(status(), "就绪");
  type(entry, "{\"seed\": 1}");
  EXPECT_FALSE(entry->property("uiInvalid").toBool());
  ASSERT_TRUE(run_to_end());
}

TEST_F(MainWindowTest, BadNumberInAnotherTabRefusesTheStart) {
  write_settings({{"mode", "图片生成"}, {"img_prompt_fallback", ""}});
  make_app();
  type("ent_key", kTestKey);
  type("txt_img_prompt", "一张图");
  // Taken before the first refusal and compared again after the last one, so none of the three
  // refused starts may touch the settings file.
  const QByteArray before = TempDir::read(settings_path());
  // The bad text sits in a video field while the mode is image generation. Numbers are checked
  // across all tabs because a start saves the settings of every tab, not just the current one.
  type("spn_video_poll_sec", "abc");
  press_start();
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "参数错误");
  EXPECT_TRUE(dialogs->boxes[0].text.contains("abc")) << dialogs->boxes[0].text;
  EXPECT_EQ(TempDir::read(settings_path()), before);
  EXPECT_EQ(status(), "就绪");

  type("spn_video_poll_sec", "5");
  // Spaces and line breaks alone do not count as a prompt. The poll interval has to be put right
  // first, or its box would come up again instead.
  type("txt_img_prompt", "  \n ");
  press_start();
  ASSERT_EQ(dialogs->boxes.size(), 2u);
  EXPECT_EQ(dialogs->boxes[1].text, "请提供至少一条提示词（文本框或 TXT）");

  type("ent_key", "short");
  press_start();
  // The prompt is still blank here, yet only one box is added: a start ends at the first problem
  // it meets.
  ASSERT_EQ(dialogs->boxes.size(), 3u);
  EXPECT_EQ(dialogs->boxes[2].title, "错误");
  EXPECT_EQ(TempDir::read(settings_path()), before);
}

TEST_F(MainWindowTest, ProgressLogAndOutputFolder) {
  write_settings({{"outdir", "  "}});
  make_app();
  auto* bar = child<QProgressBar>("pb");
  // A total of zero is shown as 1 and leaves the bar at 0, so an empty run shows no odd fraction.
  // With 3 of 4 the bar stands at 75.
  host().setProgress(0, 0);
  EXPECT_EQ(text_of("lbl_progress"), "0 / 1");
  EXPECT_EQ(bar->value(), 0);
  host().setProgress(3, 4);
  EXPECT_EQ(text_of("lbl_progress"), "3 / 4");
  EXPECT_EQ(bar->value(), 75);

  host().appendLog("一行");
  host().appendLog("两行\n内容");
  // A message of two lines gets one time stamp, in front of its first line; the second line
  // follows bare.
  EXPECT_TRUE(log_text().endsWith("] 两行\n内容\n"));
  click("清空日志");
  EXPECT_TRUE(log_text().isEmpty());
  host().appendLog("之后");
  // After clearing, the next message starts at the very top, with no empty line left over.
  EXPECT_TRUE(log_text().startsWith("["));

  // Removes the folder if it is there and empty, so the click has to create it. The blank setting
  // stands for ./output, but the entry keeps its blanks as typed.
  QDir(work.path()).rmdir("output");
  click("打开输出");
  EXPECT_TRUE(QDir(work.file("output")).exists());
  EXPECT_EQ(dialogs->opened_folders, QStringList{"./output"});
  EXPECT_EQ(text_of("ent_outdir"), "  ");
  // When the folder cannot be opened, the box shows its path so that the user can still find it by
  // hand.
  dialogs->open_folder_ok = false;
  click("打开输出");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "输出目录");
  EXPECT_EQ(dialogs->boxes[0].text, "./output");

  dialogs->next_folder = "";
  type("ent_outdir", "/keep/me");
  click("选择目录");
  // The dialog starts at the folder in the entry, even though /keep/me need not exist.
  EXPECT_EQ(dialogs->last_folder_start, "/keep/me");
  EXPECT_EQ(text_of("ent_outdir"), "/keep/me");
  dialogs->next_folder = work.file("chosen");
  click("选择目录");
  EXPECT_EQ(child<QLineEdit>("ent_outdir")->text(), work.file("chosen"));
}

// Each run command is offered only when it can act: nothing to stop or pause
// before a run, no second start during one.
TEST_F(MainWindowTest, RunCommandsFollowTheRunsState) {
  write_settings();
  serve_images();
  const auto release = hold_images();
  make_app();
  type("ent_key", kTestKey);
  click_tab("tab_img");
  type("txt_img_prompt", "一\n二");
  auto enabled = [&](const char* text) { return button_named(text)->isEnabled(); };
  auto states = [&] {
    QString out;
    for (const char* b : {"开始生成", "暂停", "继续", "停止", "找回视频", "重试失败项"})
      out += enabled(b) ? u'1' : u'0';
    return out;
  };
  EXPECT_EQ(states(), "100011");
  press_start();
  EXPECT_EQ(states(), "010100");
  click("暂停");
  EXPECT_EQ(states(), "001100");
  click("继续");
  EXPECT_EQ(states(), "010100");
  click("停止");
  EXPECT_EQ(states(), "000000") << "stopping: only waiting is left";
  *release = true;
  ASSERT_TRUE(wait_for([&] { return status() == "已停止"; }));
  EXPECT_EQ(states(), "100011");
}

// While an image is being made the card says what is in flight and for how
// long; closing then asks first (否 keeps the run), as for video tasks.
TEST_F(MainWindowTest, ClosingDuringAnImageRunAsksFirstAndTheCardShowsWhatIsInFlight) {
  write_settings({{"mode", "图片生成"}, {"concurrency", 2}});
  serve_images();
  const auto release = hold_images();
  QMainWindow& a = make_app();
  type("ent_key", kTestKey);
  type("txt_img_prompt", "一\n二\n三");
  press_start();
  auto* line = child<QLabel>("lbl_in_flight");
  ASSERT_TRUE(wait_for([&] { return line->text().startsWith("进行中 2 项："); }, 5000))
      << line->text().toStdString();
  EXPECT_TRUE(line->text().contains("[1] 第1次 请求中")) << line->text().toStdString();
  EXPECT_TRUE(line->text().contains("[2] 第1次 请求中")) << line->text().toStdString();
  dialogs->confirm_answer = false;
  a.close();
  ASSERT_EQ(dialogs->questions.size(), 1);
  EXPECT_EQ(dialogs->questions[0],
            "有 2 个请求正在进行，已发出的请求可能已计费；关闭后其结果不会保存。仍要关闭？");
  EXPECT_TRUE(a.isVisible());
  *release = true;
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }, 10000));
  EXPECT_TRUE(line->text().isEmpty()) << line->text().toStdString();
  EXPECT_EQ(TempDir::result_files(work.file("output")).size(), 3);
  // Nothing in flight: closing asks nothing.
  a.close();
  EXPECT_EQ(dialogs->questions.size(), 1);
  EXPECT_FALSE(a.isVisible());
}

// A stop is a stop: a video task the stop left on the service is no failure
// (no red bar, no "失败"), and the run's end says it is still being made.
TEST_F(MainWindowTest, AStopIsNoFailureAndSaysWhatIsLeftOnTheService) {
  write_settings({{"mode", "视频生成"}});
  srv->on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv->on("GET", "/api/v3/contents/generations/tasks/cgt-1",
          ArkStandIn::json(200, R"({"id":"cgt-1","status":"running"})"));
  make_app();
  type("ent_key", kTestKey);
  type("txt_video_prompt", "一只猫");
  const QColor plain = child<QProgressBar>("pb")->palette().color(QPalette::Highlight);
  press_start();
  auto* line = child<QLabel>("lbl_in_flight");
  ASSERT_TRUE(wait_for([&] { return line->text().contains("[1] 第1次 生成中"); }, 10000))
      << line->text().toStdString();
  click("停止");
  ASSERT_TRUE(wait_for([&] { return status() == "已停止"; }, 10000));
  EXPECT_FALSE(child<QLabel>("lbl_progress")->text().contains("失败"))
      << child<QLabel>("lbl_progress")->text().toStdString();
  EXPECT_EQ(child<QProgressBar>("pb")->palette().color(QPalette::Highlight), plain);
  EXPECT_TRUE(log_lines().contains(
      "另有 1 个视频任务仍在服务端生成（会计费，用量未计入上面）；可稍后用“找回视频”取回"))
      << log_lines().join("\n").toStdString();
  EXPECT_TRUE(log_lines().filter("成功 ").isEmpty()) << "no summary of failures";
}

// A run where some attempts failed does not look like a success: the
// progress counts the failures, the bar turns red, and one line after
// "全部完成" sums up. A clean run after it looks clean again.
TEST_F(MainWindowTest, ARunWithFailuresSaysSo) {
  write_settings();
  serve_images();
  const auto good =
      ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})");
  srv->on("POST", "/api/v3/images/generations",
          [good](const httplib::Request& req, httplib::Response& res) {
            if (req.body.find("坏") != std::string::npos) {
              ArkStandIn::json(400, R"({"error":{"code":"InvalidParameter"}})")(req, res);
            } else if (req.body.find("忙") != std::string::npos) {
              ArkStandIn::json(503, R"({"error":{"code":"ServerOverloaded"}})")(req, res);
            } else {
              good(req, res);
            }
          });
  make_app();
  type("ent_key", kTestKey);
  click_tab("tab_img");
  ASSERT_TRUE(wait_for([&] { return text_of("cb_mode") == "图片生成"; }));
  const QColor plain = child<QProgressBar>("pb")->palette().color(QPalette::Highlight);
  type("txt_img_prompt", "好一\n坏一\n好二\n忙一");
  const QColor blue = child<QLabel>("lbl_status")->palette().color(QPalette::WindowText);
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(child<QLabel>("lbl_progress")->text(), "4 / 4 · 失败 2");
  EXPECT_NE(child<QProgressBar>("pb")->palette().color(QPalette::Highlight), plain);
  // Finished, not finished well: the state names the failures, in the warning colour.
  EXPECT_EQ(status(), "完成（失败 2）");
  EXPECT_NE(child<QLabel>("lbl_status")->palette().color(QPalette::WindowText), blue);
  ASSERT_TRUE(wait_for([&] { return log_lines().last() != "全部完成"; }, 2000));
  const QStringList lines = log_lines();
  EXPECT_EQ(lines[lines.size() - 2], "全部完成");
  // A refused parameter fails the same way again; a busy service may not.
  EXPECT_EQ(lines.last(),
            "成功 2，失败 2：其中 1 项可点“重试失败项”重做，1 项需先按原因修改输入或设置");

  type("txt_img_prompt", "好三");
  ASSERT_TRUE(run_to_end());
  QTest::qWait(50);
  EXPECT_EQ(child<QLabel>("lbl_progress")->text(), "1 / 1");
  EXPECT_EQ(child<QProgressBar>("pb")->palette().color(QPalette::Highlight), plain);
  EXPECT_EQ(log_lines().last(), "全部完成");
  EXPECT_EQ(status(), "完成");
  EXPECT_EQ(child<QLabel>("lbl_status")->palette().color(QPalette::WindowText), blue);
}

// A result link that first answers a page: the attempt fails and nothing is
// saved; "重试失败项" then downloads the same link again, creating nothing.
TEST_F(MainWindowTest, RetryFailedDownloadsAKeptImageLinkAgain) {
  const QString out = work.file("out");
  write_settings({{"outdir", out.toStdString()}});
  std::atomic<int> created{0};
  srv->on("POST", "/api/v3/images/generations",
          [this, &created](const httplib::Request& req, httplib::Response& res) {
            ++created;
            ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})")(
                req, res);
          });
  srv->on_sequence("GET", "/result.png",
                   {ArkStandIn::bytes(200, "<html><body>稍后再试</body></html>", "text/html"),
                    ArkStandIn::bytes(200, kPngBytes, "image/png")});
  make_app();
  type("ent_key", kTestKey);
  click_tab("tab_img");
  ASSERT_TRUE(wait_for([&] { return text_of("cb_mode") == "图片生成"; }));
  type("txt_img_prompt", "灯塔");
  ASSERT_TRUE(run_to_end());
  EXPECT_TRUE(log_lines().contains("[1/1] 第1/1次失败：结果链接返回的不是图片/视频"))
      << log_lines().join("\n").toStdString();
  EXPECT_TRUE(TempDir::result_files(out).isEmpty());

  ASSERT_TRUE(run_to_end(button_named("重试失败项")));
  EXPECT_EQ(created, 1) << log_lines().join("\n").toStdString();
  EXPECT_EQ(TempDir::result_files(out).filter(QRegularExpression("^img_001_01_\\d+\\.png$")).size(),
            1)
      << TempDir::result_files(out).join(",").toStdString();
}

// A press anywhere on the box opens its list at once, within the press (Qt's
// own opening, so the release of the same click keeps it open: the real-X
// tests click as a user does); another click opens it again.
TEST_F(MainWindowTest, FullClickOpening) {
  write_settings({{"mode", "图片生成"}});
  make_app();
  QComboBox* box = child<QComboBox>("cb_mode");
  QTest::mousePress(box->lineEdit(), Qt::LeftButton);
  EXPECT_TRUE(box->view()->isVisible()) << "opened by the press itself, not later";
  box->hidePopup();
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  EXPECT_TRUE(box->view()->isVisible()) << "the frame left of the line opens it too";
  box->hidePopup();
  QTest::keyClick(box->lineEdit(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(wait_for([&] { return box->view()->isVisible(); }, 2000));
  box->hidePopup();

  // The model box opens in image-edit mode too (it offers the models that
  // edit); a disabled box does not open.
  QTest::qWait(300);
  choose(box, "图片编辑");
  auto* model = child<QComboBox>("cb_model");
  ASSERT_TRUE(model->isEnabled());
  QTest::mousePress(model->lineEdit(), Qt::LeftButton);
  EXPECT_TRUE(model->view()->isVisible());
  model->hidePopup();
  model->setEnabled(false);
  QTest::qWait(300);
  QTest::mouseClick(model->lineEdit(), Qt::LeftButton);
  QTest::keyClick(model, Qt::Key_Down, Qt::AltModifier);
  QTest::qWait(50);
  EXPECT_FALSE(model->view()->isVisible());
}

TEST_F(MainWindowTest, NegativeTemplates) {
  make_app();
  const QString people = *table_find(NEGATIVE_PROMPT_TEMPLATES, "人物/人像");
  const QString goods = *table_find(NEGATIVE_PROMPT_TEMPLATES, "商品图");
  // Choosing an item fills at once.
  choose("cb_edit_neg_tpl", "人物/人像");
  // The names and texts come from the same table as the window's, so rewording a template needs no
  // change here.
  EXPECT_EQ(text_of("ent_edit_neg"), people);
  EXPECT_EQ(log_lines().last(), "已填入负面模板：人物/人像");

  struct Row {
    QString current, expected;
  };
  // Appending trims the field and joins with one comma and a space. A comma already at the end is
  // kept, full-width or not, and only gets the space: "模糊，" becomes "模糊， " and then the template.
  const std::vector<Row> rows = {
      {"模糊", "模糊, " + goods},
      {"  模糊  ", "模糊, " + goods},
      {"模糊，", "模糊， " + goods},
      {"模糊,", "模糊, " + goods},
  };
  // Chosen once for all rows. The choice also fills the field, but each row types over it before
  // appending.
  choose("cb_edit_neg_tpl", "商品图");
  for (const auto& row : rows) {
    type("ent_edit_neg", row.current);
    click("追加模板");
    EXPECT_EQ(text_of("ent_edit_neg"), row.expected) << row.current;
    EXPECT_EQ(log_lines().last(), "已追加负面模板：商品图");
  }
  // A field of blanks counts as empty: the template goes in without a leading comma, and the log
  // says filled, not appended.
  type("ent_edit_neg", "   ");
  click("追加模板");
  EXPECT_EQ(text_of("ent_edit_neg"), goods);
  EXPECT_EQ(log_lines().last(), "已填入负面模板：商品图");

  const int lines = static_cast<int>(log_lines().size());
  type("ent_edit_neg", "保留");
  choose("cb_edit_neg_tpl", "自定义（不覆盖）");
  EXPECT_EQ(text_of("cb_edit_neg_tpl"), "自定义（不覆盖）");
  EXPECT_EQ(text_of("ent_edit_neg"), "保留");
  click("追加模板");
  EXPECT_EQ(text_of("ent_edit_neg"), "保留");
  EXPECT_EQ(log_lines().size(), lines) << "the custom template writes nothing";
}

TEST_F(MainWindowTest, SharedValuesAndDialogs) {
  make_app();
  // The path is one value shown on all three tabs; typing it on one must show on the others, and
  // the check boxes below are tied in the same way in both directions.
  type("ent_prompt_txt_img", "/tmp/prompts.txt");
  EXPECT_EQ(text_of("ent_prompt_txt_edit"), "/tmp/prompts.txt");
  EXPECT_EQ(text_of("ent_prompt_txt_video"), "/tmp/prompts.txt");
  QTest::mouseClick(child<QCheckBox>("chk_wm_edit"), Qt::LeftButton);
  EXPECT_TRUE(child<QCheckBox>("chk_wm")->isChecked());
  QTest::mouseClick(child<QCheckBox>("chk_wm"), Qt::LeftButton);
  EXPECT_FALSE(child<QCheckBox>("chk_wm_edit")->isChecked());

  type("ent_edit_urls", "https://keep");
  dialogs->next_file = "";
  click("选择 TXT", child<QWidget>("tab_edit"));
  EXPECT_EQ(text_of("ent_edit_urls"), "https://keep");
  dialogs->next_file = "/data/urls.txt";
  click("选择 TXT", child<QWidget>("tab_edit"));
  // The entry takes a file path as well as addresses, and a chosen file replaces the whole text
  // instead of being added to it.
  EXPECT_EQ(text_of("ent_edit_urls"), "/data/urls.txt");
}

TEST_F(MainWindowTest, LoadedValuesOutsideTheListsAreShownAndUsed) {
  write_settings(
      {{"video_duration", "7"}, {"img_size", "2048x2048"}, {"count", 0}, {"mode", "视频生成"}});
  make_app();
  EXPECT_EQ(text_of("cb_video_duration"), "7");
  EXPECT_EQ(text_of("cb_img_size"), "2048x2048");
  // A count of 0 from the file is shown as it is, not raised to a valid number behind the user's
  // back.
  EXPECT_EQ(text_of("spn_count"), "0");
  // Picking an item replaces it.
  choose("cb_video_duration", "5");
  EXPECT_EQ(text_of("cb_video_duration"), "5");
  // Letters typed into a number box are kept as typed, and the run names them.
  type("spn_edit_strength", "abc");
  EXPECT_EQ(text_of("spn_edit_strength"), "abc");
  // Stepping still works from text that is no number: one step up replaces "abc" with 0.1.
  QTest::keyClick(child<QWidget>("spn_edit_strength"), Qt::Key_Up);
  EXPECT_EQ(text_of("spn_edit_strength"), "0.1");
}

TEST_F(MainWindowTest, ClosingDuringARunEndsPromptly) {
  write_settings({{"mode", "图片生成"}});
  srv->on("POST", "/api/v3/images/generations",
          ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/big.png") + R"("}]})"));
  // The image answer stalls after a part of its body, so the window is closed in the middle of a
  // download.
  srv->on("GET", "/big.png",
          srv->stall_mid_body(std::string(300000, 'x'), 5000000, 60, "image/png"));
  QMainWindow& a = make_app();
  type("ent_key", kTestKey);
  press_start();
  // Waits for the image request itself, then a little longer, so that the close falls into the
  // transfer and not before it.
  ASSERT_TRUE(wait_for([&] { return !srv->requests_to("/big.png").empty(); }));
  QTest::qWait(200);
  QElapsedTimer timer;
  timer.start();
  a.close();
  app.reset();
  // The time covers both closing and destroying the window. The stalled server would take far
  // longer, so the transfer has to be broken off, not waited for.
  EXPECT_LT(timer.elapsed(), 1000);
  // The part already received must not be left behind as a result file.
  EXPECT_TRUE(TempDir::result_files(work.file("output")).isEmpty());
}

// Closing while a video task is in flight asks first; "否" keeps the window
// and the run, "是" closes. Once fetched, the button's count goes.
TEST_F(MainWindowTest, ClosingWithVideoTasksInFlightAsksFirst) {
  write_settings({{"mode", "视频生成"}});
  srv->on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  // The task answers "running" to each query, so it cannot finish before the window is closed.
  srv->on("GET", "/api/v3/contents/generations/tasks/cgt-1",
          ArkStandIn::json(200, R"({"id":"cgt-1","status":"running"})"));
  QMainWindow& a = make_app();
  type("ent_key", kTestKey);
  type("txt_video_prompt", "一只猫");
  press_start();
  // The question counts tasks the service has accepted, so the test may close only once the log
  // names the task id.
  ASSERT_TRUE(wait_for([&] { return !log_lines().filter("已创建 task_id=cgt-1").isEmpty(); }));
  dialogs->confirm_answer = false;
  a.close();
  ASSERT_EQ(dialogs->questions.size(), 1);
  EXPECT_EQ(dialogs->questions[0],
            "有 1 个视频任务仍在生成并已计费，关闭后可用“找回视频”取回。仍要关闭？");
  EXPECT_TRUE(a.isVisible());
  EXPECT_EQ(status(), "运行中");
  dialogs->confirm_answer = true;
  a.close();
  EXPECT_FALSE(a.isVisible());
  // A refusal is not remembered: the second close asks again.
  EXPECT_EQ(dialogs->questions.size(), 2);
  app.reset();

  // The task is waiting in the journal: counted on the button at the next start.
  srv->on("GET", "/api/v3/contents/generations/tasks/cgt-1",
          ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                    srv->url("/v.mp4") + R"("}})"));
  srv->on("GET", "/v.mp4", ArkStandIn::bytes(200, std::string(kMp4), "video/mp4"));
  // The new window learns of the task from the journal in the output folder, since nothing else of
  // the first window is left.
  make_app();
  auto* recover = child<QPushButton>("btn_recover_videos");
  ASSERT_TRUE(wait_for([&] { return recover->text() == "找回视频（1）"; }, 5000))
      << recover->text().toStdString();
  // The key was typed but not saved, so the second window needs it again before it can fetch the
  // video.
  type("ent_key", kTestKey);
  click(recover);
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }, 10000));
  EXPECT_TRUE(wait_for([&] { return recover->text() == "找回视频"; }, 5000))
      << recover->text().toStdString();
}

// The output folder at start and each one the user turns to is read for
// unfetched video tasks, in the order they were named.
TEST_F(MainWindowTest, EachOutputFolderNamesItsUnfetchedVideos) {
  const QString one = work.file("one"), two = work.file("two");
  QDir().mkpath(one);
  QDir().mkpath(two);
  write_pending_tasks(one, 1);
  write_pending_tasks(two, 2);
  write_settings({{"outdir", one.toStdString()}});
  make_app();
  ASSERT_TRUE(wait_for([&] { return log_lines().contains("发现 1 个未取回的视频任务"); }, 5000))
      << log_lines().join("\n").toStdString();
  // The count stays on the button after the line has scrolled away.
  auto* recover = child<QPushButton>("btn_recover_videos");
  EXPECT_EQ(recover->text(), "找回视频（1）");
  // Naming the folder is enough to have it read; no run has to start.
  type("ent_outdir", two);
  ASSERT_TRUE(wait_for([&] { return log_lines().contains("发现 2 个未取回的视频任务"); }, 5000))
      << log_lines().join("\n").toStdString();
  EXPECT_EQ(recover->text(), "找回视频（2）");
  type("ent_outdir", one);
  // The line for one task is already in the log from the start, so only the count of three shows
  // that going back to the first folder reads it again.
  ASSERT_TRUE(wait_for([&] { return log_lines().filter("未取回的视频任务").size() == 3; }, 5000));
  EXPECT_EQ(log_lines().filter("未取回的视频任务"),
            (QStringList{"发现 1 个未取回的视频任务", "发现 2 个未取回的视频任务",
                         "发现 1 个未取回的视频任务"}));
}

// A settings file from before sizes per model: the model's default takes the
// place of a size it refuses, said once; a typed size it refuses stops the run.
TEST_F(MainWindowTest, SizesFollowTheModel) {
  write_settings(
      {{"mode", "图片生成"}, {"model", "seedream-4-5-251128"}, {"img_size", "1024x1024"}});
  serve_images();
  make_app();
  type("ent_key", kTestKey);
  // 1024x1024 has 1048576 pixels, below the 3686400 this model asks for, so its default, 2K, takes
  // the place.
  EXPECT_EQ(text_of("cb_img_size"), "2K");
  EXPECT_EQ(log_lines().filter("尺寸 1024x1024 不适用于 seedream-4-5，已改为 2K").size(), 1)
      << log_lines().join("\n").toStdString();
  auto* size = child<QComboBox>("cb_img_size");
  EXPECT_EQ(size->itemText(0), "2K");
  EXPECT_EQ(size->itemText(1), "4K");
  // 2560x1440 is exactly 3686400 pixels, the smallest size allowed, so the lower limit itself is
  // included.
  EXPECT_NE(size->findText("2560x1440"), -1);
  EXPECT_EQ(size->findText("1024x1024"), -1);
  EXPECT_TRUE(child<QCheckBox>("chk_img_group")->isEnabled());
  EXPECT_FALSE(child<QWidget>("spn_img_max_images")->isEnabled()) << "组图 is off";
  QTest::mouseClick(child<QCheckBox>("chk_img_group"), Qt::LeftButton);
  EXPECT_TRUE(child<QWidget>("spn_img_max_images")->isEnabled());
  // Switched off again so that the run further down asks for a single image.
  QTest::mouseClick(child<QCheckBox>("chk_img_group"), Qt::LeftButton);

  type("cb_img_size", "800x600");
  press_start();
  ASSERT_TRUE(wait_for([&] { return !dialogs->boxes.empty(); }));
  EXPECT_EQ(dialogs->boxes.back().title, "参数错误");
  EXPECT_EQ(dialogs->boxes.back().text,
            "尺寸 800x600 不适用于 seedream-4-5（需 3686400–16777216 像素）");
  // A request wrongly sent after the refusal would need a moment to arrive; without the wait an
  // empty list would prove little.
  QTest::qWait(200);
  EXPECT_TRUE(srv->requests_to("/api/v3/images/generations").empty());

  // 2304x1728 gives 3981312 pixels, within the limits, so the size is sent just as typed.
  type("cb_img_size", "2304x1728");
  ASSERT_TRUE(run_to_end());
  const auto sent = srv->requests_to("/api/v3/images/generations");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Json::parse(sent[0].body)["size"], "2304x1728");

  // The classic model takes none of these: its own default, said once.
  choose("cb_model", "图片生成（经典备选）");
  EXPECT_EQ(text_of("cb_img_size"), "1024x1024");
  EXPECT_EQ(log_lines().filter("尺寸 2304x1728 不适用于 seedream-3-0-t2i，已改为 1024x1024").size(),
            1);
  EXPECT_FALSE(child<QCheckBox>("chk_img_group")->isEnabled()) << "no group answers";
  // Changing the model corrected the size in the window only; the file keeps the value of the last
  // run until another start saves it.
  EXPECT_EQ(load_settings()["img_size"], "2304x1728") << "saved when the run started";
}

TEST_F(MainWindowTest, VideoChoicesFollowTheModel) {
  write_settings({{"mode", "视频生成"}, {"video_duration", "3"}, {"video_ratio", "16:9"}});
  make_app();
  // Seedance 1.5 pro, the default, takes 4 to 12 seconds.
  EXPECT_EQ(text_of("cb_video_duration"), "5");
  EXPECT_EQ(log_lines().filter("时长 3 不适用于 seedance-1-5-pro，已改为 5").size(), 1);
  // Collects the entries in their order, since the tests below look at which one comes first or
  // last.
  auto items = [&](const QString& name) {
    QStringList out;
    auto* box = child<QComboBox>(name);
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  };
  EXPECT_EQ(items("cb_video_duration").first(), "4");
  EXPECT_EQ(items("cb_video_duration").last(), "12");
  EXPECT_EQ(items("cb_video_ratio"),
            (QStringList{"16:9", "9:16", "1:1", "4:3", "3:4", "21:9", "adaptive"}));
  EXPECT_TRUE(child<QCheckBox>("chk_video_audio")->isEnabled());

  choose("cb_video_input_mode", "图生视频");
  EXPECT_EQ(items("cb_video_ratio").first(), "adaptive") << "image-to-video offers adaptive first";
  // The list is reordered around the chosen ratio, but the choice moves only when the model
  // refuses it.
  EXPECT_EQ(text_of("cb_video_ratio"), "16:9") << "a value the model takes stays";

  choose("cb_model", "视频生成（稳定备选）");
  EXPECT_EQ(items("cb_video_duration").first(), "2");
  EXPECT_FALSE(child<QCheckBox>("chk_video_audio")->isEnabled()) << "1.0 pro has no audio";
  choose("cb_model", "视频生成（实验 2.0）");
  EXPECT_EQ(items("cb_video_duration").last(), "15");
  choose("cb_video_duration", "15");
  choose("cb_model", "视频生成（推荐质量）");
  // 15 seconds suits the 2.0 model but lies above the 12 of this one, so the value falls back to
  // the default of 5, not to the nearest allowed length.
  EXPECT_EQ(text_of("cb_video_duration"), "5");
  EXPECT_EQ(log_lines().filter("时长 15 不适用于 seedance-1-5-pro，已改为 5").size(), 1);
}

// The model list shows plans; the id behind each is in its tool tip and in
// the box's.
TEST_F(MainWindowTest, TheModelIdIsShownBesideItsName) {
  write_settings({{"mode", "图片生成"}, {"model", "seedream-4-5-251128"}});
  make_app();
  auto* box = child<QComboBox>("cb_model");
  ASSERT_GT(box->count(), 1);
  for (int i = 0; i < box->count(); ++i)
    EXPECT_TRUE(box->itemData(i, Qt::ToolTipRole).toString().startsWith("模型 ID：")) << i;
  EXPECT_EQ(box->toolTip(), "模型 ID：seedream-4-5-251128");
  const int last = box->count() - 1;
  choose(box, box->itemText(last));
  // The box's own tool tip must move with the selection, not keep the id it had at start.
  EXPECT_EQ(box->toolTip(), box->itemData(last, Qt::ToolTipRole).toString());

  // In the open list, the id stands at each item's right end, where the
  // name never reaches: the right third of the row has the id's pixels.
  focus(box);
  QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(wait_for([&] { return box->view()->isVisible(); }, 2000));
  QAbstractItemView* view = box->view();
  // Item rectangles are in viewport coordinates, so the viewport is what gets grabbed. Image
  // pixels match them one to one only at a device pixel ratio of 1.
  const QImage shot = view->viewport()->grab().toImage();
  for (int row = 0; row < box->count(); ++row) {
    const QRect item = view->visualRect(box->model()->index(row, 0));
    // Where the name ends: the row's left edge, the width of the name in the list's font, and 8
    // pixels of margin. Anything drawn beyond that cannot be the name.
    const int name_end =
        item.left() + QFontMetrics(view->font()).horizontalAdvance(box->itemText(row)) + 8;
    // The background is sampled in each row, near its top right corner, because the selected row
    // has a different colour.
    const QRgb ground = shot.pixel(item.right() - 2, item.top() + 1);
    int ink = 0;
    for (int x = name_end; x < item.right() - 2; ++x) {
      for (int y = item.top(); y <= item.bottom(); ++y) ink += shot.pixel(x, y) != ground;
    }
    // Counts pixels that differ from the background; asking for more than 20 keeps a few stray
    // ones from passing as a drawn id.
    EXPECT_GT(ink, 20) << "no id beside " << box->itemText(row).toStdString();
  }
  // Closes the list again, so that no open popup is left when the window is torn down.
  QTest::keyClick(view, Qt::Key_Escape);
}

// A first start (no settings file) shows the way above the log: each step is
// ticked as it is done, and the list is gone once a run starts. A later start
// (the run wrote the settings) shows nothing.
TEST_F(MainWindowTest, AFirstStartShowsTheWayUntilItsFirstRun) {
  serve_images();
  make_app();
  auto* list = child<QLabel>("lbl_first_start");
  ASSERT_TRUE(list->isVisible());
  // "开始之前：" and four steps, on one line.
  auto lines = [&] { return list->text().split(u'　'); };
  ASSERT_EQ(lines().size(), 4) << list->text().toStdString();
  EXPECT_TRUE(list->text().startsWith("开始之前："));
  EXPECT_TRUE(lines()[0].startsWith("开始之前：① 填入 Ark API Key")) << lines()[0].toStdString();
  // 图片编辑 is the first mode, and it has no photos yet.
  EXPECT_EQ(lines()[1], "② 选择模式");
  EXPECT_TRUE(lines()[2].startsWith("③ ")) << lines()[2].toStdString();
  // A local address is no key: the start would be refused, so nothing is ticked.
  click("高级设置");
  type("ent_base_url", QString::fromStdString(srv->base_url()));
  EXPECT_TRUE(lines()[0].startsWith("开始之前：① 填入 Ark API Key")) << lines()[0].toStdString();
  click("高级设置");

  type("ent_key", kTestKey);
  EXPECT_TRUE(lines()[0].startsWith("开始之前：✓ 填入 Ark API Key"));
  click_tab("tab_img");
  ASSERT_TRUE(wait_for([&] { return text_of("cb_mode") == "图片生成"; }));
  EXPECT_EQ(lines()[1], "✓ 选择模式");
  // The built-in example in the prompt box is no prompt yet: a start is
  // refused and nothing is sent.
  EXPECT_EQ(text_of("txt_img_prompt"), "一张干净的产品海报，柔和灯光，留白构图");
  EXPECT_TRUE(lines()[2].startsWith("③ ")) << list->text().toStdString();
  click("高级设置");
  type("ent_base_url", QString::fromStdString(srv->base_url()));
  press_start();
  ASSERT_TRUE(wait_for([&] { return !dialogs->boxes.empty(); }));
  EXPECT_EQ(dialogs->boxes.back().title, "参数错误");
  EXPECT_TRUE(dialogs->boxes.back().text.startsWith("没有提示词：")) << dialogs->boxes.back().text;
  QTest::qWait(200);
  EXPECT_TRUE(srv->requests_to("/api/v3/images/generations").empty());
  EXPECT_FALSE(QFile::exists(settings_path())) << "a refused start writes nothing";

  // A run that makes nothing leaves the steps, for this start and the next.
  const auto good =
      ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})");
  srv->on("POST", "/api/v3/images/generations",
          [good](const httplib::Request& req, httplib::Response& res) {
            if (req.body.find("坏") != std::string::npos) {
              ArkStandIn::json(400, R"({"error":{"code":"InvalidParameter"}})")(req, res);
            } else {
              good(req, res);
            }
          });
  type("txt_img_prompt", "一只坏杯子");
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(status(), "完成（失败 1）");
  EXPECT_TRUE(list->isVisible());
  EXPECT_TRUE(QFile::exists(settings_path()));
  app.reset();
  make_app();
  list = child<QLabel>("lbl_first_start");
  ASSERT_TRUE(list->isVisible()) << "no run has made anything yet";
  type("ent_key", kTestKey);
  click_tab("tab_img");

  type("txt_img_prompt", "一只蓝色的杯子");
  EXPECT_TRUE(lines()[2].startsWith("✓ ")) << list->text().toStdString();
  EXPECT_EQ(lines()[3], "都已就绪：按“开始生成”（Ctrl+Enter）") << list->text().toStdString();
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(srv->requests_to("/api/v3/images/generations").size(), 2u);
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(QFile::exists(settings_path()));

  app.reset();
  make_app();
  EXPECT_FALSE(child<QLabel>("lbl_first_start")->isVisible());
}

// A pipe where the settings file belongs: the log says so at start, a run
// goes on with the defaults, and the pipe is never read nor replaced.
TEST_F(MainWindowTest, ASettingsPipeIsSaidAndLeftAlone) {
  serve_images();
  ensure_dirs(settings_path());
  ASSERT_EQ(::mkfifo(QFile::encodeName(settings_path()).constData(), 0600), 0);
  make_app();
  EXPECT_TRUE(log_text().contains("设置文件不是普通文件，已按默认设置启动，也不会写入它：" +
                                  settings_path()))
      << log_text().toStdString();
  type("ent_key", kTestKey);
  click_tab("tab_img");
  ASSERT_TRUE(wait_for([&] { return text_of("cb_mode") == "图片生成"; }));
  type("txt_img_prompt", "一只蓝色的杯子");
  click("高级设置");
  type("ent_base_url", QString::fromStdString(srv->base_url()));
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(srv->requests_to("/api/v3/images/generations").size(), 1u);
  const QFileInfo after(settings_path());
  EXPECT_TRUE(after.exists() && !after.isFile()) << "still the pipe";
}

// "选择图片…" and "选择文件夹…" fill the field as a drop would; under it the
// photos it holds show as thumbnails with their count, links counted too.
TEST_F(MainWindowTest, PhotosAndFoldersArePickedAndCounted) {
  write_settings();
  make_app();
  QDir(work.path()).mkpath("photos");
  QStringList photos;
  for (int i = 1; i <= 3; ++i) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 90, 200, 200));
    const QString path = work.file(QStringLiteral("photos/p%1.png").arg(i));
    ASSERT_TRUE(image.save(path));
    photos << path;
  }
  auto* strip = child<QWidget>("strip_edit_sources");
  auto* count = child<QLabel>("strip_edit_sources_count");
  EXPECT_FALSE(strip->isVisible()) << "an empty field shows no strip";

  dialogs->next_images = photos.mid(0, 2);
  click(child<QPushButton>("btn_edit_pick_images"));
  EXPECT_TRUE(text_of("ent_edit_urls").contains(photos[0]));
  EXPECT_TRUE(text_of("ent_edit_urls").contains(photos[1]));
  ASSERT_TRUE(wait_for([&] { return strip->isVisible() && count->text() == "共 2 张"; }, 5000))
      << count->text().toStdString();
  auto shown = [&] {
    int n = 0;
    for (QLabel* l : strip->findChildren<QLabel*>())
      if (l != count && l->isVisible() && !l->pixmap().isNull()) ++n;
    return n;
  };
  EXPECT_TRUE(wait_for([&] { return shown() == 2; }, 5000)) << shown();

  dialogs->next_folder = work.file("photos");
  click(child<QPushButton>("btn_edit_pick_folder"));
  EXPECT_EQ(text_of("ent_edit_urls"), work.file("photos"));
  EXPECT_TRUE(wait_for([&] { return count->text() == "共 3 张"; }, 5000))
      << count->text().toStdString();

  type("ent_edit_urls", work.file("photos") + " https://example.com/a.jpg");
  EXPECT_TRUE(wait_for([&] { return count->text() == "共 4 张：本地 3 张，链接 1 个"; }, 5000))
      << count->text().toStdString();
  // A folder with no photos says so, in the warning colour.
  QDir(work.path()).mkpath("empty");
  type("ent_edit_urls", work.file("empty"));
  EXPECT_TRUE(wait_for([&] { return count->property("uiWarn").toBool(); }, 5000))
      << count->text().toStdString();
  type("ent_edit_urls", "");
  EXPECT_TRUE(wait_for([&] { return !strip->isVisible(); }, 5000));
}

// The "变量/对比" bar applies only while it is open: values saved from an
// earlier session wait closed, a run makes the plain prompt; opened, they
// are there and run as cells; closed again (asking nothing), the next run is
// the plain prompt again, and so after a restart, on every tab.
TEST_F(MainWindowTest, AClosedGridBarAppliesNothingAndKeepsItsValues) {
  write_settings({{"mode", "图片生成"}, {"grid_axes", "seed=1,2"}});
  serve_images();
  const auto visible_button = [this](const QString& name) -> QPushButton* {
    for (auto* b : app->findChildren<QPushButton*>(name))
      if (b->isVisible()) return b;
    ADD_FAILURE() << "no visible " << name.toStdString();
    return nullptr;
  };
  const auto bar_shown = [this] { return child<QWidget>(QStringLiteral("bar_grid"))->isVisible(); };
  const auto sent = [this] { return srv->requests_to("/api/v3/images/generations"); };
  make_app();
  type("ent_key", kTestKey);
  click_tab("tab_img");
  type("txt_img_prompt", "一只猫");
  EXPECT_FALSE(bar_shown()) << "saved values never open the bar by themselves";
  ASSERT_TRUE(run_to_end());
  ASSERT_EQ(sent().size(), 1u) << "one prompt, one request";
  EXPECT_EQ(Json::parse(sent()[0].body)["prompt"], "一只猫");

  click(visible_button(QStringLiteral("btn_grid")));
  ASSERT_TRUE(bar_shown());
  EXPECT_EQ(text_of("ent_axis1"), "1,2") << "the values wait for the bar";
  ASSERT_TRUE(run_to_end());
  ASSERT_EQ(sent().size(), 3u) << "open, the two cells run";
  std::set<qint64> seeds;
  for (size_t i = 1; i < 3; ++i) seeds.insert(Json::parse(sent()[i].body).value("seed", -1));
  EXPECT_EQ(seeds, (std::set<qint64>{1, 2}));

  click(visible_button(QStringLiteral("btn_grid")));
  ASSERT_FALSE(bar_shown());
  EXPECT_TRUE(dialogs->questions.empty()) << "closing asks nothing";
  ASSERT_TRUE(run_to_end());
  ASSERT_EQ(sent().size(), 4u);
  EXPECT_EQ(Json::parse(sent()[3].body)["prompt"], "一只猫");
  EXPECT_EQ(load_settings()["grid_axes"], "seed=1,2") << "kept for the next time it opens";

  // A new session: still kept, still closed, on the video tab as well.
  app.reset();
  make_app();
  type("ent_key", kTestKey);
  click_tab("tab_video");
  EXPECT_FALSE(bar_shown());
  click_tab("tab_img");
  EXPECT_FALSE(bar_shown());
  ASSERT_TRUE(run_to_end());
  ASSERT_EQ(sent().size(), 5u);
  EXPECT_EQ(Json::parse(sent()[4].body)["prompt"], "一只猫");
}
