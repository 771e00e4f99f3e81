// The window under a real X server, driven by XTest (xdotool) as a user's
// mouse and keyboard drive it: what the offscreen platform cannot show
// (a drop-down list that closes on the release of the click that opened it).
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>

#include "support/app_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class RealX : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    write_settings({{"mode", "图片生成"}});
    store->entries[{APP_VENDOR, APP_KEY_NAME}] = kTestKey;
    make_app();
    app->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    app->activateWindow();
    settle();
  }
  // Lets the window take what the server sent.
  static void settle(int ms = 150) { QTest::qWait(ms); }
  static void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
    settle();
  }
  // A click as a hand makes it: the button held for `hold` seconds.
  // `global` in the program's logical pixels; XTest speaks the screen's.
  static void real_click(QPoint global, double hold = 0.12) {
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QPoint at(qRound(global.x() * ratio), qRound(global.y() * ratio));
    xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "mousedown",
             "1", "sleep", QString::number(hold), "mouseup", "1"});
  }
  static void real_click(QWidget* w, QPoint local, double hold = 0.12) {
    real_click(w->mapToGlobal(local), hold);
  }
  static void keys(const QString& combo) { xdotool({"key", "--clearmodifiers", combo}); }
  // Turns the wheel over the form's left margin, as a user scrolls, until
  // `w` shows whole in the form's pane.
  void scroll_to(QWidget* w) {
    auto* pane = child<QScrollArea>(QStringLiteral("form_scroll"));
    QWidget* view = pane->viewport();
    const QRect seen(view->mapToGlobal(QPoint(0, 0)), view->size());
    for (int turns = 0; turns < 40; ++turns) {
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      if (seen.contains(r)) return;
      const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
      const QPoint at = view->mapToGlobal(QPoint(4, view->height() / 2)) * ratio;
      xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
               r.top() < seen.top() ? "4" : "5"});
    }
  }
  static bool on_screen(QWidget* w) {
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return w->screen()->geometry().contains(r);
  }
};

}  // namespace

// A click opens the list and the list stays open once the button is
// released; a second click on an item picks it and closes the list.
TEST_F(RealX, EveryDropDownOpensOnAClickAndASecondClickPicks) {
  struct Row {
    QString tab, box;
  };
  const std::vector<Row> rows = {{"tab_img", "cb_mode"},
                                 {"tab_img", "cb_model"},
                                 {"tab_img", "cb_img_size"},
                                 {"tab_edit", "cb_edit_neg_tpl"},
                                 {"tab_video", "cb_video_ratio"},
                                 {"tab_video", "cb_video_res"},
                                 {"tab_video", "cb_video_duration"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.box.toStdString());
    auto* tabs = child<QTabWidget>(QStringLiteral("nb"));
    QTabBar* bar = tabs->tabBar();
    const int index = tabs->indexOf(child<QWidget>(row.tab));
    if (tabs->currentIndex() != index) real_click(bar, bar->tabRect(index).center());
    auto* box = child<QComboBox>(row.box);
    scroll_to(box);
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    ASSERT_TRUE(on_screen(box)) << "the box must be on the screen to be clicked";
    // On the line of a read-only box, where people click; an editable one
    // (a size may be typed) opens from its arrow.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QPoint arrow =
        box->style()
            ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box)
            .center();
    // A slow click: the list must not wait for the release to open, nor close on it.
    real_click(box,
               box->lineEdit()->isReadOnly() ? QPoint(box->width() / 3, box->height() / 2) : arrow,
               0.45);
    settle(400);
    ASSERT_TRUE(box->view()->isVisible()) << "the list closed on the release of its click";
    const int pick = box->currentIndex() == box->count() - 1 ? 0 : box->count() - 1;
    const QString wanted = box->itemText(pick);
    QAbstractItemView* list = box->view();
    list->scrollTo(box->model()->index(pick, box->modelColumn()));
    settle();
    const QRect item = list->visualRect(box->model()->index(pick, box->modelColumn()));
    real_click(list->viewport(), item.center());
    settle(300);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(box->currentText(), wanted);
  }
}

// Tab leaves a prompt area without writing into it; Ctrl+Return starts a
// run from anywhere in the window; Return presses the focused button.
TEST_F(RealX, TheKeyboardMovesOnAndStarts) {
  serve_images();
  auto* prompt = child<QPlainTextEdit>(QStringLiteral("txt_img_prompt"));
  real_click(prompt, QPoint(20, 10));
  ASSERT_TRUE(prompt->hasFocus());
  keys(QStringLiteral("ctrl+a"));
  xdotool({"type", "--delay", "20", "a cat"});
  keys(QStringLiteral("Tab"));
  EXPECT_FALSE(prompt->hasFocus()) << "Tab stays in the prompt";
  EXPECT_EQ(prompt->toPlainText(), "a cat");

  keys(QStringLiteral("ctrl+Return"));
  EXPECT_TRUE(wait_for([&] { return log_lines().contains("全部完成"); }, 20000))
      << log_lines().join("\n").toStdString();

  // Return on a focused button presses it.
  QPushButton* clear = button_named(QStringLiteral("清空日志"));
  clear->setFocus(Qt::TabFocusReason);
  settle();
  keys(QStringLiteral("Return"));
  EXPECT_TRUE(wait_for([&] { return log_text().isEmpty(); }, 3000));

  // The log is read, never typed into.
  auto* log = child<QPlainTextEdit>(QStringLiteral("log"));
  real_click(log, QPoint(20, 10));
  xdotool({"type", "x"});
  EXPECT_TRUE(log_text().isEmpty());
}

namespace {

// The controls of the form's pane (reached by its one scroll bar) and of the
// run's pane (always in view), by objectName; the buttons of both.
std::vector<QWidget*> controls_of(QWidget* pane, const std::vector<const char*>& names) {
  std::vector<QWidget*> out;
  for (const char* name : names)
    out.push_back(pane->findChild<QWidget*>(QString::fromLatin1(name)));
  for (QPushButton* b : pane->findChildren<QPushButton*>()) {
    if (b->isVisible()) out.push_back(b);
  }
  return out;
}

// A picture of the whole screen beside the test's own files, for a person
// to look at when a layout test fails.
void save_screen(const QString& name) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
  QDir().mkpath(folder);
  const QString file = QDir(folder).filePath(name);
  screen->grabWindow(0).save(file);
  std::printf("screenshot: %s\n", qPrintable(file));
}

}  // namespace

// On a laptop screen (1366 x 768), on a screen at 150 % (1400 x 1000 seen as
// 933 x 666 by the program) and maximised on it: the window opens inside the
// free area and every control is on the screen, with the advanced panel open
// too; the prompt and the log keep lines to read.
TEST_F(RealX, TheWindowFitsTheScreen) {
  QScreen* screen = app->screen();
  const QRect free = screen->availableGeometry();
  const QString size =
      QStringLiteral("%1x%2").arg(screen->geometry().width()).arg(screen->geometry().height());
  auto* prompt = child<QWidget>(QStringLiteral("txt_img_prompt"));
  auto* log = child<QWidget>(QStringLiteral("log"));
  const int line = QFontMetrics(log->font()).height();
  auto check = [&](const char* state) {
    SCOPED_TRACE(state);
    settle(300);
    EXPECT_TRUE(free.contains(app->frameGeometry()))
        << "window " << app->frameGeometry().width() << "x" << app->frameGeometry().height()
        << " on " << free.width() << "x" << free.height();
    const QRect inside(app->mapToGlobal(QPoint(0, 0)), app->size());
    auto* form = child<QScrollArea>(QStringLiteral("form_scroll"));
    const QRect formView(form->viewport()->mapToGlobal(QPoint(0, 0)), form->viewport()->size());
    EXPECT_TRUE(inside.contains(formView));
    EXPECT_FALSE(form->horizontalScrollBar()->isVisible());
    auto where = [](QWidget* w, const QRect& r) {
      const auto* b = qobject_cast<QPushButton*>(w);
      return w->objectName().toStdString() + " " + (b ? b->text().toStdString() : std::string()) +
             " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
             std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    // The form's controls: whole across, and reached by scrolling down.
    for (QWidget* w :
         controls_of(form->widget(), {"ent_key", "ent_outdir", "cb_mode", "cb_model", "spn_count",
                                      "spn_concurrency", "chk_auto_preview", "chk_wm", "nb"})) {
      ASSERT_NE(w, nullptr);
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      EXPECT_TRUE(w->isVisible() && r.left() >= formView.left() && r.right() <= formView.right())
          << where(w, r);
    }
    // The run's controls and the log: whole, in the window, on the screen.
    auto* run = child<QSplitter>(QStringLiteral("split_inputs_log"))->widget(1);
    for (QWidget* w : controls_of(run, {"lbl_status", "lbl_progress", "pb", "log"})) {
      ASSERT_NE(w, nullptr);
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      EXPECT_TRUE(w->isVisible() && inside.contains(r) && free.contains(r)) << where(w, r);
    }
    EXPECT_GE(prompt->height(), 3 * line);
    EXPECT_GE(log->height(), 3 * line);
  };
  check("as opened");
  save_screen(QStringLiteral("real_x_%1_opened.png").arg(size));
  real_click(button_named(QStringLiteral("高级设置")), QPoint(10, 8));
  ASSERT_TRUE(child<QWidget>(QStringLiteral("advanced_card"))->isVisible());
  check("advanced panel open");
  save_screen(QStringLiteral("real_x_%1_advanced.png").arg(size));
  app->showMaximized();
  check("maximised");
  save_screen(QStringLiteral("real_x_%1_maximised.png").arg(size));
}

// The gallery with a real mouse: the button opens it as a window of its own,
// a click picks a tile and fills the detail pane, a click opens the state
// filter's list and a second picks "失败", a double click opens a file.
TEST_F(RealX, TheGalleryAnswersRealClicks) {
  srv->on("POST", "/api/v3/images/generations",
          [this](const httplib::Request& req, httplib::Response& res) {
            if (req.body.find("broken") != std::string::npos) {
              res.status = 400;
              res.set_content(R"({"error":{"code":"InvalidParameter","message":"no"}})",
                              "application/json");
              return;
            }
            res.set_content(R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})",
                            "application/json");
          });
  srv->on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  type("txt_img_prompt", "harbour at noon\nbroken bridge\nquiet forest");
  ASSERT_TRUE(run_to_end());
  QPushButton* open = child<QPushButton>(QStringLiteral("btn_results"));
  scroll_to(open);
  real_click(open, QPoint(open->width() / 2, open->height() / 2));
  auto* gallery = app->findChild<QWidget*>(QStringLiteral("win_results"));
  ASSERT_TRUE(gallery);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery));
  EXPECT_TRUE(gallery->isWindow());
  auto* count = gallery->findChild<QLabel*>(QStringLiteral("lbl_results_count"));
  ASSERT_TRUE(wait_for([&] { return count->text() == "显示 3 项，共 3 项"; }, 5000))
      << count->text().toStdString();
  settle(300);
  auto* view = gallery->findChild<QListView*>(QStringLiteral("lst_results"));
  auto* prompt = gallery->findChild<QLabel*>(QStringLiteral("lbl_result_prompt"));
  // The second tile of the grid, newest first.
  real_click(view->viewport(), view->visualRect(view->model()->index(1, 0)).center());
  EXPECT_TRUE(wait_for([&] { return prompt->text() == "broken bridge"; }, 3000))
      << prompt->text().toStdString();

  auto* state = gallery->findChild<QComboBox*>(QStringLiteral("cmb_results_state"));
  real_click(state, QPoint(state->width() / 3, state->height() / 2), 0.3);
  settle(300);
  ASSERT_TRUE(state->view()->isVisible()) << "the list closed on the release of its click";
  QAbstractItemView* list = state->view();
  real_click(list->viewport(), list->visualRect(list->model()->index(2, 0)).center());
  EXPECT_TRUE(wait_for([&] { return count->text() == "显示 1 项，共 3 项"; }, 3000))
      << count->text().toStdString();
  state->setCurrentIndex(0);
  ASSERT_TRUE(wait_for([&] { return count->text() == "显示 3 项，共 3 项"; }, 3000));
  settle(300);

  const QPoint first = view->visualRect(view->model()->index(0, 0)).center();
  real_click(view->viewport(), first);
  const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
  const QPoint at = view->viewport()->mapToGlobal(first) * ratio;
  xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
           "--repeat", "2", "--delay", "80", "1"});
  EXPECT_TRUE(wait_for([&] { return !dialogs->opened_files.isEmpty(); }, 3000));
  EXPECT_EQ(prompt->text(), "quiet forest");
  ASSERT_FALSE(dialogs->opened_files.isEmpty());
  EXPECT_TRUE(QFileInfo(dialogs->opened_files[0]).isFile());
}
