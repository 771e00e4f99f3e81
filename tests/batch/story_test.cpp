// Stories through lumitrel-batch and the sandbox: shots chained by their last
// frames, as the sandbox's own log of each created task shows them, the
// joined video read back by ffprobe, a failure that stops a story and the
// retry that goes on from it, the take a table chooses, and a stop mid-shot
// followed by a recovery.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "batch/batch_fixture.h"
#include "client/ark_client.h"
#include "client/ark_error.h"
#include "support/qt_print.h"

using namespace lumitrel::test;
using Json = nlohmann::ordered_json;

namespace {

class StoryTest : public BatchTest {
 protected:
  void SetUp() override {
    // Polled every two seconds (the least a user can set) instead of five.
    const QString dir = home.file("AppData/Roaming/Corvanta");
    QDir().mkpath(dir);
    TempDir::write(dir + "/settings.json", R"({"video_poll_sec": 2})");
  }

  QString table(const QByteArray& text) {
    const QString path = work.file("story.csv");
    TempDir::write(path, text);
    return path;
  }

  // The created tasks whose prompt holds `marker`, in the order they were asked for.
  static std::vector<Json> creations(const QString& marker) {
    std::vector<Json> out;
    QFile f(request_log);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      const Json j = Json::parse(line.toStdString(), nullptr, false);
      if (!j.is_object()) continue;
      for (const Json& item : j["request"]["content"]) {
        if (item.value("type", "") == "text" &&
            QString::fromStdString(item.value("text", "")).contains(marker))
          out.push_back(j["request"]);
      }
    }
    return out;
  }
  static QString first_frame(const Json& request) {
    for (const Json& item : request["content"]) {
      if (item.value("type", "") == "image_url" &&
          item.value("role", "first_frame") == "first_frame")
        return QString::fromStdString(item["image_url"].value("url", ""));
    }
    return {};
  }
  QString sha256_of(const QString& name) const {
    QFile f(work.file("out/" + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return "sha256:" + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
  }
  // The journal's attempt lines of `story`, by shot and take.
  std::map<std::pair<int, int>, Json> attempts(const QString& story) const {
    std::map<std::pair<int, int>, Json> out;
    for (const QByteArray& line :
         TempDir::read(work.file("out/lumitrel-journal.jsonl")).split('\n')) {
      const Json j = Json::parse(line.toStdString(), nullptr, false);
      if (!j.is_object() || j.value("type", "") != "attempt") continue;
      const Json& place = j["inputs"].value("story", Json::object());
      if (QString::fromStdString(place.value("name", "")) == story)
        out[{place.value("shot", 0), j.value("rep", 0)}] = j;
    }
    return out;
  }
  // The journal's joined videos: story name -> the files joined for it, oldest first.
  std::map<QString, QStringList> joined() const {
    std::map<QString, QStringList> out;
    for (const QByteArray& line :
         TempDir::read(work.file("out/lumitrel-journal.jsonl")).split('\n')) {
      const Json j = Json::parse(line.toStdString(), nullptr, false);
      if (!j.is_object() || j.value("type", "") != "story") continue;
      out[QString::fromStdString(j.value("name", ""))]
          << QString::fromStdString(j.value("file", ""));
    }
    return out;
  }
  // The joined video's metadata tags, as ffprobe reads them.
  Json tags(const QString& name) const {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json",
                        work.file("out/" + name)});
    EXPECT_TRUE(p.waitForFinished(30000));
    const Json j = Json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
    return j.is_object() ? j["format"].value("tags", Json::object()) : Json::object();
  }
  // The joined video's seconds and chapter titles, as ffprobe reads them.
  std::pair<double, QStringList> probe(const QString& name) const {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_chapters", "-show_entries", "format=duration", "-of",
                        "json", work.file("out/" + name)});
    EXPECT_TRUE(p.waitForFinished(30000));
    const Json j = Json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
    if (!j.is_object()) return {0, {}};
    QStringList titles;
    for (const Json& c : j["chapters"])
      titles << QString::fromStdString(c["tags"].value("title", ""));
    return {QString::fromStdString(j["format"].value("duration", "0")).toDouble(), titles};
  }
};

TEST_F(StoryTest, ThreeChainedShotsBecomeOneVideoWithAChapterEach) {
  const Result r = run({"--mode", "视频生成", "--table",
                        table("故事,镜头,提示词,图片,时长\n"
                              "链甲,1,链甲 清晨的海边,,4\n"
                              "链甲,2,链甲 海鸥飞过,上一镜尾帧,5\n"
                              "链甲,3,链甲 夕阳落下,previous_last_frame,6\n")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const std::vector<Json> sent = creations("链甲");
  ASSERT_EQ(sent.size(), 3u);
  auto made = attempts("链甲");
  ASSERT_EQ(made.size(), 3u);
  for (const Json& request : sent) EXPECT_TRUE(request.value("return_last_frame", false));
  EXPECT_TRUE(first_frame(sent[0]).isEmpty()) << "the first shot opens on nothing of another's";
  // Each later shot opens on exactly the picture the shot before it ended on.
  EXPECT_EQ(first_frame(sent[1]),
            sha256_of(QString::fromStdString(made[{1, 1}].value("last_frame", ""))));
  EXPECT_EQ(first_frame(sent[2]),
            sha256_of(QString::fromStdString(made[{2, 1}].value("last_frame", ""))));
  const auto [seconds, chapters] = probe("链甲.mp4");
  EXPECT_NEAR(seconds, 4 + 5 + 6, 0.1);
  EXPECT_EQ(chapters, QStringList({"镜头 1", "镜头 2", "镜头 3"}));
  EXPECT_TRUE(r.err.contains("故事完成：")) << r.err.toStdString();
  // Standard output lists every clip made, then the story's own video.
  const QStringList printed = r.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(printed.size(), 4) << r.out.toStdString();
  for (const QString& path : printed) EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  EXPECT_EQ(printed.back(), work.file("out/链甲.mp4"));
  // The results page shows the story as a strip of its shots under its video.
  const QString page = QString::fromUtf8(TempDir::read(work.file("out/lumitrel-results.html")));
  EXPECT_TRUE(page.contains("<h2>故事：链甲</h2>"));
  EXPECT_TRUE(
      page.contains("class=\"joined\" src=\"./" + QUrl::toPercentEncoding("链甲.mp4") + "\""));
  EXPECT_LT(page.indexOf("镜头 1 · 第 1 条"), page.indexOf("镜头 3 · 第 1 条"));
}

TEST_F(StoryTest, AFailedShotStopsItsStoryAndARetryGoesOnFromIt) {
  const QString path = table(
      "故事,镜头,提示词,图片,时长\n"
      "链乙,1,链乙 一,,4\n"
      "链乙,2,链乙 二 #flaky,上一镜尾帧,4\n"
      "链乙,3,链乙 三,上一镜尾帧,4\n");
  const Result first = run({"--mode", "视频生成", "--table", path});
  EXPECT_EQ(first.code, 1) << first.err.toStdString();
  EXPECT_EQ(creations("链乙 一").size(), 1u);
  EXPECT_EQ(creations("链乙 二").size(), 1u);
  EXPECT_TRUE(creations("链乙 三").empty()) << "a shot after a failed one is never created";
  EXPECT_TRUE(first.err.contains("上一镜未成功，此镜头未开始")) << first.err.toStdString();
  EXPECT_FALSE(QFile::exists(work.file("out/链乙.mp4")));

  const Result retry = run({"--mode", "视频生成", "--retry-failed"});
  ASSERT_EQ(retry.code, 0) << retry.err.toStdString();
  EXPECT_EQ(creations("链乙 一").size(), 1u) << "the good shot is never made again";
  const std::vector<Json> second = creations("链乙 二"), third = creations("链乙 三");
  ASSERT_EQ(second.size(), 2u);
  ASSERT_EQ(third.size(), 1u);
  auto made = attempts("链乙");
  EXPECT_EQ(first_frame(second[1]),
            sha256_of(QString::fromStdString(made[{1, 1}].value("last_frame", ""))));
  EXPECT_EQ(first_frame(third[0]),
            sha256_of(QString::fromStdString(made[{2, 1}].value("last_frame", ""))));
  const auto [seconds, chapters] = probe("链乙.mp4");
  EXPECT_NEAR(seconds, 12, 0.1);
  EXPECT_EQ(chapters.size(), 3);
}

TEST_F(StoryTest, TheTableChoosesTheTakeAStoryGoesOnFrom) {
  // Two stories side by side: one names its take, the other goes on from its first.
  // An output folder named relative to where the command runs, as people type it.
  const Result r = run({"--mode", "视频生成", "--concurrency", "3", "--out", "out", "--table",
                        table("故事,镜头,提示词,图片,条数,选用,时长\n"
                              "链丙,1,链丙 开场,,3,2,4\n"
                              "链丙,2,链丙 收尾,上一镜尾帧,,,4\n"
                              "链丁,1,链丁 开场,,2,,4\n"
                              "链丁,2,链丁 收尾,上一镜尾帧,,,4\n")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // The model makes drafts: the takes are drafts, and the chosen one gets its final.
  auto drafts_and_final = [](const std::vector<Json>& sent, size_t drafts) {
    size_t n = 0;
    for (size_t i = 0; i < drafts && i < sent.size(); ++i) n += sent[i].value("draft", false);
    return n == drafts && sent.size() == drafts + 1 && !sent.back().value("draft", false);
  };
  EXPECT_TRUE(drafts_and_final(creations("链丙 开场"), 3));
  EXPECT_TRUE(drafts_and_final(creations("链丁 开场"), 2));
  auto picked = attempts("链丙");
  std::string final_of;
  const std::vector<Json> opening = creations("链丙 开场");
  for (const Json& item : opening.back()["content"]) {
    if (item.value("type", "") == "draft_task") final_of = item["draft_task"].value("id", "");
  }
  const std::string chosen = picked[{1, 2}].value("task_id", "");
  EXPECT_EQ(final_of, chosen) << "the final is of the take chosen";
  ASSERT_EQ(creations("链丙 收尾").size(), 1u);
  const QString take2 = sha256_of(QString::fromStdString(picked[{1, 2}].value("last_frame", "")));
  EXPECT_EQ(first_frame(creations("链丙 收尾")[0]), take2);
  EXPECT_NE(take2, sha256_of(QString::fromStdString(picked[{1, 1}].value("last_frame", ""))))
      << "takes differ, so the test tells them apart";
  auto first = attempts("链丁");
  EXPECT_EQ(first_frame(creations("链丁 收尾")[0]),
            sha256_of(QString::fromStdString(first[{1, 1}].value("last_frame", ""))));
  EXPECT_EQ(probe("链丙.mp4").second.size(), 2);
  EXPECT_EQ(probe("链丁.mp4").second.size(), 2);
}

TEST_F(StoryTest, AStopInTheMiddleOfAShotThenRecoveryPaysForNoShotTwice) {
  QProcess p;
  start(p, {"--mode", "视频生成", "--table",
            table("故事,镜头,提示词,图片,时长\n"
                  "链戊,1,链戊 一,,4\n"
                  "链戊,2,链戊 二 #slow,上一镜尾帧,4\n"
                  "链戊,3,链戊 三,上一镜尾帧,4\n")});
  QString out;
  for (int i = 0; i < 300 && !out.contains("[2/3] 已创建 task_id"); ++i) {
    p.waitForReadyRead(100);
    out += QString::fromUtf8(p.readAllStandardError());
  }
  ASSERT_TRUE(out.contains("[2/3] 已创建 task_id")) << out.toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 130);
  EXPECT_TRUE(creations("链戊 三").empty());

  const Result recovered = run({"--mode", "视频生成", "--recover"});
  ASSERT_EQ(recovered.code, 0) << recovered.err.toStdString();
  EXPECT_EQ(creations("链戊 一").size(), 1u);
  EXPECT_EQ(creations("链戊 二").size(), 1u) << "the task in flight is fetched, not made again";
  ASSERT_EQ(creations("链戊 三").size(), 1u);
  auto made = attempts("链戊");
  EXPECT_EQ(first_frame(creations("链戊 三")[0]),
            sha256_of(QString::fromStdString(made[{2, 1}].value("last_frame", ""))));
  EXPECT_EQ(probe("链戊.mp4").second.size(), 3);
}

// Stories whose names are alike once made safe for a file, one named as the
// program's own results table, one ending in the metadata file's escape and
// one of 300 characters: each joined into a file of its own that holds its
// name and table, and a second run of the table puts new videos beside them.
TEST_F(StoryTest, EveryStoryKeepsAFileOfItsOwnAndARunAgainReplacesNone) {
  struct Case {
    QString story, marker;
  };
  const std::vector<Case> cases = {
      {"a/b", "名甲"},    {"a_b", "名乙"},
      {"a b", "名丙"},    {"lumitrel-results", "名丁"},
      {"结局\\", "名戊"}, {QString(100, u'长') + QString(200, u'x'), "名己"},
  };
  QByteArray text = "故事,镜头,提示词,时长\n";
  for (const Case& c : cases) text += (c.story + ",1," + c.marker + " 开场,4\n").toUtf8();
  const QString path = table(text);
  const Result first = run({"--mode", "视频生成", "--concurrency", "3", "--table", path});
  ASSERT_EQ(first.code, 0) << first.err.toStdString();

  auto check_joined = [&](size_t runs) {
    const std::map<QString, QStringList> files = joined();
    std::set<QString> seen;
    for (const Case& c : cases) {
      const std::string what = c.marker.toStdString();
      const QStringList made = files.count(c.story) ? files.at(c.story) : QStringList();
      EXPECT_EQ(made.size(), static_cast<qsizetype>(runs)) << what;
      for (const QString& file : made) {
        EXPECT_TRUE(seen.insert(file).second) << "one file a story: " << file.toStdString();
        EXPECT_LE(QFile::encodeName(file).size(), 255) << what;
        const Json t = tags(file);
        EXPECT_EQ(QString::fromStdString(t.value("title", "")), c.story) << what;
        const QString comment = QString::fromStdString(t.value("comment", ""));
        EXPECT_TRUE(comment.startsWith("故事,镜头") && comment.contains(c.marker + " 开场"))
            << what << ": " << comment.toStdString();
        const QString csv = QString::fromUtf8(
            TempDir::read(work.file("out/" + QFileInfo(file).completeBaseName() + ".csv")));
        EXPECT_TRUE(csv.contains(c.marker + " 开场")) << what << ": " << csv.toStdString();
      }
    }
    // The results table is the run's, not a story's.
    const QString results = QString::fromUtf8(TempDir::read(work.file("out/lumitrel-results.csv")));
    for (const Case& c : cases)
      EXPECT_TRUE(results.contains(c.marker + " 开场")) << results.toStdString();
    EXPECT_FALSE(results.contains("故事,镜头")) << results.toStdString();
    return files;
  };
  const std::map<QString, QStringList> before = check_joined(1);
  std::map<QString, QString> bytes;
  for (const auto& [story, made] : before) {
    for (const QString& file : made) {
      bytes[file] = sha256_of(file);
      bytes[QFileInfo(file).completeBaseName() + ".csv"] =
          sha256_of(QFileInfo(file).completeBaseName() + ".csv");
    }
  }

  const Result again = run({"--mode", "视频生成", "--concurrency", "3", "--table", path});
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  check_joined(2);
  for (const auto& [file, sum] : bytes)
    EXPECT_EQ(sha256_of(file), sum) << "the earlier file is kept as it was: " << file.toStdString();
}

// The work folders of joins whose process died (a SIGKILL mid-join leaves
// them) are cleared by the next run of stories in the folder; a folder a
// living join holds, one written to a moment ago, and what is not a join's are left.
TEST_F(StoryTest, TheNextRunOfStoriesClearsWhatAKilledJoinLeft) {
  QDir().mkpath(work.file("out"));
  const auto age = [](const QString& path, qint64 seconds) {
    const timespec when[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), when, AT_SYMLINK_NOFOLLOW);
  };
  struct Case {
    const char* folder;
    qint64 idle;          // seconds since it was written to
    bool held;            // a living join holds it
    const char* foreign;  // a file no join writes, or nothing
    bool cleared;         // the folder is gone after the join
    bool work_files;      // the join's files in it are still there
  };
  const std::vector<Case> cases = {
      {".story-Killed", 3600, false, nullptr, true, false},
      {".story-Recent", 5, false, nullptr, false, true},
      {".story-Living", 3600, true, nullptr, false, true},
      {".story-Shared", 3600, false, "notes.txt", false, false},
  };
  std::vector<int> holds;
  for (const Case& c : cases) {
    const QString dir = work.file(QString("out/") + c.folder);
    QDir().mkpath(dir);
    QStringList files = {"meta.txt", "list.txt", "story.mp4"};
    if (c.foreign) files << c.foreign;
    for (const QString& f : files) {
      TempDir::write(dir + "/" + f, "x");
      age(dir + "/" + f, c.idle);
    }
    age(dir, c.idle);
    if (c.held) {
      const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      holds.push_back(fd);
    }
  }
  // A link named as a work folder is never followed.
  QDir().mkpath(work.file("elsewhere"));
  TempDir::write(work.file("elsewhere/meta.txt"), "x");
  age(work.file("elsewhere/meta.txt"), 3600);
  age(work.file("elsewhere"), 3600);
  ASSERT_TRUE(QFile::link(work.file("elsewhere"), work.file("out/.story-Linked")));

  const Result r =
      run({"--mode", "视频生成", "--table", table("故事,镜头,提示词,时长\n链辛,1,链辛 一,4\n")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  ASSERT_TRUE(QFile::exists(work.file("out/链辛.mp4")));
  for (const Case& c : cases) {
    const QString dir = work.file(QString("out/") + c.folder);
    EXPECT_EQ(!QFileInfo::exists(dir), c.cleared) << c.folder;
    EXPECT_EQ(QFile::exists(dir + "/meta.txt"), c.work_files) << c.folder;
    if (c.foreign) {
      EXPECT_TRUE(QFile::exists(dir + "/" + c.foreign)) << c.folder;
    }
  }
  EXPECT_TRUE(QFile::exists(work.file("elsewhere/meta.txt")));
  // The join's own work folder goes with it.
  const QStringList left =
      QDir(work.file("out"))
          .entryList({".story-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
  EXPECT_EQ(left.size(), 4) << left.join(" ").toStdString();
  for (const int fd : holds) ::close(fd);
}

// A story table the run refuses is refused by the estimate too, in the same
// words and with the same exit, and priced not at all.
TEST_F(StoryTest, AnEstimateRefusesWhatTheRunRefuses) {
  struct Case {
    const char* what;
    QByteArray rows;  // after the header 故事,镜头,提示词,图片,条数,选用,时长
    QString says;
  };
  const std::vector<Case> cases = {
      {"the first shot opens on a previous one", "拒甲,1,拒甲 一,上一镜尾帧,,,4\n",
       "第 2 行：故事“拒甲”的第一个镜头没有上一镜尾帧可用"},
      {"a shot twice", "拒乙,1,拒乙 一,,,,4\n拒乙,1,拒乙 二,,,,4\n",
       "第 3 行：故事“拒乙”的镜头 1 重复"},
      {"a pick past the takes", "拒丙,1,拒丙 一,,2,3,4\n",
       "第 2 行：选用第 3 条，但此镜头只有 2 条"},
      {"a cycle: every shot opens on the one before, the first on the last",
       "拒丁,1,拒丁 一,上一镜尾帧,,,4\n拒丁,2,拒丁 二,上一镜尾帧,,,4\n",
       "第 2 行：故事“拒丁”的第一个镜头没有上一镜尾帧可用"},
  };
  const QRegularExpression stamp("^\\[[^\\]]*\\] ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = table("故事,镜头,提示词,图片,条数,选用,时长\n" + c.rows);
    const Result ran = run({"--mode", "视频生成", "--table", path});
    const Result estimate = run({"--mode", "视频生成", "--estimate", "--table", path});
    EXPECT_EQ(ran.code, 2) << ran.err.toStdString();
    EXPECT_EQ(estimate.code, ran.code) << estimate.out.toStdString();
    EXPECT_TRUE(ran.err.contains(c.says)) << ran.err.toStdString();
    QString refusal = ran.err.trimmed().split(u'\n').last();
    refusal.remove(stamp);
    EXPECT_TRUE(refusal.startsWith("参数错误：任务表有")) << refusal.toStdString();
    EXPECT_TRUE(estimate.err.contains(refusal)) << estimate.err.toStdString();
    EXPECT_FALSE(estimate.out.contains("预计")) << estimate.out.toStdString();
  }
  EXPECT_TRUE(creations("拒").empty()) << "nothing was sent";
}

// Drafts of every shot first; the same table with its picks written in then
// pays for the finals alone, and a pick that changes a shot's last frame
// makes the later shot's drafts again.
TEST_F(StoryTest, DraftsFirstThenTheSameTableWithItsPicksMakesTheFinals) {
  auto table_with = [&](const char* pick1, const char* pick2) {
    return table(QStringLiteral("故事,镜头,提示词,图片,条数,选用,时长\n"
                                "链己,1,链己 一,,2,%1,4\n"
                                "链己,2,链己 二,上一镜尾帧,2,%2,4\n")
                     .arg(pick1, pick2)
                     .toUtf8());
  };
  const Result drafts =
      run({"--mode", "视频生成", "--stop-after-drafts", "--table", table_with("", "")});
  ASSERT_EQ(drafts.code, 0) << drafts.err.toStdString();
  for (const char* shot : {"链己 一", "链己 二"}) {
    const std::vector<Json> sent = creations(shot);
    ASSERT_EQ(sent.size(), 2u) << shot;
    for (const Json& request : sent) EXPECT_TRUE(request.value("draft", false)) << shot;
  }
  EXPECT_FALSE(QFile::exists(work.file("out/链己.mp4")));
  EXPECT_TRUE(drafts.err.contains("草稿已完成")) << drafts.err.toStdString();

  const Result finals = run({"--mode", "视频生成", "--table", table_with("1", "2")});
  ASSERT_EQ(finals.code, 0) << finals.err.toStdString();
  for (const char* shot : {"链己 一", "链己 二"}) {
    const std::vector<Json> sent = creations(shot);
    ASSERT_EQ(sent.size(), 3u) << "no draft is paid twice: " << shot;
    EXPECT_FALSE(sent.back().value("draft", false));
  }
  EXPECT_EQ(probe("链己.mp4").second.size(), 2);
  // A draft taken again is listed once, by the run that made it.
  const QString csv = QString::fromUtf8(TempDir::read(work.file("out/lumitrel-results.csv")));
  EXPECT_EQ(csv.count("\n链己_shot01_01_"), 1) << csv.toStdString();
  EXPECT_EQ(csv.count("\n链己_shot01_final_03_"), 1) << "the final says it is one";

  // Shot 1's other take: shot 2's drafts opened on a frame no longer chosen.
  const Result again =
      run({"--mode", "视频生成", "--stop-after-drafts", "--table", table_with("2", "")});
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  EXPECT_EQ(creations("链己 一").size(), 3u);
  const std::vector<Json> second = creations("链己 二");
  ASSERT_EQ(second.size(), 5u);
  auto made = attempts("链己");
  EXPECT_EQ(first_frame(second[3]),
            sha256_of(QString::fromStdString(made[{1, 2}].value("last_frame", ""))));
}

// A shot that opens on a keyframe the image model makes first; the whole
// story priced before anything is sent (drafts, the final, the second shot);
// the finished story as a table that runs again.
TEST_F(StoryTest, AKeyframeOpensAShotAndTheStoryIsPricedAndExportedWhole) {
  const QString path = table(
      "故事,镜头,提示词,图片,条数,时长\n"
      "链庚,1,链庚 雨夜,关键帧：雨夜的城市街道,2,4\n"
      "链庚,2,链庚 收尾,上一镜尾帧,,4\n");
  const Result estimate = run({"--mode", "视频生成", "--estimate", "--table", path});
  EXPECT_EQ(estimate.code, 0) << estimate.out.toStdString();
  EXPECT_TRUE(estimate.out.contains("预计 4 个视频")) << estimate.out.toStdString();
  EXPECT_TRUE(creations("链庚").empty()) << "an estimate sends nothing";

  const Result r = run({"--mode", "视频生成", "--table", path});
  ASSERT_EQ(r.code, 0) << r.out.toStdString();
  const QStringList keyframes = outputs("链庚_shot01_keyframe.*");
  ASSERT_EQ(keyframes.size(), 1);
  const std::vector<Json> sent = creations("链庚 雨夜");
  ASSERT_EQ(sent.size(), 3u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(first_frame(sent[i]), sha256_of(keyframes[0]));
  // Every paid creation, the keyframe's image too, was journaled before it was sent.
  size_t sends = 0;
  for (const QByteArray& line :
       TempDir::read(work.file("out/lumitrel-journal.jsonl")).split('\n')) {
    const Json j = Json::parse(line.toStdString(), nullptr, false);
    if (j.is_object() && j.value("type", "") == "send") ++sends;
  }
  EXPECT_EQ(sends, creations("链庚").size() + keyframes.size());

  const QString exported = work.file("out/链庚.csv");
  ASSERT_TRUE(QFile::exists(exported));
  const QString text = QString::fromUtf8(TempDir::read(exported));
  EXPECT_TRUE(text.contains("关键帧：雨夜的城市街道") && text.contains("上一镜尾帧"))
      << text.toStdString();
  const Result again = run({"--mode", "视频生成", "--estimate", "--table", exported});
  EXPECT_EQ(again.code, 0) << again.out.toStdString();
  EXPECT_TRUE(again.out.contains("预计 2 个视频")) << again.out.toStdString();
}

}  // namespace

namespace {

// How a run of a story table ends before the story does.
enum class Cut { KillAfterShotOneSaved, KillDuringShotTwo, CtrlCDuringShotTwo };

}  // namespace

// A story cut off (a crash, a Ctrl+C) goes on when its table is run again:
// what was in flight is fetched, and no shot is paid for twice.
TEST_F(StoryTest, AStoryCutOffGoesOnWhenItsTableIsRunAgainAndPaysForNoShotTwice) {
  struct Case {
    const char* name;
    Cut cut;
    const char* story;
  };
  for (const Case& c : std::vector<Case>{
           {"SIGKILL after shot 1's clip was saved", Cut::KillAfterShotOneSaved, "链辛"},
           {"SIGKILL during shot 2", Cut::KillDuringShotTwo, "链壬"},
           {"Ctrl+C during shot 2", Cut::CtrlCDuringShotTwo, "链癸"}}) {
    SCOPED_TRACE(c.name);
    const QString s = QString::fromUtf8(c.story);
    const QString path = table(QStringLiteral("故事,镜头,提示词,图片,时长\n"
                                              "%1,1,%1 一,,4\n"
                                              "%1,2,%1 二 #slow,上一镜尾帧,4\n"
                                              "%1,3,%1 三,上一镜尾帧,4\n")
                                   .arg(s)
                                   .toUtf8());
    QProcess p;
    start(p, {"--mode", "视频生成", "--table", path});
    const QString until =
        c.cut == Cut::KillAfterShotOneSaved ? "[1/3] 视频完成" : "[2/3] 已创建 task_id";
    QString err;
    for (int i = 0; i < 300 && !err.contains(until); ++i) {
      p.waitForReadyRead(100);
      err += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_TRUE(err.contains(until)) << err.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), c.cut == Cut::CtrlCDuringShotTwo ? SIGINT : SIGKILL);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(creations(s + " 三").empty());

    const Result again = run({"--mode", "视频生成", "--table", path});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    // Every shot created once, whatever the first run got to.
    for (const char* shot : {" 一", " 二", " 三"})
      EXPECT_EQ(creations(s + QString::fromUtf8(shot)).size(), 1u) << shot << "\n"
                                                                   << again.err.toStdString();
    auto made = attempts(s);
    ASSERT_FALSE(creations(s + " 三").empty());
    EXPECT_EQ(first_frame(creations(s + " 三")[0]),
              sha256_of(QString::fromStdString(made[{2, 1}].value("last_frame", ""))));
    EXPECT_EQ(probe(s + ".mp4").second.size(), 3) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("故事完成：")) << again.err.toStdString();
  }
}

// A story that finished is a new story when its table is run again: new
// takes of every shot.
TEST_F(StoryTest, AFinishedStoryRunAgainIsANewStory) {
  const QString path = table(
      "故事,镜头,提示词,图片,时长\n"
      "链子,1,链子 一,,4\n"
      "链子,2,链子 二,上一镜尾帧,4\n");
  const Result first = run({"--mode", "视频生成", "--table", path});
  ASSERT_EQ(first.code, 0) << first.err.toStdString();
  const Result again = run({"--mode", "视频生成", "--table", path});
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  EXPECT_EQ(creations("链子 一").size(), 2u) << again.err.toStdString();
  EXPECT_EQ(creations("链子 二").size(), 2u) << again.err.toStdString();
  EXPECT_TRUE(again.err.contains("故事完成：")) << again.err.toStdString();
}

// A recovery fetches what a story left in flight, but joins no story whose
// shots are not all made: it says which are there, and the table run again
// makes the rest.
TEST_F(StoryTest, ARecoveryOfOneShotOfThreeJoinsNothingAndSaysWhatIsMissing) {
  const QString path = table(
      "故事,镜头,提示词,图片,时长\n"
      "链丑,1,链丑 一 #slow,,4\n"
      "链丑,2,链丑 二,上一镜尾帧,4\n"
      "链丑,3,链丑 三,上一镜尾帧,4\n");
  QProcess p;
  start(p, {"--mode", "视频生成", "--table", path});
  QString err;
  for (int i = 0; i < 300 && !err.contains("[1/3] 已创建 task_id"); ++i) {
    p.waitForReadyRead(100);
    err += QString::fromUtf8(p.readAllStandardError());
  }
  ASSERT_TRUE(err.contains("[1/3] 已创建 task_id")) << err.toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
  ASSERT_TRUE(p.waitForFinished(30000));

  const Result recovered = run({"--mode", "视频生成", "--recover"});
  EXPECT_FALSE(recovered.err.contains("故事完成")) << recovered.err.toStdString();
  EXPECT_TRUE(recovered.err.contains("故事“链丑”未合成：3 个镜头中只有 1 个已完成（镜头 1）"))
      << recovered.err.toStdString();
  EXPECT_FALSE(QFile::exists(work.file("out/链丑.mp4")));
  EXPECT_EQ(creations("链丑 一").size(), 1u);
  EXPECT_TRUE(creations("链丑 二").empty());

  const Result again = run({"--mode", "视频生成", "--table", path});
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  for (const char* shot : {"链丑 一", "链丑 二", "链丑 三"})
    EXPECT_EQ(creations(QString::fromUtf8(shot)).size(), 1u) << shot;
  EXPECT_EQ(probe("链丑.mp4").second.size(), 3) << again.err.toStdString();
}

// The sandbox lists its tasks as the service does: newest first, a page at a
// time, filtered by model and status; a page size beyond 500 is refused.
TEST_F(StoryTest, TheSandboxListsItsTasksByModelNewestFirst) {
  lumitrel::ArkMediaClient cli(kKey, base);
  auto create = [&](const char* model, const char* prompt) {
    lumitrel::VideoRequest req;
    req.model = QString::fromUtf8(model);
    req.prompt = QString::fromUtf8(prompt);
    return cli.create_video_task(req).task_id;
  };
  const QString a = create("seedance-1-0-lite-t2v-250428", "列表 一");
  const QString b = create("seedance-1-0-lite-t2v-250428", "列表 二");
  const QString other = create("seedance-1-0-pro-250528", "列表 三");
  const std::vector<lumitrel::ListedTask> listed =
      cli.list_video_tasks("seedance-1-0-lite-t2v-250428", 1, 10);
  QStringList ids;
  for (const auto& t : listed) {
    ids << t.id;
    EXPECT_EQ(t.model, "seedance-1-0-lite-t2v-250428");
    EXPECT_GT(t.created_at, 0);
  }
  EXPECT_GE(ids.indexOf(a), 0);
  EXPECT_GE(ids.indexOf(b), 0);
  EXPECT_LT(ids.indexOf(b), ids.indexOf(a)) << "newest first";
  EXPECT_EQ(ids.indexOf(other), -1);
  lumitrel::ArkMediaClient raw(kKey, base);
  const lumitrel::Json refused = [&] {
    try {
      return raw.get_json("/contents/generations/tasks?page_num=1&page_size=501");
    } catch (const lumitrel::ArkError& e) {
      return lumitrel::Json{{"status", e.http_status()}};
    }
  }();
  EXPECT_EQ(refused.value("status", 0), 400);
}
