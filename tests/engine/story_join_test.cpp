// A story's clips joined by ffmpeg: every clip probed for its length, picture
// and sound before the join, however many there are, and the first clip in
// order that is no video named.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "engine/run/story_join.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

bool have_ffmpeg() {
  return !QStandardPaths::findExecutable("ffmpeg").isEmpty() &&
         !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

void ffmpeg(const QStringList& args) {
  QProcess p;
  p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// `seconds` of a small test picture with sound.
void clip(const QString& path, double seconds) {
  ffmpeg({"-f", "lavfi", "-i",
          QStringLiteral("testsrc=size=64x48:rate=24:duration=%1").arg(seconds), "-f", "lavfi",
          "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v", "libx264",
          "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
}

QString probe(const QString& path, const QString& entries) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries", entries, "-of", "csv=p=0", path});
  EXPECT_TRUE(p.waitForFinished(60000));
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(StoryJoinTest, ManyClipsAreProbedAndJoinedInOrderAndTheFirstBadOneIsNamed) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  // More clips than probes run at once, so that some wait for a place.
  constexpr int kClips = 20;
  QStringList clips;
  std::vector<int> shots;
  double total = 0;
  for (int i = 0; i < kClips; ++i) {
    const double seconds = i == 7 ? 1.0 : 0.5;
    clips << dir.file(QStringLiteral("shot%1.mp4").arg(i + 1));
    clip(clips.back(), seconds);
    shots.push_back(i + 1);
    total += seconds;
  }
  const StoryJoinResult joined =
      join_story(dir.path(), "长镜头", clips, shots, "镜号,提示词", nullptr);
  ASSERT_TRUE(joined.error.isEmpty()) << joined.error.toStdString();
  EXPECT_TRUE(joined.copied);
  EXPECT_NEAR(joined.seconds, total, 0.2);
  // A chapter a shot, each as long as its clip: the eighth is twice the others.
  const QStringList chapters = probe(joined.file, "chapter=start_time,end_time").split('\n');
  ASSERT_EQ(chapters.size(), kClips) << chapters.join('|').toStdString();
  const QStringList eighth = chapters[7].split(',');
  ASSERT_EQ(eighth.size(), 2);
  EXPECT_NEAR(eighth[1].toDouble() - eighth[0].toDouble(), 1.0, 0.1);
  EXPECT_NEAR(probe(joined.file, "format=duration").toDouble(), total, 0.3);

  // A clip of sound only, and after it one that is no media at all: the
  // first of them in the story's order is the one named.
  QStringList bad = clips;
  bad[12] = dir.file("sound.m4a");
  ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-c:a", "aac", bad[12]});
  bad[15] = dir.file("notes.mp4");
  TempDir::write(bad[15], "not a video\n");
  const StoryJoinResult refused = join_story(dir.path(), "坏镜头", bad, shots, "", nullptr);
  EXPECT_TRUE(refused.file.isEmpty());
  EXPECT_EQ(refused.error, "不是可用的视频：sound.m4a");

  // A stop ends the probes: nothing is made.
  std::atomic<bool> stop{true};
  const StoryJoinResult stopped = join_story(dir.path(), "停", clips, shots, "", &stop);
  EXPECT_TRUE(stopped.file.isEmpty());
  EXPECT_EQ(stopped.error, "已停止");
}

// Clips read as they arrived are not read again by the join, unless the
// file changed since: then the join reads it itself.
TEST(StoryJoinTest, ClipsReadAheadAreTakenAsReadWhileTheFileIsTheSame) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  QStringList clips;
  for (int i = 0; i < 3; ++i) {
    clips << dir.file(QStringLiteral("take%1.mp4").arg(i + 1));
    clip(clips.back(), 0.5);
    probe_clip_ahead(clips.back(), nullptr);
  }
  // From here on no clip can be probed: an ffprobe that always fails.
  TempDir tools;
  const QString real_ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  ASSERT_TRUE(QFile::link(real_ffmpeg, tools.file("ffmpeg")));
  TempDir::write(tools.file("ffprobe"), "#!/bin/sh\necho 探测已禁用 >&2\nexit 1\n");
  QFile::setPermissions(tools.file("ffprobe"), QFile::ReadOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", tools.path().toUtf8());
  const StoryJoinResult joined = join_story(dir.path(), "预读", clips, {1, 2, 3}, "", nullptr);
  EXPECT_TRUE(joined.error.isEmpty()) << joined.error.toStdString();
  EXPECT_NEAR(joined.seconds, 1.5, 0.1);

  // The second take made again, longer, under the same name.
  qputenv("PATH", path);
  const QString longer = dir.file("longer.mp4");
  clip(longer, 1.0);
  ASSERT_TRUE(QFile::remove(clips[1]));
  ASSERT_TRUE(QFile::rename(longer, clips[1]));
  qputenv("PATH", tools.path().toUtf8());
  const StoryJoinResult again = join_story(dir.path(), "预读", clips, {1, 2, 3}, "", nullptr);
  qputenv("PATH", path);
  EXPECT_TRUE(again.file.isEmpty());
  EXPECT_EQ(again.error, "探测已禁用");

  // Read again, it is the longer clip that the join takes.
  probe_clip_ahead(clips[1], nullptr);
  const StoryJoinResult fresh = join_story(dir.path(), "预读", clips, {1, 2, 3}, "", nullptr);
  EXPECT_TRUE(fresh.error.isEmpty()) << fresh.error.toStdString();
  EXPECT_NEAR(fresh.seconds, 2.0, 0.1);
}

}  // namespace
