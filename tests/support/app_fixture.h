// A main window on the offscreen platform with a home folder and a working
// folder of its own, recording dialogs, an in-memory credential store and
// the local Ark stand-in.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <memory>

#include "client/ark_error.h"
#include "settings/settings.h"
#include "support/ark_stand_in.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"
#include "ui/app.h"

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

  void message(QWidget*, BoxKind kind, const QString& title, const QString& text) override {
    boxes.push_back({kind, title, text});
  }
  QString choose_folder(QWidget*, const QString& start) override {
    last_folder_start = start;
    return next_folder;
  }
  QString choose_text_file(QWidget*) override { return next_file; }
  bool open_folder(const QString& path) override {
    opened_folders << path;
    return open_folder_ok;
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
  std::unique_ptr<App> app;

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

  // Settings that point the window at the stand-in, with the preview closed.
  void write_settings(Json extra = Json::object()) {
    Json s = {{"base_url", srv->base_url()}, {"preview_open", false}, {"auto_preview", false}};
    for (auto& [k, v] : extra.items()) s[k] = v;
    save_settings(s);
  }
  virtual App::Deps deps() {
    App::Deps d{dialogs, store, EngineOptions{}, 5, ClientTimeouts{5, 5, 5, 5}};
    d.engine.timeouts = ClientTimeouts{5, 5, 5, 5};
    d.engine.source_check_timeout = 5;
    return d;
  }
  App& make_app() {
    app = std::make_unique<App>(deps());
    app->show();
    return *app;
  }

  QPushButton* button_named(const QString& text, QWidget* root = nullptr) {
    for (auto* b : (root ? root : static_cast<QWidget*>(app.get()))->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  void click(const QString& text) {
    if (QPushButton* b = button_named(text)) b->click();
  }
  template <class T>
  T* child(const QString& name) {
    T* w = app->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  // Log lines without their time stamps.
  QStringList log_lines() const {
    QStringList out;
    const auto* log = app->findChild<QPlainTextEdit*>(QStringLiteral("log"));
    for (const QString& l : log->toPlainText().split(u'\n', Qt::SkipEmptyParts)) out << l.mid(11);
    return out;
  }
  bool wait_for(const std::function<bool()>& pred, int ms = 20000) {
    return QTest::qWaitFor(pred, ms);
  }
  void serve_images() {
    srv->on("POST", "/api/v3/images/generations",
            ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/result.png") + R"("}]})"));
    srv->on("GET", "/result.png",
            ArkStandIn::bytes(200, std::string("\x89PNG\r\n\x1a\n", 8), "image/png"));
  }
};

}  // namespace lumitrel::test
