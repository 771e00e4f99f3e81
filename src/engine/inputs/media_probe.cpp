/*
 * Runs ffprobe on one web link as a child process and turns the number it prints into seconds.
 * Failures return nothing and leave a reason in `why`, which is written without a null test, so
 * callers must pass a string.
 */
#include "engine/inputs/media_probe.h"
#include "catalogue/tx.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

namespace lumitrel {

std::optional<double> clip_seconds(const QString& url, const std::atomic<bool>* cancel,
                                   QString* why, int seconds) {
  if (!url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
      !url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
    *why = tx("不是 http(s) 链接");
    return std::nullopt;
  }
  const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
  if (ffprobe.isEmpty()) {
    *why = tx("未找到 ffprobe");
    return std::nullopt;
  }
  QProcess p;
  // ffprobe's error text stays off the standard output, which is parsed as a number below.
  p.setProcessChannelMode(QProcess::SeparateChannels);
  // Only the web's protocols: a link never makes ffprobe read a local file
  // or run a playlist's other schemes.
  p.start(ffprobe,
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-protocol_whitelist"),
           QStringLiteral("http,https,tcp,tls"), QStringLiteral("-rw_timeout"),
           QString::number(qint64{seconds} * 1000000), QStringLiteral("-show_entries"),
           QStringLiteral("format=duration"), QStringLiteral("-of"),
           QStringLiteral("default=noprint_wrappers=1:nokey=1"), url});
  if (!p.waitForStarted(5000)) {
    *why = tx("ffprobe 无法启动");
    return std::nullopt;
  }
  QElapsedTimer clock;
  clock.start();
  // Short waits let the cancel flag and the time limit be looked at about ten times a second while
  // ffprobe runs.
  while (!p.waitForFinished(100)) {
    if ((cancel && cancel->load()) || clock.elapsed() > qint64{seconds} * 1000) {
      p.kill();
      // Gives the killed process time to end before QProcess is destroyed.
      p.waitForFinished(2000);
      *why = cancel && cancel->load() ? tx("已停止") : tx("超时");
      return std::nullopt;
    }
  }
  const QByteArray out = p.readAllStandardOutput().left(64).trimmed();
  bool ok = false;
  const double s = QString::fromLatin1(out).toDouble(&ok);
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !ok || !std::isfinite(s) ||
      s < 0) {
    *why = tx("无法读取（不是音视频，或链接无法访问）");
    return std::nullopt;
  }
  return s;
}

}  // namespace lumitrel
