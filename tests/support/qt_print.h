// Lets GoogleTest print Qt texts in failure messages.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
  return os << s.toStdString();
}
// GoogleTest finds this overload through the argument's namespace. The quotes make empty texts and
// outer spaces visible in a failure message.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[';
  for (const auto& s : l) *os << '"' << s.toStdString() << "\" ";
  *os << ']';
}
