// download_url of one large result: seconds and peak resident memory.
// Usage: bench_download URL OUTDIR
#include <cstdio>

#include "client/ark_client.h"
#include "client/http_session.h"
#include "common.h"

int main(int argc, char** argv) {
  lumitrel::init_network();  // once, before any thread can use the transfer library
  if (argc < 3) return 2;
  lumitrel::ArkMediaClient cli(QStringLiteral("bench-key-000000000000"),
                               QStringLiteral("http://127.0.0.1:1"));
  const double t0 = bench::now_s();
  const QString path = cli.download_url(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]),
                                        QStringLiteral("bench"));
  const double seconds = bench::now_s() - t0;
  std::printf("seconds=%.3f peak_rss_kib=%ld path=%s\n", seconds, bench::peak_rss_kib(),
              path.toUtf8().constData());
  return 0;
}
