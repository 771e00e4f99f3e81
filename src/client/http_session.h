// A small RAII wrapper over one libcurl easy handle. Reusing the handle for
// every request keeps the connection to the service open across a whole run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace lumitrel {

// scheme, host and port of a URL; the credential goes only where they all match.
struct Origin {
  std::string scheme, host;
  long port = 0;
  bool valid = false;
  bool operator==(const Origin&) const = default;
};
Origin origin_of(const std::string& url);

struct HttpResult {
  long status = 0;
  std::string content_type;  // of the final response, lower-cased
};

// Receives the body of the final response as it arrives; status and content
// type are known from the first call on. Return false to abort the transfer.
using BodySink =
    std::function<bool(const char* data, size_t size, long status, const std::string& content_type)>;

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

  // method is "GET", "POST" or "HEAD". Redirects are followed (at most 30).
  // timeout_s bounds the connection and every wait for data (no byte in
  // either direction for that long), never the whole transfer. Transport failures throw ArkError with libcurl's description.
  HttpResult perform(const std::string& method, const std::string& url, const std::string* body,
                     long timeout_s, const BodySink& sink);
  // Convenience: the whole body into a string.
  HttpResult perform_to_string(const std::string& method, const std::string& url,
                               const std::string* body, long timeout_s, std::string& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  const std::atomic<bool>* cancel_;
  std::string content_type_;
  std::string authorization_;
  Origin auth_origin_;
};

// A HEAD request of its own (no shared connection, no credential), following
// redirects; the status of the final response. Throws on transport failure.
long head_status(const std::string& url, long timeout_s, const std::atomic<bool>* cancel = nullptr);

}  // namespace lumitrel
