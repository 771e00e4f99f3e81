/*
 * Writes a result's record into the file itself, choosing the way by the file's leading bytes.
 * Images go through Exiv2 as XMP, under one mutex for the whole process; MP4 files are copied by
 * an ffmpeg process into a temporary file that then replaces the result. Both ways report a
 * failure as a text and success as an empty string, so a caller has to look at the returned value.
 */
#include "engine/result_metadata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <exiv2/exiv2.hpp>
#include <mutex>

#include "client/ark_error.h"

namespace lumitrel {

namespace {

// A value longer than this is cut: a prompt is text for people, and a tag is
// no place for a megabyte.
constexpr qsizetype kMaxValueChars = 8000;
// What an ffmpeg stream copy of one video may take.
constexpr int kFfmpegMilliseconds = 120000;

enum class Kind { Jpeg, Png, Webp, Mp4, Other };

// The name's ending plays no part. A file that can't be opened counts as Other, so it's reported
// as an unsupported format. The 16 bytes read cover the furthest check, which ends at byte 12.
Kind kind_of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Kind::Other;
  const QByteArray head = f.read(16);
  if (head.startsWith("\xFF\xD8\xFF")) return Kind::Jpeg;
  if (head.startsWith("\x89PNG\r\n\x1A\n")) return Kind::Png;
  // RIFF alone would also match WAV and AVI files; the form type at offset 8 settles it.
  if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return Kind::Webp;
  if (head.size() >= 8 && head.mid(4, 4) == "ftyp") return Kind::Mp4;
  return Kind::Other;
}

std::string field(const QString& text) {
  return left_chars(text, kMaxValueChars).toStdString();
}

// Exiv2's XMP side keeps global state: one write at a time, the namespace
// registered once.
std::mutex& exiv2_mutex() {
  static std::mutex m;
  return m;
}

// Call it with exiv2_mutex held, since ready is a plain bool. ready is set last, so if a step
// throws, the next call tries again.
void prepare_exiv2() {
  static bool ready = false;
  if (ready) return;
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  Exiv2::XmpParser::initialize();
  Exiv2::XmpProperties::registerNs(kXmpNamespace.toStdString(), kXmpPrefix.toStdString());
  ready = true;
}

QString write_xmp(const QString& path, const ResultRecord& r) {
  std::lock_guard lock(exiv2_mutex());
  try {
    prepare_exiv2();
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    if (image.get() == nullptr) return QStringLiteral("无法打开");
    // Read first because writeMetadata stores the image's whole metadata: what wasn't loaded would
    // be lost.
    image->readMetadata();
    Exiv2::XmpData& xmp = image->xmpData();
    Exiv2::LangAltValue description;
    description.value_["x-default"] = field(r.prompt);
    xmp.add(Exiv2::XmpKey("Xmp.dc.description"), &description);
    // Gives keys such as "Xmp.lumitrel.model"; Exiv2 rejects a key whose prefix isn't registered,
    // so prepare_exiv2 has to come first.
    const std::string ns = "Xmp." + kXmpPrefix.toStdString() + ".";
    auto text = [&](const char* name, const QString& value) {
      if (value.isEmpty()) return;
      xmp[ns + name] = field(value);
    };
    text("negativePrompt", r.negative_prompt);
    // Tests whether a seed is present, not its value, so seed 0 is written too.
    if (r.seed) xmp[ns + "seed"] = std::to_string(*r.seed);
    text("model", r.model);
    text("mode", r.mode);
    text("size", r.size);
    text("source", r.source);
    text("runId", r.run_id);
    // The changes above exist only in memory until this call.
    image->writeMetadata();
  } catch (const Exiv2::AnyError& e) {
    return QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    return QString::fromStdString(e.what());
  }
  return {};
}

QString write_mp4_tags(const QString& path, const ResultRecord& r,
                       const std::atomic<bool>* cancel) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty()) return QStringLiteral("未找到 ffmpeg");
  // Into a new private file beside the result, then over it: the result is
  // never half rewritten, and no name planted in the folder is written through.
  QTemporaryFile staged(
      QFileInfo(path).dir().filePath(QStringLiteral(".lumitrel-tags-XXXXXX.mp4")));
  // Opened only to create the file under a unique name, then closed for ffmpeg to fill. staged
  // deletes it on each early return below.
  if (!staged.open()) return QStringLiteral("无法创建临时文件");
  staged.close();
  const QString out = staged.fileName();
  // "-y" is needed because the output already exists. "-map 0" takes all streams, not one of each
  // type, and "+use_metadata_tags" makes the MP4 muxer keep custom names such as lumitrel_seed.
  QStringList args{
      QStringLiteral("-v"),   QStringLiteral("error"),     QStringLiteral("-nostdin"),
      QStringLiteral("-y"),   QStringLiteral("-i"),        path,
      QStringLiteral("-map"), QStringLiteral("0"),         QStringLiteral("-c"),
      QStringLiteral("copy"), QStringLiteral("-movflags"), QStringLiteral("+use_metadata_tags")};
  // Each pair is an argument of its own and no shell is involved, so quotes and spaces in a prompt
  // need no escaping.
  auto tag = [&](const QString& name, const QString& value) {
    if (value.isEmpty()) return;
    args << QStringLiteral("-metadata") << name + u'=' + left_chars(value, kMaxValueChars);
  };
  tag(QStringLiteral("description"), r.prompt);
  tag(QStringLiteral("comment"), r.prompt);
  tag(QStringLiteral("lumitrel_negative_prompt"), r.negative_prompt);
  if (r.seed) tag(QStringLiteral("lumitrel_seed"), QString::number(*r.seed));
  tag(QStringLiteral("lumitrel_model"), r.model);
  tag(QStringLiteral("lumitrel_mode"), r.mode);
  tag(QStringLiteral("lumitrel_size"), r.size);
  tag(QStringLiteral("lumitrel_source"), r.source);
  tag(QStringLiteral("lumitrel_run_id"), r.run_id);
  args << QStringLiteral("-f") << QStringLiteral("mp4") << out;
  QProcess p;
  // ffmpeg writes its errors to stderr; merged, they reach readAll below and become the reason
  // returned.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(ffmpeg, args);
  if (!p.waitForStarted(10000)) return QStringLiteral("ffmpeg 无法启动");
  int waited = 0;
  // Waits in steps of 200 ms so that cancel is noticed soon; the limit of 120000 ms is reached
  // after 600 steps.
  while (!p.waitForFinished(200)) {
    waited += 200;
    if ((cancel && cancel->load()) || waited >= kFfmpegMilliseconds) {
      p.kill();
      // Gives the killed process up to five seconds to end before staged deletes the file it was
      // writing.
      p.waitForFinished(5000);
      return QStringLiteral("ffmpeg 未在时限内完成");
    }
  }
  const QString said = left_chars(QString::fromUtf8(p.readAll()).trimmed(), 300);
  // The size is checked as well, so an empty output never replaces the result even when ffmpeg
  // reports success.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || QFileInfo(out).size() <= 0)
    return said.isEmpty() ? QStringLiteral("ffmpeg 失败") : said;
  // A result is an ordinary readable file, as the one it replaces.
  QFile::setPermissions(out, QFile::permissions(path));
  // std::rename replaces an existing file, which QFile::rename refuses to do. Both names are in
  // one directory, so the swap stays within a file system.
  if (std::rename(QFile::encodeName(out).constData(), QFile::encodeName(path).constData()) != 0)
    return QStringLiteral("无法替换文件");
  staged.setAutoRemove(false);  // it is the result now
  return {};
}

}  // namespace

QString write_result_metadata(const QString& path, const ResultRecord& record,
                              const std::atomic<bool>* cancel) {
  switch (kind_of(path)) {
    case Kind::Jpeg:
    case Kind::Png:
    case Kind::Webp:
      return write_xmp(path, record);
    case Kind::Mp4:
      return write_mp4_tags(path, record, cancel);
    case Kind::Other:
      break;
  }
  return QStringLiteral("文件格式不支持写入元数据");
}

}  // namespace lumitrel
