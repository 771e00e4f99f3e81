// A local stand-in for the Ark service: a real HTTP server on 127.0.0.1 with
// an ephemeral port, scripted per test, recording every request it receives.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lumitrel::test {

struct Recorded {
  std::string method, path, body;
  httplib::Headers headers;
  int remote_port = 0;
  bool has_header(const std::string& name) const { return headers.count(name) > 0; }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class ArkStandIn {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  ArkStandIn();
  ~ArkStandIn();
  ArkStandIn(const ArkStandIn&) = delete;
  ArkStandIn& operator=(const ArkStandIn&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT"
  std::string origin() const;
  // origin() + "/api/v3"
  std::string base_url() const { return origin() + "/api/v3"; }
  std::string url(const std::string& path) const { return origin() + path; }

  // Scripts the answer for a method and exact path. A sequence answers its
  // handlers in turn and repeats the last one. Unscripted requests get 404.
  void on(const std::string& method, const std::string& path, Handler handler);
  void on_sequence(const std::string& method, const std::string& path, std::vector<Handler> seq);

  std::vector<Recorded> requests() const;
  std::vector<Recorded> requests_to(const std::string& path) const;
  // Distinct client connections seen so far.
  size_t connection_count() const;

  // ---- answers ----
  static Handler json(int status, std::string body);
  static Handler bytes(int status, std::string body, std::string content_type);
  static Handler redirect(std::string location, int status = 302);
  // Waits before answering with `inner`.
  Handler slow(double seconds, Handler inner);
  // Sends `body` in pieces with a pause between them.
  Handler trickle(std::string body, size_t piece, double interval_s, std::string content_type);
  // Sends one byte every `interval_s` without end (until the client goes).
  Handler drip(double interval_s, std::string content_type, int status = 200);
  // Sends the headers and part of the body, then stalls for `seconds`.
  Handler stall_mid_body(std::string first_part, size_t declared_size, double seconds,
                         std::string content_type);
  // Declares a length, sends less and closes the connection.
  static Handler cut_short(std::string first_part, size_t declared_size, std::string content_type);

  // Sleeps, but wakes when the server is shutting down.
  void wait(double seconds);

 private:
  void dispatch(const httplib::Request& req, httplib::Response& res);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex m_;
  std::map<std::string, std::vector<Handler>> routes_;
  std::map<std::string, size_t> served_;
  std::vector<Recorded> recorded_;
  std::set<int> ports_;
  std::mutex wait_m_;
  std::condition_variable wait_cv_;
  std::atomic<bool> stopping_{false};
};

}  // namespace lumitrel::test
