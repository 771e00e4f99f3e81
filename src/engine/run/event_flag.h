// A thread-safe event flag: set, clear, test, and a blocking wait (no polling).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumitrel {

class EventFlag {
 public:
  explicit EventFlag(bool initially_set = false) : set_(initially_set) {}
  void set() {
    {
      std::lock_guard lock(m_);
      set_ = true;
    }
    cv_.notify_all();
  }
  void clear() {
    std::lock_guard lock(m_);
    set_ = false;
  }
  bool is_set() const {
    std::lock_guard lock(m_);
    return set_;
  }
  void wait() const {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return set_; });
  }
  // true when the flag was set before the time ran out
  template <class Rep, class Period>
  bool wait_for(std::chrono::duration<Rep, Period> d) const {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, d, [this] { return set_; });
  }

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  bool set_;
};

}  // namespace lumitrel
