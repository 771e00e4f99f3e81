// The window as a user drives it: choices only when the user chooses, the
// preview never taking the keyboard, the Base URL entry's own menu, Qt's texts
// in Chinese, and a burst of results decoded once.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <map>
#include <thread>

#include "catalogue/language.h"
#include "support/app_fixture.h"
#include "support/media_bytes.h"
#include "ui/dialogs.h"
#include "ui/preview.h"
#include "ui/ui_kit.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class WindowTest : public AppFixture {
 protected:
  // Key presses carrying each character, as an input method delivers Chinese
  // text, into whatever has the keyboard (nothing selected first).
  static void keep_typing(QWidget* w, const QString& text) {
    for (QChar ch : text)
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
};

std::string real_png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A PNG whose chunks and checksums are all in order but whose data is no
// compressed picture.
std::string undrawable_png() {
  auto be = [](size_t v) {
    return std::string{static_cast<char>((v >> 24) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                       static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be(data.size()) + type + data + be(png_crc(type + data));
  };
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         chunk("IHDR", be(1) + be(1) + std::string("\x08\x02\0\0\0", 5)) +
         chunk("IDAT", "not a picture") + chunk("IEND", "");
}

}  // namespace

TEST_F(WindowTest, ReadOnlyBoxesActOnlyOnTheUsersChoice) {
  write_settings({{"mode", "图片编辑"},
                  {"edit_neg_template", "商品图"},
                  {"show_advanced", true},
                  {"base_url", INTL_BASE_URL.toStdString() + "/"},
                  {"base_url_preset", "国际站（高级）"}});
  make_app();
  auto* template_box = child<QComboBox>("cb_edit_neg_tpl");
  EXPECT_EQ(template_box->currentText(), "商品图");
  EXPECT_EQ(template_box->currentIndex(), template_box->findText("商品图"))
      << "the list highlights the value";

  // My own negative prompt, then Tab past the template box: nothing is filled.
  auto* neg = child<QLineEdit>("ent_edit_neg");
  type(neg, "我的负面提示");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(neg->text(), "我的负面提示");
  EXPECT_TRUE(log_lines().filter("已填入负面模板").isEmpty())
      << log_lines().join("\n").toStdString();

  // Opening the preset list and cancelling it changes nothing.
  auto* presets = child<QComboBox>("cb_base_preset");
  focus(presets);
  QTest::keyClick(presets, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(wait_for([&] { return presets->view()->isVisible(); }, 2000));
  EXPECT_EQ(presets->view()->currentIndex().row(), presets->findText("国际站（高级）"));
  QTest::keyClick(presets->view(), Qt::Key_Escape);
  ASSERT_TRUE(wait_for([&] { return !presets->view()->isVisible(); }, 2000));
  focus(neg);
  EXPECT_EQ(text_of("ent_base_url"), INTL_BASE_URL + "/");
  EXPECT_TRUE(log_lines().filter("已切换站点预设").isEmpty())
      << log_lines().join("\n").toStdString();

  // Up, Down and the wheel on a closed box choose nothing.
  auto* mode = child<QComboBox>("cb_mode");
  focus(mode);
  QTest::keyClick(mode, Qt::Key_Down);
  QTest::keyClick(mode, Qt::Key_Up);
  QTest::keyClick(mode, Qt::Key_Up);
  QWheelEvent wheel(QPointF(5, 5), mode->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120),
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(mode, &wheel);
  EXPECT_EQ(mode->currentText(), "图片编辑");
  EXPECT_EQ(child<QTabWidget>("nb")->currentWidget()->objectName(), "tab_edit");

  // A real choice still works: open the list, pick an item with the keyboard.
  QTest::keyClick(mode, Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(wait_for([&] { return mode->view()->isVisible(); }, 2000));
  QTest::keyClick(mode->view(), Qt::Key_Down);
  QTest::keyClick(mode->view(), Qt::Key_Return);
  ASSERT_TRUE(wait_for([&] { return mode->currentText() == "图片生成"; }, 2000));
  EXPECT_EQ(child<QTabWidget>("nb")->currentWidget()->objectName(), "tab_img");
}

// The offscreen platform activates every window it shows, so this drives the
// case it can tell apart: the preview, already open, is opened again while
// the user types (a result arriving, or the button).
// The run card says what a run of the form would use and cost, a moment
// after typing pauses, and follows the inputs (the stand-in's address counts
// as the international site, whose list prices are built in).
TEST_F(WindowTest, TheEstimateFollowsTheInputs) {
  write_settings({{"mode", "图片生成"}, {"model", "seedream-4-5-251128"}});
  make_app();
  auto* label = child<QLabel>("lbl_estimate");
  type("txt_img_prompt", "一\n二\n三");
  EXPECT_TRUE(wait_for([&] { return label->text() == "预计 3 张图，约 0.12 USD（估算）"; }, 5000))
      << label->text().toStdString();
  auto* count = child<QWidget>("spn_count");
  type(count, "4");
  EXPECT_TRUE(wait_for([&] { return label->text() == "预计 12 张图，约 0.48 USD（估算）"; }, 5000))
      << label->text().toStdString();
  // An empty area runs the stored fallback prompt, once a repetition.
  type("txt_img_prompt", "");
  EXPECT_TRUE(wait_for([&] { return label->text() == "预计 4 张图，约 0.16 USD（估算）"; }, 5000))
      << label->text().toStdString();
}

// "费用上限" beside the estimate: a run estimated above it asks first; "否"
// sends nothing and shows no further box, "是" runs until the recorded cost
// reaches it.
TEST_F(WindowTest, ARunAboveTheCapAsksFirst) {
  write_settings({{"mode", "图片生成"}, {"model", "seedream-4-5-251128"}});
  serve_images();
  make_app();
  type("ent_key", kTestKey);
  auto* label = child<QLabel>("lbl_estimate");
  type("txt_img_prompt", "一\n二\n三");
  type("ent_max_cost", "0.05");
  EXPECT_TRUE(wait_for(
      [&] { return label->text() == "预计 3 张图，约 0.12 USD（估算），高于费用上限"; }, 5000))
      << label->text().toStdString();
  // The cap says its currency and turns to the warning colour; under it, back.
  EXPECT_EQ(text_of("lbl_max_cost_currency"), "USD");
  EXPECT_TRUE(child<QLineEdit>("ent_max_cost")->property("uiWarn").toBool());
  type("ent_max_cost", "5");
  EXPECT_TRUE(wait_for([&] { return !label->text().contains("高于费用上限"); }, 5000));
  EXPECT_FALSE(child<QLineEdit>("ent_max_cost")->property("uiWarn").toBool());
  type("ent_max_cost", "0.05");
  ASSERT_TRUE(wait_for([&] { return label->text().contains("高于费用上限"); }, 5000));

  dialogs->confirm_answer = false;
  press_start();
  ASSERT_EQ(dialogs->questions.size(), 1);
  EXPECT_TRUE(dialogs->questions[0].startsWith(
      "本次任务预计费用约 0.12 USD（估算），高于费用上限 0.05 USD。"))
      << dialogs->questions[0].toStdString();
  EXPECT_TRUE(dialogs->boxes.empty());
  EXPECT_TRUE(srv->requests_to("/api/v3/images/generations").empty());
  EXPECT_EQ(text_of("lbl_status"), "就绪");

  dialogs->confirm_answer = true;
  press_start();
  ASSERT_TRUE(wait_for([&] {
    return status() == "已停止" && log_lines().contains("任务已停止（未开始 1 条）");
  })) << log_lines().join("\n").toStdString();
  EXPECT_EQ(srv->requests_to("/api/v3/images/generations").size(), 2u)
      << "0.04, then 0.08 reaches 0.05";
  EXPECT_TRUE(log_lines().contains(
      "已达费用上限 0.05 USD（已用约 0.08 USD，估算）：不再开始新的尝试，进行中的尝试继续完成"))
      << log_lines().join("\n").toStdString();
  EXPECT_EQ(load_settings()["max_cost"], "0.05");
}

// The video tab's cost choices, clicked: the time limit follows the offline
// tier, the estimate halves, the task asks for the tier and its limit, and
// the choices are saved with the run.
TEST_F(WindowTest, TheOfflineTierIsChosenOnTheVideoTab) {
  write_settings({{"mode", "视频生成"},
                  {"model", "seedance-1-5-pro-251215"},
                  {"video_input_mode", "文生视频"},
                  {"video_prompt_fallback", "夜景延时"}});
  srv->on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv->on("GET", "/api/v3/contents/generations/tasks/cgt-1",
          ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                    srv->url("/v.mp4") + R"("}})"));
  srv->on("GET", "/v.mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
  make_app();
  type("ent_key", kTestKey);
  auto* label = child<QLabel>("lbl_estimate");
  EXPECT_TRUE(wait_for(
      [&] { return label->text() == "预计 1 个视频，约 108900 tokens，约 0.13 USD（估算）"; },
      5000))
      << label->text().toStdString();
  auto* hours = child<QAbstractSpinBox>("spn_video_flex_hours");
  EXPECT_FALSE(hours->isEnabled()) << "no time limit of its own for the online tier";
  QTest::mouseClick(child<QCheckBox>("chk_video_flex"), Qt::LeftButton);
  EXPECT_TRUE(hours->isEnabled());
  type(hours, "24");
  QTest::mouseClick(child<QCheckBox>("chk_cancel_queued"), Qt::LeftButton);
  EXPECT_TRUE(wait_for(
      [&] { return label->text() == "预计 1 个视频，约 108900 tokens，约 0.07 USD（估算）"; },
      5000))
      << label->text().toStdString();

  ASSERT_TRUE(run_to_end());
  const auto sent = srv->requests_to("/api/v3/contents/generations/tasks");
  ASSERT_EQ(sent.size(), 1u);
  const Json body = Json::parse(sent[0].body);
  EXPECT_EQ(body["service_tier"], "flex");
  EXPECT_EQ(body["execution_expires_after"], 24 * 3600);
  const Json saved = load_settings();
  EXPECT_EQ(saved["video_flex"], true);
  EXPECT_EQ(saved["video_flex_hours"], 24);
  EXPECT_EQ(saved["cancel_queued"], true);
}

// "上一个" and "下一个" step through the run's results in the preview; a
// result that arrives while the user looks back does not pull the view away;
// the next run starts afresh.
TEST_F(WindowTest, ThePreviewStepsThroughTheRunsResults) {
  write_settings({{"mode", "图片生成"}, {"model", "seedream-4-5-251128"}, {"preview_open", true}});
  srv->on("POST", "/api/v3/images/generations",
          ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})"));
  // The third result comes late: the user looks back meanwhile.
  srv->on_sequence("GET", "/result.png",
                   {ArkStandIn::bytes(200, real_png(64, 48), "image/png"),
                    ArkStandIn::bytes(200, real_png(32, 32), "image/png"),
                    srv->slow(2.0, ArkStandIn::bytes(200, real_png(40, 20), "image/png")),
                    ArkStandIn::bytes(200, real_png(16, 16), "image/png")});
  make_app();
  type("ent_key", kTestKey);
  type("txt_img_prompt", "一\n二\n三");
  press_start();
  auto* position = child<QLabel>("lbl_preview_position");
  ASSERT_TRUE(wait_for([&] { return position->text() == "2 / 2"; }, 10000))
      << position->text().toStdString();
  QWidget* preview = shown_preview();
  ASSERT_NE(preview, nullptr);
  auto* canvas = child<PreviewCanvas>("preview_canvas");
  auto shows = [&](QSize size, const char* where) {
    EXPECT_TRUE(wait_for([&] { return canvas->pixmap().size() == size; }, 5000))
        << where << ": " << canvas->pixmap().size().width() << "x"
        << canvas->pixmap().size().height();
  };
  QPushButton* previous = button_named("上一个", preview);
  QPushButton* next = button_named("下一个", preview);
  click(previous);
  EXPECT_EQ(position->text(), "1 / 2");
  shows(QSize(64, 48), "the first");
  EXPECT_FALSE(previous->isEnabled());
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }, 10000));
  EXPECT_EQ(position->text(), "1 / 3") << "the late one is kept";
  QTest::qWait(200);
  shows(QSize(64, 48), "still the first: the late result did not pull the view away");
  click(next);
  EXPECT_EQ(position->text(), "2 / 3");
  shows(QSize(32, 32), "the second");
  click(next);
  EXPECT_EQ(position->text(), "3 / 3");
  shows(QSize(40, 20), "the newest");
  EXPECT_FALSE(next->isEnabled());

  type("txt_img_prompt", "四");
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(position->text(), "1 / 1") << "a new run's results only";
  shows(QSize(16, 16), "the new run's result");
}

TEST_F(WindowTest, ThePreviewNeverTakesTheKeyboard) {
  write_settings({{"mode", "图片生成"}});
  QMainWindow& a = make_app();
  click("打开预览", &a);
  ASSERT_TRUE(wait_for([&] { return preview_open(); }, 2000));
  // The offscreen platform activates every window it shows, whatever the
  // window asks for; let that settle before the user goes back to typing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown_preview()));
  QApplication::setActiveWindow(&a);
  auto* prompts = child<QPlainTextEdit>("txt_img_prompt");
  type(prompts, "");
  keep_typing(QApplication::focusWidget(), "一只");
  // Opened again, as an accessibility tool presses the button: the keyboard stays.
  button_named("打开预览")->click();
  QApplication::processEvents();
  keep_typing(QApplication::focusWidget(), "猫");
  EXPECT_EQ(prompts->toPlainText(), "一只猫");
  EXPECT_EQ(QApplication::activeWindow(), &a);
}

TEST_F(WindowTest, TheBaseUrlEntrysOwnMenuIsNotLeavingIt) {
  write_settings({{"show_advanced", true}});
  make_app();
  type("ent_key", kTestKey);
  auto* base = child<QLineEdit>("ent_base_url");
  focus(base);
  // The menu opens in a loop of its own; close it once it shows.
  QTimer::singleShot(200, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                         base->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(base, &menu);
  QTest::qWait(300);
  EXPECT_TRUE(log_lines().filter("开始检查当前站点可用模型").isEmpty())
      << log_lines().join("\n").toStdString();
  EXPECT_TRUE(srv->requests_to("/api/v3/models").empty());
  // Really leaving it still counts.
  focus(child<QLineEdit>("ent_outdir"));
  EXPECT_TRUE(wait_for(
      [&] { return !log_lines().filter("开始检查当前站点可用模型（Base URL 变更）").isEmpty(); },
      2000));
}

TEST_F(WindowTest, QtsOwnTextsAreChinese) {
  ASSERT_TRUE(install_language(*QCoreApplication::instance(), QStringLiteral("zh")))
      << "Qt's Chinese translation (qt6-translations-l10n) is not installed";
  QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), "确定");
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "取消");
  QLineEdit edit;
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  EXPECT_TRUE(texts.join("|").contains("复制")) << texts.join("|").toStdString();
}

TEST_F(WindowTest, InEnglishTheWindowSpeaksItAndKeepsTheStoredWords) {
  ASSERT_TRUE(install_language(*QCoreApplication::instance(), QStringLiteral("en")));
  struct Back {
    ~Back() { remove_language(); }
  } back;
  write_settings({{"mode", "图片编辑"}});
  make_app();
  EXPECT_EQ(child<QPushButton>("btn_start")->text(), "Start");
  auto* mode = child<QComboBox>("cb_mode");
  EXPECT_EQ(mode->currentText(), "Image edit");
  auto* preset = child<QComboBox>("cb_base_preset");
  const int china = preset->findText("China site (recommended)");
  ASSERT_GE(china, 0);
  EXPECT_EQ(preset->itemData(china).toString(), "中国站（推荐）");
  // A choice in English stores the word the settings file and the journal have always had.
  choose(mode, "Video generation");
  EXPECT_EQ(mode->currentText(), "Video generation");
  EXPECT_EQ(mode->currentData().toString(), "视频生成");
  EXPECT_EQ(child<QComboBox>("cb_model")->currentText(), "Video generation (recommended quality)");
  EXPECT_TRUE(wait_for(
      [&] { return !log_lines().filter("Mode changed: Image edit → Video generation").isEmpty(); },
      2000))
      << log_lines().join("\n").toStdString();
  // Qt's own texts follow: no Chinese button in an English window.
  QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Cancel");
}

TEST_F(WindowTest, ABurstOfResultsDecodesOnlyTheNewest) {
  write_settings({{"mode", "图片生成"}, {"preview_open", true}, {"auto_preview", true}});
  // Eleven results that are whole PNGs but no picture a decoder can draw (a
  // chunk of their own in place of pixels the size names), then a real
  // one: decoding any of the first eleven would log "预览失败".
  srv->on("POST", "/api/v3/images/generations",
          ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})"));
  std::vector<ArkStandIn::Handler> answers(11,
                                           ArkStandIn::bytes(200, undrawable_png(), "image/png"));
  answers.push_back(ArkStandIn::bytes(200, real_png(64, 48), "image/png"));
  srv->on_sequence("GET", "/result.png", answers);
  QMainWindow& a = make_app();
  click("打开预览", &a);
  ASSERT_TRUE(wait_for([&] { return preview_open(); }, 2000));
  type("ent_key", kTestKey);
  QStringList prompts;
  for (int i = 1; i <= 12; ++i) prompts << QStringLiteral("第%1张").arg(i);
  type("txt_img_prompt", prompts.join("\n"));
  press_start();
  // The window is busy while the twelve results arrive: they land in one drain.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }, 10000));
  QApplication::processEvents();
  EXPECT_EQ(log_lines().filter("次完成：").size(), 12);
  EXPECT_TRUE(log_lines().filter("预览失败").isEmpty()) << log_lines().join("\n").toStdString();
  auto* canvas = a.findChild<PreviewCanvas*>("preview_canvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(wait_for([&] { return canvas->pixmap().size() == QSize(64, 48); }, 5000))
      << "the newest result is shown";
  EXPECT_TRUE(log_lines().filter("预览失败").isEmpty()) << log_lines().join("\n").toStdString();
}

// At the window's own size with the advanced panel open (a stored setting),
// and at its minimum size: no widget gets less than it needs, and the
// tallest text areas show their lines of Chinese text.
TEST_F(WindowTest, EverythingFitsAndNothingIsSqueezed) {
  write_settings({{"show_advanced", true}});
  QMainWindow& a = make_app();
  auto* log = child<QPlainTextEdit>("log");
  const int cjk_line = textLineHeight(log->font());
  std::map<std::pair<int, QString>, int> log_lines_shown;
  std::map<std::pair<int, QString>, int> prompt_lines_shown;
  for (const QSize size : {QSize(1040, 860), a.minimumSize()}) {
    a.resize(size);
    QApplication::processEvents();
    for (const QString& mode : MODES) {
      choose("cb_mode", mode);
      QTest::qWait(30);
      log_lines_shown[{size.height(), mode}] = log->height() / cjk_line;
      const char* prompt = mode == MODE_EDIT    ? "txt_edit_prompt"
                           : mode == MODE_IMAGE ? "txt_img_prompt"
                                                : "txt_video_prompt";
      prompt_lines_shown[{size.height(), mode}] = child<QWidget>(prompt)->height() / cjk_line;
      QWidget* page = child<QTabWidget>("nb")->currentWidget();
      for (QWidget* w : page->findChildren<QWidget*>()) {
        const bool leaf = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                          qobject_cast<QComboBox*>(w) || qobject_cast<QPushButton*>(w) ||
                          qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLabel*>(w);
        // A combo box's or number box's own line is sized by its box.
        const bool inner = qobject_cast<QComboBox*>(w->parentWidget()) ||
                           qobject_cast<QAbstractSpinBox*>(w->parentWidget());
        if (!leaf || inner || !w->isVisible()) continue;
        const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_GE(w->height(), need.height())
            << mode.toStdString() << " " << w->metaObject()->className() << " "
            << w->objectName().toStdString() << " at " << size.height();
        EXPECT_GE(w->width(), std::min(need.width(), 40)) << w->objectName().toStdString();
        // A short button keeps its own width; it is not drawn out across the page.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
          EXPECT_LE(b->width(), b->sizeHint().width() + 16) << b->text().toStdString();
        }
      }
    }
  }
  // Heights come from a Chinese line: the edit area shows 4; the log 3 at
  // the least and the spare height at the window's own size.
  EXPECT_GE(child<QWidget>("txt_edit_prompt")->height(), 4 * cjk_line);
  EXPECT_EQ(a.minimumSize(), QSize(900, 600));
  for (const auto& [at, lines] : log_lines_shown) {
    EXPECT_GE(lines, 3) << at.second.toStdString() << " at " << at.first;
  }
  // The spare height goes to the prompts, not to the log: every page's
  // prompt shows eight lines at a desktop size.
  for (const QString& mode : MODES) {
    EXPECT_GE((prompt_lines_shown[{860, mode}]), 8) << mode.toStdString();
  }
  EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

  // The advanced panel's first row sits below its title, inside the frame.
  QWidget* preset = child<QComboBox>("cb_base_preset");
  auto* panel = child<QGroupBox>("advanced_card");
  const int top = preset->mapTo(panel, QPoint(0, 0)).y();
  EXPECT_GE(top, QFontMetrics(panel->font()).height()) << "the frame runs through the first row";
}

// While an attempt waits out a rate limit, the progress says so in place of a
// guess at the time left, and stops saying it once the wait is over.
TEST_F(WindowTest, ARateLimitWaitIsShownWhileItLasts) {
  write_settings({{"mode", "图片生成"}, {"concurrency", 2}});
  const auto ok =
      ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})");
  srv->on_sequence("POST", "/api/v3/images/generations",
                   {[](const httplib::Request&, httplib::Response& res) {
                      res.status = 429;
                      res.set_header("Retry-After", "2");
                      res.set_content(
                          R"({"error":{"code":"ModelAccountRpmRateLimitExceeded","message":"x"}})",
                          "application/json");
                    },
                    srv->slow(4, ok), ok});
  srv->on("GET", "/result.png", ArkStandIn::bytes(200, real_png(8, 8), "image/png"));
  make_app();
  type("ent_key", kTestKey);
  type("txt_img_prompt", "a\nb");
  press_start();
  auto* progress = child<QLabel>("lbl_progress");
  EXPECT_TRUE(wait_for([&] { return progress->text() == "0 / 2 · 限流等待中（1）"; }, 5000))
      << progress->text().toStdString();
  // Mode and model stay as the run started; so does the tab, the mode's other face.
  auto* tabs = child<QTabWidget>("nb");
  EXPECT_FALSE(child<QComboBox>("cb_mode")->isEnabled());
  EXPECT_FALSE(child<QComboBox>("cb_model")->isEnabled());
  EXPECT_FALSE(tabs->isTabEnabled(tabs->indexOf(child<QWidget>("tab_edit"))));
  EXPECT_TRUE(tabs->isTabEnabled(tabs->indexOf(child<QWidget>("tab_img"))));
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }, 20000));
  QApplication::processEvents();
  EXPECT_EQ(progress->text(), "2 / 2");
  EXPECT_TRUE(child<QComboBox>("cb_mode")->isEnabled());
  EXPECT_TRUE(child<QComboBox>("cb_model")->isEnabled());
  EXPECT_TRUE(tabs->isTabEnabled(tabs->indexOf(child<QWidget>("tab_edit"))));
  EXPECT_EQ(log_lines().filter("遇到限流（ModelAccountRpmRateLimitExceeded），2.0 秒后重试").size(),
            1)
      << log_lines().join("\n").toStdString();
}

// Several in flight: once an attempt has ended the progress text tells the
// time left; the estimate goes when the run ends.
TEST_F(WindowTest, TimeLeftWhileSeveralAttemptsRun) {
  write_settings({{"mode", "图片生成"}, {"concurrency", 2}});
  srv->on("POST", "/api/v3/images/generations",
          srv->slow(0.4, ArkStandIn::json(
                             200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})")));
  srv->on("GET", "/result.png", ArkStandIn::bytes(200, real_png(8, 8), "image/png"));
  make_app();
  EXPECT_EQ(child<QAbstractSpinBox>("spn_concurrency")->text(), "2");
  EXPECT_FALSE(child<QAbstractSpinBox>("spn_concurrency")->toolTip().isEmpty());
  type("ent_key", kTestKey);
  type("txt_img_prompt", "a\nb\nc\nd\ne\nf");
  press_start();
  auto* progress = child<QLabel>("lbl_progress");
  ASSERT_TRUE(wait_for([&] { return progress->text().contains(" · 剩余约 "); }, 10000))
      << progress->text().toStdString();
  // No guess from the first attempt or two.
  EXPECT_TRUE(
      QRegularExpression("^[3-5] / 6 · 剩余约 [0-9]+ 秒$").match(progress->text()).hasMatch())
      << progress->text().toStdString();
  // Paused, nothing runs out.
  click("暂停");
  EXPECT_TRUE(progress->text().endsWith(" · 已暂停")) << progress->text().toStdString();
  click("继续");
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }, 20000));
  QApplication::processEvents();
  EXPECT_EQ(progress->text(), "6 / 6");
}

namespace {

// A log that keeps 20 lines, so that a short run goes past it.
class ShortLogTest : public AppFixture {
 protected:
  WindowDeps deps() override {
    WindowDeps d = AppFixture::deps();
    d.logLineCap = 20;
    return d;
  }
  QStringList log_files() {
    return QDir(work.file("output"))
        .entryList({QStringLiteral("lumitrel-log-*.txt")}, QDir::Files, QDir::Name);
  }
};

}  // namespace

// The log keeps its newest lines and says once, on its first line, where the
// earlier ones are; the run's log file has every line, its last ones included.
TEST_F(ShortLogTest, TheLogKeepsItsNewestLinesAndTheFileKeepsThemAll) {
  write_settings({{"mode", "图片生成"}});
  serve_images();
  make_app();
  type("ent_key", kTestKey);
  QStringList prompts;
  for (int i = 1; i <= 40; ++i) prompts << QStringLiteral("第%1张").arg(i);
  type("txt_img_prompt", prompts.join("\n"));
  ASSERT_TRUE(run_to_end());
  QApplication::processEvents();
  ASSERT_EQ(log_files().size(), 1);
  const QString file = QDir(work.file("output")).filePath(log_files().front());
  const QStringList shown = log_lines();
  EXPECT_EQ(log_text().section(u'\n', 0, 0), QStringLiteral("（更早的日志见 %1）").arg(file));
  EXPECT_EQ(log_text().count("更早的日志见"), 1);
  EXPECT_LE(shown.size(), 1 + 22);
  EXPECT_TRUE(shown.contains("全部完成"));
  EXPECT_TRUE(shown.filter("[1/40] 第1/1次完成").isEmpty()) << "the oldest lines are gone";
  // Nor are they kept for an undo: that history grew with every line of a long run.
  EXPECT_EQ(child<QPlainTextEdit>("log")->document()->availableUndoSteps(), 0);

  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(saved.readAll());
  for (int i = 1; i <= 40; ++i) {
    EXPECT_TRUE(text.contains(QStringLiteral("[%1/40] 第1/1次完成").arg(i))) << i;
  }
  EXPECT_TRUE(text.contains("全部完成"));
  EXPECT_FALSE(text.contains("更早的日志见"));
  // Under the note, the window shows exactly the file's last lines.
  const QStringList written = text.split(u'\n', Qt::SkipEmptyParts);
  const QStringList window = log_text().split(u'\n', Qt::SkipEmptyParts).mid(1);
  EXPECT_GE(window.size(), 20) << "no more is trimmed than the cap asks";
  EXPECT_LE(window.size(), 21);
  EXPECT_EQ(window, written.mid(written.size() - window.size()));

  // The next run has a file of its own.
  QTest::qWait(1100);  // another second in the file's name
  press_start();
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }));
  EXPECT_EQ(log_files().size(), 2);
  EXPECT_EQ(log_text().count("更早的日志见"), 1);
}

// The desktop's save dialog offers the kind of file that is saved: a zip
// export is offered as a zip, a table as CSV.
TEST(SaveDialog, OffersTheKindOfFileSaved) {
  for (const auto& [suggested, filter] : std::vector<std::pair<QString, QString>>{
           {"/tmp/结果.zip", "Zip (*.zip)"}, {"/tmp/结果.csv", "CSV (*.csv)"}}) {
    QStringList offered;
    QTimer::singleShot(0, [&] {
      for (int i = 0; i < 100 && offered.isEmpty(); ++i) {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
          offered = dialog->nameFilters();
          dialog->reject();
          return;
        }
        QTest::qWait(20);
      }
    });
    QtDialogs dialogs;
    EXPECT_TRUE(dialogs.chooseSaveFile(nullptr, suggested).isEmpty()) << "rejected";
    EXPECT_EQ(offered, QStringList{filter}) << suggested.toStdString();
  }
}
