#include "client/mp4_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace lumitrel {

namespace {

using Bytes = std::string_view;

std::uint32_t be16(Bytes b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 8) |
         static_cast<unsigned char>(b[at + 1]);
}
std::uint32_t be32(Bytes b, std::size_t at) {
  return (be16(b, at) << 16) | be16(b, at + 2);
}
std::uint64_t be64(Bytes b, std::size_t at) {
  return (std::uint64_t{be32(b, at)} << 32) | be32(b, at + 4);
}

struct Box {
  Bytes type, body;
};

// The boxes laid one after another in `bytes` (a box's body); nothing when
// one of them does not fit (a size below its own header, or past the end of
// what holds it).
std::optional<std::vector<Box>> boxes_in(Bytes bytes) {
  std::vector<Box> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8 || out.size() >= 10000) return std::nullopt;
    std::uint64_t size = be32(bytes, at);
    std::size_t head = 8;
    if (size == 1) {
      if (bytes.size() - at < 16) return std::nullopt;
      size = be64(bytes, at + 8);
      head = 16;
    }
    // (A size of 0, "to the end of the file", is for a file's last box only.)
    if (size < head || size > bytes.size() - at) return std::nullopt;
    out.push_back({bytes.substr(at + 4, 4), bytes.substr(at + head, size - head)});
    at += static_cast<std::size_t>(size);
  }
  return out;
}

// The one box of `type` among `boxes`; nothing when there is none or more than one.
std::optional<Bytes> only(const std::vector<Box>& boxes, Bytes type) {
  std::optional<Bytes> found;
  for (const Box& b : boxes) {
    if (b.type != type) continue;
    if (found) return std::nullopt;
    found = b.body;
  }
  return found;
}

std::optional<std::vector<Box>> children(const std::vector<Box>& boxes, Bytes type) {
  const std::optional<Bytes> body = only(boxes, type);
  if (!body) return std::nullopt;
  return boxes_in(*body);
}

// A time scale and a duration, as a movie's and a track's headers give them.
struct Span {
  std::uint64_t scale = 0, duration = 0;
};
std::optional<Span> header_span(Bytes b) {
  if (b.size() < 4) return std::nullopt;
  if (b[0] == 1) {
    if (b.size() < 32) return std::nullopt;
    return Span{be32(b, 20), be64(b, 24)};
  }
  if (b[0] != 0 || b.size() < 20) return std::nullopt;
  const std::uint32_t duration = be32(b, 16);
  if (duration == 0xFFFFFFFFu) return std::nullopt;  // not known
  return Span{be32(b, 12), duration};
}

// ---- H.264's sequence parameters: the picture's true size and format ----

class Bits {
 public:
  explicit Bits(std::vector<unsigned char> b) : b_(std::move(b)) {}
  bool ok() const { return ok_; }
  std::uint32_t u(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (at_ >= b_.size() * 8) {
        ok_ = false;
        return 0;
      }
      v = (v << 1) | ((b_[at_ / 8] >> (7 - at_ % 8)) & 1);
      ++at_;
    }
    return v;
  }
  std::uint32_t ue() {
    int zeros = 0;
    while (ok_ && u(1) == 0) {
      if (++zeros > 31) {
        ok_ = false;
        return 0;
      }
    }
    if (!ok_) return 0;
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + u(zeros));
  }

 private:
  std::vector<unsigned char> b_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

struct Picture {
  int width = 0, height = 0;
  QString pix_fmt;
};

// Only the common forms: 8-bit 4:2:0 without its own scaling matrices or a
// cyclic picture order; any other is left to ffprobe.
std::optional<Picture> sps_picture(Bytes nal) {
  if (nal.size() < 4 || (static_cast<unsigned char>(nal[0]) & 0x1F) != 7) return std::nullopt;
  std::vector<unsigned char> rbsp;
  rbsp.reserve(nal.size());
  int zeros = 0;
  for (std::size_t i = 1; i < nal.size(); ++i) {
    const auto c = static_cast<unsigned char>(nal[i]);
    if (zeros >= 2 && c == 3) {
      zeros = 0;
      continue;
    }
    zeros = c == 0 ? zeros + 1 : 0;
    rbsp.push_back(c);
  }
  Bits r(std::move(rbsp));
  const std::uint32_t profile = r.u(8);
  r.u(16);  // constraints, level
  r.ue();   // its id
  std::uint32_t chroma = 1, luma_depth = 0, chroma_depth = 0;
  static constexpr std::uint32_t kHigh[] = {100, 110, 122, 244, 44,  83, 86,
                                            118, 128, 138, 139, 134, 135};
  if (std::find(std::begin(kHigh), std::end(kHigh), profile) != std::end(kHigh)) {
    chroma = r.ue();
    if (chroma == 3) r.u(1);
    luma_depth = r.ue();
    chroma_depth = r.ue();
    r.u(1);                           // lossless bypass
    if (r.u(1)) return std::nullopt;  // its own scaling matrices
  }
  if (chroma != 1 || luma_depth != 0 || chroma_depth != 0) return std::nullopt;
  r.ue();  // frame number's length
  const std::uint32_t order = r.ue();
  if (order == 0)
    r.ue();
  else if (order != 2)
    return std::nullopt;
  r.ue();  // reference frames
  r.u(1);  // gaps allowed
  const std::uint64_t mbs_wide = std::uint64_t{r.ue()} + 1;
  const std::uint64_t units_high = std::uint64_t{r.ue()} + 1;
  const std::uint32_t frames_only = r.u(1);
  if (!frames_only) r.u(1);
  r.u(1);  // direct 8×8
  std::uint64_t left = 0, right = 0, top = 0, bottom = 0;
  if (r.u(1)) {
    left = r.ue();
    right = r.ue();
    top = r.ue();
    bottom = r.ue();
  }
  bool full_range = false;
  if (r.u(1)) {  // usability information
    if (r.u(1) && r.u(8) == 255) r.u(32);
    if (r.u(1)) r.u(1);
    if (r.u(1)) {
      r.u(3);
      full_range = r.u(1) != 0;
    }
  }
  if (!r.ok()) return std::nullopt;
  const std::uint64_t crop_y = 2 * (2 - std::uint64_t{frames_only});
  const std::uint64_t w = mbs_wide * 16, h = units_high * 16 * (2 - std::uint64_t{frames_only});
  if (2 * (left + right) >= w || crop_y * (top + bottom) >= h || w > 16384 || h > 16384)
    return std::nullopt;
  return Picture{static_cast<int>(w - 2 * (left + right)),
                 static_cast<int>(h - crop_y * (top + bottom)),
                 full_range ? QStringLiteral("yuvj420p") : QStringLiteral("yuv420p")};
}

// An H.264 sample entry: its size as the entry says it and as its first
// sequence parameters do, which must agree.
std::optional<Picture> avc_picture(Bytes entry) {
  constexpr std::size_t kVisualEntry = 78;
  if (entry.size() < kVisualEntry) return std::nullopt;
  const auto inner = boxes_in(entry.substr(kVisualEntry));
  if (!inner) return std::nullopt;
  const std::optional<Bytes> avcc = only(*inner, "avcC");
  if (!avcc || avcc->size() < 8 || (*avcc)[0] != 1 || ((*avcc)[5] & 0x1F) < 1) return std::nullopt;
  const std::uint32_t length = be16(*avcc, 6);
  if (avcc->size() - 8 < length) return std::nullopt;
  const std::optional<Picture> p = sps_picture(avcc->substr(8, length));
  if (!p || p->width != static_cast<int>(be16(entry, 24)) ||
      p->height != static_cast<int>(be16(entry, 26)))
    return std::nullopt;
  return p;
}

// ---- AAC's configuration, from the elementary stream's descriptors ----

// A descriptor of `tag` at the front of `b`: its body, and `b` moved past it.
std::optional<Bytes> descriptor(Bytes& b, unsigned char tag) {
  if (b.size() < 2 || static_cast<unsigned char>(b[0]) != tag) return std::nullopt;
  std::size_t length = 0, at = 1;
  for (int i = 0; i < 4; ++i) {
    if (at >= b.size()) return std::nullopt;
    const auto c = static_cast<unsigned char>(b[at++]);
    length = (length << 7) | (c & 0x7F);
    if (!(c & 0x80)) break;
    if (i == 3) return std::nullopt;
  }
  if (b.size() - at < length) return std::nullopt;
  const Bytes body = b.substr(at, length);
  b = b.substr(at + length);
  return body;
}

struct Sound {
  int sample_rate = 0, channels = 0;
};

// Plain AAC (low complexity) only: the others' rates are the decoder's to tell.
std::optional<Sound> aac_sound(Bytes esds) {
  if (esds.size() < 4) return std::nullopt;
  Bytes rest = esds.substr(4);
  std::optional<Bytes> es = descriptor(rest, 0x03);
  if (!es || es->size() < 3) return std::nullopt;
  const auto flags = static_cast<unsigned char>((*es)[2]);
  std::size_t skip = 3;
  if (flags & 0x80) skip += 2;
  if (flags & 0x40) {
    if (es->size() <= skip) return std::nullopt;
    skip += 1 + static_cast<unsigned char>((*es)[skip]);
  }
  if (flags & 0x20) skip += 2;
  if (es->size() < skip) return std::nullopt;
  Bytes in_es = es->substr(skip);
  std::optional<Bytes> config = descriptor(in_es, 0x04);
  if (!config || config->size() < 13 || static_cast<unsigned char>((*config)[0]) != 0x40)
    return std::nullopt;
  Bytes in_config = config->substr(13);
  std::optional<Bytes> specific = descriptor(in_config, 0x05);
  if (!specific || specific->size() < 2) return std::nullopt;
  const std::uint32_t head = be16(*specific, 0);
  const std::uint32_t object = head >> 11, rate_index = (head >> 7) & 0xF,
                      layout = (head >> 3) & 0xF;
  static constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
  if (object != 2 || rate_index > 12 || layout < 1 || layout > 7) return std::nullopt;
  return Sound{kRates[rate_index], layout == 7 ? 8 : static_cast<int>(layout)};
}

// An "mp4a" sample entry, its configuration in it or in QuickTime's "wave"
// box; the entry's own rate must agree with it.
std::optional<Sound> mp4a_sound(Bytes entry) {
  if (entry.size() < 28) return std::nullopt;
  const std::uint32_t version = be16(entry, 8);
  const std::size_t start = version == 0 ? 28 : version == 1 ? 44 : version == 2 ? 64 : 0;
  if (start == 0 || entry.size() < start) return std::nullopt;
  const auto inner = boxes_in(entry.substr(start));
  if (!inner) return std::nullopt;
  std::optional<Bytes> esds = only(*inner, "esds");
  if (!esds) {
    const auto wave = children(*inner, "wave");
    if (!wave) return std::nullopt;
    esds = only(*wave, "esds");
  }
  if (!esds) return std::nullopt;
  const std::optional<Sound> s = aac_sound(*esds);
  if (!s) return std::nullopt;
  // (An MP4's entry says 2 channels whatever the sound holds: only its rate is compared.)
  if (version < 2 && static_cast<int>(be16(entry, 24)) != s->sample_rate) return std::nullopt;
  return s;
}

// ---- the movie ----

// The rate ffprobe gives a track whose samples all last alike (the last may
// differ): its time scale over that length.
std::optional<QString> constant_rate(Bytes stts, std::uint64_t scale) {
  if (stts.size() < 8) return std::nullopt;
  const std::uint32_t entries = be32(stts, 4);
  if (entries < 1 || entries > 2 || stts.size() < 8 + std::size_t{entries} * 8) return std::nullopt;
  if (entries == 2 && be32(stts, 16) != 1) return std::nullopt;
  const std::uint64_t delta = be32(stts, 12);
  if (delta == 0 || scale == 0 || be32(stts, 8) == 0) return std::nullopt;
  const std::uint64_t g = std::gcd(scale, delta);
  return QStringLiteral("%1/%2").arg(scale / g).arg(delta / g);
}

enum class Track { Other, Video, Audio };

// One track into `f`; false when it cannot be told for certain.
bool read_track(Bytes trak, Mp4Facts& f, bool& video_seen, bool& audio_seen) {
  const auto t = boxes_in(trak);
  if (!t) return false;
  const auto mdia = children(*t, "mdia");
  if (!mdia) return false;
  const std::optional<Bytes> hdlr = only(*mdia, "hdlr");
  if (!hdlr || hdlr->size() < 12) return false;
  const Bytes handler = hdlr->substr(8, 4);
  const Track kind = handler == "vide"   ? Track::Video
                     : handler == "soun" ? Track::Audio
                                         : Track::Other;
  if (kind == Track::Other || (kind == Track::Video && video_seen) ||
      (kind == Track::Audio && audio_seen))
    return true;  // not one the join looks at
  const std::optional<Bytes> mdhd = only(*mdia, "mdhd");
  const std::optional<Span> span = mdhd ? header_span(*mdhd) : std::nullopt;
  const auto minf = children(*mdia, "minf");
  const auto stbl = minf ? children(*minf, "stbl") : std::nullopt;
  const std::optional<Bytes> stsd = stbl ? only(*stbl, "stsd") : std::nullopt;
  if (!span || !stsd || stsd->size() < 8 || be32(*stsd, 4) != 1) return false;
  const auto entries = boxes_in(stsd->substr(8));
  if (!entries || entries->size() != 1) return false;
  const Box& entry = entries->front();
  if (kind == Track::Video) {
    if (entry.type != "avc1" && entry.type != "avc3") return false;
    const std::optional<Picture> p = avc_picture(entry.body);
    const std::optional<Bytes> stts = only(*stbl, "stts");
    const std::optional<QString> rate = stts ? constant_rate(*stts, span->scale) : std::nullopt;
    if (!p || !rate) return false;
    f.video_codec = QStringLiteral("h264");
    f.width = p->width;
    f.height = p->height;
    f.pix_fmt = p->pix_fmt;
    f.rate = *rate;
    video_seen = true;
  } else {
    if (entry.type != "mp4a") return false;
    const std::optional<Sound> s = mp4a_sound(entry.body);
    if (!s) return false;
    f.has_audio = true;
    f.audio_codec = QStringLiteral("aac");
    f.sample_rate = s->sample_rate;
    f.channels = s->channels;
    audio_seen = true;
  }
  return true;
}

std::optional<Mp4Facts> movie_facts(Bytes moov) {
  const auto boxes = boxes_in(moov);
  if (!boxes) return std::nullopt;
  // A fragmented movie's samples (and so its length) are told outside its header.
  for (const Box& b : *boxes)
    if (b.type == "mvex") return std::nullopt;
  const std::optional<Bytes> mvhd = only(*boxes, "mvhd");
  const std::optional<Span> span = mvhd ? header_span(*mvhd) : std::nullopt;
  if (!span || span->scale == 0 || span->duration == 0) return std::nullopt;
  Mp4Facts f;
  f.seconds = static_cast<double>(span->duration) / static_cast<double>(span->scale);
  bool video = false, audio = false;
  for (const Box& b : *boxes) {
    if (b.type == "trak" && !read_track(b.body, f, video, audio)) return std::nullopt;
  }
  if (!video) return std::nullopt;
  return f;
}

}  // namespace

std::optional<Mp4Facts> mp4_facts(const ReadAt& read, std::uint64_t file_size) {
  // The movie's header is small beside its samples; one far larger is left to ffprobe.
  constexpr std::uint64_t kMostMovieBytes = std::uint64_t{16} << 20;
  std::uint64_t at = 0;
  for (int n = 0; at < file_size; ++n) {
    if (n >= 1000 || file_size - at < 8) return std::nullopt;
    char h[16] = {};
    if (!read(at, h, 8)) return std::nullopt;
    const Bytes head(h, 16);
    std::uint64_t size = be32(head, 0);
    std::uint64_t head_size = 8;
    if (size == 1) {
      if (file_size - at < 16 || !read(at + 8, h + 8, 8)) return std::nullopt;
      size = be64(head, 8);
      head_size = 16;
    } else if (size == 0) {
      size = file_size - at;
    }
    if (size < head_size || size > file_size - at) return std::nullopt;
    if (head.substr(4, 4) == "moov") {
      if (size - head_size > kMostMovieBytes) return std::nullopt;
      std::string movie(static_cast<std::size_t>(size - head_size), '\0');
      if (!read(at + head_size, movie.data(), movie.size())) return std::nullopt;
      return movie_facts(movie);
    }
    at += size;
  }
  return std::nullopt;
}

std::optional<Mp4Facts> mp4_facts_of_file(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<Mp4Facts> f;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const ReadAt read = [fd](std::uint64_t offset, char* out, std::size_t size) {
      std::size_t done = 0;
      while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
      }
      return true;
    };
    f = mp4_facts(read, static_cast<std::uint64_t>(st.st_size));
  }
  ::close(fd);
  return f;
}

}  // namespace lumitrel
