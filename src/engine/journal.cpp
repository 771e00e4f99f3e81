#include "engine/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <set>
#include <tuple>

#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "client/result_file.h"

namespace lumitrel {

namespace {

// A line longer than this is not one the program wrote.
constexpr size_t kMaxLineBytes = size_t{1} << 20;

QString str(const Json& object, const char* name) {
  if (!object.is_object()) return {};
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

qint64 num(const Json& object, const char* name, qint64 fallback = 0) {
  if (!object.is_object()) return fallback;
  auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return fallback;
  return it->get<qint64>();
}

double real(const Json& object, const char* name) {
  if (!object.is_object()) return 0;
  auto it = object.find(name);
  return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

// Calls `line` with every complete line of a regular file, in order.
template <class F>
void for_each_line(const QString& path, F&& line) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return;
    throw ArkError(QStringLiteral("无法读取运行记录：%1（%2）").arg(path, io_failure_reason(errno)),
                   ErrorKind::Io);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    throw ArkError(QStringLiteral("无法读取运行记录：%1（不是普通文件）").arg(path), ErrorKind::Io);
  }
  std::string pending;
  std::vector<char> buffer(size_t{1} << 16);
  bool overlong = false;
  while (true) {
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
      if (!overlong) pending.append(p, stop);
      if (pending.size() > kMaxLineBytes) {
        overlong = true;
        pending.clear();
      }
      if (nl) {
        line(overlong ? std::string_view() : std::string_view(pending), overlong);
        pending.clear();
        overlong = false;
      }
      p = nl ? nl + 1 : end;
    }
  }
  // What follows the last line break was cut off by a crash or a full disk.
  if (!pending.empty() || overlong) line(std::string_view(), true);
}

bool is_failure_status(const QString& status) {
  return TASK_FAILURE_STATUSES.contains(status) || status == QStringLiteral("not_found");
}

}  // namespace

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
    if (audio) j["audio"] = true;
  }
  j["watermark"] = watermark;
  j["extra_json"] = extra_json.toStdString();
  if (seed) j["seed"] = *seed;
  return j;
}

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
  if (v.is_object() && v.contains("max_images") && v["max_images"].is_number_integer())
    in.max_images = static_cast<int>(std::clamp<qint64>(v["max_images"].get<qint64>(), 0, 15));
  if (v.is_object() && v.contains("seed") && v["seed"].is_number_integer())
    in.seed = v["seed"].get<qint64>();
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
    failure_ = QStringLiteral("无法写入运行记录：%1（%2），本次运行不再记录")
                   .arg(path, io_failure_reason(error));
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
      failure_ = QStringLiteral("无法写入运行记录：%1（不是普通文件），本次运行不再记录").arg(path);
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

// ---- reading ----

JournalSummary read_journal(const QString& folder, const QDateTime& now) {
  struct Entry {
    std::optional<Json> inputs;
    QString task_id;
    QString state;  // empty: began, never ended
  };
  // A journal holds a folder's whole history: only what is still open is kept
  // while reading (tasks not yet fetched, the last run's attempts), never a
  // record per line.
  JournalSummary summary;
  std::map<QString, JournalRun> runs;
  std::map<QString, PendingTask> tasks;  // unsettled, by task id, in order of creation below
  std::vector<QString> task_order;
  // Tasks of the last run's attempts that were fetched, or that the service
  // ended without a result (those by id in `failed_tasks`).
  std::set<QString> settled, failed_tasks;
  std::set<QString> last_task_ids;  // the tasks last_entries name
  QString last_run_id;
  std::map<std::pair<int, qint64>, Entry> last_entries;
  // The inputs of attempts begun and not yet ended, by run, job and repetition:
  // a task created by one of them is fetched later with the prompt that made it.
  std::map<std::tuple<QString, int, qint64>, Json> open_inputs;

  for_each_line(QDir(folder).filePath(kJournalFileName), [&](std::string_view text, bool broken) {
    if (broken || text.empty()) {
      if (broken) ++summary.skipped_lines;
      return;
    }
    const std::optional<Json> parsed = try_parse_json(text);
    if (!parsed || !parsed->is_object() || !parsed->contains("type") ||
        !(*parsed)["type"].is_string()) {
      ++summary.skipped_lines;
      return;
    }
    const Json& j = *parsed;
    const QString type = str(j, "type");
    const QString run = str(j, "run");
    if (type == QStringLiteral("run")) {
      JournalRun info{
          run,
          str(j, "mode"),
          str(j, "model"),
          str(j, "base_url"),
          static_cast<int>(num(j, "jobs")),
          num(j, "count", 1),
          j.contains("settings") && j["settings"].is_object() ? j["settings"] : Json::object()};
      runs[run] = info;
      const QString kind = str(j, "kind");
      if (kind != QStringLiteral("recover")) {
        // A retry of the last run carries its attempts on: whatever it did
        // not get to (stopped early) is still owed, however many retries in.
        const bool continues = kind == QStringLiteral("retry") && !last_run_id.isEmpty() &&
                               str(j, "retry_of") == last_run_id && summary.last_run;
        if (continues) {
          info.settings = summary.last_run->settings;
        } else {
          last_entries.clear();
          last_task_ids.clear();
          settled.clear();
          failed_tasks.clear();
        }
        summary.last_run = info;
        last_run_id = run;
      }
      return;
    }
    const int job = static_cast<int>(num(j, "job"));
    const qint64 rep = num(j, "rep");
    const bool in_last_run = !run.isEmpty() && run == last_run_id && job > 0 && rep > 0;
    if (type == QStringLiteral("start")) {
      if (j.contains("inputs") && j["inputs"].is_object())
        open_inputs[{run, job, rep}] = j["inputs"];
      if (in_last_run)
        last_entries[{job, rep}].inputs = j.contains("inputs") ? j["inputs"] : Json::object();
    } else if (type == QStringLiteral("task")) {
      const QString id = str(j, "task_id");
      if (id.isEmpty()) return;
      const JournalRun& info = runs[run];
      PendingTask t{
          id,  run,       info.mode, info.model, info.base_url,
          job, info.jobs, rep,       info.count, QDateTime::fromString(str(j, "time"), Qt::ISODate),
          {}};
      if (auto open = open_inputs.find({run, job, rep}); open != open_inputs.end())
        t.inputs = AttemptInputs::from_json(open->second);
      // A task fetched again keeps the time it was created.
      if (!tasks.count(id)) {
        task_order.push_back(id);
        tasks[id] = t;
      }
      if (in_last_run) {
        last_entries[{job, rep}].task_id = id;
        last_task_ids.insert(id);
      }
    } else if (type == QStringLiteral("attempt")) {
      const QString id = str(j, "task_id");
      const QString state = str(j, "state");
      const QString status = str(j, "task_status");
      open_inputs.erase({run, job, rep});
      if (!id.isEmpty()) {
        // The attempt's own line holds its inputs whole; a recovery's line
        // carries them on from the attempt that created the task.
        if (auto t = tasks.find(id); t != tasks.end() && j.contains("inputs") &&
                                     j["inputs"].is_object() &&
                                     !str(j["inputs"], "prompt").isEmpty())
          t->second.inputs = AttemptInputs::from_json(j["inputs"]);
        if (state == attempt_state::kSucceeded || is_failure_status(status)) {
          if (tasks.erase(id) > 0 && task_order.size() > 2 * tasks.size() + 1024) {
            std::erase_if(task_order, [&](const QString& t) { return !tasks.count(t); });
          }
          if (in_last_run || last_task_ids.count(id)) {
            settled.insert(id);
            if (is_failure_status(status)) {
              failed_tasks.insert(id);
            } else {
              failed_tasks.erase(id);
            }
          }
        }
      }
      if (in_last_run) {
        Entry& e = last_entries[{job, rep}];
        if (j.contains("inputs")) e.inputs = j["inputs"];
        if (!id.isEmpty()) {
          e.task_id = id;
          last_task_ids.insert(id);
        }
        e.state = state.isEmpty() ? attempt_state::kFailed : state;
      }
    } else {
      // "end" and lines of later versions: nothing to take from them here.
      if (type != QStringLiteral("end")) ++summary.skipped_lines;
    }
  });

  auto fresh = [&](const PendingTask& t) {
    return t.created.isValid() && t.created.secsTo(now) < kTaskKeptSeconds;
  };
  for (const QString& id : task_order) {
    auto t = tasks.find(id);
    if (t == tasks.end()) continue;  // settled
    (fresh(t->second) ? summary.recoverable : summary.lost).push_back(t->second);
    tasks.erase(t);  // an id listed twice is one task
  }
  std::set<QString> recoverable_ids;
  for (const PendingTask& t : summary.recoverable) recoverable_ids.insert(t.task_id);
  for (const auto& [at, e] : last_entries) {
    if (e.state == attempt_state::kSucceeded) continue;
    RetryItem item;
    item.job = at.first;
    item.rep = at.second;
    // An attempt cut off before its end line has only its job's inputs: the run's settings fill in
    // the rest.
    Json inputs = summary.last_run->settings;
    if (e.inputs && e.inputs->is_object()) {
      for (const auto& [k, v] : e.inputs->items()) inputs[k] = v;
    }
    item.inputs = AttemptInputs::from_json(inputs);
    item.inputs.seed.reset();  // a new seed for a new try
    if (!e.task_id.isEmpty()) {
      if (settled.count(e.task_id)) {
        // Fetched since, or ended by the service without a result: only the latter is tried again.
        if (!failed_tasks.count(e.task_id)) continue;
      } else {
        if (!recoverable_ids.count(e.task_id)) continue;  // gone from the service: listed as lost
        item.task_id = e.task_id;
      }
    }
    summary.retry.push_back(std::move(item));
  }
  return summary;
}

QString output_folder(const QString& typed) {
  const QString folder = typed.trimmed();
  return folder.isEmpty() ? QStringLiteral("./output") : folder;
}

QString pending_tasks_message(const QString& folder) {
  try {
    const JournalSummary summary = read_journal(output_folder(folder));
    if (summary.recoverable.empty()) return QString();
    return QStringLiteral("发现 %1 个未取回的视频任务").arg(summary.recoverable.size());
  } catch (const std::exception& e) {
    return strip_controls(error_message(e));
  }
}

// ---- the CSV ----

QString csv_cell(const QString& text) {
  if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
      !text.contains(u'\r'))
    return text;
  QString quoted = text;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

void write_results_csv(const QString& folder, const QString& key) {
  const QString final_path = QDir(folder).filePath(kResultsFileName);
  ResultFile out(folder);
  std::string buffer = "\xEF\xBB\xBF";  // Excel reads the file as UTF-8 only with it
  auto row = [&](const QStringList& cells) {
    QStringList safe;
    for (const QString& c : cells) safe << csv_cell(mask_secrets(c, key));
    buffer += safe.join(u',').toStdString();
    buffer += "\r\n";
    if (buffer.size() > (size_t{1} << 20)) {
      out.write(buffer.data(), buffer.size(), final_path);
      buffer.clear();
    }
  };
  row({QStringLiteral("文件"), QStringLiteral("模式"), QStringLiteral("模型"),
       QStringLiteral("提示词"), QStringLiteral("源图"), QStringLiteral("种子"),
       QStringLiteral("状态"), QStringLiteral("错误"), QStringLiteral("时间")});
  std::map<QString, std::pair<QString, QString>> runs;  // run id -> mode, model
  const std::map<QString, QString> state_names{
      {attempt_state::kSucceeded, QStringLiteral("成功")},
      {attempt_state::kFailed, QStringLiteral("失败")},
      {attempt_state::kStopped, QStringLiteral("已停止")},
      {attempt_state::kAbandoned, QStringLiteral("已放弃")}};
  for_each_line(QDir(folder).filePath(kJournalFileName), [&](std::string_view text, bool broken) {
    if (broken || text.empty()) return;
    const std::optional<Json> j = try_parse_json(text);
    if (!j || !j->is_object()) return;
    const QString type = str(*j, "type");
    if (type == QStringLiteral("run")) {
      runs[str(*j, "run")] = {str(*j, "mode"), str(*j, "model")};
      return;
    }
    if (type != QStringLiteral("attempt")) return;
    const auto& run = runs[str(*j, "run")];
    const Json inputs = j->contains("inputs") ? (*j)["inputs"] : Json::object();
    const QString state = str(*j, "state");
    auto name = state_names.find(state);
    // A group answer lists every file it brought: one row each.
    QStringList files;
    if (auto f = j->find("files"); f != j->end() && f->is_array()) {
      for (const Json& entry : *f) {
        if (entry.is_string()) files << QString::fromStdString(entry.get<std::string>());
      }
    }
    if (files.isEmpty()) files << str(*j, "file");
    for (const QString& file : files) {
      row({file, str(*j, "mode").isEmpty() ? run.first : str(*j, "mode"),
           str(*j, "model").isEmpty() ? run.second : str(*j, "model"), str(inputs, "prompt"),
           str(inputs, "source"),
           inputs.contains("seed") && inputs["seed"].is_number_integer()
               ? QString::number(inputs["seed"].get<qint64>())
               : QString(),
           name != state_names.end() ? name->second : state, str(*j, "error"), str(*j, "end")});
    }
  });
  if (!buffer.empty()) out.write(buffer.data(), buffer.size(), final_path);
  out.commit(final_path);
}

}  // namespace lumitrel
