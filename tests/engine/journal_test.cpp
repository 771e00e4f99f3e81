// The run journal and the results table: what a run records, how a damaged
// journal reads, and the recovery and retry runs built from it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <set>

#include "engine/records/journal.h"
#include "engine/records/journal_index.h"
#include "support/engine_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// Parses strictly, unlike the journal reader under test: one malformed line makes Json::parse
// throw, so this suits journals the engine wrote itself, not the damaged ones made by hand below.
// A folder without a journal gives an empty vector, which the size checks of the callers then
// report.
std::vector<Json> journal_lines(const QString& folder) {
  std::vector<Json> out;
  QFile f(QDir(folder).filePath(kJournalFileName));
  if (!f.open(QIODevice::ReadOnly)) return out;
  // The text after the last newline is an empty piece when the journal ends properly, so empty
  // pieces are passed over, not parsed.
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (!line.isEmpty()) out.push_back(Json::parse(line.toStdString()));
  }
  return out;
}

// Keeps file order, so an index into the result is the order of writing; tests rely on this to
// tell an earlier run's attempts from a later one's. A line without a `type` compares as the empty
// string and matches no kind asked for here.
std::vector<Json> of_type(const std::vector<Json>& lines, const std::string& type) {
  std::vector<Json> out;
  for (const Json& j : lines) {
    if (j.value("type", "") == type) out.push_back(j);
  }
  return out;
}

// Handles both request shapes: an image request has `prompt` at the top level, a task request has
// a `content` list whose first text item is the prompt. A body without `prompt` must have
// `content`, because the lookup on a const value does not add a missing key. With no text item the
// result is empty.
std::string prompt_of(const httplib::Request& req) {
  const Json body = Json::parse(req.body);
  if (body.contains("prompt")) return body["prompt"].get<std::string>();
  for (const auto& item : body["content"]) {
    if (item.value("type", "") == "text") return item["text"].get<std::string>();
  }
  return {};
}

class JournalTest : public EngineFixture {
 protected:
  // Image requests whose prompt holds "坏" fail with the service's 500 while `failing` is set.
  std::atomic<bool> failing{true};
  // Handlers run on the server's side while the test body flips `failing`, hence the atomic. Good
  // prompts get a link back to the same server, so the engine makes a second request to download
  // the picture. A failure depends on the prompt alone, which lets a test know beforehand which
  // jobs fail, whatever order they run in.
  void serve_images_failing_on_bad() {
    srv.on("POST", kImagesPath, [this](const httplib::Request& req, httplib::Response& res) {
      if (failing && prompt_of(req).find("坏") != std::string::npos) {
        ArkStandIn::json(500, R"({"error":{"code":"InternalServiceError","message":"boom"}})")(req,
                                                                                               res);
        return;
      }
      ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") + R"("}]})")(req, res);
    });
    srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  }
  // Sets up only what the video tests share: mode, model, a two-second poll and the clip itself.
  // Creating and polling tasks is left to each test, since that is where they differ.
  void use_video() {
    form.var_mode.set_text(MODE_VIDEO);
    form.var_model.set_text("seedance-1-5-pro-251215");
    form.var_video_poll_sec.set_text("2");
    srv.on("GET", "/v.mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
  }
  // The bytes go in as given, with no newline added, so a caller ends its own lines and can leave
  // the last one torn on purpose.
  void write_journal(const QByteArray& text) { TempDir::write(out.file(kJournalFileName), text); }
};

// A line's kind is read once, into the one enum every reader compares: its
// word however the line spells it, a later version's kind as none of ours,
// and a line without its kind's fields as no line of that kind.
TEST(JournalLineKinds, EachWordIsOneKindHoweverItIsSpelled) {
  using journal_fields::LineKind;
  // Checks that word and kind map one to one: `insert` reports false when two kinds share a word,
  // and parsing the word must lead back to the kind it came from. The fixed count below makes
  // adding or dropping a kind a deliberate change here too.
  std::set<std::string_view> words;
  for (LineKind kind : journal_fields::kLineKinds) {
    const std::string_view word = journal_fields::line_kind_word(kind);
    EXPECT_FALSE(word.empty());
    EXPECT_TRUE(words.insert(word).second) << word;
    EXPECT_EQ(journal_fields::parse_line_kind(word), kind) << word;
  }
  EXPECT_EQ(words.size(), 12u);
  // Near misses count as unknown: matching is exact in case, in number and in trailing spaces.
  for (const char* other : {"", "Attempt", "attempts", "note", "run "})
    EXPECT_EQ(journal_fields::parse_line_kind(other), LineKind::Other) << other;

  const struct {
    const char* line;
    LineKind kind;
    bool whole;  // with the fields every line of its kind has
  } rows[] = {
      {R"({"type":"attempt","run":"r","job":1,"rep":1,"state":"ok"})", LineKind::Attempt, true},
      {R"({"type":"\u0061ttempt","run":"r","job":1,"rep":1,"state":"ok"})", LineKind::Attempt,
       true},
      {R"({"type":"attempt"})", LineKind::Attempt, false},
      {R"({"type":"favourite","run":"r","job":2,"rep":1,"on":true})", LineKind::Favourite, true},
      {R"({"type":"removed","run":"r","job":2,"rep":0})", LineKind::Removed, false},
      {R"({"type":"summary","run":"r"})", LineKind::Summary, true},
      {R"({"type":"note","said":"a later version's"})", LineKind::Other, true},
  };
  for (const auto& row : rows) {
    // `fields` is filled by the call and must outlive `l`. For an incomplete line `l.fields` is
    // null and `is` denies even the kind its word names.
    json_scan::Object fields;
    const JournalLine l = journal_line(0, row.line, fields);
    EXPECT_EQ(l.fields != nullptr, row.whole) << row.line;
    EXPECT_EQ(l.is(row.kind), row.whole) << row.line;
    // Together with the check above, an incomplete line is of no kind at all, rather than falling
    // back to some other one.
    for (LineKind other : journal_fields::kLineKinds) {
      if (other != row.kind) {
        EXPECT_FALSE(l.is(other)) << row.line;
      }
    }
    // The second way of reading a line must agree with the first on each row: no event where
    // `journal_line` found no fields, the same kind where it did.
    const std::optional<JournalEvent> e = parse_event(row.line);
    EXPECT_EQ(e.has_value(), row.whole) << row.line;
    if (e) {
      EXPECT_EQ(e->line_kind, row.kind) << row.line;
    }
  }
}

// Two jobs with a count of 2 make four attempts: both of the first job succeed and both of the
// second fail, which gives the two succeeded and two failed of the end line. The key is planted in
// two places the user can type into, so masking is tested on values that really reach the records.
TEST_F(JournalTest, AMixedRunIsRecordedAttemptByAttemptAndTheKeyNever) {
  serve_images_failing_on_bad();
  form.var_count.set_text("2");
  form.var_img_size.set_text("2048x2048");
  form.var_img_extra_json.set_text(R"({"note":")" + host.key + R"("})");
  host.jobs = [this] {
    std::vector<Job> jobs = image_jobs({"好的", "坏的"});
    // Puts the key inside a prompt that succeeds, so it passes through the start and attempt
    // lines, the index and the results table. The masked form expected later is `好的 ***`.
    jobs[0].prompt += " " + host.key;
    return jobs;
  };
  host.told(engine->start());
  finish_run(*engine, queue);

  const auto lines = journal_lines(out.path());
  // An ASSERT, because the next statement takes element 0 and must not run on an empty list. The
  // same pattern guards the other indexed reads in these tests.
  ASSERT_EQ(of_type(lines, "run").size(), 1u);
  const Json run = of_type(lines, "run")[0];
  EXPECT_EQ(run["kind"], "batch");
  EXPECT_EQ(run["mode"], MODE_IMAGE.toStdString());
  EXPECT_EQ(run["model"], "seedream-4-5-251128");
  EXPECT_EQ(run["base_url"], srv.base_url());
  EXPECT_EQ(run["jobs"], 2);
  EXPECT_EQ(run["count"], 2);
  EXPECT_EQ(run["settings"]["size"], "2048x2048");
  EXPECT_EQ(lines.front()["type"], "run");
  EXPECT_EQ(lines.back()["type"], "end");
  EXPECT_EQ(lines.back()["state"], "completed");
  EXPECT_EQ(lines.back()["succeeded"], 2);
  EXPECT_EQ(lines.back()["failed"], 2);

  const auto attempts = of_type(lines, "attempt");
  ASSERT_EQ(attempts.size(), 4u);
  EXPECT_EQ(of_type(lines, "start").size(), 4u);
  // Attempts are expected job by job, repetition by repetition: i = 0, 1, 2, 3 gives (1,1), (1,2),
  // (2,1), (2,2), both counted from 1.
  for (size_t i = 0; i < 4; ++i) {
    const Json& a = attempts[i];
    EXPECT_EQ(a["job"], static_cast<int>(i / 2 + 1));
    EXPECT_EQ(a["rep"], static_cast<int>(i % 2 + 1));
    EXPECT_EQ(a["run"], run["run"]);
    EXPECT_EQ(a["inputs"]["size"], "2048x2048");
    // The test sets no seed, yet an integer must be recorded: the file name checked below is built
    // from it, as job in three digits, repetition in two, then the seed.
    EXPECT_TRUE(a["inputs"]["seed"].is_number_integer());
    EXPECT_FALSE(a["start"].get<std::string>().empty());
    EXPECT_FALSE(a["end"].get<std::string>().empty());
  }
  EXPECT_EQ(attempts[0]["state"], "succeeded");
  EXPECT_EQ(attempts[0]["inputs"]["prompt"], "好的 ***");
  EXPECT_EQ(attempts[0]["file"],
            "img_001_01_" + std::to_string(attempts[0]["inputs"]["seed"].get<qint64>()) + ".png");
  EXPECT_TRUE(
      QFile::exists(out.file(QString::fromStdString(attempts[0]["file"].get<std::string>()))));
  // Index 2 is job 2, repetition 1, the first attempt with the failing prompt. Its `file` is
  // present but empty, so readers find the field on failures too.
  EXPECT_EQ(attempts[2]["state"], "failed");
  EXPECT_EQ(attempts[2]["file"], "");
  EXPECT_TRUE(
      QString::fromStdString(attempts[2]["error"].get<std::string>()).startsWith("HTTP 500："));

  // The key was in a prompt and in the advanced JSON: no file has it.
  for (const QString& name : {kJournalFileName, kResultsFileName, kJournalIndexFileName}) {
    // Three checks are needed: an empty file would pass the test for the missing key, and finding
    // `***` shows that the text was masked in place and not simply dropped.
    const QByteArray text = TempDir::read(out.file(name));
    EXPECT_FALSE(text.isEmpty()) << name.toStdString();
    EXPECT_FALSE(text.contains(host.key.toUtf8())) << name.toStdString();
    EXPECT_TRUE(text.contains("***")) << name.toStdString();
  }
  // The run's end leaves the index past its last line: the window's retry reads nothing more.
  const JournalIndex index = load_journal_index(out.path());
  ASSERT_TRUE(index.reader && index.csv);
  EXPECT_EQ(index.reader->offset, QFileInfo(out.file(kJournalFileName)).size());
  EXPECT_EQ(index.csv->offset, index.reader->offset);
}

// The first prompt holds a comma, double quotes and a line break, the three things that force a
// CSV field into quotes. The second one fails, so a row without a file is covered as well.
TEST_F(JournalTest, TheResultsTableOpensInASpreadsheetWithChineseTextIntact) {
  serve_images_failing_on_bad();
  run(image_jobs({"红色, \"杯子\"\n第二行", "坏"}));
  const QByteArray csv = TempDir::read(out.file(kResultsFileName));
  ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << "a byte-order mark, or Excel reads it as ANSI";
  // Skips the three bytes of the byte-order mark. Splitting at CR LF keeps the first record in one
  // piece, because the line break inside its quoted prompt is a bare LF.
  const QStringList rows = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
  ASSERT_EQ(rows.size(), 4) << csv.toStdString();  // header, two attempts, the empty tail
  // The order of the columns matters as much as their names: the patterns below find values by
  // position, and spreadsheets made from the table do the same.
  EXPECT_EQ(
      rows[0],
      "文件,模式,模型,提示词,源图,种子,状态,错误,时间,用量,估算费用,优化后提示词,提示词模板,变量,"
      "图片数,视频tokens,费用数值,币种,预计费用数值,预计费用币种");
  // Matches the whole row by position. The source image and the error are empty, the prompt's
  // quotes are doubled, and after `0.04 USD` come three empty columns for the optimised prompt,
  // the template and the variables. Then follow 1 image, no video tokens, and the amount and
  // currency twice. The two captures are the seed in the file name and the one in its column.
  const QRegularExpression ok(
      "^img_001_01_(\\d+)\\.png,图片生成,seedream-4-5-251128,\"红色, "
      "\"\"杯子\"\"\n第二行\",,(\\d+),成功,,\\S+,1 张图,0.04 USD,,,,1,,0.04,USD,0.04,USD$");
  const auto m = ok.match(rows[1]);
  ASSERT_TRUE(m.hasMatch()) << rows[1].toStdString();
  EXPECT_EQ(m.captured(1), m.captured(2)) << "the seed column names the seed in the file name";
  // A failed attempt still gets a row, starting with an empty file column. Its error contains the
  // service's JSON, so the field is quoted and its inner quotes doubled.
  EXPECT_TRUE(rows[2].startsWith(",图片生成,seedream-4-5-251128,坏,,")) << rows[2].toStdString();
  EXPECT_TRUE(rows[2].contains(",失败,\"HTTP 500：{\"\"error\"\":")) << rows[2].toStdString();
  EXPECT_EQ(rows[3], "");

  // A second run adds its rows: the table is every finished attempt of the folder.
  run(image_jobs({"再来"}));
  // Four row ends: the header, two attempts of the first run and one of the second. A table
  // rewritten for the latest run alone would have two.
  EXPECT_EQ(
      QString::fromUtf8(TempDir::read(out.file(kResultsFileName))).count(QStringLiteral("\r\n")),
      4);
  EXPECT_EQ(TempDir::result_files(out.path()).size(), 2u) << "no temporary file stays";
}

TEST_F(JournalTest, TornAndUnknownLinesAreSkippedAndTheNextLineStaysWhole) {
  const QString now = journal_time(QDateTime::currentDateTime());
  // Five of these lines must be skipped: the plain text, the unknown kind, the array, the overlong
  // line and the torn last one. `%2` becomes kJournalLineMaxBytes / 3 + 1000 characters of three
  // UTF-8 bytes each, so that line passes the limit by about 3000 bytes. The text ends without a
  // newline, as a write cut off midway would leave it.
  write_journal(
      QStringLiteral(
          R"({"type":"run","run":"R1","kind":"batch","mode":"图片生成","model":"m","base_url":"http://x","jobs":2,"count":1,"settings":{"size":"512x512","negative_prompt":"糊"}})"
          "\n"
          R"({"type":"start","run":"R1","job":1,"rep":1,"time":"%1","inputs":{"prompt":"一"}})"
          "\n"
          "not json at all\n"
          R"({"type":"from-the-future","run":"R1"})"
          "\n"
          R"([1,2,3])"
          "\n"
          R"({"type":"attempt","run":"R1","job":2,"rep":1,"state":"failed","inputs":{"prompt":"二","size":"800x600","seed":5}})"
          "\n"
          // Longer than any line the program writes: skipped unread.
          R"({"type":"attempt","run":"R1","job":3,"rep":1,"state":"failed","inputs":{"prompt":"%2"}})"
          "\n"
          R"({"type":"attempt","run":"R1","job":1,"rep":1,"sta)")
          .arg(now, QString(kJournalLineMaxBytes / 3 + 1000, u'长'))
          .toUtf8());
  JournalSummary s = read_journal(out.path());
  EXPECT_EQ(s.skipped_lines, 5);
  // Job 1 counts because it has a start line and its torn attempt line does not close it; job 2
  // because it failed. Job 3 is absent, since its only line was too long to be read.
  ASSERT_EQ(s.retry.size(), 2u);
  // Cut off before its end line: the job's inputs with the run's settings.
  EXPECT_EQ(s.retry[0].job, 1);
  EXPECT_EQ(s.retry[0].inputs.prompt, "一");
  EXPECT_EQ(s.retry[0].inputs.size, "512x512");
  EXPECT_EQ(s.retry[0].inputs.negative_prompt, "糊");
  EXPECT_EQ(s.retry[1].job, 2);
  // The attempt's own size wins over the run's 512x512; the run's settings only fill what a line
  // leaves out.
  EXPECT_EQ(s.retry[1].inputs.size, "800x600");
  EXPECT_FALSE(s.retry[1].inputs.seed.has_value()) << "a retry draws a new seed";

  // The writer meets a last line without a newline. It has to begin on a fresh line, or the new
  // record would be glued to the torn one and both lost. Job 1 leaving the retry list proves the
  // new line was read.
  JournalWriter writer(out.path(), host.key);
  writer.append(
      {{"type", "attempt"}, {"run", "R1"}, {"job", 1}, {"rep", 1}, {"state", "succeeded"}});
  EXPECT_EQ(writer.take_failure(), "");
  s = read_journal(out.path());
  EXPECT_EQ(s.skipped_lines, 5) << "the torn line stays one bad line; the new one reads";
  ASSERT_EQ(s.retry.size(), 1u);
  EXPECT_EQ(s.retry[0].job, 2);
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenIsLoggedOnceAndNeverStopsTheRun) {
  serve_images();
  // A directory under the file's name makes every attempt to open that file for writing fail,
  // without touching permissions, and the folder itself stays writable for the images.
  ASSERT_TRUE(QDir(out.path()).mkdir(kJournalFileName));
  ASSERT_TRUE(QDir(out.path()).mkdir(kResultsFileName));
  // Three jobs bring many writes to the journal, so a single log line shows that the failure is
  // reported once per run and not once per record.
  run(image_jobs({"a", "b", "c"}));
  EXPECT_EQ(out.results().size(), 3u);
  EXPECT_EQ(host.log.filter(QStringLiteral("无法写入运行记录")).size(), 1)
      << host.log.join("\n").toStdString();
  EXPECT_EQ(host.log.filter(QStringLiteral("结果表未能更新")).size(), 1)
      << host.log.join("\n").toStdString();
  EXPECT_EQ(host.log.last(), "全部完成");

  // A link planted under the journal's name is not written through.
  TempDir elsewhere;
  TempDir fresh;
  form.var_outdir.set_text(fresh.path());
  // The link's target does not exist yet. Writing through the link would create it, so its absence
  // afterwards is the proof. The journal counts as unwritable, which is logged once again, and the
  // run still completes.
  ASSERT_TRUE(QFile::link(elsewhere.file("target.jsonl"), fresh.file(kJournalFileName)));
  host.log.clear();
  run(image_jobs({"d"}));
  EXPECT_FALSE(QFile::exists(elsewhere.file("target.jsonl")));
  EXPECT_EQ(host.log.filter(QStringLiteral("无法写入运行记录")).size(), 1);
  EXPECT_EQ(host.log.last(), "全部完成");
}

TEST_F(JournalTest, RetryRunsOnlyTheFailuresWithTheirRecordedInputs) {
  serve_images_failing_on_bad();
  form.var_img_size.set_text("2304x1728");
  form.var_count.set_text("2");
  run(image_jobs({"好", "坏", "也好"}));
  // Three jobs times two repetitions make six requests, so a 500 is not sent again within the run.
  // Four images remain, as both attempts of the failing job are lost.
  ASSERT_EQ(srv.requests_to(kImagesPath).size(), 6u);
  ASSERT_EQ(out.results().size(), 4u);

  // What the form says now does not change what is retried.
  failing = false;
  // Size, count and mode are all changed to values that would show: 4K in the request, five
  // repetitions, or an edit in place of an image. None of them may reach the retry.
  form.var_img_size.set_text("4K");
  form.var_count.set_text("5");
  form.var_mode.set_text(MODE_EDIT);
  host.told(engine->startRetry());
  finish_run(*engine, queue);
  const auto requests = bodies(kImagesPath);
  ASSERT_EQ(requests.size(), 8u) << host.log.join("\n").toStdString();
  // The requests pile up over both runs: 0 to 5 belong to the first, 6 and 7 to the retry. Prompt
  // and size come back from the record, but the seed must be none of the six used before, or the
  // service would be asked for the same picture again.
  std::set<qint64> first_seeds;
  for (size_t i = 0; i < 6; ++i) first_seeds.insert(requests[i]["seed"].get<qint64>());
  for (size_t i = 6; i < 8; ++i) {
    EXPECT_EQ(requests[i]["prompt"], "坏");
    EXPECT_EQ(requests[i]["size"], "2304x1728");
    EXPECT_FALSE(first_seeds.count(requests[i]["seed"].get<qint64>())) << "a new seed";
  }
  EXPECT_TRUE(
      host.log.contains("开始重试失败项：模式=图片生成，模型=图片生成（质量优先），共 2 项"))
      << host.log.join("\n").toStdString();
  // The retried job keeps its number 2 and its repetitions 1 and 2, though it is the only job of
  // this run. Renumbering it to 001 would mix it up with the first job's files.
  EXPECT_EQ(out.results().filter(QRegularExpression("^img_002_0[12]_\\d+\\.png$")).size(), 2)
      << "under their own index and repetition";
  EXPECT_EQ(host.log.filter(QRegularExpression("^\\[2/3\\] 第[12]/2次完成：")).size(), 2)
      << host.log.join("\n").toStdString();

  const auto runs = of_type(journal_lines(out.path()), "run");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1]["kind"], "retry");
  // The link to the run being retried is what lets a later reading follow a chain of retries back
  // to the original batch.
  EXPECT_EQ(runs[1]["retry_of"], runs[0]["run"]);

  // Nothing left to retry.
  host.told(engine->startRetry());
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_EQ(host.boxes.back().text, "上次运行没有需要重试的失败项");
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 8u);
}

TEST_F(JournalTest, AStoppedVideoRunIsRecoveredUnderTheNamesItWouldHaveHad) {
  use_video();
  // Counts creations and numbers the ids with them. It is the check that recovery fetches existing
  // tasks: the count is 2 after the stop and must still be 2 at the end.
  std::atomic<int> created{0};
  srv.on("POST", kTasksPath, [&](const httplib::Request& req, httplib::Response& res) {
    ArkStandIn::json(200, R"({"id":"cgt-)" + std::to_string(++created) + R"("})")(req, res);
  });
  std::atomic<bool> done{false};
  // Each handler keeps its own copy of `id`, since the loop variable is gone after its round, but
  // shares `done` by reference. Setting that one flag later turns both tasks from running to
  // succeeded.
  for (const std::string id : {"cgt-1", "cgt-2"}) {
    srv.on("GET", std::string(kTasksPath) + "/" + id,
           [&, id](const httplib::Request& req, httplib::Response& res) {
             Json j = {{"id", id}, {"status", done ? "succeeded" : "running"}};
             if (done) j["content"] = {{"video_url", srv.url("/v.mp4")}};
             ArkStandIn::json(200, j.dump())(req, res);
           });
  }
  form.var_concurrency.set_text("2");
  host.jobs = [] { return std::vector<Job>{{"一", {}}, {"二", {}}, {"三", {}}}; };
  host.told(engine->start());
  // Waits until two polls have reported a running task, so the stop falls while tasks exist on the
  // service and the journal has something to recover. With two lanes the third job has not begun.
  pump_until([&] { return host.log.filter("状态：running").size() >= 2; });
  engine->stop();
  finish_run(*engine, queue);
  ASSERT_EQ(created, 2) << host.log.join("\n").toStdString();
  EXPECT_TRUE(out.results().isEmpty());

  JournalSummary s = read_journal(out.path());
  ASSERT_EQ(s.recoverable.size(), 2u);
  // Two lanes: which job got which task id is up to the race.
  std::map<int, QString> task_of_job;
  for (const PendingTask& t : s.recoverable) {
    task_of_job[t.job] = t.task_id;
    EXPECT_EQ(t.jobs, 3);
    EXPECT_EQ(t.rep, 1);
    EXPECT_EQ(t.mode, MODE_VIDEO);
  }
  // The map drops duplicates, so two entries mean two different jobs. That they are 1 and 2 also
  // shows that job 3 created no task.
  ASSERT_EQ(task_of_job.size(), 2u);
  ASSERT_TRUE(task_of_job.count(1) && task_of_job.count(2));
  host.log.clear();
  // The whole log is compared, so it was cleared first: the announcement must be exactly one line.
  engine->announcePendingTasks(out.path(), QStringLiteral("sk-test-announce-key"));
  EXPECT_EQ(host.log, QStringList{"发现 2 个未取回的视频任务"});

  done = true;
  form.var_mode.set_text(MODE_IMAGE);  // the recovery goes by the journal, not the form
  host.told(engine->startRecovery());
  finish_run(*engine, queue);
  EXPECT_EQ(created, 2) << "no task is created again";
  // The names carry the original job, the repetition and the task id. The pairing comes from the
  // journal read after the stop, so the test holds whichever lane created its task first.
  EXPECT_EQ(out.results(), (QStringList{"video_001_01_" + task_of_job[1] + ".mp4",
                                        "video_002_01_" + task_of_job[2] + ".mp4"}))
      << host.log.join("\n").toStdString();
  EXPECT_TRUE(host.log.contains("开始找回视频：共 2 个任务"));
  EXPECT_TRUE(host.log.contains("[1/3] 找回视频任务 task_id=" + task_of_job[1]));
  EXPECT_EQ(host.log.last(), "全部完成");
  s = read_journal(out.path());
  EXPECT_TRUE(s.recoverable.empty());
  // The recovery is not "the last run": retrying now would only redo job 3, which never began.
  EXPECT_TRUE(s.retry.empty());
  const auto attempts = of_type(journal_lines(out.path()), "attempt");
  // Each task has two attempt lines, `stopped` from the first run and `succeeded` from the
  // recovery: the journal is added to, not rewritten. The order within each pair is open, so the
  // job is read from the line itself.
  ASSERT_EQ(attempts.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const int job = attempts[i]["job"];
    EXPECT_EQ(attempts[i]["task_id"], task_of_job[job].toStdString());
    EXPECT_EQ(attempts[i]["state"], i < 2 ? "stopped" : "succeeded");
    EXPECT_EQ(attempts[i]["file"], i < 2 ? ""
                                         : "video_00" + std::to_string(job) + "_01_" +
                                               task_of_job[job].toStdString() + ".mp4");
  }
}

// A task of the offline tier may wait until it expires, and its result
// lives a day after: it is looked for that long, read whole or from the index.
TEST_F(JournalTest, AnOfflineTaskIsLookedForUntilItExpiresAndADayAfter) {
  const auto ago = [](int hours) {
    return journal_time(QDateTime::currentDateTime().addSecs(-hours * 3600));
  };
  // The three ages, in hours: `cgt-flex` is 30 old and may wait 48 plus a day, so 72, and is still
  // looked for. `cgt-flex-old` is 49 old with a limit of 24 + 24 = 48, and is lost. `cgt-online`
  // names no tier, has only the 24, and is lost at 30.
  write_journal(
      QStringLiteral(
          R"({"type":"run","run":"R1","kind":"batch","mode":"视频生成","model":"m","base_url":"%1","jobs":3,"count":1})"
          "\n"
          R"({"type":"task","run":"R1","job":1,"rep":1,"task_id":"cgt-flex","time":"%2","service_tier":"flex","execution_expires_after":172800})"
          "\n"
          R"({"type":"task","run":"R1","job":2,"rep":1,"task_id":"cgt-flex-old","time":"%3","service_tier":"flex","execution_expires_after":86400})"
          "\n"
          R"({"type":"task","run":"R1","job":3,"rep":1,"task_id":"cgt-online","time":"%2"})"
          "\n")
          .arg(QString::fromStdString(srv.base_url()), ago(30), ago(49))
          .toUtf8());
  // The first read leaves an index behind, and the second starts from it. The expiry has to
  // survive in the index, or the 30-hour task would be lost on the second pass.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "read whole" : "from the index");
    const JournalSummary s = read_journal(out.path());
    ASSERT_EQ(s.recoverable.size(), 1u);
    EXPECT_EQ(s.recoverable[0].task_id, "cgt-flex");
    EXPECT_EQ(s.recoverable[0].inputs.flex_expires_after, 172800);
    ASSERT_EQ(s.lost.size(), 2u);
  }
}

TEST_F(JournalTest, OldAndVanishedTasksAreNotFetched) {
  use_video();
  // One hour past the 24-hour limit against one hour old: the first task is given up from its time
  // alone, the second is still asked for and turns out to be gone.
  const QString old_time = journal_time(QDateTime::currentDateTime().addSecs(-25 * 3600));
  const QString recent = journal_time(QDateTime::currentDateTime().addSecs(-3600));
  write_journal(
      QStringLiteral(
          R"({"type":"run","run":"R1","kind":"batch","mode":"视频生成","model":"m","base_url":"%1","jobs":2,"count":1})"
          "\n"
          R"({"type":"task","run":"R1","job":1,"rep":1,"task_id":"cgt-old","time":"%2"})"
          "\n"
          R"({"type":"task","run":"R1","job":2,"rep":1,"task_id":"cgt-gone","time":"%3"})"
          "\n")
          .arg(QString::fromStdString(srv.base_url()), old_time, recent)
          .toUtf8());
  srv.on(
      "GET", std::string(kTasksPath) + "/cgt-gone",
      ArkStandIn::json(
          404,
          R"({"error":{"code":"ResourceNotFound","message":"The specified task does not exist."}})"));
  const JournalSummary s = read_journal(out.path());
  ASSERT_EQ(s.lost.size(), 1u);
  EXPECT_EQ(s.lost[0].task_id, "cgt-old");
  // The one item is job 2, begun but without an end so far. Job 1 is left out although it has no
  // result either.
  EXPECT_EQ(s.retry.size(), 1u) << "the old one is lost, not created again";

  host.told(engine->startRecovery());
  finish_run(*engine, queue);
  EXPECT_EQ(host.log.filter("视频任务已超过 24 小时，结果已无法取回：task_id=cgt-old").size(), 1);
  // Zero requests for the expired task and one for the missing one: a 404 is taken as final and
  // not polled again. The outcome is written to the journal, which is why the second recovery
  // finds nothing.
  EXPECT_EQ(srv.requests_to(std::string(kTasksPath) + "/cgt-old").size(), 0u);
  EXPECT_EQ(srv.requests_to(std::string(kTasksPath) + "/cgt-gone").size(), 1u);
  EXPECT_EQ(host.log.filter("视频任务已不存在").size(), 1) << host.log.join("\n").toStdString();

  // Gone for good: neither fetched again nor created again.
  host.boxes.clear();
  host.told(engine->startRecovery());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "没有需要找回的视频任务");
  EXPECT_EQ(read_journal(out.path()).recoverable.size(), 0u);
}

}  // namespace

// A group answer brings several billed images: every one is saved, named,
// recorded and listed, whether the answer links them or holds them inline.
TEST_F(JournalTest, EveryImageOfAGroupAnswerIsKept) {
  const std::string b64 = QByteArray::fromStdString(kPngBytes).toBase64().toStdString();
  srv.on("POST", kImagesPath, [&](const httplib::Request& req, httplib::Response& res) {
    // The prompt picks the form of the answer, so one run covers both: the first job gets three
    // links, the second three images in base64.
    const bool inline_answer = prompt_of(req) == "内联";
    Json data = Json::array();
    for (int i = 1; i <= 3; ++i) {
      if (inline_answer) {
        data.push_back({{"b64_json", b64}});
      } else {
        data.push_back({{"url", srv.url("/g" + std::to_string(i) + ".png")}});
      }
    }
    ArkStandIn::json(200, Json{{"data", data}, {"usage", {{"generated_images", 3}}}}.dump())(req,
                                                                                             res);
  });
  // Each linked picture carries its own tag, so its bytes tell which one was saved under which
  // name. The inline ones are identical and can only be counted.
  for (int i = 1; i <= 3; ++i)
    srv.on("GET", "/g" + std::to_string(i) + ".png",
           ArkStandIn::bytes(200, tagged_png(std::to_string(i)), "image/png"));
  form.var_img_group.set_flag(true);
  form.var_img_max_images.set_text("3");
  run(image_jobs({"链接", "内联"}));

  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["sequential_image_generation"], "auto");
  EXPECT_EQ(sent[0]["sequential_image_generation_options"], (Json{{"max_images", 3}}));

  const QStringList files = out.results();
  ASSERT_EQ(files.size(), 6) << files.join(" ").toStdString();
  for (int job = 1; job <= 2; ++job) {
    const QString stem = QStringLiteral("img_%1_01_").arg(job, 3, 10, QLatin1Char('0'));
    const QStringList mine = files.filter(stem);
    ASSERT_EQ(mine.size(), 3) << job;
    // Takes the seed from whichever file comes first: after the stem, both `123.png` and
    // `123_2.png` give `123`. The first image has no suffix, the others count from `_2`.
    const QString seed = mine[0].mid(stem.size()).section(u'.', 0, 0).section(u'_', 0, 0);
    EXPECT_TRUE(mine.contains(stem + seed + ".png"));
    EXPECT_TRUE(mine.contains(stem + seed + "_2.png"));
    EXPECT_TRUE(mine.contains(stem + seed + "_3.png"));
  }
  // The third image of the answer has to end up in the file with `_3`: images keep the order of
  // the answer.
  EXPECT_EQ(TempDir::read(out.file(files.filter("img_001_01_").filter("_3.png")[0])),
            QByteArray::fromStdString(tagged_png("3")));
  EXPECT_EQ(host.images.size(), 6) << "each image previewed as it arrives";
  EXPECT_EQ(host.log.filter("次完成：").size(), 6);
  EXPECT_EQ(host.log.filter("共得到 3 张图").size(), 2);
  EXPECT_EQ(host.progress_text(), "2 / 2") << "a group stays one attempt";

  const auto attempts = of_type(journal_lines(out.path()), "attempt");
  ASSERT_EQ(attempts.size(), 2u);
  for (const Json& a : attempts) {
    EXPECT_EQ(a["state"], "succeeded");
    // `files` lists the whole group while `file` holds its first entry, so a reader that knows
    // only `file` still finds an image.
    ASSERT_EQ(a["files"].size(), 3u) << a.dump();
    EXPECT_EQ(a["file"], a["files"][0]);
    EXPECT_EQ(a["inputs"]["max_images"], 3);
  }
  const QStringList csv = QString::fromUtf8(TempDir::read(out.file(kResultsFileName)))
                              .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(csv.size(), 7) << "a header and one row per file";
  // The comma after the name ties the match to a complete field, and each file must have exactly
  // one row. With the header that makes 1 + 6 = 7.
  for (const QString& file : files) EXPECT_EQ(csv.filter(file + ",").size(), 1) << file;
}

// Without 组图, or with a model that takes no group, one image is asked for.
TEST_F(JournalTest, AGroupIsAskedOnlyOfModelsThatTakeIt) {
  serve_images();
  form.var_img_group.set_flag(false);
  run(image_jobs({"一张"}));
  form.var_img_group.set_flag(true);
  // 99 is above what a group may have, and the request carries 15: the number is lowered to the
  // limit and the run is not refused.
  form.var_img_max_images.set_text("99");
  run(image_jobs({"最多十五张"}));
  form.var_model.set_text("seedream-5-5-261028");
  form.var_img_size.set_text("2K");
  run(image_jobs({"不成组的模型"}));
  const auto sent = bodies(kImagesPath);
  // One request per run, so index 0 is the run without the option, 1 the one with the lowered
  // number, and 2 the model for which the option is left out although it is still switched on.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_FALSE(sent[0].contains("sequential_image_generation"));
  EXPECT_EQ(sent[1]["sequential_image_generation_options"]["max_images"], 15);
  EXPECT_FALSE(sent[2].contains("sequential_image_generation"));
}

// Tasks of two runs, made with two models and left unfetched by a crash:
// each is recovered with the model and prompt that made it.
TEST_F(JournalTest, ARecoveryKeepsEachTasksOwnModelAndPrompt) {
  use_video();
  const QString base = QString::fromStdString(srv.base_url());
  const QString t = journal_time(QDateTime::currentDateTime().addSecs(-600));
  QString text;
  // Both runs have a job 1 with repetition 1, so job and repetition alone do not identify a task.
  // Details looked up without the run would give one clip the other's model and prompt.
  const std::vector<std::tuple<QString, QString, QString>> runs = {
      {"R1", "seedance-1-5-pro-251215", "一只猫在跳舞"},
      {"R2", "seedance-1-0-pro-250528", "海边日落"}};
  int n = 0;
  for (const auto& [run, model, prompt] : runs) {
    ++n;
    // The first `arg` fills `%1` to `%5` at once, and the second puts the number into `%6`, the
    // marker left. Each run stops after its task line, as a crash would leave it.
    text +=
        QStringLiteral(
            R"({"type":"run","run":"%1","kind":"batch","mode":"视频生成","model":"%2","base_url":"%3","jobs":1,"count":1})"
            "\n"
            R"({"type":"start","run":"%1","job":1,"rep":1,"time":"%4","inputs":{"prompt":"%5","ratio":"16:9","duration":"5"}})"
            "\n"
            R"({"type":"task","run":"%1","job":1,"rep":1,"task_id":"cgt-%6","time":"%4"})"
            "\n")
            .arg(run, model, base, t, prompt)
            .arg(n);
    srv.on("GET", std::string(kTasksPath) + "/cgt-" + std::to_string(n),
           ArkStandIn::json(200, Json{{"id", "cgt-" + std::to_string(n)},
                                      {"status", "succeeded"},
                                      {"content", {{"video_url", srv.url("/v.mp4")}}}}
                                     .dump()));
  }
  write_journal(text.toUtf8());
  host.told(engine->startRecovery());
  finish_run(*engine, queue);
  ASSERT_EQ(out.results().size(), 2) << host.log.join("\n").toStdString();

  std::map<std::string, std::pair<std::string, std::string>> by_task;  // id -> model, prompt
  // The recovery's own attempt lines are read here: they must name the model of the run that made
  // the task, not the one now in the form.
  for (const Json& a : of_type(journal_lines(out.path()), "attempt"))
    by_task[a["task_id"]] = {a["model"], a["inputs"]["prompt"]};
  EXPECT_EQ(by_task["cgt-1"],
            (std::pair<std::string, std::string>{"seedance-1-5-pro-251215", "一只猫在跳舞"}));
  EXPECT_EQ(by_task["cgt-2"],
            (std::pair<std::string, std::string>{"seedance-1-0-pro-250528", "海边日落"}));
  const QString csv = QString::fromUtf8(TempDir::read(out.file(kResultsFileName)));
  EXPECT_TRUE(csv.contains("video_001_01_cgt-1.mp4,视频生成,seedance-1-5-pro-251215,一只猫在跳舞"))
      << csv.toStdString();
  EXPECT_TRUE(csv.contains("video_001_01_cgt-2.mp4,视频生成,seedance-1-0-pro-250528,海边日落"))
      << csv.toStdString();
}

// A journal is a file of the folder, perhaps someone else's: the site it
// names never receives the key. Its tasks and its retry wait for that site.
TEST_F(JournalTest, AJournalNamingAnotherSiteNeverGetsTheKey) {
  use_video();
  ArkStandIn other;
  const QString ours = QString::fromStdString(srv.base_url());
  const QString theirs = QString::fromStdString(other.base_url());
  const QString t = journal_time(QDateTime::currentDateTime().addSecs(-600));
  srv.on("GET", std::string(kTasksPath) + "/cgt-ours",
         ArkStandIn::json(200, Json{{"id", "cgt-ours"},
                                    {"status", "succeeded"},
                                    {"content", {{"video_url", srv.url("/v.mp4")}}}}
                                   .dump()));
  // Each run has one pending task and one failed attempt, so recovery and retry would both have
  // work to do on either site.
  auto journal = [&](const QString& site, const QString& run, const QString& task) {
    return QStringLiteral(
               R"({"type":"run","run":"%1","kind":"batch","mode":"视频生成","model":"m","base_url":"%2","jobs":2,"count":1})"
               "\n"
               R"({"type":"task","run":"%1","job":1,"rep":1,"task_id":"%3","time":"%4"})"
               "\n"
               R"({"type":"attempt","run":"%1","mode":"视频生成","job":2,"rep":1,"inputs":{"prompt":"p"},"state":"failed","error":"x"})"
               "\n")
        .arg(run, site, task, t);
  };
  // The other site's run comes last on purpose: it is then the run a retry would take up, while
  // the recovery still has to find ours before it.
  write_journal((journal(ours, "R1", "cgt-ours") + journal(theirs, "R2", "cgt-theirs")).toUtf8());

  host.told(engine->startRecovery());
  finish_run(*engine, queue);
  // A mixed journal is recovered in part: our task is fetched, and the other is counted in the log
  // with the site it belongs to.
  EXPECT_EQ(out.results(), QStringList{"video_001_01_cgt-ours.mp4"})
      << host.log.join("\n").toStdString();
  EXPECT_TRUE(host.log.contains(
      QStringLiteral("1 个任务属于另一个站点（127.0.0.1:%1），请切换到该站点后再找回")
          .arg(other.port())))
      << host.log.join("\n").toStdString();

  // Only the other site's task is left: nothing is sent, and a box says so.
  host.boxes.clear();
  host.told(engine->startRecovery());
  finish_run(*engine, queue);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "当前站点没有需要找回的视频任务");

  // The last run was made on the other site: no retry here.
  host.told(engine->startRetry());
  finish_run(*engine, queue);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxes[1].text,
            QStringLiteral("上次运行属于另一个站点（127.0.0.1:%1），请切换到该站点后再重试")
                .arg(other.port()));
  // Checked at the very end, so it covers both recoveries and the retry. The whole list of
  // requests must be empty, not just those to one path.
  EXPECT_TRUE(other.requests().empty()) << "the other site heard nothing, the key least of all";
}

// A retry stopped early still owes what it did not get to: the next retry
// offers every attempt of the original run that has not succeeded since.
TEST_F(JournalTest, AStoppedRetryForgetsNothing) {
  QString text =
      R"({"type":"run","run":"R1","kind":"batch","mode":"图片生成","model":"m","base_url":"http://h","jobs":4,"count":1,"settings":{"size":"2K"}})"
      "\n";
  // Four failed attempts of the original run. `%1` stands for both the job and its prompt, so job
  // 3 asks for `p3`, and a mix-up of inputs between jobs would show later.
  for (int job = 1; job <= 4; ++job) {
    text +=
        QStringLiteral(
            R"({"type":"attempt","run":"R1","job":%1,"rep":1,"inputs":{"prompt":"p%1"},"state":"failed","error":"x"})"
            "\n")
            .arg(job);
  }
  // R2 retries R1, succeeds with job 1, is stopped at job 2 and does not reach 3 and 4. R3 retries
  // R2 and records no attempt at all. Looking at R3 or R2 alone would lose jobs, so the reading
  // has to go back through `retry_of` to R1.
  text +=
      R"({"type":"run","run":"R2","kind":"retry","retry_of":"R1","mode":"图片生成","model":"m","base_url":"http://h","jobs":4,"count":1})"
      "\n"
      R"({"type":"attempt","run":"R2","job":1,"rep":1,"inputs":{"prompt":"p1"},"state":"succeeded"})"
      "\n"
      R"({"type":"attempt","run":"R2","job":2,"rep":1,"inputs":{"prompt":"p2"},"state":"stopped"})"
      "\n"
      R"({"type":"run","run":"R3","kind":"retry","retry_of":"R2","mode":"图片生成","model":"m","base_url":"http://h","jobs":4,"count":1})"
      "\n";
  write_journal(text.toUtf8());
  const JournalSummary s = read_journal(out.path());
  ASSERT_TRUE(s.last_run);
  EXPECT_EQ(s.last_run->run, "R3");
  std::vector<int> jobs;
  for (const RetryItem& r : s.retry) {
    jobs.push_back(r.job);
    EXPECT_EQ(r.inputs.prompt, QStringLiteral("p%1").arg(r.job));
    // Only R1 has `settings`, so the size proves that the original run was reached through both
    // retries.
    EXPECT_EQ(r.inputs.size, "2K") << "the original run's settings fill in";
  }
  EXPECT_EQ(jobs, (std::vector<int>{2, 3, 4}));

  // A new batch starts afresh.
  write_journal(
      (text +
       R"({"type":"run","run":"R4","kind":"batch","mode":"图片生成","model":"m","base_url":"http://h","jobs":1,"count":1})"
       "\n")
          .toUtf8());
  // R4 has no attempts yet, but as a batch it replaces the whole chain before it: what R1 to R3
  // left undone is no longer offered.
  EXPECT_TRUE(read_journal(out.path()).retry.empty());
}

// An index edited by hand neither hides a billed task nor has one made up
// fetched: its state no longer matches its digest, so what is pending comes
// from the journal, and only the journal's task is asked for.
TEST_F(JournalTest, AnEditedIndexNeitherHidesAPaidTaskNorFetchesOneMadeUp) {
  use_video();
  const QString base = QString::fromStdString(srv.base_url());
  const QString t = journal_time(QDateTime::currentDateTime().addSecs(-600));
  const QByteArray journal =
      QStringLiteral(
          R"({"type":"run","run":"R1","kind":"batch","mode":"视频生成","model":"seedance-1-5-pro-251215","base_url":"%1","jobs":1,"count":1})"
          "\n"
          R"({"type":"start","run":"R1","job":1,"rep":1,"time":"%2","inputs":{"prompt":"一只猫在跳舞"}})"
          "\n"
          R"({"type":"task","run":"R1","job":1,"rep":1,"task_id":"cgt-real","time":"%2"})"
          "\n")
          .arg(base, t)
          .toUtf8();
  // The made-up ids are answered with success as well. Were the engine to ask for one, it would
  // get a clip, and both the request count and the folder would show it.
  for (const char* id : {"cgt-real", "cgt-made-up", "cgt-changed"}) {
    srv.on("GET", std::string(kTasksPath) + "/" + id,
           ArkStandIn::json(200, Json{{"id", id},
                                      {"status", "succeeded"},
                                      {"content", {{"video_url", srv.url("/v.mp4")}}}}
                                     .dump()));
  }
  // `edit` changes the index's `reader` part in place, between the reading that wrote the index
  // and the one under test.
  struct Case {
    const char* what;
    std::function<void(Json& reader)> edit;
  };
  const std::vector<Case> cases{
      {"the pending tasks emptied", [](Json& r) { r["state"]["tasks"] = Json::array(); }},
      {"a task made up",
       [](Json& r) {
         Json made = r["state"]["tasks"][0];
         made["task_id"] = "cgt-made-up";
         r["state"]["tasks"].push_back(made);
       }},
      {"the task's id changed", [](Json& r) { r["state"]["tasks"][0]["task_id"] = "cgt-changed"; }},
      {"the task moved to another site",
       [](Json& r) { r["state"]["tasks"][0]["base_url"] = "http://127.0.0.1:1/api/v3"; }},
      {"the tasks emptied and the digest taken away",
       [](Json& r) {
         r["state"]["tasks"] = Json::array();
         r.erase("digest");
       }},
  };
  // The server's record covers all cases together, so the checks below compare the count before
  // and after a recovery, not the total.
  auto asked = [&](const char* id) {
    return srv.requests_to(std::string(kTasksPath) + "/" + id).size();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears results, journal and index of the case before; a leftover clip or attempt would
    // otherwise decide what this case finds.
    for (const QString& name : out.entries()) QFile::remove(out.file(name));
    write_journal(journal);
    // This call is a step as well as a check: reading the journal writes the index that is edited
    // next.
    ASSERT_EQ(read_journal(out.path()).recoverable.size(), 1u);
    Json index = Json::parse(TempDir::read(out.file(kJournalIndexFileName)).toStdString());
    c.edit(index["reader"]);
    TempDir::write(out.file(kJournalIndexFileName), QByteArray::fromStdString(index.dump()));

    qint64 pending = 0;
    // The message at start-up is checked first, before any fetching: it too must count the
    // journal's one task, whether the index hides it or adds another.
    EXPECT_EQ(pending_tasks_message(out.path(), &pending), "发现 1 个未取回的视频任务");
    EXPECT_EQ(pending, 1);
    const size_t real = asked("cgt-real"), made_up = asked("cgt-made-up"),
                 changed = asked("cgt-changed");
    host.log.clear();
    host.told(engine->startRecovery());
    finish_run(*engine, queue);
    EXPECT_TRUE(host.log.contains("开始找回视频：共 1 个任务"))
        << host.log.join("\n").toStdString();
    EXPECT_EQ(asked("cgt-real") - real, 1u) << "the journal's task is fetched";
    EXPECT_EQ(asked("cgt-made-up") - made_up, 0u) << "a task made up is never asked for";
    EXPECT_EQ(asked("cgt-changed") - changed, 0u);
    EXPECT_EQ(out.results(), QStringList{"video_001_01_cgt-real.mp4"});
  }
}

// A prompt longer than the service is meant to take (and than the journal
// keeps) is refused before anything is sent, on every road that creates;
// one at the limit, counted in characters, is sent and read back. A task
// made before with such a prompt is still fetched: nothing of it is sent.
TEST_F(JournalTest, APromptTooLongIsRefusedBeforeAnythingIsSent) {
  serve_images();
  const QString too_long(kMaxPromptChars + 1, u'长');
  // One item over the limit refuses the whole run, the short one included, so the user does not
  // pay for half a batch. The message counts items from 1.
  run({{"一只猫", {}}, {too_long, {}}});
  EXPECT_TRUE(srv.requests_to(kImagesPath).empty()) << "nothing sent, not even the short one";
  EXPECT_TRUE(host.log.contains("无法开始：1 项的输入过长，未发送任何请求："));
  EXPECT_TRUE(host.log.contains(QStringLiteral("第 2 条：提示词过长（%1 个字符，上限 %2）")
                                    .arg(kMaxPromptChars + 1)
                                    .arg(kMaxPromptChars)))
      << host.log.join("\n").toStdString();
  EXPECT_FALSE(QFile::exists(out.file(kJournalFileName))) << "no run began";

  // The negative prompt has the same limit, but belongs to the settings, so the message names them
  // and not an item. It is cleared afterwards because it would block each later run in this test.
  form.var_img_neg.set_text(QString(kMaxPromptChars + 1, u'糊'));
  host.log.clear();
  run({{"一只猫", {}}});
  EXPECT_TRUE(srv.requests_to(kImagesPath).empty());
  EXPECT_TRUE(host.log.contains(QStringLiteral("设置：负面提示词过长（%1 个字符，上限 %2）")
                                    .arg(kMaxPromptChars + 1)
                                    .arg(kMaxPromptChars)))
      << host.log.join("\n").toStdString();
  form.var_img_neg.set_text(QString());

  // At the limit in characters (each two UTF-16 units): sent, and read back whole.
  QString at_limit;
  // This character lies outside the basic plane, so the string's own size is twice
  // kMaxPromptChars. Counting UTF-16 units would refuse it; counting characters lets it through.
  for (qsizetype i = 0; i < kMaxPromptChars; ++i) at_limit += QStringLiteral("😀");
  run({{at_limit, {}}});
  ASSERT_EQ(srv.requests_to(kImagesPath).size(), 1u) << host.log.join("\n").toStdString();
  EXPECT_EQ(bodies(kImagesPath)[0]["prompt"], at_limit.toStdString());
  const std::vector<ResultEntry> entries = ResultsHistoryReader(out.path()).read_more().entries;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].inputs.prompt, at_limit);

  // An older version's journal: a failed attempt of a 1.5 MiB prompt. It is
  // read back for the retry, which refuses to send it.
  const QString huge(1 << 19, u'长');
  write_journal(
      (QStringLiteral(
           R"({"type":"run","run":"R1","kind":"batch","mode":"图片生成","model":"seedream-4-5-251128","base_url":"%1","jobs":2,"count":1})"
           "\n")
           .arg(QString::fromStdString(srv.base_url())) +
       QString::fromStdString(Json{
           {"type", "attempt"},
           {"run", "R1"},
           {"mode", "图片生成"},
           {"job", 1},
           {"rep", 1},
           {"inputs", {{"prompt", huge.toStdString()}, {"size", "2K"}}},
           {"state", "failed"},
           {"error", "HTTP 400"}}.dump()) +
       u'\n')
          .toUtf8());
  const JournalSummary s = read_journal(out.path());
  ASSERT_EQ(s.retry.size(), 1u);
  EXPECT_EQ(s.retry[0].inputs.prompt, huge);
  host.log.clear();
  host.told(engine->startRetry());
  finish_run(*engine, queue);
  // The one request is the earlier run at the limit. The refusal comes after the journal was read,
  // and the message gives the job's recorded number.
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 1u) << "nothing more sent";
  EXPECT_TRUE(host.log.contains("无法开始：1 项的输入过长，未发送任何请求："));
  EXPECT_TRUE(host.log.contains(QStringLiteral("第 1 项：提示词过长（%1 个字符，上限 %2）")
                                    .arg(1 << 19)
                                    .arg(kMaxPromptChars)))
      << host.log.join("\n").toStdString();

  // A video task that such a prompt made is fetched all the same.
  use_video();
  const QString t = journal_time(QDateTime::currentDateTime().addSecs(-600));
  // The prompt is in the start line and the id in the task line. Both must be read: skipping the
  // long line would lose the prompt, and refusing it would lose a clip already made.
  write_journal(
      (QStringLiteral(
           R"({"type":"run","run":"V1","kind":"batch","mode":"视频生成","model":"seedance-1-5-pro-251215","base_url":"%1","jobs":1,"count":1})"
           "\n")
           .arg(QString::fromStdString(srv.base_url())) +
       QString::fromStdString(Json{{"type", "start"},
                                   {"run", "V1"},
                                   {"job", 1},
                                   {"rep", 1},
                                   {"time", t.toStdString()},
                                   {"inputs", {{"prompt", huge.toStdString()}}}}
                                  .dump()) +
       QStringLiteral(
           "\n"
           R"({"type":"task","run":"V1","job":1,"rep":1,"task_id":"cgt-long","time":"%1"})"
           "\n")
           .arg(t))
          .toUtf8());
  srv.on("GET", std::string(kTasksPath) + "/cgt-long",
         ArkStandIn::json(200, Json{{"id", "cgt-long"},
                                    {"status", "succeeded"},
                                    {"content", {{"video_url", srv.url("/v.mp4")}}}}
                                   .dump()));
  host.told(engine->startRecovery());
  finish_run(*engine, queue);
  EXPECT_EQ(srv.requests_to(std::string(kTasksPath) + "/cgt-long").size(), 1u)
      << host.log.join("\n").toStdString();
  // Uses `contains` because the image of the run at the limit is still in the folder.
  EXPECT_TRUE(out.results().contains("video_001_01_cgt-long.mp4"));
}

namespace {

// A retry of clips that asked for sound asks whether to leave it out (the
// service may have refused only the sound): yes sends none, no sends it again.
TEST_F(JournalTest, ARetryOfClipsWithSoundOffersToLeaveItOut) {
  use_video();
  srv.on("POST", kTasksPath, ArkStandIn::json(200, R"({"id":"cgt-9"})"));
  srv.on("GET", std::string(kTasksPath) + "/cgt-9",
         ArkStandIn::json(200, R"({"id":"cgt-9","status":"succeeded","content":{"video_url":")" +
                                   srv.url("/v.mp4") + R"("}})"));
  const QString base = QString::fromStdString(srv.base_url());
  // The failed attempt has `audio` set and an error about the sound. Everything else about it can
  // be retried, so the question is the only thing between the call and the request.
  const QByteArray journal =
      QStringLiteral(
          R"({"type":"run","run":"R1","kind":"batch","mode":"视频生成","model":"seedance-1-5-pro-251215","base_url":"%1","jobs":1,"count":1})"
          "\n"
          R"({"type":"attempt","run":"R1","mode":"视频生成","job":1,"rep":1,"inputs":{"prompt":"海边","audio":true},"state":"failed","error":"OutputAudioSensitiveContentDetected.PolicyViolation"})"
          "\n")
          .arg(base)
          .toUtf8();
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    // Written anew for each answer: the first pass retries with success, after which its journal
    // would have nothing left to ask about.
    write_journal(journal);
    host.questions.clear();
    host.log.clear();
    host.answer = yes;
    host.told(engine->startRetry());
    finish_run(*engine, queue);
    ASSERT_EQ(host.questions.size(), 1) << host.log.join("\n").toStdString();
    EXPECT_TRUE(host.questions[0].endsWith("关闭生成音频后重试？")) << host.questions[0];
    const std::vector<Json> sent = bodies(kTasksPath);
    // Requests add up over both passes, so the last one belongs to the current answer. After yes
    // the field is missing altogether, not sent as false; after no it is there as before.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().contains("generate_audio"), !yes) << sent.back().dump();
    EXPECT_EQ(host.log.contains("重试时不生成音频（1 项）"), yes);
  }
}

}  // namespace

namespace {

// A run whose model has been retired since is not retried: the box names the successor.
TEST_F(JournalTest, ARetryOfARetiredModelIsRefusedNamingItsSuccessor) {
  use_video();
  // The site is the current one and the attempt failed, so nothing but the model stands in the
  // way. The form already holds the successor, which shows that the recorded model is judged and
  // not quietly replaced by the form's.
  write_journal(
      QStringLiteral(
          R"({"type":"run","run":"R1","kind":"batch","mode":"视频生成","model":"seedance-1-0-lite-t2v-250428","base_url":"%1","jobs":1,"count":1})"
          "\n"
          R"({"type":"attempt","run":"R1","mode":"视频生成","job":1,"rep":1,"inputs":{"prompt":"海边"},"state":"failed","error":"x"})"
          "\n")
          .arg(QString::fromStdString(srv.base_url()))
          .toUtf8());
  host.told(engine->startRetry());
  finish_run(*engine, queue);
  ASSERT_EQ(host.boxes.size(), 1u) << host.log.join("\n").toStdString();
  EXPECT_EQ(host.boxes[0].text,
            "Seedance 1.0 lite 已于 2026-04-27 下线，请改用 seedance-1-5-pro-251215");
  // The refusal comes before any task is created, so no request reaches the service.
  EXPECT_TRUE(srv.requests_to(kTasksPath).empty());
}

}  // namespace
