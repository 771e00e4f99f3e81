// What made a result, written into the result itself so that other programs
// see it: XMP in JPEG, PNG and WebP (dc:description = the prompt, the rest in
// a namespace of this program's own), tags in MP4 (a stream copy by ffmpeg).
#pragma once

#include <QString>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumitrel {

// The XMP namespace of the fields other than the prompt.
inline const QString kXmpNamespace = QStringLiteral("http://ns.lumitrel.app/xmp/1.0/");
inline const QString kXmpPrefix = QStringLiteral("lumitrel");

struct ResultRecord {
  QString prompt, negative_prompt, model, mode, size, source, run_id;
  QString revised_prompt;  // the service's rewrite of the prompt, when it made one
  QString prompt_template, template_values;  // a prompt filled from a template, and its values
  std::optional<qint64> seed;
};

// Writes `record` into the file at `path` in place (a result not yet under
// its final name). Empty on success; otherwise why not, and the file is as
// it was. `cancel`, when set, ends an ffmpeg run early. Any thread.
QString write_result_metadata(const QString& path, const ResultRecord& record,
                              const std::atomic<bool>* cancel = nullptr);

// The record as a JPEG segment to put into the file as it is written, from
// the file's first bytes: the offset it goes at, and how many bytes there it
// takes the place of (the file's own XMP segment, merged with the record).
// Nothing when they are no JPEG opening read to its end, or hold XMP this
// does not merge (write_result_metadata then works on the whole file).
struct JpegXmpSplice {
  size_t at = 0, replace = 0;
  std::string segment;
};
std::optional<JpegXmpSplice> jpeg_xmp_segment(std::string_view head, const ResultRecord& record);

}  // namespace lumitrel
