// A clip's facts read from its own boxes: the same as ffprobe's for the
// clips ffmpeg makes, nothing for the forms left to ffprobe, and nothing for
// boxes that do not add up.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cstring>
#include <string>

#include "client/mp4_facts.h"
#include "support/ffmpeg_tools.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// ffprobe's answer to what a join asks of a clip, in the facts' shape.
Mp4Facts ffprobe_facts(const QString& path) {
  // Runs ffprobe as a separate program, so the boxes are checked against an independent reading.
  // The order in which its JSON lists the streams decides which video and which sound are taken.
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries",
                      "format=duration:stream=codec_type,codec_name,width,height,pix_fmt,"
                      "r_frame_rate,sample_rate,channels",
                      "-of", "json", "file:" + path});
  // A timeout or a missing program is recorded here but does not stop the function: the output
  // then parses to an empty object and the facts come back with an empty video_codec, which the
  // caller checks for.
  EXPECT_TRUE(p.waitForFinished(60000));
  const QJsonObject j = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  Mp4Facts f;
  f.seconds = j["format"].toObject()["duration"].toString().toDouble();
  bool video = false;
  for (const QJsonValue& v : j["streams"].toArray()) {
    const QJsonObject s = v.toObject();
    // The first video stream and the first audio stream win; later ones of the same kind fall
    // through both branches.
    if (s["codec_type"] == "video" && !video) {
      video = true;
      f.video_codec = s["codec_name"].toString();
      f.width = s["width"].toInt();
      f.height = s["height"].toInt();
      f.pix_fmt = s["pix_fmt"].toString();
      f.rate = s["r_frame_rate"].toString();
    } else if (s["codec_type"] == "audio" && !f.has_audio) {
      f.has_audio = true;
      f.audio_codec = s["codec_name"].toString();
      f.sample_rate = s["sample_rate"].toString().toInt();
      f.channels = s["channels"].toInt();
    }
  }
  return f;
}

// Holds the string by reference, so the string must outlive the reader. A read is whole or
// refused: nothing is copied for a range that runs past the end.
ReadAt reader_of(const std::string& bytes) {
  return [&bytes](std::uint64_t offset, char* out, std::size_t size) {
    // The offset is tested first so that the subtraction cannot wrap below zero. With 10 bytes,
    // offset 8 and size 4, 10 - 8 = 2 is less than 4 and the read fails; adding offset and size
    // instead could overflow for a huge offset.
    if (offset > bytes.size() || bytes.size() - offset < size) return false;
    std::memcpy(out, bytes.data() + offset, size);
    return true;
  };
}

// The length passed on is the string's own, so a shortened string looks like a file that really
// ends there. The reader is used only during this call, while the string is alive.
std::optional<Mp4Facts> facts_of_bytes(const std::string& bytes) {
  return mp4_facts(reader_of(bytes), bytes.size());
}

struct Made {
  const char* name;
  QStringList args;  // ffmpeg's, before the output
};

TEST(Mp4FactsTest, TheBoxesTellWhatFfprobeTellsOfClipsFfmpegMakes) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast"};
  // Rates are compared as text, so the clips cover whole ones and the fraction 30000/1001. With
  // and without sound, mono and stereo, mp4 and mov, and both yuv420p and yuvj420p each take their
  // turn.
  const Made made[] = {
      {"with_sound.mp4",
       QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=24:duration=1.5", "-f",
                   "lavfi", "-i", "sine=frequency=440:duration=1.5", "-pix_fmt", "yuv420p"} +
           x264 + QStringList{"-c:a", "aac", "-movflags", "+faststart"}},
      {"silent.mp4",
       QStringList{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30000/1001:duration=1",
                   "-pix_fmt", "yuv420p"} +
           x264},
      {"full_hd_60.mp4",  // 1080 lines are coded as 1088 and cropped
       QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=60:duration=0.5", "-pix_fmt",
                   "yuv420p"} +
           x264},
      {"mono_25.mov",
       QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi",
                   "-i", "sine=frequency=300:sample_rate=44100:duration=1", "-ac", "1", "-pix_fmt",
                   "yuv420p"} +
           x264 + QStringList{"-c:a", "aac"}},
      {"full_range.mp4",
       QStringList{"-f", "lavfi", "-i", "testsrc2=size=480x270:rate=12:duration=1", "-pix_fmt",
                   "yuvj420p"} +
           x264},
      {"high_profile_sound.mp4",
       QStringList{"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15:duration=2", "-f", "lavfi",
                   "-i", "sine=frequency=500:sample_rate=22050:duration=2", "-pix_fmt", "yuv420p",
                   "-c:v", "libx264", "-profile:v", "high", "-c:a", "aac", "-ac", "2"}},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.name);
    const QString path = dir.file(m.name);
    ffmpeg(m.args + QStringList{path});
    const std::optional<Mp4Facts> boxed = mp4_facts_of_file(path);
    ASSERT_TRUE(boxed.has_value());
    const Mp4Facts probed = ffprobe_facts(path);
    // An empty codec means ffprobe itself failed, and comparing with its blank facts would blame
    // the wrong side.
    ASSERT_FALSE(probed.video_codec.isEmpty());
    // ffprobe prints the duration with six decimals, so rounding alone can put it half a millionth
    // of a second away from the exact quotient.
    EXPECT_NEAR(boxed->seconds, probed.seconds, 0.5e-6);
    EXPECT_EQ(boxed->video_codec, probed.video_codec);
    EXPECT_EQ(boxed->width, probed.width);
    EXPECT_EQ(boxed->height, probed.height);
    EXPECT_EQ(boxed->pix_fmt, probed.pix_fmt);
    EXPECT_EQ(boxed->rate, probed.rate);
    EXPECT_EQ(boxed->has_audio, probed.has_audio);
    EXPECT_EQ(boxed->audio_codec, probed.audio_codec);
    EXPECT_EQ(boxed->sample_rate, probed.sample_rate);
    EXPECT_EQ(boxed->channels, probed.channels);
  }
}

// What only a decoder or the whole file can tell is left to ffprobe.
TEST(Mp4FactsTest, FormsTheBoxesCannotTellGiveNothing) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=24:duration=1"};
  // One obstacle per clip: a video codec other than H.264, 4:4:4 colour, a movie header whose
  // sample tables are empty because the samples are described in fragments, no picture at all, and
  // sound that is not AAC.
  const Made made[] = {
      {"mpeg4.mp4", picture + QStringList{"-c:v", "mpeg4"}},
      {"yuv444.mp4", picture + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv444p"}},
      {"fragmented.mp4",
       picture + QStringList{"-c:v", "libx264", "-movflags", "frag_keyframe+empty_moov"}},
      {"sound_only.m4a",
       QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-c:a", "aac"}},
      {"mp3_sound.mp4", picture + QStringList{"-f", "lavfi", "-i", "sine=duration=1", "-c:v",
                                              "libx264", "-c:a", "libmp3lame"}},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.name);
    const QString path = dir.file(m.name);
    ffmpeg(m.args + QStringList{path});
    EXPECT_FALSE(mp4_facts_of_file(path).has_value());
  }
  // Paths that hold no clip, a text file, a directory and a missing file, must also give an empty
  // result; an exception would fail the test.
  TempDir::write(dir.file("text.mp4"), "not a video\n");
  EXPECT_FALSE(mp4_facts_of_file(dir.file("text.mp4")).has_value());
  EXPECT_FALSE(mp4_facts_of_file(dir.path()).has_value());
  EXPECT_FALSE(mp4_facts_of_file(dir.file("absent.mp4")).has_value());
}

// Builds a box as its big-endian 32-bit size, its type and its body. The size counts the 8 header
// bytes too, so box("ftyp", "isom") is 12 bytes long and starts with 0, 0, 0, 12. The type must
// have exactly four characters or the size would be wrong.
std::string box(const char* type, const std::string& body) {
  const std::uint32_t size = static_cast<std::uint32_t>(body.size() + 8);
  std::string out{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                  static_cast<char>(size >> 8), static_cast<char>(size)};
  return out + type + body;
}

// The first box of `type` at or after `from` in `bytes`: where its size stands.
std::size_t find_box(const std::string& bytes, const char* type, std::size_t from = 0) {
  // This searches the raw bytes, not the box tree, so the same four letters in media data would
  // match as well; +faststart puts the movie header ahead of that data. The size stands 4 bytes
  // before the type, hence the test for at < 4.
  const std::size_t at = bytes.find(type, from);
  return at == std::string::npos || at < 4 ? std::string::npos : at - 4;
}

// Overwrites four bytes in place, big-endian as boxes store them, so nothing after them moves. The
// caller must pass a position with four bytes left.
void put32(std::string& bytes, std::size_t at, std::uint32_t v) {
  bytes[at] = static_cast<char>(v >> 24);
  bytes[at + 1] = static_cast<char>(v >> 16);
  bytes[at + 2] = static_cast<char>(v >> 8);
  bytes[at + 3] = static_cast<char>(v);
}

TEST(Mp4FactsTest, BoxesThatDoNotAddUpAreRefused) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const QString path = dir.file("clip.mp4");
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=24:duration=1", "-f", "lavfi", "-i",
          "sine=duration=1", "-c:v", "libx264", "-c:a", "aac", "-movflags", "+faststart", path});
  const QByteArray file = TempDir::read(path);
  const std::string whole(file.constData(), static_cast<std::size_t>(file.size()));
  // The untouched clip has to be accepted first, or the refusals below would prove nothing about
  // the damage done.
  ASSERT_TRUE(facts_of_bytes(whole).has_value());
  const std::size_t moov = find_box(whole, "moov");
  const std::size_t trak = find_box(whole, "trak");
  const std::size_t stsd = find_box(whole, "stsd");
  const std::size_t avcc = find_box(whole, "avcC");
  ASSERT_NE(moov, std::string::npos);
  ASSERT_NE(avcc, std::string::npos);

  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t size;
  };
  // A size below 8 cannot even cover the header; 0 and 1 are special in the format, meaning "to
  // the end" and "a 64-bit size follows". With size 1 the first child's header would be read as
  // that long size. The movie given the whole file's length starts after ftyp, so it ends past the
  // file by just that distance.
  const Case cases[] = {
      {"a track of size 0 inside the movie", trak, 0},
      {"a track of size 3", trak, 3},
      {"a track past the movie's end", trak, 0x7FFFFFF0},
      {"the movie past the file's end", moov, static_cast<std::uint32_t>(whole.size())},
      {"the sample description past its table", stsd, 0x00FFFFFF},
      {"the H.264 configuration past its entry", avcc, 0x00FFFFFF},
      {"the movie of size 1 without its 64-bit size", moov, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps the damage to a single size field.
    std::string bytes = whole;
    put32(bytes, c.at, c.size);
    EXPECT_FALSE(facts_of_bytes(bytes).has_value());
  }
  // Cut short anywhere in the movie's header.
  for (std::size_t cut : {std::size_t{4}, moov + 6, moov + 100, trak + 200, avcc + 12}) {
    // The cuts fall inside the first box's size and type, in the middle of the word moov, twice
    // deeper in the header, and four bytes into the avcC body.
    SCOPED_TRACE(cut);
    EXPECT_FALSE(facts_of_bytes(whole.substr(0, cut)).has_value());
  }
  // A sequence header cut inside: its bits run out before the picture's size.
  {
    std::string bytes = whole;
    // After avcC's 8-byte header come six bytes of version, profile, level and counts, then the
    // 16-bit length of the first sequence header. Setting it to 4 leaves only the unit's type
    // byte, profile, constraints and level, with no bits for the fields that follow.
    const std::size_t sps_length = avcc + 8 + 6;
    bytes[sps_length] = 0;
    bytes[sps_length + 1] = 4;
    EXPECT_FALSE(facts_of_bytes(bytes).has_value());
  }
  // Boxes nested far deeper than any movie's, and a movie of a million empty boxes.
  std::string deep = box("mdhd", std::string(24, '\0'));
  // The last round, i = 19999, makes the outermost box a trak, as a movie would have it. Each
  // round adds 8 bytes, so 160 kB are enough for 20000 levels, where a walk that recurses without
  // a limit could exhaust the stack.
  for (int i = 0; i < 20000; ++i) deep = box(i % 2 ? "trak" : "mdia", deep);
  EXPECT_FALSE(facts_of_bytes(box("ftyp", "isom") + box("moov", deep)).has_value());
  std::string many;
  for (int i = 0; i < 1000000; ++i) many += box("free", "");
  EXPECT_FALSE(facts_of_bytes(box("moov", many)).has_value());
  // A file of a million top-level boxes before any movie.
  EXPECT_FALSE(facts_of_bytes(many + whole).has_value());
}

}  // namespace
