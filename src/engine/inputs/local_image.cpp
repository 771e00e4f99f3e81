#include "engine/inputs/local_image.h"
#include "catalogue/tx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "client/ark_error.h"
#include "client/log_text.h"
#include "client/result_file.h"

namespace lumitrel {

namespace {

const QStringList kImageSuffixes{
    QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("webp"),
    QStringLiteral("bmp"), QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("gif")};

[[noreturn]] void throw_open_failure(const QString& path, int error) {
  if (error == ENOENT || error == ENOTDIR)
    throw ArkError(tx("本地图片不存在：%1").arg(path), ErrorKind::Io);
  throw ArkError(tx("无法读取本地图片：%1（%2）").arg(path, io_failure_reason(error)),
                 ErrorKind::Io);
}

[[noreturn]] void throw_changed_file(const QString& path) {
  throw ArkError(tx("本地图片在读取时发生了变化：%1").arg(path), ErrorKind::Io);
}

[[noreturn]] void throw_not_regular(const QString& path) {
  throw ArkError(tx("本地图片不是普通文件：%1").arg(path), ErrorKind::Io);
}

// O_NONBLOCK: a pipe named as a photo must not hold the open.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
constexpr qint64 kHead = 4096, kWindow = 8192;

// A file opened for reading, regular files only.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const QString& path) : path_(path) {
    fd_ = ::open(QFile::encodeName(path).constData(), kOpenFlags);
    if (fd_ < 0) throw_open_failure(path, errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw_not_regular(path);
    }
    size_ = st.st_size;
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  qint64 size() const { return size_; }
  const QString& path() const { return path_; }
  // Exactly n bytes at an offset into `out`, or the file changed under us.
  void read_exact(qint64 offset, void* out, qint64 n) const {
    auto* to = static_cast<char*>(out);
    qint64 got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_, to + got, static_cast<size_t>(n - got), offset + got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0)
        throw ArkError(tx("无法读取本地图片：%1（%2）").arg(path_, io_failure_reason(errno)),
                       ErrorKind::Io);
      if (r == 0) throw_changed();
      got += r;
    }
  }
  // Throws when the file no longer has the size it was checked at.
  void check_size_kept() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size != size_) throw_changed();
  }
  // Up to n bytes at an offset; fewer at the end of the file. A header is
  // parsed a few bytes at a time, and a table of 300,000 photos is checked
  // before a run, so reads go through two buffers: the first bytes, read once
  // and handed out without a copy (valid only while this file is open), and a
  // window read where a header goes on past them (a photo's EXIF block moves
  // its frame header tens of kilobytes in).
  QByteArray at(qint64 offset, qint64 n) const {
    if (offset < 0 || offset >= size_ || n <= 0) return {};
    if (!head_read_) {
      head_read_ = true;
      head_ = read(0, std::min<qint64>(kHead, size_));
    }
    if (covers(0, head_, offset, n)) {
      const qsizetype from = static_cast<qsizetype>(offset);
      return QByteArray::fromRawData(
          head_.constData() + from,
          std::min<qsizetype>(static_cast<qsizetype>(n), head_.size() - from));
    }
    if (n > kWindow) return read(offset, n);
    if (!covers(window_at_, window_, offset, n)) {
      window_at_ = offset;
      window_ = read(offset, std::min(kWindow, size_ - offset));
    }
    // A copy: the window moves on.
    return window_.mid(static_cast<qsizetype>(offset - window_at_), static_cast<qsizetype>(n));
  }

 private:
  // Whether `buffer`, read at `start`, holds [offset, offset + n) or all of it the file has.
  bool covers(qint64 start, const QByteArray& buffer, qint64 offset, qint64 n) const {
    const qint64 end = start + buffer.size();
    return offset >= start && offset < end && (offset + n <= end || end == size_);
  }
  QByteArray read(qint64 offset, qint64 n) const {
    QByteArray bytes(static_cast<qsizetype>(std::min(n, size_ - offset)), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
      const ssize_t r =
          ::pread(fd_, bytes.data() + got, static_cast<size_t>(bytes.size() - got), offset + got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0)
        throw ArkError(tx("无法读取本地图片：%1（%2）").arg(path_, io_failure_reason(errno)),
                       ErrorKind::Io);
      if (r == 0) break;
      got += r;
    }
    bytes.truncate(got);
    return bytes;
  }

  [[noreturn]] void throw_changed() const { throw_changed_file(path_); }

  mutable QByteArray head_, window_;
  mutable qint64 window_at_ = 0;
  mutable bool head_read_ = false;
  QString path_;
  int fd_ = -1;
  qint64 size_ = 0;
};

// A checked photo's data URL, read from its open file as it is asked for.
class PhotoPart final : public InlinePart {
 public:
  PhotoPart(std::unique_ptr<ReadOnlyFile> file, const QString& format)
      : file_(std::move(file)),
        prefix_("data:image/" + format.toStdString() + ";base64,"),
        bytes_(static_cast<uint64_t>(file_->size())),
        encoded_(base64_size(bytes_)) {}

  uint64_t size() const override { return prefix_.size() + encoded_; }

  size_t read(uint64_t offset, char* out, size_t n) const override {
    size_t done = 0;
    if (offset < prefix_.size()) {
      done = static_cast<size_t>(std::min<uint64_t>(n, prefix_.size() - offset));
      std::memcpy(out, prefix_.data() + offset, done);
      if (done == n) return done;
    }
    uint64_t e = offset + done - prefix_.size();
    const uint64_t whole_groups = bytes_ / 3;
    while (done < n && e < encoded_) {
      const uint64_t group = e / 4;
      const size_t within = static_cast<size_t>(e % 4);
      if (within == 0 && group < whole_groups && n - done >= 4) {
        // Read straight into the tail of the room the text takes, then encoded
        // forward in place: each group is read before its text overwrites it.
        const uint64_t k = std::min<uint64_t>((n - done) / 4, whole_groups - group);
        char* text = out + done;
        char* raw = text + k;
        file_->read_exact(static_cast<qint64>(group * 3), raw, static_cast<qint64>(k * 3));
        base64_encode(reinterpret_cast<const unsigned char*>(raw), static_cast<size_t>(k * 3),
                      text);
        done += static_cast<size_t>(k * 4);
        e += k * 4;
      } else {
        unsigned char raw[3];
        const auto m = static_cast<size_t>(std::min<uint64_t>(3, bytes_ - group * 3));
        file_->read_exact(static_cast<qint64>(group * 3), raw, static_cast<qint64>(m));
        char text[4];
        base64_encode(raw, m, text);
        const size_t take = std::min(4 - within, n - done);
        std::memcpy(out + done, text + within, take);
        done += take;
        e += take;
      }
    }
    // Sent whole: the file must still be the one checked, not grown since.
    if (done > 0 && e == encoded_) file_->check_size_kept();
    return done;
  }

 private:
  std::unique_ptr<ReadOnlyFile> file_;
  std::string prefix_;
  uint64_t bytes_, encoded_;
};

quint32 be16(const QByteArray& b, qsizetype i) {
  return (static_cast<quint8>(b[i]) << 8) | static_cast<quint8>(b[i + 1]);
}
quint32 le16(const QByteArray& b, qsizetype i) {
  return static_cast<quint8>(b[i]) | (static_cast<quint8>(b[i + 1]) << 8);
}
quint32 be32(const QByteArray& b, qsizetype i) {
  return (be16(b, i) << 16) | be16(b, i + 2);
}
quint32 le32(const QByteArray& b, qsizetype i) {
  return le16(b, i) | (le16(b, i + 2) << 16);
}

std::optional<ImageHeader> jpeg_header(const ReadOnlyFile& f) {
  qint64 pos = 2;
  // Segments up to the frame header; APP segments (EXIF, thumbnails) are skipped by their lengths.
  for (int guard = 0; guard < 4096 && pos + 4 <= f.size(); ++guard) {
    const QByteArray m = f.at(pos, 2);
    if (m.size() < 2 || static_cast<quint8>(m[0]) != 0xFF) return std::nullopt;
    const quint8 marker = static_cast<quint8>(m[1]);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA)
      return std::nullopt;  // image data before any frame header
    const QByteArray seg = f.at(pos + 2, 7);
    if (seg.size() < 2) return std::nullopt;
    const quint32 length = be16(seg, 0);
    if (length < 2) return std::nullopt;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (seg.size() < 7) return std::nullopt;
      return ImageHeader{QStringLiteral("jpeg"), be16(seg, 5), be16(seg, 3)};
    }
    pos += 2 + length;
  }
  return std::nullopt;
}

std::optional<ImageHeader> tiff_header(const ReadOnlyFile& f, bool little) {
  auto u16 = [&](const QByteArray& b, qsizetype i) { return little ? le16(b, i) : be16(b, i); };
  auto u32 = [&](const QByteArray& b, qsizetype i) { return little ? le32(b, i) : be32(b, i); };
  const QByteArray head = f.at(0, 8);
  if (head.size() < 8) return std::nullopt;
  const qint64 ifd = u32(head, 4);
  const QByteArray count_bytes = f.at(ifd, 2);
  if (count_bytes.size() < 2) return std::nullopt;
  const qint64 count = std::min<qint64>(u16(count_bytes, 0), 4096);
  const QByteArray entries = f.at(ifd + 2, count * 12);
  qint64 width = 0, height = 0;
  for (qint64 k = 0; k + 1 <= count && (k + 1) * 12 <= entries.size(); ++k) {
    const qsizetype e = static_cast<qsizetype>(k * 12);
    const quint32 tag = u16(entries, e);
    const quint32 type = u16(entries, e + 2);
    const qint64 value = type == 3 ? u16(entries, e + 8) : type == 4 ? u32(entries, e + 8) : 0;
    if (tag == 256) width = value;
    if (tag == 257) height = value;
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  return ImageHeader{QStringLiteral("tiff"), width, height};
}

std::optional<ImageHeader> header_of(const ReadOnlyFile& f) {
  const QByteArray h = f.at(0, 32);
  auto starts = [&](const char* sig, qsizetype n) {
    return h.size() >= n && memcmp(h.constData(), sig, static_cast<size_t>(n)) == 0;
  };
  std::optional<ImageHeader> out;
  if (starts("\x89PNG\r\n\x1a\n", 8) && h.size() >= 24 && h.mid(12, 4) == "IHDR") {
    out = ImageHeader{QStringLiteral("png"), be32(h, 16), be32(h, 20)};
  } else if ((starts("GIF87a", 6) || starts("GIF89a", 6)) && h.size() >= 10) {
    out = ImageHeader{QStringLiteral("gif"), le16(h, 6), le16(h, 8)};
  } else if (starts("BM", 2) && h.size() >= 26) {
    const quint32 dib = le32(h, 14);
    if (dib == 12) {
      out = ImageHeader{QStringLiteral("bmp"), le16(h, 18), le16(h, 20)};
    } else if (dib >= 40) {
      const qint64 height = static_cast<qint32>(le32(h, 22));
      out = ImageHeader{QStringLiteral("bmp"), static_cast<qint32>(le32(h, 18)),
                        height < 0 ? -height : height};
    }
  } else if (starts("RIFF", 4) && h.size() >= 30 && h.mid(8, 4) == "WEBP") {
    const QByteArray chunk = h.mid(12, 4);
    if (chunk == "VP8 " && static_cast<quint8>(h[23]) == 0x9D &&
        static_cast<quint8>(h[24]) == 0x01 && static_cast<quint8>(h[25]) == 0x2A) {
      out = ImageHeader{QStringLiteral("webp"), le16(h, 26) & 0x3FFF, le16(h, 28) & 0x3FFF};
    } else if (chunk == "VP8L" && static_cast<quint8>(h[20]) == 0x2F) {
      const quint32 bits = le32(h, 21);
      out = ImageHeader{QStringLiteral("webp"), (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    } else if (chunk == "VP8X") {
      const qint64 w = (static_cast<quint8>(h[24]) | (static_cast<quint8>(h[25]) << 8) |
                        (static_cast<quint8>(h[26]) << 16)) +
                       1;
      const qint64 ht = (static_cast<quint8>(h[27]) | (static_cast<quint8>(h[28]) << 8) |
                         (static_cast<quint8>(h[29]) << 16)) +
                        1;
      out = ImageHeader{QStringLiteral("webp"), w, ht};
    }
  } else if (starts("II*\0", 4)) {
    out = tiff_header(f, true);
  } else if (starts("MM\0*", 4)) {
    out = tiff_header(f, false);
  } else if (starts("\xFF\xD8\xFF", 3)) {
    out = jpeg_header(f);
  }
  if (!out || out->width <= 0 || out->height <= 0) return std::nullopt;
  return out;
}

// "2.jpg" before "10.jpg": runs of digits compare by their value, the rest
// without regard to case.
int natural_compare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype i_end = i, j_end = j;
      while (i_end < a.size() && a[i_end].isDigit()) ++i_end;
      while (j_end < b.size() && b[j_end].isDigit()) ++j_end;
      // Compare the values as digit strings without leading zeros: no overflow on long runs.
      QStringView x = QStringView(a).sliced(i, i_end - i), y = QStringView(b).sliced(j, j_end - j);
      while (x.size() > 1 && x[0] == u'0') x = x.sliced(1);
      while (y.size() > 1 && y[0] == u'0') y = y.sliced(1);
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int c = x.compare(y); c != 0) return c;
      i = i_end;
      j = j_end;
      continue;
    }
    const int c =
        QStringView(a).sliced(i, 1).compare(QStringView(b).sliced(j, 1), Qt::CaseInsensitive);
    if (c != 0) return c;
    ++i;
    ++j;
  }
  return (a.size() - i) < (b.size() - j) ? -1 : (a.size() - i) > (b.size() - j) ? 1 : 0;
}

// The verdict on a file of `bytes` whose header was read as `header`.
LocalImage verdict_on(const std::optional<ImageHeader>& header, qint64 bytes, const QString& path) {
  if (!header) {
    throw ArkError(tx("不是可用的图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：%1").arg(path));
  }
  if (bytes > kMaxLocalImageBytes) {
    throw ArkError(tx("本地图片超过 10 MB：%1（%2）").arg(path, file_size_text(bytes)));
  }
  if (header->width > kMaxLocalImageSide || header->height > kMaxLocalImageSide) {
    throw ArkError(tx("本地图片超过 6000×6000 像素：%1（%2×%3）")
                       .arg(path)
                       .arg(header->width)
                       .arg(header->height));
  }
  return LocalImage{path, *header, bytes};
}

LocalImage check_open(const ReadOnlyFile& f, const QString& path) {
  return verdict_on(header_of(f), f.size(), path);
}

}  // namespace

bool is_local_source(const QString& source) {
  // A leading "/" settles it without QDir, which a table of 300,000 photos would feel.
  return !source.isEmpty() && (source.front() == u'/' || QDir::isAbsolutePath(source)) &&
         !source.contains(QStringLiteral("://"));
}

QString local_path_of(const QString& token) {
  // "~/商品图" as a shell would read it.
  if (token == QStringLiteral("~") || token.startsWith(QStringLiteral("~/")))
    return QDir::homePath() + token.mid(1);
  if (token.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive)) {
    const QUrl url(token);
    // "file:///x" and "file://localhost/x" name this machine; a link to
    // another host is no file here, and never quietly one of ours.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
      throw ArkError(tx("不支持其他主机上的文件：%1").arg(cut_text(token, 200)));
    if (url.isValid()) {
      const QString path = url.path(QUrl::FullyDecoded);
      // "%00" would cut the name short at the system's door.
      if (path.contains(QChar(0)))
        throw ArkError(tx("本地路径含有无效字符：%1").arg(cut_text(token, 200)));
      return path;
    }
  }
  return token;
}

bool has_image_suffix(const QString& path) {
  return kImageSuffixes.contains(QFileInfo(path).suffix().toLower());
}

bool looks_like_local_path(const QString& token) {
  return token.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive) ||
         token.startsWith(QStringLiteral("~/")) || token == QStringLiteral("~") ||
         is_local_source(token);
}

std::optional<ImageHeader> read_image_header(const QString& path) {
  try {
    ReadOnlyFile f(path);
    return header_of(f);
  } catch (const ArkError&) {
    return std::nullopt;
  }
}

LocalImage check_local_image(const QString& path) {
  ReadOnlyFile f(path);
  return check_open(f, path);
}

QStringList folder_images(const QString& folder, QStringList* notes) {
  const QDir dir(folder);
  if (!dir.exists()) throw ArkError(tx("文件夹不存在：%1").arg(folder));
  const QString inside = dir.canonicalPath() + u'/';
  QStringList outside;
  QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = natural_compare(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  QStringList images;
  for (const QString& name : names) {
    QString path = QDir::cleanPath(dir.absoluteFilePath(name));
    if (const QFileInfo link(path); link.isSymLink()) {
      // The file it leads to is what is opened, now and when the attempt runs.
      const QString target = link.canonicalFilePath();
      if (target.isEmpty()) continue;  // dangling
      if (!target.startsWith(inside)) {
        outside << name;
        continue;
      }
      path = target;
    }
    std::optional<ReadOnlyFile> f;
    try {
      f.emplace(path);
    } catch (const ArkError&) {
      continue;  // a pipe or a dangling link is not one of the photos
    }
    if (!header_of(*f)) continue;  // a TXT, a PDF, a damaged file: not a source
    check_open(*f, path);
    images << path;
  }
  if (!outside.isEmpty() && notes) {
    *notes << tx("已跳过文件夹 %1 中指向文件夹以外的链接：%2").arg(folder, outside.join(tx("、")));
  }
  if (images.isEmpty()) {
    throw ArkError(tx("文件夹中没有图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：%1").arg(folder));
  }
  return images;
}

std::shared_ptr<const InlinePart> local_image_part(const QString& path, LocalImage* checked) {
  auto f = std::make_unique<ReadOnlyFile>(path);
  const LocalImage image = check_open(*f, path);
  if (checked) *checked = image;
  return std::make_shared<PhotoPart>(std::move(f), image.header.format);
}

QString local_image_data_url(const QString& path, LocalImage* checked) {
  const std::shared_ptr<const InlinePart> part = local_image_part(path, checked);
  QByteArray text(static_cast<qsizetype>(part->size()), Qt::Uninitialized);
  text.truncate(static_cast<qsizetype>(part->read(0, text.data(), part->size())));
  return QString::fromLatin1(text);
}

QString file_size_text(qint64 bytes) {
  if (bytes >= (qint64{1} << 20))
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1);
  return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

}  // namespace lumitrel
