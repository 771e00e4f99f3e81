// Modal boxes, file pickers and the desktop shell, behind one interface so
// that tests can press buttons and read the boxes without a person.
#pragma once

#include <QString>

#include "engine/engine_host.h"

class QWidget;

namespace lumitrel {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void message(QWidget* parent, BoxKind kind, const QString& title,
                       const QString& text) = 0;
  // Empty when cancelled.
  virtual QString choose_folder(QWidget* parent, const QString& start) = 0;
  virtual QString choose_text_file(QWidget* parent) = 0;
  // Asks the file manager to show a folder; false when that failed.
  virtual bool open_folder(const QString& path) = 0;
};

class QtDialogs : public Dialogs {
 public:
  void message(QWidget* parent, BoxKind kind, const QString& title, const QString& text) override;
  QString choose_folder(QWidget* parent, const QString& start) override;
  QString choose_text_file(QWidget* parent) override;
  bool open_folder(const QString& path) override;
};

}  // namespace lumitrel
