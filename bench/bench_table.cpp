// A task table of N rows, three local photos a row (each its own file: hard
// links to real JPEGs), read and checked as a run does before it sends
// anything: the seconds that take and the peak memory.
// Usage: bench_table FOLDER N PHOTO.jpg   (FOLDER is filled on the first run)
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "common.h"
#include "engine/inputs/task_table.h"

using namespace lumitrel;

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  QCoreApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const int n = std::atoi(argv[2]);
  const QByteArray photo = QFile::encodeName(QString::fromLocal8Bit(argv[3]));
  const QString table = QDir(folder).filePath(QStringLiteral("table.csv"));
  if (!QFile::exists(table)) {
    QDir().mkpath(folder + QStringLiteral("/photos"));
    // Written aside and renamed when whole: a run cut short makes it again.
    QFile out(table + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly)) return 3;
    out.write("\xEF\xBB\xBF提示词,图片,尺寸,种子,数量,文件名\r\n");
    QByteArray source;
    for (int r = 0; r < n; ++r) {
      // A file takes at most 65,000 links: a copy of the photo for every 20,000 rows.
      if (r % 20000 == 0) {
        source = QFile::encodeName(folder) + "/photos/source" + QByteArray::number(r) + ".jpg";
        QFile::remove(QFile::decodeName(source));
        if (!QFile::copy(QFile::decodeName(photo), QFile::decodeName(source))) return 4;
      }
      QByteArray cell;
      for (const char* side : {"front", "side", "top"}) {
        const QByteArray path =
            QFile::encodeName(folder) + "/photos/p" + QByteArray::number(r) + "_" + side + ".jpg";
        if (::link(source.constData(), path.constData()) != 0 && errno != EEXIST) return 4;
        cell += (cell.isEmpty() ? "" : ";") + path;
      }
      out.write("白底商品图：第 " + QByteArray::number(r) + " 号商品，三个角度合成," + cell +
                ",2048x2048," + QByteArray::number(r + 1) + ",1,item" + QByteArray::number(r) +
                "\r\n");
    }
    out.close();
    if (!QFile::rename(table + QStringLiteral(".part"), table)) return 3;
  }
  const long rss0 = bench::current_rss_kib();
  const double t0 = bench::now_s();
  TaskTable t = read_task_table(table, TableImages::Checked);
  const double read_s = bench::now_s() - t0;
  const QStringList problems =
      check_task_table(t, QStringLiteral("图片生成"), "seedream-4-5-251128");
  const double total_s = bench::now_s() - t0;
  std::printf(
      "rows=%zu problems=%lld read_s=%.3f total_s=%.3f peak_mib=%.1f above_start_mib=%.1f\n",
      t.rows.size(), static_cast<long long>(problems.size()), read_s, total_s,
      static_cast<double>(bench::peak_rss_kib()) / 1024,
      static_cast<double>(bench::peak_rss_kib() - rss0) / 1024);
  return problems.isEmpty() ? 0 : 5;
}
