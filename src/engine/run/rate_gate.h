// How a run meets the service's rate and capacity limits: which lanes may
// send, and how an attempt that met a 429 waits and sends again. Time comes
// from a clock and a nap that the engine gives (real time, or a test's), so
// tests drive the very wait users get.
#pragma once

#include <QString>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "catalogue/tx.h"
#include "client/ark_error.h"

namespace lumitrel {

// The service's code of a rate or capacity 429 in `e` (waiting helps), or empty.
QString rate_limit_code(const ArkError& e);

class RateGate {
 public:
  using Clock = std::function<double()>;  // seconds, monotonic
  // Sleeps at most that long (a test's clock moves on). Empty: real time, on
  // a wait that another request's success or a stop cuts short.
  using Nap = std::function<void(double)>;
  using Cancelled = std::function<bool()>;  // stop or abandon: no more waiting
  using Log = std::function<void(const QString&)>;
  // The number of attempts waiting out a limit, each time it changes.
  using Waiting = std::function<void(qint64)>;

  // At one lane a 429 fails its attempt at once, as it always has; at several
  // it is waited out.
  RateGate(qint64 lanes, Clock clock, Nap nap, Cancelled cancelled, Waiting waiting = {});

  // A lane for the next attempt: waits (waking every 100 ms) until one is in
  // use less than allowed or `give_up()` holds; false then.
  bool take_lane(const std::function<bool()>& give_up);
  void release_lane();

  // Runs `call`; a rate 429 takes a lane out of use, waits (0.5 s doubling to
  // 30 s with jitter, or the service's Retry-After, never under 0.5 s), logs
  // the wait and calls again, within 5 minutes of real time and 30 tries.
  template <class Call>
  auto send(const QString& prefix, const Log& log, Call&& call) -> decltype(call()) {
    if (lanes_ <= 1) return call();
    const double began = clock_();
    int tries = 0;
    while (true) {
      try {
        auto result = call();
        on_success();
        return result;
      } catch (const ArkError& e) {
        const QString code = rate_limit_code(e);
        if (code.isEmpty()) throw;
        on_limit();
        const double wait = next_wait(tries++, e.retry_after());
        if (tries >= kMaxTries || clock_() - began + wait > kBudgetS || cancelled_()) throw;
        log(prefix + tx("遇到限流（%1），%2 秒后重试").arg(code, QString::number(wait, 'f', 1)));
        count_waiting(+1);
        wait_out(wait);
        count_waiting(-1);
        if (cancelled_()) throw;
      }
    }
  }

  // Waits `seconds`, or less once another request got through (limits are
  // counted per minute: the limit has lifted, and waiting on would only add
  // to the batch), or until cancelled.
  void wait_out(double seconds);

  qint64 lanes() const { return lanes_; }

  static constexpr double kBudgetS = 300;
  static constexpr double kMinWaitS = 0.5;
  static constexpr double kMaxWaitS = 30;
  static constexpr int kMaxTries = 30;

 private:
  void on_success();
  void on_limit();
  void count_waiting(qint64 step);
  double next_wait(int tries, double retry_after) const;

  const qint64 lanes_;
  Clock clock_;
  Nap nap_;
  Cancelled cancelled_;
  Waiting waiting_;
  std::mutex waiting_m_;
  qint64 waiting_count_ = 0;  // guarded by waiting_m_
  std::mutex m_;
  std::condition_variable cv_;
  // Additive decrease and increase: each rate 429 takes one lane out of use,
  // every `lanes_` successful requests give one back.
  qint64 allowed_;
  qint64 in_flight_ = 0;
  qint64 successes_ = 0;
  std::atomic<qint64> epoch_{0};  // counts successful requests
};

}  // namespace lumitrel
