#include "engine/records/zip_writer.h"
#include "catalogue/tx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>
#include <limits>

#include "client/ark_error.h"

namespace lumitrel {

namespace {

constexpr qint64 kZipMax = std::numeric_limits<quint32>::max() - (qint64{1} << 20);

const std::array<quint32, 256>& crcTable() {
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
      quint32 c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

void put16(QByteArray& out, quint32 v) {
  out.append(static_cast<char>(v & 0xff));
  out.append(static_cast<char>((v >> 8) & 0xff));
}
void put32(QByteArray& out, quint32 v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// MS-DOS time and date, as zip keeps them.
std::pair<quint32, quint32> dosTime(const QDateTime& when) {
  const QDate d = when.date();
  const QTime t = when.time();
  const quint32 time = (t.hour() << 11) | (t.minute() << 5) | (t.second() / 2);
  const quint32 date = ((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day();
  return {time, date};
}

struct Written {
  QByteArray name;
  quint32 crc = 0, size = 0, offset = 0, time = 0, date = 0;
};

// The fields an entry's local header and its central record share, from
// "version needed" through the extra field's length.
void put_entry_fields(QByteArray& out, const Written& w) {
  put16(out, 10);       // version needed: 1.0, stored
  put16(out, 1 << 11);  // the name is UTF-8
  put16(out, 0);        // stored
  put16(out, w.time);
  put16(out, w.date);
  put32(out, w.crc);
  put32(out, w.size);
  put32(out, w.size);
  put16(out, static_cast<quint32>(w.name.size()));
  put16(out, 0);  // no extra field
}

}  // namespace

quint32 zip_crc32(const char* data, size_t size, quint32 crc) {
  const auto& table = crcTable();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i)
    crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void write_zip(const QString& archive, const std::vector<ZipEntry>& entries) {
  if (entries.size() > 0xffff) throw ArkError(tx("文件太多，无法打包：") + archive);
  QSaveFile out(archive);
  auto cannot_write = [&] {
    return ArkError(tx("无法写入文件：%1（%2）").arg(archive, out.errorString()));
  };
  if (!out.open(QIODevice::WriteOnly)) throw cannot_write();
  std::vector<Written> written;
  qint64 offset = 0;
  auto write = [&](const QByteArray& bytes) {
    if (out.write(bytes) != bytes.size()) throw cannot_write();
    offset += bytes.size();
    if (offset > kZipMax) throw ArkError(tx("所选文件超过 4 GB，无法打包：") + archive);
  };
  for (const ZipEntry& entry : entries) {
    QByteArray content = entry.bytes;
    QDateTime when = QDateTime::currentDateTime();
    if (!entry.path.isEmpty()) {
      // Regular files only, never through a link (which may lead out of the
      // folder to a private file), read whole: a result is at most a few
      // hundred MB. The check is made on the file opened, so nothing can be
      // swapped in between.
      const int fd = ::open(QFile::encodeName(entry.path).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat st {};
      QFile in;
      if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kZipMax ||
          !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0 && !in.isOpen()) ::close(fd);
        throw ArkError(tx("无法读取：") + entry.path);
      }
      content = in.readAll();
      if (content.size() != st.st_size) throw ArkError(tx("无法读取：") + entry.path);
      when = QDateTime::fromSecsSinceEpoch(st.st_mtime);
    }
    Written w;
    w.name = entry.name.toUtf8();
    w.crc = zip_crc32(content.constData(), static_cast<size_t>(content.size()));
    w.size = static_cast<quint32>(content.size());
    w.offset = static_cast<quint32>(offset);
    std::tie(w.time, w.date) = dosTime(when);
    QByteArray header;
    put32(header, 0x04034b50);
    put_entry_fields(header, w);
    header += w.name;
    write(header);
    write(content);
    written.push_back(std::move(w));
  }
  const qint64 directory = offset;
  QByteArray central;
  for (const Written& w : written) {
    put32(central, 0x02014b50);
    put16(central, (3 << 8) | 20);  // made by: Unix, 2.0
    put_entry_fields(central, w);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0100644u << 16);  // a regular file, rw-r--r--
    put32(central, w.offset);
    central += w.name;
  }
  write(central);
  QByteArray end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<quint32>(written.size()));
  put16(end, static_cast<quint32>(written.size()));
  put32(end, static_cast<quint32>(central.size()));
  put32(end, static_cast<quint32>(directory));
  put16(end, 0);
  write(end);
  if (!out.commit()) throw cannot_write();
}

}  // namespace lumitrel
