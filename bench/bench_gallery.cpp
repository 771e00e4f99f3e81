// The gallery ("结果") over a folder of many results: the time from the click
// to the first paint of its tiles, the worst lateness of a 10 ms timer on the
// UI thread while the grid is scrolled from top to bottom a page per frame
// (thumbnails decoding as they come into view), and the memory the window
// gained with the gallery open once the last tiles' thumbnails were made.
// Usage: bench_gallery FOLDER [--first-paint]   (made by bench/make_gallery_fixture)
// --first-paint: for a folder of a long history, the first paint of the tiles
// and then the first paint in which every tile on the first screen shows its
// thumbnail decoded from its file (thumbs_s); a tile on that screen whose file
// cannot be shown makes it fail.
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "client/http_session.h"
#include "common.h"
#include "settings/settings.h"
#include "ui/headless_services.h"
#include "ui/main_window.h"
#include "ui/results_model.h"
#include "ui/thumbnail_loader.h"
#include "ui/tile_delegate.h"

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
  int paints = 0;  // paints with rows
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && view_->model() && view_->model()->rowCount() > 0) {
      painted = true;
      ++paints;
    }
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
    if (!watch.painted) return 5;
    // The tiles of the first screen, and the thumbnails the tiles draw: made
    // when the loader hands back a pixmap (or says the file cannot be shown).
    // The gallery's own loader (the main window has another for its inputs).
    auto* gallery = app.findChild<QWidget*>(QStringLiteral("win_results"));
    auto* loader = gallery
                       ? gallery->findChild<ThumbnailLoader*>(QString(), Qt::FindDirectChildrenOnly)
                       : nullptr;
    auto* tiles = dynamic_cast<TileDelegate*>(view->itemDelegate());
    if (!loader || !tiles) return 6;
    QAbstractItemModel* model = view->model();
    const QRect screen = view->viewport()->rect();
    QStringList paths;
    int visible = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      const QRect at = view->visualRect(index);
      if (at.top() > screen.bottom()) break;
      if (!at.intersects(screen)) continue;
      ++visible;
      const QString path = index.data(ResultsModel::PathRole).toString();
      if (!path.isEmpty()) paths << path;
    }
    const QSize box = tiles->thumbBox();
    int failed = 0;
    int ready_at_paint = -1;  // the paint count once every thumbnail was made
    while (clock.elapsed() < 60000) {
      if (ready_at_paint < 0) {
        int made = 0;
        failed = 0;
        for (const QString& path : paths) {
          if (loader->failed(path, box))
            ++failed;
          else if (!loader->get(path, box).isNull())
            ++made;
        }
        if (made + failed == paths.size()) ready_at_paint = watch.paints;
      } else if (watch.paints > ready_at_paint) {
        break;  // drawn with all of them
      }
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double thumbs_s = static_cast<double>(clock.elapsed()) / 1000;
    const bool drawn = ready_at_paint >= 0 && watch.paints > ready_at_paint;
    std::printf("rows=%d first_paint_s=%.3f visible=%d thumbs=%lld failed=%d thumbs_s=%.3f\n", rows,
                first_paint_s, visible, static_cast<long long>(paths.size()), failed, thumbs_s);
    return drawn && failed == 0 && !paths.isEmpty() ? 0 : 7;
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
