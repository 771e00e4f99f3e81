// The finished attempts of an output folder, as the results gallery shows
// them: read from the folder's journal, newest last, and kept up to date by
// reading on from where the last read ended.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "engine/inputs/task_table.h"
#include "engine/records/journal.h"
#include "engine/run/run_plan.h"

namespace lumitrel {

// One finished attempt with what made it.
// An attempt's record as the journal holds it (files: names inside the
// folder), with the kind and site of the run that made it.
struct ResultEntry : AttemptRecord {
  QString kind, base_url;
  bool favourite = false;  // starred in the gallery, as the journal last said
};

// A star put on or taken off an attempt, as the journal says it.
struct FavouriteMark {
  QString run;
  int job = 0;
  qint64 rep = 0;
  bool on = false;
};

// The newest attempts a gallery holds; older ones stay in the journal.
inline constexpr size_t kResultsHistoryMax = 50000;

// The journal's name for a result file made safe to open: a plain name inside
// `folder`, or empty when the journal's text names anything else.
QString result_file_path(const QString& folder, const QString& name);

// Reads a folder's journal in steps: the first read takes every attempt, each
// later one only the lines written since.
class ResultsHistoryReader {
 public:
  explicit ResultsHistoryReader(QString folder, size_t max_entries = kResultsHistoryMax)
      : folder_(std::move(folder)), max_(max_entries) {}

  struct Step {
    // The journal was replaced or cut since the last read: what was read
    // before no longer holds, `entries` is the whole history again.
    bool restarted = false;
    std::vector<ResultEntry> entries;       // oldest first
    qint64 left_out = 0;                    // older attempts beyond the cap, this step
    std::vector<FavouriteMark> favourites;  // stars of this step, for entries read before
    std::vector<AttemptKey> removed;        // trashed this step, entries read before
    // Attempts read before whose video a recovery fetched this step: they
    // replace the entry of the same run, job and take.
    std::vector<ResultEntry> updated;
    QString error;  // the journal could not be read
    // Only the newest results, read from the journal's end: the whole
    // history follows with the next step (which starts over).
    bool partial = false;
  };
  // Throws nothing. Stops between blocks once `cancel` is set; the next step
  // then reads that part again. The first step of a long journal is the
  // newest `first_page` results only, read backwards from its end, so that
  // they show at once whatever the history (`partial`).
  Step read_more(const std::atomic_bool* cancel = nullptr);
  size_t first_page = kFirstPage;
  // A journal shorter than this is read whole at once: as fast as its end alone.
  qint64 partial_from_bytes = qint64{8} << 20;
  static constexpr size_t kFirstPage = 600;
  // The newest run that made attempts (its id), as far as read.
  const QString& last_run() const { return last_run_; }
  const QString& folder() const { return folder_; }

 private:
  QString folder_;
  size_t max_;
  qint64 offset_ = 0;
  QByteArray check_;  // the journal's bytes before offset_, as last read
  std::map<QString, JournalRun> runs_;
  std::map<QString, QString> kinds_;
  std::map<AttemptKey, bool> favourites_;
  std::set<AttemptKey> removed_;
  // Video tasks of attempts not yet succeeded -> their attempt, so that the
  // video a recovery fetches shows as that attempt's item.
  std::map<QString, AttemptKey> tasks_;
  QString last_run_;
  bool newest_shown_ = false;  // the first step of a long journal was its end

  Step read_newest(const std::atomic_bool* cancel);
};

// "重试所选" (`rerun` false): the failed and stopped attempts among `picked`
// again, with their recorded inputs and fresh seeds, as a retry of their run.
// "用相同设置再生成" (`rerun` true): one attempt per picked item with its recorded
// inputs and seed, as a new run. Attempts go to `site` only when they were made there.
PlannedRequest selection_request(const std::vector<ResultEntry>& picked, const QString& site,
                                 bool rerun);

// The service makes a draft's final from its task id for this long.
inline constexpr qint64 kDraftKeptSeconds = 7 * 24 * 3600;
// How far a recorded time may be ahead of the clock and still be taken as
// written by it (the clock set back a little since).
inline constexpr qint64 kClockDriftSeconds = 10 * 60;

// "草稿成片" / --finish-drafts: a final for each draft among `entries` (the
// folder's attempts, oldest first) that succeeded within the last 7 days at
// `now` and has no final yet, made from its task id at `resolution` (empty:
// the model's own choice). Only drafts made on `site`; one recorded as ended
// later than `now` (beyond kClockDriftSeconds) is not taken, and is said.
PlannedRequest finish_drafts_request(const std::vector<ResultEntry>& entries, const QString& site,
                                     const QString& resolution, const QDateTime& now);

// "导出任务表": the jobs of one run's attempts (`entries`, of that run) as
// table lines, in job order, each with the inputs its attempts were sent
// with and its count; a seed only where every repetition sent the same.
std::vector<TableLine> table_lines(const std::vector<ResultEntry>& entries);

}  // namespace lumitrel
