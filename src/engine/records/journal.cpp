/*
 * Writes and reads the journal of a results folder, a file with one JSON object to a line. The
 * *_event builders turn the program's records into Json, and the writer masks the key and appends
 * the line under a mutex. Readers cut the file at its line breaks, scan each object in place and
 * hand on events, lines or batches; long stretches go through a pipeline of one reading thread and
 * several parsers, and a separate reader walks from the end. The end offset a forward read returns
 * is a line's start, so it can be the `from` of the next read.
 */
#include "engine/records/journal.h"
#include "catalogue/tx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/json_scan.h"
#include "client/json_util.h"
#include "client/key_mask.h"
#include "client/local_clock.h"
#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/records/journal_fields.h"

namespace lumitrel {

using namespace journal_fields;

namespace {

// A line longer than this is not one the program wrote.
constexpr size_t kMaxLineBytes = kJournalLineMaxBytes;

// Calls `line` with every complete line of a regular file from byte `from`
// (a line's start) on, in order. What follows the last line break is left
// unread: a line still being written, or one cut off by a crash (which the
// next line written completes, see JournalWriter::append).
// The journal open for reading, closed with this: no file (fd < 0) when
// there is none. Throws ArkError when it cannot be read or is no regular file.
class JournalFile {
 public:
  // O_NONBLOCK keeps the open from waiting for a writer when a FIFO lies in the journal's place;
  // the check of the file type then refuses it. A missing file is an ordinary case and leaves fd
  // at -1, which callers must test.
  explicit JournalFile(const QString& path) : path_(path) {
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) return;
      fail();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
      throw ArkError(tx("无法读取运行记录：%1（不是普通文件）").arg(path), ErrorKind::Io);
    // Taken once, at opening: the backward reader starts from here and so does not see lines
    // appended later.
    size = st.st_size;
  }
  ~JournalFile() {
    if (fd >= 0) ::close(fd);
  }
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;
  // Throws the reason of the last call that failed.
  [[noreturn]] void fail() const {
    // Reads errno, so it has to be called straight after the failing call, before another one can
    // change it.
    throw ArkError(tx("无法读取运行记录：%1（%2）").arg(path_, io_failure_reason(errno)),
                   ErrorKind::Io);
  }

  int fd = -1;
  qint64 size = 0;

 private:
  QString path_;
};

// The callback gets the line's offset, its text, whether it is too long, and the offset of the
// next line. A line that is too long comes with empty text, so the reader can still count it. The
// text is a view of the block or of `pending` and holds during the call only; whoever keeps it
// must copy it.
template <class F>
JournalRead for_each_line(const QString& path, qint64 from, const std::atomic_bool* cancel,
                          F&& line) {
  // Without a journal the read ends where it began, with nothing torn and nothing cancelled.
  JournalRead read{from, false, false};
  const JournalFile file(path);
  if (file.fd < 0) return read;
  const int fd = file.fd;
  if (from > 0 && ::lseek(fd, from, SEEK_SET) != from) file.fail();
  // Lines whole inside a block are read where they lie; only one that
  // straddles two blocks is gathered.
  std::string pending;
  std::vector<char> buffer(size_t{1} << 20);
  bool overlong = false;
  qint64 at = from;  // the offset of buffer[0]
  while (true) {
    // Looked at once a block, not once a line: the lines of a block already read are still
    // delivered. read.end then lies behind the last of them, so a later read can go on from there.
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      read.cancelled = true;
      return read;
    }
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal interrupted the call before it read anything; the same read is tried again.
      if (errno == EINTR) continue;
      file.fail();
    }
    if (got == 0) break;
    const char* p = buffer.data();
    const char* end = p + got;
    while (p < end) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* stop = nl ? nl : end;
      const qint64 line_at = read.end;
      // With a block that starts at offset 1000 and a line break at index 24 in it, the next line
      // starts at 1025.
      const qint64 next = nl ? at + (nl + 1 - buffer.data()) : -1;  // where the line after starts
      if (nl && pending.empty() && !overlong) {
        const auto n = static_cast<size_t>(stop - p);
        if (n > kMaxLineBytes) {
          line(line_at, std::string_view(), true, next);
        } else {
          line(line_at, std::string_view(p, n), false, next);
        }
      } else {
        // Past the limit the rest of the line is dropped as it arrives, so a huge line cannot fill
        // the memory. `overlong` stays set until its line break, where the line is reported as
        // broken and gathering starts afresh.
        if (!overlong) pending.append(p, stop);
        if (pending.size() > kMaxLineBytes) {
          overlong = true;
          pending.clear();
        }
        if (nl) {
          line(line_at, overlong ? std::string_view() : std::string_view(pending), overlong, next);
          pending.clear();
          overlong = false;
        }
      }
      // Moves at line breaks alone. For "a\nbc" the end is 2 and the tail is torn: the next read
      // starts at "bc" and finds it whole if its line break has been written by then.
      if (nl) read.end = next;
      p = nl ? nl + 1 : end;
    }
    at += got;
  }
  read.torn_tail = !pending.empty() || overlong;
  return read;
}

}  // namespace

// A state without a word here is shown as it is stored rather than hidden.
QString attempt_state_name(const QString& state) {
  if (state == attempt_state::kSucceeded) return tx("成功");
  if (state == attempt_state::kFailed) return tx("失败");
  if (state == attempt_state::kStopped) return tx("已停止");
  if (state == attempt_state::kAbandoned) return tx("已放弃");
  if (state == attempt_state::kUnknown) return tx("结果未知");
  return state;
}

bool is_failure_status(const QString& status) {
  return TASK_FAILURE_STATUSES.contains(status) || status == QStringLiteral("not_found");
}

// Works in place and goes down through objects and arrays; numbers, booleans and null are left
// alone.
void mask_json_strings(Json& value, const QString& key) {
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>());
    const QString masked = mask_secrets(text, key);
    // Written back only when something was masked, so a string without the key keeps its exact
    // bytes instead of those of a round trip through QString.
    if (masked != text) value = masked.toStdString();
  } else if (value.is_object()) {
    // An echoed answer may hold the key as a member's name too.
    bool names = false;
    // The values are masked first and the names merely checked, because a member cannot be renamed
    // while the object is being walked. The object is rebuilt only when a name held the key.
    for (auto it = value.begin(); it != value.end(); ++it) {
      mask_json_strings(it.value(), key);
      names = names || KeyMask::of(key)->found_in(it.key());
    }
    if (names) {
      Json renamed = Json::object();
      for (auto it = value.begin(); it != value.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        renamed[mask_secrets(name, key).toStdString()] = std::move(it.value());
      }
      value = std::move(renamed);
    }
  } else if (value.is_array()) {
    for (auto& item : value) mask_json_strings(item, key);
  }
}

// The mode decides which group of settings goes in: edit, image, or else video. Settings most
// attempts do not use are left out while they are unset, and from_text must give back the same
// unset value when the field is missing. A new setting needs a line in both functions.
Json AttemptInputs::to_json(const QString& mode) const {
  Json j = Json::object();
  j[field::kPrompt] = prompt.toStdString();
  if (!source.isEmpty()) j[field::kSource] = source.toStdString();
  if (mode == MODE_EDIT) {
    if (!mask.isEmpty()) j[field::kMask] = mask.toStdString();
    j[field::kNegativePrompt] = negative_prompt.toStdString();
    j[field::kSize] = size.toStdString();
    j[field::kStrength] = strength;
  } else if (mode == MODE_IMAGE) {
    j[field::kNegativePrompt] = negative_prompt.toStdString();
    j[field::kSize] = size.toStdString();
    j[field::kGuidanceScale] = guidance_scale;
    if (max_images > 0) j[field::kMaxImages] = max_images;
  } else {
    j[field::kRatio] = ratio.toStdString();
    j[field::kResolution] = resolution.toStdString();
    j[field::kDuration] = duration.toStdString();
    if (audio) j[field::kAudio] = true;
    // The two fields belong together: flex_seconds_of ignores an expiry that has no "flex" tier
    // beside it.
    if (flex_expires_after > 0) {
      j[field::kServiceTier] = "flex";
      j[field::kExecutionExpiresAfter] = flex_expires_after;
    }
  }
  j[field::kWatermark] = watermark;
  j[field::kExtraJson] = extra_json.toStdString();
  // Asks whether there is a seed, not whether it is nonzero, so seed 0 is recorded.
  if (seed) j[field::kSeed] = *seed;
  auto strings = [](const QStringList& list) {
    Json a = Json::array();
    for (const QString& s : list) a.push_back(s.toStdString());
    return a;
  };
  if (!images.isEmpty()) j[field::kImages] = strings(images);
  if (!roles.isEmpty()) j[field::kRoles] = strings(roles);
  if (!name.isEmpty()) j[field::kName] = name.toStdString();
  // Rows count from 1; with row 0 neither the table nor the row is written.
  if (table_row > 0) {
    j[field::kTable] = table.toStdString();
    j[field::kTableRow] = table_row;
  }
  if (!output_format.isEmpty()) j[field::kOutputFormat] = output_format.toStdString();
  if (transparent) j[field::kBackground] = "transparent";
  if (!optimize_mode.isEmpty()) j[field::kOptimizePrompt] = optimize_mode.toStdString();
  if (web_search) j[field::kWebSearch] = true;
  if (!task_type.isEmpty()) j[field::kTaskType] = task_type.toStdString();
  if (draft) j[field::kDraft] = true;
  if (!draft_task.isEmpty()) j[field::kDraftTask] = draft_task.toStdString();
  // -1 stands for no priority, so 0 is a real one and is written.
  if (priority >= 0) j[field::kPriority] = priority;
  // The place in a story is an object of its own, because its names, such as "name" under kName,
  // are also used at the top level.
  if (!story.story.isEmpty()) {
    Json place = {{field::kName, story.story.toStdString()},
                  {field::kShot, story.shot},
                  {field::kTakes, story.takes}};
    if (story.pick > 0) place[field::kPick] = story.pick;
    if (!story.opening.isEmpty()) place[field::kOpening] = story.opening.toStdString();
    if (!story.keyframe.isEmpty()) place[field::kKeyframe] = story.keyframe.toStdString();
    if (story.shots > 0) place[field::kShots] = story.shots;
    j[field::kStory] = std::move(place);
  }
  if (!prompt_template.isEmpty()) {
    j[field::kPromptTemplate] = prompt_template.toStdString();
    j[field::kTemplateValues] = strings(template_values);
  }
  if (grid.cell > 0) {
    j[field::kGrid] = {{field::kCell, grid.cell},
                       {field::kLabels, strings(grid.labels)},
                       {field::kModel, grid.model.toStdString()}};
  }
  return j;
}

namespace {

// The offline tier's expiry of a task or attempt line, within the service's
// bounds; 0 when the line is not of that tier.
qint64 flex_seconds_of(const json_scan::Object& o) {
  // A line of the tier that gives no expiry gets the default, which then passes the same bounds as
  // a stated one.
  if (o.str(field::kServiceTier) != QStringLiteral("flex")) return 0;
  const qint64 s = o.integer(field::kExecutionExpiresAfter, kFlexDefaultSeconds);
  return std::clamp(s, kFlexMinSeconds, kFlexMaxSeconds);
}

}  // namespace

AttemptInputs AttemptInputs::from_json(const Json& v) {
  // Goes through text so that the rules for defaults and ranges exist once, in from_text. Bytes
  // that are not UTF-8 are replaced while dumping, where the library's default handler would
  // throw.
  if (!v.is_object()) return {};
  return from_text(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

AttemptInputs AttemptInputs::from_text(std::string_view text) {
  AttemptInputs in;
  // Kept from call to call, as the lines of a journal are read one by one.
  thread_local json_scan::Object v, place, grid;
  // Text that is no object gives the defaults, not an error.
  if (!v.parse(text)) return in;
  in.prompt = v.str(field::kPrompt);
  in.source = v.str(field::kSource);
  in.mask = v.str(field::kMask);
  in.negative_prompt = v.str(field::kNegativePrompt);
  in.size = v.str(field::kSize);
  in.strength = v.real(field::kStrength);
  in.guidance_scale = v.real(field::kGuidanceScale);
  in.ratio = v.str(field::kRatio);
  in.resolution = v.str(field::kResolution);
  in.duration = v.str(field::kDuration);
  in.watermark = v.flag(field::kWatermark);
  in.extra_json = v.str(field::kExtraJson);
  in.audio = v.flag(field::kAudio);
  // Without the field the struct's own default stays; a number outside the range is pulled in, so
  // 40 becomes 15.
  if (const auto n = v.get(field::kMaxImages).integer())
    in.max_images = static_cast<int>(std::clamp<qint64>(*n, 0, 15));
  if (const auto n = v.get(field::kSeed).integer()) in.seed = *n;
  in.flex_expires_after = flex_seconds_of(v);
  in.images = v.strings(field::kImages);
  in.roles = v.strings(field::kRoles);
  in.name = v.str(field::kName);
  in.table = v.str(field::kTable);
  // Clamped while still 64 bits wide and narrowed afterwards: 5000000000 becomes 1073741824, where
  // a plain cast would have changed it to an unrelated number.
  in.table_row = static_cast<int>(std::clamp<qint64>(v.integer(field::kTableRow), 0, 1 << 30));
  in.output_format = v.str(field::kOutputFormat);
  in.transparent = v.str(field::kBackground) == QStringLiteral("transparent");
  in.optimize_mode = v.str(field::kOptimizePrompt);
  in.web_search = v.flag(field::kWebSearch);
  in.task_type = v.str(field::kTaskType);
  in.draft = v.flag(field::kDraft);
  in.draft_task = v.str(field::kDraftTask);
  // The lower bound is -1, the value for no priority: -7 is read as unset and 12 as 9.
  if (const auto n = v.get(field::kPriority).integer())
    in.priority = static_cast<int>(std::clamp<qint64>(*n, -1, 9));
  if (place.parse(v.get(field::kStory))) {
    in.story.story = place.str(field::kName);
    in.story.shot = static_cast<int>(std::clamp<qint64>(place.integer(field::kShot), 0, 9999));
    in.story.takes = static_cast<int>(std::clamp<qint64>(place.integer(field::kTakes, 1), 1, 99));
    in.story.pick = static_cast<int>(std::clamp<qint64>(place.integer(field::kPick), 0, 99));
    in.story.opening = place.str(field::kOpening);
    in.story.keyframe = place.str(field::kKeyframe);
    in.story.shots = static_cast<int>(std::clamp<qint64>(place.integer(field::kShots), 0, 9999));
    // A place without a shot number is no place in a story. Everything read into it is dropped, so
    // code that asks for story.story finds it empty.
    if (in.story.shot == 0) in.story = {};
  }
  in.prompt_template = v.str(field::kPromptTemplate);
  in.template_values = v.strings(field::kTemplateValues);
  if (grid.parse(v.get(field::kGrid))) {
    in.grid.cell = static_cast<int>(std::clamp<qint64>(grid.integer(field::kCell), 0, 1 << 30));
    in.grid.model = grid.str(field::kModel);
    in.grid.labels = grid.strings(field::kLabels);
  }
  return in;
}

// Qt writes local time in ISO form without its offset. Giving the copy a fixed offset keeps the
// clock reading and adds the zone: ten o'clock, eight hours ahead of UTC, ends in
// "10:00:00+08:00".
QString journal_time(const QDateTime& time) {
  QDateTime t = time;
  t.setOffsetFromUtc(time.offsetFromUtc());
  return t.toString(Qt::ISODate);
}

// The time sorts the ids, and the random part tells apart runs begun in the same second. It is
// padded to four hex digits, so 255 gives "00ff".
QString new_run_id() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
         QString::number(QRandomGenerator::global()->bounded(0x10000), 16).rightJustified(4, u'0');
}

// ---- writing ----

JournalWriter::JournalWriter(QString folder, QString key)
    : folder_(std::move(folder)), key_(std::move(key)) {}

JournalWriter::~JournalWriter() {
  // No sync here: a line that must outlast a crash is flushed by append itself when `durable` is
  // set.
  if (fd_ >= 0) ::close(fd_);
}

// Can be called from several threads. The line is taken by value because masking changes it, and
// masking and dumping happen before the lock, so that threads wait for one another at the file
// alone.
void JournalWriter::append(Json line, bool durable) {
  mask_json_strings(line, key_);
  // Without indentation, and with line breaks inside strings escaped by JSON, one object is one
  // line, which the readers rely on.
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += '\n';
  std::lock_guard lock(m_);
  // After a failed write or open the journal is given up for this writer: later lines are dropped
  // quietly, and take_failure carries the message.
  if (failed_) return;
  // A line the readers would pass by as too long to be one is not written:
  // what is written is read back.
  if (text.size() > kMaxLineBytes) {
    // Megabytes rounded up: 3000000 bytes are named as 3 MB. This is no lasting failure, so later
    // lines are still written, and a message not yet taken is not replaced.
    if (failure_.isEmpty())
      failure_ = tx("运行记录的一行过长（%1 MB），未写入").arg((text.size() + (1 << 20) - 1) >> 20);
    return;
  }
  const QString path = QDir(folder_).filePath(kJournalFileName);
  auto fail = [&](int error) {
    failed_ = true;
    failure_ =
        tx("无法写入运行记录：%1（%2），本次运行不再记录").arg(path, io_failure_reason(error));
  };
  // Opened with the first line, so a writer that gets none creates no file. O_APPEND puts each
  // write at the file's current end, even when another process has added to it. Reading is asked
  // for as well because the last byte is looked at below.
  if (fd_ < 0) {
    // Never through a link: the journal is a file of this folder.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return fail(errno);
    // Asks the open descriptor rather than the path, so the answer is about the very file that
    // will be written to.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      failed_ = true;
      failure_ = tx("无法写入运行记录：%1（不是普通文件），本次运行不再记录").arg(path);
      return;
    }
    fd_ = fd;
    // A line cut off by a crash must not swallow the next one.
    if (st.st_size > 0) {
      // Starts out as a line break, so if the byte cannot be read nothing is inserted. Otherwise a
      // file ending in a half line gets a break first: the half line stays alone, where it does
      // not parse, and the new line begins cleanly. This is done once, at opening.
      char last = '\n';
      if (::pread(fd_, &last, 1, st.st_size - 1) == 1 && last != '\n')
        text.insert(text.begin(), '\n');
    }
  }
  // Taken after the possible insertion above, which may move the string's memory.
  const char* p = text.data();
  size_t left = text.size();
  // write may take only part of the text; the loop goes on with the rest. The lock is held
  // throughout, so lines of two threads do not mix.
  while (left > 0) {
    const ssize_t wrote = ::write(fd_, p, left);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += wrote;
    left -= static_cast<size_t>(wrote);
  }
  // Waits until the data has been passed to storage, with the lock still held, so other threads'
  // lines wait as well. Meant for lines whose loss would matter more than the delay.
  if (durable) ::fdatasync(fd_);
}

// Hands out a message once and clears it. failed_ stays set, so taking the message does not start
// the journal again.
QString JournalWriter::take_failure() {
  std::lock_guard lock(m_);
  return std::exchange(failure_, QString());
}

// ---- the lines ----

Json run_event(const JournalRun& run, const QString& kind, qint64 lanes, qint64 attempts,
               const QString& retry_of, const std::optional<Json>& settings) {
  // The settings are kept on the run's line when given; event_of reads them back as an object and
  // puts an empty one where there are none.
  Json line = {{field::kType, line_type::kRun.toStdString()},
               {field::kRun, run.run.toStdString()},
               {field::kKind, kind.toStdString()},
               {field::kTime, journal_time(local_now()).toStdString()},
               {field::kMode, run.mode.toStdString()},
               {field::kModel, run.model.toStdString()},
               {field::kBaseUrl, run.base_url.toStdString()},
               {field::kConcurrency, lanes},
               {field::kJobs, run.jobs},
               {field::kCount, run.count},
               {field::kAttempts, attempts}};
  if (!retry_of.isEmpty()) line[field::kRetryOf] = retry_of.toStdString();
  if (settings) line[field::kSettings] = *settings;
  return line;
}

Json start_event(const QString& run, int job, qint64 rep, const Json& inputs,
                 const QString& task_id) {
  // The inputs arrive already as Json, and start_inputs decides how much of them that is. The
  // task's id is added when it is already known.
  Json line = {{field::kType, line_type::kStart.toStdString()},
               {field::kRun, run.toStdString()},
               {field::kJob, job},
               {field::kRep, rep},
               {field::kTime, journal_time(local_now()).toStdString()},
               {field::kInputs, inputs}};
  if (!task_id.isEmpty()) line[field::kTaskId] = task_id.toStdString();
  return line;
}

Json task_event(const QString& run, int job, qint64 rep, const QString& task_id,
                qint64 flex_expires_after, const QString& marker) {
  // The id must not be empty: has_fields_of_kind turns down a task line without one.
  Json line = {{field::kType, line_type::kTask.toStdString()},
               {field::kRun, run.toStdString()},
               {field::kJob, job},
               {field::kRep, rep},
               {field::kTaskId, task_id.toStdString()},
               {field::kTime, journal_time(local_now()).toStdString()}};
  if (flex_expires_after > 0) {
    line[field::kServiceTier] = "flex";
    line[field::kExecutionExpiresAfter] = flex_expires_after;
  }
  if (!marker.isEmpty()) line[field::kMarker] = marker.toStdString();
  return line;
}

Json attempt_event(const AttemptRecord& a) {
  Json files = Json::array();
  // Bare names without their folder, so the entries still hold when the results folder is moved.
  // The first is repeated under kFile, which event_of falls back on when the list is empty.
  for (const QString& path : a.files) files.push_back(QFileInfo(path).fileName().toStdString());
  Json line = {{field::kType, line_type::kAttempt.toStdString()},
               {field::kRun, a.run.toStdString()},
               {field::kMode, a.mode.toStdString()},
               {field::kModel, a.model.toStdString()},
               {field::kJob, a.job},
               {field::kRep, a.rep},
               {field::kInputs, a.inputs.to_json(a.mode)},
               {field::kState, a.state.toStdString()},
               {field::kFile, a.files.isEmpty() ? std::string() : files[0].get<std::string>()},
               {field::kFiles, files},
               {field::kError, cut_text(a.error, kJournalTextChars).toStdString()},
               {field::kStart, a.start.toStdString()},
               {field::kEnd, a.end.toStdString()}};
  if (!a.task_id.isEmpty()) {
    line[field::kTaskId] = a.task_id.toStdString();
    line[field::kTaskStatus] = a.task_status.toStdString();
  }
  if (!a.revised_prompt.isEmpty())
    line[field::kRevisedPrompt] = cut_text(a.revised_prompt, kJournalTextChars).toStdString();
  if (!a.last_frame.isEmpty())
    line[field::kLastFrame] = QFileInfo(a.last_frame).fileName().toStdString();
  if (a.reused) line[field::kReused] = true;
  // The moment of sending and its marker go together; 0 means that no send is noted for this
  // attempt.
  if (a.sent_at > 0) {
    line[field::kSent] = a.sent_at;
    line[field::kMarker] = a.marker.toStdString();
  }
  if (!a.result_id.isEmpty()) line[field::kResultId] = a.result_id.toStdString();
  // Counts of zero are left out. The cost goes with the usage it was worked out from, while the
  // estimate further down stands by itself.
  if (!a.usage.empty()) {
    Json usage = Json::object();
    if (a.usage.images > 0) usage[field::kImages] = a.usage.images;
    if (a.usage.video_tokens > 0) usage[field::kVideoTokens] = a.usage.video_tokens;
    if (a.usage.reference_images > 0) usage[field::kReferenceImages] = a.usage.reference_images;
    if (a.usage.web_searches > 0) usage[field::kWebSearch] = a.usage.web_searches;
    line[field::kUsage] = usage;
    if (a.cost) {
      line[field::kCost] = a.cost->amount;
      line[field::kCurrency] = a.cost->currency.toStdString();
    }
  }
  if (a.estimate) {
    line[field::kEstimate] = a.estimate->amount;
    line[field::kEstimateCurrency] = a.estimate->currency.toStdString();
  }
  return line;
}

Json send_event(const QString& run, int job, qint64 rep, const QString& model,
                const QString& marker, qint64 sent_at) {
  // The readers take such a line only with a marker and a time of sending above 0, so both must be
  // filled in.
  return {{field::kType, line_type::kSend.toStdString()},
          {field::kRun, run.toStdString()},
          {field::kJob, job},
          {field::kRep, rep},
          {field::kModel, model.toStdString()},
          {field::kMarker, marker.toStdString()},
          {field::kSent, sent_at},
          {field::kTime, journal_time(local_now()).toStdString()}};
}

Json result_event(const QString& run, int job, qint64 rep, const QString& result_id,
                  const QStringList& urls) {
  Json links = Json::array();
  for (const QString& url : urls) links.push_back(url.toStdString());
  // One reading of the clock serves both times, so the expiry lies exactly kTaskKeptSeconds after
  // the line's own time.
  const QDateTime now = local_now();
  return {{field::kType, line_type::kResult.toStdString()},
          {field::kRun, run.toStdString()},
          {field::kJob, job},
          {field::kRep, rep},
          {field::kResultId, result_id.toStdString()},
          {field::kUrls, std::move(links)},
          {field::kTime, journal_time(now).toStdString()},
          {field::kExpires, journal_time(now.addSecs(kTaskKeptSeconds)).toStdString()}};
}

// 64 random bits as 16 hex digits, padded with zeros: 255 gives "r-00000000000000ff".
QString new_result_id() {
  return QStringLiteral("r-%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                    QLatin1Char('0'));
}

Json story_event(const QString& run, const QString& story, const QString& file,
                 const QStringList& shots) {
  // Names without folders, as in attempt_event.
  Json names = Json::array();
  for (const QString& shot : shots) names.push_back(QFileInfo(shot).fileName().toStdString());
  return {{field::kType, line_type::kStory.toStdString()},
          {field::kRun, run.toStdString()},
          {field::kName, story.toStdString()},
          {field::kFile, QFileInfo(file).fileName().toStdString()},
          {field::kShots, std::move(names)},
          {field::kTime, journal_time(local_now()).toStdString()}};
}

Json pick_event(const QString& run, const QString& story, int shot, int take) {
  // The take is stored under kRep, the field that counts repetitions elsewhere. Shot and take both
  // start at 1; a line with 0 in either is not accepted on reading.
  return {{field::kType, line_type::kPick.toStdString()},
          {field::kRun, run.toStdString()},
          {field::kName, story.toStdString()},
          {field::kShot, shot},
          {field::kRep, take},
          {field::kTime, journal_time(local_now()).toStdString()}};
}

Json favourite_event(const QString& run, int job, qint64 rep, bool on) {
  // Taking the mark away is a further line with `on` false, since the journal is only added to and
  // earlier lines are not changed.
  return {{field::kType, line_type::kFavourite.toStdString()},
          {field::kRun, run.toStdString()},
          {field::kJob, job},
          {field::kRep, rep},
          {field::kOn, on},
          {field::kTime, journal_time(local_now()).toStdString()}};
}

Json removed_event(const QString& run, int job, qint64 rep) {
  // Names the attempt by run, job and repetition; its earlier lines stay in the file.
  return {{field::kType, line_type::kRemoved.toStdString()},
          {field::kRun, run.toStdString()},
          {field::kJob, job},
          {field::kRep, rep},
          {field::kTime, journal_time(local_now()).toStdString()}};
}

Json summary_event(const RunSummary& s) {
  Json line = {{field::kType, line_type::kSummary.toStdString()},
               {field::kRun, s.run.toStdString()},
               {field::kSucceeded, s.succeeded},
               {field::kFailed, s.failed},
               {field::kStoppedCount, s.stopped},
               {field::kImages, s.usage.images},
               {field::kVideoTokens, s.usage.video_tokens}};
  // Amounts are kept apart by currency, as in {"CNY":1.5,"USD":0.2}, and never added together. The
  // cost is written even when empty, whereas estimate and unpriced models appear only when there
  // are some.
  Json cost = Json::object();
  for (const auto& [currency, amount] : s.cost) cost[currency.toStdString()] = amount;
  line[field::kCost] = cost;
  if (!s.estimate.empty()) {
    Json estimate = Json::object();
    for (const auto& [currency, amount] : s.estimate) estimate[currency.toStdString()] = amount;
    line[field::kEstimate] = estimate;
  }
  if (!s.unpriced.isEmpty()) {
    Json models = Json::array();
    for (const QString& m : s.unpriced) models.push_back(m.toStdString());
    line[field::kUnpriced] = models;
  }
  return line;
}

// The short form keeps the prompt and the paths of source and mask. It writes a mask in any mode,
// whereas to_json does so for edits alone.
Json start_inputs(const AttemptInputs& in, const QString& mode, bool whole) {
  if (whole) return in.to_json(mode);
  Json inputs{{field::kPrompt, in.prompt.toStdString()}};
  if (!in.source.isEmpty()) inputs[field::kSource] = in.source.toStdString();
  if (!in.mask.isEmpty()) inputs[field::kMask] = in.mask.toStdString();
  return inputs;
}

Json end_event(const QString& run, const QString& state, qint64 succeeded, qint64 failed,
               qint64 stopped, const QString& reason) {
  Json line = {{field::kType, line_type::kEnd.toStdString()},
               {field::kRun, run.toStdString()},
               {field::kTime, journal_time(local_now()).toStdString()},
               {field::kState, state.toStdString()},
               {field::kSucceeded, succeeded},
               {field::kFailed, failed},
               {field::kStoppedCount, stopped}};
  // Left out when there is no reason to give, so that its presence tells something.
  if (!reason.isEmpty()) line[field::kReason] = reason.toStdString();
  return line;
}

namespace {

// The kind a line's "type" names, escapes and all.
LineKind kind_of(const json_scan::Value& type) {
  if (!type.escaped) return parse_line_kind(type.raw);
  const std::string decoded = type.text();
  return parse_line_kind(decoded);
}

// Whether a line of its kind holds what the program writes in every line of
// that kind: a bare {"type":"attempt"} is no attempt, nor a task without an
// id. A kind of a later version passes (the readers pass it by themselves).
bool has_fields_of_kind(const json_scan::Object& j, LineKind kind) {
  // Present, a string, and not empty: an empty run or id names nothing a line could be tied to.
  auto named = [&](const json_scan::Name& name) {
    const json_scan::Value v = j.get(name);
    return v.is_string() && !v.raw.empty();
  };
  // Jobs, repetitions, shots and times of sending are accepted from 1 up, so 0 and a missing
  // number fail alike.
  auto counted = [&](const json_scan::Name& name) {
    const std::optional<long long> n = j.get(name).integer();
    return n && *n > 0;
  };
  switch (kind) {
    case LineKind::Attempt:
      return named(field::kRun) && counted(field::kJob) && counted(field::kRep) &&
             named(field::kState);
    case LineKind::Start:
    case LineKind::Favourite:
    case LineKind::Removed:
      return named(field::kRun) && counted(field::kJob) && counted(field::kRep);
    case LineKind::Task:
      return named(field::kRun) && counted(field::kJob) && counted(field::kRep) &&
             named(field::kTaskId);
    // A pick belongs to a story's shot and not to a job, so no job is asked for.
    case LineKind::Pick:
      return named(field::kRun) && named(field::kName) && counted(field::kShot) &&
             counted(field::kRep);
    case LineKind::Story:
      return named(field::kRun) && named(field::kName) && named(field::kFile);
    case LineKind::Send:
      return named(field::kRun) && counted(field::kJob) && counted(field::kRep) &&
             named(field::kMarker) && counted(field::kSent);
    case LineKind::Result:
      return named(field::kRun) && counted(field::kJob) && counted(field::kRep) &&
             named(field::kResultId);
    case LineKind::Run:
    case LineKind::End:
    case LineKind::Summary:
      return named(field::kRun);
    case LineKind::Other:
      break;
  }
  return true;
}

}  // namespace

std::optional<JournalEvent> parse_event(std::string_view text) {
  // One object of members a line, reused: its members are views of the
  // line, so reading a line allocates only the strings it keeps.
  thread_local json_scan::Object j;
  // Broken JSON and an object that lacks its kind's fields give the same answer, no event; the
  // caller cannot tell them apart.
  if (!j.parse(text)) return std::nullopt;
  const json_scan::Value type = j.get(field::kType);
  if (!type.is_string() || !has_fields_of_kind(j, kind_of(type))) return std::nullopt;
  return event_of(j);
}

// Checks the type but not the other fields of the kind. parse_event does that beforehand, and so
// does journal_line for lines whose `fields` it sets.
std::optional<JournalEvent> event_of(const json_scan::Object& j) {
  const json_scan::Value type = j.get(field::kType);
  if (!type.is_string()) return std::nullopt;
  JournalEvent e;
  e.type = type.qstring();
  e.line_kind = kind_of(type);
  e.run = j.str(field::kRun);
  e.time = j.str(field::kTime);
  e.job = static_cast<int>(j.integer(field::kJob));
  e.rep = j.integer(field::kRep);
  e.task_id = j.str(field::kTaskId);
  // Other kinds keep the default; an attempt's expiry is read with its inputs instead.
  if (e.line_kind == LineKind::Task) e.flex_expires_after = flex_seconds_of(j);
  if (e.line_kind == LineKind::Story) e.story_name = j.str(field::kName);
  if (e.line_kind == LineKind::Task) e.marker = j.str(field::kMarker);
  if (e.line_kind == LineKind::Send || e.line_kind == LineKind::Attempt) {
    // A negative time is read as 0, not said.
    e.sent_at = std::max<qint64>(0, j.integer(field::kSent));
    e.marker = j.str(field::kMarker);
  }
  e.result_id = j.str(field::kResultId);
  if (e.line_kind == LineKind::Result) {
    e.urls = j.strings(field::kUrls);
    e.expires = j.str(field::kExpires);
  }
  const json_scan::Value inputs = j.get(field::kInputs);
  // Copied as raw JSON, because the view ends with the line. It is decoded below for attempts; for
  // other kinds whoever needs the inputs can pass the text to AttemptInputs::from_text.
  if (inputs.kind == json_scan::Kind::Object) e.inputs = std::string(inputs.raw);
  if (e.line_kind == LineKind::Run) {
    const json_scan::Value settings = j.get(field::kSettings);
    std::optional<Json> parsed;
    // Settings that do not parse become an empty object, so the run's line is still of use without
    // them.
    if (settings.kind == json_scan::Kind::Object) parsed = try_parse_json(settings.raw);
    // Filled by position: the order here must follow the order of the struct's fields. A line
    // without a count is read as 1.
    e.run_info = {e.run,
                  j.str(field::kMode),
                  j.str(field::kModel),
                  j.str(field::kBaseUrl),
                  static_cast<int>(j.integer(field::kJobs)),
                  j.integer(field::kCount, 1),
                  parsed && parsed->is_object() ? std::move(*parsed) : Json::object()};
    e.kind = j.str(field::kKind);
    e.retry_of = j.str(field::kRetryOf);
  } else if (e.line_kind == LineKind::Favourite) {
    e.favourite = j.flag(field::kOn);
  } else if (e.line_kind == LineKind::Pick) {
    // Keeps the story and the shot; the take is already in e.rep.
    if (const QString story = j.str(field::kName); !story.isEmpty())
      e.story_pick = std::make_pair(story, static_cast<int>(j.integer(field::kShot)));
  } else if (e.line_kind == LineKind::Attempt) {
    AttemptRecord& a = e.attempt;
    a.run = e.run;
    a.mode = j.str(field::kMode);
    a.model = j.str(field::kModel);
    a.job = e.job;
    a.rep = e.rep;
    if (e.inputs) a.inputs = AttemptInputs::from_text(*e.inputs);
    a.state = j.str(field::kState);
    a.error = j.str(field::kError);
    a.start = j.str(field::kStart);
    a.end = j.str(field::kEnd);
    // A group answer lists every file it brought; older lines only "file".
    a.files = j.strings(field::kFiles);
    if (a.files.isEmpty()) {
      if (const QString file = j.str(field::kFile); !file.isEmpty()) a.files << file;
    }
    a.task_id = e.task_id;
    a.task_status = j.str(field::kTaskStatus);
    // An object of its own, because `j` may be parse_event's reused one and is still read from
    // below.
    thread_local json_scan::Object u;
    if (u.parse(j.get(field::kUsage))) {
      // A count below zero would lower the sums made from it, so it is read as 0.
      a.usage.images = std::max<qint64>(0, u.integer(field::kImages));
      a.usage.video_tokens = std::max<qint64>(0, u.integer(field::kVideoTokens));
      a.usage.reference_images = std::max<qint64>(0, u.integer(field::kReferenceImages));
      a.usage.web_searches = std::max<qint64>(0, u.integer(field::kWebSearch));
    }
    a.revised_prompt = j.str(field::kRevisedPrompt);
    a.last_frame = j.str(field::kLastFrame);
    a.reused = j.flag(field::kReused);
    a.sent_at = e.sent_at;
    a.marker = e.marker;
    a.result_id = e.result_id;
    // Without a number there is no cost at all, which differs from a cost of 0.
    if (const auto c = j.get(field::kCost).number()) a.cost = Price{*c, j.str(field::kCurrency)};
    if (const auto c = j.get(field::kEstimate).number())
      a.estimate = Price{*c, j.str(field::kEstimateCurrency)};
  }
  return e;
}

JournalRead for_each_event(const QString& folder, qint64 from,
                           const std::function<void(const std::optional<JournalEvent>&)>& event,
                           const std::atomic_bool* cancel) {
  return for_each_line(QDir(folder).filePath(kJournalFileName), from, cancel,
                       [&](qint64, std::string_view text, bool broken, qint64) {
                         // A line that is too long also arrives with empty text, so `broken` is
                         // what tells it from a blank one. Blank lines are passed by; broken and
                         // unreadable ones are reported as no event.
                         if (text.empty() && !broken) return;
                         event(broken ? std::nullopt : parse_event(text));
                       });
}

namespace {

// Lines gathered into a batch, read in place once its bytes are whole.
struct GatheredBatch {
  // Positions instead of views, because `bytes` grows while lines are gathered and may move, which
  // would leave views pointing at freed memory.
  struct Line {
    qint64 offset;
    size_t at, size;
    bool broken;
  };
  std::shared_ptr<JournalBatch> batch = std::make_shared<JournalBatch>();
  std::vector<Line> lines;

  void add(qint64 offset, std::string_view text, bool broken, qint64 next) {
    // The position is the size before the text is added, so this has to come before the append.
    lines.push_back({offset, batch->bytes.size(), text.size(), broken});
    batch->bytes.append(text);
    batch->end = next;
  }
  // Asked after a line was added, so a batch may run over the limit by up to that line; a line is
  // not split between batches.
  bool full() const { return batch->bytes.size() >= kJournalBatchBytes; }
  // Each line read in place for `work` (made for the batch, when there is
  // one), its fields in one object reused from line to line.
  std::shared_ptr<JournalBatch> parse(const JournalBatchWorkMaker& make) {
    // `make` sees the batch before its lines are read, then its work gets each line in order and
    // done() at the end. The batch is given away on return, so this can be called once.
    JournalBatch& b = *batch;
    const std::unique_ptr<JournalBatchWork> work = make ? make(b) : nullptr;
    b.lines.reserve(lines.size());
    // From here on `bytes` must not change: the lines stored in the batch are views of it and live
    // as long as it does.
    const std::string_view bytes(b.bytes);
    json_scan::Object fields;
    for (const Line& l : lines) {
      JournalLine line = l.broken ? JournalLine{l.offset, {}, nullptr, {}}
                                  : journal_line(l.offset, bytes.substr(l.at, l.size), fields);
      if (work) work->line(line);
      line.fields = nullptr;  // gone with the next line
      // Broken lines are stored too, with their offset but without text, so the batch still
      // accounts for them.
      b.lines.push_back(line);
    }
    if (work) work->done(b);
    return std::exchange(batch, nullptr);
  }
};

unsigned parse_threads() {
  // Eight cores give 6 parsers, four give 2, and two or an unknown number (0) give 1. Sixteen are
  // held to 6.
  const unsigned cores = std::thread::hardware_concurrency();
  // The reading thread and the caller's take two; a lone core still gets one.
  return std::clamp(cores > 2 ? cores - 2 : 1u, 1u, 6u);
}

// Reading, parsing and handing over, on their threads: batches are read in
// order, parsed by whichever parser is free and handed to the caller in
// order again, a few ahead at most so that memory stays flat.
class BatchPipeline {
 public:
  BatchPipeline(QString path, qint64 from, const std::atomic_bool* cancel,
                JournalBatchWorkMaker make)
      : path_(std::move(path)), from_(from), cancel_(cancel), make_(std::move(make)) {
    // The threads start in the body, when the mutex, the queues and the flags they use are all
    // constructed.
    reader_ = std::thread([this] { read(); });
    for (unsigned i = 0; i < parse_threads(); ++i) parsers_.emplace_back([this] { parse(); });
  }
  // A thread still joinable when destroyed would end the program, so every way out passes through
  // stop().
  ~BatchPipeline() { stop(); }
  BatchPipeline(const BatchPipeline&) = delete;
  BatchPipeline& operator=(const BatchPipeline&) = delete;

  // Hands every batch to `take`, in order; throws what reading threw, once
  // the batches read before it are handed over. Once `cancel` is set, no
  // further batch is handed over: the read ends after the last one that was.
  JournalRead run(const std::function<void(std::shared_ptr<const JournalBatch>)>& take) {
    // Moves on only with a batch handed over. Batches already read ahead do not count, so after a
    // cancel the caller can resume here without losing lines.
    qint64 handed_end = from_;
    try {
      while (true) {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
          stop();
          return JournalRead{handed_end, false, true};
        }
        std::shared_ptr<const JournalBatch> next;
        {
          std::unique_lock lock(m_);
          // Three things end the wait: the next batch in line is parsed, reading is over and all
          // its batches are handed over, or the pipeline was halted.
          changed_.wait(lock, [&] {
            // A parser that failed halts the rest: what it threw is thrown.
            return parsed_.count(handed_) || (read_done_ && handed_ == read_count_) || halt_;
          });
          auto at = parsed_.find(handed_);
          if (at == parsed_.end()) break;
          next = std::move(at->second);
          parsed_.erase(at);
          ++handed_;
        }
        // The place is given free before `take` runs, so the reader can fill it while the caller
        // is busy. All are woken because reader, parsers and caller wait on the same condition.
        changed_.notify_all();
        handed_end = next->end;
        take(std::move(next));
      }
    } catch (...) {
      stop();
      throw;
    }
    // Joins the threads first, which is why failure_ and result_ can be read below without the
    // lock.
    stop();
    if (failure_) std::rethrow_exception(failure_);
    return result_;
  }

 private:
  struct Halted {};                    // the caller gave up: reading ends where it is
  static constexpr size_t kAhead = 8;  // batches read and not yet handed over

  // The flag is set under the lock, so a thread between its check and its sleep cannot miss the
  // wake-up. A second call does no harm, as threads already joined are skipped; run and the
  // destructor both call it.
  void stop() {
    {
      std::lock_guard lock(m_);
      halt_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable()) reader_.join();
    for (std::thread& t : parsers_)
      if (t.joinable()) t.join();
  }

  void read() {
    GatheredBatch gathering;
    auto hand_on = [&] {
      std::unique_lock lock(m_);
      // Holds the reader back while the caller is behind: with 10 batches read and 2 handed over
      // it waits, and once a third is handed over it goes on.
      changed_.wait(lock, [&] { return halt_ || read_count_ - handed_ < kAhead; });
      // Thrown through for_each_line, the one way to end it from inside the callback; its file is
      // closed on the way out.
      if (halt_) throw Halted{};
      // The number given here is the batch's place in the file, by which run puts the batches in
      // order again.
      to_parse_.emplace_back(read_count_++, std::exchange(gathering, GatheredBatch{}));
      changed_.notify_all();
    };
    try {
      const JournalRead read =
          for_each_line(path_, from_, cancel_,
                        [&](qint64 offset, std::string_view text, bool broken, qint64 next) {
                          if (text.empty() && !broken) return;
                          gathering.add(offset, text, broken, next);
                          if (gathering.full()) hand_on();
                        });
      // The last lines seldom fill a batch and would be lost without this.
      if (!gathering.lines.empty()) hand_on();
      std::lock_guard lock(m_);
      result_ = read;
    } catch (const Halted&) {
    } catch (...) {
      // Kept for run, which throws it on the caller's thread; an exception leaving a thread's
      // function would end the program.
      std::lock_guard lock(m_);
      failure_ = std::current_exception();
    }
    {
      std::lock_guard lock(m_);
      // Reached after success, failure and halt alike. Without it the parsers and the caller could
      // wait for batches that no longer come.
      read_done_ = true;
    }
    changed_.notify_all();
  }

  // Batches the caller will not take, freed by the parsers side by side: a
  // read given up (a window closing) waits for this, and freeing a batch's
  // decoded events is not free.
  void drop_leftovers(std::unique_lock<std::mutex>& lock) {
    // Entered and left with the lock held. Each round takes one batch, so several parsers share
    // the work.
    while (!parsed_.empty() || !to_parse_.empty()) {
      std::shared_ptr<JournalBatch> parsed;
      GatheredBatch gathered;
      if (!parsed_.empty()) {
        parsed = std::move(parsed_.begin()->second);
        parsed_.erase(parsed_.begin());
      } else {
        gathered = std::move(to_parse_.front().second);
        to_parse_.pop_front();
      }
      // Freeing happens outside the lock, or the parsers would do it one after another.
      lock.unlock();
      parsed.reset();
      gathered = GatheredBatch{};
      lock.lock();
    }
  }

  void parse() {
    while (true) {
      std::pair<size_t, GatheredBatch> job;
      {
        std::unique_lock lock(m_);
        changed_.wait(lock, [&] { return halt_ || !to_parse_.empty() || read_done_; });
        // Halting is checked first, since leftovers must then be freed rather than parsed. Past
        // that, an empty queue can only mean that reading is done.
        if (halt_) return drop_leftovers(lock);
        if (to_parse_.empty()) return;
        job = std::move(to_parse_.front());
        to_parse_.pop_front();
      }
      std::shared_ptr<JournalBatch> batch;
      try {
        // Runs without the lock; this is the work that is done in parallel.
        batch = job.second.parse(make_);
      } catch (...) {
        std::lock_guard lock(m_);
        // The first failure is kept. Halting then stops the reader and the other parsers and wakes
        // the caller.
        if (!failure_) failure_ = std::current_exception();
        halt_ = true;
      }
      // No batch means that parsing threw, so this thread ends after waking the others.
      if (!batch) {
        changed_.notify_all();
        return;
      }
      {
        std::lock_guard lock(m_);
        // Filed by number, because parsers finish in any order: batch 3 waits here until batch 2
        // is handed over.
        parsed_[job.first] = std::move(batch);
      }
      changed_.notify_all();
    }
  }

  const QString path_;
  const qint64 from_;
  const std::atomic_bool* const cancel_;
  const JournalBatchWorkMaker make_;
  // Guards the queues, the counters, the flags, the result and the failure. The four members above
  // are set once and then read without it.
  std::mutex m_;
  std::condition_variable changed_;
  std::deque<std::pair<size_t, GatheredBatch>> to_parse_;
  std::map<size_t, std::shared_ptr<JournalBatch>> parsed_;
  size_t read_count_ = 0, handed_ = 0;
  bool read_done_ = false, halt_ = false;
  JournalRead result_;
  std::exception_ptr failure_;
  std::thread reader_;
  std::vector<std::thread> parsers_;
};

}  // namespace

JournalRead for_each_batch_of(const QString& folder, qint64 from,
                              const std::function<void(std::shared_ptr<const JournalBatch>)>& take,
                              const std::atomic_bool* cancel, const JournalBatchWorkMaker& make) {
  const QString path = QDir(folder).filePath(kJournalFileName);
  // Threads pay off only for a long stretch, measured from `from` and not from the file's start. A
  // missing file has size 0 and takes the plain way below, which reads nothing.
  if (QFileInfo(path).size() - from >= kJournalParallelBytes)
    return BatchPipeline(path, from, cancel, make).run(take);
  GatheredBatch gathering;
  const JournalRead read = for_each_line(
      path, from, cancel, [&](qint64 offset, std::string_view text, bool broken, qint64 next) {
        if (text.empty() && !broken) return;
        gathering.add(offset, text, broken, next);
        // The batch is swapped for an empty one before it is parsed, so the following lines start
        // a new one. Here `take` runs between reads, on the caller's thread.
        if (gathering.full()) take(std::exchange(gathering, GatheredBatch{}).parse(make));
      });
  if (!gathering.lines.empty()) take(gathering.parse(make));
  return read;
}

JournalRead for_each_line_of(const QString& folder, qint64 from,
                             const std::function<void(const JournalLine&)>& line,
                             const std::atomic_bool* cancel) {
  // One object for all lines: a line's `fields` points to it and is overwritten by the next line,
  // so the callback must not keep that pointer.
  json_scan::Object fields;
  return for_each_line(
      QDir(folder).filePath(kJournalFileName), from, cancel,
      [&](qint64 offset, std::string_view text, bool broken, qint64) {
        if (text.empty() && !broken) return;
        line(broken ? JournalLine{offset, {}, nullptr, {}} : journal_line(offset, text, fields));
      });
}

// Hands over whole lines, the last one first, until the callback returns false or the start is
// reached. Blank and overlong lines are skipped without a report, and the text holds during the
// call only.
void for_each_line_backwards(const QString& folder, const std::atomic_bool* cancel,
                             const std::function<bool(std::string_view)>& line) {
  const JournalFile file(QDir(folder).filePath(kJournalFileName));
  if (file.fd < 0) return;
  constexpr qint64 kBlock = qint64{1} << 20;
  std::vector<char> buffer(static_cast<size_t>(kBlock));
  qint64 pos = file.size;
  // The end of a line whose start lies before `pos`, in the pieces it was
  // read in (the last first): a long line is put together once, not copied
  // again with every block read.
  std::vector<std::string> pieces;
  size_t gathered = 0;
  bool at_end = true;     // what follows the last line break is no whole line
  bool overlong = false;  // the line being gathered is too long to be one
  // The line that begins with `head` and goes on with the pieces; false: stop.
  auto hand_over = [&](std::string_view head) {
    // The first call is for what follows the last line break: nothing in a file that ends
    // properly, a half line otherwise. It is passed over in both cases, and the exchange makes
    // sure that this happens once.
    const bool cut_off = std::exchange(at_end, false);
    const size_t size = head.size() + gathered;
    bool go_on = true;
    if (!cut_off && !overlong && size > 0 && size <= kMaxLineBytes) {
      if (pieces.empty()) {
        go_on = line(head);
      } else {
        std::string text;
        text.reserve(size);
        text.append(head);
        // The pieces were gathered from the end, so they are joined in reverse: head "ab" with
        // pieces "ef", "cd" gives "abcdef".
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) text.append(*it);
        go_on = line(text);
      }
    }
    pieces.clear();
    gathered = 0;
    overlong = false;
    return go_on;
  };
  while (pos > 0) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return;
    // The short block comes last, at the start of the file: 2.5 MiB are read as 1 MiB, 1 MiB and
    // 0.5 MiB.
    const qint64 n = std::min(kBlock, pos);
    pos -= n;
    ssize_t got = 0;
    do {
      got = ::pread(file.fd, buffer.data(), static_cast<size_t>(n), pos);
    } while (got < 0 && errno == EINTR);
    if (got != n) file.fail();
    const std::string_view data(buffer.data(), static_cast<size_t>(n));
    size_t end = data.size();
    // In "ab\ncd\nef" the break at 5 hands over "ef", the cut-off end, and the one at 2 hands over
    // "cd". "ab" is left, as its start may lie in the block before.
    while (const void* nl = end ? ::memrchr(data.data(), '\n', end) : nullptr) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(nl) - data.data());
      if (!hand_over(data.substr(at + 1, end - at - 1))) return;
      end = at;
    }
    // No line break yet: all of it is the cut-off end, never a line.
    if (at_end || overlong || end == 0) continue;
    gathered += end;
    // Over the limit the pieces are let go and the blocks up to the line's start add nothing more;
    // hand_over then skips the line and clears the mark.
    if (gathered > kMaxLineBytes) {
      overlong = true;
      pieces.clear();
    } else {
      pieces.emplace_back(data.substr(0, end));
    }
  }
  // No line break precedes the first line, so it is handed over here, made of the pieces alone.
  hand_over(std::string_view());
}

// A line that cannot be read, or lacks its kind's fields, keeps offset and text but gets no
// `fields`, so callers must test that pointer. Type and fields are views of `text` and of the
// caller's object, and hold until either changes.
JournalLine journal_line(qint64 offset, std::string_view text, json_scan::Object& fields) {
  JournalLine l;
  l.offset = offset;
  l.line = text;
  if (fields.parse(text)) {
    const json_scan::Value type = fields.get(field::kType);
    const LineKind kind = type.is_string() ? kind_of(type) : LineKind::Other;
    if (type.is_string() && has_fields_of_kind(fields, kind)) {
      l.type = type;
      l.kind = kind;
      l.fields = &fields;
    }
  }
  return l;
}

// Blanks around the typed path are dropped, and a path of blanks alone counts as none given.
QString output_folder(const QString& typed) {
  const QString folder = typed.trimmed();
  return folder.isEmpty() ? QStringLiteral("./output") : folder;
}

}  // namespace lumitrel
