// An HTTP/1.1 server on 127.0.0.1 written on bare sockets, for faults a
// library server cannot make: a request read to its end and then its
// connection closed with no answer at all.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumitrel::test {

struct RawRequest {
  std::string method, path, body;
  int connection = 0;     // which connection, counted from 1
  int on_connection = 0;  // which request on it, counted from 1
  int number = 0;         // which request overall, counted from 1
};

// Uses one thread to accept and one more for each connection, where serve() reads a request,
// records it, asks the policy and sends the reply. The policy is called without a lock and
// possibly from several connection threads at once, so it must guard any state it shares.
class RawServer {
 public:
  // The whole answer to send (status line, headers, body), or nothing: the
  // connection is then closed without a byte.
  using Policy = std::function<std::optional<std::string>(const RawRequest&)>;

  explicit RawServer(Policy policy) : policy_(std::move(policy)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, which lets the system choose a free one; getsockname() below reads back
    // which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~RawServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    // The acceptor must end first: connections_ has no lock, and a thread added during the loop
    // below could be missed. A policy that blocks delays these joins.
    acceptor_.join();
    for (auto& t : connections_) t.join();
    ::close(listener_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string base_url() const { return origin() + "/api/v3"; }

  std::vector<RawRequest> requests() const {
    std::lock_guard lock(m_);
    return requests_;
  }
  int count(const std::string& method, const std::string& path_prefix) const {
    int n = 0;
    // Matches by prefix, so a count for "/tasks" includes "/tasks/1".
    for (const auto& r : requests()) n += r.method == method && r.path.starts_with(path_prefix);
    return n;
  }

  static std::string answer(int status, const std::string& type, const std::string& body) {
    // Content-Length tells the client where the body ends, so the connection can stay open for
    // another request.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

 private:
  void accept_loop() {
    int connection = 0;
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      // The 100 ms limit lets the loop notice stopping_ even when no client connects.
      if (::poll(&p, 1, 100) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connection;
      connections_.emplace_back([this, fd, connection] { serve(fd, connection); });
    }
  }

  // Reads one request (headers and a Content-Length body); false at the end.
  bool read_request(int fd, std::string& buffer, RawRequest& req) {
    // Appends whatever has arrived to the buffer. It gives false when the peer closes, on a
    // receive error or at shutdown, and a partly read request is then dropped unrecorded.
    auto fill = [&] {
      char chunk[4096];
      while (!stopping_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0) continue;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
      }
      return false;
    };
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    const std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the path is the 2 characters from
    // position 5.
    const size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    req.method = head.substr(0, sp1);
    req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t length = 0;
    // Only these two spellings are recognised; without either, the body is taken as empty. The
    // leading line break keeps the name from matching inside a longer header name.
    for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "}) {
      const size_t at = head.find(name);
      if (at != std::string::npos) length = std::stoul(head.substr(at + std::strlen(name)));
    }
    while (buffer.size() < length) {
      if (!fill()) return false;
    }
    req.body = buffer.substr(0, length);
    // Bytes beyond the body stay in the buffer as the start of the connection's next request.
    buffer.erase(0, length);
    return true;
  }

  void serve(int fd, int connection) {
    std::string buffer;
    for (int k = 1; !stopping_; ++k) {
      RawRequest req;
      if (!read_request(fd, buffer, req)) break;
      req.connection = connection;
      req.on_connection = k;
      {
        std::lock_guard lock(m_);
        // Numbered under the same lock as the push, so request n is at index n - 1 even when
        // connections compete.
        req.number = static_cast<int>(requests_.size()) + 1;
        requests_.push_back(req);
      }
      // Runs after recording and outside m_, so a request left unanswered is still counted, and
      // the policy may itself call requests() or count().
      const std::optional<std::string> reply = policy_(req);
      if (!reply) break;
      ::send(fd, reply->data(), reply->size(), MSG_NOSIGNAL);
    }
    ::close(fd);
  }

  Policy policy_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // only the acceptor adds, only the destructor joins
  mutable std::mutex m_;
  std::vector<RawRequest> requests_;
};

}  // namespace lumitrel::test
