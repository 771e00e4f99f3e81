// A small RAII wrapper over one libcurl easy handle. Reusing the handle for
// every request keeps the connection to the service open across a whole run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QString>

namespace lumitrel {

// scheme, host and port of a URL; the credential goes only where they all match.
struct Origin {
  std::string scheme, host;
  long port = 0;
  bool valid = false;
  bool operator==(const Origin&) const = default;
};
Origin origin_of(const std::string& url);

enum class HttpMethod { Get, Post, Head, Delete };

// How long one request may take: `idle_s` bounds the connection and every
// wait for data once connected; `total_s` (0: none) bounds the whole request,
// so a server that trickles cannot hold it for ever.
struct HttpLimits {
  long idle_s = 0;
  double total_s = 0;
  // A success's body may hold at most this much (0: no cap); a declared
  // Content-Length above it is refused before any of the body is taken.
  size_t max_body_bytes = 0;
  // A redirect may lead to another scheme, host or port. Off, such a
  // redirect ends the request with an error naming where it pointed: the
  // service's calls carry the key and a creation's body, and another origin
  // has no business with either. A POST follows no redirect at all, as each
  // one is billed and sending it again elsewhere could pay for it twice.
  bool redirect_to_other_origins = false;
};

// "下载内容过大（超过 … MB）": a body beyond HttpLimits::max_body_bytes.
QString download_too_large_message(size_t max_bytes);

struct HttpResult {
  long status = 0;
  std::string content_type;  // of the final response, lower-cased
  double retry_after = -1;   // its Retry-After in seconds, when it gives one
};

// Receives the body of the final response as it arrives; status and content
// type are known from the first call on. Return false to abort the transfer.
using BodySink = std::function<bool(const char* data, size_t size, long status,
                                    const std::string& content_type)>;

// A POST body made as it is sent: `size` bytes in all, `read` writes up to n
// of them from an offset and returns how many (it may throw to give up).
struct BodySource {
  uint64_t size = 0;
  std::function<size_t(uint64_t offset, char* out, size_t n)> read;
};

class HttpSession {
 public:
  // cancel, when given, aborts any transfer in flight as soon as it is set.
  explicit HttpSession(const std::atomic<bool>* cancel = nullptr);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Sent with every request.
  void set_content_type(std::string value) { content_type_ = std::move(value); }
  // Sent only to `origin`; libcurl drops it when a redirect leaves that origin.
  void set_authorization(std::string value, Origin origin) {
    authorization_ = std::move(value);
    auth_origin_ = std::move(origin);
  }

  // Redirects are followed (at most 30) within the bounds HttpLimits sets.
  // Transport failures throw ArkError with a Chinese description followed by
  // libcurl's own text.
  HttpResult perform(HttpMethod method, const std::string& url, const std::string* body,
                     HttpLimits limits, const BodySink& sink);
  // Convenience: the body into a string, at most `max_bytes` of it for a
  // success and `max_error_bytes` for an answer of status 400 or above;
  // beyond that the call fails with "响应过大（超过 … MB）".
  HttpResult perform_to_string(HttpMethod method, const std::string& url, const std::string* body,
                               HttpLimits limits, std::string& out, size_t max_bytes,
                               size_t max_error_bytes);
  // perform_to_string of a POST whose body is read from `body` as it goes out.
  HttpResult post_streamed_to_string(const std::string& url, const BodySource& body,
                                     HttpLimits limits, std::string& out, size_t max_bytes,
                                     size_t max_error_bytes);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  const BodySource* streamed_ = nullptr;  // the next POST's body, during post_streamed_to_string
  const std::atomic<bool>* cancel_;
  std::string content_type_;
  std::string authorization_;
  Origin auth_origin_;
};

// A HEAD request of its own (no shared connection, no credential), following
// redirects anywhere; the status of the final response. Throws on transport failure.
long head_status(const std::string& url, HttpLimits limits,
                 const std::atomic<bool>* cancel = nullptr);

// Escapes what may not stand in a URL as sent (spaces, controls, non-ASCII,
// quotes, angle brackets and the like); existing %XX escapes and every
// reserved character stay byte for byte, as signed links depend on them.
std::string escape_url(const std::string& url);

// "响应过大（超过 N MB）" for a cap in bytes.
QString too_large_message(size_t cap_bytes);

// Starts libcurl; call once at program start, before any thread is made.
void init_network();

}  // namespace lumitrel
