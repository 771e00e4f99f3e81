#include "engine/records/result_metadata.h"
#include "catalogue/tx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <array>
#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <vector>

#include "client/ark_error.h"
#include "client/result_file.h"

namespace lumitrel {

namespace {

// A value longer than this is cut: a prompt is text for people, and a tag is
// no place for a megabyte.
constexpr qsizetype kMaxValueChars = 8000;
// What an ffmpeg stream copy of one video may take.
constexpr int kFfmpegMilliseconds = 120000;

enum class Kind { Jpeg, Png, Webp, Mp4, Other };

Kind kind_of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Kind::Other;
  const QByteArray head = f.read(16);
  if (head.startsWith("\xFF\xD8\xFF")) return Kind::Jpeg;
  if (head.startsWith("\x89PNG\r\n\x1A\n")) return Kind::Png;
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

void prepare_exiv2() {
  static bool ready = false;
  if (ready) return;
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  Exiv2::XmpParser::initialize();
  Exiv2::XmpProperties::registerNs(kXmpNamespace.toStdString(), kXmpPrefix.toStdString());
  ready = true;
}

// The record's fields set in `xmp`, over what it held of them; what else it holds stays.
void fill_xmp(Exiv2::XmpData& xmp, const ResultRecord& r) {
  // add() puts a second value beside one already there, which the toolkit
  // then writes out as an "x-repair" language of the old one: the old goes first.
  const Exiv2::XmpKey description_key("Xmp.dc.description");
  for (auto old = xmp.findKey(description_key); old != xmp.end();
       old = xmp.findKey(description_key))
    xmp.erase(old);
  Exiv2::LangAltValue description;
  description.value_["x-default"] = field(r.prompt);
  xmp.add(description_key, &description);
  const std::string ns = "Xmp." + kXmpPrefix.toStdString() + ".";
  auto text = [&](const char* name, const QString& value) {
    if (value.isEmpty()) return;
    xmp[ns + name] = field(value);
  };
  text("negativePrompt", r.negative_prompt);
  if (r.seed) xmp[ns + "seed"] = std::to_string(*r.seed);
  text("model", r.model);
  text("mode", r.mode);
  text("size", r.size);
  text("source", r.source);
  text("runId", r.run_id);
  text("revisedPrompt", r.revised_prompt);
  text("promptTemplate", r.prompt_template);
  text("templateValues", r.template_values);
}

QString write_xmp(const QString& path, const ResultRecord& r) {
  std::lock_guard lock(exiv2_mutex());
  try {
    prepare_exiv2();
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    if (image.get() == nullptr) return QStringLiteral("无法打开");
    image->readMetadata();
    fill_xmp(image->xmpData(), r);
    image->writeMetadata();
  } catch (const Exiv2::AnyError& e) {
    return QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    return QString::fromStdString(e.what());
  }
  return {};
}

// ---- XMP without Exiv2's pass over the whole file ----
// Most results come from the service with no XMP of their own: the packet is
// written here and put in as one new segment (JPEG) or chunk (PNG), the rest
// of the file copied by blocks. That costs a fraction of what Exiv2's parse,
// serialise and double copy of the whole image do. A result the service
// tagged (AIGC labels, say) keeps its XMP: the record joins its packet as a
// description of its own (or, where the packet holds fields the record sets,
// by Exiv2's XMP toolkit alone), in the old one's place. What
// this does not read goes to Exiv2, which merges too.

// Text as XML element content: escaped, without the control characters XML 1.0 forbids.
std::string xml_text(const QString& text) {
  std::string out;
  const std::string utf8 = field(text);
  out.reserve(utf8.size() + 16);
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      continue;
    } else {
      out += c;
    }
  }
  return out;
}

// The record as one rdf:Description, its namespaces declared on it, so that
// it stands as well in a packet of its own as beside another's descriptions.
std::string record_description(const ResultRecord& r) {
  const std::string prefix = kXmpPrefix.toStdString();
  std::string body;
  auto element = [&](const char* name, const QString& value) {
    if (value.isEmpty()) return;
    body +=
        "   <" + prefix + ":" + name + ">" + xml_text(value) + "</" + prefix + ":" + name + ">\n";
  };
  element("negativePrompt", r.negative_prompt);
  if (r.seed) element("seed", QString::number(*r.seed));
  element("model", r.model);
  element("mode", r.mode);
  element("size", r.size);
  element("source", r.source);
  element("runId", r.run_id);
  element("revisedPrompt", r.revised_prompt);
  element("promptTemplate", r.prompt_template);
  element("templateValues", r.template_values);
  return "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         "    xmlns:" +
         prefix + "=\"" + kXmpNamespace.toStdString() +
         "\">\n"
         "   <dc:description>\n"
         "    <rdf:Alt>\n"
         "     <rdf:li xml:lang=\"x-default\">" +
         xml_text(r.prompt) +
         "</rdf:li>\n"
         "    </rdf:Alt>\n"
         "   </dc:description>\n" +
         body + "  </rdf:Description>\n";
}

std::string xmp_packet(const ResultRecord& r) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
         record_description(r) +
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

std::uint32_t crc32_of(const std::string& bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string be16(std::size_t v) {
  return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF),
          static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}
template <class Bytes>
std::uint32_t read_be(const Bytes& b, qsizetype at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v = (v << 8) | static_cast<unsigned char>(b[static_cast<size_t>(at + i)]);
  return v;
}

constexpr qsizetype kHeadBytes = 256 * 1024;
constexpr std::string_view kJpegXmpId("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray kPngXmpKeyword = QByteArrayLiteral("XML:com.adobe.xmp");

// A file's own XMP: its segment or chunk, whole, and its packet.
struct XmpSpot {
  qint64 at = 0, length = 0;
  std::string packet;
};

// What the opening of a JPEG, or the chunks of a PNG, say of XMP: where a
// new packet goes, and the file's own packet when it has one this reads.
struct Opening {
  qint64 place = 0;            // where a new segment or chunk goes
  std::optional<XmpSpot> xmp;  // the file's one packet
  bool other_xmp = false;      // XMP this does not merge (Extended, a second packet, compressed)
};

constexpr std::string_view kJpegExtendedXmpId("http://ns.adobe.com/xmp/extension/\0", 35);

// A JPEG's segments up to the image data: a new segment goes after the APPn
// and comment segments that open it. Nothing when that part of the file is
// not one this reads to its end.
std::optional<Opening> jpeg_opening(std::string_view head) {
  if (head.size() < 2 || head.substr(0, 2) != "\xFF\xD8") return std::nullopt;
  const auto size = static_cast<qsizetype>(head.size());
  qsizetype at = 2;  // past SOI
  std::optional<qsizetype> place;
  Opening out;
  while (at + 4 <= size) {
    if (static_cast<unsigned char>(head[static_cast<size_t>(at)]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<unsigned char>(head[static_cast<size_t>(at + 1)]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const bool app = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    if (!app && !place) place = at;
    if (marker == 0xDA) {  // the image data begins
      out.place = *place;
      return out;
    }
    // Markers without a length have no place before the image data.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) return std::nullopt;
    const qsizetype length = read_be(head, at + 2, 2);
    if (length < 2 || at + 2 + length > size) return std::nullopt;
    if (marker == 0xE1) {
      const std::string_view body =
          head.substr(static_cast<size_t>(at + 4), static_cast<size_t>(length - 2));
      if (body.substr(0, kJpegExtendedXmpId.size()) == kJpegExtendedXmpId) out.other_xmp = true;
      if (body.substr(0, kJpegXmpId.size()) == kJpegXmpId) {
        if (out.xmp) out.other_xmp = true;
        out.xmp = XmpSpot{at, 2 + length, std::string(body.substr(kJpegXmpId.size()))};
      }
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// A PNG's chunks, walked by their headers (the image data is skipped, never
// read): a new chunk goes after IHDR; the XMP chunk may lie anywhere.
std::optional<Opening> png_opening(QFile& file) {
  const qint64 size = file.size();
  qint64 at = 8;
  Opening out;
  for (int chunks = 0; at + 12 <= size && chunks < 100000; ++chunks) {
    if (!file.seek(at)) return std::nullopt;
    const QByteArray top = file.read(8 + kPngXmpKeyword.size() + 1);
    if (top.size() < 8) return std::nullopt;
    const qint64 length = read_be(top, 0, 4);
    const QByteArray type = top.mid(4, 4);
    if (length > 0x7FFFFFFF || at + 12 + length > size) return std::nullopt;
    if (chunks == 0) {
      if (type != "IHDR") return std::nullopt;
      out.place = at + 12 + length;
    }
    if (type == "iTXt" && top.mid(8) == kPngXmpKeyword + '\0') {
      constexpr qint64 kMostPacket = qint64{16} << 20;
      if (out.xmp || length > kMostPacket || !file.seek(at + 8)) {
        out.other_xmp = true;
      } else {
        // keyword \0, compression flag and method, language \0, translated keyword \0, text
        const QByteArray data = file.read(length);
        qsizetype p = kPngXmpKeyword.size() + 1;
        const bool plain = data.size() == length && p + 2 <= data.size() && data[p] == 0;
        p += 2;
        for (int i = 0; i < 2 && plain && p > 0; ++i) {
          const qsizetype nul = data.indexOf('\0', p);
          p = nul < 0 ? -1 : nul + 1;
        }
        if (plain && p > 0) {
          out.xmp = XmpSpot{at, 12 + length, data.mid(p).toStdString()};
        } else {
          out.other_xmp = true;
        }
      }
    }
    if (type == "IEND") return out;
    at += 12 + length;
  }
  return std::nullopt;
}

// Where the record's description can go into another's packet as it stands:
// before the end of its one plain rdf:RDF, when nothing in it could clash
// with the record (a description, a record written before) or hide the end
// tag from a plain search (a comment, CDATA, a UTF-16 packet). Nothing when
// the packet has to be read as XMP.
std::optional<size_t> description_slot(std::string_view packet) {
  constexpr std::string_view kEnd = "</rdf:RDF>";
  const size_t end = packet.find(kEnd);
  if (end == std::string_view::npos || packet.find(kEnd, end + 1) != std::string_view::npos)
    return std::nullopt;
  const std::string ns = kXmpNamespace.toStdString();
  for (const std::string_view no :
       {std::string_view("description"), std::string_view(ns), std::string_view("<!--"),
        std::string_view("<![CDATA["), std::string_view("\0", 1)}) {
    if (packet.find(no) != std::string_view::npos) return std::nullopt;
  }
  // One subject in all of a packet's descriptions, as XMP asks: the record's is "".
  constexpr std::string_view kAbout = "rdf:about=";
  for (size_t at = packet.find(kAbout); at != std::string_view::npos;
       at = packet.find(kAbout, at + 1)) {
    const std::string_view value = packet.substr(at + kAbout.size(), 2);
    if (value != "\"\"" && value != "''") return std::nullopt;
  }
  const size_t open = packet.find("<rdf:RDF");
  if (open == std::string_view::npos || open > end ||
      packet.find("xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"") ==
          std::string_view::npos)
    return std::nullopt;
  return end;
}

// The file's packet with the record's fields set; nothing when Exiv2 cannot read it.
std::optional<std::string> merged_packet(const std::string& packet, const ResultRecord& r) {
  // Most tagged results (a service's label, a creator tool) take the record
  // as a description beside theirs: far cheaper than the toolkit's parse and
  // serialisation, and no lock shared by every lane.
  if (const std::optional<size_t> at = description_slot(packet)) {
    std::string out;
    const std::string description = record_description(r);
    out.reserve(packet.size() + description.size());
    out.append(packet, 0, *at).append(description).append(packet, *at);
    return out;
  }
  std::lock_guard lock(exiv2_mutex());
  try {
    prepare_exiv2();
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0) return std::nullopt;
    fill_xmp(xmp, r);
    std::string out;
    if (Exiv2::XmpParser::encode(out, xmp, Exiv2::XmpParser::useCompactFormat) != 0)
      return std::nullopt;
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// What goes where: the record as a new segment or chunk, or (the file has
// XMP of its own) merged into that packet, in the old one's place. Nothing
// when only Exiv2's pass over the whole file can do it.
std::optional<JpegXmpSplice> xmp_splice(Kind kind, const Opening& o, const ResultRecord& r) {
  if (o.other_xmp) return std::nullopt;
  std::optional<std::string> packet = o.xmp ? merged_packet(o.xmp->packet, r) : xmp_packet(r);
  if (!packet) return std::nullopt;
  JpegXmpSplice out;
  out.at = static_cast<size_t>(o.xmp ? o.xmp->at : o.place);
  out.replace = o.xmp ? static_cast<size_t>(o.xmp->length) : 0;
  if (kind == Kind::Jpeg) {
    // The APP1 segment of a packet; only Extended XMP would hold a larger one.
    const std::size_t length = 2 + kJpegXmpId.size() + packet->size();
    if (length > 0xFFFF) return std::nullopt;
    out.segment = "\xFF\xE1" + be16(length) + std::string(kJpegXmpId) + *packet;
  } else {
    const std::string data = "iTXt" + kPngXmpKeyword.toStdString() + std::string(5, '\0') + *packet;
    out.segment = be32(static_cast<std::uint32_t>(data.size() - 4)) + data + be32(crc32_of(data));
  }
  return out;
}

// Empty when done; nothing when Exiv2 should do it; otherwise why it failed.
std::optional<QString> put_xmp(const QString& path, Kind kind, const ResultRecord& r) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  std::optional<Opening> opening;
  if (kind == Kind::Jpeg) {
    const QByteArray head = in.read(kHeadBytes);
    opening = jpeg_opening(std::string_view(head.constData(), static_cast<size_t>(head.size())));
  } else {
    opening = png_opening(in);
  }
  if (!opening) return std::nullopt;
  const std::optional<JpegXmpSplice> splice = xmp_splice(kind, *opening, r);
  if (!splice) return std::nullopt;
  const QString dir = QFileInfo(path).absolutePath();
  try {
    ResultFile out(dir);
    std::vector<char> block(size_t{1} << 18);
    // From `from` up to `until` (-1: the end), copied by blocks.
    auto copy = [&](qint64 from, qint64 until) -> bool {
      if (!in.seek(from)) return false;
      qint64 left = until - from;
      while (left != 0) {
        const qint64 want = left < 0 ? static_cast<qint64>(block.size())
                                     : std::min<qint64>(left, static_cast<qint64>(block.size()));
        const qint64 n = in.read(block.data(), want);
        if (n < 0) return false;
        if (n == 0) return left < 0;
        out.write(block.data(), static_cast<size_t>(n), path);
        if (left > 0) left -= n;
      }
      return true;
    };
    const auto at = static_cast<qint64>(splice->at);
    if (!copy(0, at)) return tx("无法读取结果");
    out.write(splice->segment.data(), splice->segment.size(), path);
    if (!copy(at + static_cast<qint64>(splice->replace), -1)) return tx("无法读取结果");
    in.close();
    out.commit(path);  // over the result's own temporary name
  } catch (const std::exception& e) {
    return error_message(e);
  }
  return QString();
}

QString write_mp4_tags(const QString& path, const ResultRecord& r,
                       const std::atomic<bool>* cancel) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty()) return tx("未找到 ffmpeg");
  // Into a new private file beside the result, then over it: the result is
  // never half rewritten, and no name planted in the folder is written through.
  QTemporaryFile staged(
      QFileInfo(path).dir().filePath(QStringLiteral(".lumitrel-tags-XXXXXX.mp4")));
  if (!staged.open()) return tx("无法创建临时文件");
  staged.close();
  const QString out = staged.fileName();
  QStringList args{
      QStringLiteral("-v"),   QStringLiteral("error"),     QStringLiteral("-nostdin"),
      QStringLiteral("-y"),   QStringLiteral("-i"),        path,
      QStringLiteral("-map"), QStringLiteral("0"),         QStringLiteral("-c"),
      QStringLiteral("copy"), QStringLiteral("-movflags"), QStringLiteral("+use_metadata_tags")};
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
  tag(QStringLiteral("lumitrel_revised_prompt"), r.revised_prompt);
  tag(QStringLiteral("lumitrel_prompt_template"), r.prompt_template);
  tag(QStringLiteral("lumitrel_template_values"), r.template_values);
  args << QStringLiteral("-f") << QStringLiteral("mp4") << out;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(ffmpeg, args);
  if (!p.waitForStarted(10000)) return tx("ffmpeg 无法启动");
  int waited = 0;
  while (!p.waitForFinished(200)) {
    waited += 200;
    if ((cancel && cancel->load()) || waited >= kFfmpegMilliseconds) {
      p.kill();
      p.waitForFinished(5000);
      return tx("ffmpeg 未在时限内完成");
    }
  }
  const QString said = left_chars(QString::fromUtf8(p.readAll()).trimmed(), 300);
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || QFileInfo(out).size() <= 0)
    return said.isEmpty() ? tx("ffmpeg 失败") : said;
  // A result is an ordinary readable file, as the one it replaces.
  QFile::setPermissions(out, QFile::permissions(path));
  if (std::rename(QFile::encodeName(out).constData(), QFile::encodeName(path).constData()) != 0)
    return tx("无法替换文件");
  staged.setAutoRemove(false);  // it is the result now
  return {};
}

}  // namespace

std::optional<JpegXmpSplice> jpeg_xmp_segment(std::string_view head, const ResultRecord& record) {
  const std::optional<Opening> opening = jpeg_opening(head);
  if (!opening) return std::nullopt;
  return xmp_splice(Kind::Jpeg, *opening, record);
}

QString write_result_metadata(const QString& path, const ResultRecord& record,
                              const std::atomic<bool>* cancel) {
  const Kind kind = kind_of(path);
  switch (kind) {
    case Kind::Jpeg:
    case Kind::Png:
      if (std::optional<QString> done = put_xmp(path, kind, record)) return *done;
      return write_xmp(path, record);
    case Kind::Webp:
      return write_xmp(path, record);
    case Kind::Mp4:
      return write_mp4_tags(path, record, cancel);
    case Kind::Other:
      break;
  }
  return tx("文件格式不支持写入元数据");
}

}  // namespace lumitrel
