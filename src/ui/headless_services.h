// Dialogs and a credential store for windows that run without a person at
// the screen (benchmarks, the README pictures): boxes go to standard error,
// folders are never asked for, no key is stored.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "settings/credential_store.h"
#include "ui/dialogs.h"

namespace lumitrel {

class HeadlessDialogs : public Dialogs {
 public:
  void message(QWidget*, BoxKind, const QString&, const QString& text) override {
    std::fprintf(stderr, "box: %s\n", qPrintable(text));
  }
  bool confirm(QWidget*, const QString&, const QString&) override { return true; }
  QString chooseFolder(QWidget*, const QString&) override { return {}; }
  QString chooseTextFile(QWidget*) override { return {}; }
  QStringList chooseImages(QWidget*) override { return {}; }
  QString chooseTableFile(QWidget*) override { return {}; }
  QString chooseSaveFile(QWidget*, const QString&) override { return {}; }
  bool openFolder(const QString&) override { return true; }
  bool openFile(const QString&) override { return true; }
};

// The platform for a window nobody sees, with a desktop's screen: Qt's
// offscreen platform alone has an 800 x 600 one, on which the window takes
// less than its own size. The screen's description goes into `folder`.
inline QByteArray offscreenDesktopPlatform(const QString& folder) {
  const QString config = QDir(folder).filePath(QStringLiteral("lumitrel-offscreen-screen.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QByteArrayLiteral("offscreen");
  file.write(R"({"screens":[{"name":"desk","x":0,"y":0,"width":1920,"height":1080,)"
             R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
  return QByteArrayLiteral("offscreen:configfile=") + config.toUtf8();
}

class NoCredentialStore : public CredentialStore {
 public:
  bool available() override { return false; }
  QString missing_message() const override { return {}; }
  std::optional<QString> read(const QString&, const QString&) override { return std::nullopt; }
  void write(const QString&, const QString&, const QString&) override {}
};

}  // namespace lumitrel
