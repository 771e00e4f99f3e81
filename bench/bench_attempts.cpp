// Image attempts of a real run against the instant stand-in: attempts per
// second and CPU time per attempt. Usage: bench_attempts BASE_URL N OUTDIR [METADATA [LANES]]
// METADATA 0 leaves the results as sent (the program writes metadata by default);
// LANES is 并发数 (1 unless given).
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <thread>

#include "client/http_session.h"
#include "common.h"
#include "engine/run/run_engine.h"

using namespace lumitrel;

namespace {

class QuietHost : public EngineHost {
 public:
  explicit QuietHost(int jobs) : jobs_(jobs) {}
  QString effectiveKey() override { return QStringLiteral("bench-key-000000000000"); }
  std::vector<Job> collectJobs(QStringList&) override {
    return std::vector<Job>(static_cast<size_t>(jobs_), Job{QStringLiteral("p"), {}});
  }
  void saveSettings() override {}
  void appendLog(const QString& line) override {
    if (line.contains(QStringLiteral("失败"))) ++failures;
  }
  void setProgress(qint64, qint64) override {}
  void showImage(const QString&) override {}
  void showVideoPreview(const QString&) override {}
  int failures = 0;

 private:
  int jobs_;
};

}  // namespace

int main(int argc, char** argv) {
  lumitrel::init_network();  // once, before any thread can use the transfer library
  if (argc < 4) return 2;
  QCoreApplication app(argc, argv);
  const int n = std::atoi(argv[2]);
  Form form;
  form.var_mode.set_text(MODE_IMAGE);
  form.var_model.set_text(QStringLiteral("seedream-4-5-251128"));
  form.var_base_url.set_text(QString::fromUtf8(argv[1]));
  form.var_outdir.set_text(QString::fromUtf8(argv[3]));
  form.var_count.set_text(QStringLiteral("1"));
  form.var_img_gs.set_text(QStringLiteral("3.5"));
  form.var_img_size.set_text(QStringLiteral("2K"));
  // As the program's settings have it unless told.
  form.var_write_metadata.set_flag(argc < 5 || std::atoi(argv[4]) != 0);
  form.var_concurrency.set_text(QString::number(argc > 5 ? std::atoi(argv[5]) : 1));
  UiQueue queue;
  QuietHost host(n);
  RunEngine engine(host, form, queue.poster());
  const double cpu0 = bench::cpu_seconds();
  const double wall = bench::run_to_end(engine, queue);
  const double cpu = bench::cpu_seconds() - cpu0;
  std::printf("attempts=%d failures=%d seconds=%.3f per_second=%.1f cpu_ms_per_attempt=%.3f\n", n,
              host.failures, wall, n / wall, cpu * 1000 / n);
  return host.failures == 0 ? 0 : 1;
}
