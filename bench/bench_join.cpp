// A story's join as a run makes it: its clips probed, then joined by ffmpeg
// with a chapter a shot. Prints the wall seconds of the join alone.
// Usage: bench_join OUTDIR CLIP...
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <vector>

#include "common.h"
#include "engine/run/story_join.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_join OUTDIR CLIP...\n");
    return 2;
  }
  QStringList clips;
  std::vector<int> shots;
  for (int i = 2; i < argc; ++i) {
    clips << QString::fromLocal8Bit(argv[i]);
    shots.push_back(i - 1);
  }
  const double t0 = bench::now_s();
  const lumitrel::StoryJoinResult r =
      lumitrel::join_story(QString::fromLocal8Bit(argv[1]), QStringLiteral("bench"), clips, shots,
                           QStringLiteral("镜号,提示词"), nullptr);
  const double seconds = bench::now_s() - t0;
  if (r.file.isEmpty()) {
    std::fprintf(stderr, "join failed: %s\n", qPrintable(r.error));
    return 1;
  }
  std::printf("join_s=%.3f copied=%d\n", seconds, r.copied ? 1 : 0);
  return 0;
}
