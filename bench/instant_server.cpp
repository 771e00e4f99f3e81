// An instant Ark stand-in for the overhead benchmarks: a tiny JSON answer and
// a 256 KiB result, or the bytes of the JPEG file given as the first argument.
// Prints its port; GET /stats gives the connections seen.
#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

int main(int argc, char** argv) {
  httplib::Server server;
  server.set_keep_alive_max_count(1000000);
  // Every billed request comes on a connection of its own while the earlier
  // ones stay open for downloads: a thread per open connection, or 16 lanes
  // wait on a pool of 8 for the keep-alive timeout.
  server.new_task_queue = [] { return new httplib::ThreadPool(128); };
  server.set_keep_alive_timeout(60);
  server.set_tcp_nodelay(true);
  std::mutex m;
  std::set<int> ports;
  std::string result(256 * 1024, 'r');
  std::string type = "image/png";
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    result.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    type = "image/jpeg";
  }
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(m);
    if (req.path != "/stats") ports.insert(req.remote_port);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  int port = server.bind_to_any_port("127.0.0.1");
  const std::string answer = R"({"model":"m","created":1,"data":[{"url":"http://127.0.0.1:)" +
                             std::to_string(port) + R"(/r.bin","size":"1x1"}]})";
  server.Post("/api/v3/images/generations", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(answer, "application/json");
  });
  server.Get("/r.bin", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(result, type);
  });
  server.Get("/stats", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(m);
    res.set_content(std::to_string(ports.size()), "text/plain");
  });
  std::printf("%d\n", port);
  std::fflush(stdout);
  server.listen_after_bind();
}
