// Modal boxes, file pickers and the desktop shell, behind one interface so
// that tests can press buttons and read the boxes without a person.
#pragma once

#include <QString>
#include <QStringList>

#include "engine/run/engine_host.h"

class QWidget;

namespace lumitrel {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void message(QWidget* parent, BoxKind kind, const QString& title,
                       const QString& text) = 0;
  // A question with 是 and 否; true for 是.
  virtual bool confirm(QWidget* parent, const QString& title, const QString& text) = 0;
  // Empty when cancelled.
  virtual QString chooseFolder(QWidget* parent, const QString& start) = 0;
  virtual QString chooseTextFile(QWidget* parent) = 0;
  // Local photos, one or more; empty when cancelled.
  virtual QStringList chooseImages(QWidget* parent) = 0;
  // A task table (CSV) to read; empty when cancelled.
  virtual QString chooseTableFile(QWidget* parent) = 0;
  // Where to write a CSV, starting from `suggested`; empty when cancelled.
  virtual QString chooseSaveFile(QWidget* parent, const QString& suggested) = 0;
  // Asks the file manager to show a folder; false when that failed.
  virtual bool openFolder(const QString& path) = 0;
  // Opens a file in the program the desktop has for it; false when that failed.
  virtual bool openFile(const QString& path) = 0;
  // A word on the desktop that needs no answer (the run waits for the user).
  virtual void notify(QWidget* /*parent*/, const QString& /*title*/, const QString& /*text*/) {}
};

class QtDialogs : public Dialogs {
 public:
  void message(QWidget* parent, BoxKind kind, const QString& title, const QString& text) override;
  bool confirm(QWidget* parent, const QString& title, const QString& text) override;
  QString chooseFolder(QWidget* parent, const QString& start) override;
  QString chooseTextFile(QWidget* parent) override;
  QStringList chooseImages(QWidget* parent) override;
  QString chooseTableFile(QWidget* parent) override;
  QString chooseSaveFile(QWidget* parent, const QString& suggested) override;
  bool openFolder(const QString& path) override;
  bool openFile(const QString& path) override;
  void notify(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace lumitrel
