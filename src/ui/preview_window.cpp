#include "ui/preview_window.h"
#include "catalogue/tx.h"

#include <QSplitter>

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/form/form_value.h"
#include "settings/settings.h"
#include "ui/preview.h"
#include "ui/ui_kit.h"

namespace lumitrel {

namespace {

struct Decoded {
  QImage image;
  QString error;
};

// The image at `path`, at most `box` large. Large images are decoded straight
// at the shown size, so memory stays small.
Decoded decodeToFit(const QString& path, QSize box) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize source = reader.size();
  // The size is read before any rotation stored in the file is applied. A 4000 x 3000 photo marked
  // for a quarter turn, in a box of 620 x 460, decodes at 613 x 460 and turns into 460 x 613; the
  // second fit below brings it to 345 x 460. That fit also covers formats that report no size up
  // front.
  if (source.isValid()) reader.setScaledSize(previewFitSize(source, box));
  Decoded d{reader.read(), QString()};
  if (d.image.isNull()) {
    d.error = reader.errorString();
    return d;
  }
  const QSize shown = previewFitSize(d.image.size(), box);
  if (shown != d.image.size())
    d.image = d.image.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return d;
}

}  // namespace

PreviewWindow::~PreviewWindow() {
  // Decode tasks hold this window's pointer and read its counter, so they are ended before the
  // members go.
  decoding_.shutdown();
}

PreviewWindow::PreviewWindow(const FormValue& autoPreview, const QString& geometry, QWidget* parent)
    : QWidget(parent, Qt::Window), autoPreview_(autoPreview), geometry_(geometry), owner_(parent) {
  setObjectName(QStringLiteral("preview_win"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Shown and raised, never activated: typing in the main window goes on.
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setWindowTitle(tx("预览窗口"));
  setMinimumSize(520, 420);
  if (!parseGeometry(geometry_)) geometry_ = DEFAULT_PREVIEW_GEOMETRY;
  // A stored size is never larger than the screen (a huge one would cost
  // gigabytes of backing store); where it goes is decided when it opens.
  const QRect rect = *parseGeometry(geometry_);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
  resize(std::clamp(rect.width(), 520, std::max(520, room.width())),
         std::clamp(rect.height(), 420, std::max(420, room.height())));

  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(8, 8, 8, 8);
  frame->setSpacing(6);
  auto* bar = new QHBoxLayout();
  bar->setSpacing(0);
  auto* title = new QLabel(tx("预览"), this);
  title->setFont(cardTitleFont());
  bar->addWidget(title);
  bar->addStretch(1);
  // Back through the run's results; Left and Right do the same.
  previous_ = button(tx("上一个"), ButtonStyle::Small, this, [this] { step(-1); });
  next_ = button(tx("下一个"), ButtonStyle::Small, this, [this] { step(1); });
  previous_->setShortcut(QKeySequence(Qt::Key_Left));
  next_->setShortcut(QKeySequence(Qt::Key_Right));
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("lbl_preview_position"));
  bar->addWidget(previous_);
  bar->addSpacing(4);
  bar->addWidget(position_);
  bar->addSpacing(4);
  bar->addWidget(next_);
  bar->addSpacing(12);
  bar->addWidget(button(tx("清空预览"), ButtonStyle::Small, this, [this] { clear(); }));
  bar->addSpacing(6);
  bar->addWidget(button(tx("关闭预览"), ButtonStyle::Small, this, [this] { close(); }));
  frame->addLayout(bar);
  canvas_ = new PreviewCanvas(this);
  connect(canvas_, &PreviewCanvas::resized, this, &PreviewWindow::redraw);
  frame->addWidget(canvas_, 1);
  showPosition();
}

namespace {
// A long run keeps this many of its newest results to step through.
constexpr size_t kKeptResults = 1000;
}  // namespace

void PreviewWindow::keepResult(const QString& path) {
  results_.push_back(path);
  if (results_.size() > kKeptResults) {
    results_.pop_front();
    // The index counts from the oldest result, so when that one is dropped, 5 becomes 4 and still
    // names the same path.
    if (at_ > 0) --at_;
  }
  showPosition();
}

void PreviewWindow::showResult(const QString& path) {
  if (at_ >= 0) return;  // the user is looking back: the newest waits for 下一个
  showImage(path);
}

void PreviewWindow::newRun() {
  results_.clear();
  at_ = -1;
  showPosition();
}

void PreviewWindow::step(int by) {
  const auto n = static_cast<qsizetype>(results_.size());
  if (n == 0) return;
  // With five results and the newest shown, a step back goes from 4 to 3 and reads "4 / 5". A step
  // forward reaches 4, the last, so at_ returns to -1 and new results are shown again as they
  // arrive.
  const qsizetype from = at_ < 0 ? n - 1 : at_;
  const qsizetype to = std::clamp<qsizetype>(from + by, 0, n - 1);
  at_ = to == n - 1 ? -1 : to;
  showImage(results_[static_cast<size_t>(to)]);
  showPosition();
}

void PreviewWindow::showPosition() {
  const auto n = static_cast<qsizetype>(results_.size());
  const qsizetype shown = at_ < 0 ? n : at_ + 1;
  position_->setText(n == 0 ? QString() : QStringLiteral("%1 / %2").arg(shown).arg(n));
  previous_->setEnabled(shown > 1);
  next_->setEnabled(shown < n);
}

void PreviewWindow::place() {
  QList<QRect> screens;
  for (QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
  QRect mainFrame;
  if (owner_) mainFrame = owner_->frameGeometry();
  const QRect geometry = *parseGeometry(geometry_);
  const QRect stored(geometry.topLeft(), geometry.size().expandedTo(QSize(520, 420)));
  const std::optional<QRect> placed =
      placePreview(stored, geometry_ != DEFAULT_PREVIEW_GEOMETRY, mainFrame, screens);
  if (!placed && dock_) {
    dockIn();
    return;
  }
  floatFree();
  QRect r = placed.value_or(stored);
  if (!placed && !screens.isEmpty()) r.moveBottomRight(screens.front().bottomRight());
  resize(r.size());
  move(r.topLeft());
}

void PreviewWindow::dockIn() {
  if (docked_) return;
  docked_ = true;
  // A pane beside the log: as tall as the log, a share of its width.
  setMinimumSize(240, 160);
  dock_->addWidget(this);
  const int total = dock_->width();
  dock_->setSizes({total - total * 2 / 5, total * 2 / 5});
}

void PreviewWindow::floatFree() {
  if (!docked_) return;
  docked_ = false;
  setParent(owner_, Qt::Window);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setMinimumSize(520, 420);
}

void PreviewWindow::openWhenShown() {
  if (isVisible()) return;
  pendingOpen_ = true;
  if (!lastImagePath_.isEmpty() || lastText_ != tx("暂无预览")) open();
}

void PreviewWindow::open() {
  pendingOpen_ = false;
  if (!isVisible()) {
    place();
    // Shown before anything is drawn: while the window is hidden, showImage() and showText() only
    // record their content or call back into open().
    show();
    if (!lastImagePath_.isEmpty() && QFileInfo::exists(lastImagePath_)) {
      showImage(lastImagePath_);
    } else {
      // If the image file is gone, this shows its name, which showImage() left in lastText_.
      showText(lastText_);
    }
  }
  if (isMinimized()) showNormal();
  show();
  raise();
}

void PreviewWindow::clear() {
  lastImagePath_.clear();
  showText(tx("暂无预览"));
}

void PreviewWindow::showText(const QString& text) {
  // Raising the counter keeps an image still being decoded from painting over this text.
  ++shown_;
  lastText_ = text;
  lastImagePath_.clear();
  if ((pendingOpen_ || autoPreview_.flag()) && !isVisible()) open();
  if (!isVisible()) return;
  canvas_->showText(text);
}

void PreviewWindow::showImage(const QString& path) {
  lastImagePath_ = path;
  lastText_ = QFileInfo(path).fileName();
  if (!isVisible()) {
    if (pendingOpen_ || autoPreview_.flag()) open();  // draws the remembered image itself
    return;
  }
  // A 2048×2048 JPEG takes 50–70 ms to decode: too long for the UI thread
  // while results keep coming.
  const quint64 ticket = ++shown_;
  const QSize box = previewFitBox(canvas_->width(), canvas_->height());
  decoding_.run([this, ticket, path, box] {
    if (ticket != shown_.load()) return;  // overtaken before it was read
    Decoded d = decodeToFit(path, box);
    QMetaObject::invokeMethod(
        this,
        [this, ticket, d = std::move(d)] {
          if (ticket != shown_.load() || !isVisible()) return;
          if (d.image.isNull()) {
            Q_EMIT failed(tx("预览失败：") + d.error);
            return;
          }
          canvas_->showPixmap(QPixmap::fromImage(d.image));
        },
        Qt::QueuedConnection);
  });
}

void PreviewWindow::redraw() {
  if (!lastImagePath_.isEmpty() && QFileInfo::exists(lastImagePath_)) {
    // Decodes from the file again for the new canvas size. While an edge is dragged this runs
    // repeatedly, and the counter drops the outdated decodes.
    showImage(lastImagePath_);
  } else if (!lastText_.isEmpty()) {
    showText(lastText_);
  }
}

void PreviewWindow::rememberGeometry() {
  // Docked, it stands where the main window put it: the floating place is kept.
  if (docked_) return;
  geometry_ = formatGeometry(QRect(pos(), size()));
}

void PreviewWindow::moveEvent(QMoveEvent* event) {
  if (isVisible()) rememberGeometry();
  QWidget::moveEvent(event);
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
  if (isVisible()) rememberGeometry();
  QWidget::resizeEvent(event);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
  // Makes a decode in flight outdated, so it cannot refill the canvas emptied below.
  ++shown_;
  pendingOpen_ = false;
  // Closed, the window keeps what it showed as a path or a text, not as pixels.
  if (isVisible()) rememberGeometry();
  canvas_->clearContent();
  QWidget::closeEvent(event);
}

}  // namespace lumitrel
