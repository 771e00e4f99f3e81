// A story's clips joined by ffmpeg: every clip probed for its length, picture
// and sound before the join, however many there are, and the first clip in
// order that is no video named.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "engine/run/story_join.h"
#include "support/ffmpeg_tools.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// `seconds` of a small test picture with sound. H.264's clips are read from
// their own boxes; MPEG-4 Part 2's are left to ffprobe.
void clip(const QString& path, double seconds, const QString& codec = "libx264") {
  ffmpeg({"-f", "lavfi", "-i",
          QStringLiteral("testsrc=size=64x48:rate=24:duration=%1").arg(seconds), "-f", "lavfi",
          "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v", codec,
          "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
}

// From here on until it ends no clip can be probed: an ffprobe that always fails.
class NoProbes {
 public:
  NoProbes() : path_(qgetenv("PATH")) {
    EXPECT_TRUE(QFile::link(QStandardPaths::findExecutable("ffmpeg"), tools_.file("ffmpeg")));
    TempDir::write(tools_.file("ffprobe"), "#!/bin/sh\necho 探测已禁用 >&2\nexit 1\n");
    QFile::setPermissions(tools_.file("ffprobe"), QFile::ReadOwner | QFile::ExeOwner);
    qputenv("PATH", tools_.path().toUtf8());
  }
  ~NoProbes() { qputenv("PATH", path_); }

 private:
  TempDir tools_;
  QByteArray path_;
};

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
    clip(clips.back(), 0.5, "mpeg4");
    probe_clip_ahead(clips.back(), nullptr);
  }
  {
    const NoProbes none;
    const StoryJoinResult joined = join_story(dir.path(), "预读", clips, {1, 2, 3}, "", nullptr);
    EXPECT_TRUE(joined.error.isEmpty()) << joined.error.toStdString();
    EXPECT_NEAR(joined.seconds, 1.5, 0.1);
  }

  // The second take made again, longer, under the same name.
  const QString longer = dir.file("longer.mp4");
  clip(longer, 1.0, "mpeg4");
  ASSERT_TRUE(QFile::remove(clips[1]));
  ASSERT_TRUE(QFile::rename(longer, clips[1]));
  {
    const NoProbes none;
    const StoryJoinResult again = join_story(dir.path(), "预读", clips, {1, 2, 3}, "", nullptr);
    EXPECT_TRUE(again.file.isEmpty());
    EXPECT_EQ(again.error, "探测已禁用");
  }

  // Read again, it is the longer clip that the join takes.
  probe_clip_ahead(clips[1], nullptr);
  const StoryJoinResult fresh = join_story(dir.path(), "预读", clips, {1, 2, 3}, "", nullptr);
  EXPECT_TRUE(fresh.error.isEmpty()) << fresh.error.toStdString();
  EXPECT_NEAR(fresh.seconds, 2.0, 0.1);
}

// H.264 clips, as the service sends them, are read from their own boxes: no
// ffprobe is needed, even for clips no step read before. A clip whose boxes
// do not add up is left to ffprobe, whose word names it as before.
TEST(StoryJoinTest, ClipsAreReadFromTheirBoxesAndOnesThatDoNotAddUpAreProbed) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  QStringList clips;
  for (int i = 0; i < 3; ++i) {
    clips << dir.file(QStringLiteral("cold%1.mp4").arg(i + 1));
    clip(clips.back(), i == 1 ? 1.0 : 0.5);
  }
  {
    const NoProbes none;
    const StoryJoinResult joined = join_story(dir.path(), "冷", clips, {1, 2, 3}, "", nullptr);
    ASSERT_TRUE(joined.error.isEmpty()) << joined.error.toStdString();
    EXPECT_TRUE(joined.copied);
    EXPECT_NEAR(joined.seconds, 2.0, 0.1);
  }
  // One of another size: joined, re-encoded to the first's.
  QStringList mixed = clips;
  mixed[2] = dir.file("wide.mp4");
  ffmpeg({"-f", "lavfi", "-i", "testsrc=size=96x48:rate=24:duration=0.5", "-c:v", "libx264",
          "-pix_fmt", "yuv420p", mixed[2]});
  StoryJoinResult remade;
  {
    const NoProbes none;
    remade = join_story(dir.path(), "混", mixed, {1, 2, 3}, "", nullptr);
  }
  ASSERT_TRUE(remade.error.isEmpty()) << remade.error.toStdString();
  EXPECT_FALSE(remade.copied);
  EXPECT_EQ(probe(remade.file, "stream=width,height").split('\n').first(), "64,48");

  // The second clip's first track said to run past its movie.
  QByteArray bytes = TempDir::read(clips[1]);
  const qsizetype trak = bytes.indexOf("trak") - 4;
  ASSERT_GT(trak, 0);
  bytes[trak] = 0x7F;
  const QString broken = dir.file("broken.mp4");
  TempDir::write(broken, bytes);
  QStringList with_broken = clips;
  with_broken[1] = broken;
  {
    const NoProbes none;
    const StoryJoinResult refused =
        join_story(dir.path(), "坏", with_broken, {1, 2, 3}, "", nullptr);
    EXPECT_TRUE(refused.file.isEmpty());
    EXPECT_EQ(refused.error, "探测已禁用");
  }
  // ffprobe's own word on it decides: it reads such a track.
  const StoryJoinResult probed = join_story(dir.path(), "坏", with_broken, {1, 2, 3}, "", nullptr);
  EXPECT_TRUE(probed.error.isEmpty()) << probed.error.toStdString();
  EXPECT_NEAR(probed.seconds, 2.0, 0.1);
}

}  // namespace
