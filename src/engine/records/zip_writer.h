// A zip archive of files stored as they are (results are JPEG, PNG and MP4:
// compressing them again gains nothing), written to a temporary file and put
// in place only when whole. Zip64 is not written: an archive stays under
// 4 GiB and 65,535 entries, and a larger one is refused by name.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace lumitrel {

struct ZipEntry {
  QString name;  // the name inside the archive ("a.png", "lumitrel-所选.csv")
  QString path;  // a regular file to copy in; empty: `bytes` is the content
  QByteArray bytes;
};

// Throws ArkError naming the file that could not be read, or the archive
// that could not be written.
void write_zip(const QString& archive, const std::vector<ZipEntry>& entries);

// The CRC-32 of zip (IEEE 802.3), continued from `crc`.
quint32 zip_crc32(const char* data, size_t size, quint32 crc = 0);

}  // namespace lumitrel
