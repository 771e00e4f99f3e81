// The window over a folder with a long history: the worst lateness of a 10 ms
// timer on the UI thread while the window starts on it, while the output
// folder is changed to another such folder, and after "重试失败项" and
// "找回视频" are pressed; and how long closing the window takes while a first
// read of a journal (no index yet) is under way.
// Usage: bench_commands HISTORY_FOLDER OTHER_HISTORY_FOLDER UNREAD_HISTORY_FOLDER
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "client/http_session.h"
#include "common.h"
#include "settings/settings.h"
#include "ui/headless_services.h"
#include "ui/main_window.h"

using namespace lumitrel;

namespace {

// The worst lateness of a 10 ms timer while the event loop runs for `ms`,
// after `act` was done at its start.
qint64 worst_lateness(int ms, const std::function<void()>& act) {
  qint64 worst = 0;
  QElapsedTimer since;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    worst = std::max(worst, since.elapsed() - 10);
    since.restart();
  });
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  since.start();
  tick.start(10);
  act();
  loop.exec();
  return worst;
}

QPushButton* button(QWidget& w, const QString& text) {
  for (QPushButton* b : w.findChildren<QPushButton*>()) {
    if (b->text().startsWith(text)) return b;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  lumitrel::init_network();
  if (argc < 4) return 2;
  QTemporaryDir home;
  qputenv("QT_QPA_PLATFORM", offscreenDesktopPlatform(home.path()));
  qputenv("HOME", home.path().toUtf8());
  QApplication qapp(argc, argv);
  save_settings({{"outdir", argv[1]}, {"mode", "视频生成"}});
  const MainWindow::Deps deps{std::make_shared<HeadlessDialogs>(),
                              std::make_shared<NoCredentialStore>(),
                              EngineOptions{},
                              15,
                              {}};
  long long start_ms = 0, change_ms = 0, retry_ms = 0, recover_ms = 0;
  {
    MainWindow app(deps);
    app.findChild<QLineEdit*>(QStringLiteral("ent_key"))
        ->setText(QStringLiteral("bench-key-000000000000"));
    start_ms = worst_lateness(3000, [&] { app.show(); });
    auto* outdir = app.findChild<QLineEdit*>(QStringLiteral("ent_outdir"));
    change_ms = worst_lateness(3000, [&] { outdir->setText(QString::fromLocal8Bit(argv[2])); });
    QPushButton* retry = button(app, QStringLiteral("重试失败项"));
    QPushButton* recover = button(app, QStringLiteral("找回视频"));
    if (!retry || !recover) return 3;
    retry_ms = worst_lateness(2000, [&] { retry->click(); });
    recover_ms = worst_lateness(2000, [&] { recover->click(); });
  }
  // A folder no index speaks for yet: the window reads its journal from the
  // start, and is closed meanwhile.
  save_settings({{"outdir", argv[3]}, {"mode", "视频生成"}});
  double close_s = 0;
  {
    auto app = std::make_unique<MainWindow>(deps);
    app->show();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    const double t0 = bench::now_s();
    app->close();
    app.reset();
    close_s = bench::now_s() - t0;
  }
  std::printf("start_ms=%lld folder_change_ms=%lld retry_ms=%lld recover_ms=%lld close_s=%.3f\n",
              start_ms, change_ms, retry_ms, recover_ms, close_s);
  return 0;
}
