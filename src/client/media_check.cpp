/*
 * Judges a downloaded result by its own bytes, read through the caller's ReadAt, so the same
 * checks work on whatever that callback reads from. result_verdict picks a checker by the opening
 * signature, or goes straight to the box walk for video, and that checker answers Whole, Cut or
 * NotMedia. Broadly, Cut means the structure was right until the bytes ran out, and NotMedia that
 * the structure itself was wrong. The helpers subtract offsets from the unsigned file size, so
 * they rely on bounds checked earlier in the same walk. ffprobe_finds_video stands apart: it asks
 * an external program about a local file and shares no state with the rest.
 */
#include "client/media_check.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumitrel {

namespace {

// Big-endian, as PNG and MP4 store numbers. Each byte is widened before its shift: a plain
// unsigned char promotes to signed int, and 0x80 << 24 does not fit one.
std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Little-endian, for the RIFF size field of a WebP.
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// Looks only at the last 4096 bytes, so a tail of FF D9 00 00 passes once the two zeros are
// dropped. A file of nothing but zeros leaves end at 0, and the end >= 2 test keeps the indexing
// in range.
bool jpeg_complete(const ReadAt& read, std::uint64_t size) {
  // Encoders may pad after the end marker with zero bytes; nothing else.
  constexpr std::size_t kTail = 4096;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, kTail));
  std::array<char, kTail> tail{};
  if (!read(size - n, tail.data(), n)) return false;
  std::size_t end = n;
  while (end > 0 && tail[end - 1] == '\0') --end;
  return end >= 2 && static_cast<unsigned char>(tail[end - 2]) == 0xFF &&
         static_cast<unsigned char>(tail[end - 1]) == 0xD9;
}

// The RIFF size field leaves out its own 8-byte prelude. A field of 1001 gives 1009, so files of
// 1009 or 1010 bytes pass, while 1008 and 1011 do not.
bool webp_complete(const unsigned char* head, std::uint64_t size) {
  const std::uint64_t declared = std::uint64_t{le32(head + 4)} + 8;
  // A chunk of odd length is padded with one byte, which some writers leave out.
  return declared == size || declared + 1 == size;
}

// Hops from box to box by their declared sizes without reading the bodies. With size 100, a
// 32-byte box moves at to 32; a next box claiming 80 exceeds the 68 bytes left, so the file was
// cut.
bool mp4_complete(const ReadAt& read, std::uint64_t size) {
  std::uint64_t at = 0;
  int boxes = 0;
  while (at < size) {
    // Bounds the number of reads for a file made of very many tiny boxes.
    if (++boxes > 100000) return false;
    unsigned char h[16];
    if (size - at < 8 || !read(at, reinterpret_cast<char*>(h), 8)) return false;
    std::uint64_t box = be32(h);
    if (box == 0) return true;  // the last box runs to the end of the file
    // A size of 1 means the real size follows as 64 bits. The header is then 16 bytes, so a
    // smaller box could not hold it.
    if (box == 1) {
      if (size - at < 16 || !read(at + 8, reinterpret_cast<char*>(h + 8), 8)) return false;
      box = (std::uint64_t{be32(h + 8)} << 32) | be32(h + 12);
      if (box < 16) return false;
    } else if (box < 8) {
      return false;
    }
    // Keeps at from passing size, which the unsigned size - at above depends on.
    if (box > size - at) return false;
    at += box;
  }
  return true;
}

// ---- what a result is ----

std::uint32_t be16(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 8) | std::uint32_t{p[1]};
}

// Expects the FF D8 FF signature to be matched already, so it starts just past the two-byte start
// marker.
MediaVerdict jpeg_verdict(const ReadAt& read, std::uint64_t size) {
  // Segments up to the first scan: a frame header of a real size before it.
  std::uint64_t pos = 2;
  bool frame = false;
  for (int guard = 0; guard < 4096; ++guard) {
    unsigned char m[4];
    if (size < pos + 4 || !read(pos, reinterpret_cast<char*>(m), 4)) return MediaVerdict::Cut;
    if (m[0] != 0xFF) return MediaVerdict::NotMedia;
    const unsigned char marker = m[1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // These markers stand alone with no length field; reading one would take the next marker's
    // bytes for a length.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0x00) return MediaVerdict::NotMedia;
    const std::uint32_t length = be16(m + 2);
    if (length < 2) return MediaVerdict::NotMedia;
    // The length counts its own two bytes but not the marker's. The subtraction cannot wrap, since
    // size >= pos + 4 was checked above.
    if (size - pos - 2 < length) return MediaVerdict::Cut;
    // C4, C8 and CC lie in the frame header range but are not frame headers.
    const bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      unsigned char f[6];
      if (length < 8 || !read(pos + 4, reinterpret_cast<char*>(f), 6))
        return MediaVerdict::NotMedia;
      // After one byte of precision come height, then width, then the component count. Three
      // components need a length of 8 + 3 * 3 = 17.
      const std::uint32_t height = be16(f + 1), width = be16(f + 3);
      const unsigned components = f[5];
      if (width == 0 || height == 0 || components == 0 || components > 4 ||
          length != 8 + 3 * components)
        return MediaVerdict::NotMedia;
      frame = true;
    }
    // Compressed data follows the scan header, so the segment walk stops here and only the end of
    // the file is still checked.
    if (marker == 0xDA) {
      if (!frame) return MediaVerdict::NotMedia;
      return jpeg_complete(read, size) ? MediaVerdict::Whole : MediaVerdict::Cut;
    }
    pos += 2 + length;
  }
  return MediaVerdict::NotMedia;
}

// The caller starts with all ones and inverts the final value. In between, the running value can
// be passed on, so a chunk's type and its data blocks are fed in one after another.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

MediaVerdict png_verdict(const ReadAt& read, std::uint64_t size) {
  // Every chunk's checksum is checked: bytes that only begin like a PNG fail
  // at the first chunk they garble.
  std::uint64_t at = 8;
  bool header = false, data = false;
  std::array<unsigned char, 65536> buf{};
  for (int chunks = 0; chunks < 1000000; ++chunks) {
    unsigned char h[8];
    // 12 is the least a chunk takes: length, type and checksum. The subtraction holds because the
    // signature proved 8 bytes and each later step was checked to fit.
    if (size - at < 12 || !read(at, reinterpret_cast<char*>(h), 8)) return MediaVerdict::Cut;
    const std::uint32_t length = be32(h);
    if (length > 0x7FFFFFFFu) return MediaVerdict::NotMedia;
    for (int i = 4; i < 8; ++i) {
      const bool letter = (h[i] >= 'A' && h[i] <= 'Z') || (h[i] >= 'a' && h[i] <= 'z');
      if (!letter) return MediaVerdict::NotMedia;
    }
    const std::string_view type(reinterpret_cast<const char*>(h + 4), 4);
    if (!header && type != "IHDR") return MediaVerdict::NotMedia;
    if (size - at - 12 < length) return MediaVerdict::Cut;
    std::uint32_t crc = crc32_update(0xFFFFFFFFu, h + 4, 4);
    // Reads in blocks of at most 64 KiB, so memory does not grow with the declared length. An
    // empty chunk skips the loop and its checksum covers the type alone.
    for (std::uint64_t done = 0; done < length;) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), length - done));
      if (!read(at + 8 + done, reinterpret_cast<char*>(buf.data()), n)) return MediaVerdict::Cut;
      if (type == "IHDR" && done == 0) {
        if (length != 13) return MediaVerdict::NotMedia;
        const std::uint32_t width = be32(buf.data()), height = be32(buf.data() + 4);
        if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
          return MediaVerdict::NotMedia;
      }
      crc = crc32_update(crc, buf.data(), n);
      done += n;
    }
    unsigned char c[4];
    if (!read(at + 8 + length, reinterpret_cast<char*>(c), 4)) return MediaVerdict::Cut;
    // The checksum covers type and data, not the length.
    if ((crc ^ 0xFFFFFFFFu) != be32(c)) return MediaVerdict::NotMedia;
    if (type == "IHDR") {
      if (header) return MediaVerdict::NotMedia;
      header = true;
    }
    if (type == "IDAT") data = true;
    // Ends the walk: an image without any IDAT is refused, and bytes after IEND are not looked at.
    if (type == "IEND") return data ? MediaVerdict::Whole : MediaVerdict::NotMedia;
    at += 12 + std::uint64_t{length};
  }
  return MediaVerdict::NotMedia;
}

MediaVerdict webp_verdict(const ReadAt& read, const unsigned char* head, std::uint64_t size) {
  unsigned char h[30] = {};
  if (size < 30 || !read(0, reinterpret_cast<char*>(h), 30)) return MediaVerdict::Cut;
  const std::string_view chunk(reinterpret_cast<const char*>(h + 12), 4);
  bool image = false;
  if (chunk == "VP8 ") {
    // A lossy frame: three start code bytes, then width and height. The mask keeps the low 14
    // bits, as the top two of each hold a scaling hint.
    image = h[23] == 0x9D && h[24] == 0x01 && h[25] == 0x2A &&
            ((h[26] | (h[27] << 8)) & 0x3FFF) > 0 && ((h[28] | (h[29] << 8)) & 0x3FFF) > 0;
  } else if (chunk == "VP8L") {
    image = h[20] == 0x2F;
  } else if (chunk == "VP8X") {
    image = true;
  }
  if (!image) return MediaVerdict::NotMedia;
  return webp_complete(head, size) ? MediaVerdict::Whole : MediaVerdict::Cut;
}

bool is_box_type(std::string_view type, std::initializer_list<std::string_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Whether the boxes in `bytes` hold a video track: a movie's tracks at
// depth 0, a track's media at 1, the media's handler at 2.
bool holds_video_handler(std::string_view bytes, int depth) {
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    std::uint64_t box = be32(p);
    std::size_t head = 8;
    if (box == 1) {
      if (bytes.size() - at < 16) return false;
      box = (std::uint64_t{be32(p + 8)} << 32) | be32(p + 12);
      head = 16;
    } else if (box == 0) {
      box = bytes.size() - at;
    }
    // Refusing a box smaller than its header also guarantees that every step moves forward.
    if (box < head || box > bytes.size() - at) return false;
    const std::string_view type = bytes.substr(at + 4, 4);
    const std::string_view body = bytes.substr(at + head, static_cast<std::size_t>(box) - head);
    if (depth == 0 && type == "trak" && holds_video_handler(body, 1)) return true;
    if (depth == 1 && type == "mdia" && holds_video_handler(body, 2)) return true;
    // A handler: version and flags, a reserved word, then the handler's type.
    if (depth == 2 && type == "hdlr" && body.size() >= 12 && body.substr(8, 4) == "vide")
      return true;
    at += static_cast<std::size_t>(box);
  }
  return false;
}

MediaVerdict video_verdict(const ReadAt& read, std::uint64_t size) {
  unsigned char first[8];
  if (size < 8 || !read(0, reinterpret_cast<char*>(first), 8)) return MediaVerdict::NotMedia;
  // An MP4 opens with its file type; a QuickTime movie may open with any of its own boxes.
  if (!is_box_type(std::string_view(reinterpret_cast<const char*>(first + 4), 4),
                   {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"}))
    return MediaVerdict::NotMedia;
  // Must come before the search below, which uses box sizes without checking them again.
  if (!mp4_complete(read, size)) return MediaVerdict::Cut;
  // The movie's description is small beside its samples (a few megabytes
  // for hours); one far larger is no movie to read.
  constexpr std::uint64_t kMostMovieBytes = std::uint64_t{64} << 20;
  std::uint64_t at = 0;
  for (int boxes = 0; at < size && boxes < 100000; ++boxes) {
    // The layout was checked whole above: every box fits.
    unsigned char h[16];
    if (!read(at, reinterpret_cast<char*>(h), 8)) return MediaVerdict::Cut;
    std::uint64_t box = be32(h);
    std::uint64_t head = 8;
    if (box == 0) box = size - at;
    if (box == 1) {
      if (!read(at + 8, reinterpret_cast<char*>(h + 8), 8)) return MediaVerdict::Cut;
      box = (std::uint64_t{be32(h + 8)} << 32) | be32(h + 12);
      head = 16;
    }
    if (std::string_view(reinterpret_cast<const char*>(h + 4), 4) == "moov") {
      // Tested before the allocation, so a huge declared size never becomes a huge buffer.
      if (box - head > kMostMovieBytes) return MediaVerdict::NotMedia;
      std::string movie(static_cast<std::size_t>(box - head), '\0');
      if (!read(at + head, movie.data(), movie.size())) return MediaVerdict::Cut;
      // A moov without a video track does not end the search; later boxes are still tried.
      if (holds_video_handler(movie, 0)) return MediaVerdict::Whole;
    }
    at += box;
  }
  return MediaVerdict::NotMedia;
}

}  // namespace

MediaVerdict result_verdict(const ReadAt& read, std::uint64_t file_size, ResultKind kind) {
  if (kind == ResultKind::Video) return video_verdict(read, file_size);
  unsigned char head[12] = {};
  // A file shorter than 12 bytes is read only as far as it goes, so an empty one matches no
  // signature and is NotMedia.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, sizeof head));
  if (!read(0, reinterpret_cast<char*>(head), n)) return MediaVerdict::NotMedia;
  const std::string_view h(reinterpret_cast<const char*>(head), n);
  if (h.starts_with("\xFF\xD8\xFF")) return jpeg_verdict(read, file_size);
  if (h.starts_with("\x89PNG\r\n\x1a\n")) return png_verdict(read, file_size);
  if (n == 12 && h.starts_with("RIFF") && h.substr(8, 4) == "WEBP")
    return webp_verdict(read, head, file_size);
  return MediaVerdict::NotMedia;
}

std::optional<bool> ffprobe_finds_video(const QString& path, int seconds) {
  // Looked up once per process: an ffprobe installed later is not noticed until a restart.
  static const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
  if (ffprobe.isEmpty()) return std::nullopt;
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  // The file by its absolute name and the file protocol alone: a name never
  // reads as an option or as a link of another scheme.
  p.start(
      ffprobe,
      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-protocol_whitelist"),
       QStringLiteral("file"), QStringLiteral("-select_streams"), QStringLiteral("v"),
       QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type"), QStringLiteral("-of"),
       QStringLiteral("csv=p=0"), QStringLiteral("file:") + QFileInfo(path).absoluteFilePath()});
  if (!p.waitForStarted(5000)) return std::nullopt;
  QElapsedTimer clock;
  clock.start();
  // Waits in 100 ms slices so the time limit is noticed soon after it passes. After the kill, a
  // further wait of up to 2 seconds lets the process end before p is destroyed.
  while (!p.waitForFinished(100)) {
    if (clock.elapsed() > qint64{seconds} * 1000) {
      p.kill();
      p.waitForFinished(2000);
      return std::nullopt;
    }
  }
  // A crash says nothing about the file, so it gives no answer rather than false.
  if (p.exitStatus() != QProcess::NormalExit) return std::nullopt;
  // A file ffprobe cannot read as media at all is no video either.
  return p.exitCode() == 0 && p.readAllStandardOutput().left(4096).contains("video");
}

}  // namespace lumitrel
