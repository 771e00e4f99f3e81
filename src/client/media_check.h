// Whether a result file is whole and of its kind: a transfer cut off
// without a declared length looks complete to the network layer, and a
// link may answer a page or an error text with a success, so the file's own
// structure has the last word.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace lumitrel {

// Reads `size` bytes at `offset` into `out`; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, char* out, std::size_t size)>;

// What a result must be: an image (JPEG, PNG or WebP) or a video (MP4 or
// MOV with a video track).
enum class ResultKind { Image, Video };
enum class MediaVerdict {
  Whole,     // a file of the kind, complete
  Cut,       // of the kind, but it ends early
  NotMedia,  // not of the kind at all: a page, an error text, other bytes
};
// Judged by the file's own structure: a JPEG's segments up to its frame
// header and scan, and its end marker; a PNG's chunks with their checksums,
// its header, data and end; a WebP's RIFF size and image header; an MP4's
// top-level boxes and a movie with a track whose handler is video.
MediaVerdict result_verdict(const ReadAt& read, std::uint64_t file_size, ResultKind kind);

// Whether ffprobe finds a video stream in the local file at `path`;
// nothing when ffprobe is not installed or could not tell (it did not
// start, or ran past `seconds`).
std::optional<bool> ffprobe_finds_video(const QString& path, int seconds = 30);

}  // namespace lumitrel
