/*
 * Gathers downloaded bytes in a randomly named temporary file, checks that they form a whole
 * picture or video, and gives them their final name by rename. The calls run in one order: the
 * constructor opens the descriptor, write appends, check_complete reads back through the same
 * descriptor, and commit closes it, so neither of the others may follow commit. Until commit has
 * renamed the file, the destructor removes it, which also covers an exception on the way.
 * remove_stale_temporaries sweeps up files whose destructor never ran.
 */
#include "client/result_file.h"
#include "catalogue/tx.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "client/ark_error.h"
#include "client/media_check.h"

namespace lumitrel {

namespace {

// A folder ending in either slash gets no second one: "/tmp/" and "/tmp" both give "/tmp/x".
QString join(const QString& dir, const QString& name) {
  if (dir.endsWith(u'/') || dir.endsWith(u'\\')) return dir + name;
  return dir + u'/' + name;
}

// The error number comes in as an argument because building the message may itself change errno.
[[noreturn]] void fail(const QString& path, int error_number) {
  throw ArkError(tx("无法写入文件：%1（%2）").arg(path, io_failure_reason(error_number)),
                 ErrorKind::Io);
}

// Both parts must match the name pattern in ResultFile's constructor, or leftovers are no longer
// recognised.
constexpr std::string_view kTempHead = ".download-", kTempTail = ".part";

// ".download-" sixteen lowercase hex digits ".part", as the constructor names them.
bool temporary_name(std::string_view name) {
  // The length must be exactly 10 + 16 + 5 = 31, which keeps head and tail from overlapping and
  // the substr below in range.
  if (name.size() != kTempHead.size() + 16 + kTempTail.size() || !name.starts_with(kTempHead) ||
      !name.ends_with(kTempTail))
    return false;
  for (const char c : name.substr(kTempHead.size(), 16)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

// Names are examined and removed relative to the opened folder, so a path renamed meanwhile cannot
// redirect the work. A folder that cannot be opened, or is itself a link, yields 0.
int remove_stale_temporaries(const QString& dir, qint64 min_age_seconds) {
  const int dfd =
      ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dfd < 0) return 0;
  // On success the stream owns dfd and closedir closes it; only the failed branch closes it by
  // hand.
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return 0;
  }
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  // A folder of a million results is read once, names compared without a stat.
  while (const dirent* e = ::readdir(d)) {
    if (!temporary_name(e->d_name)) continue;
    struct stat st {};
    // A file that vanished since readdir fails here and is passed over.
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // Written to within the hour: a download of another run, still going.
    if (now - st.st_mtime < min_age_seconds) continue;
    if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

QString io_failure_reason(int error_number) {
  switch (error_number) {
    case ENOSPC:
      return tx("磁盘空间不足");
#ifdef EDQUOT
    // Not every platform defines EDQUOT, hence the guard.
    case EDQUOT:
      return tx("超出磁盘配额");
#endif
    case EACCES:
    case EPERM:
      return tx("没有写入权限");
    case EROFS:
      return tx("磁盘为只读");
    case EFBIG:
      return tx("文件超过系统允许的大小");
    case ENAMETOOLONG:
      return tx("文件名过长");
    case ENOENT:
    case ENOTDIR:
      return tx("文件夹不存在");
    case EISDIR:
      return tx("同名文件夹已存在");
    case EIO:
      return tx("磁盘读写错误");
    case ELOOP:
      return tx("路径是链接或链接层级过多");
    case EMFILE:
    case ENFILE:
      return tx("打开的文件过多");
    default:
      return tx("系统错误 %1：%2")
          .arg(QString::number(error_number), QString::fromLocal8Bit(std::strerror(error_number)));
  }
}

ResultFile::ResultFile(const QString& dir) {
  // Only a name already taken leads to another try; any other error throws at once. Nothing has
  // been created when this throws, so the destructor not running leaves no file behind.
  for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
    // Padding keeps the name recognisable to temporary_name: the value 255 becomes
    // ".download-00000000000000ff.part".
    const QString name =
        QStringLiteral(".download-%1.part")
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    temp_path_ = join(dir, name);
    // O_EXCL with O_NOFOLLOW: a name someone placed in the folder is never written through.
    fd_ = ::open(QFile::encodeName(temp_path_).constData(),
                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EEXIST) fail(temp_path_, errno);
  }
  if (fd_ < 0) fail(temp_path_, EEXIST);
}

ResultFile::~ResultFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(QFile::encodeName(temp_path_).constData());
}

void ResultFile::write(const char* data, size_t size, const QString& final_path) {
  // The system may take fewer bytes than offered: if 4096 of 10000 go out, the next round offers
  // the remaining 5904. An interrupted call is repeated with nothing advanced.
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(final_path, errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void ResultFile::check_complete(ResultKind kind) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(temp_path_, errno);
  // Fills the whole range or returns false, the end of the file included. pread leaves the
  // descriptor's write position where it was.
  const auto read_at = [this](std::uint64_t offset, char* out, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::pread(fd_, out, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
    return true;
  };
  switch (result_verdict(read_at, static_cast<std::uint64_t>(st.st_size), kind)) {
    case MediaVerdict::Cut:
      throw ArkError(tx("下载的文件不完整"), ErrorKind::Parse);
    case MediaVerdict::NotMedia:
      throw ArkError(tx(kNotMediaResult), ErrorKind::Parse);
    case MediaVerdict::Whole:
      break;
  }
  // Boxes that look like a movie may still hold nothing a player can read.
  if (kind == ResultKind::Video && ffprobe_finds_video(temp_path_) == false)
    throw ArkError(tx(kNotMediaResult), ErrorKind::Parse);
}

void ResultFile::commit(const QString& final_path,
                        const std::function<void(const QString&)>& finish) {
  // A temporary file is private to its owner; a result is an ordinary file.
  // (No fsync: a result can be fetched again, and syncing every video would
  // halve the download speed.)
  if (::fchmod(fd_, 0644) != 0) fail(final_path, errno);
  // A delayed write error can surface at close, so its result counts. fd_ is cleared first,
  // because the destructor must not close a number that may by then belong to another file.
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) fail(final_path, errno);
  if (finish) finish(temp_path_);
  if (std::rename(QFile::encodeName(temp_path_).constData(),
                  QFile::encodeName(final_path).constData()) != 0) {
    fail(final_path, errno);
  }
  // Set only after the rename, so a failure in any earlier step still lets the destructor delete
  // the temporary file.
  committed_ = true;
}

}  // namespace lumitrel
