// Renders the main window and the preview window during a run against
// lumitrel-sandbox into one picture, for README; and, given a second file,
// the results gallery once the run has ended, a result picked.
// Usage: lumitrel-screenshot SANDBOX_PROGRAM OUTPUT.png [GALLERY.png]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "catalogue/language.h"
#include "client/http_session.h"
#include "settings/settings.h"
#include "ui/headless_services.h"
#include "ui/main_window.h"

using namespace lumitrel;

namespace {

// Runs the event loop while waiting, so timers, network replies and repaints go on; a plain sleep
// would freeze the window being photographed.
void wait_ms(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// Exit codes tell the failures apart: 2 for missing arguments, 3 when the sandbox does not start,
// 4 when it prints no address, 1 when a picture is not made.
int main(int argc, char** argv) {
  lumitrel::init_network();  // once, before any thread can use the transfer library
  if (argc < 3) return 2;
  QTemporaryDir home;
  // The platform is read when QApplication is constructed, so it has to be set before that. A
  // platform already chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", offscreenDesktopPlatform(home.path()));
  // Points home-based paths into the temporary directory, which is deleted when main returns, so
  // the run does not depend on the user's own files there.
  qputenv("HOME", home.path().toUtf8());
  QApplication qapp(argc, argv);
  install_language(qapp, QStringLiteral("zh"));

  QProcess sandbox;
  sandbox.start(QString::fromLocal8Bit(argv[1]),
                {"--port", "0", "--files-port", "0", "--latency", "1.5"});
  if (!sandbox.waitForStarted(5000)) return 3;
  QString base;
  // Waits at most 50 times 200 ms, about ten seconds, and stops once the address is found. The
  // pattern has a full-width colon and must match the sandbox's printed line.
  for (int i = 0; i < 50 && base.isEmpty(); ++i) {
    sandbox.waitForReadyRead(200);
    const auto m = QRegularExpression("Base URL：(\\S+)")
                       .match(QString::fromUtf8(sandbox.readAllStandardOutput()));
    if (m.hasMatch()) base = m.captured(1);
  }
  if (base.isEmpty()) return 4;

  // Saved before MainWindow is constructed below, so the settings are already in place when it
  // starts. The prompts are separated by newlines, three in all.
  save_settings({{"base_url", base.toStdString()},
                 {"base_url_preset", "自定义"},
                 {"mode", "图片生成"},
                 {"outdir", (home.path() + "/output").toStdString()},
                 {"count", 3},
                 {"concurrency", 3},
                 {"img_prompt_fallback",
                  "白色陶瓷杯，木桌，晨光\n红色运动鞋，纯色背景\n玻璃香水瓶，柔和灯光"}});
  MainWindow app(MainWindow::Deps{std::make_shared<HeadlessDialogs>(),
                                  std::make_shared<NoCredentialStore>(),
                                  EngineOptions{},
                                  15,
                                  {}});
  app.show();
  app.findChild<QLineEdit*>("ent_key")->setText(QStringLiteral("sandbox-key-0000000000"));
  wait_ms(600);
  // The button is found by its Chinese label, so this depends on the language installed above; a
  // changed label would mean no run starts.
  for (QPushButton* b : app.findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("开始生成")) b->click();
  }
  wait_ms(3400);  // some results in, more in flight

  const QPixmap main_shot = app.grab();
  QWidget* preview = app.findChild<QWidget*>("preview_win");
  const QPixmap preview_shot = preview ? preview->grab() : QPixmap();
  // With a preview, the width is both windows plus a 16-pixel gap: 1000 and 400 give 1416. Without
  // one, the picture is the main window alone.
  QPixmap out(main_shot.width() + (preview_shot.isNull() ? 0 : preview_shot.width() + 16),
              std::max(main_shot.height(), preview_shot.height()));
  out.fill(QColor(0x5a, 0x5a, 0x5a));
  QPainter p(&out);
  p.drawPixmap(0, 0, main_shot);
  if (!preview_shot.isNull()) p.drawPixmap(main_shot.width() + 16, 0, preview_shot);
  // Painting has to end before the pixmap is saved, since the painter holds it until then.
  p.end();
  bool ok = out.save(QString::fromLocal8Bit(argv[2]));
  std::printf("%s %s\n", ok ? "wrote" : "could not write", argv[2]);
  if (ok && argc > 3) {
    QElapsedTimer waited;
    waited.start();
    // Polls for the finished status for up to 60 seconds. Running out of time is not a failure by
    // itself: the gallery is opened anyway and judged by its rows.
    while (app.findChild<QLabel*>("lbl_status")->text() != QStringLiteral("完成") &&
           waited.elapsed() < 60000)
      wait_ms(200);
    app.findChild<QPushButton*>("btn_results")->click();
    wait_ms(1500);
    auto* gallery = app.findChild<QWidget*>("win_results");
    auto* view = gallery ? gallery->findChild<QListView*>("lst_results") : nullptr;
    // The second row is the one picked, so at least two results are needed; fewer make the program
    // return 1 without a gallery picture.
    if (view && view->model()->rowCount() > 1) {
      view->setCurrentIndex(view->model()->index(1, 0));
      wait_ms(1500);
      ok = gallery->grab().save(QString::fromLocal8Bit(argv[3]));
    } else {
      ok = false;
    }
    std::printf("%s %s\n", ok ? "wrote" : "could not write", argv[3]);
  }
  // The window is closed while its service still runs. The sandbox then gets up to five seconds to
  // exit, before QProcess's destructor would kill it.
  app.close();
  sandbox.terminate();
  sandbox.waitForFinished(5000);
  return ok ? 0 : 1;
}
