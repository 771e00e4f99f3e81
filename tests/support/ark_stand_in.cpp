/*
 * Answers HTTP requests on a background thread from a table of scripted handlers. The server
 * passes requests to dispatch(), which records them and picks a handler while holding m_, then
 * runs it with the lock released, so a stalled answer doesn't block the others. The factory
 * functions only build handlers; nothing is sent until a request reaches one. Handlers that pause
 * do so through wait(), which the destructor cuts short by way of stopping_. Those handlers
 * capture `this`, so they must not be called once the object is gone.
 */
#include "support/ark_stand_in.h"

#include <chrono>
#include <stdexcept>

namespace lumitrel::test {

ArkStandIn::ArkStandIn() {
  // With a low limit the server would end connections by itself, and connection_count() would show
  // reconnects that the client did not choose.
  server_.set_keep_alive_max_count(100000);
  server_.set_keep_alive_timeout(30);
  server_.set_tcp_nodelay(true);
  // Stalled answers hold a thread each until they time out; leave room for many.
  server_.new_task_queue = [] { return new httplib::ThreadPool(128); };
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    dispatch(req, res);
  };
  // The pattern matches any path, so requests without a script also reach dispatch() and are
  // recorded. The library routes HEAD through the Get handlers.
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.Put(".*", handler);
  server_.Delete(".*", handler);
  // Binding happens here, before the thread starts, so the port is known and a failure can be
  // thrown to the caller. The loop below then holds the constructor until the server is running.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("stand-in could not bind");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ArkStandIn::~ArkStandIn() {
  {
    std::lock_guard lock(wait_m_);
    // Set under wait_m_ although it is atomic: otherwise a waiter that had just tested it, but was
    // not yet asleep, would miss the notification and sleep its full time.
    stopping_ = true;
  }
  wait_cv_.notify_all();
  // Comes after the wake-up because the join below lasts until running handlers have returned.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string ArkStandIn::origin() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void ArkStandIn::on(const std::string& method, const std::string& path, Handler handler) {
  // A sequence of one handler repeats it for every request.
  on_sequence(method, path, {std::move(handler)});
}

void ArkStandIn::on_sequence(const std::string& method, const std::string& path,
                             std::vector<Handler> seq) {
  std::lock_guard lock(m_);
  // Replaces any earlier script for this key. The count restarts too, so the new sequence begins
  // at its first handler.
  routes_[method + " " + path] = std::move(seq);
  served_[method + " " + path] = 0;
}

void ArkStandIn::dispatch(const httplib::Request& req, httplib::Response& res) {
  Handler handler;
  {
    std::lock_guard lock(m_);
    recorded_.push_back({req.method, req.path, req.body, req.headers, req.remote_port});
    // Connections are told apart by the client's port, so requests sharing a kept-alive connection
    // add one entry.
    ports_.insert(req.remote_port);
    // HEAD is answered by the GET script without its body.
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    const std::string key = method + " " + req.path;
    auto it = routes_.find(key);
    if (it != routes_.end() && !it->second.empty()) {
      size_t& n = served_[key];
      // Clamps to the last handler: with three scripted, successive requests get indexes 0, 1, 2,
      // 2. The handler is copied so that it can run after the lock is released, even if on()
      // replaces the script meanwhile.
      handler = it->second[std::min(n, it->second.size() - 1)];
      ++n;
    }
  }
  // Still empty when the key has no script or its sequence has no handlers.
  if (!handler) {
    res.status = 404;
    res.set_content(
        R"({"error":{"code":"InvalidEndpointOrModel.NotFound","message":"no such path","type":"NotFound"}})",
        "application/json");
    return;
  }
  handler(req, res);
}

std::vector<Recorded> ArkStandIn::requests() const {
  std::lock_guard lock(m_);
  return recorded_;
}

std::vector<Recorded> ArkStandIn::requests_to(const std::string& path) const {
  std::vector<Recorded> out;
  // Works on the copy that requests() returns; holding m_ here as well would deadlock, since
  // requests() locks it.
  for (auto& r : requests()) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

size_t ArkStandIn::connection_count() const {
  std::lock_guard lock(m_);
  return ports_.size();
}

void ArkStandIn::wait(double seconds) {
  std::unique_lock lock(wait_m_);
  // The predicate ignores spurious wake-ups and makes a wait begun after shutdown return at once.
  wait_cv_.wait_for(lock, std::chrono::duration<double>(seconds),
                    [this] { return stopping_.load(); });
}

ArkStandIn::Handler ArkStandIn::json(int status, std::string body) {
  return [status, body](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, "application/json");
  };
}

ArkStandIn::Handler ArkStandIn::bytes(int status, std::string body, std::string content_type) {
  return [status, body, content_type](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    // With no type given, the body is set directly and no Content-Type is added here.
    if (content_type.empty()) {
      res.body = body;
    } else {
      res.set_content(body, content_type.c_str());
    }
  };
}

ArkStandIn::Handler ArkStandIn::redirect(std::string location, int status) {
  return [location, status](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_header("Location", location);
  };
}

ArkStandIn::Handler ArkStandIn::slow(double seconds, Handler inner) {
  return [this, seconds, inner](const httplib::Request& req, httplib::Response& res) {
    // If shutdown ends the wait early, `inner` still runs.
    wait(seconds);
    inner(req, res);
  };
}

ArkStandIn::Handler ArkStandIn::trickle(std::string body, size_t piece, double interval_s,
                                        std::string content_type) {
  return [this, body, piece, interval_s, content_type](const httplib::Request&,
                                                       httplib::Response& res) {
    res.status = 200;
    // The library calls the provider repeatedly, with offset advanced by the bytes written, until
    // the declared size is reached; returning false breaks the answer off.
    res.set_content_provider(
        body.size(), content_type.c_str(),
        [this, body, piece, interval_s](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset > 0) wait(interval_s);
          if (stopping_) return false;
          // The last piece may be shorter: a 10-byte body with piece 4 goes out as 4, 4 and 2
          // bytes, with two pauses. `piece` must be above zero, or offset would not advance.
          const size_t n = std::min(piece, body.size() - offset);
          sink.write(body.data() + offset, n);
          return true;
        });
  };
}

ArkStandIn::Handler ArkStandIn::drip(double interval_s, std::string content_type, int status) {
  return [this, interval_s, content_type, status](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    // Declares 1 GiB, so at one byte per call the client keeps expecting more.
    res.set_content_provider(size_t{1} << 30, content_type.c_str(),
                             [this, interval_s](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) wait(interval_s);
                               return !stopping_ && sink.write(" ", 1);
                             });
  };
}

ArkStandIn::Handler ArkStandIn::stall_mid_body(std::string first_part, size_t declared_size,
                                               double seconds, std::string content_type) {
  return [this, first_part, declared_size, seconds, content_type](const httplib::Request&,
                                                                  httplib::Response& res) {
    res.status = 200;
    res.set_content_provider(
        declared_size, content_type.c_str(),
        [this, first_part, seconds](size_t offset, size_t, httplib::DataSink& sink) {
          // A later call has a non-zero offset and goes on to the stall. An empty first_part
          // stalls straight after the headers. first_part must be shorter than declared_size, or
          // the body is complete and nothing stalls.
          if (offset == 0 && !first_part.empty()) {
            sink.write(first_part.data(), first_part.size());
            return true;
          }
          wait(seconds);
          return false;
        });
  };
}

ArkStandIn::Handler ArkStandIn::cut_short(std::string first_part, size_t declared_size,
                                          std::string content_type) {
  return
      [first_part, declared_size, content_type](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content_provider(declared_size, content_type.c_str(),
                                 [first_part](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset == 0) {
                                     sink.write(first_part.data(), first_part.size());
                                     return true;
                                   }
                                   // Ends the answer below its declared size: with 10 bytes sent
                                   // of 100 declared, the client is left 90 short.
                                   return false;
                                 });
      };
}

}  // namespace lumitrel::test
