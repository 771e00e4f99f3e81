// Every text a person reads goes through tx(): its Chinese wording is its
// id, so a missing translation shows the Chinese and nothing is ever blank.
// Data (stored values, column names, file names) never does.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <climits>

namespace lumitrel {

inline QString tx(const char* chinese) {
  return qtTrId(chinese);
}
inline QString tx(const QString& chinese) {
  return qtTrId(chinese.toUtf8().constData());
}
// A text that counts `n` things, with %1 for the number ("图片 %1 张"): the
// translation's form for that number ("%1 image", "%1 images"), %1 filled.
// Counts beyond an int choose as the largest int does (every language's
// "many"); the number itself is written whole.
// The form alone, %1 unfilled: for a text read once and filled many times.
inline QString txn_form(const char* chinese, qint64 n) {
  return qtTrId(chinese, static_cast<int>(std::clamp<qint64>(n, 0, INT_MAX)));
}
inline QString txn(const char* chinese, qint64 n) {
  return txn_form(chinese, n).arg(n);
}

}  // namespace lumitrel
