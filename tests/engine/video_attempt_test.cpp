/*
 * Drives video generation from start to journal against a local HTTP server and a clock that moves
 * when the engine sleeps. A test scripts the creation answer and the sequence of status answers,
 * calls run, then compares the log, the recorded sleeps, the requests received and the files left
 * on disk. Minutes or hours of polling therefore pass without waiting, and the number and length
 * of the sleeps can be checked exactly. Stops and pauses are injected from a hook inside the
 * sleep, which puts them at a known point between two status queries. The fixture's state carries
 * over between runs within one test, so tests that loop over rows reset what they compare.
 */
#include <QFileInfo>
#include <QRegularExpression>
#include <mutex>

#include "support/engine_fixture.h"
#include "support/journal_lines.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

std::string task_path(const std::string& id) {
  return std::string(kTasksPath) + "/" + id;
}

// The id in the body is "cgt-1" whichever task is asked about; tests with several tasks tell them
// apart by path. Without a url there is no "content" at all, which is how a success without a link
// is made.
std::string status_body(const std::string& status, const std::string& url = {}) {
  Json j = {{"id", "cgt-1"}, {"model", "doubao-seedance-1-5-pro-251215"}, {"status", status}};
  if (!url.empty()) j["content"] = {{"video_url", url}};
  return j.dump();
}

// A fake clock: sleeping advances it at once and can run a hook of the test.
class VideoAttemptTest : public EngineFixture {
 protected:
  // Guards t and sleeps while a run is going on. Tests read both without it once run has returned.
  std::mutex m;
  double t = 0;
  std::vector<double> sleeps;
  std::function<void(int)> on_sleep;  // called with the 1-based number of the sleep
  // Threads a hook starts to release a pause. A std::thread destroyed while still joinable ends
  // the process, so each must be joined before the fixture goes.
  std::vector<std::thread> helpers;

  EngineOptions options() override {
    EngineOptions o = EngineFixture::options();
    o.clock = [this] {
      std::lock_guard lock(m);
      return t;
    };
    o.sleep = [this](double s) {
      int n;
      {
        std::lock_guard lock(m);
        sleeps.push_back(s);
        t += s;
        // Numbered while the lock is held, so that n belongs to the sleep just recorded. Clearing
        // sleeps between rows starts the numbering at 1 again.
        n = static_cast<int>(sleeps.size());
      }
      // Called after the lock is released: a hook may take m itself to move the clock, and
      // std::mutex cannot be locked twice by one thread.
      if (on_sleep) on_sleep(n);
    };
    return o;
  }
  void SetUp() override {
    EngineFixture::SetUp();
    form.var_mode.set_text(MODE_VIDEO);
    form.var_model.set_text("seedance-1-5-pro-251215");
    srv.on("GET", "/v.mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
  }
  // The helpers touch the engine's events, so they are joined before the base fixture takes down
  // what they use.
  void TearDown() override {
    for (auto& h : helpers) h.join();
    EngineFixture::TearDown();
  }
  // The id is pasted into the JSON text as it is, so it must need no escaping. The test with line
  // breaks in its id writes its own body instead.
  void create_answers(const std::string& id) {
    srv.on("POST", kTasksPath, ArkStandIn::json(200, R"({"id":")" + id + R"("})"));
  }
  // Bodies are served in order and the last one is repeated: a single "running" is enough for a
  // test that polls until the time limit.
  void statuses_then(std::vector<std::string> bodies, const std::string& id = "cgt-1") {
    std::vector<ArkStandIn::Handler> seq;
    for (auto& b : bodies) seq.push_back(ArkStandIn::json(200, b));
    srv.on_sequence("GET", task_path(id), seq);
  }
  static Job t2v(const char* prompt) { return {QString::fromUtf8(prompt), {}}; }
  // Stopped attempts are logged as "次已停止：" and so do not match. An empty result means that nothing
  // failed, not that everything finished.
  QStringList failures() const {
    QStringList out;
    for (const auto& l : host.log) {
      if (l.contains("次失败：")) out << l;
    }
    return out;
  }
};

}  // namespace

TEST_F(VideoAttemptTest, StatusLinesOnChangeThenDownload) {
  create_answers("cgt-1");
  statuses_then({status_body("queued"), status_body("running"), status_body("running"),
                 status_body("succeeded", srv.url("/v.mp4"))});
  run({t2v("日落")});
  EXPECT_EQ(
      host.log.mid(2),
      (QStringList{
          "[1/1] 第1/1次提交视频任务...", "[1/1] 已创建 task_id=cgt-1",
          "[1/1] task cgt-1 状态：queued（排队中）", "[1/1] task cgt-1 状态：running（生成中）",
          "[1/1] task cgt-1 状态：succeeded（已完成）",
          "[1/1] 视频完成：" + out.path() + "/video_001_01_cgt-1.mp4", "本次用量：无", "全部完成"}))
      << "a task that reports no usage is not given one";
  EXPECT_EQ(host.videos, QStringList{out.path() + "/video_001_01_cgt-1.mp4"});
  EXPECT_EQ(TempDir::read(out.file("video_001_01_cgt-1.mp4")).toStdString(), kMp4);
  // Four queries have three gaps between them. The second "running" costs a sleep like the others
  // but adds no status line, since the status did not change.
  EXPECT_EQ(sleeps, (std::vector<double>{5, 5, 5}))
      << "no sleep before the first query or after the last";
  EXPECT_EQ(srv.requests_to(task_path("cgt-1")).size(), 4u);

  // The request went out in format A, with the tab's values.
  const Json a = bodies(kTasksPath).at(0);
  EXPECT_EQ(a["model"], "seedance-1-5-pro-251215");
  EXPECT_EQ(a["content"], Json::parse(R"([{"type":"text","text":"日落"}])"));
  // Length and shape are sent twice: as text inside "parameters", and again at the top level,
  // where the duration is a number.
  EXPECT_EQ(a["parameters"],
            Json::parse(
                R"({"duration":"5","aspect_ratio":"16:9","resolution":"720p","watermark":false})"));
  EXPECT_EQ(a["duration"], 5);
  EXPECT_EQ(a["ratio"], "16:9");
}

TEST_F(VideoAttemptTest, SuccessWithoutLinkKeepsPolling) {
  create_answers("cgt-1");
  // "succeeded" is not taken as the end until it brings a video_url. The status stays the same
  // over the three queries, hence a single status line.
  statuses_then({status_body("succeeded"), status_body("succeeded"),
                 status_body("succeeded", srv.url("/v.mp4"))});
  run({t2v("p")});
  EXPECT_EQ(srv.requests_to(task_path("cgt-1")).size(), 3u);
  EXPECT_EQ(host.videos.size(), 1);
  EXPECT_EQ(host.log.filter("状态：").size(), 1);
}

TEST_F(VideoAttemptTest, PollIntervalAndTimeLimitBounds) {
  struct Row {
    const char* poll;
    const char* timeout_min;
    double interval;
    int limit;
  };
  // Floors, a plain value, and caps of an hour and 48 hours (no overflow).
  const std::vector<Row> rows = {{"1", "0", 2, 60},
                                 {"0", "1", 2, 60},
                                 {"7", "15", 7, 900},
                                 {"10000000000", "10000000000", 3600, 172800},
                                 {"9223372036854775807", "9223372036854775807", 3600, 172800}};
  create_answers("cgt-1");
  statuses_then({status_body("running")});
  for (const auto& row : rows) {
    host.log.clear();
    sleeps.clear();
    // Each row starts at zero so that t can be compared with the limit directly; the sleeps are
    // cleared because front() must be this row's first.
    t = 0;
    form.var_video_poll_sec.set_text(row.poll);
    form.var_video_timeout_min.set_text(row.timeout_min);
    run({t2v("p")});
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps.front(), row.interval) << row.poll;
    EXPECT_EQ(
        failures(),
        QStringList{QStringLiteral("[1/1] 第1/1次失败：视频任务超时（>%1s）").arg(row.limit)});
    // The limit passes on the pass whose elapsed time first exceeds it.
    EXPECT_GT(t, row.limit);
    // With 2 s and 60 s, thirty sleeps bring the clock to 60, which is not yet over the limit; the
    // next makes 62 and ends the attempt. The bound leaves room for one further pass, up to 64,
    // and no more.
    EXPECT_LE(t - row.interval, row.limit + row.interval);
  }
}

// Server text in log lines: cut to a sane length, never a line of its own.
TEST_F(VideoAttemptTest, HostileTaskIdsAndStatuses) {
  // 250 lies between the two limits: longer than the 200 characters a log line shows, yet short
  // enough to be accepted as an id. The query must still use it whole, or the status route below
  // would not match.
  const std::string long_id(250, 'a');
  create_answers(long_id);
  // A status the engine does not know counts as still in progress: polling goes on and reaches the
  // success that follows.
  const std::string huge_status(1 << 20, 'r');
  statuses_then({status_body(huge_status), status_body("succeeded", srv.url("/v.mp4"))}, long_id);
  run({t2v("p")});
  EXPECT_TRUE(host.log.contains("[1/1] 已创建 task_id=" + QString(200, 'a') + "…"))
      << host.log.join("\n");
  const QStringList status_lines = host.log.filter("状态：");
  ASSERT_EQ(status_lines.size(), 2);
  EXPECT_EQ(status_lines[0],
            "[1/1] task " + QString(200, 'a') + "… 状态：" + QString(200, 'r') + "…");
  EXPECT_EQ(host.videos.size(), 1) << host.log.join("\n").left(3000);

  // Over 256 characters is not an id.
  host.log.clear();
  create_answers(std::string(300, 'b'));
  run({t2v("p")});
  ASSERT_EQ(failures().size(), 1);
  EXPECT_TRUE(failures()[0].startsWith(
      "[1/1] 第1/1次失败：创建视频任务失败（3种请求格式均未通过）：已创建但未识别到 task_id"))
      << failures()[0];

  // An id that tries to write a line of its own.
  host.log.clear();
  srv.on(
      "POST", kTasksPath,
      ArkStandIn::json(200, R"({"id":"cgt-2\n[08:00:00] [1/1] 视频完成：fake.mp4\r\n全部完成"})"));
  // The creation body is a raw literal, so its \n reaches the engine as a JSON escape. Here the
  // literal is an ordinary one with real line breaks: the id as it reads after parsing, and the
  // path the query has to arrive at.
  srv.on("GET", task_path("cgt-2\n[08:00:00] [1/1] 视频完成：fake.mp4\r\n全部完成"),
         ArkStandIn::json(200, status_body("succeeded", srv.url("/v.mp4"))));
  run({t2v("p")});
  for (const QString& line : host.log)
    EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line;
  // Each line break character becomes one space, so \r\n leaves two spaces before the last words.
  EXPECT_TRUE(
      host.log.contains("[1/1] 已创建 task_id=cgt-2 [08:00:00] [1/1] 视频完成：fake.mp4  全部完成"))
      << host.log.join("|");
}

// Counts beyond 32 bits are counted and printed as they are.
TEST_F(VideoAttemptTest, CountsAreSixtyFourBit) {
  create_answers("cgt-1");
  statuses_then({status_body("running")});
  // 2^32 + 1: cut to 32 bits it would be 1, and the log would read 第1/1次. The stop at the first
  // sleep keeps the run to a single repetition.
  form.var_count.set_text("4294967297");
  on_sleep = [this](int) { engine->stop_event.set(); };
  run({t2v("p")});
  EXPECT_TRUE(failures().isEmpty()) << "a stop is no failure";
  EXPECT_TRUE(host.log.contains("[1/1] 第1/4294967297次已停止：用户停止")) << host.log.join("\n");
  EXPECT_TRUE(host.log.contains(
      "开始任务：模式=视频生成，模型=视频生成（推荐质量），共 1 条，每条 4294967297 次"))
      << host.log.join("\n");
}

TEST_F(VideoAttemptTest, FailureStatusesEndTheAttemptAtOnce) {
  for (const char* status : {"failed", "expired", "cancelled"}) {
    host.log.clear();
    sleeps.clear();
    create_answers("cgt-1");
    // The body tempts twice: with a 1000-character message that must stay out of the log line, and
    // with a working video link that must not be fetched because the status is a failure.
    std::string body = R"({"id":"cgt-1","status":")" + std::string(status) +
                       R"(","error":{"code":"OutputVideoSensitiveContentDetected","message":")" +
                       std::string(1000, 'x') + R"("},"content":{"video_url":")" +
                       srv.url("/v.mp4") + R"("}})";
    statuses_then({status_body("running"), body});
    run({t2v("p")});
    const QStringList f = failures();
    ASSERT_EQ(f.size(), 1) << status;
    // The task's answer stays in the journal; the log says what it means.
    EXPECT_EQ(f[0],
              "[1/1] 第1/1次失败：视频任务失败（OutputVideoSensitiveContentDetected）："
              "生成的结果被判定为敏感内容，可换个提示词或重试");
    EXPECT_EQ(sleeps.size(), 1u) << status;
    EXPECT_TRUE(out.results().isEmpty()) << "a failed task's link is not downloaded";
    EXPECT_EQ(host.log.last(), "全部完成");
  }
}

TEST_F(VideoAttemptTest, AFailedQueryIsNotRetried) {
  create_answers("cgt-1");
  // Both repetitions get the same task id and share this sequence. The first sees "running" and
  // then 502; the second finds the sequence used up and gets 502 at its first query.
  srv.on_sequence("GET", task_path("cgt-1"),
                  {ArkStandIn::json(200, status_body("running")),
                   ArkStandIn::bytes(502, "bad gateway", "text/plain")});
  form.var_count.set_text("2");
  run({t2v("p")});
  EXPECT_EQ(failures(),
            (QStringList{"[1/1] 第1/2次失败：HTTP 502：服务繁忙或内部错误，可稍后点“重试失败项”"
                         "（应答：bad gateway）",
                         "[1/1] 第2/2次失败：HTTP 502：服务繁忙或内部错误，可稍后点“重试失败项”"
                         "（应答：bad gateway）"}));
  EXPECT_EQ(srv.requests_to(kTasksPath).size(), 2u) << "each repetition creates its own task";
  EXPECT_EQ(host.progress_text(), "2 / 2");
}

TEST_F(VideoAttemptTest, StopDuringTheSleep) {
  create_answers("cgt-1");
  statuses_then({status_body("running")});
  on_sleep = [this](int) { engine->stop_event.set(); };
  run({t2v("a"), t2v("b")});
  EXPECT_TRUE(failures().isEmpty()) << "a stop is no failure";
  EXPECT_TRUE(host.log.contains("[1/2] 第1/1次已停止：用户停止")) << host.log.join("\n");
  // The stop is noticed on waking, before another query goes out. The second job never gets as far
  // as a creation, which is the one item the last log line counts as not started.
  EXPECT_EQ(srv.requests_to(task_path("cgt-1")).size(), 1u);
  EXPECT_EQ(srv.requests_to(kTasksPath).size(), 1u);
  EXPECT_EQ(host.status(), "已停止");
  EXPECT_EQ(host.log.last(), "任务已停止（未开始 1 条）");
}

TEST_F(VideoAttemptTest, StopWhilePausedInThePollLoop) {
  struct Row {
    std::string second_answer;
    QString failure;  // empty: success
  };
  // What the query after the pause answers decides the outcome, although the stop is already set:
  // a finished video is still fetched, a failure is reported as one, and a task still running ends
  // as stopped.
  const std::vector<Row> rows = {
      {status_body("succeeded", srv.url("/v.mp4")), ""},
      {status_body("failed"), "失败：视频任务失败："},
      {status_body("running"), "已停止：用户停止"},
  };
  for (const auto& row : rows) {
    host.log.clear();
    host.videos.clear();
    sleeps.clear();
    t = 0;
    // The server's request list grows over the rows, so each row counts from where the last one
    // ended.
    const size_t before = srv.requests_to(task_path("cgt-1")).size();
    create_answers("cgt-1");
    statuses_then({status_body("running"), row.second_answer, status_body("running")});
    on_sleep = [this](int n) {
      if (n != 1) return;
      engine->pause_event.clear();
      helpers.emplace_back([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Stop is set before the pause is lifted. The other way round the engine could wake, see
        // no stop and carry on polling.
        engine->stop_event.set();
        engine->pause_event.set();
      });
    };
    run({t2v("p")});
    for (auto& h : helpers) h.join();
    // Joined threads must leave the list: TearDown joins whatever is in it, and joining a thread
    // twice throws.
    helpers.clear();
    EXPECT_EQ(srv.requests_to(task_path("cgt-1")).size() - before, 2u)
        << "one more query after the release";
    if (row.failure.isEmpty()) {
      EXPECT_TRUE(failures().isEmpty());
      EXPECT_EQ(host.videos.size(), 1);
    } else {
      const QStringList lines = host.log.filter("[1/1] 第1/1次" + row.failure);
      ASSERT_EQ(lines.size(), 1) << host.log.join("\n");
      EXPECT_EQ(failures().size(), row.failure.startsWith("失败") ? 1 : 0);
    }
    // The run ends as stopped even when its one video succeeded. No count of items not started
    // follows, since the only job had begun.
    EXPECT_EQ(host.log.last(), "任务已停止");
  }
}

TEST_F(VideoAttemptTest, PauseLongerThanTheLimit) {
  create_answers("cgt-1");
  statuses_then({status_body("running")});
  on_sleep = [this](int n) {
    if (n != 1) return;
    engine->pause_event.clear();
    {
      std::lock_guard lock(m);
      t += 5000;  // the pause lasts far beyond the limit
    }
    helpers.emplace_back([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      engine->pause_event.set();
    });
  };
  run({t2v("p")});
  // The clock reads 5005 after the first sleep, far over 900, and the task is still asked once
  // more before the timeout is declared.
  EXPECT_EQ(srv.requests_to(task_path("cgt-1")).size(), 2u);
  EXPECT_EQ(failures(), QStringList{"[1/1] 第1/1次失败：视频任务超时（>900s）"});
  EXPECT_EQ(host.log.last(), "全部完成");
}

TEST_F(VideoAttemptTest, AdvancedJsonArrayIsRefusedBeforeSubmitting) {
  // An empty array is valid JSON, so parsing alone would let it through; the refusal comes from
  // its not being an object, and no request is sent.
  form.var_video_extra_json.set_text("[]");
  run({t2v("p")});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "高级 JSON 必须是对象（{...}）");
  EXPECT_TRUE(failures().isEmpty());
  EXPECT_TRUE(host.log.filter("提交视频任务").isEmpty());
  EXPECT_TRUE(srv.requests().empty());
}

TEST_F(VideoAttemptTest, BadNumberAfterCreationAndCreationFailure) {
  create_answers("cgt-1");
  // The interval is read only once the task exists, so the attempt fails with the task id already
  // in the log.
  form.var_video_poll_sec.set_text("abc");
  run({t2v("p")});
  ASSERT_EQ(failures().size(), 1);
  EXPECT_TRUE(failures()[0].contains("轮询间隔")) << failures()[0];
  EXPECT_TRUE(host.log.contains("[1/1] 已创建 task_id=cgt-1"));

  host.log.clear();
  // The interval is still "abc" here, but creation fails first and its error is the one reported.
  srv.on("POST", kTasksPath, ArkStandIn::bytes(200, "not json", "text/plain"));
  run({t2v("p")});
  EXPECT_EQ(
      failures(),
      QStringList{
          "[1/1] 第1/1次失败：创建视频任务失败（3种请求格式均未通过）：响应不是 JSON：not json"});
}

TEST_F(VideoAttemptTest, BrokenDownloadLeavesNothing) {
  create_answers("cgt-1");
  srv.on("GET", "/cut.mp4", ArkStandIn::cut_short(std::string(5000, 'v'), 100000, "video/mp4"));
  statuses_then({status_body("succeeded", srv.url("/cut.mp4"))});
  run({t2v("p")});
  ASSERT_EQ(failures().size(), 1);
  // The part already received may not stay in the output folder under a result's name, and the
  // host is not told of a video.
  EXPECT_TRUE(out.results().isEmpty()) << out.results().join(",").toStdString();
  EXPECT_TRUE(host.videos.isEmpty());
}

TEST_F(VideoAttemptTest, TextAndImageJobsEndToEnd) {
  // Each creation gets its own id, each task its own three-step history.
  std::atomic<int> created{0};
  srv.on("POST", kTasksPath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"id":"cgt-)" + std::to_string(++created) + R"("})", "application/json");
  });
  for (int k = 1; k <= 3; ++k) {
    statuses_then({status_body("queued"), status_body("running"),
                   status_body("succeeded", srv.url("/v.mp4"))},
                  "cgt-" + std::to_string(k));
  }
  run({t2v("一"), t2v("二"), {"三", QStringLiteral("https://img/first.png").toUtf8()}});
  // Job number, repetition, task id. The status bodies all say "cgt-1", so the id in the name has
  // to come from the creation answer. Numbers and ids agree as long as the jobs create their tasks
  // in order.
  EXPECT_EQ(out.results(), (QStringList{"video_001_01_cgt-1.mp4", "video_002_01_cgt-2.mp4",
                                        "video_003_01_cgt-3.mp4"}));
  EXPECT_EQ(host.videos.size(), 3);
  EXPECT_EQ(host.progress_text(), "3 / 3");
  EXPECT_EQ(host.status(), "完成");
  const auto sent = bodies(kTasksPath);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["content"].size(), 1u);
  // The text comes first in "content", the image second, its web address passed on unchanged.
  EXPECT_EQ(sent[2]["content"][1],
            Json::parse(R"({"type":"image_url","image_url":{"url":"https://img/first.png"}})"));
}

// Waited out at several lanes, a 429 is answered by the same request again,
// never by the next format (which might then be taken as well).
TEST_F(VideoAttemptTest, ARateLimitedCreationSendsTheSameFormatAgain) {
  form.var_concurrency.set_text("2");
  std::atomic<int> a_sent{0};
  const auto limited =
      ArkStandIn::json(429, R"({"error":{"code":"ModelAccountIpmRateLimitExceeded"}})");
  const auto created = ArkStandIn::json(200, R"({"id":"cgt-1"})");
  srv.on("POST", kTasksPath, [&](const httplib::Request& req, httplib::Response& res) {
    // The quotes matter: they match the prompt as a whole JSON string, not any letter a in the
    // body. For job "b" the && below stops early and the counter stays put, so the 429 goes to the
    // first request of "a" whichever lane is quicker.
    const bool a = req.body.find("\"a\"") != std::string::npos;
    (a && a_sent++ == 0 ? limited : created)(req, res);
  });
  statuses_then({status_body("succeeded", srv.url("/v.mp4"))});
  run({t2v("a"), t2v("b")});
  EXPECT_TRUE(failures().isEmpty()) << host.log.join("\n").toStdString();
  std::vector<Json> sent;
  for (const Json& body : bodies(kTasksPath))
    if (body.dump().find("\"a\"") != std::string::npos) sent.push_back(body);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], sent[1]);
  EXPECT_TRUE(sent[0].contains("content")) << sent[0].dump();
}

// The billed tokens come with the finished task: recorded with their
// estimated cost (audio is the dearer price) and summed for the run.
TEST_F(VideoAttemptTest, TheTokensOfAFinishedTaskAreRecordedAndPriced) {
  form.var_video_audio.set_flag(true);
  create_answers("cgt-1");
  Json done = Json::parse(status_body("succeeded", srv.url("/v.mp4")));
  done["usage"] = {{"completion_tokens", 108000}, {"total_tokens", 108000}};
  statuses_then({status_body("running"), done.dump()});
  run({t2v("一")});
  ASSERT_EQ(out.results(), QStringList{"video_001_01_cgt-1.mp4"}) << host.log.join("\n");
  QFile journal(out.file(kJournalFileName));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  std::optional<Json> attempt;
  for (const QByteArray& line : journal.readAll().split('\n')) {
    // Filtered before parsing: the piece after the file's last newline is empty and would make
    // parse throw. If there were several attempts, the last would be kept.
    if (line.contains("\"type\":\"attempt\"")) attempt = Json::parse(line.toStdString());
  }
  ASSERT_TRUE(attempt);
  EXPECT_EQ((*attempt)["usage"], Json({{"video_tokens", 108000}}));
  // 108000 × 2.4 / 1000000 = 0.2592. The journal keeps the full figure; the log's summary rounds
  // it to 0.26.
  EXPECT_DOUBLE_EQ((*attempt)["cost"].get<double>(), 0.2592) << "2.4 USD a million, with audio";
  EXPECT_TRUE(host.log.contains(
      QStringLiteral("本次用量：视频 108000 tokens；估算费用约 0.26 USD（估算）")))
      << host.log.join("\n");
}

// The offline tier: the task asks for it with the form's time limit, is
// polled once a minute, and its journal lines say which tier it is (so that
// a recovery days later still looks for it), priced at half.
TEST_F(VideoAttemptTest, TheOfflineTierIsAskedForPolledOnceAMinuteAndMarked) {
  form.var_video_flex.set_flag(true);
  form.var_video_flex_hours.set_text("24");
  create_answers("cgt-1");
  Json done = Json::parse(status_body("succeeded", srv.url("/v.mp4")));
  done["usage"] = {{"completion_tokens", 108000}};
  statuses_then({status_body("queued"), status_body("running"), done.dump()});
  run({t2v("一")});
  ASSERT_EQ(out.results(), QStringList{"video_001_01_cgt-1.mp4"}) << host.log.join("\n");
  const std::vector<Json> sent = bodies(kTasksPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["service_tier"], "flex");
  EXPECT_EQ(sent[0]["execution_expires_after"], 24 * 3600);
  // Three answers, two gaps, a minute each; the online tier's 5 s does not apply.
  EXPECT_EQ(sleeps, (std::vector<double>{60, 60}));
  EXPECT_TRUE(host.log.contains("[1/1] 已创建 task_id=cgt-1（离线生成）")) << host.log.join("\n");
  // The task line, on disk at creation.
  std::optional<Json> task_line;
  for (const QByteArray& line : TempDir::read(out.file(kJournalFileName)).split('\n')) {
    if (line.contains(R"("type":"task")")) task_line = Json::parse(line.toStdString());
  }
  ASSERT_TRUE(task_line);
  EXPECT_EQ((*task_line)["service_tier"], "flex");
  EXPECT_EQ((*task_line)["execution_expires_after"], 24 * 3600);
  const std::vector<Json> attempts = journal_attempts(out.path());
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0]["inputs"]["service_tier"], "flex");
  EXPECT_EQ(attempts[0]["inputs"]["execution_expires_after"], 24 * 3600);
  // 108000 × 0.6 / 1000000. The sound is off, so the half is taken of 1.2, not of 2.4.
  EXPECT_DOUBLE_EQ(attempts[0]["cost"].get<double>(), 0.0648) << "0.6 USD a million offline";

  // Off again: the online tier, as before.
  form.var_video_flex.set_flag(false);
  // A new id gives the second task a status sequence of its own; "cgt-1" has used its up.
  create_answers("cgt-2");
  statuses_then({done.dump()}, "cgt-2");
  run({t2v("二")});
  ASSERT_EQ(bodies(kTasksPath).size(), 2u);
  EXPECT_FALSE(bodies(kTasksPath)[1].contains("service_tier"));
  EXPECT_FALSE(bodies(kTasksPath)[1].contains("execution_expires_after"));
}

// "停止时取消排队中的视频任务": at a stop the task's status is asked once more,
// and only a task still queued is cancelled. One the service has started, one
// it refuses to cancel, and every task with the setting off stay
// recoverable, as before.
TEST_F(VideoAttemptTest, AStopCancelsATaskOnlyWhileItIsQueued) {
  struct Row {
    const char* id;
    bool setting;
    std::string at_stop;  // the status asked at the stop; empty: not asked
    int delete_status;    // 0: no cancel sent
    bool cancelled;
  };
  // Each row needs its own id: all four runs write to one journal, and the search for recoverable
  // tasks below goes by id.
  const std::vector<Row> rows = {
      {"cgt-q", true, "queued", 200, true},
      {"cgt-r", true, "running", 0, false},
      {"cgt-x", true, "queued", 400, false},
      {"cgt-off", false, "", 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    host.log.clear();
    form.var_cancel_queued.set_flag(r.setting);
    create_answers(r.id);
    std::vector<std::string> answers = {status_body("queued")};
    if (!r.at_stop.empty()) answers.push_back(status_body(r.at_stop));
    statuses_then(answers, r.id);
    // The route exists in the rows that expect no cancel too, so a DELETE sent by mistake is
    // received and shows in the count below.
    srv.on("DELETE", task_path(r.id),
           r.delete_status == 200
               ? ArkStandIn::json(200, "{}")
               : ArkStandIn::json(400,
                                  R"({"error":{"code":"InvalidParameter","message":"running"}})"));
    on_sleep = [this](int) { engine->stop_event.set(); };
    run({t2v("一")});
    // Queries and cancels share the path and are counted together: one with the setting off, two
    // for the task found running, three when a DELETE follows the second query, whether it is
    // accepted or refused.
    EXPECT_EQ(srv.requests_to(task_path(r.id)).size(),
              r.at_stop.empty() ? 1u : 2u + (r.at_stop == "queued"));
    size_t deletes = 0;
    for (const auto& req : srv.requests_to(task_path(r.id))) deletes += req.method == "DELETE";
    EXPECT_EQ(deletes, r.at_stop == "queued" ? 1u : 0u);
    EXPECT_EQ(
        host.log.contains(QStringLiteral("[1/1] 已取消排队中的视频任务 task_id=%1").arg(r.id)),
        r.cancelled)
        << host.log.join("\n");
    const std::vector<Json> attempts = journal_attempts(out.path());
    ASSERT_FALSE(attempts.empty());
    EXPECT_EQ(attempts.back()["state"], "stopped");
    EXPECT_EQ(attempts.back()["task_status"] == "cancelled", r.cancelled);
    bool recoverable = false;
    for (const PendingTask& t : read_journal(out.path()).recoverable)
      recoverable = recoverable || t.task_id == r.id;
    EXPECT_EQ(recoverable, !r.cancelled);
  }
}
