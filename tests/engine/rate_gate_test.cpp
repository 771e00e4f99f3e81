// The rate gate's own wait, as users get it (no nap handed in): a condition
// variable woken by another lane's success, a stop, or the end of the wait.
// The clock is a test's: real time run twenty times faster, so a wait of a
// minute passes in three seconds and the figures read are the gate's own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <QStringList>

#include "engine/run/rate_gate.h"

namespace lumitrel {
namespace {

constexpr double kSpeed = 20;

class FastClock {
 public:
  double now() const {
    return kSpeed *
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

ArkError rate_limited(double retry_after = -1) {
  ArkError e(QStringLiteral("HTTP 429：ModelAccountRpmRateLimitExceeded"), ErrorKind::Http, 429);
  if (retry_after >= 0) e.with_retry_after(retry_after);
  return e;
}

struct Gate {
  FastClock clock;
  std::atomic<bool> cancelled{false};
  RateGate gate{2, [this] { return clock.now(); }, RateGate::Nap(),
                [this] { return cancelled.load(); }};
  std::mutex m;
  QStringList log;
  RateGate::Log logger() {
    return [this](const QString& line) {
      const std::lock_guard lock(m);
      log << line;
    };
  }
  qsizetype lines() {
    const std::lock_guard lock(m);
    return log.size();
  }
};

TEST(RateGateWait, TheServicesRetryAfterIsWaitedOutInFull) {
  Gate g;
  std::vector<double> sent;
  const int result = g.gate.send(QStringLiteral("[1/1] "), g.logger(), [&] {
    sent.push_back(g.clock.now());
    if (sent.size() == 1) throw rate_limited(8);
    return 7;
  });
  EXPECT_EQ(result, 7);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_GE(sent[1] - sent[0], 8.0);
  ASSERT_EQ(g.log.size(), 1);
  EXPECT_TRUE(g.log[0].contains(
      QStringLiteral("遇到限流（ModelAccountRpmRateLimitExceeded），8.0 秒后重试")))
      << g.log[0].toStdString();
}

TEST(RateGateWait, AnotherLanesSuccessEndsTheWaitEarly) {
  // Limits are counted per minute: once any request gets through, waiting on
  // only adds to the batch.
  Gate g;
  std::vector<double> sent;
  std::atomic<bool> ended{false};
  std::thread waiting([&] {
    g.gate.send(QStringLiteral("[1/2] "), g.logger(), [&] {
      sent.push_back(g.clock.now());
      if (sent.size() == 1) throw rate_limited(60);
      return 0;
    });
    ended = true;
  });
  while (g.lines() == 0 && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  g.gate.send(QStringLiteral("[2/2] "), g.logger(), [] { return 1; });
  waiting.join();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_LT(sent[1] - sent[0], 60.0);
}

TEST(RateGateWait, AStopEndsTheWaitAndTheAttemptKeepsItsError) {
  Gate g;
  int calls = 0;
  std::atomic<bool> ended{false};
  std::thread stopper([&] {
    while (g.lines() == 0 && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    g.cancelled = true;
  });
  double thrown_at = -1;
  const double began = g.clock.now();
  try {
    g.gate.send(QStringLiteral("[1/1] "), g.logger(), [&]() -> int {
      ++calls;
      throw rate_limited(200);
    });
  } catch (const ArkError& e) {
    thrown_at = g.clock.now();
    EXPECT_EQ(e.http_status(), 429);
  }
  ended = true;
  stopper.join();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(g.lines(), 1);
  ASSERT_GE(thrown_at, 0);
  EXPECT_LT(thrown_at - began, 200.0);
}

TEST(RateGateWait, ALimitTakesALaneUntilTheOthersSucceed) {
  Gate g;
  ASSERT_TRUE(g.gate.take_lane([] { return false; }));
  ASSERT_TRUE(g.gate.take_lane([] { return false; }));
  // One lane met a limit and waits it out; the other lane's next attempt may
  // not start beside it until successes give the lane back.
  EXPECT_THROW(g.gate.send(QStringLiteral("[1/2] "), g.logger(),
                           [&]() -> int {
                             g.cancelled = true;  // no wait: only the lane count matters here
                             throw rate_limited(1);
                           }),
               ArkError);
  g.cancelled = false;
  g.gate.release_lane();
  const double began = g.clock.now();
  EXPECT_FALSE(g.gate.take_lane([&] { return g.clock.now() - began > 4; }));
  g.gate.send(QStringLiteral("[2/2] "), g.logger(), [] { return 1; });
  g.gate.send(QStringLiteral("[2/2] "), g.logger(), [] { return 1; });
  EXPECT_TRUE(g.gate.take_lane([&] { return g.clock.now() - began > 40; }));
}

}  // namespace
}  // namespace lumitrel
