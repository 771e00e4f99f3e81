// What made a result, written into the result: read back by the tools other
// programs use (exiv2 for XMP, ffprobe for MP4 tags), and a file that cannot
// take it left as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <functional>
#include <map>

#include "engine/records/result_metadata.h"
#include "support/media_bytes.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// Returns standard output alone, so what the tool prints on its error stream is not in the result.
// A tool that does not start or runs past 30 s is recorded as a failure, but the caller goes on
// with whatever text came. EXPECT is used because ASSERT cannot return from a function that yields
// a value.
QString run_tool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  EXPECT_TRUE(p.waitForFinished(30000)) << tool;
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The tests compare against these same values written out as literals, so a change here must be
// made in them too. Each call builds a fresh record, which lets a test alter single fields of its
// own copy.
ResultRecord record() {
  ResultRecord r;
  // Text that XML and a tag must carry as it is: quotes, angle brackets, a
  // line break, an ampersand and Chinese.
  r.prompt = QStringLiteral("一只\"猫\" <坐在> 窗台 & 看雨\n第二行");
  r.negative_prompt = QStringLiteral("模糊");
  r.model = QStringLiteral("doubao-seedream-4-5-251128");
  r.mode = QStringLiteral("图片生成");
  r.size = QStringLiteral("2048x2048");
  r.source = QStringLiteral("https://example.com/a.png");
  r.run_id = QStringLiteral("20261216-101010-abcd");
  // The one number in the record; both the XMP and the MP4 tags are expected to give it back as
  // the text "929154148".
  r.seed = 929154148;
  return r;
}

}  // namespace

TEST(ResultMetadata, ImagesCarryTheirRecordInXmp) {
  if (QStandardPaths::findExecutable("exiv2").isEmpty()) GTEST_SKIP() << "exiv2 is not installed";
  TempDir dir;
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  for (const char* format : {"JPG", "PNG", "WEBP"}) {
    SCOPED_TRACE(format);
    const QString path = dir.file(QStringLiteral("r.") + QString::fromLatin1(format).toLower());
    ASSERT_TRUE(img.save(path, format));
    // An empty string means the record was written; a refusal comes back as a non-empty text,
    // which the test of unfit files relies on.
    EXPECT_EQ(write_result_metadata(path, record()), QString());
    const QString xmp = run_tool("exiv2", {"-px", path});
    // The prompt is looked for apart from the other fields: it is stored as a language
    // alternative, and its line break makes exiv2 print it over two lines, which the row pattern
    // below could not catch.
    EXPECT_TRUE(xmp.contains(
        QStringLiteral("LangAlt     1  lang=\"x-default\" 一只\"猫\" <坐在> 窗台 & 看雨\n第二行")))
        << xmp;
    // "key  type  bytes  value", one a line.
    std::map<QString, QString> fields;
    // Group 1 is the key and group 2 the value. "Xmp.lumitrel.seed  XmpText  9  929154148" gives
    // "Xmp.lumitrel.seed" and "929154148"; the 9 is matched but not kept.
    const QRegularExpression row(
        QStringLiteral("^(Xmp\\.lumitrel\\.\\w+)\\s+XmpText\\s+\\d+\\s+(.*)$"));
    for (const QString& line : xmp.split(u'\n')) {
      // Rows of other kinds simply do not match, among them the prompt's LangAlt row and its
      // second line, so the map holds only the record's own fields.
      if (const auto m = row.match(line); m.hasMatch()) fields[m.captured(1)] = m.captured(2);
    }
    // Whole maps are compared, so an unexpected extra field fails the test just as a missing one
    // does. A field added to the record's XMP has to be added here.
    const std::map<QString, QString> want = {{"Xmp.lumitrel.negativePrompt", "模糊"},
                                             {"Xmp.lumitrel.seed", "929154148"},
                                             {"Xmp.lumitrel.model", "doubao-seedream-4-5-251128"},
                                             {"Xmp.lumitrel.mode", "图片生成"},
                                             {"Xmp.lumitrel.size", "2048x2048"},
                                             {"Xmp.lumitrel.source", "https://example.com/a.png"},
                                             {"Xmp.lumitrel.runId", "20261216-101010-abcd"}};
    EXPECT_EQ(fields, want) << xmp;
    QImage back;
    EXPECT_TRUE(back.load(path)) << "still an image";
    EXPECT_EQ(back.size(), img.size());
  }
}

TEST(ResultMetadata, AVideoCarriesItsRecordInItsTags) {
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffmpeg.isEmpty() || ffprobe.isEmpty()) GTEST_SKIP() << "ffmpeg is not installed";
  TempDir dir;
  const QString path = dir.file("v.mp4");
  // One second at 12 frames a second makes 12 frames, the number the last check of this test
  // counts again.
  run_tool(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=duration=1:size=160x90:rate=12",
                    "-pix_fmt", "yuv420p", path});
  // run_tool does not look at the exit code, so this is what shows that ffmpeg made a video. A
  // file that does not exist has size 0 here.
  ASSERT_GT(QFileInfo(path).size(), 0);
  ResultRecord r = record();
  r.mode = QStringLiteral("视频生成");
  r.size = QStringLiteral("720p 16:9 5s");
  EXPECT_EQ(write_result_metadata(path, r), QString());
  // ffprobe answers in JSON, so the raw strings below hold JSON's escapes: \" and \n stand there
  // as two characters each. Matching them shows that the tag itself holds a real quote and a real
  // line break.
  const QString tags =
      run_tool(ffprobe, {"-v", "error", "-show_entries", "format_tags", "-of", "json", path});
  for (const QString& want :
       {QStringLiteral(R"("description": "一只\"猫\" <坐在> 窗台 & 看雨\n第二行")"),
        QStringLiteral(R"("lumitrel_seed": "929154148")"),
        QStringLiteral(R"("lumitrel_model": "doubao-seedream-4-5-251128")"),
        QStringLiteral(R"("lumitrel_size": "720p 16:9 5s")"),
        QStringLiteral(R"("lumitrel_run_id": "20261216-101010-abcd")")}) {
    EXPECT_TRUE(tags.contains(want)) << want << "\n" << tags;
  }
  // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"v.mp4"})
      << "nothing left beside it";
  // The mask leaves only the read bit for others, so the remaining permissions do not matter.
  // Replacing the video with a temporary file readable by its owner alone would lose this bit.
  EXPECT_EQ(QFileInfo(path).permissions() & QFile::ReadOther, QFile::ReadOther)
      << "still a result others can read";
  // With -count_frames ffprobe reads the stream through and counts, rather than trusting a number
  // in the header. The video has one stream, so the output is a single number and a line end,
  // which trimmed() removes.
  const QString streams = run_tool(ffprobe, {"-v", "error", "-count_frames", "-show_entries",
                                             "stream=nb_read_frames", "-of", "csv=p=0", path});
  EXPECT_EQ(streams.trimmed(), "12") << "the picture copied whole";
}

// Files that cannot take metadata are left byte for byte as the service sent them.
TEST(ResultMetadata, WhatCannotTakeItIsLeftAsItWas) {
  TempDir dir;
  // Lengths are given because the bytes contain zeros, at which a plain C string would end. The
  // MP4 is a 24-byte ftyp box (0x18) and a 19-byte mdat box (0x13), 43 in all. Its literal is
  // split after \x18 because the f of "ftyp" would otherwise be read as another hex digit.
  const std::vector<std::pair<QString, QByteArray>> files = {
      {"a GIF", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)},
      {"an MP4 of boxes but no movie", QByteArray("\0\0\0\x18"
                                                  "ftypmp42\0\0\0\0mp42isom"
                                                  "\0\0\0\x13"
                                                  "mdat"
                                                  "video-bytes",
                                                  43)},
      {"a JPEG cut after its header", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what.toStdString());
    // The name has no suffix, so nothing but the content tells what kind of file it is.
    const QString path = dir.file("f");
    TempDir::write(path, bytes);
    EXPECT_FALSE(write_result_metadata(path, record()).isEmpty());
    EXPECT_EQ(TempDir::read(path), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f"});
  }
}

namespace {

// A PNG chunk with its length and CRC, as the format lays it out.
QByteArray png_chunk(const QByteArray& type, const QByteArray& data) {
  // The length counts the data only, while the CRC covers type and data but not the length. A
  // chunk is therefore 12 bytes longer than its data.
  QByteArray out;
  const auto len = static_cast<quint32>(data.size());
  // Most significant byte first; each cast keeps the low eight bits. A length of 300 (0x12C)
  // becomes 00 00 01 2C.
  out.append(static_cast<char>(len >> 24)).append(static_cast<char>(len >> 16));
  out.append(static_cast<char>(len >> 8)).append(static_cast<char>(len));
  const QByteArray body = type + data;
  // The CRC-32 that PNG uses, worked out bit by bit without a table: the register starts with all
  // bits set, takes each byte at its low end, and is inverted after the last one.
  quint32 c = 0xFFFFFFFFu;
  for (char ch : body) {
    c ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  c ^= 0xFFFFFFFFu;
  out += body;
  out.append(static_cast<char>(c >> 24)).append(static_cast<char>(c >> 16));
  out.append(static_cast<char>(c >> 8)).append(static_cast<char>(c));
  return out;
}

}  // namespace

// A result that comes with XMP of its own (a service's label, another tool's
// fields) keeps it: the record joins it in the one packet, never a second
// packet beside it; and a result without keeps its picture, whatever opens it
// (an Exif segment first, the XMP chunk only after the image data).
TEST(ResultMetadata, XmpAlreadyThereIsKeptAndNeverDoubled) {
  if (QStandardPaths::findExecutable("exiv2").isEmpty()) GTEST_SKIP() << "exiv2 is not installed";
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(Qt::darkMagenta);
  // One starting file: the picture is saved in the given format, prepare then changes that file in
  // place, and only after that is the record written. A null kept leaves out the check for an
  // earlier field.
  struct Case {
    const char* name;
    const char* format;
    std::function<void(const QString&)> prepare;
    const char* kept;  // a field that was there before, or none
  };
  auto exiv2_set = [](const char* command) {
    // The pointer is captured by value because the returned function runs after exiv2_set has
    // ended. It points to a string literal, which lives as long as the program.
    return [command](const QString& path) {
      run_tool("exiv2", {"-M", QString::fromUtf8(command), path});
    };
  };
  const QByteArray packet =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
      "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Late\"/>"
      "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  const std::vector<Case> cases = {
      {"JPEG with XMP", "JPG", exiv2_set("set Xmp.xmp.CreatorTool ServiceX"), "ServiceX"},
      {"PNG with XMP", "PNG", exiv2_set("set Xmp.xmp.CreatorTool ServiceY"), "ServiceY"},
      {"PNG with XMP after the image data", "PNG",
       [&](const QString& path) {
         QByteArray bytes = TempDir::read(path);
         // The closing IEND chunk has no data and so takes exactly 12 bytes. Inserting in front of
         // it puts the XMP behind the image data and keeps IEND last.
         const qsizetype iend = bytes.size() - 12;
         // The five zeros end the keyword, mark the text as uncompressed (flag and method), and
         // leave the language tag and the translated keyword empty.
         bytes.insert(iend, png_chunk("iTXt", QByteArray("XML:com.adobe.xmp") +
                                                  QByteArray(5, '\0') + packet));
         TempDir::write(path, bytes);
       },
       "Late"},
      {"JPEG with Exif and no XMP", "JPG", exiv2_set("set Exif.Image.Make CameraZ"), nullptr},
      {"plain PNG", "PNG", [](const QString&) {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory for each case, so that the file count at the end sees only this case's file.
    TempDir own;
    const QString path = own.file(QStringLiteral("k.") + QString::fromLatin1(c.format).toLower());
    ASSERT_TRUE(img.save(path, c.format));
    c.prepare(path);
    // Picture and bytes are taken after prepare, so the comparisons below measure only what
    // write_result_metadata changes.
    const QImage before(path);
    const QByteArray old_bytes = TempDir::read(path);
    EXPECT_EQ(write_result_metadata(path, record()), QString());
    const QByteArray bytes = TempDir::read(path);
    if (QByteArray(c.format) == "JPG") {
      // The packet's segment is replaced; the image data after it is copied as it was.
      const QByteArray scan = old_bytes.mid(old_bytes.indexOf("\xFF\xDA"));
      EXPECT_TRUE(bytes.endsWith(scan));
    }
    EXPECT_EQ(bytes.count("<x:xmpmeta"), 1) << "one packet";
    const QString xmp = run_tool("exiv2", {"-px", path});
    EXPECT_TRUE(xmp.contains(QStringLiteral("Xmp.lumitrel.seed"))) << xmp;
    EXPECT_TRUE(xmp.contains(QStringLiteral("看雨"))) << xmp;
    if (c.kept) {
      EXPECT_TRUE(xmp.contains(QString::fromUtf8(c.kept))) << xmp;
    }
    if (QString(c.name).contains("Exif")) {
      EXPECT_TRUE(run_tool("exiv2", {"-pa", path}).contains("CameraZ"));
    }
    EXPECT_EQ(QImage(path), before) << "the picture is untouched";
    EXPECT_EQ(QDir(own.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "nothing left beside it";
  }
}

// A packet that already holds what the record sets (a description, the
// record of an earlier write) or speaks of another subject ends with the
// record's values, each once, and keeps the rest.
TEST(ResultMetadata, APacketThatHoldsTheRecordsFieldsTakesTheNewValuesOnce) {
  if (QStandardPaths::findExecutable("exiv2").isEmpty()) GTEST_SKIP() << "exiv2 is not installed";
  QImage img(64, 48, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  // Both arguments are pasted in without escaping, so they must already be valid XML. The
  // CreatorTool value "Kept" is the field that has to survive both writes.
  auto packet = [](const QByteArray& about, const QByteArray& fields) {
    return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
           "xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"" +
           about +
           "\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:CreatorTool=\"Kept\">" +
           fields + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  };
  const QByteArray old_description =
      "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Old words</rdf:li></rdf:Alt>"
      "</dc:description>";
  // The comment case holds the text of a closing tag that closes nothing: a merge that took the
  // first "</rdf:RDF>" it found would put the record inside the comment.
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"a description already", packet("", old_description)},
      {"another subject", packet("uuid:faf5bdd5-ba3d-11da-ad31-d33d75182f1b", "")},
      {"a comment", packet("", "<!-- </rdf:RDF> -->")},
  };
  for (const auto& [what, xmp_packet] : cases) {
    SCOPED_TRACE(what);
    for (const char* format : {"PNG", "JPG"}) {
      SCOPED_TRACE(format);
      TempDir own;
      const QString path = own.file(QStringLiteral("k.") + QString::fromLatin1(format).toLower());
      ASSERT_TRUE(img.save(path, format));
      QByteArray bytes = TempDir::read(path);
      if (QByteArray(format) == "PNG") {
        // 33 is the 8-byte signature plus the 25-byte IHDR chunk (13 bytes of data and 12 around
        // them), so the packet comes directly after the header, which must stay the first chunk.
        bytes.insert(33, png_chunk("iTXt", QByteArray("XML:com.adobe.xmp") + QByteArray(5, '\0') +
                                               xmp_packet));
      } else {
        // The 29 bytes are the 28 characters of the identifier and the zero that ends it; the
        // explicit length keeps that zero.
        const QByteArray body = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + xmp_packet;
        // A segment's length counts its own two bytes but not the marker, hence the 2. It has 16
        // bits, so a body may have at most 65533 bytes; these packets are far smaller.
        const auto length = static_cast<quint16>(body.size() + 2);
        // Offset 2 is just behind the start-of-image marker, ahead of the segments the encoder
        // wrote.
        bytes.insert(2, QByteArray("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                            static_cast<char>(length & 0xFF) + body);
      }
      TempDir::write(path, bytes);
      const QImage before(path);
      // Two null images compare equal, so without this check a file that cannot be decoded could
      // pass the picture comparison at the end.
      ASSERT_FALSE(before.isNull());
      EXPECT_EQ(write_result_metadata(path, record()), QString());
      // The first write meets the foreign packet, the second meets the record of the first. Seed
      // and prompt differ between them, so a value left over from the earlier write can be told
      // from the new one.
      ResultRecord second = record();
      second.seed = 77;
      second.prompt = QStringLiteral("第二次");
      EXPECT_EQ(write_result_metadata(path, second), QString());
      const QByteArray now = TempDir::read(path);
      EXPECT_EQ(now.count("<x:xmpmeta"), 1) << "one packet";
      const QString xmp = run_tool("exiv2", {"-px", path});
      EXPECT_TRUE(xmp.contains(QStringLiteral("Kept"))) << xmp;
      EXPECT_TRUE(xmp.contains(QStringLiteral("第二次"))) << xmp;
      EXPECT_FALSE(xmp.contains(QStringLiteral("Old words"))) << xmp;
      EXPECT_FALSE(xmp.contains(QStringLiteral("看雨"))) << xmp;
      EXPECT_EQ(xmp.count(QStringLiteral("Xmp.lumitrel.seed")), 1) << xmp;
      // The word boundary after 77 keeps a longer number such as 770 from matching.
      EXPECT_TRUE(xmp.contains(
          QRegularExpression(QStringLiteral("Xmp\\.lumitrel\\.seed\\s+XmpText\\s+\\d+\\s+77\\b"))))
          << xmp;
      EXPECT_EQ(QImage(path), before) << "the picture is untouched";
    }
  }
}

// A JPEG takes its record as it is downloaded: the segment goes in as the
// first piece is written, and the file reads back as whole as one written
// after. One with XMP of its own gets the record merged into that packet.
TEST(ResultMetadata, AJpegTakesItsRecordAsItIsWritten) {
  if (QStandardPaths::findExecutable("exiv2").isEmpty()) GTEST_SKIP() << "exiv2 is not installed";
  TempDir dir;
  QImage img(320, 200, QImage::Format_RGB32);
  img.fill(Qt::darkYellow);
  const QString plain = dir.file("plain.jpg");
  ASSERT_TRUE(img.save(plain, "JPG"));
  const QByteArray bytes = TempDir::read(plain);
  // The view does not own its bytes, so bytes has to stay alive and unchanged while it is used.
  // The insertion below works on a copy.
  const std::string_view head(bytes.constData(), static_cast<size_t>(bytes.size()));
  const auto splice = jpeg_xmp_segment(head, record());
  ASSERT_TRUE(splice);
  QByteArray spliced = bytes;
  // Nothing is to be taken out: the file has no XMP yet, so the segment is purely inserted at
  // splice->at, an offset into the bytes that were passed in.
  EXPECT_EQ(splice->replace, 0u);
  spliced.insert(static_cast<qsizetype>(splice->at), QByteArray::fromStdString(splice->segment));
  const QString out = dir.file("spliced.jpg");
  TempDir::write(out, spliced);
  const QString xmp = run_tool("exiv2", {"-px", out});
  EXPECT_TRUE(xmp.contains(QStringLiteral("Xmp.lumitrel.seed"))) << xmp;
  EXPECT_TRUE(xmp.contains(QStringLiteral("窗台 & 看雨"))) << xmp;
  EXPECT_EQ(QImage(out), QImage(plain));

  // XMP of its own: merged as the file is written, in its segment's place.
  const QString tagged = dir.file("tagged.jpg");
  QFile::copy(plain, tagged);
  run_tool("exiv2", {"-M", "set Xmp.xmp.CreatorTool ServiceX", tagged});
  const QByteArray with_xmp = TempDir::read(tagged);
  const auto merge = jpeg_xmp_segment(
      std::string_view(with_xmp.constData(), static_cast<size_t>(with_xmp.size())), record());
  ASSERT_TRUE(merge);
  // Here the edit takes the place of the old segment: replace is the number of bytes to remove at
  // merge->at. Inserting without removing them would leave two packets in the file.
  EXPECT_GT(merge->replace, 0u);
  QByteArray merged = with_xmp;
  merged.replace(static_cast<qsizetype>(merge->at), static_cast<qsizetype>(merge->replace),
                 QByteArray::fromStdString(merge->segment));
  const QString out2 = dir.file("merged.jpg");
  TempDir::write(out2, merged);
  const QString xmp2 = run_tool("exiv2", {"-px", out2});
  EXPECT_TRUE(xmp2.contains(QStringLiteral("ServiceX"))) << xmp2;
  EXPECT_TRUE(xmp2.contains(QStringLiteral("Xmp.lumitrel.seed"))) << xmp2;
  EXPECT_EQ(merged.count("<x:xmpmeta"), 1) << "one packet";
  EXPECT_EQ(QImage(out2), QImage(plain));

  // Not from the first bytes alone: no JPEG, a cut opening, Extended XMP.
  QByteArray extended = bytes;
  extended.insert(2, QByteArray("\xFF\xE1\x00\x2C", 4) +
                         QByteArray("http://ns.adobe.com/xmp/extension/\0", 35) +
                         QByteArray(5, 'x'));
  // For these inputs no edit is offered at all, so a caller has to test the result before using
  // its fields. The unnamed vector lives until the loop ends, which keeps the views made from data
  // valid.
  for (const auto& [what, data] : std::vector<std::pair<const char*, QByteArray>>{
           {"a PNG", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x')},
           {"the first 20 bytes", bytes.left(20)},
           {"Extended XMP", extended}}) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(jpeg_xmp_segment(
        std::string_view(data.constData(), static_cast<size_t>(data.size())), record()));
  }
}
