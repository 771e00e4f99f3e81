#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>

#include "support/app_fixture.h"
#include "ui/widgets.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

using MainWindowTest = AppFixture;

void type_into(QWidget* w, const QString& text) {
  if (auto* box = qobject_cast<NumberBox*>(w)) {
    box->setText(text);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(text);
  } else if (auto* a = qobject_cast<QPlainTextEdit*>(w)) {
    a->setPlainText(text);
  }
}

}  // namespace

TEST_F(MainWindowTest, FrameCardsAndDefaults) {
  App& a = make_app();
  EXPECT_EQ(a.windowTitle(), "Lumitrel");
  EXPECT_EQ(a.minimumSize(), QSize(1040, 800));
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
  EXPECT_EQ(a.nb->count(), 3);
  EXPECT_EQ(a.nb->tabText(0), "图片编辑（SeedEdit）");
  EXPECT_EQ(a.nb->tabText(1), "图片生成（Seedream）");
  EXPECT_EQ(a.nb->tabText(2), "视频生成（Seedance）");
  for (const char* b : {"开始生成", "暂停", "继续", "停止", "打开预览", "关闭预览", "清空预览",
                        "清空日志", "保存/更新 Key", "选择目录", "打开输出", "高级设置", "测试连通",
                        "刷新可用方案", "填入模板", "追加模板"}) {
    EXPECT_NE(button_named(b), nullptr) << b;
  }
  // No settings file: the defaults, and nothing written by merely starting.
  EXPECT_EQ(a.form.var_mode.text(), "图片编辑");
  EXPECT_EQ(a.cb_model->currentText(), "图片编辑（推荐）");
  EXPECT_EQ(a.txt_img_prompt->toPlainText(), "一张干净的产品海报，柔和灯光，留白构图");
  EXPECT_FALSE(QFile::exists(SETTINGS_PATH()));
}

TEST_F(MainWindowTest, ImageRunFromTheWindow) {
  write_settings();
  serve_images();
  App& a = make_app();
  a.ent_key->setText(kTestKey);
  a.nb->setCurrentWidget(a.tab_img);
  ASSERT_TRUE(wait_for([&] { return a.form.var_mode.text() == "图片生成"; }));
  EXPECT_EQ(a.cb_mode->currentText(), "图片生成");
  type_into(a.txt_img_prompt, "红色杯子\n蓝色杯子");
  type_into(child<NumberBox>("spn_count"), "2");
  click("开始生成");
  ASSERT_TRUE(wait_for([&] { return a.form.var_status.text() == "完成"; }));
  ASSERT_TRUE(wait_for([&] { return log_lines().contains("全部完成"); }));

  EXPECT_EQ(TempDir::result_files(work.file("output")).size(), 4);
  EXPECT_EQ(child<QLabel>("lbl_progress")->text(), "4 / 4");
  EXPECT_EQ(a.pb->value(), 100);
  EXPECT_EQ(child<QLabel>("lbl_status")->text(), "完成");
  const QStringList raw = a.log->toPlainText().split(u'\n', Qt::SkipEmptyParts);
  for (const QString& l : raw)
    EXPECT_TRUE(QRegularExpression("^\\[\\d\\d:\\d\\d:\\d\\d\\] ").match(l).hasMatch()) << l;
  const QStringList lines = log_lines();
  ASSERT_GE(lines.size(), 7);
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
  EXPECT_EQ(saved.size(), 36u);
  const std::string json_text = TempDir::read(SETTINGS_PATH()).toStdString();
  EXPECT_EQ(json_text.find(kTestKey.toStdString()), std::string::npos)
      << "the key never goes to the file";
}

TEST_F(MainWindowTest, BadNumberInAnotherTabRefusesTheStart) {
  write_settings({{"mode", "图片生成"}});
  App& a = make_app();
  a.ent_key->setText(kTestKey);
  const QByteArray before = TempDir::read(SETTINGS_PATH());
  type_into(child<NumberBox>("spn_video_poll_sec"), "abc");
  click("开始生成");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "参数错误");
  EXPECT_TRUE(dialogs->boxes[0].text.contains("abc")) << dialogs->boxes[0].text;
  EXPECT_EQ(TempDir::read(SETTINGS_PATH()), before);
  EXPECT_EQ(a.form.var_status.text(), "就绪");

  type_into(child<NumberBox>("spn_video_poll_sec"), "5");
  type_into(a.txt_img_prompt, "  \n ");
  a.form.var_img_prompt_fallback.set_text("");
  click("开始生成");
  ASSERT_EQ(dialogs->boxes.size(), 2u);
  EXPECT_EQ(dialogs->boxes[1].text, "请提供至少一条提示词（文本框或 TXT）");

  a.ent_key->setText("short");
  click("开始生成");
  ASSERT_EQ(dialogs->boxes.size(), 3u);
  EXPECT_EQ(dialogs->boxes[2].title, "错误");
  EXPECT_EQ(TempDir::read(SETTINGS_PATH()), before);
}

TEST_F(MainWindowTest, ProgressLogAndOutputFolder) {
  App& a = make_app();
  a._set_progress(0, 0);
  EXPECT_EQ(a.form.var_progress_text.text(), "0 / 1");
  EXPECT_EQ(a.pb->value(), 0);
  a._set_progress(3, 4);
  EXPECT_EQ(child<QLabel>("lbl_progress")->text(), "3 / 4");
  EXPECT_EQ(a.pb->value(), 75);

  a._append("一行");
  a._append("两行\n内容");
  EXPECT_TRUE(a.log->toPlainText().endsWith("] 两行\n内容\n"));
  click("清空日志");
  EXPECT_TRUE(a.log->toPlainText().isEmpty());
  a._append("之后");
  EXPECT_TRUE(a.log->toPlainText().startsWith("["));

  a.form.var_outdir.set_text("  ");
  QDir(work.path()).rmdir("output");
  click("打开输出");
  EXPECT_TRUE(QDir(work.file("output")).exists());
  EXPECT_EQ(dialogs->opened_folders, QStringList{"./output"});
  EXPECT_EQ(a.form.var_outdir.text(), "  ");
  dialogs->open_folder_ok = false;
  click("打开输出");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "输出目录");
  EXPECT_EQ(dialogs->boxes[0].text, "./output");

  dialogs->next_folder = "";
  a.form.var_outdir.set_text("/keep/me");
  click("选择目录");
  EXPECT_EQ(dialogs->last_folder_start, "/keep/me");
  EXPECT_EQ(a.form.var_outdir.text(), "/keep/me");
  dialogs->next_folder = work.file("chosen");
  click("选择目录");
  EXPECT_EQ(child<QLineEdit>("ent_outdir")->text(), work.file("chosen"));
}

TEST_F(MainWindowTest, FullClickOpeningAndItsPause) {
  App& a = make_app();
  a.form.var_mode.set_text("图片生成");
  a._refresh_mode_ui();
  QComboBox* box = a.cb_mode;
  QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] { return box->view()->isVisible(); }, 2000));
  box->hidePopup();
  QTest::mousePress(box->lineEdit(), Qt::LeftButton);
  QApplication::processEvents();
  QTest::qWait(20);
  EXPECT_FALSE(box->view()->isVisible()) << "a second trigger within 250 ms is ignored";
  QTest::qWait(300);
  QTest::keyClick(box->lineEdit(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(wait_for([&] { return box->view()->isVisible(); }, 2000));
  box->hidePopup();

  // The model box is disabled in image-edit mode and does not open.
  a.form.var_mode.set_text("图片编辑");
  a._refresh_mode_ui();
  ASSERT_FALSE(a.cb_model->isEnabled());
  QTest::qWait(300);
  QTest::mouseClick(a.cb_model->lineEdit(), Qt::LeftButton);
  QTest::keyClick(a.cb_model, Qt::Key_Down, Qt::AltModifier);
  QTest::qWait(50);
  EXPECT_FALSE(a.cb_model->view()->isVisible());
}

TEST_F(MainWindowTest, NegativeTemplates) {
  App& a = make_app();
  const QString people = *table_find(NEGATIVE_PROMPT_TEMPLATES, "人物/人像");
  const QString goods = *table_find(NEGATIVE_PROMPT_TEMPLATES, "商品图");
  // Choosing an item fills at once.
  Q_EMIT a.cb_edit_neg_tpl->activated(1);
  EXPECT_EQ(a.form.var_edit_neg.text(), people);
  EXPECT_EQ(log_lines().last(), "已填入负面模板：人物/人像");

  struct Row {
    QString current, expected;
  };
  const std::vector<Row> rows = {
      {"模糊", "模糊, " + goods},
      {"  模糊  ", "模糊, " + goods},
      {"模糊，", "模糊， " + goods},
      {"模糊,", "模糊, " + goods},
  };
  a.form.var_edit_neg_template.set_text("商品图");
  for (const auto& row : rows) {
    a.form.var_edit_neg.set_text(row.current);
    click("追加模板");
    EXPECT_EQ(a.form.var_edit_neg.text(), row.expected) << row.current;
    EXPECT_EQ(log_lines().last(), "已追加负面模板：商品图");
  }
  a.form.var_edit_neg.set_text("   ");
  click("追加模板");
  EXPECT_EQ(a.form.var_edit_neg.text(), goods);
  EXPECT_EQ(log_lines().last(), "已填入负面模板：商品图");

  const int lines = static_cast<int>(log_lines().size());
  a.form.var_edit_neg.set_text("保留");
  Q_EMIT a.cb_edit_neg_tpl->activated(4);
  EXPECT_EQ(a.form.var_edit_neg_template.text(), "自定义（不覆盖）");
  EXPECT_EQ(a.form.var_edit_neg.text(), "保留");
  click("追加模板");
  EXPECT_EQ(a.form.var_edit_neg.text(), "保留");
  EXPECT_EQ(log_lines().size(), lines) << "the custom template writes nothing";
}

TEST_F(MainWindowTest, SharedValuesAndDialogs) {
  App& a = make_app();
  child<QLineEdit>("ent_prompt_txt_img")->setText("/tmp/prompts.txt");
  EXPECT_EQ(child<QLineEdit>("ent_prompt_txt_edit")->text(), "/tmp/prompts.txt");
  EXPECT_EQ(child<QLineEdit>("ent_prompt_txt_video")->text(), "/tmp/prompts.txt");
  child<QCheckBox>("chk_wm_edit")->setChecked(true);
  EXPECT_TRUE(child<QCheckBox>("chk_wm")->isChecked());
  child<QCheckBox>("chk_wm")->setChecked(false);
  EXPECT_FALSE(child<QCheckBox>("chk_wm_edit")->isChecked());

  a.form.var_edit_urls.set_text("https://keep");
  dialogs->next_file = "";
  button_named("选择 TXT", a.tab_edit)->click();
  EXPECT_EQ(a.form.var_edit_urls.text(), "https://keep");
  dialogs->next_file = "/data/urls.txt";
  button_named("选择 TXT", a.tab_edit)->click();
  EXPECT_EQ(child<QLineEdit>("ent_edit_urls")->text(), "/data/urls.txt");
}

TEST_F(MainWindowTest, LoadedValuesOutsideTheListsAreShownAndUsed) {
  write_settings(
      {{"video_duration", "7"}, {"img_size", "2048x2048"}, {"count", 0}, {"mode", "视频生成"}});
  App& a = make_app();
  EXPECT_EQ(a.cb_video_duration->currentText(), "7");
  EXPECT_EQ(a.cb_img_size->currentText(), "2048x2048");
  EXPECT_EQ(child<NumberBox>("spn_count")->text(), "0");
  // Picking an item replaces it.
  Q_EMIT a.cb_video_duration->activated(2);
  EXPECT_EQ(a.form.var_video_duration.text(), "5");
  // Letters typed into a number box are kept as typed.
  type_into(child<NumberBox>("spn_edit_strength"), "abc");
  EXPECT_EQ(a.form.var_edit_strength.text(), "abc");
  child<NumberBox>("spn_edit_strength")->stepBy(1);
  EXPECT_EQ(a.form.var_edit_strength.text(), "0.1");
}

TEST_F(MainWindowTest, ClosingDuringARunEndsPromptly) {
  write_settings({{"mode", "图片生成"}});
  srv->on("POST", "/api/v3/images/generations",
          ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/big.png") + R"("}]})"));
  srv->on("GET", "/big.png",
          srv->stall_mid_body(std::string(300000, 'x'), 5000000, 60, "image/png"));
  App& a = make_app();
  a.ent_key->setText(kTestKey);
  click("开始生成");
  ASSERT_TRUE(wait_for([&] { return !srv->requests_to("/big.png").empty(); }));
  QTest::qWait(200);
  QElapsedTimer timer;
  timer.start();
  a.close();
  app.reset();
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_TRUE(TempDir::result_files(work.file("output")).isEmpty());
}
