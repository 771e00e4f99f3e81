// What a story's join needs of a clip, read from the MP4 or QuickTime movie's
// own boxes instead of asking ffprobe: its length, its picture (codec, size,
// pixel format, frame rate) and its sound (codec, rate, channels). Only what
// the boxes tell for certain is given, in ffprobe's own words; anything
// else (another codec, a rate that varies, a fragmented movie, boxes that do
// not add up) gives nothing, and the caller asks ffprobe.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "client/media_check.h"

namespace lumitrel {

struct Mp4Facts {
  double seconds = 0;  // the movie's length
  // The first video track: "h264", 1280, 720, "yuv420p", "24/1".
  QString video_codec, pix_fmt, rate;
  int width = 0, height = 0;
  // The first sound track, if any: "aac", 48000, 2.
  bool has_audio = false;
  QString audio_codec;
  int sample_rate = 0, channels = 0;
};

std::optional<Mp4Facts> mp4_facts(const ReadAt& read, std::uint64_t file_size);

// The same, of the regular file at `path`.
std::optional<Mp4Facts> mp4_facts_of_file(const QString& path);

}  // namespace lumitrel
