// The window under a real X server, driven by XTest (xdotool) as a user's
// mouse and keyboard drive it: what the offscreen platform cannot show
// (a drop-down list that closes on the release of the click that opened it).
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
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
#include <QTableWidget>
#include <chrono>
#include <set>
#include <thread>

#include "support/app_fixture.h"
#include "ui/results_model.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class RealX : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    write_settings(settings());
    store->entries[{APP_VENDOR, APP_KEY_NAME}] = kTestKey;
    make_app();
    app->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    app->activateWindow();
    settle();
  }
  virtual Json settings() { return {{"mode", "图片生成"}}; }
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
    // xdotool's --sync waits for a movement, and none comes when the pointer
    // is already there.
    QStringList args = {"mousedown", "1", "sleep", QString::number(hold), "mouseup", "1"};
    if (QCursor::pos() * ratio != at)
      args = QStringList{"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())} +
             args;
    xdotool(args);
  }
  static void real_click(QWidget* w, QPoint local, double hold = 0.12) {
    real_click(w->mapToGlobal(local), hold);
  }
  static void keys(const QString& combo) { xdotool({"key", "--clearmodifiers", combo}); }
  // Turns the wheel over the left margin of the pane that scrolls `w` (the
  // settings' column or an input page), as a user scrolls, until `w` shows
  // whole in it.
  void scroll_to(QWidget* w) {
    QScrollArea* pane = nullptr;
    for (QWidget* p = w->parentWidget(); p && !pane; p = p->parentWidget())
      pane = qobject_cast<QScrollArea*>(p);
    if (!pane) return;
    QWidget* view = pane->viewport();
    const QRect seen(view->mapToGlobal(QPoint(0, 0)), view->size());
    for (int turns = 0; turns < 40; ++turns) {
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      if (seen.contains(r)) return;
      const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
      const QPoint at = view->mapToGlobal(QPoint(4, view->height() / 2)) * ratio;
      const bool there = QCursor::pos() * ratio == at;
      if (there) {
        xdotool({"click", r.top() < seen.top() ? "4" : "5"});
      } else {
        xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
                 r.top() < seen.top() ? "4" : "5"});
      }
    }
  }
  // "结果" clicked by hand; the gallery once it is shown, or null.
  QWidget* open_gallery() {
    QPushButton* open = child<QPushButton>(QStringLiteral("btn_results"));
    scroll_to(open);
    real_click(open, QPoint(open->width() / 2, open->height() / 2));
    auto* gallery = app->findChild<QWidget*>(QStringLiteral("win_results"));
    return gallery && QTest::qWaitForWindowExposed(gallery) ? gallery : nullptr;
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

// Wheel steps that pass over the tab strip, a list or a number box on the way
// down the form change none of them; a click first, and the list takes the
// wheel. A mode change by a click is logged.
TEST_F(RealX, APassingWheelChangesNothing) {
  auto* tabs = child<QTabWidget>(QStringLiteral("nb"));
  QTabBar* bar = tabs->tabBar();
  auto* size = child<QComboBox>(QStringLiteral("cb_img_size"));
  auto* count = child<QAbstractSpinBox>(QStringLiteral("spn_count"));
  auto* modeBox = child<QComboBox>(QStringLiteral("cb_mode"));
  const int tab = tabs->currentIndex();
  const QString mode = modeBox->currentText();
  const QString sizeText = size->currentText();
  const QString countText = count->text();
  const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
  auto wheel_over = [&](QWidget* w, QPoint local, const char* button) {
    const QPoint at = w->mapToGlobal(local) * ratio;
    xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click",
             "--repeat", "3", "--delay", "60", button});
  };
  for (const char* button : {"5", "4"}) {
    wheel_over(bar, bar->tabRect(tab).center(), button);
    wheel_over(count, QPoint(count->width() / 2, count->height() / 2), button);
    scroll_to(size);
    wheel_over(size, QPoint(size->width() / 3, size->height() / 2), button);
  }
  EXPECT_EQ(tabs->currentIndex(), tab);
  EXPECT_EQ(modeBox->currentText(), mode);
  EXPECT_EQ(size->currentText(), sizeText);
  EXPECT_EQ(count->text(), countText);
  EXPECT_FALSE(log_lines().join('\n').contains("模式已切换"));

  // Focused by Tab, the number box takes the wheel as its own.
  count->setFocus(Qt::TabFocusReason);
  settle();
  wheel_over(count, QPoint(count->width() / 2, count->height() / 2), "4");
  EXPECT_NE(count->text(), countText);

  const int video = tabs->indexOf(child<QWidget>(QStringLiteral("tab_video")));
  real_click(bar, bar->tabRect(video).center());
  EXPECT_TRUE(wait_for([&] { return modeBox->currentText() == "视频生成"; }, 3000));
  EXPECT_TRUE(log_lines().contains("模式已切换：图片生成 → 视频生成"))
      << log_lines().join('\n').toStdString();
}

// Return after 暂停 resumes the run: the focus moves to 继续, not to 停止.
TEST_F(RealX, ReturnAfterPauseResumesRatherThanStops) {
  srv->on("POST", "/api/v3/images/generations",
          [this](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            res.set_content(R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})",
                            "application/json");
          });
  srv->on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  type("txt_img_prompt", "one\ntwo\nthree\nfour\nfive\nsix");
  QPushButton* pause = button_named(QStringLiteral("暂停"));
  QPushButton* resume = button_named(QStringLiteral("继续"));
  click(button_named(QStringLiteral("开始生成")));
  ASSERT_TRUE(wait_for([&] { return pause->isEnabled(); }, 10000));
  pause->setFocus(Qt::TabFocusReason);
  settle();
  keys(QStringLiteral("Return"));
  ASSERT_TRUE(wait_for([&] { return status() == "已暂停"; }, 5000)) << status().toStdString();
  EXPECT_TRUE(resume->hasFocus());
  keys(QStringLiteral("Return"));
  EXPECT_TRUE(wait_for([&] { return status() == "完成"; }, 20000)) << status().toStdString();
  EXPECT_FALSE(log_lines().join('\n').contains("停止"));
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

// On a laptop screen (1366 x 768), on a screen at 150 % (1920 x 1080 seen as
// 1280 x 720 by the program) and maximised on it: the window opens inside the
// free area and every control is on the screen, with the advanced panel open
// too; the prompt shows eight lines and the log three.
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
    // The settings: whole across their column, and reached by scrolling down.
    for (QWidget* w :
         controls_of(form->widget(), {"ent_key", "ent_outdir", "cb_mode", "cb_model", "spn_count",
                                      "spn_concurrency", "chk_auto_preview", "chk_wm"})) {
      ASSERT_NE(w, nullptr);
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      EXPECT_TRUE(w->isVisible() && r.left() >= formView.left() && r.right() <= formView.right())
          << where(w, r);
    }
    // The inputs: in no scroll area of the settings, their tab strip and
    // every button whole in the window, and the prompt showing eight lines.
    auto* inputs = child<QWidget>(QStringLiteral("card_inputs"));
    EXPECT_FALSE(form->widget()->isAncestorOf(inputs));
    const QRect page(child<QWidget>(QStringLiteral("tab_img_scroll"))->mapToGlobal(QPoint(0, 0)),
                     child<QWidget>(QStringLiteral("tab_img_scroll"))->size());
    for (QWidget* w : controls_of(inputs, {"nb", "bar_table"})) {
      ASSERT_NE(w, nullptr);
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      // A page's own controls scroll with the page; the rest stays in view.
      const bool onPage = child<QWidget>(QStringLiteral("tab_img"))->isAncestorOf(w);
      EXPECT_TRUE(w->isVisible() && inside.contains(onPage ? r.intersected(page) : r))
          << where(w, r);
    }
    const QRect promptSeen =
        QRect(prompt->mapToGlobal(QPoint(0, 0)), prompt->size()).intersected(page);
    EXPECT_GE(promptSeen.height(), 8 * line) << "prompt " << promptSeen.height() << " px";
    // The run's controls and the log: whole, in the window, on the screen.
    auto* run = child<QSplitter>(QStringLiteral("split_inputs_log"))->widget(1);
    for (QWidget* w : controls_of(run, {"lbl_status", "lbl_progress", "pb", "log"})) {
      ASSERT_NE(w, nullptr);
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      EXPECT_TRUE(w->isVisible() && inside.contains(r) && free.contains(r)) << where(w, r);
    }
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

  // With no room beside the window, the preview docks beside the log: inside
  // the window, over none of the run's controls, the log still readable.
  app->showNormal();
  settle(300);
  real_click(button_named(QStringLiteral("打开预览")), QPoint(10, 8));
  auto* preview = app->findChild<QWidget*>(QStringLiteral("preview_win"));
  ASSERT_TRUE(preview);
  ASSERT_TRUE(wait_for([&] { return preview->isVisible(); }, 3000));
  settle(300);
  const QRect shown(preview->mapToGlobal(QPoint(0, 0)), preview->size());
  const QRect inside(app->mapToGlobal(QPoint(0, 0)), app->size());
  if (!preview->isWindow()) {
    EXPECT_TRUE(inside.contains(shown));
    auto* run = child<QSplitter>(QStringLiteral("split_inputs_log"))->widget(1);
    for (QWidget* w : controls_of(run, {"lbl_status", "lbl_progress", "pb", "log"})) {
      if (w == preview || preview->isAncestorOf(w)) continue;
      const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
      EXPECT_FALSE(r.intersects(shown)) << w->objectName().toStdString();
    }
    EXPECT_GE(log->height(), 3 * line);
  } else {
    EXPECT_FALSE(preview->frameGeometry().intersects(app->frameGeometry()));
  }
  EXPECT_TRUE(free.contains(preview->isWindow() ? preview->frameGeometry() : shown));
  save_screen(QStringLiteral("real_x_%1_preview.png").arg(size));
  real_click(button_named(QStringLiteral("关闭预览")), QPoint(10, 8));
  EXPECT_TRUE(wait_for([&] { return !preview->isVisible(); }, 3000));

  // The gallery opens on the main window and inside the screen, its buttons
  // too; Esc closes it.
  QWidget* gallery = open_gallery();
  ASSERT_TRUE(gallery);
  settle(300);
  EXPECT_TRUE(free.contains(gallery->frameGeometry()))
      << "gallery " << gallery->frameGeometry().x() << "," << gallery->frameGeometry().y() << " "
      << gallery->frameGeometry().width() << "x" << gallery->frameGeometry().height();
  EXPECT_LE((gallery->frameGeometry().center() - app->frameGeometry().center()).manhattanLength(),
            (app->frameGeometry().center() - free.topLeft()).manhattanLength())
      << "nearer the main window's middle than the screen's corner";
  for (QPushButton* b : gallery->findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
    EXPECT_TRUE(free.contains(r)) << b->text().toStdString();
  }
  save_screen(QStringLiteral("real_x_%1_gallery.png").arg(size));
  gallery->activateWindow();
  settle(200);
  keys(QStringLiteral("Escape"));
  EXPECT_TRUE(wait_for([&] { return !gallery->isVisible(); }, 3000));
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
  QWidget* gallery = open_gallery();
  ASSERT_TRUE(gallery);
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

  // A star by a click: the tile is a favourite, the state list's "收藏" shows
  // it alone, and the journal holds it for a later gallery.
  real_click(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
  QPushButton* star = gallery->findChild<QPushButton*>(QStringLiteral("btn_result_favourite"));
  ASSERT_TRUE(star->isEnabled());
  real_click(star, QPoint(star->width() / 2, star->height() / 2));
  EXPECT_TRUE(wait_for([&] { return star->text() == "☆ 取消收藏"; }, 3000))
      << star->text().toStdString();
  EXPECT_TRUE(view->model()->index(0, 0).data(ResultsModel::FavouriteRole).toBool());
  real_click(state, QPoint(state->width() / 3, state->height() / 2), 0.3);
  settle(300);
  ASSERT_TRUE(state->view()->isVisible());
  real_click(list->viewport(), list->visualRect(list->model()->index(4, 0)).center());
  EXPECT_TRUE(wait_for([&] { return count->text() == "显示 1 项，共 3 项"; }, 3000))
      << count->text().toStdString();
  EXPECT_TRUE(TempDir::read(work.file("output") + "/lumitrel-journal.jsonl")
                  .contains("\"type\":\"favourite\""));
  // The folder's pages show it through their stylesheet.
  EXPECT_TRUE(TempDir::read(work.file("output") + "/lumitrel-favourites.css")
                  .contains(" .star{display:inline}"));
  // The one picked, exported by a click as a zip with its CSV.
  dialogs->next_save = work.file("picked.zip");
  QPushButton* zip = gallery->findChild<QPushButton*>(QStringLiteral("btn_result_export_zip"));
  real_click(zip, QPoint(zip->width() / 2, zip->height() / 2));
  EXPECT_TRUE(wait_for([&] { return count->text().startsWith("已导出 1 个文件和 CSV"); }, 10000))
      << count->text().toStdString();
  EXPECT_TRUE(QFileInfo(work.file("picked.zip")).size() > 0);
  state->setCurrentIndex(0);
  ASSERT_TRUE(wait_for([&] { return count->text() == "显示 3 项，共 3 项"; }, 3000));
  settle(300);

  // Sorted by prompt from the list, by two clicks.
  auto* order = gallery->findChild<QComboBox*>(QStringLiteral("cmb_results_sort"));
  real_click(order, QPoint(order->width() / 3, order->height() / 2), 0.3);
  settle(300);
  ASSERT_TRUE(order->view()->isVisible());
  real_click(order->view()->viewport(),
             order->view()->visualRect(order->view()->model()->index(2, 0)).center());
  ASSERT_TRUE(wait_for([&] { return order->currentText() == "按提示词"; }, 3000));
  settle(300);
  auto prompt_at = [&](int row) {
    return view->model()->index(row, 0).data(Qt::DisplayRole).toString();
  };
  real_click(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
  EXPECT_TRUE(wait_for([&] { return prompt->text() == "broken bridge"; }, 3000))
      << prompt->text().toStdString() << " " << prompt_at(0).toStdString();

  // Two picked with Ctrl held: Ctrl+C copies both prompts, a line each.
  const QPoint third =
      view->viewport()->mapToGlobal(view->visualRect(view->model()->index(2, 0)).center()) * ratio;
  xdotool({"mousemove", "--sync", QString::number(third.x()), QString::number(third.y()), "keydown",
           "ctrl", "click", "1", "keyup", "ctrl"});
  EXPECT_EQ(view->selectionModel()->selectedIndexes().size(), 2);
  keys(QStringLiteral("ctrl+c"));
  EXPECT_TRUE(wait_for(
      [&] {
        return QGuiApplication::clipboard()->text().split(u'\n').size() == 2 &&
               QGuiApplication::clipboard()->text().contains("quiet forest") &&
               QGuiApplication::clipboard()->text().contains("broken bridge");
      },
      3000))
      << QGuiApplication::clipboard()->text().toStdString();
}

namespace {

// A story of two shots, the first in three takes with none chosen in its
// table: the run waits, the gallery shows the takes side by side, and the
// second shot opens on the last frame of the take clicked.
class RealXStory : public RealX {
 protected:
  Json settings() override {
    const QString table = work.file("story.csv");
    TempDir::write(table,
                   "故事,镜头,提示词,图片,条数\n"
                   "选片,1,选片 开场,,3\n"
                   "选片,2,选片 收尾,上一镜尾帧,\n");
    std::vector<ArkStandIn::Handler> created;
    for (int n = 1; n <= 5; ++n) {
      const std::string id = "cgt-" + std::to_string(n);
      created.push_back(ArkStandIn::json(200, R"({"id":")" + id + R"("})"));
      srv->on("GET", "/api/v3/contents/generations/tasks/" + id,
              ArkStandIn::json(200, R"({"id":")" + id + R"(","status":"succeeded","content":)" +
                                        R"({"video_url":")" + srv->url("/" + id + ".mp4") +
                                        R"(","last_frame_url":")" + srv->url("/" + id + ".png") +
                                        R"("}})"));
      srv->on("GET", "/" + id + ".mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
      srv->on("GET", "/" + id + ".png", ArkStandIn::bytes(200, tagged_png(id), "image/png"));
    }
    srv->on_sequence("POST", "/api/v3/contents/generations/tasks", created);
    return {{"mode", "视频生成"}, {"video_table", table.toStdString()}, {"video_poll_sec", 2}};
  }
};

TEST_F(RealXStory, ATakeIsPickedInTheGalleryAndTheStoryGoesOnFromIt) {
  QPushButton* start = button_named(QStringLiteral("开始生成"));
  ASSERT_TRUE(on_screen(start));
  real_click(start, QPoint(start->width() / 2, start->height() / 2));
  ASSERT_TRUE(wait_for([&] { return log_text().contains("等待选用"); }, 30000))
      << log_text().toStdString();
  auto* gallery = app->findChild<QWidget*>(QStringLiteral("win_results"));
  ASSERT_TRUE(gallery && QTest::qWaitForWindowExposed(gallery)) << "the gallery opens on the takes";
  ASSERT_FALSE(dialogs->notes.isEmpty());
  EXPECT_TRUE(dialogs->notes.front().contains("镜头 1 的 3 条已完成"))
      << dialogs->notes.front().toStdString();
  auto* view = gallery->findChild<QListView*>(QStringLiteral("lst_results"));
  ASSERT_TRUE(wait_for([&] { return view->model()->rowCount() == 3; }, 5000));
  settle(300);
  // Side by side, in take order.
  QStringList tiles;
  for (int r = 0; r < 3; ++r)
    tiles << view->model()->index(r, 0).data().toString().section(QStringLiteral(" · "), 0, 1);
  EXPECT_EQ(tiles, QStringList({"镜头 1 · 第 1 条", "镜头 1 · 第 2 条", "镜头 1 · 第 3 条"}));
  const QRect take1 = view->visualRect(view->model()->index(0, 0));
  const QRect take2 = view->visualRect(view->model()->index(1, 0));
  EXPECT_EQ(take1.top(), take2.top());
  EXPECT_LT(take1.right(), take2.left());
  real_click(view->viewport(), take2.center());
  auto* place = gallery->findChild<QLabel*>(QStringLiteral("lbl_result_story"));
  ASSERT_TRUE(wait_for([&] { return place->text().endsWith("第 2 条"); }, 3000))
      << place->text().toStdString();
  EXPECT_TRUE(srv->requests_to("/api/v3/contents/generations/tasks").size() == 3)
      << "the story waits for the pick";
  auto* pick = gallery->findChild<QPushButton*>(QStringLiteral("btn_result_pick"));
  ASSERT_TRUE(pick->isEnabled());
  real_click(pick, QPoint(pick->width() / 2, pick->height() / 2));
  ASSERT_TRUE(wait_for([&] { return log_text().contains("全部完成"); }, 30000))
      << log_text().toStdString();
  // The takes were drafts (the model makes them): the chosen one's final, then shot 2.
  const auto creations = srv->requests_to("/api/v3/contents/generations/tasks");
  ASSERT_EQ(creations.size(), 5u);
  const Json final = Json::parse(creations[3].body);
  EXPECT_EQ(final["content"].back().value("type", ""), "draft_task");
  EXPECT_EQ(final["content"].back()["draft_task"].value("id", ""), "cgt-2");
  const Json last = Json::parse(creations[4].body);
  std::string first_frame;
  for (const Json& item : last["content"]) {
    if (item.value("type", "") == "image_url") first_frame = item["image_url"].value("url", "");
  }
  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(first_frame.rfind(prefix, 0), 0u) << first_frame.substr(0, 40);
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(first_frame.substr(prefix.size()))),
            QByteArray::fromStdString(tagged_png("cgt-2")))
      << "shot 2 opens on the last frame of the take picked";
  EXPECT_TRUE(log_text().contains("故事“选片”镜头 1 选用第 2 条"));
}

}  // namespace

namespace {

// A template with two slots by real clicks: what it makes and costs shown
// before the run, the run, and the gallery's comparison view as that grid.
TEST_F(RealX, ATemplateWithTwoSlotsRunsAsAGridInTheGallery) {
  serve_images();
  QPushButton* open_bar = child<QPushButton>(QStringLiteral("btn_grid"));
  ASSERT_TRUE(on_screen(open_bar));
  real_click(open_bar, QPoint(open_bar->width() / 2, open_bar->height() / 2));
  auto* vars = child<QLineEdit>(QStringLiteral("ent_vars"));
  ASSERT_TRUE(wait_for([&] { return vars->isVisible(); }, 3000));
  if (!on_screen(vars)) scroll_to(vars);
  real_click(vars, QPoint(20, vars->height() / 2));
  type(vars, "color=red,blue;bg=wood,marble");
  auto* prompt = child<QPlainTextEdit>(QStringLiteral("txt_img_prompt"));
  if (!on_screen(prompt)) scroll_to(prompt);
  real_click(prompt, QPoint(20, 10));
  type(prompt, "a {color} cup on {bg}");
  auto* count = child<QLabel>(QStringLiteral("lbl_vars_count"));
  EXPECT_TRUE(
      wait_for([&] { return count->text() == "bg 2 个 · color 2 个 → 每条提示词 4 种"; }, 3000))
      << count->text().toStdString();
  auto* estimate = child<QLabel>(QStringLiteral("lbl_estimate"));
  EXPECT_TRUE(
      wait_for([&] { return estimate->text().startsWith("对比 4 格，预计 4 张图，约 "); }, 5000))
      << estimate->text().toStdString();

  QPushButton* start = button_named(QStringLiteral("开始生成"));
  real_click(start, QPoint(start->width() / 2, start->height() / 2));
  ASSERT_TRUE(wait_for([&] { return log_text().contains("全部完成"); }, 30000))
      << log_text().toStdString();
  std::multiset<std::string> sent;
  for (const auto& r : srv->requests_to("/api/v3/images/generations"))
    sent.insert(Json::parse(r.body).value("prompt", ""));
  EXPECT_EQ(sent, (std::multiset<std::string>{"a red cup on wood", "a red cup on marble",
                                              "a blue cup on wood", "a blue cup on marble"}));

  QPushButton* results = child<QPushButton>(QStringLiteral("btn_results"));
  scroll_to(results);
  real_click(results, QPoint(results->width() / 2, results->height() / 2));
  auto* gallery = app->findChild<QWidget*>(QStringLiteral("win_results"));
  ASSERT_TRUE(gallery && QTest::qWaitForWindowExposed(gallery));
  settle(300);
  auto* scope = gallery->findChild<QComboBox*>(QStringLiteral("cmb_results_scope"));
  real_click(scope, QPoint(scope->width() / 3, scope->height() / 2), 0.3);
  settle(300);
  ASSERT_TRUE(scope->view()->isVisible());
  // The last of the list, by the keys a hand would use on an open list.
  keys(QStringLiteral("End"));
  keys(QStringLiteral("Return"));
  auto* grid = gallery->findChild<QTableWidget*>(QStringLiteral("tbl_grid"));
  ASSERT_TRUE(wait_for([&] { return grid->isVisible() && grid->rowCount() == 2; }, 5000))
      << scope->currentText().toStdString() << " " << grid->isVisible() << " " << grid->rowCount()
      << "x" << grid->columnCount();
  ASSERT_EQ(grid->columnCount(), 2);
  EXPECT_EQ(grid->verticalHeaderItem(0)->text(), "color=red");
  EXPECT_EQ(grid->verticalHeaderItem(1)->text(), "color=blue");
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "bg=wood");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "bg=marble");
  settle(300);
  real_click(grid->viewport(), grid->visualItemRect(grid->item(1, 1)).center());
  auto* shown = gallery->findChild<QLabel*>(QStringLiteral("lbl_result_prompt"));
  EXPECT_TRUE(wait_for([&] { return shown->text() == "a blue cup on marble"; }, 3000))
      << shown->text().toStdString();

  // One row made again: its header, then "用相同设置再生成".
  QHeaderView* rowsHeader = grid->verticalHeader();
  real_click(rowsHeader->viewport(),
             QPoint(rowsHeader->width() / 2,
                    rowsHeader->sectionViewportPosition(0) + rowsHeader->sectionSize(0) / 2));
  ASSERT_TRUE(wait_for([&] { return grid->selectedItems().size() == 2; }, 3000));
  auto* rerun = gallery->findChild<QPushButton*>(QStringLiteral("btn_result_rerun"));
  ASSERT_TRUE(rerun && rerun->isEnabled());
  real_click(rerun, QPoint(rerun->width() / 2, rerun->height() / 2));
  ASSERT_TRUE(
      wait_for([&] { return srv->requests_to("/api/v3/images/generations").size() == 6; }, 20000))
      << (dialogs->boxes.empty() ? std::string() : dialogs->boxes.back().text.toStdString())
      << log_text().right(600).toStdString();
  std::multiset<std::string> again;
  const auto all = srv->requests_to("/api/v3/images/generations");
  for (size_t i = 4; i < all.size(); ++i)
    again.insert(Json::parse(all[i].body).value("prompt", ""));
  EXPECT_EQ(again, (std::multiset<std::string>{"a red cup on wood", "a red cup on marble"}));
}

}  // namespace
