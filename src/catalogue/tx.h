// Every text a person reads goes through tx(): its Chinese wording is its
// id, so a missing translation shows the Chinese and nothing is ever blank.
// Data (stored values, column names, file names) never does.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace lumitrel {

inline QString tx(const char* chinese) {
  return qtTrId(chinese);
}
inline QString tx(const QString& chinese) {
  return qtTrId(chinese.toUtf8().constData());
}

}  // namespace lumitrel
