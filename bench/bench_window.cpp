// The window during a run of instant attempts, with the program's defaults
// (preview open, auto-preview on): the longest lateness of a 10 ms timer on
// the UI thread, timed from the press of "开始生成", the longest queue
// drain, and the resident memory (and the heap in use) once a quarter of the
// attempts are done and at the end. An attempt writes one log line: to see
// whether anything but the log grows, LOG_LINES fills the log to its cap
// before the run. Usage: bench_window BASE_URL N OUTDIR [LOG_LINES] [CONCURRENCY]
#include <malloc.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <utility>

#include "client/http_session.h"
#include "common.h"
#include "settings/settings.h"
#include "ui/headless_services.h"
#include "ui/main_window.h"

using namespace lumitrel;

int main(int argc, char** argv) {
  lumitrel::init_network();  // once, before any thread can use the transfer library
  if (argc < 4) return 2;
  QTemporaryDir home;
  qputenv("QT_QPA_PLATFORM", offscreenDesktopPlatform(home.path()));
  qputenv("HOME", home.path().toUtf8());
  QApplication qapp(argc, argv);
  const int n = std::atoi(argv[2]);
  const int log_lines = argc > 4 ? std::atoi(argv[4]) : 30000;
  const int concurrency = argc > 5 ? std::atoi(argv[5]) : 1;
  QStringList prompts;
  for (int i = 0; i < n; ++i) prompts << QStringLiteral("prompt %1").arg(i);
  save_settings({{"base_url", argv[1]},
                 {"mode", "图片生成"},
                 {"outdir", argv[3]},
                 {"concurrency", concurrency},
                 {"img_prompt_fallback", prompts.join(u'\n').toStdString()}});
  MainWindow app(MainWindow::Deps{std::make_shared<HeadlessDialogs>(),
                                  std::make_shared<NoCredentialStore>(),
                                  EngineOptions{},
                                  15,
                                  {}});
  app.show();
  for (int i = 0; i < log_lines; ++i)
    app.appendLog(QStringLiteral("预先写入的日志行 %1：用于衡量长日志下的刷新开销").arg(i));
  app.findChild<QLineEdit*>(QStringLiteral("ent_key"))
      ->setText(QStringLiteral("bench-key-000000000000"));
  const QLabel* status = app.findChild<QLabel*>(QStringLiteral("lbl_status"));
  const QPlainTextEdit* log = app.findChild<QPlainTextEdit*>(QStringLiteral("log"));

  qint64 max_drain_ns = 0;
  size_t max_drain_tasks = 0;
  size_t last_drain_tasks = 1;
  app.setDrainObserver([&](qint64 ns, size_t tasks) {
    last_drain_tasks = tasks;
    if (ns > max_drain_ns) {
      max_drain_ns = ns;
      max_drain_tasks = tasks;
    }
  });
  qint64 max_late_ms = 0;
  QElapsedTimer since_tick;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (since_tick.isValid()) max_late_ms = std::max(max_late_ms, since_tick.elapsed() - 10);
    since_tick.restart();
  });
  QPushButton* start = nullptr;
  for (QPushButton* b : app.findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("开始生成")) start = b;
  }
  if (!start) return 3;
  double t0 = 0;
  // The press comes half a second after the window's first expose: with a
  // long log the first paint takes a while, and that is start-up's cost,
  // not the press's (a timer set before the loop runs could fire first).
  struct OnFirstExpose : QObject {
    std::function<void()> then;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Expose && then) QTimer::singleShot(500, std::exchange(then, {}));
      return false;
    }
  } on_expose;
  on_expose.then = [&] {
    // The first tick after the press counts too: its lateness is the press's own cost.
    t0 = bench::now_s();
    since_tick.start();
    tick.start(10);
    start->click();
  };
  app.windowHandle()->installEventFilter(&on_expose);
  const QLabel* progress = app.findChild<QLabel*>(QStringLiteral("lbl_progress"));
  long rss_quarter_kib = 0, rss_max_after_kib = 0;
  size_t heap_quarter = 0;
  QTimer done;
  QObject::connect(&done, &QTimer::timeout, [&] {
    const int finished = progress ? progress->text().section(u' ', 0, 0).toInt() : 0;
    if (finished * 4 >= n) {
      const long rss = bench::current_rss_kib();
      if (rss_quarter_kib == 0) {
        rss_quarter_kib = rss;
        heap_quarter = mallinfo2().uordblks;
      }
      rss_max_after_kib = std::max(rss_max_after_kib, rss);
    }
    // Finished, and a drain after the end found nothing left to show.
    if (status->text() == QStringLiteral("完成") && last_drain_tasks == 0) qapp.quit();
  });
  done.start(50);
  qapp.exec();
  std::printf(
      "attempts=%d seconds=%.2f log_lines=%d max_timer_lateness_ms=%lld max_drain_ms=%.2f "
      "max_drain_tasks=%zu rss_quarter_mib=%ld rss_growth_mib=%ld rss_end_mib=%ld "
      "heap_quarter_mib=%zu heap_end_mib=%zu\n",
      n, bench::now_s() - t0, log->document()->blockCount(), static_cast<long long>(max_late_ms),
      static_cast<double>(max_drain_ns) / 1e6, max_drain_tasks, rss_quarter_kib / 1024,
      (rss_max_after_kib - rss_quarter_kib) / 1024, bench::current_rss_kib() / 1024,
      heap_quarter >> 20, mallinfo2().uordblks >> 20);
  return 0;
}
