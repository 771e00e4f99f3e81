// Prints the monotonic clock when the main window was first exposed (mapped
// and ready to paint: on an X server, the first Expose; offscreen, its
// equivalent), then the resident memory a second later. The bench script
// notes when it started the process; the difference is the start-up time.
#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "client/http_session.h"
#include "common.h"
#include "ui/headless_services.h"
#include "ui/main_window.h"

namespace {

class FirstExpose : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !seen_ && static_cast<QWindow*>(watched)->isExposed()) {
      seen_ = true;
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      std::printf("shown_ns=%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
      std::fflush(stdout);
    }
    return false;
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  lumitrel::init_network();  // once, before any thread can use the transfer library
  // The desktop-sized screen users have, not the offscreen platform's 800 x 600.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
    qputenv("QT_QPA_PLATFORM", lumitrel::offscreenDesktopPlatform(QDir::currentPath()));
  QApplication qapp(argc, argv);
  lumitrel::MainWindow app;
  FirstExpose first;
  app.winId();  // the platform window, so that its first expose is seen
  app.windowHandle()->installEventFilter(&first);
  app.show();
  QTimer::singleShot(1500, &app, [&] {
    std::printf("rss_kib=%ld\n", bench::current_rss_kib());
    qapp.quit();
  });
  return qapp.exec();
}
