/*
 * Bounds typed times and builds duration texts and file-name stems, in functions that depend on
 * nothing but their arguments and fixed limits.
 */
#include "engine/form/run_limits.h"

#include <QList>
#include <algorithm>

namespace lumitrel {

qint64 video_poll_seconds(qint64 typed) {
  return std::clamp<qint64>(typed, 2, 3600);
}

qint64 video_limit_seconds(qint64 typed_minutes) {
  // Clamped before multiplying, so a huge number cannot overflow: 5000 minutes become 2880, then
  // 172800 seconds.
  return std::clamp<qint64>(typed_minutes, 1, 48 * 60) * 60;
}

QString duration_text(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  if (seconds < 60) return QStringLiteral("%1 秒").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
  // From an hour up the seconds are dropped: 3900 gives 1 hour and 300 / 60 = 5 minutes.
  return QStringLiteral("%1 小时 %2 分").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString result_stem(const QString& prefix, int idx, qint64 c, const QString& tail) {
  return QStringLiteral("%1%2_%3_%4")
      .arg(prefix)
      .arg(idx, 3, 10, QLatin1Char('0'))
      .arg(c, 2, 10, QLatin1Char('0'))
      .arg(tail);
}

bool key_too_short(const QString& key) {
  return key.toUcs4().size() < 20;
}

}  // namespace lumitrel
