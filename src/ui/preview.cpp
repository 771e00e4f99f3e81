/*
 * Draws the preview's image or text, takes a still from a video with ffmpeg, and works out where
 * the preview window goes. The canvas holds either a pixmap or a text, and measuring and painting
 * share contentRect(), so the two agree. It does not scale images: callers size them first with
 * previewFitBox() and previewFitSize(). The geometry functions keep no state, and both placement
 * functions end in rectangles cut to a screen's free area.
 */
#include "ui/preview.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>

namespace lumitrel {

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("preview_canvas"));
  setAutoFillBackground(true);
  QPalette p = palette();
  // The same colour is filled in paintEvent(); change both together.
  p.setColor(QPalette::Window, QColor(QStringLiteral("#1f1f1f")));
  setPalette(p);
  setFocusPolicy(Qt::NoFocus);
}

void PreviewCanvas::showText(const QString& text) {
  text_ = text;
  // paintEvent() prefers a pixmap, so an old one left here would hide the text.
  pixmap_ = QPixmap();
  update();
}

void PreviewCanvas::showPixmap(const QPixmap& pixmap) {
  pixmap_ = pixmap;
  text_.clear();
  update();
}

void PreviewCanvas::clearContent() {
  text_.clear();
  pixmap_ = QPixmap();
  update();
}

QRect PreviewCanvas::contentRect() const {
  const int w = width() > 0 ? width() : 640;
  const int h = height() > 0 ? height() : 480;
  if (!pixmap_.isNull()) {
    const QSize s = pixmap_.size();
    // A 400x300 image on an 800x600 canvas starts at (200, 150). A larger one gets a negative
    // origin and is cropped evenly.
    return QRect(w / 2 - s.width() / 2, h / 2 - s.height() / 2, s.width(), s.height());
  }
  // Text wraps 20 pixels from each side, but not below 300: a 640 wide canvas wraps at 600. The
  // huge height keeps the measurement from being limited.
  const int wrap = std::max(300, w - 40);
  const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, wrap, 100000),
                                                  Qt::AlignHCenter | Qt::TextWordWrap, text_);
  return QRect(w / 2 - bounds.width() / 2, h / 2 - bounds.height() / 2, bounds.width(),
               bounds.height());
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(QStringLiteral("#1f1f1f")));
  if (!pixmap_.isNull()) {
    painter.drawPixmap(contentRect().topLeft(), pixmap_);
  } else if (!text_.isEmpty()) {
    painter.setPen(QColor(QStringLiteral("#dddddd")));
    // The flags must match those in contentRect(), or the text would wrap differently from how it
    // was measured.
    painter.drawText(contentRect(), Qt::AlignHCenter | Qt::TextWordWrap, text_);
  }
}

void PreviewCanvas::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Lets the owner supply an image sized for the new canvas.
  Q_EMIT resized();
}

// Leaves 10 pixels on each side, so 800x600 gives 780x580; the floor of 60 keeps the box positive
// on a tiny canvas.
QSize previewFitBox(int canvas_w, int canvas_h) {
  const int w = canvas_w > 0 ? canvas_w : 640;
  const int h = canvas_h > 0 ? canvas_h : 480;
  return QSize(std::max(60, w - 20), std::max(60, h - 20));
}

// A 2000x1000 image in a 780x580 box becomes 780x390.
QSize previewFitSize(QSize image, QSize box) {
  if (image.width() <= box.width() && image.height() <= box.height()) return image;
  return image.scaled(box, Qt::KeepAspectRatio);
}

QString runtimeDir() {
  return QCoreApplication::applicationDirPath();
}

std::optional<QString> findFfmpeg() {
#if defined(Q_OS_WIN)
  const QString exe = QStringLiteral("ffmpeg.exe");
#else
  const QString exe = QStringLiteral("ffmpeg");
#endif
  const QString dir = runtimeDir();
  for (const QString& candidate : {dir + QStringLiteral("/ffmpeg/bin/") + exe,
                                   dir + QStringLiteral("/ffmpeg/") + exe, dir + u'/' + exe}) {
    const QFileInfo info(candidate);
    // isFile() matters where the program is plainly called ffmpeg: the last candidate may then be
    // the ffmpeg folder itself, which can also count as executable.
    if (info.isFile() && info.isExecutable()) return candidate;
  }
  const QString on_path = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (on_path.isEmpty()) return std::nullopt;
  return on_path;
}

// Blocks the calling thread: up to 10 s for the start, the time limit, and 2 s after a kill, about
// 42 s with the default limit.
std::optional<QString> extractVideoFirstFrame(const QString& video_path, int time_limit_ms) {
  const std::optional<QString> ffmpeg = findFfmpeg();
  if (!ffmpeg) return std::nullopt;
  const QFileInfo info(video_path);
  // Drops the last suffix and its dot: clip.mp4 gives clip_preview.jpg.
  const QString stem = info.suffix().isEmpty()
                           ? video_path
                           : video_path.left(video_path.size() - info.suffix().size() - 1);
  const QString out = stem + QStringLiteral("_preview.jpg");
  // ffmpeg writes a fresh file of our own in the folder, renamed over the
  // final name afterwards: a link placed under that name is replaced, never
  // written through.
  QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.preview-XXXXXX.jpg"));
  if (!temp.open()) return std::nullopt;
  // Closing keeps the file and its name for ffmpeg to overwrite, hence -y. Until auto-removal is
  // turned off, each early return deletes it.
  temp.close();

  // With null devices ffmpeg can neither block on a full pipe nor wait for input.
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setStandardInputFile(QProcess::nullDevice());
  // An argument list, no shell: the video path is never interpreted.
  process.start(*ffmpeg, {QStringLiteral("-y"), QStringLiteral("-i"), video_path,
                          QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                          QStringLiteral("image2"), temp.fileName()});
  if (!process.waitForStarted(10000)) return std::nullopt;
  if (!process.waitForFinished(time_limit_ms)) {
    // A hung ffmpeg is ended; the extraction counts as failed.
    process.kill();
    // Gives the killed process time to end before the process object and the temporary file are
    // destroyed.
    process.waitForFinished(2000);
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  const QFileInfo made(temp.fileName());
  // The file existed empty before ffmpeg ran, so its presence proves nothing; an exit code of 0
  // with no frame written shows as size 0.
  if (!made.isFile() || made.size() == 0) return std::nullopt;
  if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                  QFile::encodeName(out).constData()) != 0) {
    return std::nullopt;
  }
  // The file now has its final name, so there is nothing left to remove under the temporary one.
  temp.setAutoRemove(false);
  // Temporary files are created for the owner alone and a rename keeps that, so reading is opened
  // to others here.
  QFile::setPermissions(out,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  return out;
}

// "1000x700+20-30" gives x 20, y -30, and "+-5" is read as -5. A width or height too large for an
// int converts to 0 and is rejected.
std::optional<QRect> parseGeometry(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*(\\d+)x(\\d+)([+-]-?\\d+)([+-]-?\\d+)\\s*$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  auto offset = [](QString s) {
    if (s.startsWith(QStringLiteral("+"))) s.remove(0, 1);
    return s.toInt();
  };
  const int w = m.captured(1).toInt();
  const int h = m.captured(2).toInt();
  if (w <= 0 || h <= 0) return std::nullopt;
  return QRect(offset(m.captured(3)), offset(m.captured(4)), w, h);
}

// A negative number brings its own sign, so just the others get a plus, and parseGeometry() reads
// the result back.
QString formatGeometry(const QRect& r) {
  auto off = [](int v) {
    return v < 0 ? QString::number(v) : QStringLiteral("+") + QString::number(v);
  };
  return QStringLiteral("%1x%2%3%4").arg(r.width()).arg(r.height()).arg(off(r.x()), off(r.y()));
}

namespace {

// `r` moved (and cut) so that all of it lies in `area`.
QRect pulledInto(QRect r, const QRect& area) {
  // The size is cut first, so the upper bounds below cannot fall under the lower ones, which
  // std::clamp requires. In an area from 0 to 1919, a 600 wide window is moved to 1320 at most.
  r.setSize(r.size().boundedTo(area.size()));
  r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
  return r;
}

}  // namespace

QRect centredWithin(QSize want, const QRect& over, const QRect& area) {
  QRect r(QPoint(0, 0), want.boundedTo(area.size()));
  r.moveCenter(over.center());
  return pulledInto(r, area);
}

std::optional<QRect> placePreview(const QRect& stored, bool userPlaced, const QRect& mainFrame,
                                  const QList<QRect>& screens) {
  if (screens.isEmpty()) return stored;
  if (userPlaced) {
    // The top 30 pixels stand for the title bar. If they touch no screen, the window is placed as
    // if the user had not chosen.
    const QRect titleBar(stored.left(), stored.top(), stored.width(), 30);
    for (const QRect& area : screens) {
      if (area.intersects(titleBar)) return pulledInto(stored, area);
    }
  }
  // The screen holding the main window's centre is used, or the first one if none does.
  QRect area = screens.front();
  for (const QRect& s : screens) {
    if (s.contains(mainFrame.center())) area = s;
  }
  constexpr int kGap = 8, kLeastWidth = 520;
  // Just the cut size matters here; at_side() sets the position.
  QRect r = pulledInto(QRect(QPoint(0, 0), stored.size()), area);
  const int right = area.right() - mainFrame.right() - kGap;
  const int left = mainFrame.left() - area.left() - kGap;
  auto at_side = [&](int width, bool onRight) {
    r.setWidth(width);
    r.moveLeft(onRight ? mainFrame.right() + 1 + kGap : mainFrame.left() - kGap - width);
    r.moveTop(std::clamp(mainFrame.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
  };
  // Full width is tried right, then left, then the roomier side is used narrowed. With a screen
  // from 0 to 1919 and a main window from 100 to 1299, the right has 612 and the left 92: a 600
  // wide preview goes to 1308 unchanged, a 700 wide one is narrowed to 612.
  if (right >= r.width()) return at_side(r.width(), true);
  if (left >= r.width()) return at_side(r.width(), false);
  if (std::max(left, right) >= kLeastWidth) return at_side(std::max(left, right), right >= left);
  return std::nullopt;
}

}  // namespace lumitrel
