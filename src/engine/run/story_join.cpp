#include "engine/run/story_join.h"
#include "catalogue/tx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "client/ark_client.h"
#include "client/log_text.h"

namespace lumitrel {

namespace {

using Json = nlohmann::json;

// Runs a tool to its end within `seconds`; false (and why) when it failed.
bool run_tool(const QString& program, const QStringList& args, int seconds,
              const std::atomic<bool>* abort, QByteArray* out, QString* why) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(program, args);
  if (!p.waitForStarted(5000)) {
    *why = QFileInfo(program).fileName() + tx(" 无法启动");
    return false;
  }
  int waited = 0;
  while (!p.waitForFinished(100)) {
    waited += 100;
    if ((abort && abort->load()) || waited > seconds * 1000) {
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

// What decides whether clips can be joined without re-encoding.
struct ClipShape {
  double seconds = 0;
  QString video, audio;  // "h264 1280x720 yuv420p 24/1", "aac 48000 2"; empty: none
  QString video_codec;
  int width = 0, height = 0;
  QString rate;
};

std::optional<ClipShape> shape_of(const QString& ffprobe, const QString& clip,
                                  const std::atomic<bool>* abort, QString* why) {
  QByteArray out;
  if (!run_tool(ffprobe,
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=duration:stream=codec_type,codec_name,width,height,pix_fmt,"
                                "r_frame_rate,sample_rate,channels"),
                 QStringLiteral("-of"), QStringLiteral("json"), QStringLiteral("file:") + clip},
                60, abort, &out, why))
    return std::nullopt;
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

// A value of FFmpeg's metadata file: its special characters escaped.
QString metadata_value(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'=' || c == u';' || c == u'#' || c == u'\\' || c == u'\n') out += u'\\';
    if (c != u'\r') out += c;
  }
  return out;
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

}  // namespace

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
  std::vector<ClipShape> shapes;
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
    std::optional<ClipShape> s = shape_of(ffprobe, clip, abort, &r.error);
    if (!s) return r;
    shapes.push_back(*s);
  }
  QTemporaryDir work(QDir(outdir).filePath(QStringLiteral(".story-XXXXXX")));
  if (!work.isValid()) {
    r.error = tx("无法在输出目录中写临时文件");
    return r;
  }
  // Chapters a shot, and the story's table where players and tools show it.
  QString meta = QStringLiteral(";FFMETADATA1\ntitle=%1\ncomment=%2\n")
                     .arg(metadata_value(story), metadata_value(table_text));
  double at = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const auto start = std::llround(at * 1000);
    at += shapes[i].seconds;
    meta += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                .arg(start)
                .arg(std::llround(at * 1000))
                .arg(metadata_value(tx("镜头 %1").arg(shots.at(i))));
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
  const QString stem = sanitize_stem(story);
  const QString target = QDir(outdir).filePath((stem.isEmpty() ? QStringLiteral("story") : stem) +
                                               QStringLiteral(".mp4"));
  // The story's video of an earlier run is replaced in one step, never followed as a link.
  if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(target).constData()) !=
      0) {
    r.error = tx("无法写入 ") + target;
    return r;
  }
  r.file = target;
  r.copied = same;
  return r;
}

}  // namespace lumitrel
