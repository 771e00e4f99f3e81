// Result links that answer something else than what the mode makes: a page,
// random bytes, a file cut short, a PNG's signature before garbage, an MP4
// with sound alone. Each fails its attempt with nothing left under a final
// name and the link kept; once the link serves the real file, a retry or a
// recovery downloads it again without creating anything on the service.
#include <QRegularExpression>
#include <random>

#include "support/engine_fixture.h"
#include "support/journal_lines.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// The generator has a fixed seed, so every run serves the same bytes and a failure can be
// repeated.
std::string random_bytes(size_t n) {
  std::mt19937 gen(7);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

const QString kNotMedia = "结果链接返回的不是图片/视频";

// One wrong answer and the failure it must lead to. The single type goes with whichever body is
// served, so a video link may answer under an image's type.
struct Hostile {
  std::string name;
  // What the link answers in place of an image, and in place of a video.
  std::string image_bytes, video_bytes, type;
  // Compared with the end of the log line, straight after "次失败：", so a change of the program's
  // wording has to be made here too.
  QString error;
};

// The declared type must not settle the matter: the garbage PNG comes as image/png and is still to
// be refused. A cut file has an error of its own, because its beginning is that of real media and
// only its end is missing.
std::vector<Hostile> hostile_answers() {
  const std::string page =
      "<!DOCTYPE html><html><head><title>链接已过期</title></head><body>请重新登录</body></html>";
  // A check of the leading bytes alone would take this for an image: the signature is whole, and
  // 300 letters follow where the chunks should be.
  const std::string png_garbage = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'g');
  return {
      {"an HTML page", page, page, "text/html", kNotMedia},
      {"random bytes", random_bytes(4096), random_bytes(4096), "application/octet-stream",
       kNotMedia},
      // Whole as far as HTTP can tell: its own length declared and sent.
      {"a file cut short", kJpegBytes.substr(0, kJpegBytes.size() / 2),
       kMp4.substr(0, kMp4.size() - 100), "image/jpeg", "下载的文件不完整"},
      {"a PNG signature before garbage", png_garbage, png_garbage, "image/png", kNotMedia},
      {"an MP4 without a video stream", kSoundOnlyMp4, kSoundOnlyMp4, "video/mp4", kNotMedia},
  };
}

// Image and Edit get their link straight from the creating request. Video and StoryClip create a
// task and read the link from the task's answer, so the two pairs leave different journal lines.
enum class Mode { Image, Edit, Video, StoryClip };
const char* mode_name(Mode m) {
  switch (m) {
    case Mode::Image:
      return "image";
    case Mode::Edit:
      return "edit";
    case Mode::Video:
      return "video";
    case Mode::StoryClip:
      return "story clip";
  }
  return "?";
}

// Both roads start from the same failed attempt and must end with the same saved file: Retry goes
// through startRetry(), Recover through startRecovery().
enum class Road { Retry, Recover };

class ResultBytes : public EngineFixture {
 protected:
  TempDir tables;
  std::atomic<int> creations{0};
  std::atomic<bool> fixed{false};

  // The service for one mode: creations counted, the result link hostile until fixed.
  void serve(Mode mode, const Hostile& h) {
    // One fixture serves all the combinations in turn, so what the last one left is cleared before
    // its handlers are replaced.
    creations = 0;
    fixed = false;
    const bool video = mode == Mode::Video || mode == Mode::StoryClip;
    const std::string bad = video ? h.video_bytes : h.image_bytes;
    const std::string good = video ? kMp4 : kPngBytes;
    const std::string good_type = video ? "video/mp4" : "image/png";
    const std::string link = video ? "/v.mp4" : "/result.png";
    // The handler outlives this call, so it holds its own copies of the bodies and types. Only the
    // flag is read through this, at each request: setting it later changes what the same link
    // answers.
    srv.on("GET", link,
           [this, bad, good, good_type, type = h.type](const httplib::Request&,
                                                       httplib::Response& res) {
             if (fixed)
               res.set_content(good, good_type);
             else
               res.set_content(bad, type);
           });
    // Needed by Edit alone, whose job names its source picture by link. The last frame below
    // belongs to the video tasks.
    srv.on("HEAD", "/src.png", ArkStandIn::bytes(200, "", "image/png"));
    srv.on("GET", "/last.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
    srv.on("POST", kImagesPath, [this](const httplib::Request& req, httplib::Response& res) {
      ++creations;
      ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})")(req, res);
    });
    // Every task gets the same id, which is why the expected video names can end in a fixed cgt-1.
    srv.on("POST", kTasksPath, [this](const httplib::Request& req, httplib::Response& res) {
      ++creations;
      ArkStandIn::json(200, R"({"id":"cgt-1"})")(req, res);
    });
    srv.on("GET", std::string(kTasksPath) + "/cgt-1",
           ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                     srv.url("/v.mp4") + R"(","last_frame_url":")" +
                                     srv.url("/last.png") + R"("}})"));
  }

  // Needs serve() to have been called for the same mode. Both table fields are emptied first, so
  // that a table set by an earlier call cannot supply the jobs of this one.
  void start(Mode mode) {
    form.var_video_table.set_text("");
    form.var_img_table.set_text("");
    switch (mode) {
      case Mode::Image:
        form.var_mode.set_text(MODE_IMAGE);
        form.var_model.set_text("seedream-4-5-251128");
        run(image_jobs({"猫"}));
        break;
      case Mode::Edit:
        form.var_mode.set_text(MODE_EDIT);
        form.var_model.set_text("seedream-4-5-251128");
        run({{"换成蓝色", QByteArray::fromStdString(srv.url("/src.png"))}});
        break;
      case Mode::Video:
        form.var_mode.set_text(MODE_VIDEO);
        form.var_model.set_text("seedance-1-5-pro-251215");
        run(image_jobs({"海浪"}));
        break;
      case Mode::StoryClip: {
        form.var_mode.set_text(MODE_VIDEO);
        form.var_model.set_text("seedance-1-5-pro-251215");
        const QString table = tables.file("story.csv");
        // One row under the header, 甲, 1, 海浪: story and shot come back in the file name as
        // 甲_shot01, the prompt does not.
        TempDir::write(table, QByteArray("故事,镜头,提示词\n甲,1,海浪\n"));
        form.var_video_table.set_text(table);
        host.told(engine->start());
        finish_run(*engine, queue);
        break;
      }
    }
  }
};

}  // namespace

TEST_F(ResultBytes, AHostileResultLinkFailsItsAttemptKeepsTheLinkAndIsFetchedAgainUnpaid) {
  // Four modes, five answers and two roads make 40 runs, each followed by its retry or recovery.
  for (Mode mode : {Mode::Image, Mode::Edit, Mode::Video, Mode::StoryClip}) {
    for (const Hostile& h : hostile_answers()) {
      for (Road road : {Road::Retry, Road::Recover}) {
        SCOPED_TRACE(std::string(mode_name(mode)) + ", " + h.name + ", " +
                     (road == Road::Retry ? "retry" : "recover"));
        // A new folder each time keeps the journal to this one case, so the counts of its lines
        // below can be exact.
        TempDir folder;
        form.var_outdir.set_text(folder.path());
        host.log.clear();
        host.boxes.clear();
        serve(mode, h);
        const bool video = mode == Mode::Video || mode == Mode::StoryClip;
        start(mode);

        const QStringList failures = host.log.filter("次失败：");
        ASSERT_EQ(failures.size(), 1) << host.log.join("\n").toStdString();
        EXPECT_TRUE(failures[0].endsWith("次失败：" + h.error)) << failures[0].toStdString();
        // The bad download must not have led the engine to create a second time within the same
        // run.
        EXPECT_EQ(creations, 1);
        EXPECT_TRUE(folder.results().isEmpty()) << "nothing under a final name, no temporary left: "
                                                << folder.results().join(",").toStdString();
        const auto attempts = journal_lines_of(folder.path(), "attempt");
        ASSERT_EQ(attempts.size(), 1u);
        EXPECT_EQ(attempts[0]["state"], "failed");
        if (video) {
          // A video's link is its task's: the task is kept, and asked for its link again.
          EXPECT_EQ(attempts[0]["task_id"], "cgt-1");
          EXPECT_EQ(journal_lines_of(folder.path(), "task").size(), 1u);
        } else {
          const auto kept = journal_lines_of(folder.path(), "result");
          ASSERT_EQ(kept.size(), 1u);
          EXPECT_EQ(kept[0]["urls"], Json::array({srv.url("/result.png")}));
          // The shared id ties the kept link to the attempt that failed.
          EXPECT_EQ(kept[0]["result_id"], attempts[0]["result_id"]);
          EXPECT_FALSE(kept[0].value("expires", "").empty());
          // Emptied so that the whole log can be compared with the one line the announcement adds.
          host.log.clear();
          engine->announcePendingTasks(folder.path(), QStringLiteral("sk-test-announce-key"));
          EXPECT_EQ(host.log, QStringList{"发现 1 个未保存的图片结果，结果链接仍有效"});
        }

        // From here the same link serves the real file. The count of creations is not reset, so
        // the 1 expected below covers both runs together.
        fixed = true;
        host.log.clear();
        host.told(road == Road::Retry ? engine->startRetry() : engine->startRecovery());
        finish_run(*engine, queue);
        EXPECT_EQ(creations, 1) << "fetched again, not paid again\n"
                                << host.log.join("\n").toStdString();
        EXPECT_TRUE(host.log.filter("次失败：").isEmpty()) << host.log.join("\n").toStdString();
        // An image's name goes on with digits after the prefix, as in img_001_01_5.png. A video's
        // ends with its task's id, so there the prefix is the whole name up to the extension.
        const QString prefix = mode == Mode::Image   ? "img_001_01_"
                               : mode == Mode::Edit  ? "edit_001_01_"
                               : mode == Mode::Video ? "video_001_01_cgt-1"
                                                     : "甲_shot01_01_cgt-1";
        const QStringList saved = folder.results().filter(QRegularExpression(
            "^" + QRegularExpression::escape(prefix) + (video ? "\\.mp4$" : "\\d+\\.png$")));
        ASSERT_EQ(saved.size(), 1) << folder.results().join(",").toStdString() << "\n"
                                   << host.log.join("\n").toStdString();
        // The file as the service made it (with the program's metadata in it).
        const QByteArray bytes = TempDir::read(folder.file(saved[0]));
        EXPECT_TRUE(video ? bytes.contains("moov") : bytes.startsWith("\x89PNG"));
        EXPECT_TRUE(folder.results().filter(QRegularExpression("^\\.download-")).isEmpty());

        // Saved once: neither road finds it owed again.
        host.boxes.clear();
        host.told(engine->startRetry());
        ASSERT_FALSE(host.boxes.empty());
        EXPECT_EQ(host.boxes.back().text, "上次运行没有需要重试的失败项");
        host.told(engine->startRecovery());
        // The retry's box is still in the list. Without a second one, back() would read that box
        // again and not the recovery's.
        ASSERT_GE(host.boxes.size(), 2u);
        EXPECT_EQ(host.boxes.back().text, "没有需要找回的视频任务");
        EXPECT_EQ(creations, 1);
      }
    }
  }
}

// A group answer of which one image came as a page: the two saved are not
// downloaded again, the third is, under the name it would have had.
TEST_F(ResultBytes, AGroupAnswerFetchesAgainOnlyTheImagesItDidNotSave) {
  srv.on("POST", kImagesPath, [this](const httplib::Request& req, httplib::Response& res) {
    ++creations;
    Json data = Json::array();
    for (int i = 1; i <= 3; ++i)
      data.push_back({{"url", srv.url("/g" + std::to_string(i) + ".png")}});
    ArkStandIn::json(200, Json{{"data", data}, {"usage", {{"generated_images", 3}}}}.dump())(req,
                                                                                             res);
  });
  // Each picture carries its own path inside, so a saved file can be traced to the link it came
  // from.
  for (const char* g : {"/g1.png", "/g3.png"})
    srv.on("GET", g, ArkStandIn::bytes(200, tagged_png(g), "image/png"));
  // The first request gets the page and the second the picture, so the run fails on this image and
  // the retry succeeds.
  srv.on_sequence("GET", "/g2.png",
                  {ArkStandIn::bytes(200, "<html>busy</html>", "text/html"),
                   ArkStandIn::bytes(200, tagged_png("/g2.png"), "image/png")});
  form.var_img_group.set_flag(true);
  form.var_img_max_images.set_text("3");
  run(image_jobs({"一组"}));
  EXPECT_EQ(host.log.filter("次失败：组图 3 张中 1 张未能保存：结果链接返回的不是图片/视频").size(),
            1)
      << host.log.join("\n").toStdString();
  QStringList first = out.results();
  ASSERT_EQ(first.size(), 2) << first.join(",").toStdString();
  const auto kept = journal_lines_of(out.path(), "result");
  // One answer leaves two lines here, and the later one, kept[1], tells what is still owed. The
  // list keeps its length of three, since the place in it gives the file's number: second place,
  // _2.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1]["urls"], Json::array({"", srv.url("/g2.png"), ""}))
      << "only the unsaved one is still owed, in its place";

  host.told(engine->startRetry());
  finish_run(*engine, queue);
  EXPECT_EQ(creations, 1) << host.log.join("\n").toStdString();
  // The retry may ask only for the second image: one request each for the first and third, two for
  // the second.
  EXPECT_EQ(srv.requests_to("/g1.png").size(), 1u);
  EXPECT_EQ(srv.requests_to("/g2.png").size(), 2u);
  EXPECT_EQ(srv.requests_to("/g3.png").size(), 1u);
  // The comparison below relies on name order, in which "." comes before "_": the name without a
  // number is first, and first[0] gives the stem.
  const QStringList all = out.results();
  ASSERT_EQ(all.size(), 3) << all.join(",").toStdString();
  // The first run's names with the third one's between them: _2 is the page's place.
  const QString stem = first[0].chopped(4);
  EXPECT_EQ(all, (QStringList{stem + ".png", stem + "_2.png", stem + "_3.png"}));
  EXPECT_TRUE(TempDir::read(out.file(stem + "_2.png")).contains("/g2.png"));
}

// A kept link the service no longer serves: the retry says so, and the next
// retry pays for a new image instead of asking the dead link for ever.
TEST_F(ResultBytes, AKeptLinkTheServiceDroppedIsMadeAnewByTheNextRetry) {
  srv.on("POST", kImagesPath, [this](const httplib::Request& req, httplib::Response& res) {
    ++creations;
    ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})")(req, res);
  });
  // One answer for each of the three runs: the page for the first, 404 for the first retry, the
  // picture for the second. Both creations hand out this same link.
  srv.on_sequence("GET", "/result.png",
                  {ArkStandIn::bytes(200, "<html>?</html>", "text/html"),
                   ArkStandIn::bytes(404, "NoSuchKey", "text/plain"),
                   ArkStandIn::bytes(200, kPngBytes, "image/png")});
  run(image_jobs({"猫"}));
  ASSERT_EQ(creations, 1);
  host.told(engine->startRetry());
  finish_run(*engine, queue);
  EXPECT_EQ(creations, 1);
  // The log still holds the first run's failure, so the full text is matched to count the retry's
  // alone.
  EXPECT_EQ(
      host.log.filter("次失败：结果链接已失效，可再次重试以重新生成：下载失败 HTTP 404").size(), 1)
      << host.log.join("\n").toStdString();
  EXPECT_TRUE(out.results().isEmpty());
  // With the dead link dropped from the journal, the next retry has nothing to download and must
  // create again, which takes the count from 1 to 2.
  EXPECT_TRUE(read_journal(out.path()).kept_results.empty()) << "nothing left to recover";
  host.told(engine->startRetry());
  finish_run(*engine, queue);
  EXPECT_EQ(creations, 2) << host.log.join("\n").toStdString();
  EXPECT_EQ(out.results().filter(QRegularExpression("^img_001_01_\\d+\\.png$")).size(), 1);
}
