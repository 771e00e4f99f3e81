// The gallery's reading of a folder's journal, and the runs it starts from
// picked results: read whole once, then only what was added; a journal
// replaced under it read again; names that leave the folder refused; a
// re-run sending the recorded seed.
#include <QDir>
#include <QFile>

#include "engine/run/results_history.h"
#include "engine/run/run_engine.h"
#include "support/engine_fixture.h"
#include "support/journal_lines.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// Opens in append mode, so a journal already there keeps its bytes and a reader's earlier position
// stays meaningful. A failed ASSERT leaves only this helper, not the test that called it.
void append_lines(const QString& folder, const std::vector<Json>& lines) {
  QFile f(QDir(folder).filePath(kJournalFileName));
  ASSERT_TRUE(f.open(QIODevice::Append));
  // dump() without an indent escapes line breaks inside strings, so each object fills exactly one
  // line, and the added newline is what marks that line as whole.
  for (const Json& j : lines) f.write(QByteArray::fromStdString(j.dump() + "\n"));
}

// The site and the kind are written only here. Attempt lines carry just the run's id, so the
// reader has to join the two to fill base_url and kind in an entry.
Json run_line(const std::string& run, const std::string& site, const std::string& kind = "batch") {
  return {{"type", "run"},       {"run", run},       {"kind", kind}, {"mode", "图片生成"},
          {"model", "seedream"}, {"base_url", site}, {"jobs", 3},    {"count", 1}};
}

Json attempt_line(const std::string& run, int job, const std::string& state,
                  std::vector<std::string> files, qint64 seed = 7) {
  // Starts as an explicit array, because a default Json is null: an attempt without files must be
  // written as [] and not as null.
  Json f = Json::array();
  for (const auto& name : files) f.push_back(name);
  return {
      {"type", "attempt"},
      {"run", run},
      {"mode", "图片生成"},
      {"model", "seedream"},
      {"job", job},
      {"rep", 1},
      {"inputs", {{"prompt", "p" + std::to_string(job)}, {"seed", seed}, {"size", "2048x2048"}}},
      {"state", state},
      {"files", f},
      {"error", state == "succeeded" ? "" : "HTTP 500：服务繁忙"},
      {"start", "2026-12-16T10:00:00+08:00"},
      {"end", "2026-12-16T10:00:05+08:00"}};
}

const std::string kSite = "https://ark.cn-beijing.volces.com/api/v3";

}  // namespace

// One reader is kept through the first three reads, since what is tested is its memory between
// calls. Each step therefore depends on the ones before it.
TEST(ResultsHistory, ReadsWholeThenOnlyWhatWasAddedAndStartsOverWhenReplaced) {
  TempDir dir;
  append_lines(dir.path(), {run_line("r1", kSite), attempt_line("r1", 1, "succeeded", {"a.png"}),
                            attempt_line("r1", 2, "failed", {})});
  ResultsHistoryReader reader(dir.path());
  auto first = reader.read_more();
  ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
  EXPECT_TRUE(first.restarted);
  // Three lines give two entries: the run line makes no entry of its own but lends its site and
  // kind to the attempts after it.
  ASSERT_EQ(first.entries.size(), 2u);
  EXPECT_EQ(first.entries[0].base_url, QString::fromStdString(kSite));
  EXPECT_EQ(first.entries[0].kind, "batch");
  EXPECT_EQ(first.entries[0].files, QStringList{"a.png"});
  EXPECT_EQ(first.entries[0].inputs.seed, 7);
  EXPECT_EQ(first.entries[1].state, "failed");
  EXPECT_EQ(reader.last_run(), "r1");

  // read_more() returns the increment and not the total, so a caller that shows the whole history
  // must keep the earlier entries itself.
  EXPECT_TRUE(reader.read_more().entries.empty()) << "nothing was added";
  // A line being written is not read until it is whole.
  append_lines(dir.path(), {run_line("r2", kSite, "retry"),
                            attempt_line("r2", 2, "succeeded", {"b.png", "c.png"})});
  {
    QFile f(QDir(dir.path()).filePath(kJournalFileName));
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Written by hand because append_lines would end it with a newline. The object is also left
    // unclosed, so parsing it now would fail.
    f.write(R"({"type":"attempt","run":"r2","job":3)");
  }
  auto second = reader.read_more();
  EXPECT_FALSE(second.restarted);
  // Added were a run line, one whole attempt and the fragment for job 3; only the whole attempt
  // comes back.
  ASSERT_EQ(second.entries.size(), 1u);
  EXPECT_EQ(second.entries[0].run, "r2");
  EXPECT_EQ(second.entries[0].kind, "retry");
  EXPECT_EQ(second.entries[0].files.size(), 2);
  EXPECT_EQ(reader.last_run(), "r2");

  // Another journal in its place (a folder emptied and used again): read from its start.
  QFile::remove(QDir(dir.path()).filePath(kJournalFileName));
  // One run line and four attempts make this file longer than the one it replaces, so a check that
  // only noticed a shrunken file would miss the swap and read on from the middle.
  append_lines(dir.path(), {run_line("r9", kSite), attempt_line("r9", 1, "succeeded", {"z.png"}),
                            attempt_line("r9", 2, "succeeded", {"y.png"}),
                            attempt_line("r9", 3, "succeeded", {"x.png"}),
                            attempt_line("r9", 4, "succeeded", {"w.png"})});
  auto third = reader.read_more();
  EXPECT_TRUE(third.restarted);
  ASSERT_EQ(third.entries.size(), 4u);
  EXPECT_EQ(third.entries[0].run, "r9");

  // Beyond the cap the oldest are left out.
  ResultsHistoryReader capped(dir.path(), 3);
  auto newest = capped.read_more();
  // Four attempts under a cap of 3: z.png is dropped and counted in left_out, while y, x and w
  // stay in journal order, so the newest is at the back.
  ASSERT_EQ(newest.entries.size(), 3u);
  EXPECT_EQ(newest.left_out, 1);
  EXPECT_EQ(newest.entries.back().files, QStringList{"w.png"});
}

// The check works on the name itself: nothing here creates the folder or the file, yet the good
// name still yields its path.
TEST(ResultsHistory, AJournalNameIsAFileOfTheFolderOrNothing) {
  const QString folder = QStringLiteral("/out");
  EXPECT_EQ(result_file_path(folder, "img_001_01_5.png"), "/out/img_001_01_5.png");
  // A name must be a direct child of the folder. So sub/a.png is refused although it stays below
  // it, and so is a backslash, which is a separator on Windows but an ordinary character on Linux.
  for (const char* bad : {"", ".", "..", "../secret.png", "/etc/passwd", "sub/a.png", "a\\b.png"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(result_file_path(folder, QString::fromUtf8(bad)).isEmpty());
  }
  // Kept out of the loop because a const char* ends at its first NUL: there the name would arrive
  // empty and repeat the first case.
  EXPECT_TRUE(result_file_path(folder, QString(QChar(0)) + "a.png").isEmpty());
}

TEST(ResultsHistory, PickedResultsBecomeARetryOrARerunOnTheirOwnSiteOnly) {
  // The prompt and seed follow from the job number, so a mix-up between entries shows: job 3
  // carries "p3" and seed 103. The repeat is fixed at 2, which differs from the usual first one.
  auto entry = [](const char* run, int job, const char* state, const QString& site) {
    ResultEntry e;
    e.run = QString::fromUtf8(run);
    e.mode = MODE_IMAGE;
    e.model = QStringLiteral("seedream");
    e.base_url = site;
    e.job = job;
    e.rep = 2;
    e.state = QString::fromUtf8(state);
    e.inputs.prompt = QStringLiteral("p%1").arg(job);
    e.inputs.seed = 100 + job;
    return e;
  };
  const QString site = QString::fromStdString(kSite);
  // A retry takes only what did not succeed, keeping its place in its run.
  PlannedRequest retry =
      selection_request({entry("r1", 3, "succeeded", site), entry("r1", 5, "failed", site),
                         entry("r1", 6, "stopped", site)},
                        site, false);
  ASSERT_TRUE(retry.request);
  EXPECT_EQ(retry.request->kind, "retry");
  EXPECT_EQ(retry.request->retry_of, "r1");
  // Of jobs 3, 5 and 6 the succeeded 3 falls out. A stopped attempt counts as not succeeded, just
  // like a failed one.
  ASSERT_EQ(retry.request->items.size(), 2u);
  EXPECT_EQ(retry.request->items[0].job, 5);
  EXPECT_EQ(retry.request->items[0].rep, 2);
  EXPECT_FALSE(retry.request->items[0].same_seed);

  // Items of two runs share job numbers: each gets its own.
  PlannedRequest mixed = selection_request(
      {entry("r1", 1, "failed", site), entry("r2", 1, "failed", site)}, site, false);
  ASSERT_TRUE(mixed.request);
  // retry_of can name one run only, so it stays empty when the picks come from two.
  EXPECT_TRUE(mixed.request->retry_of.isEmpty());
  EXPECT_NE(mixed.request->items[0].job, mixed.request->items[1].job);

  // With the last argument true a succeeded result is accepted, and the recorded seed, 100 + 3,
  // goes along with same_seed set.
  PlannedRequest rerun = selection_request({entry("r1", 3, "succeeded", site)}, site, true);
  ASSERT_TRUE(rerun.request);
  EXPECT_EQ(rerun.request->kind, "rerun");
  ASSERT_EQ(rerun.request->items.size(), 1u);
  EXPECT_TRUE(rerun.request->items[0].same_seed);
  EXPECT_EQ(rerun.request->items[0].inputs.seed, 103);

  struct Refused {
    const char* name;
    std::vector<ResultEntry> picked;
    bool rerun;
    const char* says;
  };
  // Differs from a valid pick only in its mode. A different run is no ground for refusal, as the
  // mixed retry above shows.
  ResultEntry video = entry("r3", 1, "failed", site);
  video.mode = MODE_VIDEO;
  // The entry without a site is tried as a rerun, so the site rule is seen to hold for both kinds,
  // and an unknown site counts as a different one.
  const std::vector<Refused> refused = {
      {"only successes", {entry("r1", 3, "succeeded", site)}, false, "没有失败"},
      {"another site",
       {entry("r1", 5, "failed", "https://ark.ap-southeast.bytepluses.com/api/v3")},
       false,
       "另一个站点"},
      {"no site recorded", {entry("r1", 5, "failed", {})}, true, "另一个站点"},
      {"two modes", {entry("r1", 5, "failed", site), video}, false, "不同的模式"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    PlannedRequest p = selection_request(r.picked, site, r.rerun);
    // A refusal leaves request empty and puts the reason in refusal.text, so callers must test
    // request before using it.
    EXPECT_FALSE(p.request);
    EXPECT_TRUE(p.refusal.text.contains(QString::fromUtf8(r.says))) << p.refusal.text.toStdString();
  }
}

class RerunTest : public EngineFixture {};

// "用相同设置再生成" sends the prompt, size and seed recorded, whatever the form says now.
TEST_F(RerunTest, ARerunSendsTheRecordedSeedAsANewRun) {
  serve_images();
  run(image_jobs({"a lighthouse at dawn"}));
  ASSERT_EQ(bodies(kImagesPath).size(), 1u);
  // The job names no seed, so the value to compare with is taken from the request that was really
  // sent.
  const qint64 seed = bodies(kImagesPath)[0]["seed"].get<qint64>();

  ResultsHistoryReader reader(out.path());
  auto step = reader.read_more();
  ASSERT_EQ(step.entries.size(), 1u);
  // Changed after the first run, so that the equal sizes checked below can only come from the
  // journal and not from the form.
  form.var_img_size.set_text(QStringLiteral("1024x1024"));
  host.told(engine->startSelected(step.entries, true));
  finish_run(*engine, queue);
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["seed"], seed);
  EXPECT_EQ(sent[1]["prompt"], "a lighthouse at dawn");
  EXPECT_EQ(sent[1]["size"], sent[0]["size"]);

  const auto attempts = journal_attempts(out.path());
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_NE(attempts[1]["run"], attempts[0]["run"]);
  // The same seed would give the same name: the first result is kept beside the new one.
  const QString first = QString::fromStdString(attempts[0]["file"].get<std::string>());
  // In name order the "-2" file comes first, because '-' sorts before '.'; the expected list below
  // is written that way round.
  QString again = first;
  again.replace(QStringLiteral(".png"), QStringLiteral("-2.png"));
  EXPECT_EQ(out.results(), (QStringList{again, first}));
  EXPECT_EQ(QString::fromStdString(attempts[1]["file"].get<std::string>()), again);
  // The reader from before the rerun goes on where it stopped, so it returns the second run's
  // attempt alone.
  auto more = reader.read_more();
  ASSERT_EQ(more.entries.size(), 1u);
  EXPECT_EQ(more.entries[0].kind, "rerun");
  EXPECT_EQ(more.entries[0].state, "succeeded");

  // A retry of the same result would draw a fresh seed.
  more.entries[0].state = attempt_state::kFailed;
  // The state was overwritten in memory only. Left as succeeded, the entry would be refused, since
  // a retry takes nothing that succeeded.
  host.told(engine->startSelected(more.entries, false));
  finish_run(*engine, queue);
  ASSERT_EQ(bodies(kImagesPath).size(), 3u);
  EXPECT_NE(bodies(kImagesPath)[2]["seed"], seed);
}

// Stars are journal lines: the newest for an attempt holds, read with its
// attempt on a first read and passed on by a later one; a later gallery (a
// fresh reader) sees them as they were left.
TEST(ResultsHistory, StarsAreReadFromTheJournalAndTheNewestHolds) {
  TempDir dir;
  append_lines(dir.path(), {run_line("r1", kSite), attempt_line("r1", 1, "succeeded", {"a.png"}),
                            attempt_line("r1", 2, "succeeded", {"b.png"})});
  {
    JournalWriter journal(dir.path(), QString());
    journal.append(favourite_event("r1", 1, 1, true));
    journal.append(favourite_event("r1", 2, 1, true));
    journal.append(favourite_event("r1", 2, 1, false));
    ASSERT_TRUE(journal.take_failure().isEmpty());
  }
  ResultsHistoryReader reader(dir.path());
  const auto first = reader.read_more();
  ASSERT_EQ(first.entries.size(), 2u);
  EXPECT_TRUE(first.entries[0].favourite);
  EXPECT_FALSE(first.entries[1].favourite);

  {
    JournalWriter journal(dir.path(), QString());
    journal.append(favourite_event("r1", 2, 1, true));
  }
  const auto next = reader.read_more();
  EXPECT_TRUE(next.entries.empty());
  ASSERT_EQ(next.favourites.size(), 1u);
  EXPECT_EQ(next.favourites[0].run, "r1");
  EXPECT_EQ(next.favourites[0].job, 2);
  EXPECT_TRUE(next.favourites[0].on);

  ResultsHistoryReader later(dir.path());
  const auto again = later.read_more();
  ASSERT_EQ(again.entries.size(), 2u);
  EXPECT_TRUE(again.entries[0].favourite && again.entries[1].favourite);
  // The run's other readers are not misled by the new line.
  const JournalSummary summary = read_journal(dir.path());
  EXPECT_EQ(summary.skipped_lines, 0);
}

// A stopped video attempt and the video a recovery later fetched for its task
// are one item: the attempt of the run that paid for it, now with its video,
// whether both are read at once or the recovery comes in a later read.
TEST(ResultsHistory, ARecoveredVideoIsItsAttemptsItem) {
  auto stopped = [](const std::string& run, int job) {
    Json a = attempt_line(run, job, "stopped", {});
    a["task_id"] = "cgt-" + std::to_string(job);
    return a;
  };
  auto recovered = [](int job) {
    Json a = attempt_line("rec", job, "succeeded", {"video_" + std::to_string(job) + ".mp4"});
    a["task_id"] = "cgt-" + std::to_string(job);
    return a;
  };
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "recovered in a later read" : "read at once");
    TempDir dir;
    append_lines(dir.path(), {run_line("r1", kSite), stopped("r1", 1), stopped("r1", 2),
                              attempt_line("r1", 3, "succeeded", {"c.png"})});
    ResultsHistoryReader reader(dir.path());
    std::vector<ResultEntry> entries;
    if (later) entries = reader.read_more().entries;
    append_lines(dir.path(), {run_line("rec", kSite, "recover"), recovered(1)});
    const auto step = reader.read_more();
    if (later) {
      EXPECT_TRUE(step.entries.empty());
      ASSERT_EQ(step.updated.size(), 1u);
      EXPECT_EQ(step.updated[0].run, "r1");
      EXPECT_EQ(step.updated[0].job, 1);
      EXPECT_EQ(step.updated[0].files, QStringList{"video_1.mp4"});
    } else {
      entries = step.entries;
      ASSERT_EQ(entries.size(), 3u);
      EXPECT_EQ(entries[0].run, "r1");
      EXPECT_EQ(entries[0].kind, "batch");
      EXPECT_EQ(entries[0].state, "succeeded");
      EXPECT_EQ(entries[0].files, QStringList{"video_1.mp4"});
      EXPECT_EQ(entries[1].state, "stopped") << "the task not fetched stays as it was";
    }
  }
}

// The first step of a long journal is its end: the newest results with the
// stars and removals written after them, their run's site and kind, and
// nothing of a line cut off or too long; the next step is the whole history.
TEST(ResultsHistory, TheFirstStepOfALongJournalIsItsNewestResults) {
  TempDir dir;
  std::vector<Json> lines = {run_line("r1", kSite)};
  for (int job = 1; job <= 8; ++job)
    lines.push_back(attempt_line("r1", job, job == 7 ? "failed" : "succeeded",
                                 {"a" + std::to_string(job) + ".png"}));
  lines.push_back(run_line("r2", "https://ark.ap-southeast.bytepluses.com/api/v3", "retry"));
  lines.push_back(attempt_line("r2", 1, "succeeded", {"b1.png"}));
  lines.push_back({{"type", "favourite"}, {"run", "r1"}, {"job", 8}, {"rep", 1}, {"on", true}});
  lines.push_back({{"type", "removed"}, {"run", "r1"}, {"job", 6}, {"rep", 1}});
  append_lines(dir.path(), lines);
  {
    QFile f(QDir(dir.path()).filePath(kJournalFileName));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(2 << 20, ' ') + "\n");  // a line too long to be one
    f.write(R"({"type":"attempt","run":"r2","job":2,"rep":1,"state":"succ)");  // being written
  }
  ResultsHistoryReader reader(dir.path());
  reader.first_page = 4;
  reader.partial_from_bytes = 1;
  const auto first = reader.read_more();
  ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
  EXPECT_TRUE(first.partial);
  EXPECT_TRUE(first.restarted);
  std::vector<std::string> got;
  for (const ResultEntry& e : first.entries)
    got.push_back(e.run.toStdString() + "/" + std::to_string(e.job) + (e.favourite ? "*" : ""));
  // Oldest first, as every step; r1/6 was trashed, so the page reaches r1/5.
  EXPECT_EQ(got, (std::vector<std::string>{"r1/5", "r1/7", "r1/8*", "r2/1"}));
  EXPECT_EQ(first.entries.back().kind, "retry");
  EXPECT_EQ(first.entries.back().base_url, "https://ark.ap-southeast.bytepluses.com/api/v3");
  EXPECT_EQ(first.entries.front().base_url, QString::fromStdString(kSite));
  EXPECT_EQ(first.entries[1].state, "failed");
  EXPECT_EQ(reader.last_run(), "r2");

  const auto whole = reader.read_more();
  EXPECT_FALSE(whole.partial);
  EXPECT_TRUE(whole.restarted) << "the whole history replaces the page";
  EXPECT_EQ(whole.entries.size(), 8u);  // nine results, one trashed
  EXPECT_TRUE(reader.read_more().entries.empty()) << "then only what is added";
}

// "草稿成片" takes a draft ended within the last 7 days by the clock: one
// older is gone from the service, and one recorded as ended later than now
// (a planted or wrong time, beyond a clock's drift) is not taken for recent.
TEST(ResultsHistory, DraftsAreFinishedOnlyWhenTheirTimeIsWithinTheLastSevenDays) {
  const QDateTime now = QDateTime::fromString("2027-01-05T12:00:00+08:00", Qt::ISODate);
  const QString site = QString::fromStdString(kSite);
  struct Case {
    const char* ended;
    bool taken;
    QString says;  // a line of the log, or nothing
  };
  const std::vector<Case> cases = {
      {"2027-01-04T12:00:00+08:00", true, "由 1 个草稿生成成片"},
      // A clock set back a little since.
      {"2027-01-05T12:05:00+08:00", true, "由 1 个草稿生成成片"},
      {"2026-12-28T11:00:00+08:00", false, "1 个草稿已超过 7 天，服务不再由它生成成片"},
      {"2027-01-06T12:00:00+08:00", false,
       "1 个草稿记录的完成时间晚于现在，无法确认仍在 7 天内，不由它生成成片"},
      {"2099-06-01T10:00:00+08:00", false,
       "1 个草稿记录的完成时间晚于现在，无法确认仍在 7 天内，不由它生成成片"},
      {"not a time", false, "1 个草稿已超过 7 天，服务不再由它生成成片"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ended);
    ResultEntry draft;
    draft.run = "r1";
    draft.mode = MODE_VIDEO;
    draft.model = "seedance-1-5-pro-251215";
    draft.base_url = site;
    draft.job = draft.rep = 1;
    draft.state = attempt_state::kSucceeded;
    draft.task_id = "cgt-draft";
    draft.inputs.prompt = "海浪";
    draft.inputs.draft = true;
    draft.end = QString::fromUtf8(c.ended);
    const PlannedRequest planned = finish_drafts_request({draft}, site, "1080p", now);
    EXPECT_EQ(planned.request.has_value(), c.taken);
    if (planned.request) {
      ASSERT_EQ(planned.request->items.size(), 1u);
      EXPECT_EQ(planned.request->items[0].inputs.draft_task, "cgt-draft");
    } else {
      EXPECT_EQ(planned.refusal.text, "输出目录中没有待做成片的草稿（7 天内）");
    }
    EXPECT_EQ(planned.log.join(u'\n'), c.says);
  }
}
