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
#include <set>
#include <tuple>

#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/local_clock.h"
#include "client/log_text.h"
#include "client/result_file.h"
#include "engine/records/journal_fields.h"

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
  JournalRead read{from, false, false};
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return read;
    throw ArkError(tx("无法读取运行记录：%1（%2）").arg(path, io_failure_reason(errno)),
                   ErrorKind::Io);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw ArkError(tx("无法读取运行记录：%1（不是普通文件）").arg(path), ErrorKind::Io);
  }
  if (from > 0 && ::lseek(fd, from, SEEK_SET) != from) {
    throw ArkError(tx("无法读取运行记录：%1（%2）").arg(path, io_failure_reason(errno)),
                   ErrorKind::Io);
  }
  std::string pending;
  std::vector<char> buffer(size_t{1} << 16);
  bool overlong = false;
  qint64 at = from;  // the offset of buffer[0]
  while (true) {
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      read.cancelled = true;
      return read;
    }
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ArkError(tx("无法读取运行记录：%1（%2）").arg(path, io_failure_reason(errno)),
                     ErrorKind::Io);
    }
    if (got == 0) break;
    const char* p = buffer.data();
    const char* end = p + got;
    while (p < end) {
      const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* stop = nl ? nl : end;
      if (!overlong) pending.append(p, stop);
      if (pending.size() > kMaxLineBytes) {
        overlong = true;
        pending.clear();
      }
      if (nl) {
        line(overlong ? std::string_view() : std::string_view(pending), overlong);
        pending.clear();
        overlong = false;
        read.end = at + (nl + 1 - buffer.data());
      }
      p = nl ? nl + 1 : end;
    }
    at += got;
  }
  read.torn_tail = !pending.empty() || overlong;
  return read;
}

}  // namespace

QString attempt_state_name(const QString& state) {
  if (state == attempt_state::kSucceeded) return tx("成功");
  if (state == attempt_state::kFailed) return tx("失败");
  if (state == attempt_state::kStopped) return tx("已停止");
  if (state == attempt_state::kAbandoned) return tx("已放弃");
  return state;
}

bool is_failure_status(const QString& status) {
  return TASK_FAILURE_STATUSES.contains(status) || status == QStringLiteral("not_found");
}

void mask_json_strings(Json& value, const QString& key) {
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>());
    const QString masked = mask_secrets(text, key);
    if (masked != text) value = masked.toStdString();
  } else if (value.is_structured()) {
    for (auto& item : value) mask_json_strings(item, key);
  }
}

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
    if (flex_expires_after > 0) {
      j[field::kServiceTier] = "flex";
      j[field::kExecutionExpiresAfter] = flex_expires_after;
    }
  }
  j[field::kWatermark] = watermark;
  j[field::kExtraJson] = extra_json.toStdString();
  if (seed) j[field::kSeed] = *seed;
  auto strings = [](const QStringList& list) {
    Json a = Json::array();
    for (const QString& s : list) a.push_back(s.toStdString());
    return a;
  };
  if (!images.isEmpty()) j[field::kImages] = strings(images);
  if (!roles.isEmpty()) j[field::kRoles] = strings(roles);
  if (!name.isEmpty()) j[field::kName] = name.toStdString();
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
  if (priority >= 0) j[field::kPriority] = priority;
  if (!story.story.isEmpty()) {
    Json place = {{field::kName, story.story.toStdString()},
                  {field::kShot, story.shot},
                  {field::kTakes, story.takes}};
    if (story.pick > 0) place[field::kPick] = story.pick;
    if (!story.opening.isEmpty()) place[field::kOpening] = story.opening.toStdString();
    if (!story.keyframe.isEmpty()) place[field::kKeyframe] = story.keyframe.toStdString();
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

AttemptInputs AttemptInputs::from_json(const Json& v) {
  AttemptInputs in;
  in.prompt = str(v, field::kPrompt);
  in.source = str(v, field::kSource);
  in.mask = str(v, field::kMask);
  in.negative_prompt = str(v, field::kNegativePrompt);
  in.size = str(v, field::kSize);
  in.strength = real(v, field::kStrength);
  in.guidance_scale = real(v, field::kGuidanceScale);
  in.ratio = str(v, field::kRatio);
  in.resolution = str(v, field::kResolution);
  in.duration = str(v, field::kDuration);
  in.watermark = v.is_object() && v.contains(field::kWatermark) &&
                 v[field::kWatermark].is_boolean() && v[field::kWatermark].get<bool>();
  in.extra_json = str(v, field::kExtraJson);
  in.audio = v.is_object() && v.contains(field::kAudio) && v[field::kAudio].is_boolean() &&
             v[field::kAudio].get<bool>();
  if (v.is_object() && v.contains(field::kMaxImages) && v[field::kMaxImages].is_number_integer())
    in.max_images = static_cast<int>(std::clamp<qint64>(v[field::kMaxImages].get<qint64>(), 0, 15));
  if (v.is_object() && v.contains(field::kSeed) && v[field::kSeed].is_number_integer())
    in.seed = v[field::kSeed].get<qint64>();
  in.flex_expires_after = flex_seconds(v);
  auto strings = [&v](const char* key) {
    QStringList out;
    if (const Json* a = member(v, key, Json::value_t::array)) {
      for (const Json& s : *a) {
        if (s.is_string()) out << QString::fromStdString(s.get<std::string>());
      }
    }
    return out;
  };
  in.images = strings(field::kImages);
  in.roles = strings(field::kRoles);
  in.name = str(v, field::kName);
  in.table = str(v, field::kTable);
  in.table_row = static_cast<int>(std::clamp<qint64>(num(v, field::kTableRow), 0, 1 << 30));
  auto flag = [&v](const char* key) {
    const Json* b = member(v, key, Json::value_t::boolean);
    return b && b->get<bool>();
  };
  in.output_format = str(v, field::kOutputFormat);
  in.transparent = str(v, field::kBackground) == QStringLiteral("transparent");
  in.optimize_mode = str(v, field::kOptimizePrompt);
  in.web_search = flag(field::kWebSearch);
  in.task_type = str(v, field::kTaskType);
  in.draft = flag(field::kDraft);
  in.draft_task = str(v, field::kDraftTask);
  if (v.is_object() && v.contains(field::kPriority) && v[field::kPriority].is_number_integer())
    in.priority = static_cast<int>(std::clamp<qint64>(v[field::kPriority].get<qint64>(), -1, 9));
  if (const Json* place = member(v, field::kStory, Json::value_t::object)) {
    in.story.story = str(*place, field::kName);
    in.story.shot = static_cast<int>(std::clamp<qint64>(num(*place, field::kShot), 0, 9999));
    in.story.takes = static_cast<int>(std::clamp<qint64>(num(*place, field::kTakes, 1), 1, 99));
    in.story.pick = static_cast<int>(std::clamp<qint64>(num(*place, field::kPick), 0, 99));
    in.story.opening = str(*place, field::kOpening);
    in.story.keyframe = str(*place, field::kKeyframe);
    if (in.story.shot == 0) in.story = {};
  }
  in.prompt_template = str(v, field::kPromptTemplate);
  in.template_values = strings(field::kTemplateValues);
  if (const Json* grid = member(v, field::kGrid, Json::value_t::object)) {
    in.grid.cell = static_cast<int>(std::clamp<qint64>(num(*grid, field::kCell), 0, 1 << 30));
    in.grid.model = str(*grid, field::kModel);
    if (const Json* labels = member(*grid, field::kLabels, Json::value_t::array)) {
      for (const Json& l : *labels) {
        if (l.is_string()) in.grid.labels << QString::fromStdString(l.get<std::string>());
      }
    }
  }
  return in;
}

QString journal_time(const QDateTime& time) {
  QDateTime t = time;
  t.setOffsetFromUtc(time.offsetFromUtc());
  return t.toString(Qt::ISODate);
}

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

void JournalWriter::append(Json line, bool durable) {
  mask_json_strings(line, key_);
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += '\n';
  std::lock_guard lock(m_);
  if (failed_) return;
  const QString path = QDir(folder_).filePath(kJournalFileName);
  auto fail = [&](int error) {
    failed_ = true;
    failure_ =
        tx("无法写入运行记录：%1（%2），本次运行不再记录").arg(path, io_failure_reason(error));
  };
  if (fd_ < 0) {
    // Never through a link: the journal is a file of this folder.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return fail(errno);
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
      char last = '\n';
      if (::pread(fd_, &last, 1, st.st_size - 1) == 1 && last != '\n')
        text.insert(text.begin(), '\n');
    }
  }
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t wrote = ::write(fd_, p, left);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += wrote;
    left -= static_cast<size_t>(wrote);
  }
  if (durable) ::fdatasync(fd_);
}

QString JournalWriter::take_failure() {
  std::lock_guard lock(m_);
  return std::exchange(failure_, QString());
}

// ---- the lines ----

Json run_event(const JournalRun& run, const QString& kind, qint64 lanes, qint64 attempts,
               const QString& retry_of, const std::optional<Json>& settings) {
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
                qint64 flex_expires_after) {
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
  return line;
}

Json attempt_event(const AttemptRecord& a) {
  Json files = Json::array();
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
               {field::kError, a.error.toStdString()},
               {field::kStart, a.start.toStdString()},
               {field::kEnd, a.end.toStdString()}};
  if (!a.task_id.isEmpty()) {
    line[field::kTaskId] = a.task_id.toStdString();
    line[field::kTaskStatus] = a.task_status.toStdString();
  }
  if (!a.revised_prompt.isEmpty()) line[field::kRevisedPrompt] = a.revised_prompt.toStdString();
  if (!a.last_frame.isEmpty())
    line[field::kLastFrame] = QFileInfo(a.last_frame).fileName().toStdString();
  if (a.reused) line[field::kReused] = true;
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
  return line;
}

Json story_event(const QString& run, const QString& story, const QString& file,
                 const QStringList& shots) {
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
  return {{field::kType, line_type::kPick.toStdString()},
          {field::kRun, run.toStdString()},
          {field::kName, story.toStdString()},
          {field::kShot, shot},
          {field::kRep, take},
          {field::kTime, journal_time(local_now()).toStdString()}};
}

Json favourite_event(const QString& run, int job, qint64 rep, bool on) {
  return {{field::kType, line_type::kFavourite.toStdString()},
          {field::kRun, run.toStdString()},
          {field::kJob, job},
          {field::kRep, rep},
          {field::kOn, on},
          {field::kTime, journal_time(local_now()).toStdString()}};
}

Json removed_event(const QString& run, int job, qint64 rep) {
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
               {field::kImages, s.usage.images},
               {field::kVideoTokens, s.usage.video_tokens}};
  Json cost = Json::object();
  for (const auto& [currency, amount] : s.cost) cost[currency.toStdString()] = amount;
  line[field::kCost] = cost;
  if (!s.unpriced.isEmpty()) {
    Json models = Json::array();
    for (const QString& m : s.unpriced) models.push_back(m.toStdString());
    line[field::kUnpriced] = models;
  }
  return line;
}

Json start_inputs(const AttemptInputs& in, const QString& mode, bool whole) {
  if (whole) return in.to_json(mode);
  Json inputs{{field::kPrompt, in.prompt.toStdString()}};
  if (!in.source.isEmpty()) inputs[field::kSource] = in.source.toStdString();
  if (!in.mask.isEmpty()) inputs[field::kMask] = in.mask.toStdString();
  return inputs;
}

Json end_event(const QString& run, const QString& state, qint64 succeeded, qint64 failed,
               const QString& reason) {
  Json line = {{field::kType, line_type::kEnd.toStdString()},
               {field::kRun, run.toStdString()},
               {field::kTime, journal_time(local_now()).toStdString()},
               {field::kState, state.toStdString()},
               {field::kSucceeded, succeeded},
               {field::kFailed, failed}};
  if (!reason.isEmpty()) line[field::kReason] = reason.toStdString();
  return line;
}

std::optional<JournalEvent> parse_event(std::string_view text) {
  const std::optional<Json> parsed = try_parse_json(text);
  if (!parsed || !parsed->is_object() || !parsed->contains(field::kType) ||
      !(*parsed)[field::kType].is_string())
    return std::nullopt;
  const Json& j = *parsed;
  JournalEvent e;
  e.type = str(j, field::kType);
  e.run = str(j, field::kRun);
  e.time = str(j, field::kTime);
  e.job = static_cast<int>(num(j, field::kJob));
  e.rep = num(j, field::kRep);
  e.task_id = str(j, field::kTaskId);
  if (e.type == line_type::kTask) e.flex_expires_after = flex_seconds(j);
  if (j.contains(field::kInputs) && j[field::kInputs].is_object()) e.inputs = j[field::kInputs];
  if (e.type == line_type::kRun) {
    e.run_info = {e.run,
                  str(j, field::kMode),
                  str(j, field::kModel),
                  str(j, field::kBaseUrl),
                  static_cast<int>(num(j, field::kJobs)),
                  num(j, field::kCount, 1),
                  j.contains(field::kSettings) && j[field::kSettings].is_object()
                      ? j[field::kSettings]
                      : Json::object()};
    e.kind = str(j, field::kKind);
    e.retry_of = str(j, field::kRetryOf);
  } else if (e.type == line_type::kFavourite) {
    const auto on = j.find(field::kOn);
    e.favourite = on != j.end() && on->is_boolean() && on->get<bool>();
  } else if (e.type == line_type::kPick) {
    if (const QString story = str(j, field::kName); !story.isEmpty())
      e.story_pick = std::make_pair(story, static_cast<int>(num(j, field::kShot)));
  } else if (e.type == line_type::kAttempt) {
    AttemptRecord& a = e.attempt;
    a.run = e.run;
    a.mode = str(j, field::kMode);
    a.model = str(j, field::kModel);
    a.job = e.job;
    a.rep = e.rep;
    if (e.inputs) a.inputs = AttemptInputs::from_json(*e.inputs);
    a.state = str(j, field::kState);
    a.error = str(j, field::kError);
    a.start = str(j, field::kStart);
    a.end = str(j, field::kEnd);
    // A group answer lists every file it brought; older lines only "file".
    if (auto f = j.find(field::kFiles); f != j.end() && f->is_array()) {
      for (const Json& entry : *f) {
        if (entry.is_string()) a.files << QString::fromStdString(entry.get<std::string>());
      }
    }
    if (a.files.isEmpty() && !str(j, field::kFile).isEmpty()) a.files << str(j, field::kFile);
    a.task_id = e.task_id;
    a.task_status = str(j, field::kTaskStatus);
    if (auto u = j.find(field::kUsage); u != j.end() && u->is_object()) {
      a.usage.images = std::max<qint64>(0, num(*u, field::kImages));
      a.usage.video_tokens = std::max<qint64>(0, num(*u, field::kVideoTokens));
      a.usage.reference_images = std::max<qint64>(0, num(*u, field::kReferenceImages));
      a.usage.web_searches = std::max<qint64>(0, num(*u, field::kWebSearch));
    }
    a.revised_prompt = str(j, field::kRevisedPrompt);
    a.last_frame = str(j, field::kLastFrame);
    const Json* reused = member(j, field::kReused, Json::value_t::boolean);
    a.reused = reused && reused->get<bool>();
    if (auto c = j.find(field::kCost);
        c != j.end() && c->is_number() && std::isfinite(c->get<double>()))
      a.cost = Price{c->get<double>(), str(j, field::kCurrency)};
  }
  return e;
}

JournalRead for_each_event(const QString& folder, qint64 from,
                           const std::function<void(const std::optional<JournalEvent>&)>& event,
                           const std::atomic_bool* cancel) {
  return for_each_line(QDir(folder).filePath(kJournalFileName), from, cancel,
                       [&](std::string_view text, bool broken) {
                         if (text.empty() && !broken) return;
                         event(broken ? std::nullopt : parse_event(text));
                       });
}

QString output_folder(const QString& typed) {
  const QString folder = typed.trimmed();
  return folder.isEmpty() ? QStringLiteral("./output") : folder;
}

}  // namespace lumitrel
