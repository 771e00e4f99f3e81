// Dialogs and a credential store for windows that run without a person at
// the screen (benchmarks, the README pictures): boxes go to standard error,
// folders are never asked for, no key is stored.
#pragma once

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
  bool openFolder(const QString&) override { return true; }
};

class NoCredentialStore : public CredentialStore {
 public:
  bool available() override { return false; }
  QString missing_message() const override { return {}; }
  std::optional<QString> read(const QString&, const QString&) override { return std::nullopt; }
  void write(const QString&, const QString&, const QString&) override {}
};

}  // namespace lumitrel
