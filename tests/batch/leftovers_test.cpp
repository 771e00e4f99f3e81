// What a run killed with SIGKILL leaves in its folder, and what the next run
// there clears: its own temporaries, once no live download can be writing
// them, and nothing else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <chrono>

#include "batch/batch_fixture.h"
#include "support/ark_stand_in.h"
#include "support/media_bytes.h"
#include "support/temp_dir.h"

using namespace lumitrel::test;

namespace {

// Sets a file's (or a link's own) modification time `seconds` back.
void age(const QString& path, int seconds) {
  const struct timespec then { std::time(nullptr) - seconds, 0 };
  const struct timespec times[2] = {then, then};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW),
            0)
      << path.toStdString();
}

QStringList temporaries(const QString& folder) {
  return QDir(folder).entryList({".download-*"}, QDir::AllEntries | QDir::Hidden | QDir::System,
                                QDir::Name);
}

}  // namespace

TEST_F(BatchTest, ADownloadKilledMidwayIsRecoveredAndItsTemporaryCleared) {
  ArkStandIn srv;
  srv.on("GET", "/api/v3/models",
         ArkStandIn::json(200, R"({"data":[{"id":"seedream-4-5-251128"}]})"));
  srv.on("POST", "/api/v3/images/generations",
         ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/r.png") + R"("}]})"));
  // The first download stalls half-way: the run is killed while it writes.
  srv.on_sequence("GET", "/r.png",
                  {srv.stall_mid_body(kPngBytes.substr(0, 30), kPngBytes.size(), 30, "image/png"),
                   ArkStandIn::bytes(200, kPngBytes, "image/png")});
  const QString out = work.file("out");
  const QStringList args{"--site",   QString::fromStdString(srv.base_url()),
                         "--out",    out,
                         "--mode",   "image",
                         "--model",  "seedream-4-5-251128",
                         "--prompt", "灯塔"};
  QProcess p;
  start(p, args);
  for (int i = 0; i < 200 && temporaries(out).isEmpty(); ++i) QThread::msleep(50);
  ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
  ASSERT_TRUE(p.waitForFinished(10000));
  const QStringList left = temporaries(out);
  ASSERT_EQ(left.size(), 1) << "a killed run cleans nothing up";

  // Beside it: a second run's download going on now, a link and a folder of
  // the same pattern, and names that are not the program's.
  TempDir elsewhere;
  const QString victim = elsewhere.file("private.txt");
  TempDir::write(victim, "keep me");
  const QString live = out + "/.download-00000000000000aa.part";
  const QString link = out + "/.download-00000000000000bb.part";
  const QString folder = out + "/.download-00000000000000cc.part";
  const QString foreign = out + "/.download-notours.part";
  TempDir::write(live, "still being written");
  ASSERT_TRUE(QFile::link(victim, link));
  ASSERT_TRUE(QDir().mkpath(folder));
  TempDir::write(foreign, "someone else's");
  for (const QString& path : {out + "/" + left[0], link, folder, foreign}) age(path, 2 * 3600);
  age(victim, 2 * 3600);

  // The image was paid for and its link journaled before the download began:
  // a recovery saves it from there, creating nothing.
  const Result r = run(
      {"--site", QString::fromStdString(srv.base_url()), "--out", out, "--recover"}, true, false);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(srv.requests_to("/api/v3/images/generations").size(), 1u) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("已清理 1 个中断的下载留下的临时文件")) << r.err.toStdString();
  EXPECT_EQ(temporaries(out),
            (QStringList{".download-00000000000000aa.part", ".download-00000000000000bb.part",
                         ".download-00000000000000cc.part", ".download-notours.part"}));
  EXPECT_EQ(TempDir::read(victim), "keep me");
  EXPECT_EQ(TempDir::read(live), "still being written");
  EXPECT_EQ(outputs("img_001_01_*.png").size(), 1) << r.err.toStdString();
}

// Without ffprobe on the machine a video is judged by its boxes alone: a
// movie of sound alone is refused, and once the link serves the clip,
// --retry-failed fetches the task again without creating one.
TEST_F(BatchTest, WithoutFfprobeAVideoIsJudgedByItsBoxes) {
  ArkStandIn srv;
  srv.on("GET", "/api/v3/models",
         ArkStandIn::json(200, R"({"data":[{"id":"seedance-1-5-pro-251215"}]})"));
  std::atomic<int> created{0};
  srv.on("POST", "/api/v3/contents/generations/tasks",
         [&](const httplib::Request& req, httplib::Response& res) {
           ++created;
           ArkStandIn::json(200, R"({"id":"cgt-9"})")(req, res);
         });
  srv.on("GET", "/api/v3/contents/generations/tasks/cgt-9",
         ArkStandIn::json(200, R"({"id":"cgt-9","status":"succeeded","content":{"video_url":")" +
                                   srv.url("/v.mp4") + R"("}})"));
  srv.on_sequence("GET", "/v.mp4",
                  {ArkStandIn::bytes(200, kSoundOnlyMp4, "video/mp4"),
                   ArkStandIn::bytes(200, kMp4, "video/mp4")});
  const QString out = work.file("out");
  auto batch = [&](const QStringList& args) {
    QProcess p;
    QProcessEnvironment e = env();
    e.insert("PATH", home.file("no-tools"));  // no ffprobe, no ffmpeg
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(work.path());
    p.start(QStringLiteral(LUMITREL_BATCH),
            QStringList{"--site", QString::fromStdString(srv.base_url()), "--out", out} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return Result{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                  QString::fromUtf8(p.readAllStandardError())};
  };
  const Result first =
      batch({"--mode", "video", "--model", "seedance-1-5-pro-251215", "--prompt", "海浪"});
  EXPECT_NE(first.code, 0);
  EXPECT_TRUE(first.err.contains("第1/1次失败：结果链接返回的不是图片/视频"))
      << first.err.toStdString();
  EXPECT_TRUE(outputs("video_*").isEmpty());
  const Result retry = batch({"--retry-failed"});
  EXPECT_EQ(retry.code, 0) << retry.err.toStdString();
  EXPECT_EQ(created, 1) << "the task is fetched again, not made again";
  EXPECT_EQ(outputs("video_001_01_cgt-9.mp4").size(), 1) << retry.err.toStdString();
}
