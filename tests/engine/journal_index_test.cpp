// The index beside the journal and the results table's append: reading on
// from where the last read ended finds what reading everything finds, a
// folder's history is read once, and a stale or planted index is ignored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <string>

#include "engine/records/journal.h"
#include "engine/run/results_history.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// Flattens a summary into text so that two reads compare in one step and a mismatch shows the
// differing line. The order of the lists counts, and a field left out here would differ without
// any test noticing.
QString describe(const JournalSummary& s) {
  QStringList out;
  out << QStringLiteral("skipped %1").arg(s.skipped_lines);
  if (s.last_run) {
    // The first arg call fills %1 to %4 together, and each later call takes the lowest number
    // still left, so the calls must keep the order of the template.
    out << QStringLiteral("last %1 %2 %3 %4 %5 %6 %7")
               .arg(s.last_run->run, s.last_run->mode, s.last_run->model, s.last_run->base_url)
               .arg(s.last_run->jobs)
               .arg(s.last_run->count)
               .arg(QString::fromStdString(s.last_run->settings.dump()));
  }
  auto tasks = [&](const char* what, const std::vector<PendingTask>& list) {
    for (const PendingTask& t : list) {
      out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7/%8 %9")
                     .arg(QString::fromLatin1(what), t.task_id, t.run, t.mode, t.model, t.base_url)
                     .arg(t.job)
                     .arg(t.jobs)
                     .arg(t.rep) +
                 QStringLiteral(" %1 %2 %3 %4")
                     .arg(t.count)
                     .arg(journal_time(t.created), t.inputs.prompt, t.inputs.source);
    }
  };
  tasks("recoverable", s.recoverable);
  tasks("lost", s.lost);
  for (const RetryItem& r : s.retry) {
    out << QStringLiteral("retry %1/%2 %3 %4 %5 %6")
               .arg(r.job)
               .arg(r.rep)
               .arg(r.inputs.prompt, r.inputs.ratio, r.inputs.duration, r.task_id);
  }
  return out.join(u'\n');
}

// Without append the file is cut to nothing first. A failed ASSERT leaves only this helper, not
// the test that called it.
void write(const QString& path, const QByteArray& bytes, bool append = false) {
  QFile f(path);
  ASSERT_TRUE(f.open(append ? QIODevice::Append : QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Two batches, a recovery and a retry that carries the first batch on, with
// tasks fetched, failed, old and still open, and a line of no known shape.
QList<QByteArray> history_lines() {
  const QDateTime now = QDateTime::currentDateTime();
  // Times are relative to now because the age of an open task decides its list: after one hour it
  // is still recoverable, after 25 hours it is lost.
  const QString recent = journal_time(now.addSecs(-3600));
  const QString old = journal_time(now.addSecs(-25 * 3600));
  const QString text =
      QStringLiteral(
          R"({"type":"run","run":"R0","kind":"batch","mode":"视频生成","model":"m0","base_url":"http://a","jobs":9,"count":1})"
          "\n"
          R"({"type":"start","run":"R0","job":9,"rep":1,"time":"%2","inputs":{"prompt":"旧"}})"
          "\n"
          R"({"type":"task","run":"R0","job":9,"rep":1,"task_id":"cgt-old","time":"%2"})"
          "\n"
          R"({"type":"run","run":"R1","kind":"batch","mode":"视频生成","model":"m1","base_url":"http://b","jobs":4,"count":2,"settings":{"ratio":"16:9","duration":"5"}})"
          "\n"
          R"({"type":"start","run":"R1","job":1,"rep":1,"time":"%1","inputs":{"prompt":"一","source":"http://s/1.png"}})"
          "\n"
          R"({"type":"task","run":"R1","job":1,"rep":1,"task_id":"cgt-a","time":"%1"})"
          "\n"
          R"({"type":"start","run":"R1","job":2,"rep":1,"time":"%1","inputs":{"prompt":"二"}})"
          "\n"
          R"({"type":"task","run":"R1","job":2,"rep":1,"task_id":"cgt-b","time":"%1"})"
          "\n"
          R"({"type":"attempt","run":"R1","mode":"视频生成","model":"m1","job":2,"rep":1,"inputs":{"prompt":"二"},"state":"succeeded","task_id":"cgt-b","task_status":"succeeded","files":["v2.mp4"]})"
          "\n"
          "not a line of ours\n"
          R"({"type":"start","run":"R1","job":3,"rep":2,"time":"%1","inputs":{"prompt":"三"}})"
          "\n"
          R"({"type":"task","run":"R1","job":3,"rep":2,"task_id":"cgt-d","time":"%1"})"
          "\n"
          R"({"type":"attempt","run":"R1","mode":"视频生成","model":"m1","job":3,"rep":2,"inputs":{"prompt":"三"},"state":"failed","error":"x","task_id":"cgt-d","task_status":"failed"})"
          "\n"
          R"({"type":"end","run":"R1","state":"stopped","succeeded":1,"failed":1})"
          "\n"
          R"({"type":"run","run":"R2","kind":"recover","mode":"视频生成","model":"m1","base_url":"http://b","jobs":4,"count":2})"
          "\n"
          R"({"type":"attempt","run":"R2","mode":"视频生成","model":"m1","job":1,"rep":1,"inputs":{"prompt":"一"},"state":"stopped","task_id":"cgt-a","task_status":"running"})"
          "\n"
          R"({"type":"end","run":"R2","state":"stopped","succeeded":0,"failed":0})"
          "\n"
          R"({"type":"run","run":"R3","kind":"retry","retry_of":"R1","mode":"视频生成","model":"m1","base_url":"http://b","jobs":4,"count":2})"
          "\n"
          R"({"type":"start","run":"R3","job":4,"rep":1,"time":"%1","inputs":{"prompt":"四"}})"
          "\n"
          R"({"type":"task","run":"R3","job":4,"rep":1,"task_id":"cgt-c","time":"%1"})"
          "\n"
          R"({"type":"start","run":"R3","job":4,"rep":2,"time":"%1","inputs":{"prompt":"四二"}})"
          "\n")
          .arg(recent, old);
  QList<QByteArray> lines = text.toUtf8().split('\n');
  lines.removeLast();  // after the last line break
  // With its line break back, any run of lines joins to the exact bytes of the journal, so the
  // size of a joined head is also the offset at which the rest begins.
  for (QByteArray& l : lines) l += '\n';
  return lines;
}

// Journal, index and results table sit side by side in one folder, and the functions under test
// get only that folder's path. Each test starts with an empty one.
class JournalIndexTest : public ::testing::Test {
 protected:
  TempDir out;
  QString journal() const { return out.file(kJournalFileName); }
  QString index() const { return out.file(kJournalIndexFileName); }
  QString csv() const { return out.file(kResultsFileName); }
};

TEST_F(JournalIndexTest, ReadingOnFromTheIndexFindsWhatReadingEverythingFinds) {
  const QList<QByteArray> lines = history_lines();
  const QByteArray all = lines.join();
  TempDir whole;
  write(whole.file(kJournalFileName), all);
  const QString expected = describe(read_journal(whole.path()));
  // The fixture reaches every part of what is carried.
  const JournalSummary full = read_journal(whole.path());
  // These are cgt-a, which the recovery R2 left still running, and cgt-c from the retry. cgt-b was
  // fetched and cgt-d failed, so neither is open.
  EXPECT_EQ(full.recoverable.size(), 2u) << expected.toStdString();
  EXPECT_EQ(full.lost.size(), 1u);
  // R1 and its retry R3 started five items between them and one succeeded, 2/1, which leaves four.
  // R0 is an earlier batch and adds nothing.
  EXPECT_EQ(full.retry.size(), 4u) << expected.toStdString();
  EXPECT_EQ(full.skipped_lines, 1);
  ASSERT_TRUE(QFile::exists(whole.file(kJournalIndexFileName)));
  EXPECT_EQ(describe(read_journal(whole.path())), expected) << "read again from its own index";

  // Split after every line, and in the middle of one (a line still being written).
  for (int split = 0; split <= lines.size(); ++split) {
    for (const int torn : {0, 7}) {
      // After the last line there is nothing left to tear.
      if (split == lines.size() && torn) continue;
      SCOPED_TRACE(QStringLiteral("split %1, torn %2").arg(split).arg(torn).toStdString());
      // An index from the previous split would already cover more than this head, so the first
      // read has to start without one.
      QFile::remove(index());
      QByteArray head = lines.mid(0, split).join();
      // Seven bytes of a JSON line are just its brace and the quoted word type, which does not
      // parse. Were the torn piece counted as read, the next read would lose that line or report
      // one more as skipped.
      if (torn) head += lines[split].left(torn);
      write(journal(), head);
      // Run for the index it leaves; the summary of a partial journal is not compared.
      read_journal(out.path());
      // Appends from the very byte where the head ended, so the journal is now the whole history
      // and the second read has to join both parts.
      write(journal(), all.mid(head.size()), true);
      EXPECT_EQ(describe(read_journal(out.path())), expected);
    }
  }
}

TEST_F(JournalIndexTest, AStaleOrBrokenIndexIsIgnored) {
  const QByteArray all = history_lines().join();
  write(journal(), all);
  const QString expected = describe(read_journal(out.path()));
  // The read above wrote this index. It covers the entire journal, as the history ends with a
  // complete line.
  const QByteArray good = TempDir::read(index());
  ASSERT_FALSE(good.isEmpty());

  // What each case leaves; the journal is put back before each.
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  // As long as the index's offset, and of another history.
  const QByteArray other_journal =
      QByteArray(all.left(all.indexOf("\n{\"type\":\"run\",\"run\":\"R1\"") + 1))
          .replace("\"R0\"", "\"Q0\"");
  const std::vector<Case> cases{
      {"not JSON", [&] { write(index(), "{{{"); }},
      {"a later version",
       [&] { write(index(), QByteArray(good).replace("\"version\":1", "\"version\":2")); }},
      {"fields of the wrong type",
       [&] { write(index(), R"({"version":1,"reader":{"offset":"12","check":5,"state":[]}})"); }},
      {"an offset past the journal's end",
       [&] {
         // Finds the offset by its exact text, which works because the index stands at the
         // journal's full size. If the index were written with other spacing, nothing would be
         // replaced and the case would test a good index.
         write(index(), QByteArray(good).replace(
                            QByteArray("\"offset\":") + QByteArray::number(all.size()),
                            QByteArray("\"offset\":") + QByteArray::number(all.size() + 100)));
       }},
      {"the journal edited before the offset",
       [&] {
         // Both characters take three bytes in UTF-8, so size and offset still fit and only the
         // content before the offset tells the difference.
         write(journal(), QByteArray(all).replace("\"prompt\":\"一\"", "\"prompt\":\"壹\""));
       }},
      {"an index made for another journal",
       [&] {
         // R0 and Q0 are equally long, so the foreign offset falls on a line end of the present
         // journal as well. A check of length or line ends alone would accept this index and carry
         // on from the wrong history.
         TempDir other;
         write(other.file(kJournalFileName), other_journal);
         read_journal(other.path());
         write(index(), TempDir::read(other.file(kJournalIndexFileName)));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(journal(), all);
    write(index(), good);
    c.damage();
    // Read after the damage, since one case changes the journal and not the index.
    const QByteArray now = TempDir::read(journal());
    // A folder without an index forces a whole read, which gives the answer that the damaged
    // folder must match.
    TempDir fresh;
    write(fresh.file(kJournalFileName), now);
    const QString truth = describe(read_journal(fresh.path()));
    const QString got = describe(read_journal(out.path()));
    EXPECT_EQ(got, truth);
  }
  write(journal(), all);
  QFile::remove(index());
  EXPECT_EQ(describe(read_journal(out.path())), expected);
}

// The index's state is checked against its own digest: an index edited by
// hand (a pending task taken out or made up, a field changed, its digest
// taken away) or one that is no file of ours (cut short, a link, a pipe, too
// large) is passed by, the journal read from its start, and the index
// written anew from what the journal says.
TEST_F(JournalIndexTest, AnIndexEditedOrPlantedIsReadAgainFromTheJournal) {
  const QByteArray all = history_lines().join();
  write(journal(), all);
  const QString truth = describe(read_journal(out.path()));
  const QByteArray good = TempDir::read(index());
  ASSERT_FALSE(good.isEmpty());
  ASSERT_TRUE(truth.contains(QStringLiteral("recoverable cgt-a"))) << truth.toStdString();
  ASSERT_TRUE(truth.contains(QStringLiteral("retry"))) << truth.toStdString();

  // The good index with its reader's state changed, its digest kept.
  auto edited = [&](const std::function<void(Json & state)>& edit) {
    Json j = Json::parse(good.toStdString());
    edit(j["reader"]["state"]);
    return QByteArray::fromStdString(j.dump());
  };
  TempDir elsewhere;
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  const std::vector<Case> cases{
      {"the pending tasks emptied",
       [&] { write(index(), edited([](Json& s) { s["tasks"] = Json::array(); })); }},
      {"a pending task made up",
       [&] {
         write(index(), edited([](Json& s) {
                 Json made = s["tasks"][0];
                 made["task_id"] = "cgt-made-up";
                 s["tasks"].push_back(made);
               }));
       }},
      {"a pending task's site changed",
       [&] {
         write(index(), edited([](Json& s) { s["tasks"][0]["base_url"] = "http://elsewhere"; }));
       }},
      {"the last run's attempts emptied",
       [&] { write(index(), edited([](Json& s) { s["entries"] = Json::array(); })); }},
      {"the skipped lines counted anew",
       [&] { write(index(), edited([](Json& s) { s["skipped"] = 0; })); }},
      {"the digest taken away",
       [&] {
         Json j = Json::parse(good.toStdString());
         j["reader"].erase("digest");
         write(index(), QByteArray::fromStdString(j.dump()));
       }},
      {"the digest of another state",
       [&] {
         Json j = Json::parse(good.toStdString());
         j["reader"]["digest"] = std::string(64, 'a');
         write(index(), QByteArray::fromStdString(j.dump()));
       }},
      {"cut short", [&] { write(index(), good.left(good.size() / 2)); }},
      {"the tasks of the wrong type",
       [&] { write(index(), edited([](Json& s) { s["tasks"] = Json::object(); })); }},
      {"a link to an index that hides the tasks",
       [&] {
         const QString planted = elsewhere.file(QStringLiteral("planted.json"));
         write(planted, edited([](Json& s) { s["tasks"] = Json::array(); }));
         QFile::remove(index());
         ASSERT_TRUE(QFile::link(planted, index()));
       }},
      {"a named pipe",
       [&] {
         QFile::remove(index());
         ASSERT_EQ(::mkfifo(QFile::encodeName(index()).constData(), 0644), 0);
       }},
      {"larger than any index",
       [&] {
         write(index(), edited([](Json& s) { s["tasks"] = Json::array(); }));
         QFile f(index());
         ASSERT_TRUE(f.resize((qint64{256} << 20) + 1));  // sparse: no disk taken
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(index());
    write(index(), good);
    ASSERT_EQ(describe(read_journal(out.path())), truth) << "the good index is taken";
    c.damage();
    EXPECT_EQ(describe(read_journal(out.path())), truth);
    // Written anew, as a file of its own: the next read starts from it.
    const QFileInfo now(index());
    EXPECT_TRUE(now.isFile() && !now.isSymLink());
    EXPECT_EQ(TempDir::read(index()), good);
    EXPECT_EQ(describe(read_journal(out.path())), truth);
  }
  EXPECT_EQ(QFileInfo(elsewhere.file(QStringLiteral("planted.json"))).size(),
            edited([](Json& s) { s["tasks"] = Json::array(); }).size())
      << "a link is replaced, never written through";
}

// A million lines of history made here, read once; a later read starts where
// that one ended. A task line planted in the middle of the history afterwards
// (same length, so the index still matches) shows what was read again.
TEST_F(JournalIndexTest, AMillionLinesOfHistoryAreReadOnceThenOnlyWhatFollows) {
  const QString recent = journal_time(QDateTime::currentDateTime().addSecs(-60));
  std::string history =
      R"({"type":"run","run":"H","kind":"batch","mode":"图片生成","model":"m","base_url":"http://h","jobs":1000000,"count":1})"
      "\n";
  // The spaces in the error field make the line long enough for the planted one to take its place.
  const std::string filler =
      R"({"type":"attempt","run":"H","job":1,"rep":1,"state":"succeeded","error":"                                                                            "})"
      "\n";
  constexpr int kLines = 1000000;
  history.reserve(history.size() + filler.size() * kLines);
  for (int i = 0; i < kLines; ++i) history += filler;
  write(journal(), QByteArray::fromStdString(history));
  // Every attempt succeeded, so there is nothing to retry. This read also leaves the index at the
  // end of the history.
  EXPECT_EQ(read_journal(out.path()).retry.size(), 0u);

  const std::string planted =
      QStringLiteral(
          R"({"type":"task","run":"H","job":7,"rep":1,"task_id":"cgt-planted","time":"%1"})")
          .arg(recent)
          .toStdString();
  ASSERT_LT(planted.size(), filler.size());
  // Rounds half the size down to whole filler lines and adds the length of the run line, so that
  // it lands on the start of a line. With a run line of 100 bytes and ten fillers of 150, the size
  // is 1600, half is 800, rounded down 750, and at is 850: the start of the sixth filler.
  const size_t at = history.size() / 2 - (history.size() / 2) % filler.size() +
                    (history.size() - filler.size() * kLines);
  // Replaces all of the line but its line break. The padding goes after the closing brace, where
  // JSON allows spaces, and keeps the following lines at their offsets.
  history.replace(at, filler.size() - 1,
                  planted + std::string(filler.size() - 1 - planted.size(), ' '));
  write(journal(), QByteArray::fromStdString(history));
  // This goes behind the indexed offset, so it is all that the next read should take in.
  write(
      journal(),
      QStringLiteral(
          R"({"type":"run","run":"N","kind":"batch","mode":"视频生成","model":"v","base_url":"http://h","jobs":1,"count":1})"
          "\n"
          R"({"type":"start","run":"N","job":1,"rep":1,"time":"%1","inputs":{"prompt":"新"}})"
          "\n"
          R"({"type":"task","run":"N","job":1,"rep":1,"task_id":"cgt-new","time":"%1"})"
          "\n")
          .arg(recent)
          .toUtf8(),
      true);
  // One task means that the middle was not read again; had it been, cgt-planted would be here too.
  JournalSummary s = read_journal(out.path());
  ASSERT_EQ(s.recoverable.size(), 1u);
  EXPECT_EQ(s.recoverable[0].task_id, "cgt-new");
  EXPECT_EQ(s.recoverable[0].inputs.prompt, "新");

  // Without the index the same journal is read from the start, which proves that the planted line
  // is valid and was merely passed over before. It comes first, as it stands earlier in the
  // journal.
  QFile::remove(index());
  s = read_journal(out.path());
  ASSERT_EQ(s.recoverable.size(), 2u) << "the planted line is one a whole read finds";
  EXPECT_EQ(s.recoverable[0].task_id, "cgt-planted");
}

// Tells appending from replacing: a file that grows in place keeps its inode, while one written
// anew and moved over the old name gets another. Gives -1 when the path cannot be examined.
qint64 inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<qint64>(st.st_ino)
                                                               : -1;
}

// One arg call fills all three places of %1, so job, prompt and file name agree. The prompt holds
// a comma and quotation marks, which a CSV cell can only carry when quoted.
QByteArray attempt_line(int job, const char* state) {
  return QStringLiteral(
             R"({"type":"attempt","run":"R","mode":"图片生成","model":"m","job":%1,"rep":1,"inputs":{"prompt":"第 %1 张, \"引号\""},"state":"%2","files":["img_%1.png"],"end":"t"})"
             "\n")
      .arg(job)
      .arg(QString::fromLatin1(state))
      .toUtf8();
}

TEST_F(JournalIndexTest, TheResultsTableGrowsByARunsRowsAndIsWrittenWholeOnlyWhenItMustBe) {
  const QString key = QStringLiteral("sk-test-secret-key-1234567890");
  write(
      journal(),
      R"({"type":"run","run":"R","kind":"batch","mode":"图片生成","model":"m","base_url":"http://h","jobs":9,"count":1})"
      "\n" +
          attempt_line(1, "succeeded") + attempt_line(2, "failed"));
  update_results_csv(out.path(), key);
  const QByteArray first = TempDir::read(csv());
  // A heading and two rows. Counting CR LF counts rows, because no cell here contains a line
  // break.
  EXPECT_EQ(first.count("\r\n"), 3) << first.constData();
  const qint64 file = inode(csv());

  // The next run's rows are appended to the same file, and it reads as a
  // file written whole would.
  auto whole = [&] {
    TempDir other;
    write(other.file(kJournalFileName), TempDir::read(journal()));
    write_results_csv(other.path(), key);
    return TempDir::read(other.file(kResultsFileName));
  };
  write(journal(), attempt_line(3, "succeeded") + attempt_line(4, "stopped"), true);
  update_results_csv(out.path(), key);
  EXPECT_EQ(inode(csv()), file) << "appended, not written anew";
  // The old bytes must still be there unchanged, not merely rows that read alike.
  EXPECT_TRUE(TempDir::read(csv()).startsWith(first));
  EXPECT_EQ(TempDir::read(csv()), whole());

  // Missing: written whole.
  QFile::remove(csv());
  write(journal(), attempt_line(5, "failed"), true);
  update_results_csv(out.path(), key);
  EXPECT_EQ(TempDir::read(csv()), whole());

  // Saved by a spreadsheet (here: one cell changed, same size): written whole, never appended to.
  QByteArray edited = TempDir::read(csv());
  // The new name has the same length, so the size does not give the edit away. The table written
  // next has img_1.png again, since it comes from the journal.
  edited.replace("img_1.png", "img_X.png");
  write(csv(), edited);
  write(journal(), attempt_line(6, "succeeded"), true);
  update_results_csv(out.path(), key);
  EXPECT_EQ(TempDir::read(csv()), whole());
  // The heading and the rows of jobs 1 to 6.
  EXPECT_EQ(TempDir::read(csv()).count("\r\n"), 7);

  // A line still being written gets its row once it is whole, and only once.
  const QByteArray seventh = attempt_line(7, "succeeded");
  // The two pieces join to the exact line. The first update must neither make a row of the torn
  // piece nor move past it, or the second would miss the row or add it twice.
  write(journal(), seventh.left(20), true);
  update_results_csv(out.path(), key);
  write(journal(), seventh.mid(20), true);
  update_results_csv(out.path(), key);
  EXPECT_EQ(TempDir::read(csv()), whole());
  EXPECT_EQ(TempDir::read(csv()).count("img_7.png"), 1);
}

}  // namespace

// Closing the window during a long first read: the read stops between blocks
// and leaves no index, so the next one starts over rather than from a guess.
TEST_F(JournalIndexTest, ACancelledReadStopsAndLeavesNoIndex) {
  write(journal(), history_lines().join());
  // Set before the read begins, so even this short journal is stopped at the first look at the
  // flag, without threads or timing.
  const std::atomic_bool cancel{true};
  const JournalSummary s = read_journal(out.path(), QDateTime::currentDateTime(), &cancel);
  EXPECT_TRUE(s.recoverable.empty());
  EXPECT_FALSE(s.last_run.has_value());
  EXPECT_FALSE(QFile::exists(index()));
  // Starts at a value no count can have, so the 0 below shows that the call wrote it.
  qint64 count = -1;
  EXPECT_EQ(pending_tasks_message(out.path(), &count, &cancel), QString());
  EXPECT_EQ(count, 0);
  // Without the flag the same folder gives both open tasks and gets its index, so the cancelled
  // reads left nothing behind that hinders a later one.
  EXPECT_EQ(read_journal(out.path()).recoverable.size(), 2u);
  EXPECT_TRUE(QFile::exists(index()));
}

namespace {

// An attempt line of every kind of cell the results table must get right:
// the key whole, escaped, percent-encoded and cut; a bearer token; a
// formula; quotes, commas and line breaks; groups, usage and cost.
QByteArray awkward_attempt(int i, const QString& key) {
  static const QStringList prompts = {
      QStringLiteral("一只橘猫, \"坐在\" 窗台上"),
      QStringLiteral("用 %1 生成").arg(key),
      QStringLiteral("=HYPERLINK(\"http://x\")"),
      QStringLiteral("Bearer abc.def 之后"),
      QStringLiteral("键 %1").arg(QString(key).replace(u'-', QStringLiteral("%2D"))),
      QStringLiteral("整个键 %1")
          .arg(QString::fromLatin1(
              key.toLatin1().toPercentEncoding("", "abcdefghijklmnopqrstuvwxyz-0123456789"))),
      QStringLiteral("被截断的 ") + key.left(12),
      QStringLiteral("多行\n第二行\t制表"),
      QStringLiteral("普通的提示词"),
  };
  Json inputs = {{"prompt", prompts[i % prompts.size()].toStdString()},
                 {"size", "2K"},
                 {"seed", i * 7919 - 3}};
  if (i % 5 == 0) inputs["source"] = "https://cdn.example.com/" + std::to_string(i) + ".jpg";
  if (i % 9 == 0) {
    inputs["prompt_template"] = "{颜色}的鞋";
    inputs["template_values"] = {"颜色=红", "尺寸=大"};
  }
  Json line = {{"type", "attempt"},  {"run", "B"},
               {"mode", "图片生成"}, {"model", "m"},
               {"job", i},           {"rep", 1},
               {"inputs", inputs},   {"state", i % 11 == 0 ? "failed" : "succeeded"}};
  if (i % 13 == 0) line["state"] = "某种新状态";
  if (i % 4 == 0) {
    line["files"] = {"g_" + std::to_string(i) + "_1.png", "g_" + std::to_string(i) + "_2.png"};
  } else {
    line["files"] = {"img_" + std::to_string(i) + ".png"};
  }
  line["error"] = i % 11 == 0 ? "HTTP 400：bad, \"quoted\"" : "";
  line["end"] = "2026-12-31T10:00:00+08:00";
  if (i % 3 != 0) {
    line["usage"] = i % 7 == 0 ? Json{{"video_tokens", 108900}, {"reference_images", 2}}
                               : Json{{"images", i % 4 == 0 ? 2 : 1}};
    if (i % 6 != 1) {
      line["cost"] = 0.04 * (1 + i % 3);
      line["currency"] = i % 2 ? "USD" : "CNY";
    }
  }
  if (i % 17 == 0) line["revised_prompt"] = "改写后的, 提示词";
  if (i % 19 == 0) line["reused"] = true;
  // Some lines as another writer might spell them: names escaped, spaces between.
  std::string text = line.dump(i % 10 == 3 ? 1 : -1, ' ', i % 10 == 4);
  if (i % 10 == 3) std::erase(text, '\n');
  return QByteArray::fromStdString(text) + '\n';
}

// The table as rows built from each attempt's record, every cell looked at
// the slow way: what the fast path must write byte for byte.
QByteArray reference_csv(const QString& folder, const QString& key) {
  std::vector<AttemptRecord> records;
  for_each_event(folder, 0, [&](const std::optional<JournalEvent>& e) {
    if (e && e->type == QStringLiteral("attempt")) records.push_back(e->attempt);
  });
  return results_csv_of(records, key);
}

}  // namespace

// One pass for what a start needs and for the table's new rows, on a short
// journal and on one long enough that the table is made on a second thread.
TEST_F(JournalIndexTest, ACatchUpFindsWhatTheSeparateReadsFindInOnePass) {
  const QString key = QStringLiteral("sk-test-secret-key-1234567890");
  for (const int attempts : {200, 60000}) {
    SCOPED_TRACE(attempts);
    TempDir dir;
    QByteArray journal = history_lines().join();
    for (int i = 1; i <= attempts; ++i) journal += awkward_attempt(i, key);
    if (attempts > 1000) {
      ASSERT_GT(journal.size(), 16 << 20) << "long enough for the second thread";
    }
    write(dir.file(kJournalFileName), journal);

    TempDir fresh;
    write(fresh.file(kJournalFileName), journal);
    const QString expected = describe(read_journal(fresh.path()));
    const JournalCatchUp read = catch_up_journal(dir.path(), key);
    EXPECT_EQ(read.csv_error, QString());
    EXPECT_EQ(describe(read.summary), expected);
    const QByteArray table = TempDir::read(dir.file(kResultsFileName));
    EXPECT_EQ(table, reference_csv(dir.path(), key));
    EXPECT_FALSE(table.contains(key.toUtf8())) << "the key is masked in every cell";

    // The reader's index ahead of the table's: each reads on from its own
    // place, and what a whole read finds is still what both say.
    const QByteArray more = awkward_attempt(attempts + 1, key) + awkward_attempt(attempts + 2, key);
    write(dir.file(kJournalFileName), more, true);
    read_journal(dir.path());
    write(dir.file(kJournalFileName), awkward_attempt(attempts + 3, key), true);
    write(fresh.file(kJournalFileName), more + awkward_attempt(attempts + 3, key), true);
    QFile::remove(fresh.file(kJournalIndexFileName));
    EXPECT_EQ(describe(catch_up_journal(dir.path(), key).summary),
              describe(read_journal(fresh.path())));
    EXPECT_EQ(TempDir::read(dir.file(kResultsFileName)), reference_csv(dir.path(), key));
  }
}

namespace {

// A run of older versions' lines (no mode or model of their own), some
// fetching tasks, a few left open: the last run of the journal it ends.
QByteArray older_run(const QString& run, int jobs, const QByteArray& between = {}) {
  const std::string r = run.toStdString();
  const std::string now = journal_time(QDateTime::currentDateTime().addSecs(-600)).toStdString();
  std::string out = Json{{"type", "run"},      {"run", r},      {"kind", "batch"},
                         {"mode", "视频生成"}, {"model", "mC"}, {"base_url", "http://c"},
                         {"jobs", jobs},       {"count", 1}}
                        .dump() +
                    "\n" + between.toStdString();
  for (int j = 1; j <= jobs; ++j) {
    const Json inputs = {{"prompt", "旧版本的第 " + std::to_string(j) + " 条"}};
    out += Json{{"type", "start"}, {"run", r},    {"job", j},
                {"rep", 1},        {"time", now}, {"inputs", inputs}}
               .dump() +
           "\n";
    const std::string task = "cgt-" + r + "-" + std::to_string(j);
    if (j % 3 == 0) {
      out += Json{{"type", "task"}, {"run", r},        {"job", j},
                  {"rep", 1},       {"task_id", task}, {"time", now}}
                 .dump() +
             "\n";
    }
    if (j % 30 == 0) continue;  // still open
    Json a = {{"type", "attempt"},
              {"run", r},
              {"job", j},
              {"rep", 1},
              {"inputs", inputs},
              {"state", j % 7 == 0 ? "failed" : "succeeded"},
              {"files", Json::array({"v" + std::to_string(j) + ".mp4"})}};
    if (j % 3 == 0) a["task_id"] = task;
    out += a.dump() + "\n";
  }
  return QByteArray::fromStdString(out);
}

}  // namespace

// A history long enough to be read on several threads (and its table made
// on another) finds what the same history finds read in pieces short enough
// to be read on one, each piece carried on from the index the last one left;
// its table is the one a single thread writes.
TEST_F(JournalIndexTest, ALongJournalReadOnSeveralThreadsFindsWhatItsPiecesFind) {
  const QString key = QStringLiteral("sk-test-secret-key-1234567890");
  QByteArray journal = history_lines().join();
  for (int i = 1; i <= 30000; ++i) journal += awkward_attempt(i, key);
  // The run's line a few batches before its attempts.
  QByteArray between;
  for (int i = 30001; i <= 40000; ++i) between += awkward_attempt(i, key);
  journal += older_run(QStringLiteral("C"), 3000, between);
  for (int i = 40001; i <= 60000; ++i) journal += awkward_attempt(i, key);
  journal += older_run(QStringLiteral("D"), 600);
  ASSERT_GT(journal.size(), 18 << 20) << "long enough for several threads";

  TempDir whole;
  write(whole.file(kJournalFileName), journal);
  const JournalCatchUp at_once = catch_up_journal(whole.path(), key);
  EXPECT_EQ(at_once.csv_error, QString());

  TempDir pieces;
  JournalCatchUp last;
  qsizetype at = 0;
  int count = 0;
  while (at < journal.size()) {
    qsizetype end = std::min(journal.size(), at + (6 << 20));
    if (end < journal.size()) end = journal.lastIndexOf('\n', end - 1) + 1;
    write(pieces.file(kJournalFileName), journal.mid(at, end - at), true);
    last = catch_up_journal(pieces.path(), key);
    at = end;
    ++count;
  }
  ASSERT_GT(count, 3);
  const QString summary = describe(at_once.summary);
  EXPECT_EQ(summary, describe(last.summary));
  EXPECT_TRUE(summary.contains(QStringLiteral("cgt-D-30"))) << "an open task of the last run";
  EXPECT_GT(at_once.summary.retry.size(), 10u) << "the last run's failures";
  // The table as one thread writes it whole (pieces would each miss the
  // runs read before them that older lines take their mode and model from).
  TempDir one;
  write(one.file(kJournalFileName), journal);
  write_results_csv(one.path(), key);
  const QByteArray table = TempDir::read(whole.file(kResultsFileName));
  EXPECT_EQ(table, TempDir::read(one.file(kResultsFileName)));
  EXPECT_TRUE(table.contains("v1.mp4,视频生成,mC,旧版本的第 1 条,"))
      << "the older lines' rows, with their run's mode and model";
  EXPECT_FALSE(table.contains(key.toUtf8())) << "the key is masked in every cell";
}

// Batches read on several threads are the lines one thread reads, in order,
// whatever the lines are; a reader that gives up or fails ends the read.
TEST_F(JournalIndexTest, BatchesReadOnSeveralThreadsAreTheLinesInOrder) {
  QByteArray bytes;
  for (int i = 0; bytes.size() < (20 << 20) + qsizetype{kJournalLineMaxBytes}; ++i) {
    bytes += R"({"type":"attempt","run":"A","job":)" + QByteArray::number(i + 1) +
             R"(,"rep":1,"state":"succeeded","inputs":{"prompt":"第\"行\u0020)" +
             QByteArray(i % 300, 'x') + "\"}}\n";
    if (i % 997 == 0) bytes += "\n";                               // blank
    if (i % 1499 == 0) bytes += "not json at all\n";               // no line of ours
    if (i % 20011 == 0) bytes += QByteArray(3 << 19, 'y') + "\n";  // long, and no line of ours
    if (i == 7000)  // a line of ours but for its length: too long to be one
      bytes += R"({"type":"end","run":")" + QByteArray(kJournalLineMaxBytes, 'z') + "\"}\n";
    if (i % 1777 == 0)
      bytes += R"({"type":"end","run":"A"})"
               "\n";  // another kind
  }
  bytes += R"({"type":"attempt","run":"torn)";  // cut off at the end
  write(journal(), bytes);

  struct Seen {
    qint64 offset;
    std::string line, type;
    bool fields;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> one;
  const JournalRead read_one = for_each_line_of(out.path(), 0, [&](const JournalLine& l) {
    one.push_back({l.offset, std::string(l.line), std::string(l.type.raw), l.fields != nullptr});
  });

  // Each line as its batch's work saw it, kept with the batch.
  class Record : public JournalBatchWork {
   public:
    void line(const JournalLine& l) override {
      seen_.push_back(
          {l.offset, std::string(l.line), std::string(l.type.raw), l.fields != nullptr});
    }
    void done(JournalBatch& b) override { b.prepared = std::move(seen_); }

   private:
    std::vector<Seen> seen_;
  };
  auto make = [](const JournalBatch&) -> std::unique_ptr<JournalBatchWork> {
    return std::make_unique<Record>();
  };
  std::vector<Seen> many;
  size_t batches = 0;
  const JournalRead read_many = for_each_batch_of(
      out.path(), 0,
      [&](std::shared_ptr<const JournalBatch> b) {
        ++batches;
        const auto& seen = std::any_cast<const std::vector<Seen>&>(b->prepared);
        ASSERT_EQ(seen.size(), b->lines.size());
        for (size_t i = 0; i < seen.size(); ++i) {
          EXPECT_EQ(b->lines[i].offset, seen[i].offset);
          EXPECT_EQ(b->lines[i].line, seen[i].line) << "a line's text stays with its batch";
        }
        many.insert(many.end(), seen.begin(), seen.end());
      },
      nullptr, make);
  EXPECT_GT(batches, 10u);
  ASSERT_EQ(many.size(), one.size());
  EXPECT_TRUE(many == one);
  EXPECT_EQ(read_many.end, read_one.end);
  EXPECT_TRUE(read_many.torn_tail);
  EXPECT_EQ(read_many.torn_tail, read_one.torn_tail);
  EXPECT_EQ(std::count_if(one.begin(), one.end(), [](const Seen& s) { return !s.fields; }),
            std::count_if(one.begin(), one.end(),
                          [](const Seen& s) { return s.line.empty() || s.line[0] != '{'; }))
      << "the broken, the foreign and the overlong lines have no fields";

  // Given up an eighth of the way: no batch after that, and the read ends
  // just past the last line handed over (where reading on must start).
  std::atomic_bool cancel = false;
  size_t taken = 0;
  qint64 last_end = -1;
  const JournalRead stopped = for_each_batch_of(
      out.path(), 0,
      [&](std::shared_ptr<const JournalBatch> b) {
        taken += b->lines.size();
        last_end = b->end;
        if (taken >= many.size() / 8) cancel = true;
      },
      &cancel, make);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_LT(taken, many.size() / 4);
  EXPECT_EQ(stopped.end, last_end);
  ASSERT_LT(taken, one.size());
  EXPECT_GE(one[taken].offset, last_end);
  EXPECT_LT(one[taken - 1].offset, last_end);

  // A reader that throws ends the read with what it threw.
  int calls = 0;
  EXPECT_THROW(for_each_batch_of(
                   out.path(), 0,
                   [&](std::shared_ptr<const JournalBatch>) {
                     if (++calls == 2) throw std::runtime_error("reader failed");
                   },
                   nullptr, make),
               std::runtime_error);
  EXPECT_EQ(calls, 2);
}

namespace {

QByteArray line_of(const Json& j) {
  return QByteArray::fromStdString(j.dump()) + '\n';
}

QByteArray attempt_of(int job, const std::string& state, const std::string& prompt) {
  return line_of({{"type", "attempt"},
                  {"run", "R"},
                  {"mode", "图片生成"},
                  {"model", "m"},
                  {"job", job},
                  {"rep", 1},
                  {"inputs", {{"prompt", prompt}, {"size", "2K"}}},
                  {"state", state},
                  {"files", Json::array({"r_" + std::to_string(job) + ".png"})},
                  {"error", state == "failed" ? "HTTP 500" : ""},
                  {"end", "2026-12-31T10:00:00+08:00"}});
}

}  // namespace

// Lines of any length the program writes are read back by every reader: the
// results table, the gallery (from the journal's start and from its end) and
// the retry. Lines that are none of ours (a kind without the fields it is
// always written with, bytes that are not UTF-8) are passed by all of them
// alike and counted as skipped, on a journal read on one thread and on one
// long enough to be read on several.
TEST_F(JournalIndexTest, EveryReaderTakesTheLongLinesAndPassesByTheBrokenOnes) {
  const std::string long_prompt = QString(1 << 19, u'长').toStdString();  // 1.5 MiB
  ASSERT_EQ(long_prompt.size(), size_t{3} << 19);
  // A line one byte over a mebibyte, as the readers once refused.
  const QByteArray bare = attempt_of(2, "failed", std::string());
  const std::string just_over(size_t{(1 << 20) + 1} - static_cast<size_t>(bare.size() - 1), 'a');
  const QByteArray over_old_cap = attempt_of(2, "failed", just_over);
  ASSERT_EQ(over_old_cap.size() - 1, (1 << 20) + 1);

  const QList<QByteArray> broken = {
      R"({"type":"attempt"})"
      "\n",
      R"({"type":"attempt","run":"R"})"
      "\n",
      R"({"type":"attempt","run":"R","job":4,"rep":1,"inputs":{"prompt":"无状态"}})"
      "\n",
      R"({"type":"attempt","run":"R","job":0,"rep":1,"state":"failed","files":["r_0.png"]})"
      "\n",
      R"({"type":"attempt","run":"","job":5,"rep":1,"state":"failed","files":["r_5.png"]})"
      "\n",
      R"({"type":"start"})"
      "\n",
      R"({"type":"task","run":"R","job":6,"rep":1,"time":"2026-12-31T10:00:00+08:00"})"
      "\n",
      R"({"type":"run"})"
      "\n",
      // Not UTF-8: a stray byte, a surrogate, an overlong slash, a sequence cut short.
      "{\"type\":\"attempt\",\"run\":\"R\",\"job\":7,\"rep\":1,\"state\":\"failed\","
      "\"inputs\":{\"prompt\":\"\xff\xfe坏\"},\"files\":[\"r_7.png\"]}\n",
      "{\"type\":\"attempt\",\"run\":\"R\",\"job\":8,\"rep\":1,\"state\":\"failed\","
      "\"inputs\":{\"prompt\":\"\xed\xa0\x80\"},\"files\":[\"r_8.png\"]}\n",
      "{\"type\":\"attempt\",\"run\":\"R\xc0\xaf\",\"job\":9,\"rep\":1,\"state\":\"failed\"}\n",
      "{\"type\":\"attempt\",\"run\":\"R\",\"job\":10,\"rep\":1,\"state\":\"failed\","
      "\"inputs\":{\"prompt\":\"\xe4\xb8\"},\"files\":[\"r_10.png\"]}\n",
  };
  const QByteArray run_line =
      R"({"type":"run","run":"R","kind":"batch","mode":"图片生成","model":"m","base_url":"http://h","jobs":3,"count":1})"
      "\n";
  QByteArray last_run = run_line + attempt_of(1, "failed", long_prompt) + broken.mid(0, 6).join() +
                        over_old_cap + broken.mid(6).join() + attempt_of(3, "succeeded", "短");

  for (const bool long_path : {false, true}) {
    SCOPED_TRACE(long_path ? "read on several threads" : "read on one");
    QByteArray journal;
    qsizetype filler = 0;
    if (long_path) {
      journal +=
          R"({"type":"run","run":"F","kind":"batch","mode":"图片生成","model":"m","base_url":"http://h","jobs":1,"count":1})"
          "\n";
      while (journal.size() < (kJournalParallelBytes + (1 << 20))) {
        ++filler;
        journal += line_of({{"type", "attempt"},
                            {"run", "F"},
                            {"mode", "图片生成"},
                            {"model", "m"},
                            {"job", filler},
                            {"rep", 1},
                            {"inputs", {{"prompt", "此前的第 " + std::to_string(filler) + " 张"}}},
                            {"state", "succeeded"},
                            {"files", Json::array({"f_" + std::to_string(filler) + ".png"})},
                            {"error", std::string(200, ' ')}});
      }
    }
    journal += last_run;
    TempDir dir;
    write(dir.file(kJournalFileName), journal);

    // What a start needs, the table's rows and the index in one pass.
    const JournalCatchUp read = catch_up_journal(dir.path(), QString());
    EXPECT_EQ(read.csv_error, QString());
    const JournalSummary& s = read.summary;
    EXPECT_EQ(s.skipped_lines, broken.size()) << "each broken line counted, once";
    ASSERT_TRUE(s.last_run.has_value());
    EXPECT_EQ(s.last_run->run, "R");
    ASSERT_EQ(s.retry.size(), 2u) << describe(s).left(2000).toStdString();
    EXPECT_EQ(s.retry[0].job, 1);
    EXPECT_EQ(s.retry[0].inputs.prompt.toStdString(), long_prompt);
    EXPECT_EQ(s.retry[1].job, 2);
    EXPECT_EQ(s.retry[1].inputs.prompt.toStdString(), just_over);
    TempDir again;
    write(again.file(kJournalFileName), journal);
    EXPECT_EQ(describe(read_journal(again.path())), describe(s)) << "a read on its own";

    // The table: the long lines' rows with their whole prompts, no row of a broken line.
    const QByteArray table = TempDir::read(dir.file(kResultsFileName));
    EXPECT_EQ(table.count("\r\n"), 1 + filler + 3);
    // A row's first cells, then its prompt whole (found without a search for a mebibyte of "a").
    auto row_with = [&](const QByteArray& head, const std::string& prompt) {
      const qsizetype at = table.indexOf(head);
      return at >= 0 && table.mid(at + head.size(), static_cast<qsizetype>(prompt.size()) + 1) ==
                            QByteArray::fromStdString(prompt) + ',';
    };
    EXPECT_TRUE(row_with("r_1.png,图片生成,m,", long_prompt));
    EXPECT_TRUE(row_with("r_2.png,图片生成,m,", just_over));
    EXPECT_TRUE(row_with("r_3.png,图片生成,m,", "短"));
    for (const char* name : {"r_0.png", "r_5.png", "r_7.png", "r_8.png", "r_10.png", "无状态"})
      EXPECT_FALSE(table.contains(name)) << name;
    // Written whole line by line, and made from each line's record, it is the same table.
    write_results_csv(again.path(), QString());
    EXPECT_TRUE(TempDir::read(again.file(kResultsFileName)) == table);
    EXPECT_TRUE(reference_csv(again.path(), QString()) == table);

    // The gallery, from the journal's start and from its end.
    for (const bool from_end : {false, true}) {
      SCOPED_TRACE(from_end ? "the gallery's first page, from the end" : "the gallery, whole");
      ResultsHistoryReader gallery(dir.path(), size_t{1} << 20);
      gallery.partial_from_bytes = from_end ? 0 : std::numeric_limits<qint64>::max();
      const ResultsHistoryReader::Step step = gallery.read_more();
      EXPECT_EQ(step.error, QString());
      EXPECT_EQ(step.partial, from_end);
      std::vector<const ResultEntry*> of_r;
      for (const ResultEntry& e : step.entries) {
        if (e.run == QStringLiteral("R")) of_r.push_back(&e);
      }
      EXPECT_EQ(step.entries.size() - of_r.size(),
                from_end ? std::min<size_t>(filler, ResultsHistoryReader::kFirstPage - 3)
                         : static_cast<size_t>(filler));
      ASSERT_EQ(of_r.size(), 3u);
      EXPECT_EQ(of_r[0]->job, 1);
      EXPECT_EQ(of_r[0]->inputs.prompt.toStdString(), long_prompt);
      EXPECT_EQ(of_r[1]->job, 2);
      EXPECT_EQ(of_r[1]->inputs.prompt.toStdString(), just_over);
      EXPECT_EQ(of_r[2]->job, 3);
      EXPECT_EQ(of_r[2]->base_url, "http://h");
    }
  }
}
