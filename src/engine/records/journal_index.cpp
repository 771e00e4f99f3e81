#include "engine/records/journal_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <string>

#include "client/json_util.h"
#include "client/result_file.h"
#include "engine/records/journal.h"
#include "engine/records/journal_fields.h"

namespace lumitrel {

using namespace journal_fields;

namespace {

// Part of the stored format: with another window size, digests saved for longer journals stop
// matching and their parts are dropped.
constexpr qint64 kCheckBytes = 4096;
// An index is a fraction of its journal; one larger than this is not ours.
constexpr qint64 kMaxIndexBytes = qint64{256} << 20;

// O_NONBLOCK keeps the open from hanging on a FIFO, and O_NOFOLLOW refuses a symlink as the last
// path component. The type is checked on the open descriptor, so it describes the very file that
// is read. The caller closes the descriptor.
int open_regular(const QString& path, qint64* size) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  *size = st.st_size;
  return fd;
}

// All or nothing: short reads are continued, and reaching the end of the file before `length`
// bytes is a failure.
bool read_at(int fd, qint64 offset, qint64 length, QByteArray& out) {
  out.resize(length);
  qint64 done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, out.data() + done, static_cast<size_t>(length - done),
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

// For offset 10000 this hashes the text "10000", bytes 0–4095 and bytes 5904–9999, so the cost
// stays the same however long the journal grows. Up to offset 4096 both reads cover the same
// bytes. Bytes past the offset play no part, so appending to the journal keeps an index valid.
QByteArray digest(int fd, qint64 size, qint64 offset) {
  if (offset < 0 || offset > size) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArray::number(offset));
  QByteArray bytes;
  if (!read_at(fd, 0, std::min(kCheckBytes, offset), bytes)) return {};
  hash.addData(bytes);
  const qint64 from = std::max<qint64>(0, offset - kCheckBytes);
  if (!read_at(fd, from, offset - from, bytes)) return {};
  hash.addData(bytes);
  return hash.result().toHex();
}

QString index_path(const QString& folder) {
  return QDir(folder).filePath(kJournalIndexFileName);
}

// A part's own digest: its name, offset, check of the journal and state, the
// state as this program writes it. It is taken of the state as read back (not
// of the file's bytes), so what is checked is what a read carries on from.
QByteArray part_digest(const char* name, qint64 offset, const QByteArray& check,
                       const Json& state) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView(name));
  hash.addData(QByteArrayView("\n"));
  hash.addData(QByteArray::number(offset));
  hash.addData(QByteArrayView("\n"));
  hash.addData(check);
  hash.addData(QByteArrayView("\n"));
  const std::string text = state.dump(-1, ' ', false, Json::error_handler_t::replace);
  hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return hash.result().toHex();
}

std::optional<IndexPart> part_from_json(const QString& folder, const Json& j, const char* name) {
  const Json* part = member(j, name, Json::value_t::object);
  if (!part) return std::nullopt;
  const Json* state = member(*part, "state", Json::value_t::object);
  const qint64 offset = num(*part, "offset", -1);
  const QByteArray check = str(*part, "check").toLatin1();
  const QByteArray digest = str(*part, "digest").toLatin1();
  if (!state || offset < 0 || check.isEmpty() || digest.isEmpty()) return std::nullopt;
  // Edited since it was written (a task taken out or made up, a field
  // changed): the journal, not the index, says what is open.
  if (part_digest(name, offset, check, *state) != digest) return std::nullopt;
  if (journal_check(folder, offset) != check) return std::nullopt;
  return IndexPart{offset, *state};
}

}  // namespace

QByteArray journal_check(const QString& folder, qint64 offset) {
  qint64 size = 0;
  const int fd = open_regular(QDir(folder).filePath(kJournalFileName), &size);
  if (fd < 0) return {};
  const QByteArray out = digest(fd, size, offset);
  ::close(fd);
  return out;
}

QByteArray file_tail_check(const QString& path) {
  qint64 size = 0;
  const int fd = open_regular(path, &size);
  if (fd < 0) return {};
  // With the size as offset, any growth of the file changes the digest, unlike journal_check().
  const QByteArray out = digest(fd, size, size);
  ::close(fd);
  return out;
}

// Blocks until another holder lets go. An flock belongs to the open file, so a second JournalLock
// on the same journal would wait for the first even within one thread; a caller already holding
// one must pass it to save_journal_index() as `held`.
JournalLock::JournalLock(const QString& folder) {
  qint64 size = 0;
  fd_ = open_regular(QDir(folder).filePath(kJournalFileName), &size);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks: carry on unlocked, as before there was an index.
    break;
  }
}

JournalLock::~JournalLock() {
  if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

JournalIndex load_journal_index(const QString& folder) {
  JournalIndex index;
  qint64 size = 0;
  const int fd = open_regular(index_path(folder), &size);
  if (fd < 0) return index;
  QByteArray bytes;
  // The size is tested first, so an oversized file is never read into memory.
  const bool read = size <= kMaxIndexBytes && read_at(fd, 0, size, bytes);
  ::close(fd);
  if (!read) return index;
  const std::optional<Json> parsed =
      try_parse_json(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!parsed || num(*parsed, "version") != 1) return index;
  index.reader = part_from_json(folder, *parsed, "reader");
  index.csv = part_from_json(folder, *parsed, "csv");
  return index;
}

void save_journal_index(const QString& folder, const std::optional<IndexPart>& reader,
                        const std::optional<IndexPart>& csv, const JournalLock* held) {
  try {
    std::optional<JournalLock> lock;
    if (!held) lock.emplace(folder);
    JournalIndex index = load_journal_index(folder);
    if (reader && (!index.reader || reader->offset >= index.reader->offset)) index.reader = reader;
    if (csv) index.csv = csv;
    Json out = {{"version", 1}};
    auto put = [&](const char* name, const std::optional<IndexPart>& part) {
      if (!part) return;
      const QByteArray check = journal_check(folder, part->offset);
      if (check.isEmpty()) return;
      out[name] = {{"offset", part->offset},
                   {"check", check.toStdString()},
                   {"digest", part_digest(name, part->offset, check, part->state).toStdString()},
                   {"state", part->state}};
    };
    put("reader", index.reader);
    put("csv", index.csv);
    const std::string text = out.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (static_cast<qint64>(text.size()) > kMaxIndexBytes) return;
    const QString path = index_path(folder);
    ResultFile file(folder);
    file.write(text.data(), text.size(), path);
    file.commit(path);
  } catch (const std::exception&) {
    // A folder that cannot take the index reads its journal whole, as it did.
  }
}

}  // namespace lumitrel
