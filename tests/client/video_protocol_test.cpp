#include <gtest/gtest.h>

#include "client/ark_client.h"
#include "client/ark_error.h"
#include "support/ark_stand_in.h"
#include "support/qt_print.h"

using namespace lumitrel;
using lumitrel::test::ArkStandIn;

namespace {

// Creating and listing share this path and differ in the method; reading one task appends "/" and
// its id.
const char* kTasks = "/api/v3/contents/generations/tasks";

// The server is declared before the client because the client's initializer asks it for its
// address, and members are built in order of declaration. Each test gets a new pair, so the
// recorded requests start empty.
struct VideoFixture : ::testing::Test {
  ArkStandIn srv;
  ArkMediaClient cli{QStringLiteral("ark-test-key-0123456789"),
                     QString::fromStdString(srv.base_url())};

  // Parsing and dumping again removes differences in spacing but keeps the order of members, so
  // the expected strings below also fix that order. A body that is not JSON would throw here.
  std::vector<std::string> bodies() {
    std::vector<std::string> out;
    for (const auto& r : srv.requests_to(kTasks)) out.push_back(Json::parse(r.body).dump());
    return out;
  }
  // A call that succeeds gives the marker "<no error>", so a missing error shows up as a failed
  // comparison of messages. Only ArkError is caught; anything else fails the test.
  QString create_error(const VideoRequest& req) {
    try {
      cli.create_video_task(req);
    } catch (const ArkError& e) {
      return e.message();
    }
    return QStringLiteral("<no error>");
  }
};

// Fields not set here keep VideoRequest's defaults, and the tests expect such unset settings to be
// absent from the body. An empty image means text to video.
VideoRequest request(QString prompt, QString image = {}) {
  VideoRequest r;
  r.model = "doubao-seedance-1-5-pro-250528";
  r.prompt = std::move(prompt);
  r.image_url = std::move(image);
  return r;
}

}  // namespace

TEST_F(VideoFixture, ThreeFormatsOnTheWire) {
  // This refusal answers every POST, so each of the three create calls below goes through all its
  // formats: 3 x 3 = 9 bodies, with b[0] to b[2] from the first call, b[3] to b[5] from the second
  // and b[6] to b[8] from the third.
  srv.on("POST", kTasks, ArkStandIn::json(400, R"({"error":{"code":"InvalidParameter"}})"));

  VideoRequest text_only = request("海边日落");
  text_only.duration = "5";
  text_only.aspect_ratio = "16:9";
  text_only.resolution = "720p";
  text_only.watermark = false;
  create_error(text_only);

  VideoRequest i2v = request("推进", "https://img/first.png");
  i2v.duration = "5.5";
  i2v.watermark = true;
  create_error(i2v);

  create_error(request(""));

  const auto b = bodies();
  ASSERT_EQ(b.size(), 9u);
  // The first format carries the settings twice: under "parameters" as given, and at the top
  // level, where aspect_ratio is named ratio and the text "5" becomes the number 5.
  EXPECT_EQ(
      b[0],
      R"({"model":"doubao-seedance-1-5-pro-250528","content":[{"type":"text","text":"海边日落"}],)"
      R"("parameters":{"duration":"5","aspect_ratio":"16:9","resolution":"720p","watermark":false},)"
      R"("resolution":"720p","ratio":"16:9","duration":5,"watermark":false})");
  // The second format is flat and the third puts the same members under "input"; both keep the
  // duration as text and the name aspect_ratio.
  EXPECT_EQ(b[1], R"({"model":"doubao-seedance-1-5-pro-250528","prompt":"海边日落","duration":"5",)"
                  R"("aspect_ratio":"16:9","resolution":"720p","watermark":false})");
  EXPECT_EQ(
      b[2],
      R"({"model":"doubao-seedance-1-5-pro-250528","input":{"prompt":"海边日落","duration":"5",)"
      R"("aspect_ratio":"16:9","resolution":"720p","watermark":false}})");
  // Image to video; a duration that is not a whole number stays out of the top level.
  EXPECT_EQ(b[3],
            R"({"model":"doubao-seedance-1-5-pro-250528","content":[{"type":"text","text":"推进"},)"
            R"({"type":"image_url","image_url":{"url":"https://img/first.png"}}],)"
            R"("parameters":{"duration":"5.5","watermark":true},"watermark":true})");
  // Outside the first format the image is a plain string member, not an entry in a content list.
  EXPECT_EQ(
      b[4],
      R"({"model":"doubao-seedance-1-5-pro-250528","prompt":"推进","image":"https://img/first.png",)"
      R"("duration":"5.5","watermark":true})");
  EXPECT_EQ(b[5], R"({"model":"doubao-seedance-1-5-pro-250528","input":{"prompt":"推进",)"
                  R"("image":"https://img/first.png","duration":"5.5","watermark":true}})");
  // Nothing given: an empty content list, no parameters, prompts still sent as text.
  EXPECT_EQ(b[6], R"({"model":"doubao-seedance-1-5-pro-250528","content":[]})");
  EXPECT_EQ(b[7], R"({"model":"doubao-seedance-1-5-pro-250528","prompt":""})");
  EXPECT_EQ(b[8], R"({"model":"doubao-seedance-1-5-pro-250528","input":{"prompt":""}})");
}

TEST_F(VideoFixture, ExtraJsonReplacesTopLevelMembers) {
  srv.on("POST", kTasks, ArkStandIn::json(404, "{}"));
  VideoRequest req = request("p");
  req.duration = "5";
  // Members that exist are replaced where they stand and new ones are added at the end. The merge
  // is shallow: in b[0] the top-level duration turns from 5 to 10 while parameters.duration stays
  // "5", and in b[2] the whole "input" with its prompt gives way to {"x":1}. There, duration lands
  // after input because that format had none at the top level.
  req.extra_json =
      Json::parse(R"({"input": {"x": 1}, "model": "ep-1", "duration": 10, "seed": 7})");
  create_error(req);
  const auto b = bodies();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(
      b[0],
      R"({"model":"ep-1","content":[{"type":"text","text":"p"}],"parameters":{"duration":"5"},)"
      R"("duration":10,"input":{"x":1},"seed":7})");
  EXPECT_EQ(b[1], R"({"model":"ep-1","prompt":"p","duration":10,"input":{"x":1},"seed":7})");
  EXPECT_EQ(b[2], R"({"model":"ep-1","input":{"x":1},"duration":10,"seed":7})");
}

TEST_F(VideoFixture, FallbackThroughTheFormats) {
  // The answers are used up in order, one for each POST. The second succeeds, so the third format
  // must not be sent, which the count of 2 below confirms.
  srv.on_sequence("POST", kTasks,
                  {ArkStandIn::json(400, R"({"error":{"code":"InvalidParameter"}})"),
                   ArkStandIn::json(200, R"({"id":"cgt-20250331175019-68d9t"})")});
  const VideoTaskCreated created = cli.create_video_task(request("p"));
  EXPECT_EQ(created.task_id, "cgt-20250331175019-68d9t");
  EXPECT_EQ(created.response, Json::parse(R"({"id":"cgt-20250331175019-68d9t"})"));
  const auto b = bodies();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(Json::parse(b[1]).contains("prompt")) << "format B was the second one sent";
}

TEST_F(VideoFixture, AllFormatsFailWithTheLastMessage) {
  // The three bodies differ so that the final message shows which answer it quotes: the last one,
  // C.
  srv.on_sequence(
      "POST", kTasks,
      {ArkStandIn::json(404, R"({"error":"A"})"), ArkStandIn::json(404, R"({"error":"B"})"),
       ArkStandIn::json(404, R"({"error":"C"})")});
  EXPECT_EQ(create_error(request("p")),
            R"(创建视频任务失败（3种请求格式均未通过）：HTTP 404：{"error":"C"})");
}

TEST_F(VideoFixture, AcceptedWithoutIdMovesOn) {
  // A 200 without a usable id counts as a failed attempt, whether the id is empty or absent, and
  // the next format is tried. The error then quotes the third answer.
  srv.on_sequence(
      "POST", kTasks,
      {ArkStandIn::json(200, R"({"id":""})"), ArkStandIn::json(200, R"({"status":"queued"})"),
       ArkStandIn::json(200, R"({"ok":true})")});
  EXPECT_EQ(
      create_error(request("p")),
      R"(创建视频任务失败（3种请求格式均未通过）：已创建但未识别到 task_id，返回：{"ok":true})");
  EXPECT_EQ(bodies().size(), 3u);
}

TEST(VideoTaskId, PathsThenScan) {
  struct Row {
    const char* response;
    QString id;  // empty: no id
  };
  // Numbers become text, and 0 counts as an id, while null and true are passed over. My_TASK_Id
  // and taskId show that the scan accepts other spellings of the name, at any of the depths tried
  // here and inside lists.
  const std::vector<Row> rows = {
      {R"({"id":"cgt-1"})", "cgt-1"},
      {R"({"data":{"task_id":"t-2"}})", "t-2"},
      // An empty "id" resolves the first path; the scan then stops at that same member.
      {R"({"id":"","data":{"task_id":"t-2"}})", ""},
      {R"({"id":null,"task":{"id":"t-3"}})", "t-3"},
      {R"({"result":{"inner":{"My_TASK_Id":12345}}})", "12345"},
      {R"({"id":0,"result":{"task_id":"t-4"}})", "0"},
      {R"({"id":""})", ""},
      {R"({"meta":{"id":""},"list":[{"taskId":"t-5"}]})", "t-5"},
      // Nor does an empty id beside the task's own.
      {R"({"data":{"id":"","task_id":"t-7"}})", "t-7"},
      {R"({"data":{"id":77}})", "77"},
      {R"({"x":{"id":true},"y":{"task_id":"t-6"}})", "t-6"},
  };
  ArkStandIn srv;
  ArkMediaClient cli(QStringLiteral("ark-test-key-0123456789"),
                     QString::fromStdString(srv.base_url()));
  for (const auto& row : rows) {
    // Registering the route again replaces the previous row's answer, and all formats get the same
    // one, so the result depends on the response alone.
    srv.on("POST", kTasks, ArkStandIn::json(200, row.response));
    // Stays empty when the call throws, which is how rows that expect no id are met.
    QString got;
    try {
      got = cli.create_video_task(request("p")).task_id;
    } catch (const ArkError& e) {
      // Makes sure the error is about the missing id; a failed connection would otherwise pass for
      // an empty one.
      EXPECT_TRUE(e.message().contains("已创建但未识别到 task_id，返回：")) << e.message();
    }
    EXPECT_EQ(got, row.id) << row.response;
  }
}

TEST(VideoTaskState, StatusAndLink) {
  struct Row {
    const char* response;
    QString status;
    std::optional<QString> url;
  };
  // Statuses are lowercased and a number becomes text. A link turns a missing or queued status
  // into "succeeded", but "failed" stays and its link is dropped. A null status still resolves the
  // first path, so data.status is not consulted and the result is "unknown", as it is for an
  // answer that is no object.
  const std::vector<Row> rows = {
      {R"({"status":"SUCCEEDED","content":{"video_url":"https://v/1.mp4"}})", "succeeded",
       QString("https://v/1.mp4")},
      {R"({"status":"succeeded"})", "succeeded", std::nullopt},
      {R"({"status":"RUNNING"})", "running", std::nullopt},
      {R"({"result":{"image_url":"https://v/2.mp4"}})", "succeeded", QString("https://v/2.mp4")},
      {R"({"status":null,"data":{"status":"failed"}})", "unknown", std::nullopt},
      {R"({"status":"failed","content":{"video_url":"https://v/3.mp4"}})", "failed", std::nullopt},
      {R"({"status":"expired","error":{"code":"x"}})", "expired", std::nullopt},
      {R"({"data":{"task_status":"Queued"}})", "queued", std::nullopt},
      {R"({"status":"queued","content":{"video_url":"https://v/4.mp4"}})", "succeeded",
       QString("https://v/4.mp4")},
      {R"({"state":2})", "2", std::nullopt},
      {R"([1])", "unknown", std::nullopt},
  };
  for (const auto& row : rows) {
    const VideoTaskState s = parse_video_task_state(Json::parse(row.response));
    EXPECT_EQ(s.status, row.status) << row.response;
    EXPECT_EQ(s.url, row.url) << row.response;
  }
  // The row above shows only that the word is passed through; it must also be in the set of
  // failures.
  EXPECT_TRUE(TASK_FAILURE_STATUSES.contains("expired"));
}

TEST_F(VideoFixture, GetVideoTask) {
  srv.on("GET", std::string(kTasks) + "/cgt-9",
         ArkStandIn::json(200, R"({"id":"cgt-9","status":"running"})"));
  EXPECT_EQ(cli.get_video_task("cgt-9")["status"], "running");
  // A plain-text body is quoted as it came after the HTTP status, without the prefix about
  // creating a task.
  srv.on("GET", std::string(kTasks) + "/cgt-10",
         ArkStandIn::bytes(502, "bad gateway", "text/plain"));
  try {
    cli.get_video_task("cgt-10");
    FAIL();
  } catch (const ArkError& e) {
    EXPECT_EQ(e.message(), "HTTP 502：bad gateway");
  }
}

// The service's task list, as a hostile service may send it: ids that are
// no ids are left out, what is kept is cut and cleaned, and the filters go
// on the wire as the service documents them.
TEST_F(VideoFixture, TheTaskListKeepsOnlyWhatCanBeAnId) {
  std::multimap<std::string, std::string> params;
  // Of the eight items below only the first and the last have an id that can be kept. This one is
  // refused for its length, the others for a line break, an empty text, an array, no id at all, or
  // not being an object.
  const std::string long_id(300, 'x');
  const Json answer = {
      {"items", Json::array({{{"id", "cgt-good"},
                              {"model", "m\x1b[31m"},
                              {"status", "succeeded"},
                              {"created_at", 1767225600},
                              {"content", Json::array({{{"type", "text"}, {"text", "一只猫"}}})}},
                             {{"id", long_id}, {"created_at", 1767225600}},
                             {{"id", "cgt-bad\n[08:00] 视频完成"}, {"created_at", 1767225600}},
                             {{"id", ""}},
                             {{"id", Json::array({1})}},
                             {{"model", "no id"}},
                             "not an object",
                             {{"task_id", 42}, {"created_at", "soon"}}})},
      {"total", 8}};
  // The handler captures the answer and params by reference, so both must live until the call
  // returns. The parameters arrive here already percent-decoded, and the multimap would keep a
  // repeated name.
  srv.on("GET", kTasks, [&](const httplib::Request& req, httplib::Response& res) {
    params = {req.params.begin(), req.params.end()};
    res.set_content(answer.dump(), "application/json");
  });
  // The filter contains a space and "&x=1" on purpose: sent without escaping, it would end at the
  // & and a second parameter x would appear.
  const std::vector<ListedTask> tasks = cli.list_video_tasks("seedance-1-5-pro 251215&x=1", 2, 10);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].id, "cgt-good");
  // The escape character becomes a space and the rest of the colour sequence stays as harmless
  // text.
  EXPECT_EQ(tasks[0].model, "m [31m") << "no control character is kept";
  EXPECT_EQ(tasks[0].status, "succeeded");
  EXPECT_EQ(tasks[0].created_at, 1767225600);
  EXPECT_EQ(tasks[0].prompt, "一只猫");
  // An id may also come as task_id and as a number, which is turned into text.
  EXPECT_EQ(tasks[1].id, "42");
  EXPECT_EQ(tasks[1].created_at, 0) << "a time that is no number is none";
  EXPECT_EQ(params.find("page_num")->second, "2");
  EXPECT_EQ(params.find("page_size")->second, std::to_string(kTaskListPageSize));
  EXPECT_EQ(params.find("filter.model")->second, "seedance-1-5-pro 251215&x=1");
  EXPECT_EQ(params.count("x"), 0u) << "the model stays one value";
}

TEST_F(VideoFixture, AnEndlessOrHugeTaskListIsCutOff) {
  // The two sizes at the end are 65536 and 16384 bytes. The 200000 characters of padding below
  // exceed both.
  ArkMediaClient small{QStringLiteral("ark-test-key-0123456789"),
                       QString::fromStdString(srv.base_url()), 120, nullptr,
                       ClientTimeouts{2, 2, 2, 2, 3, 3, 3, 3, size_t{64} << 10, size_t{16} << 10}};
  // The answer is valid JSON with an empty list, so its length is the only reason to refuse it.
  srv.on("GET", kTasks,
         ArkStandIn::json(200, R"({"items":[],"pad":")" + std::string(200000, 'x') + R"("})"));
  EXPECT_THROW(small.list_video_tasks("m", 1, 3), ArkError);
  // This answer arrives in small pieces, so it is not its size at any moment but the time it takes
  // that has to end the call with an error.
  srv.on("GET", kTasks, srv.drip(0.25, "application/json"));
  EXPECT_THROW(small.list_video_tasks("m", 1, 1.5), ArkError);
}
