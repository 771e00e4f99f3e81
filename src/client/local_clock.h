// The local time now, without the C library's time-zone lock on every call:
// many lanes stamp journal lines and the window stamps log lines, and a lane
// holding that lock while it waits for the CPU held up the window.
#pragma once

#include <QDateTime>
#include <atomic>

namespace lumitrel {

inline QDateTime local_now() {
  // The offset from UTC, looked up again at the first call of every minute:
  // clocks change on the hour.
  static std::atomic<qint64> looked_up_minute{-1};
  static std::atomic<int> offset{0};
  const QDateTime utc = QDateTime::currentDateTimeUtc();
  const qint64 minute = utc.toSecsSinceEpoch() / 60;
  if (looked_up_minute.load(std::memory_order_acquire) != minute) {
    offset.store(QDateTime::currentDateTime().offsetFromUtc(), std::memory_order_relaxed);
    looked_up_minute.store(minute, std::memory_order_release);
  }
  return utc.toOffsetFromUtc(offset.load(std::memory_order_relaxed));
}

}  // namespace lumitrel
