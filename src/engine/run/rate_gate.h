// How a run meets the service's rate and capacity limits: which lanes may
// send, and how an attempt that met a 429 waits and sends again. Time comes
// from a clock and a nap that the engine gives (real time, or a test's), so
// tests drive the very wait users get.
#pragma once

#include <QString>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "catalogue/tx.h"
#include "client/ark_error.h"

namespace lumitrel {

// The message of an attempt ended by a stop at one of its stop points.
inline const QString kUserStopped = QString::fromUtf8(QT_TRID_NOOP("用户停止"));

// The service's code of a rate or capacity 429 in `e` (waiting helps), or empty.
QString rate_limit_code(const ArkError& e);

class RateGate {
 public:
  using Clock = std::function<double()>;  // seconds, monotonic
  // Sleeps at most that long (a test's clock moves on). Empty: real time, on
  // a wait that a stop cuts short (and another request's success, where
  // that ends the wait).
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

  // Runs `call` at its turn of the run's pace. A rate 429 takes a lane out of
  // use, slows the pace, and waits (0.5 s doubling to 30 s with jitter, and
  // never less than the service's Retry-After), logs the wait and calls again,
  // at its turn, within 5 minutes of real time and 30 tries.
  template <class Call>
  auto send(const QString& prefix, const Log& log, Call&& call) -> decltype(call()) {
    return send_at_turn(prefix, log, std::forward<Call>(call), false);
  }
  // The same for a paid creation: a stop that comes while it waits for its
  // first turn ends it unsent ("用户停止"), as the run would not have begun it.
  template <class Call>
  auto create(const QString& prefix, const Log& log, Call&& call) -> decltype(call()) {
    return send_at_turn(prefix, log, std::forward<Call>(call), true);
  }

 private:
  template <class Call>
  auto send_at_turn(const QString& prefix, const Log& log, Call&& call, bool paid)
      -> decltype(call()) {
    if (lanes_ <= 1) return call();
    // A stop ends the wait for a first turn. A poll then goes (what a lane has
    // begun, a stop does not cut off: a queued task is still cancelled); a
    // creation does not, since nothing of it has been sent.
    std::uint64_t round = take_turn(false);
    if (paid && cancelled_()) throw ArkError(kUserStopped);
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
        on_limit(round);
        // "Retry-After: 0" is no leave to send at once: the back-off stands.
        const double asked = e.retry_after() > 0 ? e.retry_after() : -1;
        const double wait = next_wait(tries++, asked);
        if (tries >= kMaxTries || clock_() - began + wait > kBudgetS || cancelled_()) throw;
        log(prefix + tx("遇到限流（%1），%2 秒后重试").arg(code, QString::number(wait, 'f', 1)));
        count_waiting(+1);
        // The service's own word is this attempt's least wait, whatever the
        // other lanes meet; a wait of the program's own ends past the floor
        // once another request got through (limits are counted per minute:
        // it has lifted), and the pace then spreads the lanes' new tries.
        wait_out(wait, asked < 0 ? kMinWaitS : wait);
        if (!cancelled_()) round = take_turn(true);
        count_waiting(-1);
        if (cancelled_()) throw;
      }
    }
  }

 public:
  // Waits `seconds` on the clock; once `least` of them have passed, less when
  // another request has got through since the wait began. A stop ends it at once.
  void wait_out(double seconds, double least);

  // Sends a second the lanes may make together; 0 while no limit slowed the run.
  double pace() const;

  qint64 lanes() const { return lanes_; }

  static constexpr double kBudgetS = 300;
  static constexpr double kMinWaitS = 0.5;
  static constexpr double kMaxWaitS = 30;
  static constexpr int kMaxTries = 30;
  // The slowest pace: one request every 2 s for the whole run, below every
  // per-minute limit the service has.
  static constexpr double kSlowestPace = 0.5;
  // What each request that gets through adds back to a slowed pace.
  static constexpr double kPaceStep = 0.5;

 private:
  void on_success();
  void on_limit(std::uint64_t round);
  void count_waiting(qint64 step);
  double next_wait(int tries, double retry_after) const;
  // Waits for the next turn at the pace; the round the request goes in.
  std::uint64_t take_turn(bool counted);
  // The pace of every lane sending at the back-off's floor: no slower limit seen.
  double fastest_pace() const { return static_cast<double>(lanes_) / kMinWaitS; }

  const qint64 lanes_;
  Clock clock_;
  Nap nap_;
  Cancelled cancelled_;
  Waiting waiting_;
  std::mutex waiting_m_;
  qint64 waiting_count_ = 0;  // guarded by waiting_m_
  mutable std::mutex m_;
  std::condition_variable cv_;
  // Additive decrease and increase: each rate 429 takes one lane out of use,
  // every `lanes_` successful requests give one back.
  qint64 allowed_;
  qint64 in_flight_ = 0;
  qint64 successes_ = 0;
  std::atomic<qint64> epoch_{0};  // counts successful requests
  // The pace, shared by the lanes (guarded by m_): a storm of 429s halves it
  // once for each round of requests sent since it last did (the 429s of
  // requests already out when it halved say nothing new), and every request
  // that gets through brings it back a step, until it no longer holds anyone.
  double pace_ = 0;  // sends a second; 0: none
  double last_turn_ = 0;
  qint64 turns_waiting_ = 0;
  std::uint64_t round_ = 0;
};

}  // namespace lumitrel
