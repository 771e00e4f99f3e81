// The preview window: the newest result (an image, a video's first frame or
// a text) on a dark canvas. It remembers what it shows and where it stood
// while it is closed, and is shown and raised without taking the keyboard.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <deque>

#include "catalogue/tx.h"
#include "ui/background_work.h"

namespace lumitrel {

class FormValue;
class PreviewCanvas;
}  // namespace lumitrel
class QLabel;
class QPushButton;
class QSplitter;
namespace lumitrel {

class PreviewWindow : public QWidget {
  Q_OBJECT

 public:
  // `geometry` is "WxH+X+Y" as stored (empty or unreadable: the default);
  // `autoPreview` says whether a new result opens the closed window.
  PreviewWindow(const FormValue& autoPreview, const QString& geometry, QWidget* parent);
  ~PreviewWindow() override;
  Q_DISABLE_COPY_MOVE(PreviewWindow)

  // Shows the window with the newest content, or raises it.
  void open();
  // Opens with the first thing there is to show (now, if there is one): an
  // empty preview never covers the form.
  void openWhenShown();
  // "关闭预览": closed, and not opened again by a result unless asked.
  void dismiss() {
    pendingOpen_ = false;
    close();
  }
  // Shown, or to be shown with the first result.
  bool isOpen() const { return isVisible() || pendingOpen_; }
  // "暂无预览".
  void clear();
  // Decoded off the UI thread; the canvas shows it a moment later. Only the
  // newest image or text counts: one overtaken is never drawn.
  void showImage(const QString& path);
  void showText(const QString& text);
  // The results of the run on, for "上一个" and "下一个": each is kept, and
  // shown when the window follows the newest (not while the user looks back).
  void keepResult(const QString& path);
  void showResult(const QString& path);
  void newRun();
  // Where the window stood when last seen, as stored in the settings.
  QString geometryText() const { return geometry_; }
  // Where it docks when the screen has no room beside the main window: a
  // pane of the main window's (beside its log), which it shares.
  void setDock(QSplitter* dock) { dock_ = dock; }
  bool docked() const { return docked_; }

 Q_SIGNALS:
  // An image that could not be shown, as a log line.
  void failed(const QString& line);

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void redraw();
  void rememberGeometry();
  void place();
  void dockIn();
  void floatFree();
  void step(int by);
  void showPosition();

  const FormValue& autoPreview_;
  PreviewCanvas* canvas_ = nullptr;
  QString geometry_;
  QString lastText_ = tx("暂无预览");
  QString lastImagePath_;
  bool pendingOpen_ = false;
  std::deque<QString> results_;  // the run's newest results, oldest first
  qsizetype at_ = -1;            // the one shown by 上一个/下一个; -1: the newest
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QLabel* position_ = nullptr;
  QSplitter* dock_ = nullptr;
  QWidget* owner_ = nullptr;  // the main window it floats above
  bool docked_ = false;
  std::atomic<quint64> shown_{0};  // what was asked for last; older decodes are dropped
  BackgroundWork decoding_;        // last: it stops before the rest goes
};

}  // namespace lumitrel
