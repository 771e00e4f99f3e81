/*
 * Tests the preview window from its pure size and placement arithmetic up to real window behaviour
 * and the extraction of a video's first frame. The table tests call the functions directly, while
 * the others create the main window and hand it images or videos through host(). Images are
 * decoded off the UI thread, so checks on the canvas poll for the pixmap instead of reading it at
 * once. The ffmpeg tests use the real program when it is installed, or point PATH at a fake script
 * or an empty directory.
 */
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>

#include "support/app_fixture.h"
#include "ui/preview.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class PreviewTest : public AppFixture {
 protected:
  // Starts from the fixture's own dependencies and replaces just the engine's sleep, so everything
  // else stays as in the other window tests.
  WindowDeps deps() override {
    WindowDeps d = AppFixture::deps();
    d.engine.sleep = [](double) { QThread::msleep(5); };  // polls need no real seconds here
    return d;
  }
  // Writes a plain one-colour image of the given size; the tests look at dimensions, not at
  // content. Returns the full path for showImage().
  QString make_png(const QString& name, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    const QString path = work.file(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  // A directory holding only a fake "ffmpeg" script, to be put on PATH.
  QString fake_ffmpeg(const QString& body) {
    // Returns the directory and not the script, since PATH takes directories. The body becomes a
    // shell script, and the owner's execute permission is needed for it to be found and started.
    QDir(work.path()).mkpath("fakebin");
    const QString path = work.file("fakebin/ffmpeg");
    TempDir::write(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return work.file("fakebin");
  }
  QWidget* preview() const { return shown_preview(); }
  // Null while no preview is shown, so a test checks for that before it uses the canvas. It is
  // looked up anew on every call and never kept.
  PreviewCanvas* canvas() const {
    return preview() ? preview()->findChild<PreviewCanvas*>("preview_canvas") : nullptr;
  }
};

}  // namespace

TEST(PreviewFit, Table) {
  struct Row {
    QSize image, canvas, shown;
  };
  // A 420 x 320 canvas leaves a 400 x 300 box. 800 x 600 is halved to fill it, 200 x 100 is not
  // enlarged, and 1000 x 100 is limited by its width to 400 x 40. A 70 x 50 canvas gives the
  // smallest box, 60 x 60, so 100 x 1000 becomes 6 x 60.
  const std::vector<Row> rows = {
      {{800, 600}, {420, 320}, {400, 300}}, {{200, 100}, {420, 320}, {200, 100}},
      {{1000, 100}, {420, 320}, {400, 40}}, {{100, 1000}, {70, 50}, {6, 60}},
      {{500, 500}, {0, 0}, {460, 460}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(previewFitSize(r.image, previewFitBox(r.canvas.width(), r.canvas.height())), r.shown)
        << r.image.width() << "x" << r.image.height();
  }
  EXPECT_EQ(previewFitBox(50, 70), QSize(60, 60));
  // A canvas without a size yet does not get the smallest box but a default one, which is why 500
  // x 500 shrinks to 460 x 460 in the last row.
  EXPECT_EQ(previewFitBox(0, 0), QSize(620, 460));
  EXPECT_EQ(parseGeometry("780x620+120+120"), QRect(120, 120, 780, 620));
  // A negative position is read in the form "+-10", while formatGeometry() writes it as "-10".
  EXPECT_EQ(parseGeometry("780x620+-10+5"), QRect(-10, 5, 780, 620));
  EXPECT_EQ(parseGeometry("garbage"), std::nullopt);
  EXPECT_EQ(formatGeometry(QRect(-10, 5, 780, 620)), "780x620-10+5");
}

// Where the preview goes, on a 1366 x 728 free area with the main window at
// (10, 0), 1040 x 700, its input card from y 200 to 450.
TEST_F(PreviewTest, ItStandsBesideTheWindowNeverOverTheInputs) {
  // The free areas of the screens, passed in as plain rectangles, so placement is tested without
  // depending on the real display.
  const QList<QRect> laptop{QRect(0, 0, 1366, 728)};
  const QList<QRect> wide{QRect(0, 0, 2560, 1400)};
  const QList<QRect> two{QRect(0, 0, 1366, 728), QRect(1366, 0, 1920, 1080)};
  const QRect main(10, 0, 1040, 700);
  const QRect centred(700, 100, 1040, 700);
  struct Row {
    const char* what;
    QRect stored;
    // True when the user put the window there. Otherwise only the size of the stored rectangle
    // counts and its position is ignored.
    bool user;
    QRect mainFrame;
    QList<QRect> screens;
    std::optional<QRect> want;  // none: no room beside, it docks into the main window
  };
  // The gap to the main window is 8: its right edge is at 10 + 1040 = 1050, so the preview starts
  // at 1058. On the left it is 1500 - 8 - 780 = 712. Beside an 800 wide window at 0 it starts at
  // 808 and is narrowed to 1366 - 808 = 558. In the docked laptop row just 1366 - 1058 = 308 would
  // be left, which is too little. A user's place half off the screen is pulled in to 1366 - 600 =
  // 766 and 728 - 500 = 228.
  const std::vector<Row> rows = {
      {"room on the right", QRect(120, 120, 780, 620), false, main, wide, QRect(1058, 0, 780, 620)},
      {"room on the left only", QRect(120, 120, 780, 620), false, QRect(1500, 50, 1040, 700), wide,
       QRect(712, 50, 780, 620)},
      {"narrower beside", QRect(120, 120, 780, 620), false, QRect(0, 0, 800, 700), laptop,
       QRect(808, 0, 558, 620)},
      {"no room beside on a tall screen: docked, not over the run bar",
       QRect(120, 120, 780, 620),
       false,
       main,
       {QRect(0, 0, 1366, 1000)},
       std::nullopt},
      {"no room at all: docked", QRect(120, 120, 780, 620), false, main, laptop, std::nullopt},
      {"the user's place", QRect(30, 40, 600, 500), true, main, laptop, QRect(30, 40, 600, 500)},
      {"on the second screen", QRect(2000, 100, 600, 500), true, main, two,
       QRect(2000, 100, 600, 500)},
      {"a screen that is gone, and no room beside", QRect(4000, 100, 600, 500), true,
       QRect(0, 0, 1366, 728), laptop, std::nullopt},
      {"a screen that is gone", QRect(4000, 100, 600, 500), true, QRect(0, 0, 700, 728), laptop,
       QRect(708, 0, 600, 500)},
      {"pulled in", QRect(1000, 600, 600, 500), true, main, laptop, QRect(766, 228, 600, 500)},
      {"too tall", QRect(0, 0, 780, 2000), false, centred, wide, QRect(1748, 0, 780, 1400)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(placePreview(r.stored, r.user, r.mainFrame, r.screens), r.want) << r.what;
  }
}

// An empty preview never covers the form: at start it waits for something to
// show; opened, it stands beside the main window.
TEST_F(PreviewTest, OpensBesideTheWindowWithTheEmptyText) {
  // No stored geometry, so the default size and the automatic placement apply.
  save_settings({{"preview_geometry", ""}});
  QMainWindow& a = make_app();
  a.resize(1040, 860);
  a.move(40, 30);
  // Gives a window that opens by mistake time to appear before its absence is checked.
  QTest::qWait(300);
  EXPECT_FALSE(preview_open()) << "an empty preview opened at start";
  click("打开预览", &a);
  ASSERT_TRUE(wait_for([&] { return preview_open(); }, 2000));
  EXPECT_EQ(preview()->windowTitle(), "预览窗口");
  EXPECT_EQ(preview()->size(), QSize(780, 620));
  // The frames are compared, not the contents, so title bars and borders may not overlap either.
  EXPECT_FALSE(preview()->frameGeometry().intersects(a.frameGeometry()));
  EXPECT_TRUE(
      QGuiApplication::primaryScreen()->availableGeometry().contains(preview()->frameGeometry()));
  EXPECT_EQ(canvas()->text(), "暂无预览");
  EXPECT_EQ(canvas()->palette().color(QPalette::Window), QColor("#1f1f1f"));
  // One window only: opening again raises the same one.
  QWidget* first = preview();
  click("打开预览", &a);
  EXPECT_EQ(preview(), first);
  // The search goes through all descendants of the main window, so a second preview left hidden
  // would be found as well.
  EXPECT_EQ(a.findChildren<PreviewCanvas*>().size(), 1);
}

TEST_F(PreviewTest, ImagesShrinkToFitAndSurviveReopening) {
  write_settings({{"auto_preview", true}});
  QMainWindow& a = make_app();
  const QString big = make_png("big.png", 800, 600);
  host().showImage(big);  // auto-preview opens the window
  ASSERT_NE(canvas(), nullptr);
  // Decoded off the UI thread, at the size the canvas has: it shows a moment later.
  preview()->resize(560, 460);
  // The target is worked out again at each poll from the canvas's current size, because the resize
  // may still be taking effect while the image is being decoded.
  auto fitted = [&](QSize image) {
    return canvas()->pixmap().size() ==
           previewFitSize(image, previewFitBox(canvas()->width(), canvas()->height()));
  };
  ASSERT_TRUE(wait_for([&] { return fitted(QSize(800, 600)); }, 5000))
      << canvas()->width() << "x" << canvas()->height();
  // The comparison above would also hold for an unscaled image on a large canvas; this shows that
  // scaling took place.
  EXPECT_LT(canvas()->pixmap().width(), 800) << "shrunk to fit";
  EXPECT_EQ(canvas()->contentRect().center(), canvas()->rect().center());

  const QString small = make_png("small.png", 200, 100);
  // Smaller than the canvas, so it must appear at its own size.
  host().showImage(small);
  EXPECT_TRUE(wait_for([&] { return canvas()->pixmap().size() == QSize(200, 100); }, 5000));

  // A file that does not decode: the line, and the canvas keeps the last image.
  const QString broken = work.file("broken.png");
  TempDir::write(broken, "not an image at all");
  host().showImage(broken);
  // The failure is found during decoding, hence the wait. The canvas is read afterwards, when a
  // wrong change would already be visible.
  ASSERT_TRUE(wait_for([&] { return !log_lines().filter("预览失败：").isEmpty(); }, 5000));
  EXPECT_TRUE(log_lines().last().startsWith("预览失败：")) << log_lines().last();
  EXPECT_EQ(canvas()->pixmap().size(), QSize(200, 100));

  // Only the newest counts: an image asked for just before "清空预览" is
  // never drawn over the empty preview.
  host().showImage(big);
  click("清空预览", &a);
  // Time for the overtaken decode to finish: if its result were still accepted, the big image
  // would be on the canvas by now.
  QTest::qWait(300);
  EXPECT_EQ(canvas()->text(), "暂无预览");
  EXPECT_TRUE(canvas()->pixmap().isNull());
  // Clearing drops the pending image only; the next one is drawn as usual.
  host().showImage(small);
  ASSERT_TRUE(wait_for([&] { return canvas()->pixmap().size() == QSize(200, 100); }, 5000));

  // Closing keeps the content; reopening shows the newest image.
  host().showImage(small);
  click("关闭预览", &a);
  EXPECT_FALSE(preview_open());
  QTest::mouseClick(child<QCheckBox>("chk_auto_preview"), Qt::LeftButton);
  // Neither shown nor lost: the path is remembered although no window opens, and the reopening
  // below must pick it up.
  host().showImage(big);
  EXPECT_FALSE(preview_open()) << "auto-preview off: no window";
  click("打开预览", &a);
  ASSERT_NE(canvas(), nullptr);
  ASSERT_TRUE(wait_for([&] { return !canvas()->pixmap().isNull(); }, 5000));
  const QSize shown = canvas()->pixmap().size();
  EXPECT_FALSE(shown.isEmpty());
  // For a 4:3 image width * 3 equals height * 4, and rounding the height by one pixel shifts the
  // difference by 4. The 200 x 100 image would give 600 - 400 = 200, so an older picture cannot
  // pass.
  EXPECT_LE(std::abs(shown.width() * 3 - shown.height() * 4), 4) << "the newest image, 800x600";

  // A remembered image that was deleted shows its file name.
  QFile::remove(big);
  // The new size makes the canvas fit the image again from its file, which no longer exists, so
  // the name takes its place.
  canvas()->resize(500, 400);
  QApplication::processEvents();
  EXPECT_EQ(canvas()->text(), "big.png");
  click("清空预览", &a);
  EXPECT_EQ(canvas()->text(), "暂无预览");
}

TEST_F(PreviewTest, AutoPreviewOpensOnClear) {
  write_settings({{"auto_preview", true}});
  QMainWindow& a = make_app();
  EXPECT_FALSE(preview_open());
  click("清空预览", &a);
  // Checked without waiting: the window is there as soon as the click returns.
  ASSERT_TRUE(preview_open());
  EXPECT_EQ(canvas()->text(), "暂无预览");
}

TEST_F(PreviewTest, GeometryAndOpenStateGoToTheSettingsAtRunStart) {
  // The stored text reads width x height, then x and y: 600 x 500 at (30, 40).
  write_settings(
      {{"preview_open", true}, {"preview_geometry", "600x500+30+40"}, {"mode", "图片生成"}});
  serve_images();
  QMainWindow& a = make_app();
  // Open when the window closed: it opens again with the first result, where
  // the user had put it.
  type("ent_key", kTestKey);
  press_start(&a);
  ASSERT_TRUE(wait_for([&] { return preview_open(); }, 5000));
  EXPECT_EQ(QRect(preview()->pos(), preview()->size()), QRect(30, 40, 600, 500));
  // The run has to end first, or the next press would not start a new one.
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }));
  // The user moves and resizes it (the window system's events).
  preview()->resize(640, 520);
  preview()->move(50, 60);
  // Lets the move and resize events arrive, since the new geometry is learnt from them.
  QApplication::processEvents();
  type("ent_key", kTestKey);
  press_start(&a);
  // The settings are written as the run starts, so they can be read without waiting for its end.
  EXPECT_EQ(load_settings()["preview_geometry"], "640x520+50+60");
  EXPECT_EQ(load_settings()["preview_open"], true);
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }));

  click("关闭预览", &a);
  press_start(&a);
  EXPECT_EQ(load_settings()["preview_open"], false);
  // Closing the preview changes the open state but keeps its last geometry, so it can come back to
  // the same place.
  EXPECT_EQ(load_settings()["preview_geometry"], "640x520+50+60");
  ASSERT_TRUE(wait_for([&] { return status() == "完成"; }));
}

TEST_F(PreviewTest, AStoredSizeNeverExceedsTheScreen) {
  // A size no screen has, as a damaged or foreign settings file could hold.
  write_settings({{"preview_open", true}, {"preview_geometry", "32767x32767+0+0"}});
  QMainWindow& a = make_app();
  click("打开预览", &a);
  ASSERT_TRUE(wait_for([&] { return preview_open(); }, 2000));
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  // The limit is the screen, or 520 x 420 where the screen is smaller than that.
  EXPECT_LE(preview()->width(), std::max(520, screen.width()));
  EXPECT_LE(preview()->height(), std::max(420, screen.height()));
}

TEST_F(PreviewTest, VideoFirstFrameWithRealFfmpeg) {
  // Without the program there is neither a source video nor an extraction, so the test is skipped
  // and does not fail.
  if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
  const QString source = work.file("source.mp4");
  QProcess make;
  // Generates one second of a 320 x 240 test picture at ten frames per second, so no video file
  // has to be kept with the tests.
  make.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=duration=1:size=320x240:rate=10", "-pix_fmt", "yuv420p", source});
  ASSERT_TRUE(make.waitForFinished(60000));
  ASSERT_EQ(make.exitCode(), 0);
  const QByteArray mp4 = TempDir::read(source);

  write_settings({{"mode", "视频生成"}, {"auto_preview", true}});
  srv->on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv->on("GET", "/api/v3/contents/generations/tasks/cgt-1",
          ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                    srv->url("/v.mp4") + R"("}})"));
  srv->on("GET", "/v.mp4", ArkStandIn::bytes(200, mp4.toStdString(), "video/mp4"));
  make_app();
  // Created ahead of the run, because the link has to be in place before the result is written.
  QDir().mkpath(work.file("output"));
  const QString preview = work.file("output/video_001_01_cgt-1_preview.jpg");
  // A link planted under the preview's name is replaced, not written through.
  const QString outside = work.file("outside.txt");
  TempDir::write(outside, "not yours");
  ASSERT_TRUE(QFile::link(outside, preview));
  type("ent_key", kTestKey);
  press_start();
  ASSERT_TRUE(wait_for([&] { return log_lines().contains("已抽取首帧预览"); }));
  EXPECT_TRUE(QFileInfo::exists(work.file("output/video_001_01_cgt-1.mp4")));
  EXPECT_FALSE(QImage(preview).isNull()) << "the older preview was overwritten with the frame";
  EXPECT_FALSE(QFileInfo(preview).isSymLink());
  // Had the frame been written through the link, this file would now hold image data.
  EXPECT_EQ(TempDir::read(outside), "not yours");
  // The two are the video and its preview image.
  EXPECT_EQ(TempDir::result_files(work.file("output")).size(), 2) << "no temporary file stays";
  ASSERT_NE(canvas(), nullptr);
  ASSERT_TRUE(wait_for([&] { return !canvas()->pixmap().isNull(); }, 5000));
  const QSize shown = canvas()->pixmap().size();
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_LE(std::abs(shown.width() * 3 - shown.height() * 4), 4) << "the 320x240 frame";
}

TEST_F(PreviewTest, NoFrameWithoutAWorkingFfmpeg) {
  write_settings({{"auto_preview", true}});
  QMainWindow& a = make_app();
  const QString video = work.file("clip.mp4");
  TempDir::write(video, "not really a video");
  const QString text =
      "视频已生成（未抽取首帧）\n" + video + "\n\n提示：若放置 ffmpeg 到程序目录，可自动抽取首帧。";

  QDir(work.path()).mkpath("emptybin");
  // An empty directory as the whole PATH hides an installed ffmpeg from the search.
  qputenv("PATH", work.file("emptybin").toUtf8());
  EXPECT_EQ(findFfmpeg(), std::nullopt);
  host().showVideoPreview(video);
  ASSERT_NE(canvas(), nullptr);
  EXPECT_EQ(canvas()->text(), text);

  // An ffmpeg that fails, even one that leaves a file behind: nothing stays
  // under the preview's name, nor any temporary file.
  qputenv("PATH", fake_ffmpeg("for last; do :; done; echo junk > \"$last\"; exit 1").toUtf8());
  // Clears the text of the first case, so the same text below must come from the second call.
  click("清空预览", &a);
  host().showVideoPreview(video);
  EXPECT_EQ(canvas()->text(), text);
  // Hidden files are listed too, to catch temporary ones. The two bin directories are left out
  // because only files are asked for.
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"clip.mp4"});
  // A missing frame is explained on the canvas and not in the log.
  EXPECT_TRUE(log_lines().isEmpty());
}

TEST_F(PreviewTest, AHungFfmpegIsEnded) {
  // With exec the sleep takes the place of the shell, so ending the process ends the sleep as
  // well. The full path is needed because PATH holds nothing but the fake program.
  qputenv("PATH", fake_ffmpeg("exec /bin/sleep 30").toUtf8());
  const QString video = work.file("clip.mp4");
  TempDir::write(video, "x");
  QElapsedTimer t;
  t.start();
  // The second argument is the time limit in milliseconds; running out of it gives the same empty
  // result as having no ffmpeg.
  EXPECT_EQ(extractVideoFirstFrame(video, 300), std::nullopt);
  EXPECT_GE(t.elapsed(), 300) << "it was given its time";
  // Well below the 30 seconds of the sleep, so passing means the process was stopped and not
  // waited for, with room for a slow machine.
  EXPECT_LT(t.elapsed(), 10000);
}
