// Closing the window while a run downloads, while a video task is polled and
// while a probe waits: again and again, no crash, quick, nothing left behind.
#include "support/app_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// Each test sets up its server answers once, then for kRounds rounds builds a window, starts work,
// waits for a sign that the work is under way and ends in close_in_time(). The server outlives the
// windows, so its request record carries over between rounds.
class ShutdownTest : public AppFixture {
 protected:
  void close_in_time() {
    QElapsedTimer t;
    t.start();
    app->close();
    // Destroying the window falls inside the timed span, so a teardown that blocks on unfinished
    // work counts against the 1000 ms.
    app.reset();
    EXPECT_LT(t.elapsed(), 1000);
    const QStringList left = TempDir::result_files(work.file("output"));
    EXPECT_TRUE(left.isEmpty()) << left.join(",").toStdString();
  }
};

constexpr int kRounds = 50;

}  // namespace

TEST_F(ShutdownTest, MidDownload) {
  write_settings({{"mode", "图片生成"}});
  srv->on("POST", "/api/v3/images/generations",
          ArkStandIn::json(200, R"({"data":[{"url":")" + srv->url("/big.png") + R"("}]})"));
  srv->on("GET", "/big.png",
          srv->stall_mid_body(std::string(100000, 'x'), 50000000, 30, "image/png"));
  for (int round = 0; round < kRounds; ++round) {
    // Earlier rounds' requests are still counted, so only growth past this number proves that this
    // round's download has begun.
    const size_t before = srv->requests_to("/big.png").size();
    make_app();
    type("ent_key", kTestKey);
    press_start();
    ASSERT_TRUE(wait_for([&] { return srv->requests_to("/big.png").size() > before; }, 10000));
    close_in_time();
  }
}

TEST_F(ShutdownTest, MidPoll) {
  write_settings({{"mode", "视频生成"}});
  srv->on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  // The status stays "running", so the task cannot finish before the close.
  srv->on("GET", "/api/v3/contents/generations/tasks/cgt-1",
          ArkStandIn::json(200, R"({"status":"running"})"));
  for (int round = 0; round < kRounds; ++round) {
    make_app();
    type("ent_key", kTestKey);
    press_start();
    // Close at varying moments: in the query, or in the sleep between queries.
    ASSERT_TRUE(wait_for([&] { return log_text().contains("状态：running"); }, 10000));
    // Gives 0, 7, 14, 21 or 28 ms; round 8 waits 3 * 7 = 21.
    QTest::qWait(round % 5 * 7);
    close_in_time();
  }
}

TEST_F(ShutdownTest, MidProbe) {
  write_settings({{"show_advanced", true}});
  // The delayed answer keeps the probe waiting when the window closes.
  srv->on("GET", "/api/v3/models", srv->slow(30, ArkStandIn::json(200, "{}")));
  for (int round = 0; round < kRounds; ++round) {
    const size_t before = srv->requests_to("/api/v3/models").size();
    make_app();
    type("ent_key", kTestKey);
    click("刷新可用方案");
    ASSERT_TRUE(
        wait_for([&] { return srv->requests_to("/api/v3/models").size() > before; }, 10000));
    close_in_time();
  }
}
