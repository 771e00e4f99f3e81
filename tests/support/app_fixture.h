// A main window on the offscreen platform with a home folder and a working
// folder of its own, recording dialogs, an in-memory credential store and
// the local Ark stand-in.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <map>
#include <memory>

#include "client/ark_error.h"
#include "engine/run/run_state.h"
#include "settings/settings.h"
#include "support/ark_stand_in.h"
#include "support/media_bytes.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"
#include "ui/desktop_notify.h"
#include "ui/main_window.h"
#include "ui/ui_kit.h"

namespace lumitrel::test {

struct RecordedBox {
  BoxKind kind;
  QString title, text;
};

class RecordingDialogs : public Dialogs {
 public:
  std::vector<RecordedBox> boxes;
  QString next_folder, next_file;
  bool open_folder_ok = true;
  QStringList opened_folders;
  QString last_folder_start;

  bool confirm_answer = true;
  QStringList questions;

  void message(QWidget*, BoxKind kind, const QString& title, const QString& text) override {
    boxes.push_back({kind, title, text});
  }
  bool confirm(QWidget*, const QString&, const QString& text) override {
    questions << text;
    return confirm_answer;
  }
  QString chooseFolder(QWidget*, const QString& start) override {
    last_folder_start = start;
    return next_folder;
  }
  QString chooseTextFile(QWidget*) override { return next_file; }
  QStringList next_images;
  QStringList chooseImages(QWidget*) override { return next_images; }
  QString next_table, next_save;
  QStringList suggested_saves;
  QString chooseTableFile(QWidget*) override { return next_table; }
  QString chooseSaveFile(QWidget*, const QString& suggested) override {
    suggested_saves << suggested;
    return next_save;
  }
  bool openFolder(const QString& path) override {
    opened_folders << path;
    return open_folder_ok;
  }
  QStringList notes;     // desktop notifications, "title: text"
  bool desktop = false;  // also sent as the program sends them, on the session bus
  void notify(QWidget*, const QString& title, const QString& text) override {
    notes << title + QStringLiteral("：") + text;
    if (desktop) sendDesktopNotification(title, text);
  }
  QStringList opened_files;
  bool openFile(const QString& path) override {
    opened_files << path;
    return true;
  }
};

class MemoryStore : public CredentialStore {
 public:
  bool is_available = true;
  bool fail_reads = false;
  QString fail_writes;  // non-empty: the message a write fails with
  std::map<std::pair<QString, QString>, QString> entries;
  int writes = 0;

  bool available() override { return is_available; }
  QString missing_message() const override {
    return QStringLiteral("未找到系统凭据存储组件（测试）");
  }
  std::optional<QString> read(const QString& service, const QString& user) override {
    if (!is_available || fail_reads) return std::nullopt;
    auto it = entries.find({service, user});
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  void write(const QString& service, const QString& user, const QString& secret) override {
    if (!fail_writes.isEmpty()) throw ArkError(fail_writes);
    ++writes;
    entries[{service, user}] = secret;
  }
};

using WindowDeps = MainWindow::Deps;

// A drag from a file manager: enter, then drop, as real events on the widget.
inline bool drop_paths(QWidget* target, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

inline const QString kTestKey = QStringLiteral("ark-test-key-0123456789");

class AppFixture : public ::testing::Test {
 protected:
  TempDir home, work;
  QByteArray old_home = qgetenv("HOME");
  QString old_cwd = QDir::currentPath();
  QByteArray old_path = qgetenv("PATH");
  std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  std::unique_ptr<ArkStandIn> srv = std::make_unique<ArkStandIn>();
  std::unique_ptr<MainWindow> app;

  void SetUp() override {
    qputenv("HOME", home.path().toUtf8());
    QDir::setCurrent(work.path());
  }
  void TearDown() override {
    app.reset();
    QApplication::processEvents();
    QDir::setCurrent(old_cwd);
    qputenv("HOME", old_home);
    qputenv("PATH", old_path);
  }

  // Settings that point the window at the stand-in, with the preview closed
  // and prompts saved (the built-in examples alone are never sent).
  void write_settings(Json extra = Json::object()) {
    Json s = {{"base_url", srv->base_url()},
              {"preview_open", false},
              {"auto_preview", false},
              {"edit_prompt_fallback", "写实写真风，替换人物为亚洲女性，保持手里的产品不变"},
              {"img_prompt_fallback", "一张干净的产品海报，柔和灯光，留白构图"},
              {"video_prompt_fallback", "一个镜头推进的产品展示视频，主体稳定，光影高级感"}};
    for (auto& [k, v] : extra.items()) s[k] = v;
    save_settings(s);
  }
  virtual WindowDeps deps() {
    WindowDeps d{dialogs, store, EngineOptions{}, 5, ClientTimeouts{5, 5, 5, 5}};
    d.engine.timeouts = ClientTimeouts{5, 5, 5, 5};
    d.engine.source_check_timeout = 5;
    return d;
  }
  QMainWindow& make_app() {
    app = std::make_unique<MainWindow>(deps());
    app->show();
    return *app;
  }

  // The window as the engine sees it: the interface results and lines arrive through.
  EngineHost& host() { return *app; }

  QPushButton* button_named(const QString& text, QWidget* root = nullptr) {
    for (auto* b : (root ? root : static_cast<QWidget*>(app.get()))->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  // A mouse click on a button the user can see.
  void click(QPushButton* b) {
    if (!b) return;
    EXPECT_TRUE(b->isVisible()) << "hidden button " << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void click(const QString& text, QWidget* root = nullptr) { click(button_named(text, root)); }
  // Clicks "开始生成" and waits while what the form would run is read (off
  // the UI thread): until the run is on, or the button is back (a refusal,
  // or a run already over).
  void press_start(QWidget* root = nullptr) {
    QPushButton* start = button_named(QStringLiteral("开始生成"), root);
    click(start);
    const QStringList on{run_state_text(RunState::Running), run_state_text(RunState::Paused),
                         run_state_text(RunState::Stopping)};
    EXPECT_TRUE(wait_for([&] { return start->isEnabled() || on.contains(status()); }, 10000));
  }
  template <class T>
  T* child(const QString& name) {
    T* w = app->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  // Gives a widget the keyboard, as a click into it would.
  static void focus(QWidget* w) {
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }
  // Replaces a field's text by key presses: select all, then one key per
  // character (line breaks as Return), as a keyboard or an input method sends them.
  static void type(QWidget* w, const QString& text) {
    focus(w);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(w, Qt::Key_Backspace);
    for (QChar ch : text) {
      if (ch == u'\n') {
        QTest::keyClick(w, Qt::Key_Return);
      } else {
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      }
    }
    QApplication::processEvents();
  }
  void type(const QString& name, const QString& text) { type(child<QWidget>(name), text); }
  // Opens a read-only box's list with Alt+Down and picks `item` with the arrow keys and Return.
  void choose(QComboBox* box, const QString& item) {
    ASSERT_NE(box, nullptr);
    const int target = box->findText(item, Qt::MatchExactly);
    ASSERT_GE(target, 0) << item.toStdString();
    focus(box);
    // A box opened less than a moment ago ignores the next trigger: try again.
    for (int tries = 0; tries < 5 && !box->view()->isVisible(); ++tries) {
      QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
      static_cast<void>(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 150));
    }
    ASSERT_TRUE(box->view()->isVisible()) << box->objectName().toStdString();
    QWidget* list = box->view();
    int row = box->view()->currentIndex().row();
    if (row < 0) {
      QTest::keyClick(list, Qt::Key_Down);
      row = box->view()->currentIndex().row();
    }
    for (; row < target; ++row) QTest::keyClick(list, Qt::Key_Down);
    for (; row > target; --row) QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }, 2000));
    QApplication::processEvents();
  }
  void choose(const QString& name, const QString& item) { choose(child<QComboBox>(name), item); }
  // Clicks the tab of the input page named `page`.
  void click_tab(const QString& page) {
    auto* tabs = child<QTabWidget>(QStringLiteral("nb"));
    const int index = tabs->indexOf(child<QWidget>(page));
    ASSERT_GE(index, 0) << page.toStdString();
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QApplication::processEvents();
  }
  QString text_of(const QString& name) {
    QWidget* w = child<QWidget>(name);
    if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* a = qobject_cast<QPlainTextEdit*>(w)) return a->toPlainText();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* n = qobject_cast<QAbstractSpinBox*>(w)) return n->text();
    ADD_FAILURE() << "no text in " << name.toStdString();
    return {};
  }
  // The preview window on the screen, if any.
  QWidget* shown_preview() const {
    for (QWidget* w : app->findChildren<QWidget*>(QStringLiteral("preview_win")))
      if (w->isVisible()) return w;
    return nullptr;
  }
  bool preview_open() const { return shown_preview() != nullptr; }
  QString status() { return text_of(QStringLiteral("lbl_status")); }
  // The status of a finished run: "完成", or "完成（失败 2）" when some failed.
  bool finished() {
    const QString s = status();
    return s == "完成" || (s.startsWith("完成（失败 ") && s.endsWith("）"));
  }
  // Clicks "开始生成" and waits for the run's end: the status "完成" and
  // "全部完成" among the lines written since the click.
  ::testing::AssertionResult run_to_end(QPushButton* start = nullptr, int ms = 60000) {
    const qsizetype before = log_lines().size();
    click(start ? start : button_named(QStringLiteral("开始生成")));
    if (wait_for([&] { return finished() && log_lines().mid(before).contains("全部完成"); }, ms)) {
      QApplication::processEvents();
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << log_lines().join("\n").toStdString();
  }
  QString log_text() const {
    return app->findChild<QPlainTextEdit*>(QStringLiteral("log"))->toPlainText();
  }
  // Log lines without their time stamps.
  QStringList log_lines() const {
    QStringList out;
    for (const QString& l : log_text().split(u'\n', Qt::SkipEmptyParts)) out << l.mid(11);
    return out;
  }
  bool wait_for(const std::function<bool()>& pred, int ms = 20000) {
    return QTest::qWaitFor(pred, ms);
  }
  void serve_images() {
    srv->on("POST", "/api/v3/images/generations",
            ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})"));
    srv->on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  }
};

}  // namespace lumitrel::test
