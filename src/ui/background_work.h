// The window's one way to do slow work (a model probe, a journal scan) off
// the UI thread: jobs run one after another on a thread of their own, and
// hand what they found back through the UI queue. The run engine has its own
// worker; the credential store keeps a Qt thread because its jobs need an
// event loop.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lumitrel {

class BackgroundWork {
 public:
  using Job = std::function<void()>;

  BackgroundWork() = default;
  ~BackgroundWork() { shutdown(); }
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Queues `job`; a thread runs the queue until it is empty.
  void run(Job job) {
    {
      const std::lock_guard lock(m_);
      if (closed_) return;
      jobs_.push_back(std::move(job));
      if (busy_) return;
      busy_ = true;
    }
    // The previous thread has let go of its last job.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this] { drain(); });
  }

  // Drops the jobs not begun and waits for the one running (whose own cancel
  // flag the owner has set). No job runs after this.
  void shutdown() {
    {
      const std::lock_guard lock(m_);
      closed_ = true;
      jobs_.clear();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void drain() {
    for (;;) {
      Job job;
      {
        const std::lock_guard lock(m_);
        if (jobs_.empty()) {
          busy_ = false;
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex m_;
  std::deque<Job> jobs_;  // guarded by m_
  bool busy_ = false;     // guarded by m_
  bool closed_ = false;   // guarded by m_
  std::thread thread_;    // UI thread only
};

}  // namespace lumitrel
