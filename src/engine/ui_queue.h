// The only road from background threads to the window: a locked FIFO of
// closures that the UI thread drains completely, in posting order.
#pragma once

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
    size_t n = 0;
    while (true) {
      UiTask task;
      {
        std::lock_guard lock(m_);
        if (tasks_.empty()) return n;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      ++n;
      try {
        task();
      } catch (...) {
        on_error();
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
