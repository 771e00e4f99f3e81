// A story's join as a run makes it: its clips probed, then joined by ffmpeg
// with a chapter a shot. Prints the wall seconds of the join alone.
// Usage: bench_join [--ahead] OUTDIR CLIP...
// --ahead: each clip read first as a run reads it when the clip arrives
// (untimed: it happens in the shot's own lane, long before the join).
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <vector>

#include "common.h"
#include "engine/run/story_join.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool ahead = argc > 1 && QByteArray(argv[1]) == "--ahead";
  const int first = ahead ? 2 : 1;
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: bench_join [--ahead] OUTDIR CLIP...\n");
    return 2;
  }
  QStringList clips;
  std::vector<int> shots;
  for (int i = first + 1; i < argc; ++i) {
    clips << QString::fromLocal8Bit(argv[i]);
    shots.push_back(i - first);
    if (ahead) lumitrel::probe_clip_ahead(clips.back(), nullptr);
  }
  const double t0 = bench::now_s();
  const lumitrel::StoryJoinResult r =
      lumitrel::join_story(QString::fromLocal8Bit(argv[first]), QStringLiteral("bench"), clips,
                           shots, QStringLiteral("镜号,提示词"), nullptr);
  const double seconds = bench::now_s() - t0;
  if (r.file.isEmpty()) {
    std::fprintf(stderr, "join failed: %s\n", qPrintable(r.error));
    return 1;
  }
  std::printf("join_s=%.3f copied=%d\n", seconds, r.copied ? 1 : 0);
  return 0;
}
