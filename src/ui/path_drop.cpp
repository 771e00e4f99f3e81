/*
 * Watches a widget through an event filter, which sees its drag events before the widget does, and
 * hands dropped local paths to a callback. One check judges the drag on entry, on each move and
 * again at the drop, so hover and drop follow the same rule. A refused drag goes on to normal
 * event handling.
 */
#include "ui/path_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>

namespace lumitrel {

namespace {

// The local paths of a drag, or nothing when anything in it is not a local file.
QStringList local_paths(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  QStringList paths;
  for (const QUrl& url : data->urls()) {
    // One web link among ten files refuses the whole drag, so the callback never gets a partial
    // list.
    if (!url.isLocalFile()) return {};
    paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

PathDropTarget::PathDropTarget(QWidget* target, std::function<void(const QStringList&)> on_drop)
    : QObject(target), on_drop_(std::move(on_drop)) {
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

bool PathDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (local_paths(drag->mimeData()).isEmpty()) return QObject::eventFilter(watched, event);
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList paths = local_paths(drop->mimeData());
      if (paths.isEmpty()) return QObject::eventFilter(watched, event);
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      on_drop_(paths);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

QString sourcesText(const QStringList& paths) {
  if (paths.size() == 1) return paths.first();
  QStringList parts;
  for (const QString& p : paths) {
    const bool plain = std::none_of(p.begin(), p.end(), [](QChar c) {
      return c.isSpace() || c == u',' || c == u';' || c == u'"';
    });
    // Paths a.png and my b.png become: a.png "my b.png".
    parts << (plain ? p : u'"' + p + u'"');
  }
  return parts.join(u' ');
}

}  // namespace lumitrel
