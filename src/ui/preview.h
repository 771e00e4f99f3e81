// The preview window's canvas and the helpers around it.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace lumitrel {

// Dark canvas that draws one image or one wrapped text, centred.
class PreviewCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit PreviewCanvas(QWidget* parent = nullptr);
  void showText(const QString& text);
  void showPixmap(const QPixmap& pixmap);
  void clearContent();
  const QString& text() const { return text_; }
  const QPixmap& pixmap() const { return pixmap_; }
  // Where the content was last drawn, in canvas coordinates.
  QRect contentRect() const;
 Q_SIGNALS:
  void resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString text_;
  QPixmap pixmap_;
};

// The box an image shrinks into on a canvas of w x h (0 counts as 640 x 480).
QSize previewFitBox(int canvas_w, int canvas_h);
// The size an image is shown at: shrunk to the box keeping its aspect ratio, never enlarged.
QSize previewFitSize(QSize image, QSize box);

QString runtimeDir();
// The first ffmpeg found beside the program, then on PATH.
std::optional<QString> findFfmpeg();
// Writes the first frame next to the video as "<name>_preview.jpg"; nothing on any failure.
std::optional<QString> extractVideoFirstFrame(const QString& video_path, int time_limit_ms = 30000);

// "WxH+X+Y" to a rectangle, and back.
std::optional<QRect> parseGeometry(const QString& text);
QString formatGeometry(const QRect& r);

// Where the preview window goes. A place the user chose (`userPlaced`) is
// kept while its title bar is on a screen, pulled in so the whole window is.
// Otherwise it stands beside the main window where the screen has room,
// narrower if it must; where there is no room beside, nothing: it docks into
// the main window rather than cover its inputs or its run bar. `screens` are
// the screens' free areas.
std::optional<QRect> placePreview(const QRect& stored, bool userPlaced, const QRect& mainFrame,
                                  const QList<QRect>& screens);

// A window of `want` (its frame included) centred on `over`, made smaller
// where `area` (a screen's free area) is smaller, and wholly inside it.
QRect centredWithin(QSize want, const QRect& over, const QRect& area);

}  // namespace lumitrel
