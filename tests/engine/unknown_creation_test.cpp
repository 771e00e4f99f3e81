// Creations whose answer was lost, against a hostile service that keeps the
// tasks it made and lists them: the attempt is recorded as "unknown", and the
// retry finds the task in the service's list and fetches it instead of paying
// for a second one. Images have no list: the retry says it may pay twice.
#include <QRegularExpression>
#include <condition_variable>

#include "engine/run/results_history.h"
#include "support/engine_fixture.h"
#include "support/raw_server.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

enum class Fault { Reset, RateLimitAfterReset, HangUntilStop, HangUntilAbandon };

// A service on bare sockets: every creation it reads is a task of its own
// (counted), whatever becomes of the answer.
class HostileService {
 public:
  explicit HostileService(Fault fault)
      : fault_(fault), raw_([this](const RawRequest& r) { return answer(r); }) {}
  ~HostileService() { release(); }

  std::string base_url() const { return raw_.base_url(); }
  int creations() const {
    std::lock_guard lock(m_);
    return static_cast<int>(tasks_.size());
  }
  int image_creations() const { return raw_.count("POST", "/api/v3/images"); }
  int list_calls() const { return raw_.count("GET", "/api/v3/contents/generations/tasks?"); }
  // Waits until a creation has been read.
  void wait_creation() {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(20), [&] { return !tasks_.empty(); });
  }
  void release() {
    std::lock_guard lock(m_);
    released_ = true;
    cv_.notify_all();
  }
  // Creations answer properly from here on.
  void heal() {
    std::lock_guard lock(m_);
    healed_ = true;
  }
  // Only creations whose prompt says "#lost" lose their answer.
  void lose_marked_only() {
    std::lock_guard lock(m_);
    lose_marked_only_ = true;
  }
  // The list shows, instead of the tasks made, one of another prompt made now.
  void list_only_a_task_of(const std::string& prompt, const std::string& model) {
    std::lock_guard lock(m_);
    decoys_.push_back({"cgt-decoy", model, prompt, QDateTime::currentSecsSinceEpoch()});
  }

 private:
  struct Task {
    std::string id, model, prompt;
    long long created_at = 0;
  };

  std::optional<std::string> answer(const RawRequest& r) {
    const std::string tasks = "/api/v3/contents/generations/tasks";
    if (r.method == "POST" && r.path == tasks) {
      const Json body = Json::parse(r.body, nullptr, false);
      std::string prompt;
      for (const Json& item : body.value("content", Json::array()))
        if (item.value("type", "") == "text") prompt = item.value("text", "");
      std::unique_lock lock(m_);
      const std::string id = "cgt-hostile-" + std::to_string(tasks_.size() + 1);
      tasks_.push_back({id, body.value("model", ""), prompt, QDateTime::currentSecsSinceEpoch()});
      cv_.notify_all();
      if (healed_ || (lose_marked_only_ && prompt.find("#lost") == std::string::npos))
        return RawServer::answer(200, "application/json", Json{{"id", id}}.dump());
      if (fault_ == Fault::HangUntilStop || fault_ == Fault::HangUntilAbandon)
        cv_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
      return std::nullopt;  // read, made, and no answer
    }
    if (r.method == "POST" && r.path.starts_with("/api/v3/images")) {
      std::lock_guard lock(m_);
      if (healed_)
        return RawServer::answer(200, "application/json",
                                 R"({"data":[{"url":")" + raw_.origin() + R"(/r.png"}]})");
      return std::nullopt;
    }
    if (r.method == "GET" && r.path.starts_with(tasks + "?")) {
      std::lock_guard lock(m_);
      // The list counts against the account's rate like any call.
      if (fault_ == Fault::RateLimitAfterReset && ++list_asked_ == 1)
        return RawServer::answer(
            429, "application/json",
            R"({"error":{"code":"APIAccountRpmRateLimitExceeded","message":"slow down"}})");
      Json items = Json::array();
      const std::vector<Task>& listed = decoys_.empty() ? tasks_ : decoys_;
      for (auto t = listed.rbegin(); t != listed.rend(); ++t) {
        if (r.path.find("filter.model=" + t->model) == std::string::npos) continue;
        items.push_back({{"id", t->id},
                         {"model", t->model},
                         {"status", "succeeded"},
                         {"created_at", t->created_at},
                         {"content", Json::array({{{"type", "text"}, {"text", t->prompt}}})}});
      }
      return RawServer::answer(200, "application/json",
                               Json{{"items", items}, {"total", items.size()}}.dump());
    }
    if (r.method == "GET" && r.path.starts_with(tasks + "/")) {
      const std::string id = r.path.substr(tasks.size() + 1);
      return RawServer::answer(200, "application/json",
                               Json{{"id", id},
                                    {"status", "succeeded"},
                                    {"content", {{"video_url", raw_.origin() + "/v.mp4"}}}}
                                   .dump());
    }
    if (r.method == "GET" && r.path == "/v.mp4") return RawServer::answer(200, "video/mp4", kMp4);
    if (r.method == "GET" && r.path == "/r.png")
      return RawServer::answer(200, "image/png", kPngBytes);
    return RawServer::answer(404, "application/json", "{}");
  }

  const Fault fault_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Task> tasks_, decoys_;
  bool released_ = false, healed_ = false, lose_marked_only_ = false;
  int list_asked_ = 0;
  RawServer raw_;  // last: its threads call answer()
};

class UnknownCreation : public EngineFixture {
 protected:
  EngineOptions options() override {
    EngineOptions o = EngineFixture::options();
    // A hanging creation gives up after two seconds.
    o.timeouts = ClientTimeouts{2, 2, 5, 2, 5, 2, 5, 2};
    return o;
  }
  std::vector<Json> journal_lines(const char* type) const {
    std::vector<Json> lines;
    for (const QByteArray& line :
         TempDir::read(form.var_outdir.text() + "/lumitrel-journal.jsonl").split('\n')) {
      const Json j = Json::parse(line.toStdString(), nullptr, false);
      if (j.is_object() && j.value("type", "") == type) lines.push_back(j);
    }
    return lines;
  }
  void use_video(const HostileService& service) {
    form.var_mode.set_text(MODE_VIDEO);
    form.var_model.set_text("seedance-1-5-pro-251215");
    form.var_base_url.set_text(QString::fromStdString(service.base_url()));
    form.var_video_poll_sec.set_text("2");
  }
  void retry() {
    host.told(engine->startRetry());
    finish_run(*engine, queue);
  }
};

}  // namespace

TEST_F(UnknownCreation, ARetryAdoptsTheVideoTaskTheServiceMadeInsteadOfCreatingAnother) {
  struct Case {
    const char* name;
    Fault fault;
    int retries;  // until the task is fetched
  };
  for (const Case& c : std::vector<Case>{
           {"reset after the request was read", Fault::Reset, 1},
           {"429 from the list after a reset", Fault::RateLimitAfterReset, 2},
           {"a creation hanging until stop", Fault::HangUntilStop, 1},
           {"a creation hanging until abandoned (SIGTERM)", Fault::HangUntilAbandon, 1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    HostileService service(c.fault);
    form.var_outdir.set_text(dir.path());
    use_video(service);
    host.log.clear();
    host.jobs = [] { return std::vector<Job>{{"一只猫在海边", {}}}; };
    host.told(engine->start());
    if (c.fault == Fault::HangUntilStop || c.fault == Fault::HangUntilAbandon) {
      service.wait_creation();
      if (c.fault == Fault::HangUntilStop) {
        engine->stop();
      } else {
        engine->abandon(QStringLiteral("SIGTERM"));
      }
    }
    finish_run(*engine, queue);
    service.release();
    ASSERT_EQ(service.creations(), 1) << host.log.join("\n").toStdString();
    // Neither failed nor stopped: unknown, with when it was sent.
    std::vector<Json> attempts = journal_lines("attempt");
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].value("state", ""), "unknown") << attempts[0].dump();
    EXPECT_GT(attempts[0].value("sent", 0LL), 0);
    ASSERT_EQ(journal_lines("send").size(), 1u) << "the creation was on disk before it was sent";

    for (int r = 0; r < c.retries; ++r) retry();
    EXPECT_EQ(service.creations(), 1) << "no second task: " << host.log.join("\n").toStdString();
    EXPECT_GE(service.list_calls(), c.retries);
    attempts = journal_lines("attempt");
    ASSERT_EQ(attempts.size(), static_cast<size_t>(1 + c.retries));
    if (c.retries > 1) {
      EXPECT_EQ(attempts[1].value("state", ""), "unknown") << attempts[1].dump();
    }
    EXPECT_EQ(attempts.back().value("state", ""), "succeeded") << attempts.back().dump();
    EXPECT_EQ(attempts.back().value("task_id", ""), "cgt-hostile-1");
    // The journal knows every task the service made.
    std::set<std::string> journaled;
    for (const Json& t : journal_lines("task")) journaled.insert(t.value("task_id", ""));
    EXPECT_EQ(journaled, std::set<std::string>{"cgt-hostile-1"});
    EXPECT_EQ(dir.results().size(), 1) << dir.results().join(",").toStdString();
    EXPECT_FALSE(host.log.filter("在任务列表中找到上次创建的任务，取回而不再创建").isEmpty())
        << host.log.join("\n").toStdString();
    // Nothing left to retry: the next retry makes nothing either.
    retry();
    EXPECT_EQ(service.creations(), 1);
  }
}

// "找回视频" asks the list too: the lost task is fetched, a recovery creates
// nothing of its own, and a retry afterwards has nothing left to make.
TEST_F(UnknownCreation, ARecoveryFetchesTheLostTaskAndALaterRetryCreatesNothing) {
  HostileService service(Fault::Reset);
  use_video(service);
  run({{"一只猫在海边", {}}});
  ASSERT_EQ(service.creations(), 1);
  host.told(engine->startRecovery());
  finish_run(*engine, queue);
  EXPECT_EQ(service.creations(), 1) << host.log.join("\n").toStdString();
  std::vector<Json> attempts = journal_lines("attempt");
  ASSERT_EQ(attempts.size(), 2u) << host.log.join("\n").toStdString();
  EXPECT_EQ(attempts[1].value("state", ""), "succeeded") << attempts[1].dump();
  EXPECT_EQ(attempts[1].value("task_id", ""), "cgt-hostile-1");
  EXPECT_EQ(out.results().size(), 1);
  host.boxes.clear();
  retry();
  EXPECT_EQ(service.creations(), 1) << host.log.join("\n").toStdString();
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_EQ(host.boxes.back().text, "上次运行没有需要重试的失败项");
}

// The gallery's "重试所选" takes the same road as "重试失败项".
TEST_F(UnknownCreation, RetryingTheSelectedResultFindsTheLostTask) {
  HostileService service(Fault::Reset);
  use_video(service);
  run({{"一只猫在海边", {}}});
  ASSERT_EQ(service.creations(), 1);
  ResultsHistoryReader reader(out.path());
  const auto step = reader.read_more();
  ASSERT_EQ(step.entries.size(), 1u);
  EXPECT_EQ(step.entries[0].state, "unknown");
  EXPECT_GT(step.entries[0].sent_at, 0);
  host.told(engine->startSelected(step.entries, false));
  finish_run(*engine, queue);
  EXPECT_EQ(service.creations(), 1) << host.log.join("\n").toStdString();
  const std::vector<Json> attempts = journal_lines("attempt");
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[1].value("task_id", ""), "cgt-hostile-1");
  EXPECT_EQ(out.results().size(), 1);
}

// A recovery whose lost creation the list does not show creates nothing.
TEST_F(UnknownCreation, ARecoveryThatFindsNothingCreatesNothing) {
  HostileService service(Fault::Reset);
  use_video(service);
  run({{"一只猫在海边", {}}});
  ASSERT_EQ(service.creations(), 1);
  service.list_only_a_task_of("别的提示词", "seedance-1-5-pro-251215");
  host.told(engine->startRecovery());
  finish_run(*engine, queue);
  EXPECT_EQ(service.creations(), 1) << host.log.join("\n").toStdString();
  EXPECT_FALSE(host.log.filter("找回不新建任务").isEmpty()) << host.log.join("\n").toStdString();
}

// A task in the list that is not this attempt's (another prompt) is never
// adopted: the retry creates, once, and the journal knows every task made.
TEST_F(UnknownCreation, ATaskOfAnotherPromptIsNotTaken) {
  HostileService service(Fault::Reset);
  use_video(service);
  run({{"一只猫在海边", {}}});
  ASSERT_EQ(service.creations(), 1);
  service.list_only_a_task_of("别的提示词", "seedance-1-5-pro-251215");
  service.heal();
  retry();
  EXPECT_EQ(service.creations(), 2) << host.log.join("\n").toStdString();
  EXPECT_TRUE(host.log.filter("cgt-decoy").isEmpty()) << host.log.join("\n").toStdString();
  const std::vector<Json> attempts = journal_lines("attempt");
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[1].value("task_id", ""), "cgt-hostile-2");
  EXPECT_EQ(attempts[1].value("state", ""), "succeeded");
}

TEST_F(UnknownCreation, AnImageCreationResetSaysItMayBeBilledAndTheRetryWarnsBeforeMakingAgain) {
  HostileService service(Fault::Reset);
  form.var_base_url.set_text(QString::fromStdString(service.base_url()));
  run(image_jobs({"一只猫"}));
  ASSERT_EQ(service.image_creations(), 1);
  const QStringList failures = host.log.filter("次失败：");
  ASSERT_EQ(failures.size(), 1) << host.log.join("\n").toStdString();
  EXPECT_TRUE(failures[0].contains(
      QRegularExpression("创建结果未知（请求于 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                         "发出，图片可能已生成并计费")))
      << failures[0];
  std::vector<Json> attempts = journal_lines("attempt");
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0].value("state", ""), "unknown");

  service.heal();
  host.log.clear();
  retry();
  // Offered, with the warning, before it is made again.
  const QStringList warnings = host.log.filter("可能已生成并计费");
  ASSERT_GE(warnings.size(), 1) << host.log.join("\n").toStdString();
  EXPECT_EQ(service.image_creations(), 2);
  EXPECT_EQ(out.results().size(), 1);
}

// A story table run again after a shot's creation lost its answer: the shot
// is looked for in the task list and fetched; no shot is created twice.
TEST_F(UnknownCreation, AStoryTableRunAgainFindsTheShotWhoseCreationWasLost) {
  HostileService service(Fault::Reset);
  service.lose_marked_only();
  use_video(service);
  const QString table = out.path() + "/story.csv";
  TempDir::write(table, "故事,镜头,提示词,时长\n丙,1,丙 一,5\n丙,2,丙 二 #lost,5\n");
  form.var_video_table.set_text(table);
  host.told(engine->start());
  finish_run(*engine, queue);
  ASSERT_EQ(service.creations(), 2) << host.log.join("\n").toStdString();
  std::vector<Json> attempts = journal_lines("attempt");
  ASSERT_EQ(attempts.size(), 2u) << host.log.join("\n").toStdString();
  EXPECT_EQ(attempts[1].value("state", ""), "unknown") << attempts[1].dump();

  host.told(engine->start());
  finish_run(*engine, queue);
  EXPECT_EQ(service.creations(), 2) << host.log.join("\n").toStdString();
  attempts = journal_lines("attempt");
  ASSERT_EQ(attempts.size(), 4u);
  EXPECT_EQ(attempts[3].value("task_id", ""), "cgt-hostile-2") << attempts[3].dump();
  EXPECT_EQ(attempts[3].value("state", ""), "succeeded");
}
