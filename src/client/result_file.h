// A result written beside its final name and renamed into place only when
// complete: a broken write never looks finished, and a link placed under the
// final name is replaced, never followed out of the folder.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>

#include "client/media_check.h"

namespace lumitrel {

class ResultFile {
 public:
  // Creates a new private temporary file in `dir`; throws ArkError when it cannot.
  explicit ResultFile(const QString& dir);
  ~ResultFile();  // removes the temporary file unless committed
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // Throws ArkError "无法写入文件：{final path}（{reason}）"; the final path
  // is only a name for the message here.
  void write(const char* data, size_t size, const QString& final_path);
  // Throws ArkError "下载的文件不完整" when what was written is a file of
  // `kind` that ends early, and kNotMediaResult when it is none (an HTML
  // page, an error text): see result_verdict. A video is also read by
  // ffprobe when it is installed, and must hold a video stream there.
  void check_complete(ResultKind kind) const;
  // Closes the file, makes it an ordinary readable file and renames it to
  // `final_path`, replacing whatever stood there (a link included).
  // `finish`, when given, works on the closed file under its temporary name
  // first (metadata written into it); it must not throw.
  void commit(const QString& final_path,
              const std::function<void(const QString& temp_path)>& finish = {});
  const QString& temp_path() const { return temp_path_; }

 private:
  int fd_ = -1;
  QString temp_path_;
  bool committed_ = false;
};

// A result link that answered something else than what the mode makes.
inline const QString kNotMediaResult =
    QString::fromUtf8(QT_TRID_NOOP("结果链接返回的不是图片/视频"));

// A temporary result file untouched this long belongs to no live download
// (a download takes at most its total deadline, minutes): one a killed run
// left behind.
inline constexpr qint64 kStaleTemporarySeconds = 3600;
// Removes from `dir` the temporary files a killed run left: regular files
// named as ResultFile names them, not written for `min_age_seconds`. Links,
// folders and every other name are left alone, as are the temporaries of a
// download running now in another window or process. Returns how many went.
int remove_stale_temporaries(const QString& dir, qint64 min_age_seconds = kStaleTemporarySeconds);

// Why a file operation failed, in Chinese, from the system's error number.
QString io_failure_reason(int error_number);

}  // namespace lumitrel
