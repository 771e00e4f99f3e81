// The real window against the sandbox program running as a separate process.
#include <QAbstractSpinBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include "support/app_fixture.h"
#include "support/journal_lines.h"
#include "ui/preview.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// Starts the sandbox as a child process for each test, reads the two addresses it prints, and
// drives the real window against them over HTTP. A test saves its settings with the address in
// base, makes the window, types the key and then runs modes through the window's own controls.
// Results are judged from outside the engine: by the log, the status text, the files in the output
// folder and the journal. Settings come before make_app so that the window starts with them, and
// the window must go before the process does.
class SandboxE2E : public AppFixture {
 protected:
  QProcess sandbox;
  // Filled in by SetUp. base ends without a slash, files ends with one, so a file name is appended
  // to files directly.
  QString base, files;

  // Called from SetUp, not from a constructor, so a derived fixture's override takes effect. Port
  // 0 lets the system pick free ports, which is why the addresses have to be read from the output.
  virtual QStringList sandbox_args() const {
    return {"--port", "0", "--files-port", "0", "--task-seconds", "0.6"};
  }

  void SetUp() override {
    AppFixture::SetUp();
    sandbox.setProgram(QStringLiteral(LUMITREL_SANDBOX));
    sandbox.setArguments(sandbox_args());
    sandbox.start();
    ASSERT_TRUE(sandbox.waitForStarted(10000));
    QString out;
    const QRegularExpression base_re("Base URL：(http://127\\.0\\.0\\.1:\\d+/api/v3)");
    const QRegularExpression files_re("结果文件：(http://127\\.0\\.0\\.1:\\d+/files/)");
    // The output can arrive in pieces, so each read is appended and both patterns are tried on the
    // whole text. Each pattern needs the path after the port, so a port number cut in the middle
    // does not match yet.
    ASSERT_TRUE(wait_for(
        [&] {
          // A short bounded wait gives control back to wait_for, which keeps the overall limit of
          // 20 seconds.
          sandbox.waitForReadyRead(100);
          out += QString::fromUtf8(sandbox.readAllStandardOutput());
          return base_re.match(out).hasMatch() && files_re.match(out).hasMatch();
        },
        20000))
        << out.toStdString();
    base = base_re.match(out).captured(1);
    files = files_re.match(out).captured(1);
  }
  void TearDown() override {
    // The window goes first, so that it is not still talking to the sandbox when the process ends.
    app.reset();
    sandbox.terminate();  // SIGTERM: the sandbox stops cleanly
    EXPECT_TRUE(sandbox.waitForFinished(10000));
    // A process killed by the signal itself would count as a crash here; the sandbox has to handle
    // SIGTERM and return 0.
    EXPECT_EQ(sandbox.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sandbox.exitCode(), 0);
    AppFixture::TearDown();
  }
  WindowDeps deps() override {
    WindowDeps d = AppFixture::deps();
    // Every engine wait becomes 150 ms, whatever length was asked for. It has to be a real pause,
    // as the sandbox runs on its own clock: a task of 0.6 s lasts about four such waits.
    d.engine.sleep = [](double) { QThread::msleep(150); };
    return d;
  }
  // Chooses the mode in its box and runs it to the end.
  void run_mode(const QString& mode) {
    // A failed ASSERT leaves only this helper, not the test that called it, so callers still check
    // the outputs themselves.
    choose("cb_mode", mode);
    ASSERT_TRUE(run_to_end());
    QTest::qWait(250);  // the last drain
  }
  void type_key() { type("ent_key", kTestKey); }
  // Reads the folder afresh on each call. Sorting by name puts the lowest job number first, which
  // callers that take an index rely on.
  QStringList outputs(const QString& pattern) const {
    return QDir(work.file("output")).entryList({pattern}, QDir::Files, QDir::Name);
  }
};

// A service that runs one task at a time, each for seconds: the others wait
// as "queued".
class SandboxOneRunning : public SandboxE2E {
 protected:
  // At 150 ms a wait, a task of 1.5 s lasts about ten polls, long enough for the others to be seen
  // waiting.
  QStringList sandbox_args() const override {
    return {"--port", "0", "--files-port", "0", "--task-seconds", "1.5", "--max-running", "1"};
  }
};

}  // namespace

// Runs the modes one after another in one window and one output folder, so file and log counts
// cover everything done so far.
TEST_F(SandboxE2E, AllThreeModes) {
  // SetUp has already run by now, so the sandbox is still started and stopped. The skip covers the
  // image modes too.
  if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
  save_settings({{"base_url", base.toStdString()}, {"preview_open", true}, {"auto_preview", true}});
  make_app();
  type_key();
  // The sandbox's local address with its chosen port is none of the presets.
  EXPECT_EQ(text_of("cb_base_preset"), "自定义");

  type("ent_edit_urls", files + "sample.jpeg");
  type("txt_edit_prompt", "换成白色背景");
  run_mode("图片编辑");
  // Must stop the test on failure, since the next check takes element 0 of the list.
  ASSERT_EQ(outputs("edit_001_01_*.jpg").size(), 1) << log_lines().join("\n").toStdString();
  EXPECT_EQ(QImage(work.file("output/" + outputs("edit_001_01_*.jpg")[0])).size(), QSize(768, 512))
      << "adaptive takes the source image's size";
  EXPECT_TRUE(log_lines().contains("[1/1] 源图 HEAD：HTTP 200"));

  choose("cb_mode", "图片生成");
  type("txt_img_prompt", "红色杯子\n蓝色杯子");
  run_mode("图片生成");
  EXPECT_EQ(outputs("img_*.jpg").size(), 2);

  choose("cb_mode", "视频生成");
  type("txt_video_prompt", "镜头推进");
  choose("cb_video_input_mode", "文生视频");
  run_mode("视频生成");
  // The prompt typed above stays in its box, so this second run differs only in its input mode and
  // source image.
  choose("cb_video_input_mode", "图生视频");
  type("ent_video_image", files + "sample.jpeg");
  run_mode("视频生成");
  // Two runs of one prompt each give two files: the second run must not overwrite the first,
  // though both number their job 001.
  EXPECT_EQ(outputs("video_*.mp4").size(), 2);
  EXPECT_EQ(outputs("video_*_preview.jpg").size(), 2);
  EXPECT_EQ(log_lines().filter("已抽取首帧预览").size(), 2);
  ASSERT_TRUE(preview_open());
  // The picture may reach the canvas after the run has ended, so it is waited for.
  EXPECT_TRUE(
      wait_for([&] { return !child<PreviewCanvas>("preview_canvas")->pixmap().isNull(); }, 5000));
  EXPECT_EQ(status(), "完成");
  EXPECT_EQ(log_lines().filter("失败").size(), 0) << log_lines().join("\n").toStdString();
  EXPECT_FALSE(log_text().contains(kTestKey));

  // Every result carries what made it (on by default), and never the key.
  EXPECT_TRUE(log_lines().filter("元数据").isEmpty()) << log_lines().join("\n").toStdString();
  // Returns what the tool wrote to standard output. If the tool cannot start, that is an empty
  // string and the checks on it fail.
  auto tool = [](const QString& name, const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(name), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  };
  const QString image = outputs("img_002_01_*.jpg").value(0);
  // The seed is read back from the file name: "img_002_01_12345.jpg" gives "12345.jpg" from the
  // fourth part on, then "12345" before the dot.
  const QString seed = image.section(u'_', 3).section(u'.', 0, 0);
  if (!QStandardPaths::findExecutable("exiv2").isEmpty()) {
    const QString xmp = tool("exiv2", {"-px", work.file("output/" + image)});
    EXPECT_TRUE(xmp.contains("lang=\"x-default\" 蓝色杯子")) << xmp.toStdString();
    // The newline after the seed keeps a longer number that merely begins with it from matching.
    // The \d+ column is the value's length as exiv2 prints it.
    EXPECT_TRUE(QRegularExpression("Xmp\\.lumitrel\\.seed +XmpText +\\d+ +" + seed + "\n")
                    .match(xmp)
                    .hasMatch())
        << seed.toStdString() << "\n"
        << xmp.toStdString();
    EXPECT_TRUE(xmp.contains("图片生成"));
  }
  // Either video will do, as both runs used the same prompt.
  const QString video = outputs("video_001_01_*.mp4").value(0);
  const QString tags = tool("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of",
                                        "json", work.file("output/" + video)});
  EXPECT_TRUE(tags.contains(R"("description": "镜头推进")")) << tags.toStdString();
  // Searches the raw bytes of every file in the folder, so metadata inside images and videos is
  // covered as well as text.
  for (const QString& name : QDir(work.file("output")).entryList(QDir::Files))
    EXPECT_FALSE(TempDir::read(work.file("output/" + name)).contains(kTestKey.toUtf8())) << name;
}

// With a count of 2, each mode must make twice its inputs: 3 × 2 edits, 4 × 2 images and 3 × 2
// videos. Fewer files would mean that lanes overwrote each other's results or lost a job.
TEST_F(SandboxE2E, AllThreeModesAtFourInFlight) {
  save_settings({{"base_url", base.toStdString()},
                 {"preview_open", true},
                 {"auto_preview", true},
                 {"count", 2}});
  make_app();
  type_key();
  type("spn_concurrency", "4");
  EXPECT_EQ(text_of("spn_concurrency"), "4");

  // The same address three times counts as three jobs; duplicates are not merged.
  type("ent_edit_urls", files + "sample.jpeg " + files + "sample.jpeg " + files + "sample.jpeg");
  type("txt_edit_prompt", "换成白色背景");
  run_mode("图片编辑");
  EXPECT_EQ(load_settings()["concurrency"], 4) << "saved with the run";
  EXPECT_EQ(outputs("edit_*.jpg").size(), 6) << log_lines().join("\n").toStdString();

  choose("cb_mode", "图片生成");
  type("txt_img_prompt", "红色杯子\n蓝色杯子\n绿色杯子\n黄色杯子");
  run_mode("图片生成");
  EXPECT_EQ(outputs("img_*.jpg").size(), 8);

  choose("cb_mode", "视频生成");
  type("txt_video_prompt", "镜头推进\n镜头拉远\n环绕");
  choose("cb_video_input_mode", "文生视频");
  run_mode("视频生成");
  EXPECT_EQ(outputs("video_*.mp4").size(), 6);
  EXPECT_EQ(log_lines().filter("次失败").size(), 0) << log_lines().join("\n").toStdString();
  EXPECT_EQ(child<QLabel>("lbl_progress")->text(), "6 / 6")
      << "no time left once the run has ended";
  EXPECT_EQ(log_lines().last(), "全部完成");
}

TEST_F(SandboxE2E, TriggerWordsShowHowFailuresLook) {
  const Json settings = {
      {"base_url", base.toStdString()}, {"preview_open", false}, {"auto_preview", false}};
  save_settings(settings);
  make_app();
  type_key();

  choose("cb_mode", "图片生成");
  // Each line is a job of its own, and the marked words make the sandbox answer with an error. The
  // plain last line shows that earlier failures do not stop the run.
  type("txt_img_prompt", "#sensitive 猫\n#ratelimit 狗\n#fail 鸟\n正常的图");
  run_mode("图片生成");
  const QStringList lines = log_lines();
  // The [^{]+ up to the line's end rules out a raw JSON body: the log must show the message taken
  // out of it.
  EXPECT_EQ(
      lines
          .filter(QRegularExpression(
              "^\\[1/4\\] 第1/1次失败：HTTP 400（[A-Za-z]*SensitiveContentDetected）：[^{]+$"))
          .size(),
      1);
  // Here the 429 must end as a failed attempt. Waiting a rate limit out belongs to runs with
  // several attempts in flight.
  EXPECT_EQ(lines
                .filter(QRegularExpression(
                    "^\\[2/4\\] 第1/1次失败：HTTP 429（[A-Za-z]*RateLimitExceeded）：[^{]+$"))
                .size(),
            1);
  EXPECT_EQ(lines
                .filter(QRegularExpression(
                    "^\\[3/4\\] 第1/1次失败：HTTP 500（InternalServiceError）：[^{]+$"))
                .size(),
            1);
  EXPECT_EQ(lines.filter(QRegularExpression("^\\[4/4\\] 第1/1次完成：")).size(), 1);
  EXPECT_EQ(outputs("img_*.jpg").size(), 1);

  // An unknown model (typed into the settings file): the service's NotFound
  // error and the mode's hint.
  app.reset();
  Json unknown = settings;
  unknown["mode"] = "图片生成";
  unknown["model"] = "seedream-9-9-999999";
  unknown["img_prompt_fallback"] = "一张图";
  save_settings(unknown);
  make_app();
  type_key();
  EXPECT_EQ(text_of("cb_model"), "seedream-9-9-999999");
  ASSERT_TRUE(run_to_end());
  // The hint, what was used (nothing), "全部完成", and how the run went.
  ASSERT_TRUE(wait_for([&] { return log_lines().last().startsWith("成功 0，失败 1"); }, 3000));
  // Counting from the end works only because the wait above made sure that the summary is the last
  // line.
  EXPECT_TRUE(log_lines().last(4).first().startsWith("提示：图片生成模型名可能写错或未开通权限。"))
      << log_lines().join("\n").toStdString();
  EXPECT_EQ(log_lines().last(3).first(), "本次用量：无");

  // A video task that fails on the service (the hand-made model would be kept, so pick one).
  choose("cb_mode", "视频生成");
  choose("cb_model", "视频生成（推荐质量）");
  type("txt_video_prompt", "#fail 镜头");
  choose("cb_video_input_mode", "文生视频");
  run_mode("视频生成");
  EXPECT_EQ(log_lines()
                .filter(QRegularExpression("^\\[1/1\\] 第1/1次失败：视频任务失败[：（][^{]+$"))
                .size(),
            1);
  // Counts this run alone: the unknown model's failure earlier in the same window is not added.
  EXPECT_EQ(status(), "完成（失败 1）");
}

TEST_F(SandboxE2E, ConnectivityTestAgainstTheSandbox) {
  save_settings(
      {{"base_url", base.toStdString()}, {"preview_open", false}, {"show_advanced", true}});
  make_app();
  type("ent_key", QString(20, u'k'));
  // The log is read straight after this, without a wait, so the answer must be there when click
  // returns.
  click("测试连通");
  EXPECT_TRUE(log_lines().contains(
      "连通测试返回 HTTP 200（接口不同站点可能未开放 /models，这里仅做连通性参考）"));
  EXPECT_TRUE(log_lines().last().startsWith("/models 返回模型数（解析到）："));
}

// Follows one task across two windows: the first creates it and closes, the second learns of it
// from what is on disk and downloads the result.
TEST_F(SandboxE2E, VideosOfAClosedWindowAreFetchedByTheNextOne) {
  save_settings({{"base_url", base.toStdString()},
                 {"preview_open", false},
                 {"auto_preview", false},
                 {"mode", "视频生成"},
                 {"video_input_mode", "文生视频"},
                 {"video_prompt_fallback", "#slow 镜头推进\n#slow 镜头拉远"}});
  make_app();
  type_key();
  click("开始生成");
  // A status line proves that the task exists on the service. Closing any earlier could leave
  // nothing to recover.
  ASSERT_TRUE(wait_for([&] { return log_lines().filter("状态：").size() >= 1; }, 20000))
      << log_lines().join("\n").toStdString();
  // The window closes while the task polls; the second is not created yet.
  app->close();
  app.reset();
  EXPECT_TRUE(outputs("video_*.mp4").isEmpty());

  make_app();
  // One, not two: the second prompt never got a task, so there is nothing of it to fetch.
  ASSERT_TRUE(wait_for([&] { return log_lines().contains("发现 1 个未取回的视频任务"); }, 5000))
      << log_lines().join("\n").toStdString();
  type_key();
  ASSERT_TRUE(run_to_end(child<QPushButton>("btn_recover_videos")));
  const QStringList videos = outputs("video_*.mp4");
  ASSERT_EQ(videos.size(), 1) << log_lines().join("\n").toStdString();
  EXPECT_TRUE(videos[0].startsWith("video_001_01_cgt-")) << "the name it would have had";
  const auto attempts = journal_attempts(work.file("output"));
  // Recovery adds an attempt and leaves the first as it was: one abandoned by the closed window,
  // one succeeded by the fetch.
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[0]["state"], "abandoned");
  EXPECT_EQ(attempts[1]["state"], "succeeded");
  EXPECT_EQ(attempts[1]["file"], videos[0].toStdString());
  // The same id in both shows that the existing task was fetched and no new one created.
  EXPECT_EQ(attempts[0]["task_id"], attempts[1]["task_id"]);
  for (const QString& name :
       {QStringLiteral("lumitrel-journal.jsonl"), QStringLiteral("lumitrel-results.csv")}) {
    EXPECT_FALSE(TempDir::read(work.file("output/" + name)).contains(kTestKey.toUtf8()));
  }
}

TEST_F(SandboxE2E, RetryRunsOnlyWhatFailed) {
  const QString prompts = work.file("prompts.txt");
  // A #flaky prompt fails when first sent and succeeds when sent again, so the first run makes
  // images 1 and 3 and the retry has 2 and 4 to do.
  TempDir::write(prompts, "红色杯子\n#flaky 蓝色杯子\n绿色杯子\n#flaky 黄色杯子\n");
  save_settings({{"base_url", base.toStdString()},
                 {"preview_open", false},
                 {"auto_preview", false},
                 {"mode", "图片生成"},
                 {"prompt_txt", prompts.toStdString()}});
  make_app();
  type_key();
  ASSERT_TRUE(run_to_end(button_named("开始生成")));
  EXPECT_EQ(outputs("img_*.jpg").size(), 2);
  EXPECT_EQ(log_lines().filter("次失败").size(), 2);

  // The retry takes the journal's inputs: the file may have changed since.
  TempDir::write(prompts, "红色杯子\n蓝色杯子\n绿色杯子\n黄色杯子\n");
  // The log keeps growing in the same window, so everything from this index on belongs to the
  // retry.
  const qsizetype before = log_lines().size();
  ASSERT_TRUE(run_to_end(child<QPushButton>("btn_retry_failed")));
  const QStringList retried = log_lines().mid(before);
  EXPECT_EQ(retried.filter("次完成").size(), 2) << retried.join("\n").toStdString();
  // Retried jobs keep their original places, [2/4] and [4/4], and the matching file numbers 002
  // and 004; they are not renumbered as 1 and 2 of 2.
  EXPECT_EQ(
      retried.filter(QRegularExpression("^\\[[24]/4\\] 第1/1次完成：.*img_00[24]_01_\\d+\\.jpg$"))
          .size(),
      2)
      << retried.join("\n").toStdString();
  EXPECT_EQ(outputs("img_*.jpg").size(), 4);
  EXPECT_EQ(outputs("img_001_*.jpg").size(), 1) << "what succeeded is not made again";
}

namespace {
// Returns void because ASSERT_TRUE can only be used in such a function. The format is passed
// explicitly, not taken from the suffix.
void save_image(const QString& path, QSize size, const char* format) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(QColor(30, 140, 200));
  ASSERT_TRUE(img.save(path, format)) << path.toStdString();
}
}  // namespace

TEST_F(SandboxE2E, AFolderOfPhotosDroppedOntoTheEditTabIsABatch) {
  TempDir photos;
  // A plain sort would put "10.png" before "2.jpg". The two sizes differ, so each result's size
  // tells which source it came from.
  save_image(photos.file("10.png"), QSize(300, 200), "PNG");
  save_image(photos.file("2.jpg"), QSize(320, 240), "JPEG");
  // Not an image, so it must add no job: two results are expected from three files.
  TempDir::write(photos.file("说明.txt"), "not a photo\n");
  save_settings(
      {{"base_url", base.toStdString()}, {"preview_open", false}, {"auto_preview", false}});
  make_app();
  type_key();

  type("txt_edit_prompt", "换成白色背景");
  auto* urls = child<QLineEdit>("ent_edit_urls");
  ASSERT_TRUE(drop_paths(urls, {photos.path()}));
  EXPECT_EQ(urls->text(), photos.path());
  ASSERT_TRUE(run_to_end(button_named("开始生成")));
  const QStringList made = outputs("edit_*.jpg");
  ASSERT_EQ(made.size(), 2) << log_lines().join("\n").toStdString();
  // Natural order, and the sandbox drew each result at its inline source's size.
  EXPECT_EQ(QImage(work.file("output/" + made[0])).size(), QSize(320, 240))
      << made[0].toStdString();
  EXPECT_EQ(QImage(work.file("output/" + made[1])).size(), QSize(300, 200))
      << made[1].toStdString();
  // The size is rounded up to whole KB: 1024 bytes show as 1, 1025 as 2.
  EXPECT_TRUE(log_lines().contains(
      "[1/2] 本地源图：2.jpg（" +
      QString::number((QFileInfo(photos.file("2.jpg")).size() + 1023) / 1024) + " KB，320×240）"))
      << log_lines().join("\n").toStdString();
  // The photo travels inside the request as base64, and that text must stay out of the log.
  EXPECT_FALSE(child<QPlainTextEdit>("log")->toPlainText().contains("base64,"));

  // Several files onto the tab itself: quoted where a name has a space.
  save_image(photos.file("a b.png"), QSize(8, 8), "PNG");
  ASSERT_TRUE(
      drop_paths(child<QWidget>("tab_edit"), {photos.file("a b.png"), photos.file("2.jpg")}));
  // The new drop replaces the folder's path. Without quotes, "a b.png" would read as two entries,
  // since a space separates them.
  EXPECT_EQ(urls->text(), "\"" + photos.file("a b.png") + "\" " + photos.file("2.jpg"));

  // A TXT onto the video tab fills the first-frame TXT path and switches to image-to-video.
  TempDir::write(photos.file("frames.txt"), (photos.file("2.jpg") + "\n").toUtf8());
  ASSERT_TRUE(drop_paths(child<QWidget>("tab_video"), {photos.file("frames.txt")}));
  EXPECT_EQ(child<QLineEdit>("ent_video_image")->text(), photos.file("frames.txt"));
  EXPECT_EQ(child<QComboBox>("cb_video_input_mode")->currentText(), "图生视频");

  // Text and links from elsewhere are not taken as paths.
  QMimeData link;
  link.setUrls({QUrl("https://example.com/a.jpg")});
  // The event keeps only a pointer to the mime data, so link has to outlive it.
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(child<QWidget>("tab_edit"), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// A task of the offline tier outlives the window that created it, and the
// next window fetches it as any other.
TEST_F(SandboxE2E, AnOfflineTaskOfAClosedWindowIsFetchedByTheNextOne) {
  save_settings({{"base_url", base.toStdString()},
                 {"preview_open", false},
                 {"auto_preview", false},
                 {"mode", "视频生成"},
                 {"video_input_mode", "文生视频"},
                 {"video_flex", true},
                 {"video_prompt_fallback", "#slow 夜景延时"}});
  make_app();
  type_key();
  click("开始生成");
  // Needs both lines: one shows that the task was created in the offline tier, the other that it
  // is being polled.
  ASSERT_TRUE(wait_for(
      [&] {
        return log_lines().filter("（离线生成）").size() == 1 &&
               log_lines().filter("状态：").size() >= 1;
      },
      20000))
      << log_lines().join("\n").toStdString();
  app->close();
  app.reset();

  make_app();
  ASSERT_TRUE(wait_for([&] { return log_lines().contains("发现 1 个未取回的视频任务"); }, 5000))
      << log_lines().join("\n").toStdString();
  type_key();
  ASSERT_TRUE(run_to_end(child<QPushButton>("btn_recover_videos")));
  ASSERT_EQ(outputs("video_*.mp4").size(), 1) << log_lines().join("\n").toStdString();
  const auto attempts = journal_attempts(work.file("output"));
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[1]["state"], "succeeded");
  EXPECT_EQ(attempts[1]["inputs"]["service_tier"], "flex") << "still marked when fetched";
}

// "停止时取消排队中的视频任务" against a service that runs one task at a
// time: the stop cancels the two waiting tasks, and only them; the running
// one is left to "找回视频".
TEST_F(SandboxOneRunning, AStopCancelsExactlyTheQueuedTasks) {
  // Three lanes against one running slot: all three tasks get created, but two have to wait on the
  // service.
  save_settings({{"base_url", base.toStdString()},
                 {"preview_open", false},
                 {"auto_preview", false},
                 {"mode", "视频生成"},
                 {"video_input_mode", "文生视频"},
                 {"concurrency", 3},
                 {"cancel_queued", true},
                 {"video_prompt_fallback", "#slow 一\n#slow 二\n#slow 三"}});
  make_app();
  type_key();
  click("开始生成");
  // Stopping before all three ids are logged would leave fewer tasks to cancel, and before one is
  // running there would be none to keep.
  ASSERT_TRUE(wait_for(
      [&] {
        return log_lines().filter("已创建 task_id=").size() == 3 &&
               log_lines().filter("状态：running").size() == 1;
      },
      20000))
      << log_lines().join("\n").toStdString();
  click("停止");
  ASSERT_TRUE(wait_for([&] { return status() == "已停止"; }, 20000))
      << log_lines().join("\n").toStdString();
  EXPECT_EQ(log_lines().filter("已取消排队中的视频任务 task_id=").size(), 2)
      << log_lines().join("\n").toStdString();

  const auto attempts = journal_attempts(work.file("output"));
  ASSERT_EQ(attempts.size(), 3u);
  std::string running;
  int cancelled = 0;
  // All three attempts end as "stopped" in the journal; only task_status tells the cancelled tasks
  // from the one still running, whose id is kept for the check below.
  for (const auto& a : attempts) {
    EXPECT_EQ(a["state"], "stopped");
    if (a["task_status"] == "cancelled") {
      ++cancelled;
    } else {
      EXPECT_EQ(a["task_status"], "running");
      running = a["task_id"];
    }
  }
  EXPECT_EQ(cancelled, 2);
  // Reads the journal back to see what is left to fetch: of three tasks, the two cancelled ones
  // drop out and the running one stays.
  const JournalSummary left = read_journal(work.file("output"));
  ASSERT_EQ(left.recoverable.size(), 1u);
  EXPECT_EQ(left.recoverable[0].task_id.toStdString(), running);
}
