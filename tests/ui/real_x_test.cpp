// The window under a real X server, driven by XTest (xdotool) as a user's
// mouse and keyboard drive it: what the offscreen platform cannot show
// (a drop-down list that closes on the release of the click that opened it).
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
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
  static void real_click(QPoint global, double hold = 0.12) {
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()),
             "mousedown", "1", "sleep", QString::number(hold), "mouseup", "1"});
  }
  static void real_click(QWidget* w, QPoint local, double hold = 0.12) {
    real_click(w->mapToGlobal(local), hold);
  }
  static void keys(const QString& combo) { xdotool({"key", "--clearmodifiers", combo}); }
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
