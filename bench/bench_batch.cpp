// One whole batch against lumitrel-sandbox, as the window runs it: wall time
// and failures. Usage: bench_batch BASE_URL MODE ATTEMPTS CONCURRENCY OUTDIR [POLL_SECONDS
// [METADATA]] METADATA 0 leaves the results as sent (the program writes metadata by default). MODE
// is "image" or "video" (text to video).
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "client/http_session.h"
#include "common.h"
#include "engine/run/run_engine.h"

using namespace lumitrel;

namespace {

class BatchHost : public EngineHost {
 public:
  BatchHost(QString mode, int jobs) : mode_(std::move(mode)), jobs_(jobs) {}
  QString effectiveKey() override { return QStringLiteral("bench-key-000000000000"); }
  std::vector<Job> collectJobs(QStringList&) override {
    std::vector<Job> jobs;
    for (int i = 0; i < jobs_; ++i) jobs.push_back(Job{QStringLiteral("第%1条").arg(i + 1), {}});
    return jobs;
  }
  void saveSettings() override {}
  void appendLog(const QString& line) override {
    if (line.contains(QStringLiteral("次失败"))) ++failures;
    if (line.contains(QStringLiteral("遇到限流"))) ++waits;
  }
  void setProgress(qint64, qint64) override {}
  void showImage(const QString&) override {}
  void showVideoPreview(const QString&) override {}
  int failures = 0, waits = 0;

 private:
  QString mode_;
  int jobs_;
};

}  // namespace

int main(int argc, char** argv) {
  lumitrel::init_network();  // once, before any thread can use the transfer library
  if (argc < 6) return 2;
  QCoreApplication app(argc, argv);
  const bool video = std::strcmp(argv[2], "video") == 0;
  const int n = std::atoi(argv[3]);
  Form form;
  form.var_mode.set_text(video ? MODE_VIDEO : MODE_IMAGE);
  form.var_model.set_text(video ? QStringLiteral("seedance-1-5-pro-250528")
                                : QStringLiteral("seedream-4-5-251128"));
  form.var_base_url.set_text(QString::fromUtf8(argv[1]));
  form.var_concurrency.set_text(QString::fromUtf8(argv[4]));
  form.var_outdir.set_text(QString::fromUtf8(argv[5]));
  form.var_count.set_text(QStringLiteral("1"));
  form.var_img_gs.set_text(QStringLiteral("3.5"));
  form.var_img_size.set_text(QStringLiteral("2K"));
  // On, as the program's settings have it, unless the 7th argument is 0.
  form.var_write_metadata.set_flag(argc < 8 || std::atoi(argv[7]) != 0);
  form.var_video_input_mode.set_text(VIDEO_INPUT_TEXT);
  form.var_video_poll_sec.set_text(QString::fromUtf8(argc > 6 ? argv[6] : "2"));
  form.var_video_timeout_min.set_text(QStringLiteral("15"));
  UiQueue queue;
  BatchHost host(form.var_mode.text(), n);
  RunEngine engine(host, form, queue.poster());
  const double seconds = bench::run_to_end(engine, queue);
  std::printf("attempts=%d failures=%d waits=%d seconds=%.2f\n", n, host.failures, host.waits,
              seconds);
  return 0;
}
