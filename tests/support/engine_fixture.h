// A run engine wired to a recording host, a real output folder and the local
// Ark stand-in, with the form filled as a user would leave it.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "catalogue/catalogue.h"
#include "support/ark_stand_in.h"
#include "support/media_bytes.h"
#include "support/qt_print.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace lumitrel::test {

inline const char* kImagesPath = "/api/v3/images/generations";
inline const char* kTasksPath = "/api/v3/contents/generations/tasks";

// Holds requests until the test opens it; counts how many arrived.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(m_);
    ++arrivals_;
    cv_.notify_all();
    cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }
  void wait_arrivals(int n) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(20), [&] { return arrivals_ >= n; });
  }
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  // An answer that first waits at this gate.
  ArkStandIn::Handler before(ArkStandIn::Handler inner) {
    return [this, inner](const httplib::Request& req, httplib::Response& res) {
      pass();
      inner(req, res);
    };
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int arrivals_ = 0;
  bool open_ = false;
};

inline std::vector<Job> image_jobs(std::initializer_list<const char*> prompts) {
  std::vector<Job> jobs;
  for (const char* p : prompts) jobs.push_back({QString::fromUtf8(p), {}});
  return jobs;
}

class EngineFixture : public ::testing::Test {
 protected:
  ArkStandIn srv;
  TempDir out;
  Form form;
  UiQueue queue;
  RecordingHost host{form};
  std::unique_ptr<RunEngine> engine;

  void SetUp() override {
    form.var_mode.set_text(MODE_IMAGE);
    form.var_model.set_text(QStringLiteral("seedream-4-5-251128"));
    form.var_base_url.set_text(QString::fromStdString(srv.base_url()));
    form.var_outdir.set_text(out.path());
    form.var_count.set_text(QStringLiteral("1"));
    form.var_wm.set_flag(false);
    form.var_img_size.set_text(QStringLiteral("2048x2048"));
    form.var_img_gs.set_text(QStringLiteral("3.5"));
    form.var_edit_strength.set_text(QStringLiteral("0.6"));
    form.var_video_ratio.set_text(QStringLiteral("16:9"));
    form.var_video_res.set_text(QStringLiteral("720p"));
    form.var_video_duration.set_text(QStringLiteral("5"));
    form.var_video_poll_sec.set_text(QStringLiteral("5"));
    form.var_video_timeout_min.set_text(QStringLiteral("15"));
    engine = std::make_unique<RunEngine>(host, form, queue.poster(), options());
    host.statuses.clear();
  }
  void TearDown() override { engine.reset(); }

  virtual EngineOptions options() {
    EngineOptions o;
    o.timeouts = ClientTimeouts{5, 5, 5, 5};
    o.source_check_timeout = 5;
    return o;
  }

  // Every image request answers with a link to a PNG on the stand-in.
  void serve_images() {
    srv.on("POST", kImagesPath,
           ArkStandIn::json(200, R"({"model":"m","created":1,"data":[{"url":")" +
                                     srv.url("/result.png") + R"(","size":"1024x1024"}]})"));
    srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  }

  void run(std::vector<Job> jobs) {
    host.jobs = [jobs] { return jobs; };
    host.told(engine->start());
    finish_run(*engine, queue);
  }

  std::vector<Json> bodies(const std::string& path) {
    std::vector<Json> out;
    for (const auto& r : srv.requests_to(path)) out.push_back(Json::parse(r.body));
    return out;
  }

  // Lets the UI thread work until `pred` holds (or a generous time passed).
  template <class Pred>
  void pump_until(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred() && std::chrono::steady_clock::now() < deadline) {
      queue.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

}  // namespace lumitrel::test
