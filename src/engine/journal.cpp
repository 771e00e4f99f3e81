/*
 * Keeps a record of runs as a text file in the output folder, one JSON object a line, and reads it
 * back. The *_event functions build the lines; JournalWriter::append masks secrets in them and
 * adds them to the file, which it opens on first use and shares between threads under one lock.
 * Reading goes from for_each_event through for_each_line to parse_event and can resume at the byte
 * offset an earlier read returned. A write that fails does not throw: it turns the writer off and
 * leaves a message for take_failure. Field names are shared by the builders and parse_event, so
 * both sides must change together.
 */
#include "engine/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <set>
#include <tuple>

#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/local_clock.h"
#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/journal_fields.h"

namespace lumitrel {

using namespace journal_fields;

namespace {

// A line longer than this is not one the program wrote.
constexpr size_t kMaxLineBytes = size_t{1} << 20;

// Calls `line` with every complete line of a regular file from byte `from`
// (a line's start) on, in order. What follows the last line break is left
// unread: a line still being written, or one cut off by a crash (which the
// next line written completes, see JournalWriter::append).
template <class F>
JournalRead for_each_line(const QString& path, qint64 from, const std::atomic_bool* cancel,
                          F&& line) {
  // The end offset starts at `from`, so a missing file or one without a new complete line returns
  // the same offset, and the next read can start there again.
  JournalRead read{from, false, false};
  // Without O_NONBLOCK, opening a pipe of this name would wait for a writer before the check below
  // could refuse it.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // No journal yet is an empty read, not an error.
    if (errno == ENOENT) return read;
    throw ArkError(QStringLiteral("无法读取运行记录：%1（%2）").arg(path, io_failure_reason(errno)),
                   ErrorKind::Io);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asked of the open descriptor, not the path, so the file checked is the one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw ArkError(QStringLiteral("无法读取运行记录：%1（不是普通文件）").arg(path), ErrorKind::Io);
  }
  if (from > 0 && ::lseek(fd, from, SEEK_SET) != from) {
    throw ArkError(QStringLiteral("无法读取运行记录：%1（%2）").arg(path, io_failure_reason(errno)),
                   ErrorKind::Io);
  }
  // Holds the start of a line that runs over the end of one buffer until its line break turns up
  // in a later one.
  std::string pending;
  std::vector<char> buffer(size_t{1} << 16);
  bool overlong = false;
  qint64 at = from;  // the offset of buffer[0]
  while (true) {
    // Looked at once per buffer of 64 KiB, not per line. The end offset then stands after the last
    // line handed over, so a later read can go on from there.
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      read.cancelled = true;
      return read;
    }
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ArkError(
          QStringLiteral("无法读取运行记录：%1（%2）").arg(path, io_failure_reason(errno)),
          ErrorKind::Io);
    }
    if (got == 0) break;
    const char* p = buffer.data();
    const char* end = p + got;
    while (p < end) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* stop = nl ? nl : end;
      // Once a line is too long its remaining bytes are dropped up to the line break, so `pending`
      // never grows past the limit by more than one buffer.
      if (!overlong) pending.append(p, stop);
      if (pending.size() > kMaxLineBytes) {
        overlong = true;
        pending.clear();
      }
      if (nl) {
        // An overlong line is still reported, as an empty view with the flag set. The view points
        // into `pending`, which is cleared next, so the callback must copy what it wants to keep.
        line(overlong ? std::string_view() : std::string_view(pending), overlong);
        pending.clear();
        overlong = false;
        // Moves only past complete lines. With the buffer starting at offset 65536 and the line
        // break at its index 99, the next line starts at 65536 + 100 = 65636.
        read.end = at + (nl + 1 - buffer.data());
      }
      p = nl ? nl + 1 : end;
    }
    at += got;
  }
  // Bytes remain after the last line break; they are not counted in the end offset, so the next
  // read sees that line from its start.
  read.torn_tail = !pending.empty() || overlong;
  return read;
}

}  // namespace

// A state without a name here is shown as it is stored.
QString attempt_state_name(const QString& state) {
  if (state == attempt_state::kSucceeded) return QStringLiteral("成功");
  if (state == attempt_state::kFailed) return QStringLiteral("失败");
  if (state == attempt_state::kStopped) return QStringLiteral("已停止");
  if (state == attempt_state::kAbandoned) return QStringLiteral("已放弃");
  return state;
}

bool is_failure_status(const QString& status) {
  return TASK_FAILURE_STATUSES.contains(status) || status == QStringLiteral("not_found");
}

// Walks arrays and objects to any depth. Only values are masked; the member names of an object
// stay as they are.
void mask_json_strings(Json& value, const QString& key) {
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>());
    const QString masked = mask_secrets(text, key);
    // Assigned only on a change, so the other strings keep their exact bytes.
    if (masked != text) value = masked.toStdString();
  } else if (value.is_structured()) {
    for (auto& item : value) mask_json_strings(item, key);
  }
}

// Writes the fields that belong to the mode; anything other than edit and image is treated as
// video. Fields left out when empty are read back by from_json as absent.
Json AttemptInputs::to_json(const QString& mode) const {
  Json j = Json::object();
  j["prompt"] = prompt.toStdString();
  if (!source.isEmpty()) j["source"] = source.toStdString();
  if (mode == MODE_EDIT) {
    if (!mask.isEmpty()) j["mask"] = mask.toStdString();
    j["negative_prompt"] = negative_prompt.toStdString();
    j["size"] = size.toStdString();
    j["strength"] = strength;
  } else if (mode == MODE_IMAGE) {
    j["negative_prompt"] = negative_prompt.toStdString();
    j["size"] = size.toStdString();
    j["guidance_scale"] = guidance_scale;
    if (max_images > 0) j["max_images"] = max_images;
  } else {
    j["ratio"] = ratio.toStdString();
    j["resolution"] = resolution.toStdString();
    j["duration"] = duration.toStdString();
    // Written only when on: from_json takes a missing field as off.
    if (audio) j["audio"] = true;
    if (flex_expires_after > 0) {
      j["service_tier"] = "flex";
      j["execution_expires_after"] = flex_expires_after;
    }
  }
  j["watermark"] = watermark;
  j["extra_json"] = extra_json.toStdString();
  if (seed) j["seed"] = *seed;
  auto strings = [](const QStringList& list) {
    Json a = Json::array();
    for (const QString& s : list) a.push_back(s.toStdString());
    return a;
  };
  if (!images.isEmpty()) j["images"] = strings(images);
  if (!roles.isEmpty()) j["roles"] = strings(roles);
  if (!name.isEmpty()) j["name"] = name.toStdString();
  // Row 0 means the job came from no table, and then the table's path is left out too.
  if (table_row > 0) {
    j["table"] = table.toStdString();
    j["table_row"] = table_row;
  }
  return j;
}

// Reads the fields of all modes without asking which one wrote them. Booleans and integers are
// checked for their type first, because get() throws on a wrong one and a single odd field would
// cost the whole line.
AttemptInputs AttemptInputs::from_json(const Json& v) {
  AttemptInputs in;
  in.prompt = str(v, "prompt");
  in.source = str(v, "source");
  in.mask = str(v, "mask");
  in.negative_prompt = str(v, "negative_prompt");
  in.size = str(v, "size");
  in.strength = real(v, "strength");
  in.guidance_scale = real(v, "guidance_scale");
  in.ratio = str(v, "ratio");
  in.resolution = str(v, "resolution");
  in.duration = str(v, "duration");
  in.watermark = v.is_object() && v.contains("watermark") && v["watermark"].is_boolean() &&
                 v["watermark"].get<bool>();
  in.extra_json = str(v, "extra_json");
  in.audio =
      v.is_object() && v.contains("audio") && v["audio"].is_boolean() && v["audio"].get<bool>();
  // Clamped while still 64 bits wide, so narrowing to int cannot wrap: 40 becomes 15 and -3
  // becomes 0.
  if (v.is_object() && v.contains("max_images") && v["max_images"].is_number_integer())
    in.max_images = static_cast<int>(std::clamp<qint64>(v["max_images"].get<qint64>(), 0, 15));
  if (v.is_object() && v.contains("seed") && v["seed"].is_number_integer())
    in.seed = v["seed"].get<qint64>();
  in.flex_expires_after = flex_seconds(v);
  auto strings = [&v](const char* key) {
    QStringList out;
    if (const Json* a = member(v, key, Json::value_t::array)) {
      for (const Json& s : *a) {
        // Entries that are no strings are skipped, which moves the later ones up.
        if (s.is_string()) out << QString::fromStdString(s.get<std::string>());
      }
    }
    return out;
  };
  in.images = strings("images");
  in.roles = strings("roles");
  in.name = str(v, "name");
  in.table = str(v, "table");
  in.table_row = static_cast<int>(std::clamp<qint64>(num(v, "table_row"), 0, 1 << 30));
  return in;
}

// Qt prints no offset for a plain local time. Fixing the offset the time has at that moment keeps
// the clock reading and adds it: noon at eight hours east ends in "T12:00:00+08:00".
QString journal_time(const QDateTime& time) {
  QDateTime t = time;
  t.setOffsetFromUtc(time.offsetFromUtc());
  return t.toString(Qt::ISODate);
}

// The local time to the second, then a random number from 0 to 65535 as four hex digits, so 255
// gives "00ff". Only that number tells apart runs begun in the same second.
QString new_run_id() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
         QString::number(QRandomGenerator::global()->bounded(0x10000), 16).rightJustified(4, u'0');
}

// ---- writing ----

JournalWriter::JournalWriter(QString folder, QString key)
    : folder_(std::move(folder)), key_(std::move(key)) {}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes the line by value because masking changes it. Masking and formatting happen before the
// lock is taken, so threads wait for each other only during the file work.
void JournalWriter::append(Json line, bool durable) {
  mask_json_strings(line, key_);
  // Without indentation, and with line breaks inside strings escaped, one event is exactly one
  // line of the file. Invalid UTF-8 is replaced, where the default handler would throw.
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += '\n';
  std::lock_guard lock(m_);
  // The first failure is final for this writer: later lines are dropped without another attempt or
  // message.
  if (failed_) return;
  const QString path = QDir(folder_).filePath(kJournalFileName);
  // Called with the lock held, so it must not take it again.
  auto fail = [&](int error) {
    failed_ = true;
    failure_ = QStringLiteral("无法写入运行记录：%1（%2），本次运行不再记录")
                   .arg(path, io_failure_reason(error));
  };
  // Opened once and kept. O_APPEND puts each write at the end of the file as it is then, and
  // O_RDWR is needed because the last byte is read back below.
  if (fd_ < 0) {
    // Never through a link: the journal is a file of this folder.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      failed_ = true;
      failure_ = QStringLiteral("无法写入运行记录：%1（不是普通文件），本次运行不再记录").arg(path);
      return;
    }
    // Stored only after the check, so fd_ never refers to anything but a regular file.
    fd_ = fd;
    // A line cut off by a crash must not swallow the next one.
    if (st.st_size > 0) {
      // Starts as a line break so that a failed read adds nothing. If the file ends in a torn
      // {"type":"st, the text becomes a line break and then the event: the torn piece is a line of
      // its own that parse_event rejects, and the new event stays whole.
      char last = '\n';
      if (::pread(fd_, &last, 1, st.st_size - 1) == 1 && last != '\n')
        text.insert(text.begin(), '\n');
    }
  }
  const char* p = text.data();
  size_t left = text.size();
  // write() may take only part of the text, so the loop goes on from where it stopped. An error
  // halfway leaves a torn line, which the next writer to open the file closes off.
  while (left > 0) {
    const ssize_t wrote = ::write(fd_, p, left);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += wrote;
    left -= static_cast<size_t>(wrote);
  }
  // Runs under the lock, so other threads' lines wait for the disk as well; ask for it only where
  // a line must outlast a crash.
  if (durable) ::fdatasync(fd_);
}

// Gives the message once and empties it, so it is reported a single time. The writer stays off
// afterwards.
QString JournalWriter::take_failure() {
  std::lock_guard lock(m_);
  return std::exchange(failure_, QString());
}

// ---- the lines ----

Json run_event(const JournalRun& run, const QString& kind, qint64 lanes, qint64 attempts,
               const QString& retry_of, const std::optional<Json>& settings) {
  Json line = {{"type", "run"},
               {"run", run.run.toStdString()},
               {"kind", kind.toStdString()},
               {"time", journal_time(local_now()).toStdString()},
               {"mode", run.mode.toStdString()},
               {"model", run.model.toStdString()},
               {"base_url", run.base_url.toStdString()},
               {"concurrency", lanes},
               {"jobs", run.jobs},
               {"count", run.count},
               {"attempts", attempts}};
  if (!retry_of.isEmpty()) line["retry_of"] = retry_of.toStdString();
  if (settings) line["settings"] = *settings;
  return line;
}

// Run, job and rep together tie the start, task and attempt lines of one attempt to each other.
// The task id is added only if it is already known at the start.
Json start_event(const QString& run, int job, qint64 rep, const Json& inputs,
                 const QString& task_id) {
  Json line = {{"type", "start"},
               {"run", run.toStdString()},
               {"job", job},
               {"rep", rep},
               {"time", journal_time(local_now()).toStdString()},
               {"inputs", inputs}};
  if (!task_id.isEmpty()) line["task_id"] = task_id.toStdString();
  return line;
}

// The two flex fields are written together or not at all; parse_event reads them from the line
// itself for this type only.
Json task_event(const QString& run, int job, qint64 rep, const QString& task_id,
                qint64 flex_expires_after) {
  Json line = {{"type", "task"},
               {"run", run.toStdString()},
               {"job", job},
               {"rep", rep},
               {"task_id", task_id.toStdString()},
               {"time", journal_time(local_now()).toStdString()}};
  if (flex_expires_after > 0) {
    line["service_tier"] = "flex";
    line["execution_expires_after"] = flex_expires_after;
  }
  return line;
}

// Files are stored by bare name: /a/out/cat.png becomes "cat.png", and a reader has to add the
// folder. "file" repeats the first name, or is empty when there are no files.
Json attempt_event(const AttemptRecord& a) {
  Json files = Json::array();
  for (const QString& path : a.files) files.push_back(QFileInfo(path).fileName().toStdString());
  Json line = {{"type", "attempt"},
               {"run", a.run.toStdString()},
               {"mode", a.mode.toStdString()},
               {"model", a.model.toStdString()},
               {"job", a.job},
               {"rep", a.rep},
               {"inputs", a.inputs.to_json(a.mode)},
               {"state", a.state.toStdString()},
               {"file", a.files.isEmpty() ? std::string() : files[0].get<std::string>()},
               {"files", files},
               {"error", a.error.toStdString()},
               {"start", a.start.toStdString()},
               {"end", a.end.toStdString()}};
  if (!a.task_id.isEmpty()) {
    line["task_id"] = a.task_id.toStdString();
    line["task_status"] = a.task_status.toStdString();
  }
  // The cost depends on usage: an attempt without usage is written without one, even if it is set.
  // Counts of zero are left out.
  if (!a.usage.empty()) {
    Json usage = Json::object();
    if (a.usage.images > 0) usage["images"] = a.usage.images;
    if (a.usage.video_tokens > 0) usage["video_tokens"] = a.usage.video_tokens;
    line["usage"] = usage;
    if (a.cost) {
      line["cost"] = a.cost->amount;
      line["currency"] = a.cost->currency.toStdString();
    }
  }
  return line;
}

Json summary_event(const RunSummary& s) {
  Json line = {{"type", "summary"},        {"run", s.run.toStdString()},
               {"succeeded", s.succeeded}, {"failed", s.failed},
               {"images", s.usage.images}, {"video_tokens", s.usage.video_tokens}};
  // One amount per currency, keyed by its name, so sums in different currencies are never mixed.
  Json cost = Json::object();
  for (const auto& [currency, amount] : s.cost) cost[currency.toStdString()] = amount;
  line["cost"] = cost;
  if (!s.unpriced.isEmpty()) {
    Json models = Json::array();
    for (const QString& m : s.unpriced) models.push_back(m.toStdString());
    line["unpriced"] = models;
  }
  return line;
}

// The short form holds just the prompt, source and mask; the attempt line written later carries
// the full inputs either way.
Json start_inputs(const AttemptInputs& in, const QString& mode, bool whole) {
  if (whole) return in.to_json(mode);
  Json inputs{{"prompt", in.prompt.toStdString()}};
  if (!in.source.isEmpty()) inputs["source"] = in.source.toStdString();
  if (!in.mask.isEmpty()) inputs["mask"] = in.mask.toStdString();
  return inputs;
}

Json end_event(const QString& run, const QString& state, qint64 succeeded, qint64 failed,
               const QString& reason) {
  Json line = {{"type", "end"},
               {"run", run.toStdString()},
               {"time", journal_time(local_now()).toStdString()},
               {"state", state.toStdString()},
               {"succeeded", succeeded},
               {"failed", failed}};
  if (!reason.isEmpty()) line["reason"] = reason.toStdString();
  return line;
}

// Gives nothing only for text that is no JSON object with a string "type". An unknown type still
// yields an event with the common fields, so a caller has to look at the type before using the
// rest.
std::optional<JournalEvent> parse_event(std::string_view text) {
  const std::optional<Json> parsed = try_parse_json(text);
  if (!parsed || !parsed->is_object() || !parsed->contains("type") ||
      !(*parsed)["type"].is_string())
    return std::nullopt;
  const Json& j = *parsed;
  JournalEvent e;
  e.type = str(j, "type");
  e.run = str(j, "run");
  e.time = str(j, "time");
  e.job = static_cast<int>(num(j, "job"));
  e.rep = num(j, "rep");
  e.task_id = str(j, "task_id");
  if (e.type == QStringLiteral("task")) e.flex_expires_after = flex_seconds(j);
  if (j.contains("inputs") && j["inputs"].is_object()) e.inputs = j["inputs"];
  if (e.type == QStringLiteral("run")) {
    // Filled by position, so the order must match the members of the run's struct. A line without
    // a count is read as 1.
    e.run_info = {
        e.run,
        str(j, "mode"),
        str(j, "model"),
        str(j, "base_url"),
        static_cast<int>(num(j, "jobs")),
        num(j, "count", 1),
        j.contains("settings") && j["settings"].is_object() ? j["settings"] : Json::object()};
    e.kind = str(j, "kind");
    e.retry_of = str(j, "retry_of");
  } else if (e.type == QStringLiteral("attempt")) {
    AttemptRecord& a = e.attempt;
    a.run = e.run;
    a.mode = str(j, "mode");
    a.model = str(j, "model");
    a.job = e.job;
    a.rep = e.rep;
    // Only attempt lines have their inputs converted; for the other types they stay as raw JSON in
    // the event.
    if (e.inputs) a.inputs = AttemptInputs::from_json(*e.inputs);
    a.state = str(j, "state");
    a.error = str(j, "error");
    a.start = str(j, "start");
    a.end = str(j, "end");
    // A group answer lists every file it brought; older lines only "file".
    if (auto f = j.find("files"); f != j.end() && f->is_array()) {
      for (const Json& entry : *f) {
        if (entry.is_string()) a.files << QString::fromStdString(entry.get<std::string>());
      }
    }
    if (a.files.isEmpty() && !str(j, "file").isEmpty()) a.files << str(j, "file");
    a.task_id = e.task_id;
    a.task_status = str(j, "task_status");
    if (auto u = j.find("usage"); u != j.end() && u->is_object()) {
      // A negative count in the file is read as 0, so it cannot lower a total.
      a.usage.images = std::max<qint64>(0, num(*u, "images"));
      a.usage.video_tokens = std::max<qint64>(0, num(*u, "video_tokens"));
    }
    // JSON has no NaN or infinity, and the library writes them as null; null is no number, so such
    // a cost reads back as unset.
    if (auto c = j.find("cost"); c != j.end() && c->is_number() && std::isfinite(c->get<double>()))
      a.cost = Price{c->get<double>(), str(j, "currency")};
  }
  return e;
}

// Pass the returned end offset as `from` next time to get only the lines added since.
JournalRead for_each_event(const QString& folder, qint64 from,
                           const std::function<void(const std::optional<JournalEvent>&)>& event,
                           const std::atomic_bool* cancel) {
  return for_each_line(QDir(folder).filePath(kJournalFileName), from, cancel,
                       [&](std::string_view text, bool broken) {
                         // An empty text means a blank line, which is skipped, unless the flag is
                         // set: then it was an overlong one, and the callback gets an empty
                         // optional as it does for a line that does not parse.
                         if (text.empty() && !broken) return;
                         event(broken ? std::nullopt : parse_event(text));
                       });
}

// Blank input falls back to a folder relative to the working directory of the process.
QString output_folder(const QString& typed) {
  const QString folder = typed.trimmed();
  return folder.isEmpty() ? QStringLiteral("./output") : folder;
}

}  // namespace lumitrel
