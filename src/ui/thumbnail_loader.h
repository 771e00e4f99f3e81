// Thumbnails of result files for the gallery: decoded off the UI thread at
// the size they are shown (a JPEG is decoded scaled, never whole), kept in a
// cache of bounded bytes, newest request first so that the tiles on screen
// come before those scrolled past.
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace lumitrel {

// A video's first frame is drawn from the "<name>_preview.jpg" beside it, made
// with ffmpeg when missing.
bool isVideoFile(const QString& path);

// Decodes `path` to fit `box` (never enlarged), following its orientation;
// a null image when it is not a regular file or cannot be decoded.
QImage decodeScaled(const QString& path, QSize box);

class ThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  explicit ThumbnailLoader(int threads = 2, qint64 cacheBytes = qint64{48} << 20,
                           QObject* parent = nullptr);
  ~ThumbnailLoader() override;
  Q_DISABLE_COPY_MOVE(ThumbnailLoader)

  // UI thread. The thumbnail when it is made; otherwise a null pixmap, and
  // ready() follows once it is (or once it failed: failed() then says so).
  QPixmap get(const QString& path, QSize box);
  bool failed(const QString& path, QSize box) const;
  // The detail pane's image: one at a time, the newest request wins;
  // detailReady() brings it with the `ticket` it was asked with.
  void requestDetail(const QString& path, QSize box, quint64 ticket);
  // Forgets every thumbnail (the folder changed, or a file was replaced).
  void clear();
  // Ends the threads; nothing is delivered after this.
  void shutdown();

 Q_SIGNALS:
  void ready();
  void detailReady(quint64 ticket, const QImage& image);

 private:
  struct Request {
    QString path;
    QSize box;
    bool detail = false;
    quint64 ticket = 0;
  };
  static QString keyOf(const QString& path, QSize box);
  void work();
  void delivered(const QString& key, const QImage& image);

  QCache<QString, QPixmap> cache_;  // UI thread
  std::set<QString> failed_;        // UI thread
  std::set<QString> asked_;         // UI thread: requests not yet answered

  // Starts a worker on the window's pool when fewer than `workers_` are at it.
  void wake();

  std::mutex m_;
  std::condition_variable idle_;  // a worker has ended
  std::deque<Request> queue_;     // guarded by m_; newest first
  std::optional<Request> detail_;
  bool closing_ = false;
  int workers_ = 2;  // at most this many decode at once
  int active_ = 0;   // guarded by m_: workers started and not yet ended
};

}  // namespace lumitrel
