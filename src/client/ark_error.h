// The one error type of Lumitrel: a message ready to show to the user.
#pragma once

#include <QString>
#include <new>
#include <stdexcept>

#include "catalogue/tx.h"

namespace lumitrel {

// What went wrong, for callers that act on it; the message is for people.
enum class ErrorKind {
  Other,      // a refused input, a rule of the program
  Timeout,    // no data in time, or the whole call took too long
  Aborted,    // the run was abandoned mid-transfer
  Transport,  // no connection, TLS, a reset
  Http,       // the server answered with an error status (see http_status)
  Parse,      // an answer that cannot be used: not JSON, too large, no result in it
  Io,         // a local file or folder
};

class ArkError : public std::runtime_error {
 public:
  explicit ArkError(const QString& message, ErrorKind kind = ErrorKind::Other, long http_status = 0)
      : std::runtime_error(message.toStdString()),
        message_(message),
        kind_(kind),
        http_status_(http_status) {}
  const QString& message() const noexcept { return message_; }
  ErrorKind kind() const noexcept { return kind_; }
  // The server's status for an Http error, else 0.
  long http_status() const noexcept { return http_status_; }
  // Seconds the service asked to wait (its Retry-After header), or -1.
  double retry_after() const noexcept { return retry_after_; }
  ArkError& with_retry_after(double seconds) {
    retry_after_ = seconds;
    return *this;
  }
  // A transfer that failed after its connection was ready: the request may
  // have reached the server, and a POST may have been acted on.
  bool request_may_have_arrived() const noexcept { return may_have_arrived_; }
  ArkError& with_request_may_have_arrived(bool value) {
    may_have_arrived_ = value;
    return *this;
  }

 private:
  QString message_;
  ErrorKind kind_;
  long http_status_;
  double retry_after_ = -1;
  bool may_have_arrived_ = false;
};

// The message of any exception, as shown in a log line or a box.
// Failures of memory never show as a C++ type name.
inline QString error_message(const std::exception& e) {
  if (auto* ark = dynamic_cast<const ArkError*>(&e)) return ark->message();
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) {
    return tx("内存不足，无法处理这个结果");
  }
  return QString::fromUtf8(e.what());
}

// The first n characters (code points, not UTF-16 units) of a text.
QString left_chars(const QString& text, qsizetype n);

}  // namespace lumitrel
