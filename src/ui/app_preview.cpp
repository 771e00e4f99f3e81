// The result preview window.
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/settings.h"
#include "ui/app.h"
#include "ui/preview.h"
#include "ui/ui_kit.h"

namespace lumitrel {

// Runs a separate preview window that shows the latest picture, or a text when there is none. The
// last path and text are remembered outside the window, so it can be closed, reopened or resized
// and drawn again from them. preview_win and preview_canvas are set and cleared together, and with
// a null canvas the draw calls only record what to show. With automatic preview on, they open the
// window themselves. Pictures that arrive while draining_ is set only leave their path in
// pending_image_.
QString App::preview_geometry_text() const {
  return _preview_geometry;
}

void App::_create_preview_window() {
  if (preview_win) return;
  auto* win = new QWidget(this, Qt::Window);
  win->setObjectName(QStringLiteral("preview_win"));
  win->setAttribute(Qt::WA_DeleteOnClose, false);
  // Shown and raised, never activated: typing in the main window goes on.
  win->setAttribute(Qt::WA_ShowWithoutActivating, true);
  win->setWindowTitle(QStringLiteral("预览窗口"));
  win->setMinimumSize(520, 420);
  const QString geometry =
      _preview_geometry.isEmpty() ? DEFAULT_PREVIEW_GEOMETRY : _preview_geometry;
  // Text that does not parse falls back to the default geometry, which is dereferenced on each
  // call and so must itself parse.
  const QRect rect = parse_geometry(geometry).value_or(*parse_geometry(DEFAULT_PREVIEW_GEOMETRY));
  // A stored size is never larger than the screen (a huge one would cost gigabytes of backing
  // store).
  QScreen* screen = QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() : QSize(1920, 1080);
  // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
  // requires: on a screen 400 px high the bound is 420.
  win->resize(std::clamp(rect.width(), 520, std::max(520, room.width())),
              std::clamp(rect.height(), 420, std::max(420, room.height())));
  win->move(rect.topLeft());

  auto* frame = new QVBoxLayout(win);
  frame->setContentsMargins(8, 8, 8, 8);
  frame->setSpacing(6);
  auto* bar = new QHBoxLayout();
  bar->setSpacing(0);
  auto* title = new QLabel(QStringLiteral("预览"), win);
  title->setFont(card_title_font());
  bar->addWidget(title);
  bar->addStretch(1);
  bar->addWidget(
      button(QStringLiteral("清空预览"), ButtonStyle::Small, win, [this] { _clear_preview(); }));
  bar->addSpacing(6);
  bar->addWidget(button(QStringLiteral("关闭预览"), ButtonStyle::Small, win,
                        [this] { _close_preview_window(); }));
  frame->addLayout(bar);
  auto* canvas = new PreviewCanvas(win);
  canvas->on_resize = [this] { _on_preview_canvas_resize(); };
  frame->addWidget(canvas, 1);
  win->installEventFilter(this);

  // Set before the first drawing, which would otherwise find no window and could open another one.
  preview_win = win;
  preview_canvas = canvas;
  win->show();
  if (!_preview_last_image_path.isEmpty() && QFileInfo::exists(_preview_last_image_path)) {
    showImage(_preview_last_image_path);
  } else {
    _draw_preview_text(_preview_last_text);
  }
}

void App::_open_preview_window() {
  _create_preview_window();
  if (!preview_win) return;
  if (preview_win->isMinimized()) preview_win->showNormal();
  preview_win->show();
  preview_win->raise();
}

void App::_close_preview_window() {
  if (preview_win) {
    _preview_geometry = geometry_text(QRect(preview_win->pos(), preview_win->size()));
    QWidget* win = preview_win;
    // The pointers go first, so handlers reached through hide() find no window. deleteLater
    // postpones the deletion because the call can come from this window's own close button.
    preview_win = nullptr;
    preview_canvas = nullptr;
    win->removeEventFilter(this);
    win->hide();
    win->deleteLater();
  }
  preview_win = nullptr;
  preview_canvas = nullptr;
  _img_tk = QPixmap();
}

void App::_clear_preview() {
  _preview_last_image_path.clear();
  _draw_preview_text(QStringLiteral("暂无预览"));
}

void App::_on_preview_window_configure() {
  if (preview_win)
    _preview_geometry = geometry_text(QRect(preview_win->pos(), preview_win->size()));
}

void App::_on_preview_canvas_resize() {
  if (!_preview_last_image_path.isEmpty() && QFileInfo::exists(_preview_last_image_path)) {
    // Decodes the file again, as the picture was scaled for the old canvas size.
    showImage(_preview_last_image_path);
  } else if (!_preview_last_text.isEmpty()) {
    _draw_preview_text(_preview_last_text);
  }
}

void App::_draw_preview_text(const QString& text) {
  _preview_last_text = text;
  // Forgetting the path makes a later resize or reopening show the text instead of an older
  // picture.
  _preview_last_image_path.clear();
  if (form.var_auto_preview.flag() && !preview_win) _open_preview_window();
  if (!preview_canvas) return;
  _img_tk = QPixmap();
  preview_canvas->show_text(text);
}

void App::showImage(const QString& path) {
  // A burst of results in one drain costs one decode: the newest replaces
  // the others before anything could be painted.
  if (draining_) {
    pending_image_ = path;
    return;
  }
  _preview_last_image_path = path;
  _preview_last_text = QFileInfo(path).fileName();
  if (form.var_auto_preview.flag() && !preview_win) {
    _open_preview_window();  // draws the remembered image itself
    return;
  }
  if (!preview_canvas) return;
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize box = preview_fit_box(preview_canvas->width(), preview_canvas->height());
  const QSize source = reader.size();
  // Large images are decoded straight at the shown size, so memory stays small.
  if (source.isValid()) reader.setScaledSize(preview_fit_size(source, box));
  QImage image = reader.read();
  if (image.isNull()) {
    // The picture shown before stays on the canvas.
    appendLog(QStringLiteral("预览失败：") + reader.errorString());
    return;
  }
  // Fits again after reading: the orientation tag can turn the image and swap its sides, and an
  // image whose size was unknown beforehand was read at full size.
  const QSize shown = preview_fit_size(image.size(), box);
  if (shown != image.size())
    image = image.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  _img_tk = QPixmap::fromImage(image);
  preview_canvas->show_pixmap(_img_tk);
}

void App::showVideoPreview(const QString& path) {
  pending_image_.clear();  // the video is newer than any image of this drain
  const std::optional<QString> frame = extract_video_first_frame(path);
  if (frame && QFileInfo::exists(*frame)) {
    // During a drain the frame becomes the new pending_image_ and is not drawn yet.
    showImage(*frame);
    appendLog(QStringLiteral("已抽取首帧预览"));
    return;
  }
  _draw_preview_text(
      QStringLiteral(
          "视频已生成（未抽取首帧）\n%1\n\n提示：若放置 ffmpeg 到程序目录，可自动抽取首帧。")
          .arg(path));
}

}  // namespace lumitrel
