#include "ui/thumbnail_loader.h"

#include <QFileInfo>
#include <QImageReader>
#include <optional>

#include "ui/background_work.h"
#include "ui/preview.h"

namespace lumitrel {

namespace {
// Requests beyond this many, the oldest first, are dropped: their tiles were
// scrolled past, and are asked for again if they come back.
constexpr size_t kQueuedMax = 256;
// A first frame is taken from a video once, and not waited on longer than this.
constexpr int kFrameMs = 15000;

QString framePath(const QString& video) {
  const QFileInfo info(video);
  const QString stem =
      info.suffix().isEmpty() ? video : video.left(video.size() - info.suffix().size() - 1);
  return stem + QStringLiteral("_preview.jpg");
}
}  // namespace

bool isVideoFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QStringLiteral("mp4") || suffix == QStringLiteral("mov") ||
         suffix == QStringLiteral("webm");
}

QImage decodeScaled(const QString& path, QSize box) {
  const QFileInfo info(path);
  // A regular file of the folder only: never a link, a pipe or a device.
  if (!info.isFile() || info.isSymLink()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  if (full.isValid() && box.isValid() &&
      (full.width() > box.width() || full.height() > box.height()))
    reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  QImage image = reader.read();
  if (image.isNull()) return {};
  // A reader that cannot scale while decoding gives the whole image.
  if (image.width() > box.width() || image.height() > box.height())
    image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

ThumbnailLoader::ThumbnailLoader(int threads, qint64 cacheBytes, QObject* parent)
    : QObject(parent) {
  cache_.setMaxCost(static_cast<qsizetype>(std::max<qint64>(1, cacheBytes >> 10)));  // KiB
  workers_ = std::max(1, threads);
}

void ThumbnailLoader::wake() {
  {
    const std::lock_guard lock(m_);
    if (closing_ || active_ >= workers_) return;
    ++active_;
  }
  windowPool().start([this] { work(); });
}

ThumbnailLoader::~ThumbnailLoader() {
  shutdown();
}

void ThumbnailLoader::shutdown() {
  {
    const std::lock_guard lock(m_);
    closing_ = true;
    queue_.clear();
    detail_.reset();
  }
  std::unique_lock lock(m_);
  idle_.wait(lock, [this] { return active_ == 0; });
}

QString ThumbnailLoader::keyOf(const QString& path, QSize box) {
  return QStringLiteral("%1x%2:").arg(box.width()).arg(box.height()) + path;
}

QPixmap ThumbnailLoader::get(const QString& path, QSize box) {
  const QString key = keyOf(path, box);
  if (const QPixmap* p = cache_.object(key)) return *p;
  if (failed_.count(key) || asked_.count(key)) return {};
  asked_.insert(key);
  {
    const std::lock_guard lock(m_);
    if (closing_) return {};
    queue_.push_front({path, box, false, 0});
    while (queue_.size() > kQueuedMax) {
      asked_.erase(keyOf(queue_.back().path, queue_.back().box));
      queue_.pop_back();
    }
  }
  wake();
  return {};
}

bool ThumbnailLoader::failed(const QString& path, QSize box) const {
  return failed_.count(keyOf(path, box)) > 0;
}

void ThumbnailLoader::requestDetail(const QString& path, QSize box, quint64 ticket) {
  {
    const std::lock_guard lock(m_);
    if (closing_) return;
    detail_ = Request{path, box, true, ticket};
  }
  wake();
}

void ThumbnailLoader::clear() {
  cache_.clear();
  failed_.clear();
  asked_.clear();
  const std::lock_guard lock(m_);
  queue_.clear();
}

void ThumbnailLoader::delivered(const QString& key, const QImage& image) {
  if (!asked_.erase(key)) return;  // cleared meanwhile: of another folder
  if (image.isNull()) {
    failed_.insert(key);
  } else {
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    const qint64 kib = std::max<qint64>(1, qint64{image.width()} * image.height() * 4 / 1024);
    cache_.insert(key, pixmap, static_cast<qsizetype>(kib));
  }
  Q_EMIT ready();
}

void ThumbnailLoader::work() {
  for (;;) {
    Request r;
    {
      // A worker holds a thread of the pool only while there is work.
      const std::lock_guard lock(m_);
      if (closing_ || (!detail_ && queue_.empty())) {
        --active_;
        idle_.notify_all();
        return;
      }
      // The detail pane is what the user looks at: it goes first.
      if (detail_) {
        r = std::move(*detail_);
        detail_.reset();
      } else {
        r = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    QString source = r.path;
    if (isVideoFile(r.path)) {
      source = framePath(r.path);
      if (!QFileInfo(source).isFile() && QFileInfo(r.path).isFile()) {
        if (std::optional<QString> made = extractVideoFirstFrame(r.path, kFrameMs)) source = *made;
      }
    }
    const QImage image = decodeScaled(source, r.box);
    if (r.detail) {
      QMetaObject::invokeMethod(
          this, [this, ticket = r.ticket, image] { Q_EMIT detailReady(ticket, image); },
          Qt::QueuedConnection);
    } else {
      QMetaObject::invokeMethod(
          this, [this, key = keyOf(r.path, r.box), image] { delivered(key, image); },
          Qt::QueuedConnection);
    }
  }
}

}  // namespace lumitrel
