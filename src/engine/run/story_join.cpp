#include "engine/run/story_join.h"
#include "catalogue/tx.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "client/ark_client.h"
#include "client/log_text.h"
#include "client/mp4_facts.h"
#include "client/result_file.h"

namespace lumitrel {

namespace {

using Json = nlohmann::json;

bool start_tool(QProcess& p, const QString& program, const QStringList& args,
                const std::atomic<bool>* abort, QString* why) {
  // A stop asked for before the tool starts ends it as surely as one during.
  if (abort && abort->load()) {
    *why = tx("已停止");
    return false;
  }
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  if (!p.waitForStarted(5000)) {
    *why = QFileInfo(program).fileName() + tx(" 无法启动");
    return false;
  }
  return true;
}

// Waits for a started tool to end, at most `seconds` from `since`; false (and
// why) when it failed.
bool finish_tool(QProcess& p, int seconds, const QElapsedTimer& since,
                 const std::atomic<bool>* abort, QByteArray* out, QString* why) {
  while (!p.waitForFinished(100)) {
    if ((abort && abort->load()) || since.elapsed() > qint64{seconds} * 1000) {
      p.kill();
      p.waitForFinished(2000);
      *why = abort && abort->load() ? tx("已停止") : tx("超时");
      return false;
    }
  }
  if (out) *out = p.readAllStandardOutput();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    *why = cut_text(strip_controls(QString::fromUtf8(p.readAllStandardError()).trimmed()), 300);
    return false;
  }
  return true;
}

// Runs a tool to its end within `seconds`; false (and why) when it failed.
bool run_tool(const QString& program, const QStringList& args, int seconds,
              const std::atomic<bool>* abort, QByteArray* out, QString* why) {
  QProcess p;
  QElapsedTimer since;
  since.start();
  return start_tool(p, program, args, abort, why) &&
         finish_tool(p, seconds, since, abort, out, why);
}

// What decides whether clips can be joined without re-encoding.
struct ClipShape {
  double seconds = 0;
  QString video, audio;  // "h264 1280x720 yuv420p 24/1", "aac 48000 2"; empty: none
  QString video_codec;
  int width = 0, height = 0;
  QString rate;
};

constexpr int kProbeSeconds = 60;

QStringList probe_args(const QString& clip) {
  return {QStringLiteral("-v"),
          QStringLiteral("error"),
          QStringLiteral("-show_entries"),
          QStringLiteral("format=duration:stream=codec_type,codec_name,width,height,pix_fmt,"
                         "r_frame_rate,sample_rate,channels"),
          QStringLiteral("-of"),
          QStringLiteral("json"),
          QStringLiteral("file:") + clip};
}

// The shape ffprobe's answer gives a clip; nullopt (and why) when it is no video.
std::optional<ClipShape> parse_shape(const QByteArray& out, const QString& clip, QString* why) {
  const Json j = Json::parse(out.toStdString(), nullptr, false);
  if (!j.is_object()) {
    *why = tx("ffprobe 的输出无法读取");
    return std::nullopt;
  }
  ClipShape s;
  auto text = [](const Json& o, const char* k) {
    return o.contains(k) && o[k].is_string() ? QString::fromStdString(o[k].get<std::string>())
                                             : QString();
  };
  auto number = [](const Json& o, const char* k) {
    return o.contains(k) && o[k].is_number_integer() ? o[k].get<int>() : 0;
  };
  if (j.contains("format") && j["format"].is_object())
    s.seconds = text(j["format"], "duration").toDouble();
  if (j.contains("streams") && j["streams"].is_array()) {
    for (const Json& st : j["streams"]) {
      if (!st.is_object()) continue;
      const QString type = text(st, "codec_type");
      if (type == QStringLiteral("video") && s.video.isEmpty()) {
        s.video_codec = text(st, "codec_name");
        s.width = number(st, "width");
        s.height = number(st, "height");
        s.rate = text(st, "r_frame_rate");
        s.video = QStringLiteral("%1 %2x%3 %4 %5")
                      .arg(s.video_codec)
                      .arg(s.width)
                      .arg(s.height)
                      .arg(text(st, "pix_fmt"), s.rate);
      } else if (type == QStringLiteral("audio") && s.audio.isEmpty()) {
        s.audio = QStringLiteral("%1 %2 %3")
                      .arg(text(st, "codec_name"), text(st, "sample_rate"))
                      .arg(number(st, "channels"));
      }
    }
  }
  if (s.video.isEmpty() || !std::isfinite(s.seconds) || s.seconds <= 0) {
    *why = tx("不是可用的视频：") + QFileInfo(clip).fileName();
    return std::nullopt;
  }
  return s;
}

// The shape the movie's own boxes give a clip, in ffprobe's words; nothing
// when they cannot tell it for certain, and ffprobe is asked instead.
std::optional<ClipShape> boxed_shape(const QString& clip) {
  const std::optional<Mp4Facts> f = mp4_facts_of_file(clip);
  if (!f || !std::isfinite(f->seconds) || f->seconds <= 0) return std::nullopt;
  ClipShape s;
  // ffprobe's length, to its six places.
  s.seconds = std::round(f->seconds * 1e6) / 1e6;
  s.video_codec = f->video_codec;
  s.width = f->width;
  s.height = f->height;
  s.rate = f->rate;
  s.video = QStringLiteral("%1 %2x%3 %4 %5")
                .arg(s.video_codec)
                .arg(s.width)
                .arg(s.height)
                .arg(f->pix_fmt, s.rate);
  if (f->has_audio)
    s.audio = QStringLiteral("%1 %2 %3").arg(f->audio_codec).arg(f->sample_rate).arg(f->channels);
  return s;
}

// A clip's file as it was when it was probed.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  qint64 mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stamp_of(const QString& clip) {
  struct stat st {};
  if (::stat(QFile::encodeName(clip).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, st.st_size,
                   qint64{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                   qint64{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
}

// Clips read ahead, by path; a run's stories hold far fewer.
struct KnownShapes {
  static constexpr size_t kMost = 4096;
  std::mutex m;
  std::map<QString, std::pair<FileStamp, ClipShape>> by_path;
};
KnownShapes& known_shapes() {
  static KnownShapes known;
  return known;
}

std::optional<ClipShape> known_shape(const QString& clip) {
  const std::optional<FileStamp> now = stamp_of(clip);
  if (!now) return std::nullopt;
  KnownShapes& known = known_shapes();
  std::lock_guard lock(known.m);
  const auto it = known.by_path.find(clip);
  if (it == known.by_path.end() || !(it->second.first == *now)) return std::nullopt;
  return it->second.second;
}

// Every clip probed, several at a time (each probe is mostly the tool's own
// start-up), each within its own deadline. The first clip in order that
// fails gives the error, as probing one after another would.
std::optional<std::vector<ClipShape>> shapes_of(const QString& ffprobe, const QStringList& clips,
                                                const std::atomic<bool>* abort, QString* why) {
  const qsizetype side_by_side = std::clamp(QThread::idealThreadCount(), 2, 16);
  struct Probe {
    QProcess process;
    QElapsedTimer since;
    // Those still running when another failed are not waited for.
    ~Probe() {
      if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
      }
    }
  };
  std::deque<std::unique_ptr<Probe>> running;
  // Those read ahead as they arrived are not probed again,
  // and most others are read from their own boxes, far quicker than a tool starts.
  std::vector<std::optional<ClipShape>> known;
  for (const QString& clip : clips) {
    std::optional<ClipShape> s = known_shape(clip);
    if (!s) s = boxed_shape(clip);
    known.push_back(s);
  }
  std::vector<ClipShape> shapes;
  qsizetype next = 0;
  while (static_cast<qsizetype>(shapes.size()) < clips.size()) {
    const auto done = static_cast<qsizetype>(shapes.size());
    if (known[static_cast<size_t>(done)]) {
      shapes.push_back(*known[static_cast<size_t>(done)]);
      next = std::max(next, done + 1);
      continue;
    }
    while (next < clips.size() && static_cast<qsizetype>(running.size()) < side_by_side) {
      if (known[static_cast<size_t>(next)]) {
        ++next;
        continue;
      }
      auto probe = std::make_unique<Probe>();
      probe->since.start();
      if (!start_tool(probe->process, ffprobe, probe_args(clips[next]), abort, why))
        return std::nullopt;
      running.push_back(std::move(probe));
      ++next;
    }
    // The others go on meanwhile; their answers are small enough to wait in the pipe.
    const std::unique_ptr<Probe> oldest = std::move(running.front());
    running.pop_front();
    QByteArray out;
    if (!finish_tool(oldest->process, kProbeSeconds, oldest->since, abort, &out, why))
      return std::nullopt;
    std::optional<ClipShape> s =
        parse_shape(out, clips[static_cast<qsizetype>(shapes.size())], why);
    if (!s) return std::nullopt;
    shapes.push_back(*s);
  }
  return shapes;
}

// A value of FFmpeg's metadata file: its special characters escaped.
QString metadata_value(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'=' || c == u';' || c == u'#' || c == u'\\' || c == u'\n') out += u'\\';
    if (c != u'\r' && c != QChar(u'\0')) out += c;
  }
  return out;
}

// A "key=value" line of FFmpeg's metadata file. Its reader takes a line break
// after an escaped "\" for an escaped line break too, and would run the next
// line into the value: such a line ends on a NUL first, which ends the value
// for that reader and is an empty line to one that reads escapes right.
QString metadata_line(const QString& key, const QString& value) {
  const QString escaped = metadata_value(value);
  QString line = key + u'=' + escaped;
  if (escaped.endsWith(u'\\')) line += QChar(u'\0');
  return line + u'\n';
}

// A line of the concat demuxer's list: the path quoted as it reads them.
QString concat_line(const QString& path) {
  QString quoted = path;
  quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
  return QStringLiteral("file '%1'\n").arg(quoted);
}

QString encoder_for(const QString& codec) {
  if (codec == QStringLiteral("hevc")) return QStringLiteral("libx265");
  if (codec == QStringLiteral("mpeg4")) return QStringLiteral("mpeg4");
  if (codec == QStringLiteral("vp9")) return QStringLiteral("libvpx-vp9");
  return QStringLiteral("libx264");
}

// What a join writes in its work folder, and all that a clean-up removes there.
const char* const kWorkFiles[] = {"meta.txt", "list.txt", "story.mp4"};
const QString kWorkPrefix = QStringLiteral(".story-");

// A folder held for as long as this lives: a join's work folder, which a
// clean-up of another process leaves alone while it is held.
class FolderHold {
 public:
  explicit FolderHold(const QString& path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderHold() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

 private:
  int fd_;
};

// The first of "<stem>", "<stem>-2", … that names neither a video nor a table
// in `outdir`, with `aside` in it as the video. A hard link never replaces a
// file that appeared meanwhile; where the file system has none, the name is
// checked and the file moved.
QString place_joined(const QString& aside, const QString& outdir, const QString& stem,
                     QString* why) {
  const QDir dir(outdir);
  const QByteArray from = QFile::encodeName(aside);
  for (int n = 1; n < 100000; ++n) {
    const QString base = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
    const QString target = dir.filePath(base + QStringLiteral(".mp4"));
    const QByteArray to = QFile::encodeName(target);
    struct stat st {};
    if (::lstat(QFile::encodeName(dir.filePath(base + QStringLiteral(".csv"))).constData(), &st) ==
        0)
      continue;
    if (::link(from.constData(), to.constData()) == 0) return target;
    if (errno == EEXIST) continue;
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
      if (::lstat(to.constData(), &st) == 0) continue;
      if (std::rename(from.constData(), to.constData()) == 0) return target;
    }
    *why = tx("无法写入文件：%1（%2）").arg(target, io_failure_reason(errno));
    return {};
  }
  *why = tx("无法写入文件：%1（%2）").arg(dir.filePath(stem), io_failure_reason(EEXIST));
  return {};
}

// `text` in at most `bytes` bytes of UTF-8, never cut inside a character.
QString cut_to_bytes(const QString& text, qsizetype bytes) {
  QString out;
  qsizetype used = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype take = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const qsizetype n = text.mid(i, take).toUtf8().size();
    if (used + n > bytes) break;
    out += text.mid(i, take);
    used += n;
    i += take - 1;
  }
  return out;
}

}  // namespace

void probe_clip_ahead(const QString& clip, const std::atomic<bool>* abort) {
  const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
  const std::optional<FileStamp> before = stamp_of(clip);
  if (ffprobe.isEmpty() || !before || strip_controls(clip) != clip) return;
  std::optional<ClipShape> shape = boxed_shape(clip);
  if (!shape) {
    QByteArray out;
    QString why;
    if (!run_tool(ffprobe, probe_args(clip), kProbeSeconds, abort, &out, &why)) return;
    shape = parse_shape(out, clip, &why);
  }
  // Changed while it was read: the join reads it again.
  if (!shape || stamp_of(clip) != before) return;
  KnownShapes& known = known_shapes();
  std::lock_guard lock(known.m);
  if (known.by_path.size() >= KnownShapes::kMost) known.by_path.clear();
  known.by_path[clip] = {*before, *shape};
}

QString story_stem(const QString& story) {
  // Room for "_shot02_final_04_<task id>" and a "-2" after it, within a file name's 255 bytes.
  constexpr qsizetype kMaxStemBytes = 100;
  QString stem = sanitize_stem(story);
  bool marked = stem != story;
  // A dot first would hide the files, and ".story-" names the joins' work folders.
  for (qsizetype i = 0; i < stem.size() && stem.at(i) == u'.'; ++i) {
    stem[i] = u'_';
    marked = true;
  }
  if (stem.isEmpty()) {
    stem = QStringLiteral("story");
    marked = true;
  }
  // The program's own files are all "lumitrel-…".
  if (stem.startsWith(QStringLiteral("lumitrel-"), Qt::CaseInsensitive)) marked = true;
  if (stem.toUtf8().size() > kMaxStemBytes) marked = true;
  if (!marked) return stem;
  const QString mark = QString::fromLatin1(
      QCryptographicHash::hash(story.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
  return cut_to_bytes(stem, kMaxStemBytes - mark.size() - 1) + u'-' + mark;
}

void clear_story_leftovers(const QString& outdir) {
  // Long enough for any step of a join between two writes of its files.
  constexpr qint64 kIdleSeconds = 600;
  const QDir dir(outdir);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (const QString& name :
       dir.entryList({kWorkPrefix + QStringLiteral("??????")},
                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Held: a join of a living process is at work in it.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    qint64 newest = st.st_mtime;
    std::vector<const char*> found;
    for (const char* file : kWorkFiles) {
      struct stat f {};
      if (::fstatat(fd, file, &f, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(f.st_mode)) continue;
      newest = std::max<qint64>(newest, f.st_mtime);
      found.push_back(file);
    }
    if (now - newest >= kIdleSeconds) {
      for (const char* file : found) ::unlinkat(fd, file, 0);
      ::rmdir(path.constData());  // left when anything else is in it
    }
    ::close(fd);
  }
}

StoryJoinResult join_story(const QString& outdir, const QString& story, const QStringList& clips,
                           const std::vector<int>& shots, const QString& table_text,
                           const std::atomic<bool>* abort) {
  StoryJoinResult r;
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
  if (ffmpeg.isEmpty() || ffprobe.isEmpty()) {
    r.error = tx("未找到 ffmpeg / ffprobe");
    return r;
  }
  for (const QString& clip : clips) {
    // The concat list is read a line at a time: a name that breaks a line
    // could name another input, so none is taken.
    if (strip_controls(clip) != clip) {
      r.error = tx("镜头文件名含控制字符：") + cut_text(strip_controls(clip), 80);
      return r;
    }
    if (!QFileInfo(clip).isFile()) {
      r.error = tx("镜头文件不存在：") + QFileInfo(clip).fileName();
      return r;
    }
  }
  // Length (the chapters), picture and sound (a stream copy or not) and that
  // each is a video at all.
  std::optional<std::vector<ClipShape>> probed = shapes_of(ffprobe, clips, abort, &r.error);
  if (!probed) return r;
  const std::vector<ClipShape> shapes = std::move(*probed);
  // Clips read from their boxes start no tool, where a stop is seen otherwise.
  if (abort && abort->load()) {
    r.error = tx("已停止");
    return r;
  }
  QTemporaryDir work(QDir(outdir).filePath(kWorkPrefix + QStringLiteral("XXXXXX")));
  if (!work.isValid()) {
    r.error = tx("无法在输出目录中写临时文件");
    return r;
  }
  const FolderHold hold(work.path());
  // Chapters a shot, and the story's table where players and tools show it.
  QString meta = QStringLiteral(";FFMETADATA1\n") + metadata_line(QStringLiteral("title"), story) +
                 metadata_line(QStringLiteral("comment"), table_text);
  double at = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const auto start = std::llround(at * 1000);
    at += shapes[i].seconds;
    meta += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\n")
                .arg(start)
                .arg(std::llround(at * 1000)) +
            metadata_line(QStringLiteral("title"), tx("镜头 %1").arg(shots.at(i)));
  }
  r.seconds = at;
  const QString meta_path = work.filePath(QStringLiteral("meta.txt"));
  const QString list_path = work.filePath(QStringLiteral("list.txt"));
  {
    QFile m(meta_path), l(list_path);
    if (!m.open(QIODevice::WriteOnly) || !l.open(QIODevice::WriteOnly)) {
      r.error = tx("无法在输出目录中写临时文件");
      return r;
    }
    m.write(meta.toUtf8());
    QString list;
    for (const QString& clip : clips) list += concat_line(QFileInfo(clip).absoluteFilePath());
    l.write(list.toUtf8());
  }
  bool same = true;
  for (const ClipShape& s : shapes) {
    same = same && s.video == shapes.front().video && s.audio == shapes.front().audio;
  }
  const QString aside = work.filePath(QStringLiteral("story.mp4"));
  QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
  if (same) {
    args << QStringLiteral("-f") << QStringLiteral("concat") << QStringLiteral("-safe")
         << QStringLiteral("0") << QStringLiteral("-i") << list_path << QStringLiteral("-i")
         << meta_path << QStringLiteral("-map") << QStringLiteral("0")
         << QStringLiteral("-map_metadata") << QStringLiteral("1")
         << QStringLiteral("-map_chapters") << QStringLiteral("1") << QStringLiteral("-c")
         << QStringLiteral("copy");
  } else {
    // One picture size, rate and sound format for all; a silent clip gets silence.
    const bool any_audio = std::any_of(shapes.begin(), shapes.end(),
                                       [](const ClipShape& s) { return !s.audio.isEmpty(); });
    QString filter;
    int inputs = 0;
    for (const QString& clip : clips) {
      args << QStringLiteral("-i") << QStringLiteral("file:") + clip;
      ++inputs;
    }
    std::vector<int> silence(shapes.size(), -1);
    if (any_audio) {
      for (size_t i = 0; i < shapes.size(); ++i) {
        if (!shapes[i].audio.isEmpty()) continue;
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-t")
             << QString::number(shapes[i].seconds, 'f', 3) << QStringLiteral("-i")
             << QStringLiteral("anullsrc=r=48000:cl=stereo");
        silence[i] = inputs++;
      }
    }
    args << QStringLiteral("-i") << meta_path;
    const int meta_input = inputs;
    const ClipShape& first = shapes.front();
    QString joined;
    for (size_t i = 0; i < shapes.size(); ++i) {
      filter += QStringLiteral(
                    "[%1:v:0]scale=%2:%3:force_original_aspect_ratio=decrease,"
                    "pad=%2:%3:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=%4,format=yuv420p[v%1];")
                    .arg(i)
                    .arg(first.width)
                    .arg(first.height)
                    .arg(first.rate.isEmpty() ? QStringLiteral("24") : first.rate);
      joined += QStringLiteral("[v%1]").arg(i);
      if (any_audio) {
        const QString source = silence[i] >= 0 ? QStringLiteral("%1:a:0").arg(silence[i])
                                               : QStringLiteral("%1:a:0").arg(i);
        filter += QStringLiteral("[%1]aresample=48000,aformat=channel_layouts=stereo[a%2];")
                      .arg(source)
                      .arg(i);
        joined += QStringLiteral("[a%1]").arg(i);
      }
    }
    filter += joined +
              QStringLiteral("concat=n=%1:v=1:a=%2[v]").arg(shapes.size()).arg(any_audio ? 1 : 0);
    if (any_audio) filter += QStringLiteral("[a]");
    args << QStringLiteral("-filter_complex") << filter << QStringLiteral("-map")
         << QStringLiteral("[v]");
    if (any_audio)
      args << QStringLiteral("-map") << QStringLiteral("[a]") << QStringLiteral("-c:a")
           << QStringLiteral("aac");
    args << QStringLiteral("-map_metadata") << QString::number(meta_input)
         << QStringLiteral("-map_chapters") << QString::number(meta_input) << QStringLiteral("-c:v")
         << encoder_for(first.video_codec);
  }
  args << QStringLiteral("-movflags") << QStringLiteral("+faststart") << aside;
  if (!run_tool(ffmpeg, args, 1800, abort, nullptr, &r.error)) {
    r.error = tx("ffmpeg 合成失败：") + r.error;
    return r;
  }
  // A story's earlier video, or another story's of the same safe name, stays as it is.
  const QString target = place_joined(aside, outdir, story_stem(story), &r.error);
  if (target.isEmpty()) return r;
  r.file = target;
  r.copied = same;
  return r;
}

}  // namespace lumitrel
