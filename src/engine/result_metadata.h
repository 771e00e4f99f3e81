// What made a result, written into the result itself so that other programs
// see it: XMP in JPEG, PNG and WebP (dc:description = the prompt, the rest in
// a namespace of this program's own), tags in MP4 (a stream copy by ffmpeg).
#pragma once

#include <QString>
#include <atomic>
#include <optional>

namespace lumitrel {

// The XMP namespace of the fields other than the prompt.
inline const QString kXmpNamespace = QStringLiteral("http://ns.lumitrel.app/xmp/1.0/");
inline const QString kXmpPrefix = QStringLiteral("lumitrel");

struct ResultRecord {
  QString prompt, negative_prompt, model, mode, size, source, run_id;
  std::optional<qint64> seed;
};

// Writes `record` into the file at `path` in place (a result not yet under
// its final name). Empty on success; otherwise why not, and the file is as
// it was. `cancel`, when set, ends an ffmpeg run early. Any thread.
QString write_result_metadata(const QString& path, const ResultRecord& record,
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace lumitrel
