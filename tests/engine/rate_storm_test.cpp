// A storm of 429s at 32 lanes: a stand-in that refuses every request for a
// minute, then lets ten through in any five seconds and refuses the rest,
// naming its wait in each of the ways a service may. Every attempt must get through in the end, the
// requests the storm costs stay few, and each attempt waits at least what it was told. The run's
// clock is real time twenty times faster, shared by the lanes and the stand-in, so the gaps the
// stand-in sees are on the engine's own clock.
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "support/engine_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

constexpr double kSpeed = 40;
constexpr int kLanes = 32;
constexpr int kAttempts = 64;
constexpr size_t kPerWindow = 10;
constexpr double kWindowS = 5;
constexpr double kStormS = 60;  // at first, every request is refused

class FastClock {
 public:
  double now() const {
    return kSpeed *
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// One request as the stand-in saw it.
struct Sent {
  double at;
  bool limited;
  double least;  // the wait its 429 asked for, else 0
};

std::string http_date(qint64 secs) {
  return QLocale::c()
      .toString(QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc()),
                QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
      .toStdString();
}

class RateStormTest : public EngineFixture {
 protected:
  FastClock clock;
  EngineOptions options() override {
    EngineOptions o = EngineFixture::options();
    o.clock = [this] { return clock.now(); };
    // Real sleeps of a quarter second of the clock at most: a wait is many
    // of them, and what the other lanes do meanwhile can end it.
    o.sleep = [](double s) {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(s, 0.25) / kSpeed));
    };
    return o;
  }
};

}  // namespace

TEST_F(RateStormTest, EveryAttemptGetsThroughAtTheRunsPaceAndWaitsWhatItIsTold) {
  struct Case {
    const char* what;
    // Sets the 429's headers; the least wait it asks for.
    std::function<double(httplib::Response&, double now)> refuse;
  };
  const qint64 epoch = QDateTime::currentSecsSinceEpoch();
  const std::vector<Case> cases{
      {"no Retry-After", [](httplib::Response&, double) { return 0.0; }},
      {"Retry-After: 0",
       [](httplib::Response& res, double) {
         res.set_header("Retry-After", "0");
         return 0.0;
       }},
      {"Retry-After: 7 while other lanes get through",
       [](httplib::Response& res, double) {
         res.set_header("Retry-After", "7");
         return 7.0;
       }},
      {"Retry-After: a date 7 s ahead of the answer's own",
       [epoch](httplib::Response& res, double now) {
         const qint64 at = epoch + static_cast<qint64>(now);
         res.set_header("Date", http_date(at));
         res.set_header("Retry-After", http_date(at + 7));
         return 7.0;
       }},
  };
  srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  form.var_mode.set_text(MODE_IMAGE);
  form.var_concurrency.set_text(QString::number(kLanes));
  std::vector<Job> jobs;
  for (int i = 0; i < kAttempts; ++i) jobs.push_back({QStringLiteral("p%1").arg(i), {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mutex m;
    std::deque<double> passed;  // let through within the window
    std::map<std::string, std::vector<Sent>> by_prompt;
    size_t posts = 0;
    const double storm_ends = clock.now() + kStormS;
    srv.on("POST", kImagesPath, [&](const httplib::Request& req, httplib::Response& res) {
      const std::string prompt = Json::parse(req.body).value("prompt", "");
      std::unique_lock lock(m);
      const double now = clock.now();
      ++posts;
      while (!passed.empty() && passed.front() <= now - kWindowS) passed.pop_front();
      const bool limited = now < storm_ends || passed.size() >= kPerWindow;
      if (!limited) passed.push_back(now);
      if (!limited) {
        by_prompt[prompt].push_back({now, false, 0});
        lock.unlock();
        ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})")(req,
                                                                                           res);
        return;
      }
      res.status = 429;
      by_prompt[prompt].push_back({now, true, c.refuse(res, now)});
      res.set_content(
          R"({"error":{"code":"ModelAccountIpmRateLimitExceeded","message":"Request id: 1","type":"TooManyRequests"}})",
          "application/json");
    });
    host.log.clear();
    TempDir folder;
    form.var_outdir.set_text(folder.path());
    run(jobs);

    const std::lock_guard lock(m);
    EXPECT_TRUE(host.log.filter("次失败：").isEmpty()) << host.log.filter("次失败：").join("\n");
    EXPECT_EQ(folder.results().size(), kAttempts);
    EXPECT_EQ(by_prompt.size(), static_cast<size_t>(kAttempts));
    // The storm's cost: without a pace shared by the lanes each of the 32
    // sends again on its own back-off, well over 300 requests.
    EXPECT_LE(posts, 3u * kAttempts) << "requests for " << kAttempts << " attempts";
    int limited = 0;
    for (const auto& [prompt, sent] : by_prompt) {
      ASSERT_FALSE(sent.empty());
      EXPECT_FALSE(sent.back().limited) << prompt << " got through in the end";
      for (size_t i = 1; i < sent.size(); ++i) {
        ASSERT_TRUE(sent[i - 1].limited);
        ++limited;
        // The service's wait, never less than the back-off's floor.
        const double least = std::max(0.5, sent[i - 1].least);
        EXPECT_GE(sent[i].at - sent[i - 1].at, least) << prompt << ", try " << i + 1;
      }
    }
    EXPECT_GE(limited, kLanes) << "a storm it was";
  }
}
