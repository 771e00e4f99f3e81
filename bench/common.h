// Small helpers shared by the benchmark programs.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace bench {

inline double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

inline long current_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    std::getline(status, key);
  }
  return 0;
}

inline double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Starts a run and lets the UI queue drain until it has ended, as the window
// would; the seconds it took. (A template, so that benchmarks without the
// engine need not link it.)
template <class Engine, class Queue>
double run_to_end(Engine& engine, Queue& queue) {
  const double t0 = now_s();
  // A refused start measures nothing: say why and stop.
  if (const auto started = engine.start(); !started.started) {
    std::fprintf(stderr, "refused: %s\n", qPrintable(started.text));
    std::exit(3);
  }
  while (engine.running()) {
    queue.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  queue.drain();
  return now_s() - t0;
}

}  // namespace bench
