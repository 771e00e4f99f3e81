// The run journal of an output folder: one JSON line per event, appended and
// never rewritten, so that every result can be traced to what made it, video
// tasks the service has billed can be fetched after a crash, and the
// attempts that failed can be run again. Beside it, a CSV of the finished
// attempts for spreadsheets.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <any>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.h"
#include "client/json_scan.h"
#include "engine/records/journal_fields.h"
#include "engine/records/usage.h"

namespace lumitrel {

inline const QString kJournalFileName = QStringLiteral("lumitrel-journal.jsonl");
inline const QString kResultsFileName = QStringLiteral("lumitrel-results.csv");
// What the journal held up to a point, so that reading it again starts there
// and a run costs what it adds, not what the folder has seen.
inline const QString kJournalIndexFileName = QStringLiteral("lumitrel-journal-index.json");

// The longest line the readers take for one of the program's own. The writer
// stays far below it (prompts longer than kMaxPromptChars are refused before
// they are sent, an attempt's texts together are bounded, the service's texts
// are cut to kJournalTextChars) and never writes a longer line; a longer one
// is a file planted in the folder, and this is what it can make a reader hold.
inline constexpr size_t kJournalLineMaxBytes = size_t{16} << 20;
// The service's own texts in an attempt's line (its error, its rewritten
// prompt) are cut to this many characters.
inline constexpr qsizetype kJournalTextChars = 65536;

// The service keeps a video task's result, and an image's result link, this long.
inline constexpr qint64 kTaskKeptSeconds = 24 * 3600;

// Where a video attempt stands in a story of chained shots.
struct StoryPlace {
  QString story;  // the story's name; empty: the attempt is no shot of one
  int shot = 0;   // its place in the story: 1, 2, …
  int takes = 1;  // takes made of the shot
  int pick = 0;   // the take the story goes on from, as the table names it; 0: none named
  // How the shot opens: "previous_last_frame" (the previous shot's last
  // frame), "keyframe" (an image made first from `keyframe`), or empty (its
  // own images, or none).
  QString opening;
  QString keyframe;  // the keyframe's prompt
  // The shots its table gives the story; 0: not known (older journals). A
  // story is joined only once every one of them has its take.
  int shots = 0;
  bool operator==(const StoryPlace&) const = default;
};
inline const QString kOpeningPrevious = QStringLiteral("previous_last_frame");
inline const QString kOpeningKeyframe = QStringLiteral("keyframe");

// Where an attempt stands in a comparison: its cell and the cell's value on each axis.
struct GridPlace {
  int cell = 0;        // 1, 2, …; 0: the attempt is no cell of one
  QStringList labels;  // "model=seedream-4-5-251128", "颜色=红": one an axis, in the axes' order
  QString model;       // the cell's model (a comparison may span models)
  bool operator==(const GridPlace&) const = default;
};

// Everything an attempt sends besides the key: its job's inputs and the
// settings of its mode as they stood when it began.
struct AttemptInputs {
  QString prompt;
  QString source;  // the edit source or the video's first frame; empty for none
  QString mask;
  QString negative_prompt;
  QString size;
  double strength = 0;                  // edit
  double guidance_scale = 0;            // image generation
  QString ratio, resolution, duration;  // video
  bool audio = false;                   // video: "generate_audio" sent
  // Video of the offline tier: the seconds the service may keep the task
  // before it expires (0: the online tier).
  qint64 flex_expires_after = 0;
  int max_images = 0;  // image generation: a group of at most this many; 0: none
  bool watermark = false;
  QString extra_json;  // the advanced JSON as typed
  std::optional<qint64> seed;
  // A row of a task table: its images (references; a video's with their
  // roles), its file name stem, and where it came from.
  QStringList images, roles;
  QString name, table;
  int table_row = 0;
  // Images of the newer models ("" / false: not asked for).
  QString output_format;     // "png" or "jpeg"
  bool transparent = false;  // "background": "transparent"
  QString optimize_mode;     // "optimize_prompt_options.mode"
  bool web_search = false;   // the "web_search" tool
  // Videos: what the references are for, drafts and their finals, priority.
  QString task_type;   // "omni_reference_task_type": "reference", "edit", "extend"
  bool draft = false;  // a 480p draft, finished later from its task id
  QString draft_task;  // set: the final made from this draft's task
  int priority = -1;   // 0–9; -1: not sent
  StoryPlace story;    // a shot of a story
  // A prompt filled from a template: the template, and each slot's value.
  QString prompt_template;
  QStringList template_values;  // "颜色=红"
  GridPlace grid;               // a cell of a comparison

  Json to_json(const QString& mode) const;
  static AttemptInputs from_json(const Json& value);
  // The same from an object's JSON text; empty inputs when it is not one.
  static AttemptInputs from_text(std::string_view text);
};

// Attempt states as the journal names them.
namespace attempt_state {
inline const QString kSucceeded = QStringLiteral("succeeded");
inline const QString kFailed = QStringLiteral("failed");
inline const QString kStopped = QStringLiteral("stopped");
inline const QString kAbandoned = QStringLiteral("abandoned");
// A creation was sent and no answer told whether it was made (and billed).
inline const QString kUnknown = QStringLiteral("unknown");
}  // namespace attempt_state
// A state as people read it ("成功", "失败", "已停止", "已放弃"); one of no
// known name as it stands.
QString attempt_state_name(const QString& state);

// Masks the key out of every string of a JSON value.
void mask_json_strings(Json& value, const QString& key);

// Time as the journal writes it: local, with its offset, to the second.
QString journal_time(const QDateTime& time);
QString new_run_id();

// Appends lines to the journal of one folder, from any thread. A journal that
// cannot be written never stops a run: the failure is kept for one log line
// and later lines are dropped.
class JournalWriter {
 public:
  // `key` is masked out of every string written.
  JournalWriter(QString folder, QString key);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // `durable`: on disk before returning (a created video task is billed).
  void append(Json line, bool durable = false);
  // The first failure's message, once; empty after that or when none.
  QString take_failure();

 private:
  QString folder_, key_;
  std::mutex m_;
  int fd_ = -1;
  bool failed_ = false;
  QString failure_;
};

// A video task whose result was never fetched.
struct PendingTask {
  QString task_id, run, mode, model, base_url;
  int job = 0, jobs = 0;
  qint64 rep = 0, count = 0;
  QDateTime created;
  AttemptInputs inputs;  // what the attempt that created it sent (prompt, source, choices)
};

// An attempt of the last run that did not succeed.
struct RetryItem {
  int job = 0;
  qint64 rep = 0;
  AttemptInputs inputs;
  QString task_id;  // set: a created task to fetch, not to create again
  // Set: a creation sent then (seconds since 1970) whose outcome is unknown,
  // to be looked for on the service before anything is created again.
  qint64 sent_at = 0;
  QString marker = {};
  // Set: image result links the service still keeps, to download again
  // instead of paying for new images.
  QString result_id;
  QStringList result_urls;
};

// Image result links an attempt was answered with and did not save, while
// the service still keeps them.
struct KeptResult {
  QString result_id, run, mode, model, base_url;
  int job = 0, jobs = 0;
  qint64 rep = 0, count = 0;
  QStringList urls;
  QDateTime created, expires;
  AttemptInputs inputs;  // what the attempt sent (its seed names the files)
};

// A run as its journal line names it.
struct JournalRun {
  QString run, mode, model, base_url;
  int jobs = 0;
  qint64 count = 1;
  Json settings = Json::object();  // the mode's settings at its start (batch runs)
};

// A shot of a story that the last run (with its retries) made: a take, or
// the final made from the take chosen when takes were drafts.
struct StoryTake {
  QString story;
  int shot = 0, take = 0;
  QString file, last_frame, task_id;  // file names in the folder
  bool picked = false;                // the take its story went on from
  AttemptInputs inputs;               // what made it (its seed; the image it opened on)
};
// The take a shot's story goes on from, chosen (by the table, the user or the first success).
Json pick_event(const QString& run, const QString& story, int shot, int take);
// A result starred (`on`) or unstarred in the gallery; the newest line for an
// attempt holds.
Json favourite_event(const QString& run, int job, qint64 rep, bool on);
Json removed_event(const QString& run, int job, qint64 rep);

// A story joined into its video.
Json story_event(const QString& run, const QString& story, const QString& file,
                 const QStringList& shots);

struct JournalSummary {
  std::vector<PendingTask> recoverable;  // created within the last 24 hours
  std::vector<PendingTask> lost;         // older: the service no longer has them
  // The last run that sent requests (a recovery is not one), and what of it to run again.
  std::optional<JournalRun> last_run;
  std::vector<RetryItem> retry;
  std::vector<StoryTake> story_takes;    // what a retry of a story goes on from
  std::vector<KeptResult> kept_results;  // unsaved image results still on the service
  // Every task the last run created and every task not yet fetched.
  std::set<QString> known_tasks;
  std::set<QString> joined_stories;  // stories the last run (with its retries) joined
  qint64 skipped_lines = 0;          // torn or of unknown shape
};

// The output folder a form names, "./output" when it names none.
QString output_folder(const QString& typed);

// "发现 N 个未取回的视频任务" for the folder's journal (and the image results
// whose links are still kept), or empty when there is nothing to fetch; a
// journal that cannot be read gives its error instead. With `csv_key`, the
// results table is brought up to date in the same pass (see
// catch_up_journal), its failure, if any, in `csv_error`.
QString pending_tasks_message(const QString& folder, qint64* count = nullptr,
                              const std::atomic_bool* cancel = nullptr,
                              const QString* csv_key = nullptr, QString* csv_error = nullptr);

// The journal's lines as the program writes them; the reader below reads
// the same names.
struct AttemptRecord {
  QString run, mode, model;
  int job = 0;
  qint64 rep = 0;
  AttemptInputs inputs;
  QString state, error, start, end;
  QStringList files;  // every result file's path; the first is the attempt's file
  QString task_id, task_status;
  Usage usage;                // as the service reported it
  std::optional<Price> cost;  // estimated from the price table; none: no price known
  QString revised_prompt;     // the prompt as the service rewrote it, when it says
  QString last_frame;         // a story shot's last frame, saved beside its video
  // A take an earlier run made, recorded again so that this run's retries
  // go on from it; the results table and the gallery list it once, from then.
  bool reused = false;
  // What the price table made of the attempt's choices before it was sent;
  // `cost` is what the service then billed, at the same prices.
  std::optional<Price> estimate = {};
  // State "unknown": when its creation was sent (seconds since 1970), and its mark.
  qint64 sent_at = 0;
  QString marker = {};
  QString result_id = {};  // the image result links it was answered with (see result_event)
};

// One attempt of one run: its run id, job and repetition.
using AttemptKey = std::tuple<QString, int, qint64>;
inline AttemptKey attempt_key(const AttemptRecord& a) {
  return {a.run, a.job, a.rep};
}
Json run_event(const JournalRun& run, const QString& kind, qint64 lanes, qint64 attempts,
               const QString& retry_of, const std::optional<Json>& settings);
// What a run's end reports: its counts, what it used and what that cost.
struct RunSummary {
  QString run;
  qint64 succeeded = 0, failed = 0, stopped = 0;
  Usage usage;
  std::map<QString, double> cost;      // currency -> amount, estimated
  QStringList unpriced;                // models whose usage has no price
  std::map<QString, double> estimate;  // currency -> amount, as expected before sending
};
// The JSON line lumitrel-batch ends its attempt lines with ("type": "summary").
Json summary_event(const RunSummary& summary);
// A start line's inputs: every one of them (`whole`: inputs read back from
// the journal, or a table row's), else the prompt with its source and mask.
Json start_inputs(const AttemptInputs& in, const QString& mode, bool whole);
Json start_event(const QString& run, int job, qint64 rep, const Json& inputs,
                 const QString& task_id);
// `flex_expires_after` (seconds; 0: none) marks a task of the offline tier:
// it may be fetched until it expires and a day after.
// `marker`: the mark of a creation whose answer was lost, when the task was
// found for it later (in the service's list).
Json task_event(const QString& run, int job, qint64 rep, const QString& task_id,
                qint64 flex_expires_after = 0, const QString& marker = {});
Json attempt_event(const AttemptRecord& a);
// A paid creation about to be sent (`sent_at`: seconds since 1970), with the
// mark this client gave it.
Json send_event(const QString& run, int job, qint64 rep, const QString& model,
                const QString& marker, qint64 sent_at);
// An image answer's result links not yet saved, under an id of their own:
// written before they are downloaded, and again with those still unsaved
// (none: the service no longer has them). They expire kTaskKeptSeconds on.
Json result_event(const QString& run, int job, qint64 rep, const QString& result_id,
                  const QStringList& urls);
QString new_result_id();
// `state`: "completed", "stopped" or "abandoned"; `reason` (may be empty) says who stopped it.
// `stopped`: attempts a stop ended part way, apart from those that failed (a
// journal of an older version has no such count: its stops are among "failed").
Json end_event(const QString& run, const QString& state, qint64 succeeded, qint64 failed,
               qint64 stopped, const QString& reason);

// One line read back: what every kind has, and what its kind adds.
struct JournalEvent {
  QString type, run, time;  // "run", "start", "task", "attempt", "end", or a later kind
  journal_fields::LineKind line_kind = journal_fields::LineKind::Other;  // what `type` names
  int job = 0;
  qint64 rep = 0;
  QString task_id;
  qint64 flex_expires_after = 0;      // "task" lines of the offline tier
  QString result_id;                  // "result" and "attempt" lines
  QStringList urls;                   // "result" lines: the links still unsaved
  QString expires;                    // "result" lines: when the service drops them
  std::optional<std::string> inputs;  // "start" and "attempt" lines: the object's text
  std::optional<std::pair<QString, int>> story_pick;  // "pick" lines: the story and shot
  bool favourite = false;                             // "favourite" lines: starred or not
  qint64 sent_at = 0;                                 // "send" lines, and "unknown" attempts
  QString marker = {};
  QString story_name = {};  // "story" lines
  JournalRun run_info;      // "run" lines, with:
  QString kind, retry_of;
  AttemptRecord attempt;  // "attempt" lines
};
// Nothing for a line that is not a JSON object with a "type", or that lacks
// a field every line of its kind has (see journal_line).
std::optional<JournalEvent> parse_event(std::string_view line);
// How far a read of the journal got.
struct JournalRead {
  qint64 end = 0;          // just past the last complete line read
  bool torn_tail = false;  // bytes after it: a line being written, or cut off
  bool cancelled = false;
};
// Every complete line of the folder's journal from byte `from` (a line's
// start) on, in order; nothing for one torn, too long or of no known shape.
// A missing journal reads as empty. Throws ArkError when the file cannot be
// read. Stops between blocks once `cancel` is set.
JournalRead for_each_event(const QString& folder, qint64 from,
                           const std::function<void(const std::optional<JournalEvent>&)>& event,
                           const std::atomic_bool* cancel = nullptr);
// A line read in place, for readers that take a few of its fields: the
// fields are views of the line, valid while the callback runs.
struct JournalLine {
  qint64 offset = 0;      // where the line starts in the journal
  std::string_view line;  // its bytes
  // None: torn, too long, not UTF-8, not an object with a type, or without a
  // field its kind always has; every reader passes such a line by.
  const json_scan::Object* fields = nullptr;
  json_scan::Value type;  // a string: the line's "type", still escaped
  journal_fields::LineKind kind = journal_fields::LineKind::Other;  // what `type` names
  // Of that kind (and with the fields every line of it has).
  bool is(journal_fields::LineKind k) const { return fields && kind == k; }
};
JournalRead for_each_line_of(const QString& folder, qint64 from,
                             const std::function<void(const JournalLine&)>& line,
                             const std::atomic_bool* cancel = nullptr);
// Lines read together. Their fields were there for the batch's work alone
// (journal_line reads a line again); their text, in `bytes`, stays with it.
struct JournalBatch {
  std::string bytes;
  std::vector<JournalLine> lines;
  qint64 end = 0;     // just past its last line
  std::any prepared;  // what the batch's work made of it
};
// About this many bytes of lines a batch.
inline constexpr size_t kJournalBatchBytes = size_t{1} << 20;
// A remainder this long is read on one thread and parsed on others while the
// caller takes the batches before (a copied-in history of a million attempts
// is parsed at the speed of several cores, not one); below it, more threads
// cost more than they save.
inline constexpr qint64 kJournalParallelBytes = qint64{16} << 20;
// What is done with a batch where it is read in place: maybe on several
// threads at once, one batch each, while the batch is in that core's cache.
class JournalBatchWork {
 public:
  virtual ~JournalBatchWork() = default;
  // Each line in order, its fields valid during the call.
  virtual void line(const JournalLine& line) = 0;
  // The batch's lines all seen: what was made goes into `prepared`.
  virtual void done(JournalBatch& batch) = 0;
};
// The work for a batch whose bytes are read (its lines not yet).
using JournalBatchWorkMaker = std::function<std::unique_ptr<JournalBatchWork>(const JournalBatch&)>;
// The same lines as for_each_line_of, a batch at a time, each worked on by
// what `make` makes for it, then handed to `take` on the calling thread in
// order; a batch may be kept and handed to another thread. A long remainder
// (16 MiB and more) is read on one thread and worked on by several while
// `take` has the batches before.
JournalRead for_each_batch_of(const QString& folder, qint64 from,
                              const std::function<void(std::shared_ptr<const JournalBatch>)>& take,
                              const std::atomic_bool* cancel = nullptr,
                              const JournalBatchWorkMaker& make = {});
// The journal's complete lines from the last to the first, until `line`
// returns false; a line cut off at the end is no line, nor one too long. A
// missing journal reads as empty. Throws ArkError when it cannot be read.
// Stops between blocks once `cancel` is set.
void for_each_line_backwards(const QString& folder, const std::atomic_bool* cancel,
                             const std::function<bool(std::string_view)>& line);
// A line's bytes read in place into `fields`. A line of a known kind has
// what every line of that kind was written with: a run id ("run"), and also
// a job and repetition of 1 or more ("start", "attempt", "task",
// "favourite", "removed"), a state ("attempt"), a task id ("task"), a story's
// name and its shot or file ("pick", "story"); else it has no fields.
JournalLine journal_line(qint64 offset, std::string_view text, json_scan::Object& fields);
// The event of a line read in place (nothing when it has no "type").
std::optional<JournalEvent> event_of(const json_scan::Object& fields);
// A task status that ends a task without a result ("failed", "expired", …, "not_found").
bool is_failure_status(const QString& status);

// Reads the folder's journal; a missing one reads as empty. Throws ArkError
// when the file exists but cannot be read. Starts where the index beside the
// journal says it was read to, when the index still matches the journal, and
// leaves a new index when it read further. A read cancelled through `cancel`
// returns what it had.
JournalSummary read_journal(const QString& folder,
                            const QDateTime& now = QDateTime::currentDateTime(),
                            const std::atomic_bool* cancel = nullptr);
// read_journal and update_results_csv in one pass over what either has not
// read yet, under the journal's lock: what a start needs, the index and the
// table's new rows together. Throws ArkError when the journal cannot be
// read; a table that cannot be written is named in `csv_error`.
struct JournalCatchUp {
  JournalSummary summary;
  QString csv_error;
};
JournalCatchUp catch_up_journal(const QString& folder, const QString& key,
                                const QDateTime& now = QDateTime::currentDateTime(),
                                const std::atomic_bool* cancel = nullptr);
// One CSV cell: quoted when it holds a comma, quote or line break, and with
// a leading apostrophe when a spreadsheet would take it for a formula (it
// starts with =, +, -, @, a tab or a carriage return).
QString csv_cell(const QString& text);
bool csv_formula_like(const QString& text);
// Writes the CSV of every finished attempt in the folder's journal, replacing
// the old one atomically. Throws ArkError when it cannot.
void write_results_csv(const QString& folder, const QString& key);
// The same CSV (byte-order mark, header, rows) of the attempts given: what a
// gallery exports of the results chosen.
QByteArray results_csv_of(const std::vector<AttemptRecord>& attempts, const QString& key);
// Brings the CSV up to date with the journal: appends the rows of the
// attempts written since its last update, and writes it whole only when it
// is missing or is not the file last written. Throws ArkError when it cannot.
void update_results_csv(const QString& folder, const QString& key);

}  // namespace lumitrel
