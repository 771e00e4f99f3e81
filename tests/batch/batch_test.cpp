// lumitrel-batch as a process against the sandbox process: modes, the JSON
// lines, exit codes, signals, and what it links.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <map>
#include <nlohmann/json.hpp>

#include <httplib.h>
#include <QUrl>

#include "batch/batch_fixture.h"
#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "support/ark_stand_in.h"
#include "support/key_forms.h"
#include "support/media_bytes.h"
#include "support/qt_print.h"
#include "support/raw_server.h"
#include "support/temp_dir.h"

using namespace lumitrel::test;
using Json = nlohmann::ordered_json;

namespace {

// In English: the log, the refusals, the CSV's header and the results page;
// the journal keeps the words every version reads. The settings file's
// language holds without --lang, and --lang wins over it.
TEST_F(BatchTest, EnglishWhereAskedWithTheSameRecords) {
  const Result en =
      run({"--lang", "en", "--mode", "image", "--prompt", "a lighthouse at dawn", "--out", "en"});
  ASSERT_EQ(en.code, 0) << en.err.toStdString();
  EXPECT_TRUE(en.err.contains("Run started: mode=Image generation")) << en.err.toStdString();
  EXPECT_TRUE(en.err.trimmed().endsWith("Ended: 1 succeeded, 0 failed, 1 in all"))
      << en.err.toStdString();
  EXPECT_FALSE(QRegularExpression("[\\x{4e00}-\\x{9fff}]").match(en.err).hasMatch())
      << "no Chinese in an English log: " << en.err.toStdString();
  const QString csv = QString::fromUtf8(TempDir::read(work.file("en/lumitrel-results.csv")));
  EXPECT_TRUE(csv.contains(QRegularExpression("^\\x{feff}?File,Mode,Model,Prompt,")))
      << csv.toStdString();
  EXPECT_TRUE(QString::fromUtf8(TempDir::read(work.file("en/lumitrel-results.html")))
                  .contains("<h1>Lumitrel results</h1>"));
  EXPECT_TRUE(QString::fromUtf8(TempDir::read(work.file("en/lumitrel-journal.jsonl")))
                  .contains(R"("mode":"图片生成")"))
      << "the journal's words do not change with the language";

  const Result refused = run({"--lang", "en", "--mode", "image", "--prompt", "a lighthouse",
                              "--size", "1x1", "--estimate"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_TRUE(refused.err.contains("Size 1x1 does not suit")) << refused.err.toStdString();
  EXPECT_TRUE(run({"--lang", "xx", "--help"}).err.contains("--lang 只接受 zh、en 或 auto"));

  QDir().mkpath(home.file("AppData/Roaming/Corvanta"));
  TempDir::write(home.file("AppData/Roaming/Corvanta/settings.json"), R"({"language": "en"})");
  EXPECT_TRUE(run({"--help"}, true, false).out.startsWith("Usage: lumitrel-batch [options]"));
  EXPECT_TRUE(run({"--lang", "zh", "--help"}, true, false).out.startsWith("用法：lumitrel-batch"));
}

TEST_F(BatchTest, EachModeRunsToItsFiles) {
  Result edit = run({"--mode", "图片编辑", "--urls", files + "sample.jpeg", "--prompt",
                     "换成白色背景", "--count", "2"});
  EXPECT_EQ(edit.code, 0) << edit.out.toStdString() << edit.err.toStdString();
  EXPECT_EQ(outputs("edit_001_0?_*.jpg").size(), 2);
  EXPECT_TRUE(edit.err.contains("[1/1] 源图 HEAD：HTTP 200"));
  const QRegularExpression stamped("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] ");
  for (const QString& line : edit.err.split(u'\n', Qt::SkipEmptyParts)) {
    EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
    for (QChar ch : line) EXPECT_GE(ch.unicode(), 0x20) << "no control characters off a terminal";
  }
  EXPECT_TRUE(edit.err.trimmed().endsWith("结束：成功 2，失败 0，共 2")) << edit.err.toStdString();
  // The log is on standard error; standard output holds the results' paths, a line each.
  QStringList listed = edit.out.split(u'\n', Qt::SkipEmptyParts);
  listed.sort();
  QStringList made;
  for (const QString& name : outputs("edit_001_0?_*.jpg")) made << work.file("out/" + name);
  EXPECT_EQ(listed, made) << edit.out.toStdString();
  // A folder named relative to the working folder is printed as named, once.
  const Result relative = run({"--mode", "image", "--prompt", "一只猫", "--out", "rel/out"});
  ASSERT_EQ(relative.code, 0) << relative.err.toStdString();
  const QString printed = relative.out.trimmed();
  EXPECT_TRUE(printed.startsWith("rel/out/img_001_01_")) << printed.toStdString();
  EXPECT_TRUE(QFileInfo(work.file(printed)).isFile()) << printed.toStdString();

  // A size the default model refuses stops the batch before anything is sent.
  Result refused =
      run({"--mode", "图片生成", "--prompts", prompts_file("红色杯子\n蓝色杯子\n绿色杯子\n"),
           "--concurrency", "3", "--size", "512x512"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_TRUE(refused.err.contains(
      "参数错误：尺寸 512x512 不适用于 seedream-5-0-lite（需 3686400–10404496 像素）"))
      << refused.err.toStdString();
  EXPECT_TRUE(outputs("img_*.jpg").isEmpty());
  EXPECT_FALSE(QFile::exists(work.file("out/lumitrel-journal.jsonl")) &&
               TempDir::read(work.file("out/lumitrel-journal.jsonl")).contains("图片生成"));

  Result image =
      run({"--mode", "图片生成", "--prompts", prompts_file("红色杯子\n蓝色杯子\n绿色杯子\n"),
           "--concurrency", "3", "--size", "2560x1440"});
  EXPECT_EQ(image.code, 0) << image.err.toStdString();
  ASSERT_EQ(outputs("img_*.jpg").size(), 3);
  EXPECT_EQ(QImage(work.file("out/" + outputs("img_*.jpg")[0])).size(), QSize(2560, 1440));

  Result video =
      run({"--mode", "视频生成", "--prompt", "镜头推进", "--ratio", "16:9", "--duration", "5"});
  EXPECT_EQ(video.code, 0) << video.err.toStdString();
  EXPECT_EQ(outputs("video_001_01_cgt-*.mp4").size(), 1);
  EXPECT_FALSE(TempDir::read(work.file("out/lumitrel-journal.jsonl")).contains(kKey.toUtf8()));
}

TEST_F(BatchTest, AFolderOfPhotosThroughUrls) {
  QDir().mkpath(work.file("photos"));
  for (const auto& [name, size] :
       {std::pair{"1.png", QSize(64, 48)}, std::pair{"02.jpg", QSize(80, 60)}}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(work.file(QStringLiteral("photos/") + name)));
  }
  TempDir::write(work.file("photos/list.txt"), "skipped\n");
  Result r = run({"--mode", "图片编辑", "--urls", work.file("photos") + "/", "--prompt", "白底"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const QStringList made = outputs("edit_*.jpg");
  ASSERT_EQ(made.size(), 2);
  EXPECT_EQ(QImage(work.file("out/" + made[0])).size(), QSize(64, 48));
  EXPECT_EQ(QImage(work.file("out/" + made[1])).size(), QSize(80, 60));
  EXPECT_TRUE(r.err.contains("[2/2] 本地源图：02.jpg（")) << r.err.toStdString();

  TempDir::write(work.file("photos/fake.png"), "<html>");
  Result bad = run({"--mode", "图片编辑", "--urls", work.file("photos/fake.png")});
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE(bad.err.contains("不是可用的图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：" +
                               work.file("photos/fake.png")))
      << bad.err.toStdString();
}

TEST_F(BatchTest, JsonLinesOnStandardOutputAndFailuresGiveOne) {
  const QString prompts = prompts_file("好的\n#fail 坏的\n");
  Result r = run({"--mode", "图片生成", "--prompts", prompts, "--jsonl"});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
  // The last line sums the run up: what it used and what that cost.
  const Json summary = Json::parse(lines.takeLast().toStdString());
  EXPECT_EQ(summary["type"], "summary");
  EXPECT_EQ(summary["schema"], 1);
  EXPECT_EQ(summary["succeeded"], 1);
  EXPECT_EQ(summary["failed"], 1);
  EXPECT_EQ(summary["images"], 1) << "the failed request was not billed";
  EXPECT_EQ(summary["cost"].dump(), R"({"USD":0.035})") << summary.dump();
  std::map<int, Json> by_job;
  for (const QString& line : lines) {
    const Json j = Json::parse(line.toStdString());
    EXPECT_EQ(j["type"], "attempt");
    EXPECT_EQ(j["schema"], 1);
    EXPECT_EQ(j["mode_id"], "image") << "a mode no language changes";
    by_job[j["job"].get<int>()] = j;
  }
  EXPECT_EQ(by_job[1]["state"], "succeeded");
  EXPECT_EQ(by_job[1]["inputs"]["prompt"], "好的");
  EXPECT_TRUE(QFile::exists(
      work.file("out/" + QString::fromStdString(by_job[1]["file"].get<std::string>()))));
  EXPECT_EQ(by_job[2]["state"], "failed");
  EXPECT_TRUE(
      QString::fromStdString(by_job[2]["error"].get<std::string>()).startsWith("HTTP 500："));
  EXPECT_TRUE(r.err.contains("[2/2] 第1/1次失败：HTTP 500（"))
      << "the human log goes to standard error";

  // "#flaky" fails once: the retry runs only job 2 and succeeds.
  prompts_file("好的\n#flaky 坏的\n");
  Result first = run({"--mode", "图片生成", "--prompts", prompts});
  EXPECT_EQ(first.code, 1);
  Result retry = run({"--retry-failed", "--jsonl"});
  EXPECT_EQ(retry.code, 0) << retry.err.toStdString();
  const QStringList retried = retry.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(retried.size(), 2) << retry.out.toStdString();
  EXPECT_EQ(Json::parse(retried[0].toStdString())["job"], 2);
  Result nothing = run({"--retry-failed"});
  EXPECT_EQ(nothing.code, 0);
  EXPECT_TRUE(nothing.err.contains("上次运行没有需要重试的失败项"));
}

// "--estimate" prints what the run would use and cost, sends nothing and
// needs no key; inputs that would refuse the run refuse the estimate too.
TEST_F(BatchTest, AnEstimateSendsNothing) {
  const QString prompts = prompts_file("一\n二\n三\n");
  const QStringList nowhere{"--site", "https://ark.ap-southeast.bytepluses.com/api/v3", "--out",
                            work.file("out")};
  Result r = run(nowhere + QStringList{"--mode", "图片生成", "--model", "seedream-4-5-251128",
                                       "--prompts", prompts, "--count", "2", "--estimate"},
                 false, false);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "预计 6 张图，约 0.24 USD（估算）\n");
  EXPECT_FALSE(QFileInfo::exists(work.file("out/lumitrel-journal.jsonl"))) << "no run, no journal";
  Result missing = run(
      nowhere + QStringList{"--mode", "图片编辑", "--urls", work.file("missing.png"), "--estimate"},
      false, false);
  EXPECT_EQ(missing.code, 2);
  EXPECT_TRUE((missing.out + missing.err).contains("本地图片不存在")) << missing.err.toStdString();

  // It exits as the run would: a size the model refuses and a cost above
  // --max-cost give 2, the reason on standard error and the figure on standard output.
  const QStringList three =
      nowhere + QStringList{"--mode",    "图片生成", "--model",   "seedream-4-5-251128",
                            "--prompts", prompts,    "--estimate"};
  const struct {
    QStringList extra;
    QString says;
  } refused[] = {{{"--max-cost", "0.05"}, "高于费用上限 0.05 USD。未开始。"},
                 {{"--size", "64x64"}, "64x64"}};
  for (const auto& row : refused) {
    SCOPED_TRACE(row.extra.join(' ').toStdString());
    Result e = run(three + row.extra, false, false);
    EXPECT_EQ(e.code, 2) << e.out.toStdString() << e.err.toStdString();
    EXPECT_TRUE(e.err.contains(row.says)) << e.err.toStdString();
    EXPECT_TRUE(e.out.startsWith("预计 3 张图")) << e.out.toStdString();
  }
  Result under = run(three + QStringList{"--max-cost", "5"}, false, false);
  EXPECT_EQ(under.code, 0) << under.err.toStdString();
}

// "--max-cost": a batch estimated above it is refused with 2 and sends
// nothing; one that the service bills more than estimated (here a group
// asked for through the advanced JSON) starts no attempt once the cap is
// reached, and its summary says what was used.
TEST_F(BatchTest, TheCapRefusesBeforeAndEndsTheBatchWhenReached) {
  const QStringList three{"--mode", "图片生成",  "--model",   "seedream-4-5-251128",
                          "--size", "1920x1920", "--prompts", prompts_file("一\n二\n三\n")};
  Result above = run(three + QStringList{"--max-cost", "0.10"});
  EXPECT_EQ(above.code, 2) << above.err.toStdString();
  EXPECT_TRUE(above.err.contains(
      "费用上限：本次任务预计费用约 0.12 USD（估算），高于费用上限 0.10 USD。未开始。"))
      << above.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(work.file("out/lumitrel-journal.jsonl"))) << "nothing sent";

  Result reached =
      run(three + QStringList{"--max-cost", "0.2", "--jsonl", "--extra-json",
                              R"({"sequential_image_generation":"auto",)"
                              R"("sequential_image_generation_options":{"max_images":3}})"});
  EXPECT_EQ(reached.code, 1) << "not every attempt ran: " << reached.err.toStdString();
  EXPECT_TRUE(reached.err.contains(
      "已达费用上限 0.20 USD（已用约 0.24 USD，估算）：不再开始新的尝试，进行中的尝试继续完成"))
      << reached.err.toStdString();
  QStringList lines = reached.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << "two attempts and the summary: " << reached.out.toStdString();
  const Json summary = Json::parse(lines.last().toStdString());
  EXPECT_EQ(summary["images"], 6);
  EXPECT_EQ(summary["cost"].dump(), R"({"USD":0.24})") << summary.dump();
  EXPECT_EQ(outputs("img_*.jpg").size(), 6);
  // A batch leaves its results page too, with what it got to.
  EXPECT_TRUE(TempDir::read(work.file("out/lumitrel-results.html"))
                  .contains("<p class=\"meta counts\">成功 2，失败 0，共 3</p>"));

  Result bad = run(three + QStringList{"--max-cost", "很多"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE((bad.out + bad.err).contains("--max-cost 必须是不小于 0 的数字，而不是：很多"));
}

TEST_F(BatchTest, BadOptionsAndInputsGiveTwoAndOneLine) {
  TempDir::write(work.file("binary.txt"), QByteArray("\x80\x00\x81\xff\xfe\x00", 6));
  const struct {
    QStringList args;
    bool key;
    QString says;
  } rows[] = {
      {{"--bogus"}, true, "未知选项：--bogus"},
      {{"--mode"}, true, "选项 --mode 缺少取值"},
      {{"--mode", "图片放大"}, true, "--mode 只能是"},
      {{"--count", "zero"}, true, "--count 必须是"},
      {{"--concurrency", "64"}, true, "--concurrency 必须是 1 到 32"},
      {{"--site", "ftp://x"}, true, "--site 只能是"},
      {{"--extra-json", "{oops"}, true, "--extra-json 高级 JSON 第 1 行第 2 列有误"},
      {{"--mode", "图片生成", "--prompts", "/nonexistent/prompts.txt"},
       true,
       "--prompts 文件不存在：/nonexistent/prompts.txt"},
      {{"--mode", "图片生成", "--prompts", "binary.txt"}, true, "无法读取文本：binary.txt"},
      {{"--mode", "图片编辑", "--urls", "no links here"}, true, "请提供至少一个图片 URL"},
      {{"--settings", "/nonexistent/settings.json"}, true, "--settings 无法读取设置文件"},
      // The window's store lies behind a bus that does not answer: it is named.
      {{"--mode", "图片生成", "--prompt", "猫"}, false, "没有 API Key：未能连接系统凭据存储（"},
  };
  for (const auto& row : rows) {
    Result r = run(row.args, row.key);
    EXPECT_EQ(r.code, 2) << row.args.join(' ').toStdString() << "\n"
                         << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << "a refusal is no data: " << r.out.toStdString();
    const QString said = r.out + r.err;
    EXPECT_EQ(said.trimmed().count(u'\n'), 0) << "one line: " << said.toStdString();
    EXPECT_TRUE(said.contains(row.says)) << said.toStdString();
  }
  EXPECT_TRUE(outputs("*.jpg").isEmpty());
}

TEST_F(BatchTest, CtrlCStopsAtStopPointsTwiceAbandonsAndTermAbandons) {
  // Once: the tasks in flight end at their stop points; nothing new starts.
  {
    QProcess p;
    start(p, {"--mode", "视频生成", "--prompts",
              prompts_file("#slow 一\n#slow 二\n#slow 三\n#slow 四\n"), "--concurrency", "2"});
    QString out;
    for (int i = 0; i < 200 && out.count("已创建 task_id=") < 2; ++i) {
      p.waitForReadyRead(100);
      out += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_EQ(out.count("已创建 task_id="), 2) << out.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    out += QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 130) << out.toStdString();
    EXPECT_EQ(out.count("已创建 task_id="), 2) << "no new attempt after Ctrl+C";
    EXPECT_TRUE(out.contains("不再开始新的尝试")) << out.toStdString();
    EXPECT_TRUE(out.contains("任务已停止")) << out.toStdString();
    EXPECT_TRUE(out.contains("结束：成功 0，失败 0，已停止 2，结果未知 0，共 4"))
        << "a stop is no failure: " << out.toStdString();

    // The next run names the two billed tasks; --recover fetches them under their names.
    Result next = run({"--mode", "图片生成", "--prompt", "另一批"});
    EXPECT_TRUE(next.err.contains("发现 2 个未取回的视频任务")) << next.err.toStdString();
    Result recover = run({"--recover"});
    EXPECT_EQ(recover.code, 0) << recover.err.toStdString();
    EXPECT_EQ(outputs("video_00?_01_cgt-*.mp4").size(), 2) << recover.err.toStdString();
  }
  // Twice, during image downloads of a slow service: at once, nothing under a
  // final name, nothing partial; SIGHUP (a closed terminal) as SIGTERM.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    QDir(work.file("out")).removeRecursively();
    QProcess p;
    start(p, {"--mode", "图片生成", "--prompts", prompts_file("#slow 一\n#slow 二\n"),
              "--concurrency", "2"});
    QString out;
    for (int i = 0; i < 100 && !out.contains("开始任务"); ++i) {
      p.waitForReadyRead(100);
      out += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_TRUE(out.contains("开始任务")) << out.toStdString();
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(p.processId()), signal);
    if (signal == SIGINT) {
      QThread::msleep(200);
      ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    }
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_LT(clock.elapsed(), 5000) << "abandoned at once, not after the 8 s answer";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 128 + signal);
    EXPECT_TRUE(TempDir::result_files(work.file("out")).isEmpty())
        << TempDir::result_files(work.file("out")).join(",").toStdString();
    EXPECT_TRUE(QDir(work.file("out")).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
    const QByteArray journal = TempDir::read(work.file("out/lumitrel-journal.jsonl"));
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_TRUE(journal.contains(QByteArray(R"("reason":")") + name + '"'))
        << journal.toStdString();
  }
}

// A name server that does not answer: SIGTERM while a source link's name is
// being looked up ends the process at once, not when the lookup gives up.
TEST_F(BatchTest, TermDuringANameLookupDoesNotWaitForIt) {
  QProcess p;
  QProcessEnvironment e = env();
  e.insert("LD_PRELOAD", QStringLiteral(LUMITREL_SLOW_DNS));
  p.setProcessEnvironment(e);
  p.setWorkingDirectory(work.path());
  p.start(QStringLiteral(LUMITREL_BATCH),
          {"--site", base, "--out", work.file("out"), "--mode", "图片编辑", "--urls",
           "http://img.slow-dns.test/a.png", "--prompt", "换成白底"});
  ASSERT_TRUE(p.waitForStarted(10000));
  QString out;
  for (int i = 0; i < 100 && !out.contains("开始任务"); ++i) {
    p.waitForReadyRead(100);
    out += QString::fromUtf8(p.readAllStandardError());
  }
  ASSERT_TRUE(out.contains("开始任务")) << out.toStdString();
  QThread::msleep(500);  // into the lookup, which takes 30 s to fail
  QElapsedTimer clock;
  clock.start();
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(40000));
  EXPECT_LT(clock.elapsed(), 10000) << "the lookup is left behind, not waited for";
  EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
}

// `lumitrel-batch --jsonl … | head -n 1`: the reader goes, the run stops as
// for one Ctrl+C. What is in flight ends and is saved, nothing new starts,
// and the journal and the results table are written.
TEST_F(BatchTest, AClosedStandardOutputStopsTheRunAndLosesNothing) {
  // Forty prompts are enough to have work left when the reader goes away after one line.
  QStringList prompts;
  for (int i = 1; i <= 40; ++i) prompts << QStringLiteral("提示 %1").arg(i);
  // With bash -c the first word after the script becomes $0, so "batch" is a placeholder and "$@"
  // begins with the program itself. PIPESTATUS[0] is the exit code of the pipe's first command.
  QProcess p;
  p.setProcessEnvironment(env());
  p.setWorkingDirectory(work.path());
  // The shell's own answer is head's; the program's is handed on.
  p.start("bash",
          {"-c", R"("$@" | head -n 1 >/dev/null; exit "${PIPESTATUS[0]}")", "batch",
           QStringLiteral(LUMITREL_BATCH), "--site", base, "--out", work.file("out"), "--jsonl",
           "--mode", "图片生成", "--prompts", prompts_file(prompts.join('\n').toUtf8())});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  // 1 because not every attempt ran. 141 would be 128 plus 13, death by SIGPIPE, which is what a
  // program that does not handle a closed pipe gets.
  EXPECT_EQ(p.exitCode(), 1) << "no death by SIGPIPE (141): " << err.toStdString();
  EXPECT_TRUE(err.contains("标准输出已关闭：不再开始新的尝试")) << err.toStdString();
  const QByteArray journal = TempDir::read(work.file("out/lumitrel-journal.jsonl"));
  EXPECT_TRUE(journal.contains(R"("reason":"stdout closed")")) << journal.toStdString();
  EXPECT_TRUE(journal.contains(R"("state":"stopped")")) << journal.toStdString();
  // Counted from the journal, since how many attempts start before the pipe closes differs from
  // run to run. The bounds say that some work was done and some was left out.
  const int attempts = static_cast<int>(journal.count(R"("type":"attempt")"));
  EXPECT_GE(attempts, 1);
  EXPECT_LT(attempts, 40) << "nothing new starts once the reader has gone";
  // As many pictures as attempts: what was in flight when the reader left has been saved. Both
  // endings are counted because the name follows the format received.
  EXPECT_EQ(static_cast<int>(outputs("*.jpeg").size() + outputs("*.jpg").size()), attempts);
  EXPECT_TRUE(QFileInfo::exists(work.file("out/lumitrel-results.csv")));
  EXPECT_TRUE(QDir(work.file("out")).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(BatchTest, OnATerminalAProgressLineIsRedrawnUnderTheLog) {
  // The program draws its bar on a terminal alone, and a QProcess pipe is none, so the script tool
  // is needed; without it the test is skipped.
  const QString script = QStandardPaths::findExecutable("script");
  if (script.isEmpty()) GTEST_SKIP() << "script (bsdutils) is not installed";
  const QString prompts = prompts_file("一\n二\n#fail 三\n");
  QStringList command{QStringLiteral(LUMITREL_BATCH),
                      "--site",
                      base,
                      "--out",
                      work.file("out"),
                      "--mode",
                      "图片生成",
                      "--prompts",
                      prompts};
  // script takes one command line for a shell, so each part is wrapped in single quotes. That
  // holds as long as no part contains a quote itself.
  for (QString& part : command) part = "'" + part + "'";
  QProcess p;
  p.setProcessEnvironment(env());
  p.setWorkingDirectory(work.path());
  // script gives the program a terminal of its own.
  p.start(script, {"-qefc", command.join(' '), "/dev/null"});
  ASSERT_TRUE(p.waitForFinished(60000));
  // The -e option makes script return the program's own exit code; one prompt of three fails,
  // hence 1.
  EXPECT_EQ(p.exitCode(), 1);
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  // The sequence goes back to the start of the line and erases it, and the bracket after it opens
  // the bar. The final state counts the failed attempt as done: 3/3 with one failure.
  EXPECT_TRUE(out.contains("\r\x1b[K[") && out.contains("] 3/3 失败 1")) << out.toStdString();
  // "[20" is how a log line's date begins, so a match means that the bar was erased and a log line
  // put in its place.
  EXPECT_TRUE(out.contains("\r\x1b[K[20")) << "log lines are written over the bar";
  EXPECT_FALSE(out.contains(kKey));
  // The bar is cleared before the last line, so the shell prompt starts clean.
  const qsizetype last = out.lastIndexOf("结束：成功 2，失败 1，共 3");
  // Makes sure that 22 + 4 characters stand before the text, so that the position computed below
  // is not negative.
  ASSERT_GT(last, 26);
  // The stamp "[yyyy-mm-dd hh:mm:ss] " takes 22 characters, and the four before it must be the
  // erase sequence.
  EXPECT_EQ(out.mid(last - 22 - 4, 4), "\r\x1b[K") << out.mid(last - 60, 60).toStdString();
}

TEST_F(BatchTest, HelpVersionAndNoWindowLibraries) {
  Result help = run({"--help"}, true, false);
  EXPECT_EQ(help.code, 0);
  for (const char* option :
       {"--settings",     "--mode",       "--model",      "--site",        "--urls",
        "--prompts",      "--prompt",     "--count",      "--concurrency", "--out",
        "--size",         "--ratio",      "--resolution", "--duration",    "--watermark",
        "--no-watermark", "--extra-json", "--jsonl",      "--recover",     "--retry-failed",
        "--version"}) {
    EXPECT_TRUE(help.out.contains(QStringLiteral("  ") + option + u' ') ||
                help.out.contains(QStringLiteral(", ") + option + u' '))
        << option;
  }
  for (const char* mode :
       {"图片编辑：lumitrel-batch", "图片生成：lumitrel-batch", "视频生成：lumitrel-batch"}) {
    EXPECT_TRUE(help.out.contains(QString::fromUtf8(mode))) << mode;
  }
  Result version = run({"--version"}, true, false);
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(
      QRegularExpression("^lumitrel-batch \\d+\\.\\d+\\.\\d+\n$").match(version.out).hasMatch())
      << version.out.toStdString();

  const QString ldd = QStandardPaths::findExecutable("ldd");
  if (ldd.isEmpty()) GTEST_SKIP() << "ldd is not installed";
  QProcess p;
  p.start(ldd, {QStringLiteral(LUMITREL_BATCH)});
  ASSERT_TRUE(p.waitForFinished(10000));
  const QString libs = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(libs.contains("libQt6Core")) << libs.toStdString();
  for (const char* gui :
       {"libQt6Gui", "libQt6Widgets", "libX11", "libxcb", "libGL", "libEGL", "libwayland"}) {
    EXPECT_FALSE(libs.contains(gui)) << gui;
  }
}

}  // namespace

// The sandbox refuses what the service refuses: every size the window offers
// for a built-in model passes its checks, and sizes, durations, ratios and
// audio a model refuses get the service's 400 naming the parameter.
TEST_F(BatchTest, TheSandboxChecksWhatEachModelTakes) {
  // The sandbox picks its port at the start, so the port is taken from the address it printed.
  const QUrl url(base);
  httplib::Client cli("127.0.0.1", url.port());
  cli.set_read_timeout(60);
  const httplib::Headers auth{{"Authorization", "Bearer " + kKey.toStdString()}};
  // Returns the status with the parsed body. No answer gives status 0, so a caller's comparison
  // fails instead of reading a null result, and a body that is not JSON parses to a discarded
  // value instead of throwing.
  auto post = [&](const std::string& path, const Json& body) {
    auto r = cli.Post(("/api/v3" + path).c_str(), auth, body.dump(), "application/json");
    EXPECT_TRUE(r) << body.dump();
    return r ? std::make_pair(r->status, Json::parse(r->body, nullptr, false))
             : std::make_pair(0, Json());
  };
  for (const QString& model :
       lumitrel::mode_models(lumitrel::MODE_IMAGE) + lumitrel::mode_models(lumitrel::MODE_EDIT)) {
    const lumitrel::ModelRules& rules = *lumitrel::model_rules(model);
    for (const QString& size : lumitrel::size_choices(rules)) {
      // Sizes come from the same function that supplies the choices, so a new size in the
      // catalogue is checked here without a change to the test.
      const auto [status, answer] = post("/images/generations", {{"model", model.toStdString()},
                                                                 {"prompt", "t"},
                                                                 {"size", size.toStdString()},
                                                                 {"response_format", "b64_json"}});
      EXPECT_EQ(status, 200) << model.toStdString() << " " << size.toStdString() << answer.dump();
    }
  }
  // One size for each model that its rules exclude, sent straight to the sandbox so that the
  // program's own checks are not involved.
  const std::vector<std::pair<std::string, std::string>> refused_sizes = {
      {"seedream-5-0-260128", "1024x1024"},
      {"seedream-4-5-251128", "800x600"},
      {"seedream-4-0-250828", "768x1024"},
      {"seedream-3-0-t2i-250415", "2K"},
      {"seededit-3-0-i2i-250628", "1024x1024"}};
  for (const auto& [model, size] : refused_sizes) {
    const auto [status, answer] =
        post("/images/generations", {{"model", model}, {"prompt", "t"}, {"size", size}});
    EXPECT_EQ(status, 400) << model << " " << size;
    EXPECT_EQ(answer["error"]["code"], "InvalidParameter");
    // The answer has to name the parameter at fault, not merely refuse.
    EXPECT_EQ(answer["error"]["param"], "size");
  }

  const Json text = Json::array({{{"type", "text"}, {"text", "镜头推进"}}});
  for (const QString& model : lumitrel::mode_models(lumitrel::MODE_VIDEO)) {
    const lumitrel::ModelRules& rules = *lumitrel::model_rules(model);
    for (const QString& d : lumitrel::duration_choices(rules)) {
      // These requests only create tasks; the test reads the status and does not wait for a video.
      EXPECT_EQ(post("/contents/generations/tasks",
                     {{"model", model.toStdString()}, {"content", text}, {"duration", d.toInt()}})
                    .first,
                200)
          << model.toStdString() << " " << d.toStdString();
    }
    for (const QString& r : lumitrel::ratio_choices(rules, true)) {
      // generate_audio follows the model's own rule, because sending true to a model without audio
      // is refused, as the last row below shows.
      EXPECT_EQ(post("/contents/generations/tasks", {{"model", model.toStdString()},
                                                     {"content", text},
                                                     {"ratio", r.toStdString()},
                                                     {"seed", 42},
                                                     {"generate_audio", rules.video.audio}})
                    .first,
                200)
          << model.toStdString() << " " << r.toStdString();
    }
  }
  // Two durations, 3 and 13, that their models do not take, a ratio outside the list, and audio
  // from a model that makes none.
  const std::vector<std::pair<Json, std::string>> refused_video = {
      {{{"model", "seedance-1-5-pro-251215"}, {"content", text}, {"duration", 3}}, "duration"},
      {{{"model", "seedance-1-0-pro-250528"}, {"content", text}, {"duration", 13}}, "duration"},
      {{{"model", "seedance-1-0-pro-250528"}, {"content", text}, {"ratio", "2:1"}}, "ratio"},
      {{{"model", "seedance-1-0-pro-250528"}, {"content", text}, {"generate_audio", true}},
       "generate_audio"},
  };
  for (const auto& [body, param] : refused_video) {
    const auto [status, answer] = post("/contents/generations/tasks", body);
    EXPECT_EQ(status, 400) << body.dump();
    EXPECT_EQ(answer["error"]["param"], param);
  }
}

// A group request through the batch: every image saved, one row each.
TEST_F(BatchTest, AGroupAnswerThroughTheSandbox) {
  Result r = run(
      {"--mode", "图片生成", "--prompt", "四季", "--extra-json",
       R"({"sequential_image_generation":"auto","sequential_image_generation_options":{"max_images":3}})"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(outputs("img_001_01_*.jpg").size(), 3) << outputs("*").join(" ").toStdString();
  EXPECT_EQ(outputs("img_001_01_*_2.jpg").size(), 1);
  EXPECT_EQ(outputs("img_001_01_*_3.jpg").size(), 1);
  EXPECT_TRUE(r.err.contains("[1/1] 第1/1次共得到 3 张图")) << r.err.toStdString();
  const QStringList csv = QString::fromUtf8(TempDir::read(work.file("out/lumitrel-results.csv")))
                              .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(csv.size(), 4);
}

// The batch asks the site's models once, as the window's probe does, and
// sends the id the site lists in place of the catalogue's dated one.
TEST_F(BatchTest, ASiteListedStandInIsSentAsTheWindowSendsIt) {
  ArkStandIn srv;
  srv.on("GET", "/api/v3/models",
         ArkStandIn::json(200, R"({"object":"list","data":[{"id":"seedream-4-5-260301"}]})"));
  srv.on("POST", "/api/v3/images/generations",
         ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/r.png") + R"("}]})"));
  srv.on("GET", "/r.png", ArkStandIn::bytes(200, lumitrel::test::kPngBytes, "image/png"));
  Result r = run({"--site", QString::fromStdString(srv.base_url()), "--out", work.file("out"),
                  "--mode", "图片生成", "--model", "seedream-4-5-251128", "--prompt", "杯子"},
                 true, false);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(
      "提示：站点未列出 seedream-4-5-251128，将使用其列出的同版本模型 seedream-4-5-260301"))
      << r.err.toStdString();
  const auto sent = srv.requests_to("/api/v3/images/generations");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Json::parse(sent[0].body)["model"], "seedream-4-5-260301");

  // A custom endpoint has no catalogue id to stand in for: no probe.
  const size_t probes = srv.requests_to("/api/v3/models").size();
  r = run({"--site", QString::fromStdString(srv.base_url()), "--out", work.file("out"), "--mode",
           "图片生成", "--model", "ep-20250101-abc", "--prompt", "杯子"},
          true, false);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(srv.requests_to("/api/v3/models").size(), probes);
  EXPECT_EQ(Json::parse(srv.requests_to("/api/v3/images/generations").back().body)["model"],
            "ep-20250101-abc");
}

// --recover and --retry-failed ask only the site given now; a journal naming
// another server (a copied folder) never hands it the key.
TEST_F(BatchTest, AJournalNamingAnotherSiteNeverGetsTheKey) {
  ArkStandIn other;
  QDir().mkpath(work.file("out"));
  const QString t = QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODate);
  TempDir::write(
      work.file("out/lumitrel-journal.jsonl"),
      QStringLiteral(
          R"({"type":"run","run":"R1","kind":"batch","mode":"视频生成","model":"m","base_url":"%1","jobs":2,"count":1})"
          "\n"
          R"({"type":"task","run":"R1","job":1,"rep":1,"task_id":"cgt-planted","time":"%2"})"
          "\n"
          R"({"type":"attempt","run":"R1","mode":"视频生成","job":2,"rep":1,"inputs":{"prompt":"p"},"state":"failed","error":"x"})"
          "\n")
          .arg(QString::fromStdString(other.base_url()), t)
          .toUtf8());
  Result r = run({"--recover"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("1 个任务属于另一个站点（127.0.0.1:" + QString::number(other.port()) +
                             "），请切换到该站点后再找回"))
      << r.err.toStdString();
  r = run({"--retry-failed"});
  EXPECT_TRUE(r.err.contains("上次运行属于另一个站点")) << r.err.toStdString();
  EXPECT_TRUE(other.requests().empty());
}

// ARK_API_KEY=$'sk-…\r\nX-Injected: yes' must never reach the wire.
TEST_F(BatchTest, AKeyWithALineBreakIsRefused) {
  QProcess p;
  // env(false) leaves the key out, so the broken one inserted here is the only one.
  QProcessEnvironment e = env(false);
  e.insert("ARK_API_KEY", kKey + "\r\nX-Injected: yes");
  p.setProcessEnvironment(e);
  p.setWorkingDirectory(work.path());
  p.start(QStringLiteral(LUMITREL_BATCH),
          {"--site", base, "--out", work.file("out"), "--mode", "图片生成", "--prompt", "杯子"});
  ASSERT_TRUE(p.waitForFinished(60000));
  // Refused before the start like a bad option, not as a failed request.
  EXPECT_EQ(p.exitCode(), 2);
  const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  EXPECT_TRUE(out.contains("Key 含有不可见字符，请重新粘贴")) << out.toStdString();
  // The message explains the problem without showing the key, not even its valid first part.
  EXPECT_FALSE(out.contains(kKey));
  EXPECT_TRUE(outputs("*").isEmpty());
}

// A task table through the sandbox, which takes what the service takes: an
// image row with two local photos as references, video rows with a first
// and a last frame and with reference images; each on the wire as the
// service wants it, each result under its row's name. What the service
// refuses (a last frame alone, fifteen references) the sandbox refuses too.
TEST_F(BatchTest, ATaskTableThroughTheSandbox) {
  QDir().mkpath(work.file("photos"));
  for (const char* name : {"front.png", "side.png", "first.png", "last.png"}) {
    QImage img(QSize(96, 64), QImage::Format_RGB32);
    img.fill(Qt::darkBlue);
    ASSERT_TRUE(img.save(work.file(QStringLiteral("photos/") + name)));
  }
  const QString images_table = work.file("images.csv");
  TempDir::write(images_table, ("\xEF\xBB\xBF提示词,图片,尺寸,文件名\r\n"
                                "保温杯白底图,\"" +
                                work.file("photos/front.png") + "\n" +
                                work.file("photos/side.png") + "\",2048x2048,cup\r\n")
                                   .toUtf8());
  Result image =
      run({"--mode", "图片生成", "--model", "seedream-4-5-251128", "--table", images_table});
  EXPECT_EQ(image.code, 0) << image.err.toStdString();
  EXPECT_EQ(outputs("cup_01_*.jpg").size(), 1) << outputs("*").join(" ").toStdString();
  EXPECT_TRUE(image.err.contains("[1/1] 本地参考图：front.png（")) << image.err.toStdString();
  EXPECT_TRUE(image.err.contains("[1/1] 本地参考图：side.png（"));

  const QString video_table = work.file("video.csv");
  TempDir::write(video_table, ("提示词,图片,角色,时长,文件名\n"
                               "镜头从首帧推到尾帧,\"" +
                               work.file("photos/first.png") + ";" + work.file("photos/last.png") +
                               "\",首帧;尾帧,5,shot1\n")
                                  .toUtf8());
  Result frames =
      run({"--mode", "视频生成", "--model", "seedance-1-0-pro-250528", "--table", video_table});
  EXPECT_EQ(frames.code, 0) << frames.err.toStdString();
  EXPECT_EQ(outputs("shot1_01_cgt-*.mp4").size(), 1) << outputs("*").join(" ").toStdString();
  EXPECT_TRUE(frames.err.contains("[1/1] 本地尾帧图：last.png（")) << frames.err.toStdString();

  TempDir::write(video_table,
                 "提示词,图片,角色\n"
                 "参考两张图生成,\"" +
                     (files + "sample.jpeg;" + files + "sample.jpeg").toUtf8() + "\",参考;参考\n");
  Result refs = run(
      {"--mode", "视频生成", "--model", "dreamina-seedance-2-0-260128", "--table", video_table});
  EXPECT_EQ(refs.code, 0) << refs.err.toStdString();

  // The checks before sending, as a batch shows them: exit 2, nothing made.
  TempDir::write(video_table,
                 "提示词,图片,角色\n只有尾帧," + (files + "sample.jpeg").toUtf8() + ",尾帧\n");
  Result bad =
      run({"--mode", "视频生成", "--model", "seedance-1-0-pro-250528", "--table", video_table});
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE(bad.err.contains("第 2 行：尾帧需要首帧")) << bad.err.toStdString();

  // The sandbox itself refuses what the service refuses.
  const QUrl url(base);
  httplib::Client cli("127.0.0.1", url.port());
  const httplib::Headers auth{{"Authorization", "Bearer " + kKey.toStdString()}};
  const std::string img = (files + "sample.jpeg").toStdString();
  Json fifteen = Json::array();
  for (int i = 0; i < 15; ++i) fifteen.push_back(img);
  const std::vector<std::pair<std::string, Json>> refused = {
      {"/api/v3/images/generations",
       {{"model", "seedream-4-5-251128"}, {"prompt", "t"}, {"image", fifteen}}},
      {"/api/v3/contents/generations/tasks",
       {{"model", "seedance-1-0-pro-250528"},
        {"content",
         {{{"type", "text"}, {"text", "t"}},
          {{"type", "image_url"}, {"image_url", {{"url", img}}}, {"role", "last_frame"}}}}}},
      {"/api/v3/contents/generations/tasks",
       {{"model", "seedance-1-0-pro-fast-251015"},
        {"content",
         {{{"type", "image_url"}, {"image_url", {{"url", img}}}, {"role", "first_frame"}},
          {{"type", "image_url"}, {"image_url", {{"url", img}}}, {"role", "last_frame"}}}}}},
  };
  for (const auto& [path, body] : refused) {
    auto r = cli.Post(path.c_str(), auth, body.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << body.dump();
  }
}

// This winter's images through the sandbox: a transparent PNG from 5.5 kept
// as .png with its record (the service's rewritten prompt in it), and an
// option the model does not take refused before anything is sent.
TEST_F(BatchTest, APngWithItsRecordAndOptionsEachModelTakes) {
  Result r =
      run({"--mode", "图片生成", "--model", "seedream-5-5-261028", "--prompt", "一枚徽章", "--size",
           "1K", "--output-format", "png", "--transparent", "--optimize-prompt", "standard"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const QStringList pngs = outputs("img_001_01_*.png");
  ASSERT_EQ(pngs.size(), 1) << outputs("*").join(" ").toStdString();
  const QImage image(work.file("out/" + pngs[0]));
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "the sandbox leaves a corner see-through";
  const QByteArray bytes = TempDir::read(work.file("out/" + pngs[0]));
  EXPECT_TRUE(bytes.contains("一枚徽章（细节已补全）")) << "the rewrite is in the file's record";
  const QByteArray journal = TempDir::read(work.file("out/lumitrel-journal.jsonl"));
  EXPECT_TRUE(journal.contains(R"("revised_prompt":"一枚徽章（细节已补全）")"));
  EXPECT_TRUE(journal.contains(R"("output_format":"png","background":"transparent")"));

  // Refused by the model's rules, before anything is sent.
  for (const QStringList& args :
       {QStringList{"--model", "seedream-4-5-251128", "--output-format", "png"},
        QStringList{"--model", "seedream-5-0-260128", "--output-format", "png", "--transparent"},
        QStringList{"--model", "seedream-5-5-261028", "--size", "4K"}}) {
    Result refused = run(QStringList{"--mode", "图片生成", "--prompt", "x"} + args);
    EXPECT_EQ(refused.code, 2) << args.join(" ").toStdString() << refused.err.toStdString();
  }
  EXPECT_EQ(outputs("img_*").size(), 1) << "nothing more was made";

  // Web search on 5.0 lite: the count lands in the attempt's usage.
  Result search = run({"--mode", "图片生成", "--model", "seedream-5-0-260128", "--prompt",
                       "今天的天气", "--web-search"});
  EXPECT_EQ(search.code, 0) << search.err.toStdString();
  EXPECT_TRUE(TempDir::read(work.file("out/lumitrel-journal.jsonl")).contains(R"("web_search":1)"));
}

// Reference clips and audio go out with their roles; too many, or too long
// together as measured, are refused before a task is made; edit and extend
// follow the task type; a draft becomes its final from its task id.
TEST_F(BatchTest, ReferenceClipsEditAndDraftsThroughTheSandbox) {
  if (QStandardPaths::findExecutable("ffprobe").isEmpty()) GTEST_SKIP() << "no ffprobe";
  const QString model = "dreamina-seedance-2-0-260128";
  const QString clip6 = files + "ref-6s.mp4", clip10 = files + "ref-10s.mp4",
                clip3 = files + "ref-3s.mp4", beat = files + "ref-4s.m4a";
  Result ok = run({"--mode", "视频生成", "--model", model, "--prompt", "跟着节拍跳舞",
                   "--ref-videos", clip6, "--ref-audios", beat, "--priority", "9"});
  EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
  EXPECT_TRUE(ok.err.contains("参考片段 " + clip6 + "：6.0 秒")) << ok.err.toStdString();
  EXPECT_EQ(outputs("video_001_01_cgt-*.mp4").size(), 1);
  QByteArray journal = TempDir::read(work.file("out/lumitrel-journal.jsonl"));
  EXPECT_TRUE(journal.contains(R"("roles":["reference_video","reference_audio"])"))
      << journal.toStdString();
  EXPECT_TRUE(journal.contains(R"("priority":9)"));

  struct Refused {
    QStringList args;
    QString says;
  };
  const std::vector<Refused> refused = {
      {{"--ref-videos", clip3 + "," + clip3 + "," + clip3 + "," + clip3},
       "参考视频 4 个，seedance-2-0 最多 3 个"},
      {{"--ref-videos", clip10 + " " + clip6},
       "参考视频与音频共 16.0 秒，seedance-2-0 最多 15.0 秒"},
      {{"--ref-videos", clip3, "--task-type", "edit"}, "模型 seedance-2-0 不支持参考方式 edit"},
      {{"--ref-audios", beat}, "模型 seedance-2-0 的参考音频需与参考图或参考视频同用"},
      {{"--draft"}, "模型 seedance-2-0 不支持草稿"},
  };
  for (const Refused& c : refused) {
    Result r = run(QStringList{"--mode", "视频生成", "--model", model, "--prompt", "x"} + c.args);
    EXPECT_EQ(r.code, 2) << c.args.join(" ").toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("已创建 task_id")) << "nothing was sent";
  }

  // Edit and extend are the 2.5 series' task types.
  const QString v25 = "dreamina-seedance-2-5-260628";
  Result short_edit = run({"--mode", "视频生成", "--model", v25, "--prompt", "x", "--ref-videos",
                           clip3, "--task-type", "edit"});
  EXPECT_EQ(short_edit.code, 2) << short_edit.err.toStdString();
  EXPECT_TRUE(short_edit.err.contains("编辑的源视频 3.0 秒，需 4.0–30 秒"))
      << short_edit.err.toStdString();
  Result extend = run({"--mode", "视频生成", "--model", v25, "--prompt", "继续向前走",
                       "--ref-videos", clip3, "--task-type", "extend"});
  EXPECT_EQ(extend.code, 0) << extend.err.toStdString();

  // A table row names its own clips by their roles; the command line's go
  // with its own prompts only (6 s + 10 s together would be refused).
  const QString table = work.file("clips.csv");
  TempDir::write(table, ("提示词,图片,角色,文件名\n"
                         "随节拍摇摆,\"" +
                         clip6 + ";" + beat + "\",参考视频;参考音频,sway\n")
                            .toUtf8());
  Result rows =
      run({"--mode", "视频生成", "--model", model, "--table", table, "--ref-videos", clip10});
  EXPECT_EQ(rows.code, 0) << rows.err.toStdString();
  EXPECT_EQ(outputs("sway_01_cgt-*.mp4").size(), 1) << outputs("*").join(" ").toStdString();

  // A draft, then its final from the draft's task id.
  Result draft = run({"--mode", "视频生成", "--model", "seedance-1-5-pro-251215", "--prompt",
                      "海浪", "--draft", "--resolution", "720p"});
  EXPECT_EQ(draft.code, 0) << draft.err.toStdString();
  const QStringList drafts = outputs("draft_001_01_cgt-*.mp4");
  ASSERT_EQ(drafts.size(), 1) << outputs("*").join(" ").toStdString();
  const QString draft_id = drafts[0].section('_', 3).chopped(4);
  Result final_run = run({"--mode", "视频生成", "--finish-drafts", "--resolution", "1080p"});
  EXPECT_EQ(final_run.code, 0) << final_run.err.toStdString();
  EXPECT_TRUE(final_run.err.contains("由 1 个草稿生成成片")) << final_run.err.toStdString();
  journal = TempDir::read(work.file("out/lumitrel-journal.jsonl"));
  EXPECT_TRUE(journal.contains(QString(R"("draft_task":"%1")").arg(draft_id).toUtf8()))
      << draft_id.toStdString();
  Result again = run({"--mode", "视频生成", "--finish-drafts"});
  EXPECT_EQ(again.code, 0) << "nothing left to finish is no failure";
  EXPECT_TRUE(again.err.contains("输出目录中没有待做成片的草稿（7 天内）"))
      << again.err.toStdString();
}

// What goes on the wire, as a stand-in records it: clips as video_url and
// audio_url items with their roles after the text, the task type and priority.
TEST_F(BatchTest, ReferenceClipsOnTheWire) {
  ArkStandIn srv;
  srv.on("GET", "/api/v3/models",
         ArkStandIn::json(200, R"({"data":[{"id":"dreamina-seedance-2-5-260628"}]})"));
  srv.on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv.on("GET", "/api/v3/contents/generations/tasks/cgt-1",
         ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                   srv.url("/v.mp4") + R"("},"revised_prompt":"更好的提示词"})"));
  srv.on("GET", "/v.mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
  // Links the stand-in does not serve as media: not measured, left to the service.
  Result r = run({"--site", QString::fromStdString(srv.base_url()), "--out", work.file("out"),
                  "--mode", "视频生成", "--model", "dreamina-seedance-2-5-260628", "--prompt",
                  "镜头", "--ref-videos", "https://media.example/a.mp4", "--ref-audios",
                  "https://media.example/b.m4a", "--task-type", "edit", "--duration", "20"},
                 true, false);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  const auto sent = srv.requests_to("/api/v3/contents/generations/tasks");
  ASSERT_EQ(sent.size(), 1u);
  const Json body = Json::parse(sent[0].body);
  EXPECT_EQ(body["content"], Json::parse(R"([
    {"type":"text","text":"镜头"},
    {"type":"video_url","video_url":{"url":"https://media.example/a.mp4"},"role":"reference_video"},
    {"type":"audio_url","audio_url":{"url":"https://media.example/b.m4a"},"role":"reference_audio"}])"));
  EXPECT_EQ(body["omni_reference_task_type"], "edit");
  // An edit keeps its source's ratio and length, whatever was asked.
  EXPECT_EQ(body["duration"], -1);
  EXPECT_EQ(body["ratio"], "adaptive");
  EXPECT_FALSE(body.contains("priority")) << "none asked for";
  EXPECT_TRUE(TempDir::read(work.file("out/lumitrel-results.csv")).contains("更好的提示词"))
      << "the rewritten prompt is in the results table";
}

// The estimate of a 5.5 table: each image at its size's price plus each
// reference image's charge.
TEST_F(BatchTest, AnEstimateCountsReferenceImageCharges) {
  const QString table = work.file("refs.csv");
  // The first row has two references and the second has one, three in all, so a count by rows or
  // by images would give another total.
  TempDir::write(table, ("提示词,图片\n"
                         "两张参考,\"" +
                         files + "sample.jpeg;" + files +
                         "sample.jpeg\"\n"
                         "一张参考," +
                         files + "sample.jpeg\n")
                            .toUtf8());
  Result r = run({"--mode", "图片生成", "--model", "seedream-5-5-261028", "--table", table,
                  "--size", "2K", "--estimate"});
  EXPECT_EQ(r.code, 0) << r.out.toStdString();
  // 2 images × 0.035 + 3 references × 0.008 = 0.094 (0.07 without the references).
  EXPECT_TRUE(r.out.contains("预计 2 张图，约 0.09 USD（估算）")) << r.out.toStdString();
  // The same table again, now at 1K: the image price changes and the charge for references does
  // not.
  r = run({"--mode", "图片生成", "--model", "seedream-5-5-261028", "--table", table, "--size", "1K",
           "--estimate"});
  // At 1K: 2 × 0.02 + 3 × 0.008 = 0.064.
  EXPECT_TRUE(r.out.contains("预计 2 张图，约 0.06 USD（估算）")) << r.out.toStdString();

  // Each row at its own size: 0.035 + 2 × 0.008 + 0.02 + 0.008 = 0.079.
  TempDir::write(table, ("提示词,图片,尺寸\n"
                         "两张参考,\"" +
                         files + "sample.jpeg;" + files +
                         "sample.jpeg\",2K\n"
                         "一张参考," +
                         files + "sample.jpeg,1K\n")
                            .toUtf8());
  // No "--size" this time, as the table has a size column. The sum of 0.079 shows as 0.08, unlike
  // the 0.09 and 0.06 above, so taking one size for both rows would be noticed.
  r = run({"--mode", "图片生成", "--model", "seedream-5-5-261028", "--table", table, "--estimate"});
  EXPECT_TRUE(r.out.contains("预计 2 张图，约 0.08 USD（估算）")) << r.out.toStdString();
}

// The service's newer codes, as the sandbox answers them on trigger words,
// each with its Chinese line; a 5-hour cap is not waited out as a rate limit.
TEST_F(BatchTest, TheNewerErrorCodesAreExplained) {
  struct Case {
    QString prompt, says;
  };
  const std::vector<Case> cases = {
      {"#privacy 一张合影", "）：输入图片含真实人物（隐私信息）"},
      {"#overdue 杯子", "）：账户已欠费，请充值后再试"},
      {"#notopen 杯子", "）：此账号尚未开通该服务，请到控制台开通后再试"},
      {"#quota5h 杯子", "）：5 小时额度已用完，请等额度恢复或到控制台调整"},
  };
  for (const Case& c : cases) {
    Result r = run({"--mode", "图片生成", "--prompt", c.prompt});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("遇到限流")) << "nothing is waited for";
  }
}

namespace {

// "-" reads a list from standard input, as `… | lumitrel-batch --prompts -`.
TEST_F(BatchTest, AListFromStandardInput) {
  QProcess p;
  start(p, {"--mode", "image", "--prompts", "-"});
  p.write("一只猫\n一只狗\n");
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
  EXPECT_EQ(outputs("img_*.jpg").size(), 2) << err.toStdString();
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).count(u'\n'), 2);
  Result twice = run({"--mode", "image", "--prompts", "-", "--table", "-"});
  EXPECT_EQ(twice.code, 2);
}

}  // namespace

namespace {

// The model check before the run waits on a name server that never answers:
// SIGTERM ends the batch at once, not when the lookup gives up (30 s).
TEST_F(BatchTest, TermDuringTheModelCheckDoesNotWaitForIt) {
  QProcess p;
  QProcessEnvironment e = env();
  e.insert("LD_PRELOAD", QStringLiteral(LUMITREL_SLOW_DNS));
  e.insert("LUMITREL_SLOW_NAMES", "ark.cn-beijing.volces.com");
  p.setProcessEnvironment(e);
  p.setWorkingDirectory(work.path());
  p.start(QStringLiteral(LUMITREL_BATCH),
          {"--site", "cn", "--out", work.file("out"), "--mode", "image", "--prompt", "一只猫"});
  ASSERT_TRUE(p.waitForStarted(10000));
  QThread::msleep(1500);  // into the model check's lookup
  ASSERT_EQ(p.state(), QProcess::Running) << "the check must still be waiting";
  QElapsedTimer clock;
  clock.start();
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(40000));
  EXPECT_LT(clock.elapsed(), 5000) << "the lookup is left behind, not waited for";
  EXPECT_EQ(p.exitCode(), 128 + SIGTERM) << p.readAllStandardError().toStdString();
}

// A list with a line too long to be a prompt: the batch stops before it
// sends anything (exit 2) and names the line; the service heard nothing.
TEST_F(BatchTest, APromptTooLongStopsTheBatchBeforeAnythingIsSent) {
  const qsizetype before = TempDir::read(request_log).count('\n');
  const Result r = run({"--mode", "视频生成", "--ratio", "16:9", "--duration", "5", "--prompts",
                        prompts_file("镜头推进\n" + QString(10001, u'长').toUtf8() + "\n")});
  EXPECT_EQ(r.code, 2) << r.err.left(3000).toStdString();
  EXPECT_TRUE(r.err.contains("无法开始：1 项的输入过长，未发送任何请求："))
      << r.err.left(3000).toStdString();
  EXPECT_TRUE(r.err.contains("第 2 条：提示词过长（10001 个字符，上限 10000）"));
  EXPECT_EQ(TempDir::read(request_log).count('\n'), before) << "no task created";
  EXPECT_TRUE(outputs("video_*").isEmpty());
}

}  // namespace

namespace {

// lumitrel-batch with `script` before it in a shell: `"$@"` is the batch and
// its arguments, so that a pipe, a redirection or a closed descriptor stands
// where a script would write it.
Result run_in_shell(const QString& script, const QStringList& args, const QProcessEnvironment& env,
                    const QString& dir) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(dir);
  p.start("/bin/sh", QStringList{"-c", script, "sh", QStringLiteral(LUMITREL_BATCH)} + args);
  EXPECT_TRUE(p.waitForFinished(120000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// Standard input is read to its end however slowly it comes, within the cap
// a named list has; an input that gives nothing is refused with 2, and the
// settings' prompt never stands in for it.
TEST_F(BatchTest, StandardInputIsReadToItsEndAndBounded) {
  QDir().mkpath(home.file("AppData/Roaming/Corvanta"));
  // A prompt of the user's own in the settings: what an empty input must not send.
  TempDir::write(home.file("AppData/Roaming/Corvanta/settings.json"),
                 R"({"img_prompt_fallback": "设置里的提示词"})");
  const QStringList image{"--site", base, "--out", work.file("out"), "--mode", "image"};
  const QStringList estimate =
      image + QStringList{"--model", "seedream-4-5-251128", "--estimate", "--prompts", "-"};
  const struct {
    const char* why;
    QString script;
    QStringList args;
    int code;
    QString says;  // in standard error, or the estimate on standard output
  } rows[] = {
      {"closed", R"("$@" <&-)", estimate, 2, "没有提示词：标准输入为空"},
      {"/dev/null", R"("$@" </dev/null)", estimate, 2, "没有提示词：标准输入为空"},
      {"empty", R"(printf '' | "$@")", estimate, 2, "没有提示词：标准输入为空"},
      {"blank lines", R"(printf ' \n\n\t\n' | "$@")", estimate, 2, "没有提示词：标准输入为空"},
      {"200000 lines", R"(seq 200000 | "$@")", estimate, 0, "预计 200000 张图"},
      {"three lines with pauses", R"((echo 一; sleep 0.4; echo 二; sleep 0.4; echo 三) | "$@")",
       estimate, 0, "预计 3 张图"},
      {"endless", R"(yes 一只猫 | "$@")", estimate, 2, "标准输入超过 256 MB"},
      {"a table with pauses",
       R"((echo 提示词; sleep 0.4; echo 一; sleep 0.4; echo 二; echo 三) | "$@")",
       image + QStringList{"--model", "seedream-4-5-251128", "--estimate", "--table", "-"}, 0,
       "预计 3 张图"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const Result r = run_in_shell(row.script, row.args, env(), work.path());
    EXPECT_EQ(r.code, row.code) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE((row.code == 0 ? r.out : r.err).contains(row.says))
        << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("设置里的提示词"));
  }
  EXPECT_FALSE(QFileInfo::exists(work.file("out/lumitrel-journal.jsonl"))) << "nothing sent";

  // Three prompts written over time are three requests, not the first read's one.
  const Result slow =
      run_in_shell(R"((echo 一只猫; sleep 0.4; echo 一只狗; sleep 0.4; echo 一只鸟) | "$@")",
                   image + QStringList{"--prompts", "-"}, env(), work.path());
  EXPECT_EQ(slow.code, 0) << slow.err.toStdString();
  EXPECT_EQ(outputs("img_*.jpg").size(), 3) << slow.err.toStdString();
}

// No input at all in a mode that takes prompts, and a fresh home: the only
// prompt would be the built-in example, which no one asked for. Refused with
// 2 and nothing reaches the service; the same text given is sent.
TEST_F(BatchTest, NoInputAtAllSendsNothing) {
  ArkStandIn srv;
  srv.on("GET", "/api/v3/models", ArkStandIn::json(200, R"({"data":[]})"));
  srv.on("POST", "/api/v3/images/generations",
         ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/r.png") + R"("}]})"));
  srv.on("GET", "/r.png", ArkStandIn::bytes(200, lumitrel::test::kPngBytes, "image/png"));
  srv.on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  const QStringList site{"--site", QString::fromStdString(srv.base_url()), "--out",
                         work.file("out")};
  const struct {
    const char* why;
    QStringList args;
  } rows[] = {
      {"image", {"--mode", "image"}},
      {"video", {"--mode", "video"}},
      {"image, an estimate", {"--mode", "image", "--estimate"}},
      {"image-to-video", {"--mode", "video", "--urls", "https://example.com/a.png"}},
      {"edit", {"--mode", "edit", "--urls", "https://example.com/a.png"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const Result r = run(site + row.args, true, false);
    EXPECT_EQ(r.code, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("没有提示词：提示词仍是内置的示例")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  EXPECT_TRUE(srv.requests_to("/api/v3/images/generations").empty());
  EXPECT_TRUE(srv.requests_to("/api/v3/contents/generations/tasks").empty());

  const Result typed = run(
      site + QStringList{"--mode", "image", "--prompt", "一张干净的产品海报，柔和灯光，留白构图"},
      true, false);
  EXPECT_EQ(typed.code, 0) << typed.err.toStdString();
  EXPECT_EQ(srv.requests_to("/api/v3/images/generations").size(), 1u);
}

// A 100 KB template across 100,000 cells would hold 10 GB of prompts: the
// estimate refuses it by their bytes before one is made, in little memory.
// The child runs under an address-space cap so that a regression fails
// instead of taking the machine's memory.
TEST_F(BatchTest, AGridOfLongPromptsIsRefusedBeforeItIsMade) {
  QByteArray values;
  for (int i = 0; i < 1000; ++i) values += QByteArray::number(i) + '\n';
  TempDir::write(work.file("values.txt"), values);
  const QString prompts = prompts_file(QByteArray(100 * 1024, 'x') + "{a}\n");
  QStringList seeds;
  for (int i = 1; i <= 100; ++i) seeds << QString::number(i);
  rusage before{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &before), 0);
  const Result r = run_in_shell(
      R"(ulimit -v 4000000; exec "$@")",
      {"--site", "https://ark.ap-southeast.bytepluses.com/api/v3", "--out", work.file("out"),
       "--mode", "image", "--model", "seedream-4-5-251128", "--prompts", prompts, "--var",
       "a=@" + work.file("values.txt"), "--axis", "seed=" + seeds.join(','), "--estimate"},
      env(false), work.path());
  rusage after{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &after), 0);
  EXPECT_EQ(r.code, 2) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("对比展开后的提示词共约 9766 MB，超过上限 128 MB"))
      << r.err.toStdString();
  EXPECT_LT(after.ru_maxrss, 1024 * 1024) << "peak resident KB of the largest child";
}

// A list that cannot be read says why; only text that is neither UTF-8 nor
// GBK says that decoding failed.
TEST_F(BatchTest, AListThatCannotBeReadSaysWhy) {
  const QString fifo = work.file("fifo.txt"), big = work.file("big.txt"),
                folder = work.file("folder.txt"), missing = work.file("missing.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QFile huge(big);
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge.resize((qint64{256} << 20) + 1));  // sparse: costs no disk
  huge.close();
  ASSERT_TRUE(QDir().mkpath(folder));
  TempDir::write(work.file("binary.txt"), QByteArray("\x80\x00\x81", 3));
  const struct {
    QString path, why;
  } lists[] = {{fifo, "（不是普通文件）"},  {"/dev/zero", "（不是普通文件）"},
               {big, "（超过 256 MB）"},    {folder, "（是文件夹，不是文本文件）"},
               {missing, "（文件不存在）"}, {work.file("binary.txt"), "（尝试 utf-8/gbk 失败）"}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.path.toStdString());
    const QStringList uses[] = {
        {"--mode", "image", "--prompt", "一只{颜色}的猫", "--var", "颜色=@" + list.path},
        {"--mode", "edit", "--prompt", "换成白色背景", "--urls", list.path}};
    for (const QStringList& args : uses) {
      if (args.contains("--urls") && (list.path == folder || list.path == missing)) continue;
      const Result r = run(args + QStringList{"--estimate"}, false);
      EXPECT_EQ(r.code, 2) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains("无法读取文本：" + list.path + list.why)) << r.err.toStdString();
    }
  }
}

// A pipe where the settings file belongs: said on standard error, the
// defaults stand, nothing hangs and the pipe stays a pipe.
TEST_F(BatchTest, ASettingsPipeIsSaidAndLeftAlone) {
  const QString path = home.file("AppData/Roaming/Corvanta/settings.json");
  QDir().mkpath(QFileInfo(path).absolutePath());
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  const Result r = run({"--mode", "image", "--prompt", "一只猫", "--estimate"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("设置文件不是普通文件，已按默认设置启动，也不会写入它：" + path))
      << r.err.toStdString();
  EXPECT_TRUE(QFileInfo(path).exists() && !QFileInfo(path).isFile());
}

}  // namespace

// A service that echoes the key in every form it can take (whole, JSON- or
// percent-escaped, as HTML references, in Base64 alone or after "Bearer ",
// or a piece of it) in a rewritten prompt, a result link, an error and an
// answer without a result: no file of the folder, no JSON line on standard
// output and no log line holds any of it, read in any way.
TEST_F(BatchTest, TheKeyEchoedInAnyFormIsWrittenNowhere) {
  const QString key = kEchoedKey;
  const auto forms = key_forms(key);
  ArkStandIn srv;
  srv.on("GET", "/r.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  srv.on(
      "POST", "/api/v3/images/generations",
      [&](const httplib::Request& req, httplib::Response& res) {
        const QStringList words =
            QString::fromStdString(Json::parse(req.body)["prompt"].get<std::string>()).split(u' ');
        const std::string form = forms.at(words[0].toUInt()).second.toStdString();
        if (words[1] == "ok") {
          res.set_content(R"({"data":[{"url":")" + srv.url("/r.png") + "?sig=" + form +
                              R"(","revised_prompt":"seen )" + form + R"( there"}]})",
                          "application/json");
        } else if (words[1] == "refused") {
          res.status = 400;
          res.set_content(R"({"error":{"code":"InvalidParameter","message":"bad )" + form +
                              R"( there","param":")" + form + R"("}})",
                          "application/json");
        } else {
          res.set_content(R"({"data":[],"echo":")" + form + R"(",")" + form + R"(":1})",
                          "application/json");
        }
      });
  QByteArray prompts;
  for (size_t i = 0; i < forms.size(); ++i)
    for (const char* kind : {"ok", "refused", "empty"})
      prompts += QByteArray::number(static_cast<qulonglong>(i)) + ' ' + kind + '\n';
  QProcess p;
  QProcessEnvironment e = env(false);
  e.insert("ARK_API_KEY", key);
  p.setProcessEnvironment(e);
  p.setWorkingDirectory(work.path());
  p.start(QStringLiteral(LUMITREL_BATCH),
          {"--site", QString::fromStdString(srv.base_url()), "--out", work.file("out"), "--mode",
           "图片生成", "--model", "doubao-seedream-4-0-250828", "--prompts", prompts_file(prompts),
           "--jsonl", "--concurrency", "4"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  // Each echo went where it would show.
  const QByteArray journal = TempDir::read(work.file("out/lumitrel-journal.jsonl"));
  EXPECT_EQ(journal.count("\"state\":\"succeeded\""), static_cast<qsizetype>(forms.size()))
      << err.toStdString();
  EXPECT_EQ(out.count("\"type\":\"attempt\""), static_cast<qsizetype>(3 * forms.size()));
  EXPECT_GE(err.count("InvalidParameter"), static_cast<qsizetype>(forms.size()));
  EXPECT_TRUE(QFile::exists(work.file("out/lumitrel-results.html")));
  EXPECT_TRUE(QFile::exists(work.file("out/lumitrel-results.csv")));

  std::map<QString, QByteArray> written{{"standard output", out}, {"standard error", err}};
  QDirIterator files(work.file("out"), QDir::Files | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    written[path] = TempDir::read(path);
  }
  EXPECT_GE(written.size(), 6u);
  for (const auto& [where, text] : written)
    EXPECT_EQ(key_found(text, key), QStringList()) << where.toStdString();
}

// With no session bus at all the window's credential store cannot be asked:
// the refusal says that, and how to give the key instead.
TEST_F(BatchTest, NoSessionBusNamesTheKeyStore) {
  QProcess p;
  QProcessEnvironment e = env(false);
  e.remove("DBUS_SESSION_BUS_ADDRESS");
  p.setProcessEnvironment(e);
  p.setWorkingDirectory(work.path());
  p.start(QStringLiteral(LUMITREL_BATCH),
          {"--site", base, "--out", work.file("out"), "--mode", "图片生成", "--prompt", "猫"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 2);
  const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  EXPECT_TRUE(
      said.contains("没有 API Key：未能连接系统凭据存储（没有 D-Bus 会话总线），读不到窗口中"
                    "保存的 Key；请设置环境变量 ARK_API_KEY"))
      << said.toStdString();
}

// A prompt with a direction override, an ESC that would colour a terminal
// and a C1 control: the table and the page show each as "[U+XXXX]", never
// the character itself; the journal keeps the prompt as it was given.
TEST_F(BatchTest, ControlsInAPromptShowAsEscapesInTheTableAndPage) {
  const QByteArray prompt = "left\xE2\x80\xAEthgir \x1B[31mred\xC2\x9B end";
  Result r = run({"--mode", "图片生成", "--prompts", prompts_file(prompt + "\n")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray csv = TempDir::read(work.file("out/lumitrel-results.csv"));
  const QByteArray page = TempDir::read(work.file("out/lumitrel-results.html"));
  for (const auto& [name, text] : {std::pair{"CSV", csv}, std::pair{"page", page}}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(text.contains("left[U+202E]thgir [U+001B][31mred[U+009B] end"))
        << text.toStdString();
    for (const char* raw : {"\xE2\x80\xAE", "\x1B", "\xC2\x9B"}) EXPECT_FALSE(text.contains(raw));
  }
  EXPECT_TRUE(TempDir::read(work.file("out/lumitrel-journal.jsonl"))
                  .contains("left\xE2\x80\xAEthgir \\u001b[31mred\xC2\x9B end"));
}

// An image creation whose connection breaks after the request was read: the
// batch says it may have been billed, records it as unknown, and the retry
// says so again before it pays for the image anew. Counted on the server.
TEST_F(BatchTest, ALostImageCreationIsRetriedOnlyWithTheWarning) {
  std::atomic<bool> healed{false};
  std::string origin;
  RawServer raw([&](const RawRequest& r) -> std::optional<std::string> {
    if (r.method == "GET" && r.path.starts_with("/api/v3/models"))
      return RawServer::answer(200, "application/json", R"({"object":"list","data":[]})");
    if (r.method == "POST" && r.path.starts_with("/api/v3/images")) {
      if (!healed) return std::nullopt;  // read, and no answer
      return RawServer::answer(200, "application/json",
                               R"({"data":[{"url":")" + origin + R"(/r.png"}]})");
    }
    if (r.method == "GET" && r.path == "/r.png")
      return RawServer::answer(200, "image/png", kPngBytes);
    return RawServer::answer(404, "application/json", "{}");
  });
  origin = raw.origin();
  const QStringList site{"--site", QString::fromStdString(raw.base_url()), "--out",
                         work.file("out")};
  const Result first =
      run(site + QStringList{"--mode", "图片生成", "--prompt", "一只猫"}, true, false);
  EXPECT_EQ(first.code, 1) << first.err.toStdString();
  EXPECT_TRUE(first.err.contains("图片可能已生成并计费")) << first.err.toStdString();
  EXPECT_EQ(raw.count("POST", "/api/v3/images"), 1);
  healed = true;
  const Result retry = run(site + QStringList{"--mode", "图片生成", "--retry-failed"}, true, false);
  EXPECT_EQ(retry.code, 0) << retry.err.toStdString();
  EXPECT_TRUE(retry.err.contains("上次的创建结果未知")) << retry.err.toStdString();
  EXPECT_TRUE(retry.err.contains("可能已生成并计费")) << retry.err.toStdString();
  EXPECT_EQ(raw.count("POST", "/api/v3/images"), 2);
  EXPECT_EQ(outputs("img_*").size(), 1);
}

// The same for a video task: the retry finds it in the service's task list and
// fetches it; the service made one task and the journal names it.
TEST_F(BatchTest, ALostVideoCreationIsFetchedByTheRetryNotMadeAgain) {
  std::mutex m;
  std::vector<std::pair<std::string, long long>> made;  // id, created_at
  std::string origin;
  const std::string tasks = "/api/v3/contents/generations/tasks";
  RawServer raw([&](const RawRequest& r) -> std::optional<std::string> {
    std::lock_guard lock(m);
    if (r.method == "GET" && r.path.starts_with("/api/v3/models"))
      return RawServer::answer(200, "application/json", R"({"object":"list","data":[]})");
    if (r.method == "POST" && r.path == tasks) {
      made.emplace_back("cgt-lost-" + std::to_string(made.size() + 1),
                        QDateTime::currentSecsSinceEpoch());
      return std::nullopt;  // made, and no answer
    }
    if (r.method == "GET" && r.path.starts_with(tasks + "?")) {
      Json items = Json::array();
      for (const auto& [id, at] : made)
        items.push_back({{"id", id}, {"status", "succeeded"}, {"created_at", at}});
      return RawServer::answer(200, "application/json", Json{{"items", items}}.dump());
    }
    if (r.method == "GET" && r.path.starts_with(tasks + "/"))
      return RawServer::answer(
          200, "application/json",
          Json{{"status", "succeeded"}, {"content", {{"video_url", origin + "/v.mp4"}}}}.dump());
    if (r.method == "GET" && r.path == "/v.mp4") return RawServer::answer(200, "video/mp4", kMp4);
    return RawServer::answer(404, "application/json", "{}");
  });
  origin = raw.origin();
  const QStringList site{"--site", QString::fromStdString(raw.base_url()), "--out",
                         work.file("out")};
  const Result first =
      run(site + QStringList{"--mode", "视频生成", "--prompt", "一只猫"}, true, false);
  EXPECT_EQ(first.code, 1) << first.err.toStdString();
  EXPECT_TRUE(first.err.contains("任务可能已创建并计费")) << first.err.toStdString();
  const Result retry = run(site + QStringList{"--mode", "视频生成", "--retry-failed"}, true, false);
  EXPECT_EQ(retry.code, 0) << retry.err.toStdString();
  EXPECT_TRUE(retry.err.contains("取回而不再创建：task_id=cgt-lost-1")) << retry.err.toStdString();
  EXPECT_EQ(raw.count("POST", tasks), 1);
  EXPECT_TRUE(retry.out.contains("video_")) << retry.out.toStdString();
  EXPECT_TRUE(TempDir::read(work.file("out/lumitrel-journal.jsonl"))
                  .contains("\"task_id\":\"cgt-lost-1\""));
}

namespace {

// A sandbox of its own, started with `args`: its Base URL and result files.
struct OwnSandbox {
  QProcess process;
  QString base, files;
  explicit OwnSandbox(const QStringList& args) {
    process.setProgram(QStringLiteral(LUMITREL_SANDBOX));
    process.setArguments(QStringList{"--port", "0", "--files-port", "0", "--task-seconds", "0.6"} +
                         args);
    process.start();
    EXPECT_TRUE(process.waitForStarted(10000));
    QString out;
    const QRegularExpression base_re("Base URL：(http://127\\.0\\.0\\.1:\\d+/api/v3)");
    const QRegularExpression files_re("结果文件：(http://127\\.0\\.0\\.1:\\d+/files/)");
    for (int i = 0; i < 200 && !(base_re.match(out).hasMatch() && files_re.match(out).hasMatch());
         ++i) {
      process.waitForReadyRead(100);
      out += QString::fromUtf8(process.readAllStandardOutput());
    }
    base = base_re.match(out).captured(1);
    files = files_re.match(out).captured(1);
    EXPECT_FALSE(base.isEmpty()) << out.toStdString();
  }
  ~OwnSandbox() {
    process.terminate();
    process.waitForFinished(10000);
  }
};

// A retired model is refused before anything is sent, naming what replaces it.
TEST_F(BatchTest, ARetiredModelIsRefusedNamingItsSuccessor) {
  Result r = run({"--mode", "视频生成", "--model", "seedance-1-0-lite-t2v-250428", "--prompt",
                  "海浪", "--duration", "5"});
  EXPECT_EQ(r.code, 2) << r.err.toStdString();
  EXPECT_TRUE(
      r.err.contains("Seedance 1.0 lite 已于 2026-04-27 下线，请改用 seedance-1-5-pro-251215"))
      << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("已创建 task_id")) << "nothing was sent";
  // Its successor runs.
  Result next = run({"--mode", "视频生成", "--model", "seedance-1-5-pro-251215", "--prompt", "海浪",
                     "--duration", "5"});
  EXPECT_EQ(next.code, 0) << next.err.toStdString();
}

// A site whose list no longer has SeedEdit: the edit batch is refused before
// sending and named a Seedream model that edits, and runs with that model.
TEST_F(BatchTest, AnEditModelTheSiteNoLongerListsIsRefusedNamingOneThatEdits) {
  OwnSandbox site({"--unlist", "seededit-3-0-i2i-250628"});
  auto edit = [&](const QStringList& more) {
    return run(QStringList{"--site", site.base, "--out", work.file("out"), "--mode", "图片编辑",
                           "--urls", site.files + "sample.jpeg", "--prompt", "换成白色背景"} +
                   more,
               true, false);
  };
  Result refused = edit({});
  EXPECT_EQ(refused.code, 2) << refused.err.toStdString();
  EXPECT_TRUE(
      refused.err.contains("站点的模型列表中没有 seededit-3-0-i2i-250628（SeedEdit 3.0 "
                           "可能已下线），请改用 seedream-4-0-250828"))
      << refused.err.toStdString();
  EXPECT_TRUE(outputs("edit_*").isEmpty());
  Result ok = edit({"--model", "seedream-4-0-250828"});
  EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
  EXPECT_EQ(outputs("edit_001_01_*.jpg").size(), 1) << outputs("*").join(" ").toStdString();
  // The site that still lists it runs the same batch with the default as before.
  Result usual = run({"--mode", "图片编辑", "--urls", files + "sample.jpeg", "--prompt", "白底"});
  EXPECT_EQ(usual.code, 0) << usual.err.toStdString();
}

}  // namespace

namespace {

// The last video task the suite's sandbox was asked to create.
Json last_request(const QString& log) {
  const QList<QByteArray> lines = TempDir::read(log).split('\n');
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (!it->trimmed().isEmpty()) return Json::parse(it->toStdString())["request"];
  }
  return Json();
}

// What the service accepts and fails only once the task runs, the sandbox
// plays: a 2.5 first frame with a ratio of its own, edit words left to
// "auto", sound refused alone.
TEST_F(BatchTest, TheSandboxFailsAfterAcceptanceWhatTheServiceDoes) {
  const QUrl url(base);
  httplib::Client cli("127.0.0.1", url.port());
  cli.set_read_timeout(30);
  const httplib::Headers auth{{"Authorization", "Bearer " + kKey.toStdString()}};
  const std::string img = (files + "sample.jpeg").toStdString();
  const std::string clip = (files + "ref-6s.mp4").toStdString();
  auto outcome = [&](const Json& body) {
    auto r = cli.Post("/api/v3/contents/generations/tasks", auth, body.dump(), "application/json");
    if (!r || r->status != 200) return std::string("refused ") + (r ? r->body : "");
    const std::string id = Json::parse(r->body)["id"];
    for (int i = 0; i < 100; ++i) {
      auto g = cli.Get(("/api/v3/contents/generations/tasks/" + id).c_str(), auth);
      const Json task = Json::parse(g->body);
      if (task["status"] == "failed") return "failed " + task["error"]["code"].get<std::string>();
      if (task["status"] == "succeeded") return std::string("succeeded");
      QThread::msleep(100);
    }
    return std::string("no end");
  };
  const Json frame = {
      {"type", "image_url"}, {"image_url", {{"url", img}}}, {"role", "first_frame"}};
  const Json ref = {
      {"type", "video_url"}, {"video_url", {{"url", clip}}}, {"role", "reference_video"}};
  auto text = [](const char* t) { return Json{{"type", "text"}, {"text", t}}; };
  const std::string v25 = "dreamina-seedance-2-5-260628";
  struct Case {
    Json body;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {{{"model", v25}, {"content", {text("海浪"), frame}}, {"ratio", "16:9"}},
       "failed InvalidParameter"},
      {{{"model", v25}, {"content", {text("海浪"), frame}}, {"ratio", "adaptive"}}, "succeeded"},
      {{{"model", v25}, {"content", {text("把天空换成晚霞"), ref}}},
       "failed InvalidParameter.TaskTypeConstraint"},
      {{{"model", v25},
        {"content", {text("把天空换成晚霞"), ref}},
        {"omni_reference_task_type", "reference"}},
       "refused"},
      {{{"model", v25},
        {"content", {text("镜头推进"), ref}},
        {"omni_reference_task_type", "reference"}},
       "succeeded"},
      {{{"model", "dreamina-seedance-2-0-260128"},
        {"content", {text("#audiopolicy 海边")}},
        {"generate_audio", true}},
       "failed OutputAudioSensitiveContentDetected.PolicyViolation"},
      {{{"model", "dreamina-seedance-2-0-260128"}, {"content", {text("#audiopolicy 海边")}}},
       "succeeded"},
  };
  for (const Case& c : cases) {
    const std::string got = outcome(c.body);
    EXPECT_EQ(got.substr(0, c.outcome.size()), c.outcome) << c.body.dump() << " -> " << got;
  }
}

// A 2.5 first-frame clip goes out "adaptive", and the log says what was replaced.
TEST_F(BatchTest, AFirstFrameOfTheTwoFiveSeriesGoesOutAdaptive) {
  Result r =
      run({"--mode", "视频生成", "--model", "dreamina-seedance-2-5-260628", "--urls",
           files + "sample.jpeg", "--prompt", "海浪拍岸", "--ratio", "16:9", "--duration", "5"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("seedance-2-5 的首帧视频需比例 adaptive：比例 16:9 已改为 adaptive"))
      << r.err.toStdString();
  const Json sent = last_request(request_log);
  EXPECT_EQ(sent["ratio"], "adaptive") << sent.dump();
  EXPECT_EQ(sent["duration"], 5);
  EXPECT_FALSE(sent.contains("omni_reference_task_type")) << "no reference media: no task type";
  // A reference clip: the task type is sent outright.
  Result refs = run({"--mode", "视频生成", "--model", "dreamina-seedance-2-5-260628", "--prompt",
                     "镜头推进", "--ref-videos", files + "ref-6s.mp4"});
  EXPECT_EQ(refs.code, 0) << refs.err.toStdString();
  EXPECT_EQ(last_request(request_log)["omni_reference_task_type"], "reference");
  // 2.0 takes reference media without one.
  Result v20 = run({"--mode", "视频生成", "--model", "dreamina-seedance-2-0-260128", "--prompt",
                    "镜头推进", "--ref-videos", files + "ref-6s.mp4"});
  EXPECT_EQ(v20.code, 0) << v20.err.toStdString();
  EXPECT_FALSE(last_request(request_log).contains("omni_reference_task_type"));
}

// Edit words with another task type: refused before anything is sent.
TEST_F(BatchTest, EditWordsWithAReferenceTaskAreRefusedBeforeSending) {
  const qint64 before = TempDir::read(request_log).count('\n');
  Result r =
      run({"--mode", "视频生成", "--model", "dreamina-seedance-2-5-260628", "--prompt",
           "把天空换成晚霞", "--ref-videos", files + "ref-6s.mp4", "--task-type", "reference"});
  EXPECT_EQ(r.code, 2) << r.err.toStdString();
  EXPECT_TRUE(
      r.err.contains("提示词中的“换成”会被服务读作编辑，与参考方式 reference 不符：请把参考"
                     "方式改为 edit，或改写提示词"))
      << r.err.toStdString();
  EXPECT_EQ(TempDir::read(request_log).count('\n'), before) << "nothing was sent";
  // Left on "auto" with reference media, the type is sent as reference and refused alike.
  Result left = run({"--mode", "视频生成", "--model", "dreamina-seedance-2-5-260628", "--prompt",
                     "把天空换成晚霞", "--ref-videos", files + "ref-6s.mp4"});
  EXPECT_EQ(left.code, 2) << left.err.toStdString();
  EXPECT_EQ(TempDir::read(request_log).count('\n'), before);
  // As an edit, the same words run: adaptive, the source's length.
  Result edit = run({"--mode", "视频生成", "--model", "dreamina-seedance-2-5-260628", "--prompt",
                     "把天空换成晚霞", "--ref-videos", files + "ref-6s.mp4", "--task-type", "edit",
                     "--duration", "5"});
  EXPECT_EQ(edit.code, 0) << edit.err.toStdString();
  const Json sent = last_request(request_log);
  EXPECT_EQ(sent["omni_reference_task_type"], "edit");
  EXPECT_EQ(sent["ratio"], "adaptive");
  EXPECT_EQ(sent["duration"], -1);
  EXPECT_TRUE(edit.err.contains("seedance-2-5 的编辑保留源视频的时长：时长 5 已改为 -1"))
      << edit.err.toStdString();
}

// Only the sound was refused: explained, and retried without it the clip is made.
TEST_F(BatchTest, AnAudioRefusalRetriedWithoutAudioSucceeds) {
  const QString settings = work.file("audio.json");
  TempDir::write(settings, R"({"video_audio": true})");
  Result r = run({"--settings", settings, "--mode", "视频生成", "--model",
                  "dreamina-seedance-2-0-260128", "--prompt", "#audiopolicy 海边"});
  EXPECT_EQ(r.code, 1) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("关闭生成音频后重试（lumitrel-batch --retry-failed --no-audio"))
      << r.err.toStdString();
  EXPECT_EQ(last_request(request_log)["generate_audio"], true);
  Result again = run({"--settings", settings, "--retry-failed", "--no-audio"});
  EXPECT_EQ(again.code, 0) << again.err.toStdString();
  EXPECT_FALSE(last_request(request_log).contains("generate_audio")) << "sent without sound";
  EXPECT_EQ(outputs("video_001_01_cgt-*.mp4").size(), 1) << outputs("*").join(" ").toStdString();
}

}  // namespace

namespace {

// The estimate of a 5 s 720p Seedance 2.0 clip is what the sandbox then
// bills, to the cent: tokens by the same documented formula (written apart
// on the sandbox's side) at the same price; the journal, the CSV and the
// run's end say both.
TEST_F(BatchTest, AnEstimateMatchesTheBill) {
  const QStringList clip{"--mode",       "视频生成", "--model",    "dreamina-seedance-2-0-260128",
                         "--prompt",     "海浪",     "--ratio",    "16:9",
                         "--resolution", "720p",     "--duration", "5"};
  Result estimate = run(clip + QStringList{"--estimate"});
  EXPECT_EQ(estimate.code, 0) << estimate.err.toStdString();
  // 1280 × 720 / 1024 × (24 × 5 + 1) = 108,900 tokens at 10 USD a million.
  EXPECT_EQ(estimate.out, "预计 1 个视频，约 108900 tokens，约 1.09 USD（估算）\n");

  Result r = run(clip);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  Json attempt;
  for (const QByteArray& line :
       TempDir::read(work.file("out/lumitrel-journal.jsonl")).split('\n')) {
    const Json j = Json::parse(line.toStdString(), nullptr, false);
    if (j.is_object() && j.value("type", "") == "attempt") attempt = j;
  }
  ASSERT_TRUE(attempt.is_object());
  const long long billed = attempt["usage"]["video_tokens"];
  EXPECT_EQ(billed, 108900) << "the sandbox's own count";
  const double price = 10.0 / 1e6;
  EXPECT_EQ(std::llround(attempt["estimate"].get<double>() * 100),
            std::llround(static_cast<double>(billed) * price * 100));
  EXPECT_EQ(std::llround(attempt["cost"].get<double>() * 100), 109);
  EXPECT_EQ(attempt["estimate_currency"], "USD");
  EXPECT_TRUE(r.err.contains("费用对照：发送前预计约 1.09 USD，按服务计费的用量约 1.09 USD"))
      << r.err.toStdString();
  const QStringList csv = QString::fromUtf8(TempDir::read(work.file("out/lumitrel-results.csv")))
                              .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(csv.size(), 2);
  EXPECT_TRUE(csv[0].endsWith(",费用数值,币种,预计费用数值,预计费用币种")) << csv[0].toStdString();
  EXPECT_TRUE(csv[1].endsWith(",1.0890,USD,1.0890,USD") || csv[1].endsWith(",1.089,USD,1.089,USD"))
      << csv[1].toStdString();
  EXPECT_TRUE(QString::fromUtf8(TempDir::read(work.file("out/lumitrel-results.html")))
                  .contains("费用：预计 1.09 USD · 按计费用量 1.09 USD"));
}

}  // namespace

namespace {

// The requests of one kind the sandbox answered with a status, from its own
// request lines: what the server counted, not what the batch says.
int answered(const QString& sandbox_out, const QString& path, int status) {
  return static_cast<int>(sandbox_out.count("POST " + path + " " + QString::number(status)));
}

QString plan_base_of(const QString& base) {
  QString plan = base;
  return plan.replace("/api/v3", "/api/plan/v3");
}

// The subscription plan through the sandbox: a quota of two creations a
// window of two seconds. The refusal pauses the run, naming when the window
// reopens; the run goes on then by itself, and every attempt was created once.
TEST_F(BatchTest, APlanQuotaPausesTheRunUntilItsWindowReopens) {
  OwnSandbox site({"--plan-quota", "2", "--plan-window-seconds", "2"});
  const QString plan = plan_base_of(site.base);
  const qint64 began = QDateTime::currentSecsSinceEpoch();
  Result r = run({"--site", plan, "--mode", "image", "--model", "seedream-5-5-261028", "--prompt",
                  "一", "--prompt", "二", "--prompt", "三", "--prompt", "四", "--prompt", "五"});
  const qint64 ended = QDateTime::currentSecsSinceEpoch();
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(outputs("img_00?_01_*.jpg").size(), 5) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("seedream-5-5-261028 -> doubao-seedream-5.5")) << r.err.toStdString();
  // The third attempt met the quota: a pause with the time, then the run went on.
  const QRegularExpression paused(
      "\\[3/5\\] 5 小时额度已用完，约 (\\d\\d:\\d\\d) 恢复：运行暂停到那时，之后自动继续");
  const QRegularExpressionMatch m = paused.match(r.err);
  ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
  QStringList minutes;  // the minutes the window can have reopened in, rounded up
  for (qint64 t = began; t <= ended + 60; t += 60)
    minutes << QDateTime::fromSecsSinceEpoch(t).toString("HH:mm");
  EXPECT_TRUE(minutes.contains(m.captured(1))) << m.captured(1).toStdString();
  const qsizetype pause_at = r.err.indexOf(m.captured(0));
  const qsizetype resumed_at = r.err.indexOf("额度恢复时间已到，运行继续", pause_at);
  EXPECT_GT(resumed_at, pause_at) << r.err.toStdString();
  EXPECT_GT(r.err.indexOf("[3/5] 第1/1次完成", pause_at), resumed_at) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("次失败")) << r.err.toStdString();
  // On the server: one creation per attempt, none twice; the refusals created nothing.
  site.process.waitForReadyRead(1000);
  const QString served = QString::fromUtf8(site.process.readAllStandardOutput());
  const QString path = "/api/plan/v3/images/generations";
  EXPECT_EQ(answered(served, path, 200), 5) << served.toStdString();
  EXPECT_GE(answered(served, path, 429), 1) << served.toStdString();
  EXPECT_EQ(answered(served, "/api/v3/images/generations", 200), 0) << "all went to the plan";

  // Three lanes: those refused together wait for the same reopening, no
  // lane starts meanwhile, and still each attempt is created once.
  QDir(work.file("out")).removeRecursively();
  Result lanes = run({"--site", plan, "--mode", "image", "--model", "seedream-5-5-261028",
                      "--concurrency", "3", "--prompts", prompts_file("一\n二\n三\n四\n五\n六\n")});
  ASSERT_EQ(lanes.code, 0) << lanes.err.toStdString();
  EXPECT_EQ(outputs("img_00?_01_*.jpg").size(), 6) << lanes.err.toStdString();
  EXPECT_TRUE(lanes.err.contains("运行暂停到那时")) << lanes.err.toStdString();
  EXPECT_TRUE(lanes.err.contains("额度恢复时间已到，运行继续")) << lanes.err.toStdString();
  site.process.waitForReadyRead(1000);
  const QString more = QString::fromUtf8(site.process.readAllStandardOutput());
  EXPECT_EQ(answered(more, path, 200), 6) << more.toStdString();
}

// A stop during a quota's pause ends the run at once; the refused attempt is
// recorded stopped, with nothing created for it.
TEST_F(BatchTest, AStopEndsAQuotaPauseAtOnce) {
  OwnSandbox site({"--plan-quota", "1", "--plan-window-seconds", "600"});
  QProcess p;
  start(p, {"--site", plan_base_of(site.base), "--mode", "image", "--model", "seedream-5-5-261028",
            "--prompt", "一", "--prompt", "二", "--prompt", "三"});
  QString out;
  for (int i = 0; i < 300 && !out.contains("运行暂停到那时"); ++i) {
    p.waitForReadyRead(100);
    out += QString::fromUtf8(p.readAllStandardError());
  }
  ASSERT_TRUE(out.contains("[2/3] 5 小时额度已用完，约 ")) << out.toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(30000)) << "not held by the ten minutes' pause";
  out += QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 130) << out.toStdString();
  EXPECT_FALSE(out.contains("额度恢复时间已到")) << out.toStdString();
  EXPECT_EQ(outputs("img_*.jpg").size(), 1);
  const QByteArray journal = TempDir::read(work.file("out/lumitrel-journal.jsonl"));
  EXPECT_TRUE(journal.contains(R"("job":2,"rep":1)")) << journal.toStdString();
  EXPECT_FALSE(journal.contains(R"("job":3)")) << "nothing new began";
  site.process.waitForReadyRead(1000);
  const QString served = QString::fromUtf8(site.process.readAllStandardOutput());
  EXPECT_EQ(answered(served, "/api/plan/v3/images/generations", 200), 1) << served.toStdString();
}

}  // namespace
