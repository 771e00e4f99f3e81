// The only road from background threads to the window: a locked FIFO of
// closures that the UI thread runs in posting order.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace lumitrel {

using UiTask = std::function<void()>;
// Hands a task to whoever runs the host's side.
using Post = std::function<void(UiTask)>;

class UiQueue {
 public:
  void post(UiTask task) {
    std::lock_guard lock(m_);
    tasks_.push_back(std::move(task));
  }
  // Runs tasks one by one until the queue is found empty; a task posted while
  // draining runs in the same drain. Returns the number of tasks run.
  template <class OnError>
  size_t drain(OnError&& on_error) {
    return drain_until(std::chrono::steady_clock::time_point::max(), on_error);
  }
  // The same, but returns once `deadline` has passed with tasks left: lanes
  // can post faster than a window shows, and a drain must not hold the UI
  // thread for as long as they keep on.
  template <class OnError>
  size_t drain_until(std::chrono::steady_clock::time_point deadline, OnError&& on_error) {
    size_t n = 0;
    std::deque<UiTask> batch;
    while (true) {
      // The lock once per batch, not per task: the lanes posting are many,
      // and one of them preempted while holding it would stall the window.
      {
        std::lock_guard lock(m_);
        if (tasks_.empty()) return n;
        batch.swap(tasks_);
      }
      while (!batch.empty()) {
        if (n > 0 && std::chrono::steady_clock::now() >= deadline) {
          // What is left goes back in front of what came meanwhile.
          std::lock_guard lock(m_);
          for (auto& task : tasks_) batch.push_back(std::move(task));
          tasks_.swap(batch);
          return n;
        }
        UiTask task = std::move(batch.front());
        batch.pop_front();
        ++n;
        try {
          task();
        } catch (...) {
          on_error();
        }
      }
    }
  }
  size_t drain() {
    return drain([] {});
  }
  // A Post that queues here.
  Post poster() {
    return [this](UiTask task) { post(std::move(task)); };
  }
  bool empty() const {
    std::lock_guard lock(m_);
    return tasks_.empty();
  }

 private:
  mutable std::mutex m_;
  std::deque<UiTask> tasks_;
};

}  // namespace lumitrel
