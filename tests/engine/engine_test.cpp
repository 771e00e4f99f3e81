#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <thread>

#include "engine/form/model_choices.h"
#include "engine/form/run_limits.h"
#include "engine/records/error_advice.h"
#include "support/engine_fixture.h"
#include "support/journal_lines.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

using EngineTest = EngineFixture;

// The pattern is searched for anywhere in a line, so callers add `^` when the start matters. Order
// and repeated lines are kept, which lets tests count how often something was said.
QStringList lines_matching(const QStringList& log, const QString& pattern) {
  QStringList out;
  const QRegularExpression re(pattern);
  for (const auto& l : log) {
    if (re.match(l).hasMatch()) out << l;
  }
  return out;
}

}  // namespace

// Walks through the refusals in the order a start meets them: the key, collecting the jobs, an
// empty job list, then saving the settings. Each step repairs the previous cause, so only the next
// one can answer, and the boxes pile up to be checked by index.
TEST_F(EngineTest, StartRefusalsChangeNothing) {
  serve_images();
  host.jobs = [] { return image_jobs({"a"}); };

  // One character short of the shortest accepted key; the same letter twenty times passes further
  // down.
  host.key = QString(19, 'k');
  host.told(engine->start());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].kind, BoxKind::Error);
  EXPECT_EQ(host.boxes[0].title, "错误");
  EXPECT_EQ(host.boxes[0].text, "请先输入或保存有效 Ark API Key");

  host.key = QString(20, 'k');
  // An ArkError thrown while jobs are collected must end up as the text of a box and not escape
  // from start().
  host.jobs = []() -> std::vector<Job> {
    throw ArkError(QStringLiteral("请提供至少一个图片 URL（或 URL-TXT）"));
  };
  host.told(engine->start());
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].title, "参数错误");
  EXPECT_EQ(host.boxes[1].text, "请提供至少一个图片 URL（或 URL-TXT）");

  // An empty list is a refusal of its own, separate from a provider that throws. No save may have
  // happened by now, since saving comes after this check.
  host.jobs = [] { return std::vector<Job>{}; };
  host.told(engine->start());
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_EQ(host.boxes[2].text, "没有可执行任务");
  EXPECT_EQ(host.saves, 0) << "the settings are written only after jobs were collected";

  host.jobs = [] { return image_jobs({"a"}); };
  host.save = [] { throw ArkError(QStringLiteral("“每条生成”必须是整数，当前为：abc")); };
  // Pausing first makes a side effect visible: a successful start lifts the pause, so a refused
  // one that reached that step would leave pause_event set and the status changed.
  engine->pause();
  host.told(engine->start());
  ASSERT_EQ(host.boxes.size(), 4u);
  EXPECT_EQ(host.boxes[3].title, "参数错误");
  EXPECT_EQ(host.boxes[3].text, "“每条生成”必须是整数，当前为：abc");

  // None of the refusals touched the flags, the status, the progress or the service.
  EXPECT_FALSE(engine->pause_event.is_set());
  EXPECT_EQ(host.status(), "已暂停");
  EXPECT_TRUE(host.progress.empty());
  EXPECT_FALSE(engine->running());
  EXPECT_TRUE(srv.requests().empty());

  // A 20-character key and a good form start the run; the pause is lifted.
  host.save = nullptr;
  // With `save` unset nothing throws any more. The single save counted below belongs to this
  // start, as the refused save did not add to the count.
  host.told(engine->start());
  EXPECT_EQ(host.statuses.last(), "运行中");
  finish_run(*engine, queue);
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.status(), "完成");
  EXPECT_EQ(srv.requests_to(kImagesPath)[0].header("Authorization"),
            "Bearer " + std::string(20, 'k'));
}

// The advanced JSON is merged over the request last: the seed and size it
// sets are what was sent, and the file name, the journal, the CSV and the
// file's own XMP say so, not the seed the form drew.
TEST_F(EngineTest, WhatTheAdvancedJsonOverridesIsRecordedAsSent) {
  serve_images();
  // Two of these keys replace values the form supplies, while guidance_scale replaces the 3.5 that
  // a plain image request carries.
  form.var_img_extra_json.set_text(R"({"seed":1,"size":"1024x1024","guidance_scale":7.5})");
  form.var_write_metadata.set_flag(true);
  run(image_jobs({"一只猫"}));
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["seed"], 1);
  EXPECT_EQ(sent[0]["size"], "1024x1024");
  EXPECT_EQ(sent[0]["guidance_scale"], 7.5);
  // The name reads job 1, repetition 1, seed 1. A drawn seed in the last place would mean the name
  // was built before the advanced JSON was merged.
  ASSERT_EQ(out.results(), QStringList{"img_001_01_1.png"});
  const std::vector<Json> attempts = journal_attempts(out.path());
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0]["inputs"]["seed"], 1);
  EXPECT_EQ(attempts[0]["inputs"]["size"], "1024x1024");
  EXPECT_EQ(attempts[0]["inputs"]["guidance_scale"], 7.5);
  // Rows end in CRLF, so splitting leaves an empty piece after the last one, which is dropped. Two
  // rows remain: the header and the one result.
  const QStringList rows = QString::fromUtf8(TempDir::read(out.file("lumitrel-results.csv")))
                               .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[1].startsWith("img_001_01_1.png,图片生成,")) << rows[1];
  EXPECT_TRUE(rows[1].contains(",一只猫,,1,succeeded,") || rows[1].contains(",一只猫,,1,"))
      << rows[1];
  // The embedded metadata is read back with an outside tool. On a machine without it this part is
  // passed over and the rest of the test still counts.
  if (!QStandardPaths::findExecutable("exiv2").isEmpty()) {
    QProcess exiv2;
    exiv2.start("exiv2", {"-px", out.file("img_001_01_1.png")});
    ASSERT_TRUE(exiv2.waitForFinished(30000));
    const QString xmp = QString::fromUtf8(exiv2.readAllStandardOutput());
    // The tool prints key, type, length and value, so the seed 1 appears as a length of 1 followed
    // by the value 1. The closing word boundary keeps a longer number that begins with 1 from
    // matching.
    EXPECT_TRUE(
        QRegularExpression("Xmp\\.lumitrel\\.seed\\s+XmpText\\s+1\\s+1\\b").match(xmp).hasMatch())
        << xmp.toStdString();
    EXPECT_TRUE(xmp.contains("1024x1024")) << xmp.toStdString();
  }
}

// Two jobs at three repetitions make six attempts, and all repetitions of a job come before the
// next job begins. The form values carry stray blanks on purpose: the negative prompt must arrive
// trimmed, and a size of blanks must count as empty.
TEST_F(EngineTest, ImageRunInJobThenRepetitionOrder) {
  serve_images();
  form.var_count.set_text("3");
  form.var_img_neg.set_text("  低清晰度 \n");
  form.var_img_size.set_text("  ");
  // response_format is a key the request already has, while `x` is one the engine knows nothing
  // about; it must still reach the service.
  form.var_img_extra_json.set_text(R"({"response_format":"url","x":1})");
  run(image_jobs({"第一", "第二"}));

  // progress: the start's 0 / 6, then one step per attempt
  ASSERT_EQ(host.progress.size(), 7u);
  EXPECT_EQ(host.progress.front(), (std::pair<qint64, qint64>(0, 6)));
  // The counter moves by exactly one for each attempt and the total never changes, so index k of
  // the record holds k / 6.
  for (qint64 k = 1; k <= 6; ++k) EXPECT_EQ(host.progress[k], (std::pair<qint64, qint64>(k, 6)));
  EXPECT_EQ(host.progress_text(), "6 / 6");

  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 6u);
  QStringList prompts;
  for (const auto& b : sent) prompts << QString::fromStdString(b["prompt"].get<std::string>());
  EXPECT_EQ(prompts, (QStringList{"第一", "第一", "第一", "第二", "第二", "第二"}));
  const Json& first = sent[0];
  EXPECT_EQ(first["model"], "seedream-4-5-251128");  // a local base URL is not the China site
  EXPECT_EQ(first["size"], "2K");                    // an empty size: the model's own default
  EXPECT_EQ(first["negative_prompt"], "低清晰度");
  EXPECT_EQ(first["guidance_scale"], 3.5);
  EXPECT_EQ(first["watermark"], false);
  EXPECT_EQ(first["x"], 1);
  EXPECT_FALSE(first.contains("image"));
  // No seed was set, so the engine draws one. It must lie between 1 and 2147483647, the largest
  // signed 32-bit value.
  const qint64 seed = first["seed"].get<qint64>();
  EXPECT_GE(seed, 1);
  EXPECT_LE(seed, 2147483647);

  // One file per attempt, named by job, repetition and the seed that was sent.
  QStringList expected_files;
  // The attempt number gives both parts of the name. For k = 4, 4 / 3 + 1 is job 2 and 4 % 3 + 1
  // is repetition 2, so the file starts with img_002_02_ and ends with the seed from the fifth
  // request.
  for (size_t k = 0; k < 6; ++k) {
    expected_files << result_stem("img_", static_cast<int>(k / 3) + 1, static_cast<int>(k % 3) + 1,
                                  QString::number(sent[k]["seed"].get<qint64>())) +
                          ".png";
  }
  expected_files.sort();
  EXPECT_EQ(out.results(), expected_files);
  EXPECT_EQ(host.images.size(), 6);

  EXPECT_EQ(host.log[0], "开始任务：模式=图片生成，模型=图片生成（质量优先），共 2 条，每条 3 次");
  // The first two log lines are fixed: what is being run, then the address in use. Other tests
  // count on this when they look at index 2 for the first line after them.
  EXPECT_EQ(host.log[1], "Base URL：" + QString::fromStdString(srv.base_url()));
  EXPECT_TRUE(host.log[2].startsWith("[1/2] 第1/3次完成：" + out.path() + "/img_001_01_"))
      << host.log[2];
  EXPECT_EQ(lines_matching(host.log, "次完成：").size(), 6);
  EXPECT_EQ(host.log.last(), "全部完成");
  EXPECT_EQ(host.statuses, (QStringList{"运行中", "完成"}));
  // Downloads ride on open connections; each billed request gets a new one.
  EXPECT_EQ(srv.connection_count(), 6u);
}

// A count of zero or less is raised to one, so two jobs give a total of 2 and not 0 or -6. The two
// rounds together send four requests.
TEST_F(EngineTest, CountBelowOneRunsOncePerJob) {
  serve_images();
  for (const char* count : {"0", "-3"}) {
    // The host outlives the round, so without clearing, front() would still show the first round's
    // opening entry.
    host.progress.clear();
    form.var_count.set_text(count);
    run(image_jobs({"a", "b"}));
    EXPECT_EQ(host.progress.front(), (std::pair<qint64, qint64>(0, 2))) << count;
    EXPECT_EQ(host.progress.back(), (std::pair<qint64, qint64>(2, 2))) << count;
  }
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 4u);
  EXPECT_TRUE(
      host.log.contains("开始任务：模式=图片生成，模型=图片生成（质量优先），共 2 条，每条 1 次"));
}

// Advanced JSON that cannot be read refuses the start, naming its place,
// rather than failing every attempt alike.
TEST_F(EngineTest, BrokenAdvancedJsonRefusesTheStart) {
  serve_images();
  // The first text is valid JSON but not an object; the second is an object broken by a trailing
  // comma. Both must be caught, by different checks.
  for (const char* text : {"[1]", "{\"seed\": 1,}"}) {
    SCOPED_TRACE(text);
    host.log.clear();
    host.boxes.clear();
    form.var_img_extra_json.set_text(QString::fromUtf8(text));
    run(image_jobs({"a", "b"}));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].title, "参数错误");
    EXPECT_TRUE(host.boxes[0].text.startsWith("高级 JSON ")) << host.boxes[0].text;
    // A refused start makes no attempts, so no failure line may appear for either job.
    EXPECT_TRUE(lines_matching(host.log, "失败").isEmpty());
  }
  // The box left over is the one for the second text. In it the closing brace after the trailing
  // comma is the twelfth character: the quoted name fills columns 2 to 7, the value is at 10 and
  // the comma at 11.
  EXPECT_TRUE(host.boxes[0].text.contains("第 1 行第 12 列")) << host.boxes[0].text;
  EXPECT_TRUE(srv.requests().empty());
}

// The same 404 gets different advice depending on the mode. The service's message names a
// seedance-2-0 model, which brings an extra hint in video mode, and that hint must come before the
// general one about model names.
TEST_F(EngineTest, FailureLinesCarryHintsByMode) {
  const std::string not_found =
      R"({"error":{"code":"InvalidEndpointOrModel.NotFound","message":"The model seedance-2-0-pro does not exist","type":"NotFound"}})";
  srv.on("POST", kImagesPath, ArkStandIn::json(404, not_found));
  srv.on("POST", kTasksPath, ArkStandIn::json(404, not_found));
  // Edit mode checks its source picture before sending, so the link needs an answer of its own.
  // The same job is used for all three modes.
  srv.on("GET", "/src.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));

  struct Row {
    QString mode;
    QStringList hints;
  };
  const std::vector<Row> rows = {
      {MODE_EDIT,
       {"提示：当前站点与模型名可能不匹配。中国站常用 doubao-seededit-3-0-i2i-250628；国际站常用 "
        "seededit-3-0-i2i-250628。"}},
      {MODE_IMAGE,
       {"提示：图片生成模型名可能写错或未开通权限。中国站常用 doubao-seedream-4-5-251128 / "
        "doubao-seedream-4-0-250828 / "
        "doubao-seedream-3-0-t2i-250415；国际站常用 seedream-4-5-251128 / seedream-4-0-250828 / "
        "seedream-3-0-t2i-250415。"}},
      {MODE_VIDEO,
       {"提示：Seedance 2.0 "
        "属于实验入口；当前账号/站点若失败，建议直接切回“视频生成（推荐质量）”。",
        "提示：视频模型名/站点可能不匹配。中国站常用 doubao-seedance-1-5-pro / "
        "doubao-seedance-1-0-pro / "
        "doubao-seedance-1-0-pro-fast；国际站常用 seedance-1-5-pro / seedance-1-0-pro / "
        "seedance-1-0-pro-fast。"}},
  };
  for (const auto& row : rows) {
    host.log.clear();
    form.var_mode.set_text(row.mode);
    run({{"p", QString::fromStdString(srv.url("/src.png")).toUtf8()}});
    // Given a regular expression, QStringList::indexOf wants the whole entry to match, hence the
    // trailing `.*` to take in the rest of the failure line.
    const int at =
        static_cast<int>(host.log.indexOf(QRegularExpression("\\[1/1\\] 第1/1次失败：.*")));
    ASSERT_GE(at, 0) << row.mode << "\n" << host.log.join("\n");
    EXPECT_TRUE(host.log[at].contains("HTTP 404（InvalidEndpointOrModel.NotFound）："))
        << host.log[at];
    // Hints must follow directly after the failure they belong to, in this order. Comparing a
    // slice of the log checks both the place and the wording.
    EXPECT_EQ(host.log.mid(at + 1, row.hints.size()), row.hints) << row.mode;
    EXPECT_EQ(host.log.last(), "全部完成");
  }
}

// The counterpart to the test above: the code is the same but the message names no model. Only the
// general video hint may remain, so the count of all hints and the count of that one hint are both
// 1.
TEST_F(EngineTest, VideoHintWithoutSeedance2) {
  srv.on("POST", kTasksPath,
         ArkStandIn::json(
             404, R"({"error":{"code":"InvalidEndpointOrModel.NotFound","message":"no"}})"));
  form.var_mode.set_text(MODE_VIDEO);
  run({{"p", {}}});
  EXPECT_EQ(lines_matching(host.log, "^提示：").size(), 1);
  EXPECT_EQ(lines_matching(host.log, "^提示：视频模型名").size(), 1);
}

TEST_F(EngineTest, ReplyWithoutResult) {
  // The entry in `data` has neither a link nor inline image data. The 900 filler characters would
  // be plain to see if the log line quoted the answer, and the exact comparison below rules that
  // out.
  std::string body = R"({"data":[{"note":")" + std::string(900, 'z') + R"("}]})";
  srv.on("POST", kImagesPath, ArkStandIn::json(200, body));
  run(image_jobs({"a"}));
  const QStringList failed = lines_matching(host.log, "失败");
  ASSERT_EQ(failed.size(), 1);
  // The answer it quotes goes to the journal, not into the log.
  EXPECT_EQ(failed[0],
            "[1/1] 第1/1次失败：接口成功但未找到图片结果（应答原文见 lumitrel-journal.jsonl）");
  EXPECT_TRUE(out.results().isEmpty());
}

// The picture comes inside the reply, so no download route is registered. The reply does not say
// what type it is, yet the file must end in .jpg and hold the decoded bytes unchanged.
TEST_F(EngineTest, Base64ResultIsSaved) {
  const QByteArray jpeg = QByteArray::fromStdString(kJpegBytes);
  srv.on("POST", kImagesPath,
         ArkStandIn::json(200,
                          R"({"data":[{"b64_json":")" + jpeg.toBase64().toStdString() + R"("}]})"));
  run(image_jobs({"a"}));
  ASSERT_EQ(out.results().size(), 1);
  EXPECT_TRUE(out.results()[0].endsWith(".jpg"));
  EXPECT_EQ(TempDir::read(out.file(out.results()[0])), jpeg);
  // The host is told the full path of the saved file, not just its name.
  EXPECT_EQ(host.images, QStringList{out.file(out.results()[0])});
}

// Result names from the name template: an edit keeps its source photo's name,
// a template without the seed still makes a name of its own each run.
TEST_F(EngineTest, AResultKeepsItsSourcePhotosNameByTheTemplate) {
  serve_images();
  srv.on("GET", "/photos/红杯子.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  form.var_mode.set_text(MODE_EDIT);
  form.var_name_template.set_text("{源文件名}_{序号}");
  // The query string is part of the link but must not leak into the file name, which is taken from
  // the last path segment without its extension.
  const QByteArray source = QByteArray::fromStdString(srv.url("/photos/红杯子.png")) + "?sig=1";
  // The same job runs twice on purpose. With no seed in the template both runs arrive at
  // 红杯子_001_01, and the second must move to a name ending in -2 so that the first file is not
  // overwritten.
  run({{"换背景", source}});
  run({{"换背景", source}});
  const QStringList names = out.results();
  EXPECT_EQ(names.filter(QRegularExpression("^红杯子_001_01\\.png$")).size(), 1)
      << names.join(' ').toStdString();
  EXPECT_EQ(names.filter(QRegularExpression("^红杯子_001_01-2\\.png$")).size(), 1)
      << names.join(' ').toStdString();
  EXPECT_EQ(names.size(), 2);
}

// Checks the stem alone, without a run. A template that leaves out the running number gets it
// appended, which keeps the results of one run apart; path separators and line breaks never
// survive into the name.
TEST(TemplateStem, EveryTokenAndNoPath) {
  // Going by the expected stems, the fields are the prefix, the seed, the source, the prompt, the
  // model, the job number and the repetition. The source has a blank and the prompt a line break
  // and more text than a name takes.
  const StemParts p{"edit_",
                    "290328486",
                    "/home/u/照片/IMG 01.jpeg",
                    "一只 猫\n在窗边 看雨 的 午后 时光很长很长",
                    "seedream-4-5",
                    3,
                    2};
  // The empty template gives the standard name with its prefix. In the last row the leading dots
  // vanish and each slash becomes an underscore, so a template cannot lead out of the output
  // folder. The prompt row shows the line break turned into a blank and the long tail cut off.
  const std::vector<std::pair<QString, QString>> rows = {
      {"", "edit_003_02_290328486"},
      {"{源文件名}", "IMG 01_003_02"},
      {"{模型}-{种子}-{序号}", "seedream-4-5-290328486-003_02"},
      {"{提示词前缀}_{序号}", "一只 猫 在窗边 看雨 的 午后_003_02"},
      {"../{源文件名}/x", "_IMG 01_x_003_02"},
  };
  for (const auto& [tpl, stem] : rows) {
    // Only the row with the empty template keeps the prefix; for the others it is cleared, so
    // their expected stems start with what the template itself yields.
    StemParts parts = p;
    parts.prefix.clear();
    EXPECT_EQ(template_stem(tpl, tpl.isEmpty() ? p : parts), stem) << tpl;
  }
  StemParts url = p;
  url.prefix.clear();
  // For a link, the query and the fragment go first and then the extension, leaving 杯子.
  url.source = "https://cdn.example/a/b/杯子.png?x-sign=1#f";
  EXPECT_EQ(template_stem("{源文件名}", url), "杯子_003_02");
  // Inline data has no file name, so the token yields nothing and only the appended number
  // remains. The encoded data must not turn up in the stem.
  url.source = "data:image/png;base64,AAAA";
  EXPECT_EQ(template_stem("{源文件名}", url), "_003_02");
}

// Two edit jobs at two repetitions, one with a source that answers 403 and one whose server is
// gone. The check of the source only informs: all four edits are still sent.
TEST_F(EngineTest, EditAttemptChecksTheSourceAndSendsItsRequest) {
  serve_images();
  srv.on("GET", "/forbidden.png", ArkStandIn::bytes(403, "no", "text/plain"));
  form.var_mode.set_text(MODE_EDIT);
  form.var_model.set_text("seededit-3-0-i2i-250628");
  form.var_edit_neg.set_text(" 模糊 ");
  form.var_edit_strength.set_text("0.35");
  // This overrides `strength` alone. The form's 0.35 goes out under two names, so image_strength
  // keeps 0.35 while strength becomes 0.9.
  form.var_edit_extra_json.set_text(R"({"strength": 0.9})");
  form.var_edit_mask.set_text(" https://m/mask.png ");
  form.var_wm.set_flag(true);
  form.var_count.set_text("2");
  int closed_port;
  {
    // The server lives only inside this block. Once it is destroyed its port has no listener, so a
    // connection to it is refused quickly and no long timeout is needed.
    ArkStandIn gone;
    closed_port = gone.port();
  }
  const QString refused = QStringLiteral("http://127.0.0.1:%1/x.png").arg(closed_port);
  const QString forbidden = QString::fromStdString(srv.url("/forbidden.png"));
  run({{"换背景", forbidden.toUtf8()}, {"", refused.toUtf8()}});

  // The colon right after HEAD picks out the lines that report a status. Failed checks are worded
  // differently and are counted separately below.
  EXPECT_EQ(lines_matching(host.log, "源图 HEAD：").size(), 2);
  EXPECT_TRUE(host.log.contains("[1/2] 源图 HEAD：HTTP 403"));
  const QStringList check_failed = lines_matching(host.log, "^\\[2/2\\] 源图 HEAD 检查失败：.+");
  EXPECT_EQ(check_failed.size(), 2) << "every repetition repeats the check";

  // The source check carries no key and goes nowhere near the API's session.
  const auto heads = srv.requests_to("/forbidden.png");
  // The route was registered for GET, but what arrives is a HEAD request: the check asks for the
  // status and never downloads the picture.
  ASSERT_EQ(heads.size(), 2u);
  for (const auto& h : heads) {
    EXPECT_EQ(h.method, "HEAD");
    EXPECT_FALSE(h.has_header("Authorization"));
  }

  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 4u) << "a failed check never stops the edit";
  const Json& b = sent[0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : b.items()) keys.push_back(k);
  // Compares the order of the keys as well as their presence. That works because Json keeps the
  // order in which they were written; an object sorted by name would begin with `image`.
  EXPECT_EQ(keys, (std::vector<std::string>{"model", "prompt", "response_format", "size", "image",
                                            "mask", "negative_prompt", "seed", "watermark",
                                            "strength", "image_strength"}));
  EXPECT_EQ(b["size"], "adaptive");
  EXPECT_EQ(b["image"], forbidden.toStdString());
  EXPECT_EQ(b["mask"], "https://m/mask.png");
  EXPECT_EQ(b["negative_prompt"], "模糊");
  EXPECT_EQ(b["watermark"], true);
  EXPECT_EQ(b["strength"], 0.9);
  EXPECT_EQ(b["image_strength"], 0.35);
  // Index 2 is the first repetition of the second job. Its empty prompt is sent as an empty
  // string; the key is not left out.
  EXPECT_EQ(sent[2]["prompt"], "");

  // The check line comes first, then completion and preview, then progress.
  const int check = static_cast<int>(host.log.indexOf("[1/2] 源图 HEAD：HTTP 403"));
  EXPECT_TRUE(host.log[check + 1].startsWith("[1/2] 第1/2次完成：" + out.path() + "/edit_001_01_"));
  EXPECT_EQ(out.results().size(), 4);
  EXPECT_EQ(host.log.last(), "全部完成");
}

// A source link with a space is escaped for the check and the request; a
// model id with "%3" in it is logged as typed.
TEST_F(EngineTest, UserTextReachesTheWireAndTheLogIntact) {
  serve_images();
  srv.on("GET", "/my src.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  form.var_mode.set_text(MODE_EDIT);
  // In QString::arg a `%3` is a place marker, so a log line put together by chained arg calls
  // could swallow this part of the name or fill it with another value.
  form.var_model.set_text("ep-%3-x");
  run({{"p", QString::fromStdString(srv.url("/my src.png")).toUtf8()}});
  EXPECT_TRUE(host.log.contains("开始任务：模式=图片编辑，模型=ep-%3-x，共 1 条，每条 1 次"))
      << host.log.join("\n");
  EXPECT_TRUE(host.log.contains("[1/1] 源图 HEAD：HTTP 200")) << host.log.join("\n");
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["image"], srv.url("/my%20src.png"));
  EXPECT_EQ(sent[0]["model"], "ep-%3-x");
}

// Job and repetition are padded to at least three and two digits, but the widths are minimums:
// 1234 and 100 are written in full. The last part is free text, since a video uses its task id
// there instead of a seed.
TEST(ResultStem, PaddingAndWideNumbers) {
  EXPECT_EQ(result_stem("edit_", 7, 2, "51"), "edit_007_02_51");
  EXPECT_EQ(result_stem("img_", 1234, 100, "2147483647"), "img_1234_100_2147483647");
  EXPECT_EQ(result_stem("video_", 1, 1, "cgt-1"), "video_001_01_cgt-1");
}

TEST_F(EngineTest, AliasLineOnTheChinaSiteOnly) {
  // A path naming the region makes a local address count as the China site.
  const std::string cn_base = srv.origin() + "/cn-beijing/api/v3";
  // An error reply is enough here, because the request body is what counts and a failed attempt
  // still records it.
  srv.on("POST", "/cn-beijing/api/v3/images/generations", ArkStandIn::json(400, R"({"error":{}})"));
  form.var_mode.set_text(MODE_EDIT);
  form.var_model.set_text("seededit-3-0-i2i-250628");
  form.var_base_url.set_text(QString::fromStdString(cn_base));
  const Job job{"p", QString::fromStdString(srv.url("/s.png")).toUtf8()};
  run({job});
  EXPECT_TRUE(host.log.contains(
      "模型别名自动映射：seededit-3-0-i2i-250628 -> doubao-seededit-3-0-i2i-250628（按当前站点）"));
  EXPECT_EQ(bodies("/cn-beijing/api/v3/images/generations")[0]["model"],
            "doubao-seededit-3-0-i2i-250628");
  // The opening line shows the label of a known model, not its id. An id outside the table is
  // shown as typed, as the `ep-%3-x` test has it.
  EXPECT_TRUE(host.log[0].startsWith("开始任务：模式=图片编辑，模型=图片编辑（推荐），"));

  host.log.clear();
  // The same model and job at an address that does not count as the China site: the id must go out
  // unmapped, so no alias line may appear.
  form.var_base_url.set_text(QString::fromStdString(srv.base_url()));
  srv.on("POST", kImagesPath, ArkStandIn::json(400, R"({"error":{}})"));
  run({job});
  EXPECT_TRUE(lines_matching(host.log, "模型别名").isEmpty());
}

// The warning comes at index 2, right after the two fixed opening lines and so ahead of any
// attempt. The service's refusal plays no part in it.
TEST_F(EngineTest, Seedance2WarningAtRunStart) {
  srv.on("POST", kTasksPath, ArkStandIn::json(400, "{}"));
  form.var_mode.set_text(MODE_VIDEO);
  form.var_model.set_text("dreamina-seedance-2-0-260128");
  run({{"p", {}}});
  EXPECT_TRUE(host.log[2].startsWith("提示：你当前选择的是 Seedance 2.0 实验模型。"))
      << host.log[2];
}

TEST_F(EngineTest, RunCommandsWhileIdle) {
  engine->pause();
  EXPECT_EQ(host.status(), "已暂停");
  EXPECT_EQ(host.log.last(), "已暂停");
  // The event works the other way round from its name: it is set while work may go on and cleared
  // while paused. Waiting for it is therefore what holds the worker.
  EXPECT_FALSE(engine->pause_event.is_set());
  engine->resume();
  EXPECT_EQ(host.status(), "运行中");
  EXPECT_EQ(host.log.last(), "已继续");
  engine->stop();
  EXPECT_EQ(host.status(), "停止中");
  EXPECT_EQ(host.log.last(), "已请求停止");
  EXPECT_TRUE(engine->stop_event.is_set());
  // Stop also sets pause_event. A worker held in a pause would otherwise stay there and never come
  // to see the stop request.
  EXPECT_TRUE(engine->pause_event.is_set());

  // The next start clears the stop request and lifts any pause.
  engine->pause();
  serve_images();
  run(image_jobs({"a"}));
  EXPECT_EQ(host.status(), "完成");
  EXPECT_EQ(host.log.last(), "全部完成");
  EXPECT_FALSE(engine->stop_event.is_set());
}

// Four attempts are planned and the stop arrives during the first. That one is completed and its
// picture saved, as the request has already gone out; the other three are reported as not started.
TEST_F(EngineTest, StopDuringAnAttemptLetsItFinish) {
  Gate gate;
  srv.on("POST", kImagesPath,
         gate.before(
             ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})")));
  srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  form.var_count.set_text("2");
  host.jobs = [] { return image_jobs({"a", "b"}); };
  host.told(engine->start());
  // Waits until the request has reached the server. Without this the stop could come before the
  // attempt began and the counts below would differ.
  gate.wait_arrivals(1);
  engine->stop();
  // Start while the worker still finishes its attempt is refused.
  host.told(engine->start());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].title, "提示");
  EXPECT_EQ(host.boxes[0].text, "已有任务在运行，请先停止或等待完成");
  gate.open();
  finish_run(*engine, queue);

  EXPECT_EQ(out.results().size(), 1);
  EXPECT_EQ(host.images.size(), 1);
  EXPECT_EQ(host.progress_text(), "1 / 4");
  EXPECT_EQ(host.status(), "已停止");
  EXPECT_EQ(host.log.last(), "任务已停止（未开始 3 条）");
  EXPECT_EQ(host.statuses, (QStringList{"运行中", "停止中", "已停止"}));
  // The refused second start did not save the settings again.
  EXPECT_EQ(host.saves, 1);
}

// A stop is looked at between jobs, and a pause can also hold the worker between repetitions of
// one job. Released there by the stop, it still makes the repetition it was about to make, and
// then ends: two of four attempts done, two not started.
TEST_F(EngineTest, StopWhilePausedBeforeARepetitionMakesThatAttempt) {
  Gate gate;
  srv.on("POST", kImagesPath, gate.before(ArkStandIn::json(400, R"({"error":{"code":"x"}})")));
  form.var_count.set_text("2");
  host.jobs = [] { return image_jobs({"a", "b"}); };
  host.told(engine->start());
  gate.wait_arrivals(1);
  engine->pause();
  gate.open();
  // The record holds the opening 0 / 4 and then 1 / 4, so two entries mean that the first attempt
  // is over and its report has been handled.
  pump_until([&] { return host.progress.size() >= 2; });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker now waits in the pause
  engine->stop();
  finish_run(*engine, queue);
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 2u);
  EXPECT_EQ(host.progress_text(), "2 / 4");
  EXPECT_EQ(host.status(), "已停止");
  EXPECT_EQ(host.log.last(), "任务已停止（未开始 2 条）");
}

// With a single repetition the pause falls between two jobs instead. There the stop is seen before
// the next request is made, so only one is sent and one job is left over.
TEST_F(EngineTest, StopWhilePausedBeforeTheNextJobEndsAtOnce) {
  Gate gate;
  srv.on("POST", kImagesPath, gate.before(ArkStandIn::json(400, R"({"error":{"code":"x"}})")));
  host.jobs = [] { return image_jobs({"a", "b"}); };
  host.told(engine->start());
  gate.wait_arrivals(1);
  engine->pause();
  gate.open();
  pump_until([&] { return host.progress.size() >= 2; });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  engine->stop();
  finish_run(*engine, queue);
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 1u);
  EXPECT_EQ(host.progress_text(), "1 / 2");
  EXPECT_EQ(host.log.last(), "任务已停止（未开始 1 条）");
}

// Nothing is left to hold back at this point. A stop still marks the run as stopped, but without a
// count of jobs not started, while a pause has no effect on the outcome and the run ends as
// complete.
TEST_F(EngineTest, StopOrPauseDuringTheLastAttempt) {
  for (bool stop : {true, false}) {
    Gate gate;
    // Registered anew in each round, because the gate behind the previous reply is destroyed when
    // its round ends.
    srv.on("POST", kImagesPath, gate.before(ArkStandIn::json(400, R"({"error":{"code":"x"}})")));
    host.jobs = [] { return image_jobs({"only"}); };
    host.told(engine->start());
    gate.wait_arrivals(1);
    stop ? engine->stop() : engine->pause();
    gate.open();
    finish_run(*engine, queue);
    EXPECT_EQ(host.progress_text(), "1 / 1");
    if (stop) {
      EXPECT_EQ(host.status(), "已停止");
      EXPECT_EQ(host.log.last(), "任务已停止");
    } else {
      EXPECT_EQ(host.status(), "完成");
      EXPECT_EQ(host.log.last(), "全部完成");
      EXPECT_FALSE(engine->pause_event.is_set())
          << "the pause stays until resume or the next start";
    }
  }
}

TEST_F(EngineTest, OutputFolderThatCannotBeMade) {
  serve_images();
  // A plain file stands where a folder would have to be, so creating `blocker/sub` fails whatever
  // rights the user has.
  TempDir::write(out.file("blocker"), "x");
  form.var_outdir.set_text(out.file("blocker/sub"));
  run(image_jobs({"a"}));
  // The failed start must also release the running state; otherwise the second run below would be
  // refused as already in progress.
  EXPECT_FALSE(engine->running());
  ASSERT_FALSE(host.log.isEmpty());
  EXPECT_TRUE(host.log.last().startsWith("任务未能开始：")) << host.log.last();
  EXPECT_TRUE(srv.requests().empty());

  form.var_outdir.set_text(out.path());
  run(image_jobs({"a"}));
  EXPECT_EQ(host.log.last(), "全部完成");
  EXPECT_EQ(out.results().size(), 2);  // the blocker and the result
}

TEST_F(EngineTest, EmptyOutputFolderMeansDotOutput) {
  serve_images();
  const QString old = QDir::currentPath();
  // The current folder belongs to the whole process. It is moved into the temporary folder so that
  // the relative `./output` lands there, and put back after the run so that later tests are not
  // affected.
  QDir::setCurrent(out.path());
  form.var_outdir.set_text("  ");
  run(image_jobs({"a"}));
  QDir::setCurrent(old);
  EXPECT_EQ(TempDir::result_files(out.file("output")).size(), 1);
  EXPECT_TRUE(lines_matching(host.log, "次完成：\\./output/img_001_01_").size() == 1)
      << host.log.join("\n");
}

// Mode and count are read once at the start, the watermark afresh for each attempt. A change made
// while the first request is held therefore shows in the second body only.
TEST_F(EngineTest, FormChangesDuringARunApplyFromTheNextRead) {
  Gate gate;
  srv.on("POST", kImagesPath,
         gate.before(
             ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})")));
  srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  host.jobs = [] { return image_jobs({"a", "b"}); };
  host.told(engine->start());
  // By now the first request has been built and sent, so its watermark is settled as false before
  // the form changes.
  gate.wait_arrivals(1);
  // The UI thread keeps writing while the worker reads.
  form.var_wm.set_flag(true);
  form.var_mode.set_text(MODE_VIDEO);
  // If the count were read again during the run, more than two requests would arrive; if the mode
  // were, the second job would go out as a video.
  form.var_count.set_text("9");
  gate.open();
  finish_run(*engine, queue);
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 2u) << "mode and count stay as they were when the run began";
  EXPECT_EQ(sent[0]["watermark"], false);
  EXPECT_EQ(sent[1]["watermark"], true);
}

TEST_F(EngineTest, AbandonEndsARunMidDownloadWithoutAPartialResult) {
  srv.on("POST", kImagesPath,
         ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/big.mp4") + R"("}]})"));
  // The result link leads to a download that stalls part way through, so that the abandon falls
  // while the file is incomplete.
  srv.on("GET", "/big.mp4",
         srv.stall_mid_body(std::string(300000, 'v'), 10000000, 60, "video/mp4"));
  host.jobs = [] { return image_jobs({"a", "b", "c"}); };
  host.told(engine->start());
  pump_until([&] { return !srv.requests_to("/big.mp4").empty(); });
  // Allows some of the body to arrive after the request was seen, so there is something partial
  // that could wrongly be left behind.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto started = std::chrono::steady_clock::now();
  engine->abandon();
  // abandon() returns only once the run has ended, which the next line shows. The limit makes sure
  // it cuts the stalled transfer short and does not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(engine->running());
  EXPECT_TRUE(out.results().isEmpty()) << out.results().join(",").toStdString();
  // Jobs b and c are dropped without being sent.
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 1u);
}

TEST(FormValueTest, AListenerDiesWithItsReceiver) {
  FormValue value{FormValue::Kind::Text, QStringLiteral("x")};
  int first_calls = 0, second_calls = 0;
  // Held by pointer so that it can be deleted halfway, while `value` still has a listener
  // registered for it.
  auto* first = new QObject;
  QObject second;
  value.subscribe(first, [&] { ++first_calls; });
  value.subscribe(&second, [&] {
    ++second_calls;
    // The new text is already stored when listeners are called: the first call must read 1 and the
    // second 2.
    EXPECT_EQ(value.text(), second_calls == 1 ? "1" : "2");
  });
  value.set_text(QStringLiteral("1"));
  EXPECT_EQ(first_calls, 1);
  EXPECT_EQ(second_calls, 1);
  delete first;  // a widget deleted before the form it was bound to
  // Calling the first listener now would act for an object that no longer exists. Its count has to
  // stay at 1 while the other listener goes on as before.
  value.set_text(QStringLiteral("2"));
  EXPECT_EQ(first_calls, 1);
  EXPECT_EQ(second_calls, 2);
  value.set_text(QStringLiteral("2"));
  EXPECT_EQ(second_calls, 2) << "no change, no call";
}

// Choices the model would refuse stop the run before anything is sent; a
// model the table does not know is sent what was typed.
TEST_F(EngineTest, ChoicesTheModelRefusesStopTheRun) {
  serve_images();
  srv.on("POST", kTasksPath, ArkStandIn::json(400, R"({"error":{}})"));
  struct Row {
    QString mode, model, size, duration, refusal;
  };
  // 800x600 is 480000 pixels and 768x1024 is 786432, both below the minimum of their model. Only
  // the choices of the current mode are judged: the video rows carry the same small size and are
  // never refused for it. The last two rows have no refusal text and must reach the service.
  const std::vector<Row> rows = {
      {MODE_IMAGE, "seedream-4-5-251128", "800x600", "5",
       "尺寸 800x600 不适用于 seedream-4-5（需 3686400–16777216 像素）"},
      {MODE_IMAGE, "doubao-seedream-4-0-250828", "768x1024", "5",
       "尺寸 768x1024 不适用于 seedream-4-0（需 921600–16777216 像素）"},
      {MODE_VIDEO, "seedance-1-5-pro-251215", "800x600", "3",
       "时长 3 不适用于 seedance-1-5-pro（需 4–12 秒）"},
      {MODE_IMAGE, "ep-20250101-abc", "800x600", "3", ""},
      {MODE_VIDEO, "seedance-1-0-pro-250528", "800x600", "3", ""},
  };
  for (const Row& r : rows) {
    host.boxes.clear();
    // Requests from earlier rows stay on record, so each row compares the counts before and after
    // its own run.
    const size_t images = srv.requests_to(kImagesPath).size();
    const size_t tasks = srv.requests_to(kTasksPath).size();
    form.var_mode.set_text(r.mode);
    form.var_model.set_text(r.model);
    form.var_img_size.set_text(r.size);
    form.var_video_duration.set_text(r.duration);
    run({{"p", {}}});
    const size_t sent =
        srv.requests_to(kImagesPath).size() - images + srv.requests_to(kTasksPath).size() - tasks;
    if (r.refusal.isEmpty()) {
      EXPECT_TRUE(host.boxes.empty()) << r.model;
      EXPECT_GE(sent, 1u) << r.model;  // a refused creation tries its other formats
    } else {
      ASSERT_EQ(host.boxes.size(), 1u) << r.model;
      EXPECT_EQ(host.boxes[0].title, "参数错误");
      EXPECT_EQ(host.boxes[0].text, r.refusal);
      EXPECT_EQ(sent, 0u) << r.model;
    }
  }
}

// A video attempt sends a seed of its own and, for models with audio, 生成音频.
TEST_F(EngineTest, VideoSeedAndAudioOnTheWire) {
  srv.on("POST", kTasksPath, ArkStandIn::json(400, R"({"error":{"code":"X"}})"));
  form.var_mode.set_text(MODE_VIDEO);
  form.var_video_audio.set_flag(true);
  form.var_model.set_text("seedance-1-5-pro-251215");
  // Two runs with only the model changed between them. At three tries each they leave six bodies,
  // so index 0 opens the first run and index 3 the second.
  run({{"p", {}}});
  form.var_model.set_text("seedance-1-0-pro-250528");
  run({{"p", {}}});
  // Each refused creation is tried in its three formats; the first carries the output choices.
  const auto sent = bodies(kTasksPath);
  ASSERT_EQ(sent.size(), 6u);
  const Json& with_audio = sent[0];
  EXPECT_EQ(with_audio["generate_audio"], true);
  ASSERT_TRUE(with_audio["seed"].is_number_integer());
  const Json& silent = sent[3];
  EXPECT_FALSE(silent.contains("generate_audio")) << "1.0 pro has no audio";
  EXPECT_TRUE(silent["seed"].is_number_integer());
  // The seed is drawn for each run, not kept from the one before.
  EXPECT_NE(with_audio["seed"], silent["seed"]);
}

// A key pasted with a line break would add headers of its own to every
// request: it is refused before anything is sent, whatever hides in it.
TEST_F(EngineTest, AKeyWithHiddenCharactersIsRefused) {
  serve_images();
  const QString base = QString(20, 'k');
  // The base is long enough on its own, so the length check cannot be what refuses these. Most
  // have a letter after the hidden character so that trimming cannot remove it; U+007F stands at
  // the very end, but it is not whitespace and survives trimming as well.
  for (const QString& key :
       {base + "\r\nX-Injected: yes", base + "\tx", base + " x", base + QChar(0x200B) + "x",
        base + QChar(0x00A0) + "x", base + QChar(0x7F)}) {
    host.boxes.clear();
    host.key = key;
    run(image_jobs({"a"}));
    ASSERT_EQ(host.boxes.size(), 1u) << key.toStdString();
    EXPECT_EQ(host.boxes[0].text, "Key 含有不可见字符，请重新粘贴");
    // Goes round the engine's own check: the client must throw by itself, before it connects, as
    // the empty request record after the loop confirms.
    ArkMediaClient client(key, QString::fromStdString(srv.base_url()));
    EXPECT_THROW(client.list_models(), ArkError) << "the client itself sends no such key";
  }
  EXPECT_TRUE(srv.requests().empty());
  host.key = "  " + base + "\r\n";  // around it, whitespace is only trimmed
  host.boxes.clear();
  run(image_jobs({"a"}));
  EXPECT_TRUE(host.boxes.empty());
  ASSERT_EQ(srv.requests_to(kImagesPath).size(), 1u);
  EXPECT_EQ(srv.requests_to(kImagesPath)[0].header("Authorization"),
            "Bearer " + base.toStdString());
}

// SeedEdit follows its source ("adaptive"); a Seedream 4.x/5.0 model asked to
// edit takes no "adaptive" and is sent a size it takes.
TEST_F(EngineTest, AnEditSendsASizeItsModelTakes) {
  serve_images();
  srv.on("HEAD", "/s.png", ArkStandIn::bytes(200, "", "image/png"));
  form.var_mode.set_text(MODE_EDIT);
  form.var_edit_size.set_text("adaptive");
  const Job job{"p", QString::fromStdString(srv.url("/s.png")).toUtf8()};
  // An id that belongs to the edit family, one that takes no `adaptive`, and one the table does
  // not know. Each runs once, so the three bodies line up with this list.
  for (const QString model :
       {"seededit-3-0-i2i-250628", "seedream-5-0-260128", "ep-20250101-abc"}) {
    form.var_model.set_text(model);
    run({job});
  }
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["size"], "adaptive");
  EXPECT_EQ(sent[1]["size"], "2K");
  EXPECT_EQ(sent[2]["size"], "adaptive") << "an unknown id is sent as typed";
}

// Stored choices a model refuses are replaced and said once; an empty size
// (the model's default anyway), an unknown model and another mode's model
// change nothing.
TEST(ModelChoices, StoredChoicesTheModelRefusesAreReplaced) {
  struct Row {
    QString mode, model, size, duration;
    QString size_after, duration_after;
    QStringList lines;
  };
  // In the first row 1024x1024 is 1048576 pixels, below the 3686400 that seedream-4-5 needs, so it
  // becomes 2K; the duration of 3 stays because it does not matter to an image. The video row is
  // the mirror of this: 3 is raised to 5 while the odd size is left alone.
  const std::vector<Row> rows = {
      {MODE_IMAGE,
       "seedream-4-5-251128",
       "1024x1024",
       "3",
       "2K",
       "3",
       {"尺寸 1024x1024 不适用于 seedream-4-5，已改为 2K"}},
      {MODE_IMAGE, "seedream-4-5-251128", "", "3", "", "3", {}},
      {MODE_IMAGE, "ep-20250101-abc", "1x1", "3", "1x1", "3", {}},
      {MODE_IMAGE, "seedance-1-5-pro-251215", "1x1", "3", "1x1", "3", {}},
      {MODE_VIDEO,
       "seedance-1-5-pro-251215",
       "1x1",
       "3",
       "1x1",
       "5",
       {"时长 3 不适用于 seedance-1-5-pro，已改为 5"}},
      {MODE_VIDEO, "seedance-1-5-pro-251215", "1x1", "", "1x1", "", {}},
  };
  for (const Row& r : rows) {
    Form form;
    form.var_mode.set_text(r.mode);
    form.var_model.set_text(r.model);
    form.var_img_size.set_text(r.size);
    form.var_video_duration.set_text(r.duration);
    // Ratio and resolution get fixed values, so the expected lines can speak of size and duration
    // alone.
    form.var_video_ratio.set_text("16:9");
    form.var_video_res.set_text("720p");
    EXPECT_EQ(fit_choices_to_model(form), r.lines) << r.model << " " << r.size;
    EXPECT_EQ(form.var_img_size.text(), r.size_after) << r.model;
    EXPECT_EQ(form.var_video_duration.text(), r.duration_after) << r.model;
    // The first call has already written the replacements into the form, so a second finds nothing
    // to change and returns no lines.
    EXPECT_TRUE(fit_choices_to_model(form).isEmpty()) << "said once";
  }
}

// Every documented code gets one Chinese line with the cause and what to do,
// in place of the service's JSON (kept whole in the journal); a code of no
// known meaning is named with the service's own words.
TEST_F(EngineTest, CommonFailuresAreExplainedInChinese) {
  // The code alone does not always decide the wording. The two QuotaExceeded rows differ only in
  // the message, which names a 5-hour window in one and none in the other; the parameter rows take
  // the name from `param`. A line break in the service's message becomes a blank so that the log
  // keeps to one line.
  const std::vector<std::pair<std::string, QString>> rows = {
      {R"({"error":{"code":"InputTextSensitiveContentDetected"}})",
       "HTTP 400（InputTextSensitiveContentDetected）：提示词或图片被判定为敏感内容，请修改后重试"},
      {R"({"error":{"code":"OutputImageSensitiveContentDetected"}})",
       "HTTP "
       "400（OutputImageSensitiveContentDetected）：生成的结果被判定为敏感内容，可换个提示词或重"
       "试"},
      {R"({"error":{"code":"InvalidParameter","param":"size"}})",
       "HTTP 400（InvalidParameter）：参数 size 不被接受，请检查该项设置"},
      {R"({"error":{"code":"ModelNotOpen"}})",
       "HTTP 400（ModelNotOpen）：该模型尚未在此账号开通，请到控制台开通后再试"},
      {R"({"error":{"code":"QuotaExceeded","message":"You have exceeded your 5-hour quota."}})",
       "HTTP 400（QuotaExceeded）：5 小时额度已用完，请等额度恢复或到控制台调整"},
      {R"({"error":{"code":"QuotaExceeded","message":"Your free quota is used up."}})",
       "HTTP 400（QuotaExceeded）：已用完该模型的周期额度（5 "
       "小时、每周或每月上限，或免费额度），请等额度恢复或到控制台调整"},
      {R"({"error":{"code":"InvalidParameter.UnsupportedParameter","param":"priority"}})",
       "HTTP 400（InvalidParameter.UnsupportedParameter）：该模型不支持参数 "
       "priority，请关闭该选项或换一个模型"},
      {R"({"error":{"code":"SomethingNew","message":"a new\nrule"}})",
       "HTTP 400（SomethingNew）：服务说明：a new rule"},
      {R"({"error":{"message":"no code at all"}})", "HTTP 400：服务说明：no code at all"},
  };
  for (const auto& [body, line] : rows) {
    SCOPED_TRACE(body);
    host.log.clear();
    // The status is 400 throughout, so even the quota rows fail at once. The quota test at the end
    // of the file gets a 429 and waits instead.
    srv.on("POST", kImagesPath, ArkStandIn::json(400, body));
    run(image_jobs({"a"}));
    const QStringList failed = host.log.filter("第1/1次失败：");
    ASSERT_EQ(failed.size(), 1) << host.log.join("\n").toStdString();
    EXPECT_EQ(failed[0], "[1/1] 第1/1次失败：" + line);
    // No piece of the raw JSON may show in any log line, not only in the failure line.
    EXPECT_EQ(host.log.filter("{\"").size(), 0) << host.log.join("\n").toStdString();
    // The journal keeps what the service said.
    QFile journal(QDir(out.path()).filePath(kJournalFileName));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    std::string recorded;
    // The rows share one output folder, so the journal grows with each round. Overwriting
    // `recorded` on every match leaves the newest attempt, the one made by this row.
    for (const QByteArray& l : journal.readAll().split('\n')) {
      // Parsing without exceptions turns the empty piece after the last line break into a
      // discarded value, which the object check then skips.
      const Json line = Json::parse(l.toStdString(), nullptr, false);
      if (line.is_object() && line.value("type", std::string()) == "attempt")
        recorded = line.value("error", std::string());
    }
    EXPECT_EQ(recorded, "HTTP 400：" + body);
  }
}

// Each kind of failure: its one line, whether a retry may mend it, and a stop
// that is no failure at all.
TEST(FailureReasons, EveryKindHasOneLineAndSaysWhetherARetryHelps) {
  struct Row {
    QString error, line;
    bool retryable, stopped = false;
  };
  // Whether a retry helps depends on who has to act. Rate limits, server errors, network trouble
  // and a sensitive result may come out differently next time; a bad key, a refused prompt, a
  // model that is not enabled or a missing local file will not. Text in front of the HTTP part, as
  // with the failed video creation, is kept ahead of the explanation.
  const std::vector<Row> rows = {
      {"HTTP 429：{\"error\":{\"code\":\"RateLimitExceeded\",\"message\":\"slow down\"}}",
       "HTTP 429（RateLimitExceeded）：请求过于频繁（限流），可降低并发数后点“重试失败项”", true},
      {"HTTP 500：{\"error\":{\"code\":\"InternalServiceError\"}}",
       "HTTP 500（InternalServiceError）：服务繁忙或内部错误，可稍后点“重试失败项”", true},
      {"HTTP 502：bad gateway",
       "HTTP 502：服务繁忙或内部错误，可稍后点“重试失败项”（应答：bad gateway）", true},
      {"HTTP 401：{\"error\":{\"code\":\"AuthenticationError\"}}",
       "HTTP 401（AuthenticationError）：API Key 无效或已过期，请重新保存 Key", false},
      {"HTTP 400：{\"error\":{\"code\":\"InputTextSensitiveContentDetected\"}}",
       "HTTP 400（InputTextSensitiveContentDetected）：提示词或图片被判定为敏感内容，请修改后重试",
       false},
      // Cut at the service's first 1000 characters: read by pattern.
      {"HTTP 404：{\"error\":{\"code\":\"InvalidEndpointOrModel.NotFound\",\"message\":\"The "
       "model x does not exist",
       "HTTP 404（InvalidEndpointOrModel.NotFound）：服务说明：The model x does not exist", false},
      {"创建视频任务失败（3种请求格式均未通过）：HTTP 404：{\"error\":{\"code\":\"ModelNotOpen\"}}",
       "创建视频任务失败（3种请求格式均未通过）：HTTP 404（ModelNotOpen）：该模型尚未在此账号开通，"
       "请到控制台开通后再试",
       false},
      {"视频任务失败：{\"id\":\"cgt-1\",\"status\":\"failed\",\"error\":{\"code\":"
       "\"OutputVideoSensitiveContentDetected\",\"message\":\"x\"}}",
       "视频任务失败（OutputVideoSensitiveContentDetected）：生成的结果被判定为敏感内容，可换个提示"
       "词或重试",
       true},
      {"视频任务失败：{\"id\":\"cgt-1\",\"status\":\"failed\"}",
       "视频任务失败：服务未说明原因，可点“重试失败项”重做", true},
      {"下载失败 HTTP 403", "下载失败 HTTP 403", true},
      {"网络等待超时：30 秒内没有收到数据", "网络等待超时：30 秒内没有收到数据", true},
      {"无法解析主机名（ark.example）", "无法解析主机名（ark.example）", true},
      {"高级 JSON 必须是对象（{...}）", "高级 JSON 必须是对象（{...}）", false},
      {"本地图片不存在：/a.png", "本地图片不存在：/a.png", false},
      {"用户停止", "用户停止", false, true},
      {"用户停止，排队中的视频任务已取消", "用户停止，排队中的视频任务已取消", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error.toStdString());
    const FailureReason r = explain_failure(row.error);
    EXPECT_EQ(r.line, row.line);
    EXPECT_EQ(r.retryable, row.retryable);
    EXPECT_EQ(r.stopped, row.stopped);
    // The short form must exist even for causes with no explanation of their own, and may be at
    // most 20 characters long.
    EXPECT_FALSE(r.brief.isEmpty());
    EXPECT_LE(r.brief.size(), 20);
  }
  // The short form is the cause alone, without the status and code before it or the advice after
  // it.
  EXPECT_EQ(explain_failure("HTTP 429：{\"error\":{\"code\":\"RateLimitExceeded\"}}").brief,
            "请求过于频繁（限流）");
}

// The window's queue, drained a slice at a time: a slice ends at its deadline
// with at least one task run, and what is left runs next, before anything
// posted meanwhile, in posting order.
TEST(UiQueueSlices, ADrainStopsAtItsDeadlineAndLosesNothing) {
  UiQueue queue;
  std::vector<int> ran;
  for (int i = 0; i < 50; ++i) {
    queue.post([&ran, i] {
      ran.push_back(i);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }
  const auto now = std::chrono::steady_clock::now();
  const size_t first = queue.drain_until(now + std::chrono::milliseconds(10), [] {});
  EXPECT_GE(first, 1u);
  EXPECT_LT(first, 50u);
  EXPECT_FALSE(queue.empty());
  // A deadline already past still runs one task: a slow stream never stalls.
  EXPECT_EQ(queue.drain_until(now, [] {}), 1u);
  queue.post([&ran] { ran.push_back(100); });
  // What is left is 50 less the first slice and the single task, plus the one just posted. If the
  // first slice ran 5, that makes 50 - 5 - 1 + 1 = 45.
  EXPECT_EQ(queue.drain(), 50u - first - 1u + 1u);
  std::vector<int> expected;
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  expected.push_back(100);
  // One comparison shows that nothing was lost, run twice or moved: 0 to 49 in order, then the
  // late task.
  EXPECT_EQ(ran, expected);
}

// A quota's refusal names its window and, where the answer says, when it
// reopens; other refusals are none.
TEST(QuotaRefusalTest, TheWindowAndItsReopeningAreRead) {
  using W = QuotaRefusal::Window;
  // A fixed present makes the absolute times in the messages testable: 07:30 UTC is 5400 seconds
  // later, and 15:30 at +08:00 is the same moment.
  const qint64 now = QDateTime::fromString("2027-01-05T06:00:00Z", Qt::ISODate).toSecsSinceEpoch();
  struct Row {
    long status;
    QString message;
    // A wait in seconds given apart from the message, -1 where there is none. In the monthly row
    // the message names no time, so the 90 is what decides.
    double retry_after;
    // Empty where the answer must not be taken for a quota with a window. That includes a 5-hour
    // message under status 500 and one under a rate-limit code: status, code and wording all have
    // to fit.
    std::optional<W> window;
    qint64 reopens_in;  // seconds after now; 0: not said
  };
  const QString head = R"(HTTP 429：{"error":{"code":"QuotaExceeded","message":")";
  const std::vector<Row> rows{
      {429,
       head +
           R"(You have exceeded the 5-hour usage quota of your plan. It resets at 2027-01-05T07:30:00Z."}})",
       -1, W::FiveHours, 5400},
      {429, head + R"(5h quota used up, resets at 2027-01-05 15:30:00+08:00"}})", -1, W::FiveHours,
       5400},
      {429, head + R"(Daily quota exceeded; try again in 2 hours"}})", -1, W::Day, 7200},
      {403, head + R"(Weekly quota exceeded"}})", -1, W::Week, 0},
      {429, head + R"(Monthly quota exceeded"}})", 90, W::Month, 90},
      {429, head + R"(Your week quota is exhausted, resets after 3 days"}})", -1, W::Week,
       3 * 86400},
      // A time past, or far off, is not said.
      {429, head + R"(5-hour quota exceeded, resets at 2027-01-05T05:00:00Z"}})", -1, W::FiveHours,
       0},
      {429, head + R"(Monthly quota exceeded, resets at 2027-09-01T00:00:00Z"}})", -1, W::Month, 0},
      // No window: not a quota that reopens.
      {429, head + R"(Your free quota is used up"}})", -1, std::nullopt, 0},
      {429, head + R"(Too many tasks are queued"}})", -1, std::nullopt, 0},
      {429, R"(HTTP 429：{"error":{"code":"ModelAccountIpmRateLimitExceeded","message":"5-hour"}})",
       -1, std::nullopt, 0},
      {500, head + R"(5-hour quota"}})", -1, std::nullopt, 0},
  };
  for (const Row& r : rows) {
    const std::optional<QuotaRefusal> q = quota_refusal(r.status, r.message, r.retry_after, now);
    ASSERT_EQ(q.has_value(), r.window.has_value()) << r.message;
    if (!q) continue;
    EXPECT_EQ(q->window, *r.window) << r.message;
    // The result holds a point in time, not a wait, and 0 stands for a reopening that is not
    // known.
    EXPECT_EQ(q->reopens_at, r.reopens_in > 0 ? now + r.reopens_in : 0) << r.message;
  }
  // A day's window and the others are quotas of a period: not waited out as a rate limit.
  EXPECT_TRUE(is_period_quota(rows[2].message));

  // In words: the local time it reopens (up to the minute), or the window alone.
  const qint64 at = QDateTime(QDate::currentDate(), QTime(14, 20, 10)).toSecsSinceEpoch();
  const qint64 morning = QDateTime(QDate::currentDate(), QTime(8, 0)).toSecsSinceEpoch();
  EXPECT_EQ(quota_words({W::FiveHours, at}, morning), "5 小时额度已用完，约 14:21 恢复");
  EXPECT_EQ(quota_words({W::Day, at - 10}, morning), "今日额度已用完，约 14:20 恢复");
  EXPECT_EQ(quota_words({W::Week, at + 86400}, morning),
            "本周额度已用完，约 " + QDateTime::fromSecsSinceEpoch(at + 86400).toString("MM-dd") +
                " 14:21 恢复");
  EXPECT_EQ(quota_words({W::FiveHours, 0}, morning), "5 小时额度已用完");
  EXPECT_EQ(quota_words({W::Day, 0}, morning), "今日额度已用完");
  EXPECT_EQ(quota_words({W::Week, 0}, morning), "本周额度已用完");
  EXPECT_EQ(quota_words({W::Month, 0}, morning), "本月额度已用完");
}

// The refused request goes again once the window reopens, but not while the
// user holds the run paused; it is journaled anew before it is sent.
TEST_F(EngineTest, AQuotaWaitEndsIntoTheUsersPause) {
  // The first answer asks for a wait of one second, which keeps the test short; the second is what
  // the repeated request gets.
  srv.on_sequence(
      "POST", kImagesPath,
      {ArkStandIn::json(429, R"({"error":{"code":"QuotaExceeded","message":"You have exceeded )"
                             R"(the 5-hour usage quota of your plan. Try again in 1 second."}})"),
       ArkStandIn::json(200, R"({"model":"m","created":1,"data":[{"url":")" +
                                 srv.url("/result.png") + R"(","size":"1024x1024"}]})")});
  srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  host.jobs = [] { return image_jobs({"a"}); };
  host.told(engine->start());
  pump_until([&] { return !host.log.filter("运行暂停到那时").isEmpty(); });
  ASSERT_EQ(host.log.filter("[1/1] 5 小时额度已用完，约 ").size(), 1) << host.log.join("\n");
  // The pause is set while the engine is already waiting for the quota, so two reasons to hold are
  // in force and the end of one must not cancel the other.
  engine->pause();
  pump_until([&] { return !host.log.filter("额度恢复时间已到，运行继续").isEmpty(); });
  ASSERT_FALSE(host.log.filter("额度恢复时间已到，运行继续").isEmpty()) << host.log.join("\n");
  // Gives the worker time to send too early if it ignored the pause; checking at once could pass
  // by luck.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 1u) << "held by the pause";
  engine->resume();
  finish_run(*engine, queue);
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 2u);
  // The repeat belongs to the same attempt: it is reported as complete once, under the same job
  // and repetition.
  EXPECT_EQ(host.log.filter("第1/1次完成").size(), 1) << host.log.join("\n");
  const QString journal =
      QString::fromUtf8(TempDir::read(QDir(out.path()).filePath(kJournalFileName)));
  // One send record for each request that went out, but a single success, so the journal shows
  // that the first request came to nothing.
  EXPECT_EQ(journal.count(R"("type":"send")"), 2) << journal;
  EXPECT_EQ(journal.count(R"("state":"succeeded")"), 1) << journal;
}
