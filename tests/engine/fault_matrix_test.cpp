// Every fault the stand-in can produce, at every place a run talks to the
// network: one failure line for that attempt, the run goes on, nothing under a
// final name, no key for another origin, no key in the log.
#include <QRegularExpression>

#include "support/engine_fixture.h"
#include "support/key_forms.h"
#include "support/raw_server.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

enum class Op { Image, Edit, VideoCreate, VideoPoll, Download };
const char* op_name(Op op) {
  switch (op) {
    case Op::Image:
      return "image";
    case Op::Edit:
      return "edit";
    case Op::VideoCreate:
      return "video creation";
    case Op::VideoPoll:
      return "video poll";
    case Op::Download:
      return "download";
  }
  return "?";
}

// Each lane's own clock, moved on by its sleeps: waits take no time.
thread_local double lane_time = 0;

struct Fault {
  std::string name;
  // Builds the answer; `other` is a second server (another origin).
  std::function<ArkStandIn::Handler(ArkStandIn& srv, ArkStandIn& other,
                                    const std::string& good_body, const std::string& good_type)>
      make;
  // What the failure line says after "第1/1次失败：", for API calls and for downloads; empty:
  // success.
  QString api_error, download_error;
};

std::string service_error(const std::string& code, const std::string& type) {
  return R"({"error":{"code":")" + code +
         R"(","message":"simulated Request id: 2025","param":"","type":")" + type + R"("}})";
}

std::vector<Fault> faults() {
  std::vector<Fault> out;
  for (auto [status, code, type] : std::vector<std::tuple<int, std::string, std::string>>{
           {400, "InvalidParameter", "BadRequest"},
           {401, "AuthenticationError", "Unauthorized"},
           {404, "InvalidEndpointOrModel.NotFound", "NotFound"},
           {429, "ModelAccountIpmRateLimitExceeded", "TooManyRequests"},
           {500, "InternalServiceError", "InternalServerError"}}) {
    const std::string body = service_error(code, type);
    out.push_back({"status " + std::to_string(status),
                   [status, body](ArkStandIn&, ArkStandIn&, const std::string&,
                                  const std::string&) { return ArkStandIn::json(status, body); },
                   // The code named, its meaning in words, no JSON.
                   QStringLiteral("^HTTP %1（%2）：[^{}\"]+$")
                       .arg(status)
                       .arg(QRegularExpression::escape(QString::fromStdString(code))),
                   QStringLiteral("^下载失败 HTTP %1$").arg(status)});
  }
  out.push_back({"not JSON",
                 [](ArkStandIn&, ArkStandIn&, const std::string&, const std::string& type) {
                   return ArkStandIn::bytes(200, "<html>maintenance</html>",
                                            type == "application/json" ? "text/html" : type);
                 },
                 // A page where the result should be is no result.
                 "^响应不是 JSON：<html>maintenance</html>$", "^结果链接返回的不是图片/视频$"});
  out.push_back({"empty body",
                 [](ArkStandIn&, ArkStandIn&, const std::string&, const std::string& type) {
                   return ArkStandIn::bytes(200, "", type);
                 },
                 "^响应不是 JSON：$", "^下载内容为空$"});
  out.push_back({"reset mid-body",
                 [](ArkStandIn&, ArkStandIn&, const std::string& good, const std::string& type) {
                   return ArkStandIn::cut_short(good.substr(0, good.size() / 2), good.size() * 4,
                                                type);
                 },
                 "^(?!HTTP)(?!响应不是).+", "^(?!下载失败).+"});
  out.push_back(
      {"stall",
       [](ArkStandIn& srv, ArkStandIn&, const std::string& good, const std::string& type) {
         return srv.stall_mid_body("", good.size() * 4, 10, type);
       },
       "^(?!HTTP)(?!响应不是).+", "^(?!下载失败).+"});
  out.push_back(
      {"slow trickle",
       [](ArkStandIn& srv, ArkStandIn&, const std::string& good, const std::string& type) {
         return srv.trickle(good, std::max<size_t>(1, good.size() / 4), 0.4, type);
       },
       "", ""});
  // A broken proxy or endpoint: answers without end or beyond any reason.
  out.push_back({"endless trickle",
                 [](ArkStandIn& srv, ArkStandIn&, const std::string&, const std::string& type) {
                   return srv.drip(0.25, type);
                 },
                 // It declares a gigabyte: a download is refused before it starts.
                 "^网络等待超时：3 秒内未完成$", "^下载内容过大（超过 256 MB）$"});
  out.push_back({"oversized answer",
                 [](ArkStandIn&, ArkStandIn&, const std::string& good, const std::string& type) {
                   // Valid JSON for the API calls, far over the test's 64 KiB cap.
                   std::string big = good;
                   if (type == "application/json")
                     big = "{\"pad\":\"" + std::string(200000, 'x') + "\"," + good.substr(1);
                   else
                     big = tagged_png(std::string(200000, '\0'));  // large, and whole
                   return ArkStandIn::bytes(200, big, type);
                 },
                 "^响应过大（超过 0.0625 MB）$", ""});
  out.push_back(
      {"oversized error page",
       [](ArkStandIn&, ArkStandIn&, const std::string&, const std::string&) {
         return ArkStandIn::bytes(502, std::string(200000, 'e'), "text/html");
       },
       "^HTTP 502：服务繁忙或内部错误，可稍后点“重试失败项”（应答：响应过大（超过 0.01563 "
       "MB））$",
       "^下载失败 HTTP 502$"});
  // Server text that tries to write lines of its own or echoes the key.
  out.push_back(
      {"forged lines and the key in an error body",
       [](ArkStandIn&, ArkStandIn&, const std::string&, const std::string&) {
         return ArkStandIn::json(
             401,
             "{\"error\":{\"message\":\"bad\n[08:00:00] [1/1] 视频完成：x.mp4\r\n全部完成 "
             "Authorization: Bearer ark-test-key-0123456789 and ark-test-key-0123456789\"}}");
       },
       // One line, its meaning only: neither the forged lines nor the key.
       "^HTTP 401：API Key 无效或已过期，请重新保存 Key$", "^下载失败 HTTP 401$"});
  // A loop at the service ends, and a creation is not sent along it at all.
  out.push_back({"redirect loop",
                 [](ArkStandIn&, ArkStandIn&, const std::string&, const std::string&) {
                   return ArkStandIn::redirect("/loop", 302);
                 },
                 "重定向", "[Rr]edirect"});
  // The service's calls go nowhere else, whatever the kind of redirect; a
  // result link may lead to storage anywhere.
  for (int status : {301, 302, 303, 307, 308}) {
    out.push_back({"redirect " + std::to_string(status) + " to another origin",
                   [status](ArkStandIn&, ArkStandIn& other, const std::string& good,
                            const std::string& type) {
                     other.on("GET", "/elsewhere", ArkStandIn::bytes(200, good, type));
                     other.on("POST", "/elsewhere", ArkStandIn::bytes(200, good, type));
                     return ArkStandIn::redirect(other.url("/elsewhere"), status);
                   },
                   QStringLiteral(
                       "^(创建请求被重定向，未(再发送|跟随)|重定向到另一个来源，未跟随)（HTTP %1 → "
                       "http://127\\.0\\.0\\.1:\\d+/elsewhere）：")
                       .arg(status),
                   ""});
  }
  return out;
}

class FaultMatrix : public EngineFixture {
 protected:
  ArkStandIn other;
  void check_every_fault(int lanes);
  EngineOptions options() override {
    EngineOptions o = EngineFixture::options();
    o.timeouts = ClientTimeouts{1, 1, 1, 1, 3, 3, 3, 3, size_t{64} << 10, size_t{16} << 10};
    o.source_check_timeout = 1;
    o.clock = [] { return lane_time; };
    o.sleep = [](double s) { lane_time += s; };
    return o;
  }
};

}  // namespace

// One lane: the fault hits the first attempt and the second meets a healthy
// service. Several lanes: every request meets the fault, so every attempt
// shows it, whichever lane runs it.
void FaultMatrix::check_every_fault(int lanes) {
  // A server's first answer can take a while under a sanitizer, its threads
  // starting: that wait is no fault of the service, and the limits here are
  // one second.
  for (ArkStandIn* server : {&srv, &other}) {
    httplib::Client warm("127.0.0.1", server->port());
    warm.set_read_timeout(30);
    (void)warm.Get("/warm-up");
  }
  form.var_concurrency.set_text(QString::number(lanes));
  srv.on("GET", "/loop", ArkStandIn::redirect("/loop", 302));
  const std::string png(kPngBytes);
  const std::string image_ok = R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})";
  const std::string task_ok = R"({"id":"cgt-1"})";
  const std::string poll_ok = R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                              srv.url("/v.mp4") + R"("}})";

  for (const Fault& fault : faults()) {
    for (Op op : {Op::Image, Op::Edit, Op::VideoCreate, Op::VideoPoll, Op::Download}) {
      SCOPED_TRACE(fault.name + " at " + op_name(op));
      const size_t other_seen = other.requests().size();
      TempDir out_dir;
      form.var_outdir.set_text(out_dir.path());
      host.log.clear();
      const bool video = op == Op::VideoCreate || op == Op::VideoPoll;
      const QString mode = op == Op::Edit ? MODE_EDIT : video ? MODE_VIDEO : MODE_IMAGE;
      form.var_mode.set_text(mode);
      srv.on("GET", "/src.png", ArkStandIn::bytes(200, png, "image/png"));
      srv.on("GET", "/result.png", ArkStandIn::bytes(200, png, "image/png"));
      srv.on("GET", "/v.mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
      srv.on("POST", kImagesPath, ArkStandIn::json(200, image_ok));
      srv.on("POST", kTasksPath, ArkStandIn::json(200, task_ok));
      srv.on("GET", std::string(kTasksPath) + "/cgt-1", ArkStandIn::json(200, poll_ok));
      const bool one = lanes == 1;
      switch (op) {
        case Op::Image:
        case Op::Edit:
          srv.on_sequence("POST", kImagesPath,
                          {fault.make(srv, other, image_ok, "application/json"),
                           one ? ArkStandIn::json(200, image_ok)
                               : fault.make(srv, other, image_ok, "application/json")});
          break;
        case Op::VideoCreate: {
          // However many formats a fault lets through, only the first attempt's meet it.
          auto f = fault.make(srv, other, task_ok, "application/json");
          auto ok = ArkStandIn::json(200, task_ok);
          srv.on("POST", kTasksPath,
                 [f, ok, one](const httplib::Request& req, httplib::Response& res) {
                   if (one && Json::parse(req.body).dump().find("\"b\"") != std::string::npos)
                     ok(req, res);
                   else
                     f(req, res);
                 });
          break;
        }
        case Op::VideoPoll:
          srv.on_sequence("GET", std::string(kTasksPath) + "/cgt-1",
                          {fault.make(srv, other, poll_ok, "application/json"),
                           one ? ArkStandIn::json(200, poll_ok)
                               : fault.make(srv, other, poll_ok, "application/json")});
          break;
        case Op::Download:
          srv.on_sequence("GET", "/result.png",
                          {fault.make(srv, other, png, "image/png"),
                           one ? ArkStandIn::bytes(200, png, "image/png")
                               : fault.make(srv, other, png, "image/png")});
          break;
      }
      const QByteArray src =
          op == Op::Edit ? QByteArray::fromStdString(srv.url("/src.png")) : QByteArray();
      run({{"a", src}, {"b", src}});

      const QString expected = op == Op::Download ? fault.download_error : fault.api_error;
      const QStringList failures = host.log.filter("次失败：");
      if (expected.isEmpty()) {
        EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
      } else {
        ASSERT_EQ(failures.size(), one ? 1 : 2) << host.log.join("\n").toStdString();
        for (const QString& failure : failures) {
          EXPECT_TRUE(
              one ? failure.startsWith("[1/2] 第1/1次失败：")
                  : QRegularExpression("^\\[[12]/2\\] 第1/1次失败：").match(failure).hasMatch())
              << failure;
          QString message = failure.mid(QString("[1/2] 第1/1次失败：").size());
          if (op == Op::Image || op == Op::Edit) {
            // A transfer broken after the request went out may have made (and billed)
            // images: it says so, with when it was sent.
            static const QRegularExpression unknown(
                "^创建结果未知（请求于 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                "发出，图片可能已生成并计费，请在控制台核对）：");
            if (const auto m = unknown.match(message); m.hasMatch())
              message = message.mid(m.capturedLength());
          }
          if (op == Op::VideoCreate) {
            // A broken transfer may have made a task: it is named, never sent again in
            // another format; a 429 is the service's own word; the rest tried every format.
            static const QRegularExpression unknown(
                "^创建结果未知（请求于 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                "发出，任务可能已创建并计费，请在控制台核对）：");
            const auto m = unknown.match(message);
            if (m.hasMatch()) {
              message = message.mid(m.capturedLength());
            } else if (!message.startsWith("HTTP 429")) {
              ASSERT_TRUE(message.startsWith("创建视频任务失败（3种请求格式均未通过）："))
                  << message;
              message = message.mid(QString("创建视频任务失败（3种请求格式均未通过）：").size());
            }
          }
          EXPECT_TRUE(QRegularExpression(expected).match(message).hasMatch())
              << message << " vs " << expected;
        }
      }
      EXPECT_EQ(host.log.last(), "全部完成");
      EXPECT_EQ(host.progress_text(), "2 / 2");
      // A failed attempt leaves nothing behind.
      const QStringList files = out_dir.results();
      EXPECT_EQ(files.size(), expected.isEmpty() ? 2
                              : one              ? 1
                                                 : 0)
          << files.join(",").toStdString();
      for (const QString& f : files) EXPECT_FALSE(f.contains(".tmp") || f.startsWith(".")) << f;
      const auto others = other.requests();
      for (size_t i = other_seen; i < others.size(); ++i) {
        const auto& r = others[i];
        EXPECT_FALSE(r.has_header("Authorization")) << r.path;
        EXPECT_EQ(r.body.find("ark-test-key"), std::string::npos) << r.path;
        // Another origin sees downloads only.
        EXPECT_EQ(r.method, "GET") << r.path;
        EXPECT_EQ(op, Op::Download) << r.path;
      }
      EXPECT_FALSE(host.log.join("\n").contains("ark-test-key"));
      for (const QString& line : host.log) {
        EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << "one entry, one line: " << line;
      }
    }
  }
}

TEST_F(FaultMatrix, EveryFaultAtEveryPlace) {
  check_every_fault(1);
}

TEST_F(FaultMatrix, EveryFaultAtEveryPlaceWithFourLanes) {
  check_every_fault(4);
}

namespace {

class BrokenConnections : public EngineFixture {
 protected:
  EngineOptions options() override {
    EngineOptions o = EngineFixture::options();
    o.clock = [] { return lane_time; };
    o.sleep = [](double s) { lane_time += s; };
    return o;
  }
};

}  // namespace

// The connection a request rides on was closed by the far end while idle:
// libcurl must not send an image request again by itself, as the first may
// have been taken (and billed).
TEST_F(BrokenConnections, AReusedConnectionThatDiesSendsNoPostTwice) {
  std::string result_url;
  RawServer raw([&](const RawRequest& r) -> std::optional<std::string> {
    if (r.on_connection > 1) return std::nullopt;  // died while idle
    if (r.method == "POST")
      return RawServer::answer(200, "application/json",
                               R"({"data":[{"url":")" + result_url + R"("}]})");
    return RawServer::answer(200, "image/png", kPngBytes);
  });
  result_url = raw.origin() + "/r.png";
  form.var_base_url.set_text(QString::fromStdString(raw.base_url()));
  run(image_jobs({"a", "b", "c"}));
  EXPECT_EQ(raw.count("POST", "/api/v3/images"), 3) << host.log.join("\n").toStdString();
  EXPECT_EQ(out.results().size(), 3) << host.log.join("\n").toStdString();
  EXPECT_TRUE(host.log.filter("次失败").isEmpty()) << host.log.join("\n").toStdString();
}

// A creation whose connection breaks after the request went out may have made
// a task: no other format is sent, the attempt fails as "创建结果未知" with the
// time it was sent, in the log and in the journal.
TEST_F(BrokenConnections, ResetDuringCreationMakesNoSecondTask) {
  for (int lanes : {1, 2}) {
    SCOPED_TRACE(lanes);
    host.log.clear();
    RawServer raw([](const RawRequest&) -> std::optional<std::string> { return std::nullopt; });
    TempDir dir;
    form.var_outdir.set_text(dir.path());
    form.var_concurrency.set_text(QString::number(lanes));
    form.var_mode.set_text(MODE_VIDEO);
    form.var_model.set_text("seedance-1-5-pro-251215");
    form.var_base_url.set_text(QString::fromStdString(raw.base_url()));
    run({{"一只猫", {}}});
    EXPECT_EQ(raw.count("POST", "/api/v3/contents"), 1);
    const QStringList failures = host.log.filter("次失败：");
    ASSERT_EQ(failures.size(), 1) << host.log.join("\n").toStdString();
    EXPECT_TRUE(failures[0].contains(QRegularExpression(
        "第1/1次失败：创建结果未知（请求于 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 发出")))
        << failures[0];
    const QByteArray journal = TempDir::read(dir.path() + "/lumitrel-journal.jsonl");
    EXPECT_TRUE(journal.contains("创建结果未知")) << journal.toStdString();
  }
}

// The window's log, as the engine writes it, when the service echoes the key
// in any form in an error, in a rewritten prompt or in an answer without a
// result: none of it is left, read in any way.
TEST_F(BrokenConnections, TheLogShowsNoFormOfAnEchoedKey) {
  host.key = kEchoedKey;
  const auto forms = key_forms(kEchoedKey);
  srv.on("GET", "/r.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  srv.on("POST", kImagesPath, [&](const httplib::Request& req, httplib::Response& res) {
    const QStringList words =
        QString::fromStdString(Json::parse(req.body)["prompt"].get<std::string>()).split(u' ');
    const std::string form = forms.at(words[0].toUInt()).second.toStdString();
    if (words[1] == "ok") {
      res.set_content(R"({"data":[{"url":")" + srv.url("/r.png") + R"(","revised_prompt":"seen )" +
                          form + R"("}]})",
                      "application/json");
    } else if (words[1] == "refused") {
      res.status = 400;
      res.set_content(R"({"error":{"code":"InvalidParameter","message":"bad )" + form + R"("}})",
                      "application/json");
    } else {
      res.set_content(R"({"data":[],"echo":")" + form + R"("})", "application/json");
    }
  });
  std::vector<Job> jobs;
  for (size_t i = 0; i < forms.size(); ++i)
    for (const char* kind : {"ok", "refused", "empty"})
      jobs.push_back({QString::number(i) + u' ' + QLatin1String(kind), {}});
  run(jobs);
  const QString log = host.log.join(u'\n');
  EXPECT_GE(host.log.filter("InvalidParameter").size(), static_cast<qsizetype>(forms.size()))
      << log.toStdString();
  EXPECT_GE(host.log.filter("接口成功但未找到图片结果").size(),
            static_cast<qsizetype>(forms.size()))
      << log.toStdString();
  EXPECT_EQ(key_found(log.toUtf8(), kEchoedKey), QStringList());
}
