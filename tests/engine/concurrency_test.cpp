// Several attempts in flight: lanes with their own connections, the start
// order, rate limits waited out, and stop with several tasks polling.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "support/engine_fixture.h"
#include "support/journal_lines.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

std::string rate_limited() {
  return R"({"error":{"code":"ModelAccountIpmRateLimitExceeded","message":"Request id: 1","param":"","type":"TooManyRequests"}})";
}

// Threads of this process at each nice value, as the kernel lists them.
std::map<int, int> threads_by_nice() {
  std::map<int, int> out;
  for (const QString& tid :
       QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    // After the command's closing parenthesis: state is field 3, nice field 19.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() > 16) ++out[f[16].toInt()];
  }
  return out;
}

// Each lane's own clock, moved on by its sleeps.
thread_local double lane_time = 0;

// Sleeps take no time and are recorded, from any lane.
class ConcurrencyTest : public EngineFixture {
 protected:
  std::mutex m;
  std::vector<double> sleeps;
  std::function<void(size_t)> on_sleep;
  // The most a sleep moves the lane's clock on: a wait then takes several
  // sleeps, and what happened in between can end it.
  std::atomic<double> time_step{1e18};
  EngineOptions options() override {
    EngineOptions o = EngineFixture::options();
    o.timeouts = ClientTimeouts{2, 2, 2, 2};
    o.lane_nice = 7;
    o.clock = [] { return lane_time; };
    o.sleep = [this](double s) {
      size_t n;
      {
        std::lock_guard lock(m);
        sleeps.push_back(s);
        n = sleeps.size();
      }
      if (on_sleep) on_sleep(n);
      lane_time += std::min(s, time_step.load());
    };
    return o;
  }
  QStringList failures() const { return host.log.filter("次失败："); }
  // The waits the log announced ("…，2.0 秒后重试"); the lanes' turns at the
  // run's pace come on top of them, unannounced.
  std::vector<double> logged_waits() const {
    std::vector<double> out;
    static const QRegularExpression wait("，([0-9.]+) 秒后重试$");
    for (const QString& line : host.log) {
      const QRegularExpressionMatch m = wait.match(line);
      if (m.hasMatch()) out.push_back(m.captured(1).toDouble());
    }
    return out;
  }
  // A gate owned by the stand-in's handler, so that server threads still
  // inside it never outlive it.
  std::shared_ptr<Gate> gated(const std::string& method, const std::string& path,
                              ArkStandIn::Handler inner) {
    auto gate = std::make_shared<Gate>();
    srv.on(method, path, [gate, inner](const httplib::Request& req, httplib::Response& res) {
      gate->pass();
      inner(req, res);
    });
    return gate;
  }
};

}  // namespace

TEST_F(ConcurrencyTest, LanesRunTogetherInOrderEachOnItsOwnConnection) {
  auto gate =
      gated("POST", kImagesPath,
            ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})"));
  srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  form.var_mode.set_text(MODE_IMAGE);
  form.var_concurrency.set_text("4");
  form.var_count.set_text("2");
  host.jobs = [] { return image_jobs({"p1", "p2", "p3", "p4", "p5"}); };
  host.told(engine->start());

  gate->wait_arrivals(4);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto first = bodies(kImagesPath);
  ASSERT_EQ(first.size(), 4u) << "four in flight, no fifth before one ends";
  // The lanes run below the host's threads; the host's own stay where they were.
  const int base = getpriority(PRIO_PROCESS, 0);
  const int lowered = std::min(19, base + 7);
  if (lowered > base) {
    EXPECT_EQ(threads_by_nice()[lowered], 4) << "the worker and its three lanes";
  }
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), base);
  std::multiset<std::string> started;
  for (const auto& b : first) started.insert(b["prompt"].get<std::string>());
  EXPECT_EQ(started, (std::multiset<std::string>{"p1", "p1", "p2", "p2"}))
      << "job × repetition order";
  gate->open();
  finish_run(*engine, queue);

  EXPECT_EQ(bodies(kImagesPath).size(), 10u);
  EXPECT_TRUE(failures().isEmpty()) << host.log.join("\n");
  EXPECT_EQ(host.log.last(), "全部完成");
  EXPECT_EQ(host.status(), "完成");
  EXPECT_EQ(host.progress.back(), std::make_pair(qint64{10}, qint64{10}));
  QStringList names = out.results();
  for (QString& name : names) name = name.section('_', 0, 2);
  names.sort();
  EXPECT_EQ(names,
            (QStringList{"img_001_01", "img_001_02", "img_002_01", "img_002_02", "img_003_01",
                         "img_003_02", "img_004_01", "img_004_02", "img_005_01", "img_005_02"}));
  EXPECT_EQ(srv.connection_count(), 10u) << "each billed request on a connection of its own";
  for (const QString& line : host.log.filter("次完成：")) {
    EXPECT_TRUE(QRegularExpression("^\\[[1-5]/5\\] 第[12]/2次完成：").match(line).hasMatch())
        << line;
  }
}

TEST_F(ConcurrencyTest, RateLimitsAreWaitedOutWithGrowingWaits) {
  const auto ok =
      ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})");
  const auto limited = ArkStandIn::json(429, rate_limited());
  srv.on_sequence("POST", kImagesPath, {limited, limited, limited, limited, ok});
  srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  form.var_mode.set_text(MODE_IMAGE);
  form.var_concurrency.set_text("3");
  run(image_jobs({"a", "b", "c", "d", "e", "f"}));

  EXPECT_TRUE(failures().isEmpty()) << host.log.join("\n");
  EXPECT_EQ(out.results().size(), 6);
  const QStringList waits = host.log.filter("遇到限流（ModelAccountIpmRateLimitExceeded）");
  EXPECT_EQ(waits.size(), 4) << "each wait is logged once";
  for (const QString& w : waits) {
    EXPECT_TRUE(
        QRegularExpression(
            "^\\[[1-6]/6\\] 遇到限流（ModelAccountIpmRateLimitExceeded），[0-9.]+ 秒后重试$")
            .match(w)
            .hasMatch())
        << w;
  }
  // Each attempt's waits double from 0.5 s, give or take a fifth.
  std::map<QString, int> tries;
  for (const QString& w : waits) {
    const int k = tries[w.section(' ', 0, 0)]++;
    const double s = w.section(QStringLiteral("，"), 1).section(' ', 0, 0).toDouble();
    EXPECT_TRUE(s >= 0.4 * (1 << k) - 0.05 && s <= 0.6 * (1 << k) + 0.05) << w;
  }
  EXPECT_EQ(host.log.last(), "全部完成");
}

TEST_F(ConcurrencyTest, AnAttemptGivesUpAfterFiveMinutesOfWaiting) {
  srv.on("POST", kImagesPath, ArkStandIn::json(429, rate_limited()));
  form.var_mode.set_text(MODE_IMAGE);
  form.var_concurrency.set_text("2");
  run(image_jobs({"a", "b"}));
  const QStringList f = failures();
  ASSERT_EQ(f.size(), 2) << host.log.join("\n");
  for (const QString& line : f) EXPECT_TRUE(line.contains("第1/1次失败：HTTP 429（")) << line;
  double total = 0;
  for (double s : sleeps) {
    EXPECT_LE(s, 30.0 * 1.2);
    total += s;
  }
  EXPECT_LE(total, 2 * 300.0);
  EXPECT_GE(total, 2 * 150.0) << "minutes of waiting, not seconds";

  // One at a time, a 429 fails the attempt at once, as it always has.
  host.log.clear();
  sleeps.clear();
  form.var_concurrency.set_text("1");
  run(image_jobs({"a"}));
  EXPECT_EQ(failures().size(), 1);
  EXPECT_TRUE(host.log.filter("遇到限流").isEmpty());
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(ConcurrencyTest, StopEndsEveryPollLoopAndStartsNothingNew) {
  srv.on("POST", kTasksPath, ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv.on("GET", std::string(kTasksPath) + "/cgt-1",
         ArkStandIn::json(200, R"({"id":"cgt-1","status":"running"})"));
  form.var_mode.set_text(MODE_VIDEO);
  form.var_model.set_text("seedance-1-5-pro-251215");
  form.var_concurrency.set_text("3");
  // Once each of the three lanes has slept in its poll loop, the user stops.
  // Counted by lane, not by sleeps: on a loaded machine one lane can poll
  // several times before another has created its task.
  std::mutex m;
  std::set<std::thread::id> lanes_polled;
  on_sleep = [this, &m, &lanes_polled](size_t) {
    std::lock_guard lock(m);
    lanes_polled.insert(std::this_thread::get_id());
    if (lanes_polled.size() == 3) engine->stop_event.set();
  };
  std::vector<Job> jobs;
  for (const char* p : {"a", "b", "c", "d", "e"}) jobs.push_back({p, {}});
  run(jobs);
  EXPECT_EQ(srv.requests_to(kTasksPath).size(), 3u) << "no new attempt after the stop";
  EXPECT_TRUE(failures().isEmpty()) << "a stop is no failure";
  const QStringList stops = host.log.filter("次已停止：");
  EXPECT_EQ(stops.size(), 3) << host.log.join("\n");
  for (const QString& line : stops) EXPECT_TRUE(line.endsWith("第1/1次已停止：用户停止")) << line;
  EXPECT_EQ(host.status(), "已停止");
  EXPECT_EQ(host.log.last(), "任务已停止（未开始 2 条）");
  // The journal's end line and the run's summary count the stops apart.
  const std::vector<Json> ends = test::journal_lines_of(out.path(), "end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["state"], "stopped");
  EXPECT_EQ(ends[0]["succeeded"], 0);
  EXPECT_EQ(ends[0]["failed"], 0);
  EXPECT_EQ(ends[0]["stopped"], 3);
  ASSERT_EQ(host.summaries.size(), 1u);
  EXPECT_EQ(host.summaries[0]["failed"], 0);
  EXPECT_EQ(host.summaries[0]["stopped"], 3);
}

TEST_F(ConcurrencyTest, AbandonWithSeveralInFlightLeavesNothingBehind) {
  srv.on("POST", kImagesPath,
         ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/slow.png") + R"("}]})"));
  auto gate = gated("GET", "/slow.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  form.var_mode.set_text(MODE_IMAGE);
  form.var_concurrency.set_text("4");
  host.jobs = [] { return image_jobs({"a", "b", "c", "d", "e", "f"}); };
  host.told(engine->start());
  gate->wait_arrivals(4);
  const auto t0 = std::chrono::steady_clock::now();
  engine->abandon();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  gate->open();
  EXPECT_TRUE(out.results().isEmpty()) << out.results().join(",");
}

TEST_F(ConcurrencyTest, PauseHoldsEveryPollLoopAndStartsNothing) {
  srv.on("POST", kTasksPath, ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv.on_sequence(
      "GET", std::string(kTasksPath) + "/cgt-1",
      {ArkStandIn::json(200, R"({"id":"cgt-1","status":"running"})"),
       ArkStandIn::json(200, R"({"id":"cgt-1","status":"running"})"),
       ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                 srv.url("/v.mp4") + R"("}})")});
  srv.on("GET", "/v.mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
  form.var_mode.set_text(MODE_VIDEO);
  form.var_model.set_text("seedance-1-5-pro-251215");
  form.var_concurrency.set_text("2");
  std::atomic<bool> paused{false};
  on_sleep = [this, &paused](size_t) {
    if (!paused.exchange(true))
      engine->pause_event.clear();  // the user pauses during the first wait
  };
  std::vector<Job> jobs;
  for (const char* p : {"a", "b", "c", "d"}) jobs.push_back({p, {}});
  host.jobs = [jobs] { return jobs; };
  host.told(engine->start());
  pump_until([&] { return paused.load(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const size_t polls = srv.requests_to(std::string(kTasksPath) + "/cgt-1").size();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(srv.requests_to(std::string(kTasksPath) + "/cgt-1").size(), polls)
      << "every poll loop holds";
  EXPECT_LE(srv.requests_to(kTasksPath).size(), 2u) << "nothing new starts while paused";
  engine->pause_event.set();
  finish_run(*engine, queue);
  EXPECT_EQ(srv.requests_to(kTasksPath).size(), 4u);
  EXPECT_TRUE(failures().isEmpty()) << host.log.join("\n");
  EXPECT_EQ(host.log.last(), "全部完成");
}

TEST_F(ConcurrencyTest, ACreationIsNeverSentAgainAfterATimeout) {
  // The request went out and may have made a task: no other format follows,
  // and a time-out is not a rate limit, so nothing is sent again.
  srv.on("POST", kTasksPath, srv.slow(4, ArkStandIn::json(200, R"({"id":"cgt-1"})")));
  form.var_mode.set_text(MODE_VIDEO);
  form.var_model.set_text("seedance-1-5-pro-251215");
  form.var_concurrency.set_text("2");
  std::vector<Job> jobs;
  for (const char* p : {"a", "b"}) jobs.push_back({p, {}});
  run(jobs);
  EXPECT_EQ(srv.requests_to(kTasksPath).size(), 2u);
  ASSERT_EQ(failures().size(), 2) << host.log.join("\n");
  for (const QString& f : failures())
    EXPECT_TRUE(f.contains("创建结果未知") && f.contains("网络等待超时")) << f;
  EXPECT_TRUE(host.log.filter("遇到限流").isEmpty());
}

TEST_F(ConcurrencyTest, TheServicesRetryAfterWins) {
  // "b" is held until "a" has begun its wait: a success in between would
  // rightly cut the wait short, and which came first would be up to the threads.
  auto b_gate = std::make_shared<Gate>();
  std::atomic<int> a_sent{0};
  srv.on("POST", kImagesPath, [&, b_gate](const httplib::Request& req, httplib::Response& res) {
    if (req.body.find("\"b\"") != std::string::npos) {
      b_gate->pass();
    } else if (a_sent++ == 0) {
      res.status = 429;
      res.set_header("Retry-After", "7");
      res.set_content(rate_limited(), "application/json");
      return;
    }
    ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})")(req, res);
  });
  srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  on_sleep = [b_gate](size_t) { b_gate->open(); };
  form.var_mode.set_text(MODE_IMAGE);
  form.var_concurrency.set_text("2");
  run(image_jobs({"a", "b"}));
  on_sleep = nullptr;
  EXPECT_TRUE(failures().isEmpty()) << host.log.join("\n");
  EXPECT_EQ(a_sent.load(), 2);
  EXPECT_EQ(logged_waits(), std::vector<double>{7.0});
  // One sleep of the service's length (a lane that starts after the 429 may
  // also wait its turn at the run's pace).
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 7.0), 1);
  EXPECT_EQ(host.log.filter("遇到限流（ModelAccountIpmRateLimitExceeded），7.0 秒后重试").size(),
            1);
}

// The wait itself, on the lane's clock: the service's Retry-After is waited
// out in full, whether or not another lane's request succeeds meanwhile.
TEST_F(ConcurrencyTest, ARetryAfterIsWaitedOutInFullWhateverTheOtherLanesMeet) {
  for (const bool other_succeeds : {false, true}) {
    SCOPED_TRACE(other_succeeds);
    sleeps.clear();
    host.log.clear();
    std::atomic<int> a_sent{0};
    auto b_gate = std::make_shared<Gate>();
    srv.on("POST", kImagesPath, [&, b_gate](const httplib::Request& req, httplib::Response& res) {
      if (req.body.find("\"b\"") != std::string::npos) {
        b_gate->pass();
        ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/b.png") + R"("}]})")(req, res);
      } else if (a_sent++ == 0) {
        // "b" is in flight (not waiting for a lane the 429 takes away) first.
        b_gate->wait_arrivals(1);
        res.status = 429;
        res.set_header("Retry-After", "20");
        res.set_content(rate_limited(), "application/json");
      } else {
        ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/a.png") + R"("}]})")(req, res);
      }
    });
    srv.on("GET", "/a.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
    srv.on("GET", "/b.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
    // A sleep moves the clock one second at most; during the first, "b" is
    // let through and its result fetched (it succeeded).
    time_step = 1;
    const size_t b_fetched = srv.requests_to("/b.png").size();
    on_sleep = [&, b_gate, b_fetched](size_t n) {
      if (n != 1) return;
      if (other_succeeds) {
        b_gate->open();
        for (int i = 0; i < 2000 && srv.requests_to("/b.png").size() == b_fetched; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    };
    form.var_mode.set_text(MODE_IMAGE);
    form.var_concurrency.set_text("2");
    host.jobs = [] { return image_jobs({"a", "b"}); };
    host.told(engine->start());
    if (!other_succeeds) {
      // "b" is held until "a" has waited its 20 seconds and been answered.
      pump_until([&] { return a_sent.load() >= 2; });
      b_gate->open();
    }
    finish_run(*engine, queue);
    EXPECT_TRUE(failures().isEmpty()) << host.log.join("\n");
    EXPECT_EQ(a_sent.load(), 2);
    double waited = 0;
    for (double s : sleeps) waited += std::min(s, 1.0);
    EXPECT_GE(waited, 20.0) << "the service's length, on the lane's clock";
    EXPECT_EQ(host.log.filter("遇到限流（ModelAccountIpmRateLimitExceeded），20.0 秒后重试").size(),
              1);
    time_step = 1e18;
    on_sleep = nullptr;
  }
}

// "Retry-After: 0" (or a word that is no number of seconds) must not turn the
// waits into a stream of requests: every wait is at least the floor, and an
// attempt tries a bounded number of times.
TEST_F(ConcurrencyTest, ARetryAfterOfZeroDoesNotHammerTheService) {
  for (const char* header : {"0", "0x10"}) {
    sleeps.clear();
    srv.on("POST", kImagesPath, [header](const httplib::Request&, httplib::Response& res) {
      res.status = 429;
      res.set_header("Retry-After", header);
      res.set_content(rate_limited(), "application/json");
    });
    const size_t before = srv.requests_to(kImagesPath).size();
    form.var_mode.set_text(MODE_IMAGE);
    form.var_concurrency.set_text("2");
    run(image_jobs({"a", "b"}));
    EXPECT_EQ(failures().size(), 2) << header;
    const size_t sent = srv.requests_to(kImagesPath).size() - before;
    EXPECT_LE(sent, 2u * 31u) << header << ": tries per attempt are capped";
    const std::vector<double> waits = logged_waits();
    ASSERT_FALSE(waits.empty());
    for (double s : waits) EXPECT_GE(s, 0.5) << header;
    for (double s : waits)
      EXPECT_LE(s, 30.0 * 1.2) << header << ": not read as 16 s, nor as anything";
    EXPECT_LT(waits.front(), 1.0) << header << ": the back-off's own first wait";
    EXPECT_GT(*std::max_element(waits.begin(), waits.end()), 8.0) << header << ": and it grows";
    host.log.clear();
  }
}
