// The gallery ("结果") over a folder of many results: the time from the click
// to the first paint of its tiles, the worst lateness of a 10 ms timer on the
// UI thread while the grid is scrolled from top to bottom a page per frame
// (thumbnails decoding as they come into view), and the memory the window
// gained with the gallery open once the last tiles' thumbnails were made.
// Usage: bench_gallery FOLDER [--first-paint]   (made by bench/make_gallery_fixture)
// --first-paint: the first of these alone, for a folder of a long history.
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "client/http_session.h"
#include "common.h"
#include "settings/settings.h"
#include "ui/headless_services.h"
#include "ui/main_window.h"

using namespace lumitrel;

namespace {

void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Paints of a widget once its model has rows.
class PaintWatch : public QObject {
 public:
  PaintWatch(QListView* view) : view_(view) { view->viewport()->installEventFilter(this); }
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && view_->model() && view_->model()->rowCount() > 0)
      painted = true;
    return false;
  }

 private:
  QListView* view_;
};

}  // namespace

int main(int argc, char** argv) {
  lumitrel::init_network();
  if (argc < 2) return 2;
  QTemporaryDir home;
  qputenv("QT_QPA_PLATFORM", offscreenDesktopPlatform(home.path()));
  qputenv("HOME", home.path().toUtf8());
  QApplication qapp(argc, argv);
  save_settings({{"outdir", argv[1]}, {"mode", "图片生成"}});
  const MainWindow::Deps deps{std::make_shared<HeadlessDialogs>(),
                              std::make_shared<NoCredentialStore>(),
                              EngineOptions{},
                              15,
                              {}};
  MainWindow app(deps);
  app.show();
  spin(1500);
  const long rss_before = bench::current_rss_kib();

  QPushButton* open = app.findChild<QPushButton*>(QStringLiteral("btn_results"));
  if (!open) return 3;
  QElapsedTimer clock;
  clock.start();
  open->click();
  auto* view = app.findChild<QListView*>(QStringLiteral("lst_results"));
  if (!view) return 4;
  PaintWatch watch(view);
  while (!watch.painted && clock.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double first_paint_s = static_cast<double>(clock.elapsed()) / 1000;
  const int rows = view->model()->rowCount();
  if (argc > 2 && QByteArray(argv[2]) == "--first-paint") {
    std::printf("rows=%d first_paint_s=%.3f\n", rows, first_paint_s);
    return watch.painted ? 0 : 5;
  }
  spin(500);

  // Scrolls a page per 16 ms frame to the bottom, timing the UI thread.
  qint64 worst = 0;
  QElapsedTimer since;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    worst = std::max(worst, since.elapsed() - 10);
    since.restart();
  });
  QScrollBar* bar = view->verticalScrollBar();
  QEventLoop loop;
  QTimer frame;
  QObject::connect(&frame, &QTimer::timeout, [&] {
    if (bar->value() >= bar->maximum()) {
      frame.stop();
      loop.quit();
      return;
    }
    bar->setValue(bar->value() + view->viewport()->height());
  });
  const double t0 = bench::now_s();
  since.start();
  tick.start(10);
  frame.start(16);
  loop.exec();
  const double scroll_s = bench::now_s() - t0;
  // The tiles at the bottom make their thumbnails.
  spin(3000);
  tick.stop();
  const long rss_after = bench::current_rss_kib();
  std::printf(
      "rows=%d first_paint_s=%.3f scroll_worst_ms=%lld scroll_s=%.2f "
      "gallery_mib=%.1f peak_mib=%.1f\n",
      rows, first_paint_s, worst, scroll_s, static_cast<double>(rss_after - rss_before) / 1024,
      static_cast<double>(bench::peak_rss_kib() - rss_before) / 1024);
  return rows > 0 ? 0 : 5;
}
