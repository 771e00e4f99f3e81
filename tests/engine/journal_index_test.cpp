// The index beside the journal and the results table's append: reading on
// from where the last read ended finds what reading everything finds, a
// folder's history is read once, and a stale or planted index is ignored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <string>

#include "engine/records/journal.h"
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
