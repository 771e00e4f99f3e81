// The window's one way to do slow work (a model probe, a journal scan, a
// table's rows counted, a decode) off the UI thread: jobs run one after
// another on a thread of the window's pool, and hand what they found back
// to the UI thread as queued Qt calls. The pool keeps its threads between
// bursts, so a burst of work starts none.
#pragma once

#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace lumitrel {

// The threads of the window's helpers (BackgroundWork, thumbnails): a few,
// kept a while after their last job.
QThreadPool& windowPool();

class BackgroundWork {
 public:
  using Job = std::function<void()>;

  BackgroundWork() = default;
  ~BackgroundWork() { shutdown(); }
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Queues `job`; one task of the pool runs the queue until it is empty.
  void run(Job job) {
    {
      const std::lock_guard lock(m_);
      if (closed_) return;
      jobs_.push_back(std::move(job));
      if (busy_) return;
      busy_ = true;
    }
    windowPool().start([this] { drain(); });
  }

  // Drops the jobs not begun and waits for the one running (whose own cancel
  // flag the owner has set). No job runs after this.
  void shutdown() {
    std::unique_lock lock(m_);
    closed_ = true;
    jobs_.clear();
    idle_.wait(lock, [this] { return !busy_; });
  }

 private:
  void drain() {
    for (;;) {
      Job job;
      {
        const std::lock_guard lock(m_);
        if (jobs_.empty()) {
          busy_ = false;
          idle_.notify_all();
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex m_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;  // guarded by m_
  bool busy_ = false;     // guarded by m_: a pool task is draining the queue
  bool closed_ = false;   // guarded by m_
};

}  // namespace lumitrel
