// The rate gate's own wait, as users get it (no nap handed in): a condition
// variable woken by another lane's success, a stop, or the end of the wait.
// The clock is a test's: real time run twenty times faster, so a wait of a
// minute passes in three seconds and the figures read are the gate's own.
#include <gtest/gtest.h>

#include <algorithm>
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

// A wait on a test's clock ends however the clock's sums round: here the
// floor's end minus the start is a hair under the floor.
TEST(RateGateWait, AWaitEndsWhereverTheClockStands) {
  double now = 511.74921327834824;
  const double began = now;
  int naps = 0;
  RateGate gate{2, [&] { return now; },
                [&](double s) {
                  ++naps;
                  now += s;
                },
                [&] { return naps > 100; }};
  ASSERT_LT((began + RateGate::kMinWaitS) - began, RateGate::kMinWaitS);
  gate.wait_out(1.0, RateGate::kMinWaitS);
  EXPECT_LE(naps, 3);
  EXPECT_GE(now, began + 1.0);
}

// A wait the attempt has no time left for is not begun: the attempt keeps
// the service's answer at once.
TEST(RateGateWait, ARetryAfterBeyondTheAttemptsTimeEndsItAtOnce) {
  Gate g;
  int calls = 0;
  const double began = g.clock.now();
  EXPECT_THROW(g.gate.send(QStringLiteral("[1/1] "), g.logger(),
                           [&]() -> int {
                             ++calls;
                             throw rate_limited(RateGate::kBudgetS + 1);
                           }),
               ArkError);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(g.lines(), 0);
  EXPECT_LT(g.clock.now() - began, 60.0);
}

// The service's Retry-After is the attempt's least wait whatever the other
// lanes meet; a back-off of the gate's own ends once another request got
// through (limits are counted per minute: it has lifted).
TEST(RateGateWait, AnotherLanesSuccessEndsOnlyAWaitOfTheGatesOwn) {
  struct Case {
    const char* what;
    double retry_after;  // -1: none
    size_t limits;       // 429s before the other lane's success
    double least, most;  // of the gap between the last two sends
  };
  for (const Case& c : {Case{"Retry-After: 60", 60, 1, 60, 1e9},
                        // The sixth back-off is 16 s give or take a fifth.
                        Case{"no Retry-After", -1, 6, 0, 12}}) {
    SCOPED_TRACE(c.what);
    Gate g;
    std::vector<double> sent;
    std::atomic<bool> ended{false};
    std::thread waiting([&] {
      g.gate.send(QStringLiteral("[1/2] "), g.logger(), [&] {
        sent.push_back(g.clock.now());
        if (sent.size() <= c.limits) throw rate_limited(c.retry_after);
        return 0;
      });
      ended = true;
    });
    while (g.lines() < static_cast<qsizetype>(c.limits) && !ended)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    g.gate.send(QStringLiteral("[2/2] "), g.logger(), [] { return 1; });
    waiting.join();
    ASSERT_EQ(sent.size(), c.limits + 1);
    const double gap = sent[c.limits] - sent[c.limits - 1];
    EXPECT_GE(gap, c.least);
    EXPECT_LT(gap, c.most);
  }
}

// A storm slows every lane: the pace halves once for each round of requests
// (the 429s of requests already out when it halved say nothing new), is never
// slower than one request every 2 s, and each success brings it back a step.
TEST(RateGateWait, AStormHalvesThePaceOnceARoundAndSuccessesBringItBack) {
  constexpr int kLanes = 4;
  FastClock clock;
  std::atomic<bool> cancelled{false};
  RateGate gate{kLanes, [&] { return clock.now(); }, RateGate::Nap(),
                [&] { return cancelled.load(); }};
  const RateGate::Log quiet = [](const QString&) {};
  const double fastest = kLanes / RateGate::kMinWaitS;
  EXPECT_EQ(gate.pace(), 0) << "no pace before any limit";

  // A round of four requests out together, all refused: one halving.
  std::atomic<int> out{0};
  std::vector<std::thread> round;
  for (int i = 0; i < kLanes; ++i) {
    round.emplace_back([&] {
      EXPECT_THROW(gate.send(QStringLiteral("[1/1] "), quiet,
                             [&]() -> int {
                               ++out;
                               while (out.load() < kLanes)
                                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
                               cancelled = true;  // the attempt ends; only the pace matters
                               throw rate_limited(0);
                             }),
                   ArkError);
    });
  }
  for (std::thread& t : round) t.join();
  EXPECT_DOUBLE_EQ(gate.pace(), fastest / 2);
  // Each further refusal was sent after the last halving: halves again, down to the slowest.
  std::vector<double> paces;
  for (int i = 0; i < 6; ++i) {
    EXPECT_THROW(gate.send(QStringLiteral("[1/1] "), quiet, [&]() -> int { throw rate_limited(); }),
                 ArkError);
    paces.push_back(gate.pace());
  }
  EXPECT_EQ(paces, (std::vector<double>{fastest / 4, fastest / 8, RateGate::kSlowestPace,
                                        RateGate::kSlowestPace, RateGate::kSlowestPace,
                                        RateGate::kSlowestPace}));

  // At the slowest pace, three lanes sending at once go 2 s apart on the clock.
  cancelled = false;
  std::mutex m;
  std::vector<double> sent;
  std::vector<std::thread> lanes;
  for (int i = 0; i < 3; ++i) {
    lanes.emplace_back([&] {
      gate.send(QStringLiteral("[1/1] "), quiet, [&] {
        const std::lock_guard lock(m);
        sent.push_back(clock.now());
        return 0;
      });
    });
  }
  for (std::thread& t : lanes) t.join();
  ASSERT_EQ(sent.size(), 3u);
  std::sort(sent.begin(), sent.end());
  for (size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GE(sent[i] - sent[i - 1],
              1.0 / (RateGate::kSlowestPace + i * RateGate::kPaceStep) - 0.05)
        << i;
  }
  // Each success adds a step; at the fastest pace there is no pace at all.
  EXPECT_DOUBLE_EQ(gate.pace(), RateGate::kSlowestPace + 3 * RateGate::kPaceStep);
  while (gate.pace() > 0) gate.send(QStringLiteral("[1/1] "), quiet, [] { return 0; });
  EXPECT_EQ(gate.pace(), 0);
}

// The slowest pace: the refusals of three rounds.
void slow_to_the_slowest(Gate& g) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_THROW(g.gate.send(QStringLiteral("[1/1] "), g.logger(),
                             [&]() -> int {
                               g.cancelled = true;
                               throw rate_limited();
                             }),
                 ArkError);
  }
  g.cancelled = false;
}

// A stop ends a wait for a turn at once. A request that had begun goes (a
// stop cuts off nothing under way); one waiting to be sent again keeps its 429.
TEST(RateGateWait, AStopEndsTheWaitsForATurnAtOnce) {
  Gate g;
  slow_to_the_slowest(g);
  ASSERT_EQ(g.gate.pace(), RateGate::kSlowestPace);
  // Ten lanes want a turn: the last one's is 20 s off.
  constexpr int kLanes = 10;
  std::atomic<int> calls{0};
  std::vector<std::thread> lanes;
  const double began = g.clock.now();
  for (int i = 0; i < kLanes; ++i) {
    lanes.emplace_back(
        [&] { g.gate.send(QStringLiteral("[1/1] "), g.logger(), [&] { return ++calls; }); });
  }
  while (calls.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g.cancelled = true;
  for (std::thread& t : lanes) t.join();
  EXPECT_EQ(calls.load(), kLanes);
  EXPECT_LT(g.clock.now() - began, 10.0) << "not turn by turn";
}

// A paid creation still waiting for its first turn when the stop comes is
// never sent: it ends "用户停止", and only those whose turn had come went.
TEST(RateGateWait, AStopSendsNoCreationThatWaitsForItsTurn) {
  Gate g;
  slow_to_the_slowest(g);
  ASSERT_EQ(g.gate.pace(), RateGate::kSlowestPace);
  constexpr int kLanes = 10;
  std::atomic<int> calls{0}, stopped{0};
  std::vector<std::thread> lanes;
  for (int i = 0; i < kLanes; ++i) {
    lanes.emplace_back([&] {
      try {
        g.gate.create(QStringLiteral("[1/1] "), g.logger(), [&] { return ++calls; });
      } catch (const ArkError& e) {
        if (e.message() == kUserStopped) ++stopped;
      }
    });
  }
  while (calls.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g.cancelled = true;
  for (std::thread& t : lanes) t.join();
  EXPECT_LT(calls.load(), kLanes) << "a stop sends no creation that waited its turn";
  EXPECT_EQ(calls.load() + stopped.load(), kLanes);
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
