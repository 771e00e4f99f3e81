// Files and folders dropped from a file manager onto a widget, handed on as
// local paths.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QWidget;

namespace lumitrel {

class PathDropTarget : public QObject {
 public:
  // Lives as long as `target`, which starts accepting drops of local files.
  PathDropTarget(QWidget* target, std::function<void(const QStringList& paths)> on_drop);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(const QStringList&)> on_drop_;
};

// Paths as a sources entry reads them back: one path as it is, several
// separated by spaces, each quoted when it holds a space, comma or semicolon.
QString sourcesText(const QStringList& paths);

}  // namespace lumitrel
