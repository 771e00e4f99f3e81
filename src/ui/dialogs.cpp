/*
 * Puts up Qt's own modal boxes and pickers, and hands paths and short notices to the desktop. The
 * boxes and pickers block the caller in a nested event loop, so timers and queued calls still run
 * while one is open, and callers must expect to be re-entered. Nothing is kept between calls but
 * one tray icon, made when a notice first needs it.
 */
#include "ui/dialogs.h"
#include "catalogue/tx.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWidget>

#include "ui/desktop_notify.h"

namespace lumitrel {

void QtDialogs::message(QWidget* parent, BoxKind kind, const QString& title, const QString& text) {
  // A new kind needs its own case: without one no box appears.
  switch (kind) {
    case BoxKind::Info:
      QMessageBox::information(parent, title, text);
      break;
    case BoxKind::Warning:
      QMessageBox::warning(parent, title, text);
      break;
    case BoxKind::Error:
      QMessageBox::critical(parent, title, text);
      break;
  }
}

bool QtDialogs::confirm(QWidget* parent, const QString& title, const QString& text) {
  // No is the default button, so a stray Enter declines, as does closing the box.
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::chooseFolder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QString(),
                                           start.isEmpty() ? QDir::currentPath() : start);
}

QString QtDialogs::chooseTextFile(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                      QStringLiteral("Text (*.txt);;All (*.*)"));
}

QStringList QtDialogs::chooseImages(QWidget* parent) {
  // The last filter lists every file, so a returned path need not be an image.
  return QFileDialog::getOpenFileNames(
      parent, tx("选择图片"), QString(),
      tx("图片 (*.jpg *.jpeg *.png *.webp *.bmp *.tif *.tiff *.gif *.heic *.heif);;All (*.*)"));
}

QString QtDialogs::chooseTableFile(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, tx("选择任务表"), QString(),
                                      QStringLiteral("CSV (*.csv *.txt);;All (*.*)"));
}

QString QtDialogs::chooseSaveFile(QWidget* parent, const QString& suggested) {
  // The filter of what is saved: a zip export offered as CSV hid the zip it wrote.
  const QString suffix = QFileInfo(suggested).suffix().toLower();
  // Only the last extension counts, in lower case: "Tasks.ZIP" gives the zip filter, and a name
  // without a dot gets All.
  const QString filter = suffix == QStringLiteral("zip")   ? QStringLiteral("Zip (*.zip)")
                         : suffix == QStringLiteral("csv") ? QStringLiteral("CSV (*.csv)")
                                                           : QStringLiteral("All (*)");
  return QFileDialog::getSaveFileName(parent, QString(), suggested, filter);
}

bool QtDialogs::openFolder(const QString& path) {
  // A relative path is resolved against the working directory first, since a file URL needs an
  // absolute one.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(path).absolutePath()));
}

bool QtDialogs::openFile(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void QtDialogs::notify(QWidget* parent, const QString& title, const QString& text) {
  // The desktop's notification service, else its notification area where
  // there is one, and the task bar's attention mark either way.
  if (sendDesktopNotification(title, text)) {
    // told
  } else if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
    // Built once and reused, so repeated notices don't fill the area with icons. It must be shown
    // first, as a hidden icon shows no message.
    static QSystemTrayIcon* tray = [] {
      auto* icon = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
      icon->show();
      return icon;
    }();
    tray->showMessage(title, text);
  }
  // Has no effect while the window is already active.
  if (parent) QApplication::alert(parent->window());
}

}  // namespace lumitrel
