// The one error type of Lumitrel: a message ready to show to the user.
#pragma once

#include <QString>
#include <new>
#include <stdexcept>

namespace lumitrel {

class ArkError : public std::runtime_error {
 public:
  explicit ArkError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const noexcept { return message_; }
  // Seconds the service asked to wait (its Retry-After header), or -1.
  double retry_after() const noexcept { return retry_after_; }
  ArkError& with_retry_after(double seconds) {
    retry_after_ = seconds;
    return *this;
  }

 private:
  QString message_;
  double retry_after_ = -1;
};

// The message of any exception, as shown in a log line or a box.
// Failures of memory never show as a C++ type name.
inline QString error_message(const std::exception& e) {
  if (auto* ark = dynamic_cast<const ArkError*>(&e)) return ark->message();
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) {
    return QStringLiteral("内存不足，无法处理这个结果");
  }
  return QString::fromUtf8(e.what());
}

// The first n characters (code points, not UTF-16 units) of a text.
QString left_chars(const QString& text, qsizetype n);

}  // namespace lumitrel
