/*
 * Runs an ArkMediaClient against small local servers and compares what it sent, returned, threw
 * and left on disk with fixed expectations. A test scripts answers on an ArkStandIn by method and
 * path, calls the client, then reads the recorded requests or the entries of a TempDir. An answer
 * must be set before the call that needs it, and setting the same route again replaces the former
 * answer, which the table-driven tests rely on. The helpers error_of and kind_of turn a thrown
 * ArkError into a value that can be compared, with a fixed result for success. RawServer serves
 * where a request has to be dropped without an answer.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/local_clock.h"
#include "client/result_file.h"
#include "support/ark_stand_in.h"
#include "support/media_bytes.h"
#include "support/qt_print.h"
#include "support/raw_server.h"
#include "support/temp_dir.h"

using namespace lumitrel;
using lumitrel::test::ArkStandIn;
using lumitrel::test::RawRequest;
using lumitrel::test::RawServer;
using lumitrel::test::TempDir;

namespace {

// Sent whole in the headers, and searched for in pieces by the tests that look for leaks in
// messages.
const std::string kKey = "ark-test-key-0123456789";
const std::string& kPng = lumitrel::test::kPngBytes;
const std::string& kJpeg = lumitrel::test::kJpegBytes;

// Catches ArkError and nothing else: another exception type escapes and fails the test, so each
// use also checks the type thrown. The marker for success is not empty, which keeps it apart from
// an error with an empty message.
template <class F>
QString error_of(F&& f) {
  try {
    f();
  } catch (const ArkError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

// Gives the four waits the same number of seconds, short enough for a test to run into them.
ClientTimeouts quick(long s) {
  return ClientTimeouts{s, s, s, s};
}

}  // namespace

TEST(Client, CanonicalBaseUrlAndTrimmedKeyOnTheWire) {
  ArkStandIn srv;
  srv.on("GET", "/api/v3/models", ArkStandIn::json(200, R"({"data":[]})"));
  // The key comes with blanks and a line break, the address as a bare origin with a slash. The
  // client must trim the one and bring the other to the API's base address, or the path on the
  // wire would lack /api/v3.
  ArkMediaClient cli(QString::fromStdString("  " + kKey + " \n"),
                     QString::fromStdString(srv.origin() + "/"));
  EXPECT_EQ(cli.base_url, QString::fromStdString(srv.base_url()));
  EXPECT_EQ(cli.api_key, QString::fromStdString(kKey));
  EXPECT_EQ(cli.timeout, 120);
  cli.list_models();
  const auto reqs = srv.requests();
  // Stops before reqs[0] is read from an empty list, and shows that one call made exactly one
  // request.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].path, "/api/v3/models");
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer " + kKey);
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
}

TEST(Client, ImageBodyOrderOptionalMembersAndExtra) {
  ArkStandIn srv;
  // An empty link will do, as generate_image returns without throwing and this test looks at the
  // requests alone.
  srv.on("POST", "/api/v3/images/generations", ArkStandIn::json(200, R"({"data":[{"url":""}]})"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));

  ImageRequest plain;
  plain.model = "m";
  plain.prompt = "一只猫";
  // Empty text counts as not given, while 0 and false are values: the first expected body has
  // "seed":0 and "watermark":false but no negative_prompt. The size was not set either, yet it is
  // sent with its default.
  plain.negative_prompt = "";
  plain.seed = 0;
  plain.watermark = false;
  cli.generate_image(plain);

  ImageRequest full;
  full.model = "doubao-seededit-3-0-i2i-250628";
  full.prompt = "p";
  full.image = "https://src/1.png";
  full.mask_url = "https://src/m.png";
  full.negative_prompt = "blurry";
  full.size = "adaptive";
  full.seed = 51;
  full.guidance_scale = 5.5;
  full.watermark = true;
  // Extra members are merged last. "size" and "model" exist already, so their values are replaced
  // where they stand, while "strength" is new and goes to the end of the body.
  full.extra_json = Json::parse(R"({"size": "2K", "model": "other", "strength": 0.6})");
  cli.generate_image(full);

  const auto reqs = srv.requests_to("/api/v3/images/generations");
  ASSERT_EQ(reqs.size(), 2u);
  // Parsing and dumping evens out the spacing but keeps the order of the members, so comparing
  // strings tests the order as well as the values.
  EXPECT_EQ(
      Json::parse(reqs[0].body).dump(),
      R"({"model":"m","prompt":"一只猫","response_format":"url","size":"1024x1024","seed":0,"watermark":false})");
  EXPECT_EQ(
      Json::parse(reqs[1].body).dump(),
      R"({"model":"other","prompt":"p","response_format":"url","size":"2K","image":"https://src/1.png",)"
      R"("mask":"https://src/m.png","negative_prompt":"blurry","seed":51,"guidance_scale":5.5,)"
      R"("watermark":true,"strength":0.6})");
}

TEST(Client, ImageResultsFromTheResponse) {
  struct Row {
    const char* body;
    // Optional, so that "no link" can be told from an empty one.
    std::optional<QString> url, b64;
  };
  // The third row has an empty link beside inline data: the link counts as absent. The fourth
  // hides its link at a depth where no "data" list exists and must still be found. The last two
  // hold no image, and generate_image returns normally with neither value set.
  const std::vector<Row> rows = {
      {R"({"data":[{"url":"https://r/1.jpeg","size":"1x1"}]})", QString("https://r/1.jpeg"),
       std::nullopt},
      {R"({"data":[{"b64_json":"QUJD"}]})", std::nullopt, QString("QUJD")},
      {R"({"data":[{"url":"","b64_json":"QUJD"}]})", std::nullopt, QString("QUJD")},
      {R"({"result":{"deep":[{"image_url":"https://deep/x.png"}]}})", QString("https://deep/x.png"),
       std::nullopt},
      {R"({"data":[]})", std::nullopt, std::nullopt},
      {R"([1,2])", std::nullopt, std::nullopt},
  };
  ArkStandIn srv;
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  for (const auto& row : rows) {
    srv.on("POST", "/api/v3/images/generations", ArkStandIn::json(200, row.body));
    ImageRequest req;
    req.model = "m";
    const ImageResult r = cli.generate_image(req);
    EXPECT_EQ(r.url, row.url) << row.body;
    EXPECT_EQ(r.b64, row.b64) << row.body;
    // The whole answer is handed on too, even where no image was found in it.
    EXPECT_EQ(r.response, Json::parse(row.body));
  }
}

TEST(Client, ServiceErrorsAndBodiesThatAreNotJson) {
  ArkStandIn srv;
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  // The text is left without its closing quote and braces, so the message can't depend on the
  // error body being valid JSON.
  std::string long_body = R"({"error":{"code":"InvalidEndpointOrModel.NotFound","message":")";
  while (long_body.size() < 3000) long_body += "中";
  srv.on("GET", "/api/v3/a", ArkStandIn::json(404, long_body));
  const QString msg = error_of([&] { cli.get_json("/a"); });
  EXPECT_TRUE(msg.startsWith("HTTP 404：{\"error\":{\"code\":\"InvalidEndpointOrModel.NotFound\""));
  // The cut counts characters, not bytes. The body has 62 ASCII characters and 980 Chinese ones of
  // three bytes each, 1042 in all, of which 1000 are kept after the prefix. A cut by bytes would
  // keep far fewer and could split a character.
  EXPECT_EQ(msg.size(), QString("HTTP 404：").size() + 1000);

  // An empty body with a success status is a parse error, not a null value.
  srv.on("GET", "/api/v3/empty", ArkStandIn::bytes(200, "", "application/json"));
  EXPECT_EQ(error_of([&] { cli.get_json("/empty"); }), "响应不是 JSON：");
  srv.on("POST", "/api/v3/html", ArkStandIn::bytes(200, "<html>busy</html>", "text/html"));
  EXPECT_EQ(error_of([&] { cli.post_json("/html", Json::object()); }),
            "响应不是 JSON：<html>busy</html>");
  // The status is judged before the body, so an empty 500 answer is reported as an HTTP error and
  // not as bad JSON.
  srv.on("GET", "/api/v3/teapot", ArkStandIn::bytes(500, "", "text/plain"));
  EXPECT_EQ(error_of([&] { cli.get_json("/teapot"); }), "HTTP 500：");

  // Arrays and bare numbers are valid answers at this level: get_json does not insist on an
  // object.
  srv.on("GET", "/api/v3/array", ArkStandIn::json(200, R"([{"id":1},"x"])"));
  EXPECT_EQ(cli.get_json("/array"), Json::parse(R"([{"id":1},"x"])"));
  srv.on("GET", "/api/v3/number", ArkStandIn::json(200, "42"));
  EXPECT_EQ(cli.get_json("/number"), Json(42));
}

TEST(Client, TransportFailuresCarryTheHttpLayersMessage) {
  int closed_port;
  {
    ArkStandIn gone;
    // The port was free a moment ago and its server is gone once the scope ends, so a connection
    // to it is refused at once instead of running into a time-out.
    closed_port = gone.port();
  }
  ArkMediaClient refused(QString::fromStdString(kKey),
                         QStringLiteral("http://127.0.0.1:%1").arg(closed_port));
  const QString msg = error_of([&] { refused.list_models(); });
  // A Chinese name for the failure, the library's own text after it for support.
  EXPECT_TRUE(msg.startsWith("无法连接服务器（") && msg.endsWith("）") && msg.size() > 10) << msg;

  // The bracket of the IPv6 address is never closed. Such an address must end in an ArkError as
  // well, since error_of lets other exceptions through.
  ArkMediaClient malformed(QString::fromStdString(kKey), QStringLiteral("http://[::1"));
  EXPECT_NE(error_of([&] { malformed.list_models(); }), "<no error>");
}

// The file's own bytes name it, whatever its link's type says.
TEST(Client, DownloadPicksTheExtensionFromTheBytes) {
  struct Row {
    std::string content_type;
    QString name;
    std::string bytes;
    // Tells download_url which kind of result its caller expects. Image rows leave it out.
    bool video = false;
  };
  using lumitrel::test::kMp4;
  // Types and bytes disagree on purpose in several rows: "image/png" with JPEG bytes is saved as
  // r.jpg, and an empty type with PNG bytes as r.png. A name taken from the header would fail
  // there.
  const std::vector<Row> rows = {
      {"image/jpeg; charset=binary", "r.jpg", kJpeg},
      {"IMAGE/PNG", "r.png", kPng},
      {"image/webp", "r.webp", lumitrel::test::kWebpBytes},
      {"video/mp4", "r.mp4", kMp4, true},
      {"video/quicktime", "r.mp4", kMp4, true},
      {"application/octet-stream", "r.png", kPng},
      {"", "r.png", kPng},
      {"image/png", "r.jpg", kJpeg},
      {"image/jpeg", "r.webp", lumitrel::test::kWebpBytes},
      {"application/octet-stream", "r.mp4", kMp4, true},
  };
  ArkStandIn srv;
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  for (const auto& row : rows) {
    // A fresh folder for each row, so that the list of entries shows what this one download left.
    TempDir out;
    srv.on("GET", "/files/r", ArkStandIn::bytes(200, row.bytes, row.content_type));
    const QString path =
        cli.download_url(QString::fromStdString(srv.url("/files/r")), out.path(), "r", row.video);
    EXPECT_EQ(path, out.path() + "/" + row.name) << row.content_type;
    EXPECT_EQ(TempDir::read(path).toStdString(), row.bytes);
    EXPECT_EQ(out.entries(), QStringList{row.name}) << "nothing but the result is left behind";
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ReadOther)
        << "an ordinary file, not a private temporary one";
  }
}

// A traced name: in "猫 / 图:: ½-x.y" the run " / " becomes one "_" and ":: " another, while "½",
// "-" and "." stay. The ending ".y" is no image extension, so ".png" is added after it.
TEST(Client, DownloadNamesAndFailures) {
  ArkStandIn srv;
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  srv.on("GET", "/p", ArkStandIn::bytes(200, kPng, "image/png"));
  TempDir out;
  // An extension already in the stem, in any case, is not added twice.
  EXPECT_EQ(
      QFileInfo(cli.download_url(QString::fromStdString(srv.url("/p")), out.path(), "Shot.PNG"))
          .fileName(),
      "Shot.PNG");
  // Runs of unsafe characters become one "_"; letters of any script stay.
  EXPECT_EQ(QFileInfo(cli.download_url(QString::fromStdString(srv.url("/p")), out.path(),
                                       "猫 / 图:: ½-x.y"))
                .fileName(),
            "猫_图_½-x.y.png");
  // Without a hint: date, time and a random number.
  const QString dated =
      QFileInfo(cli.download_url(QString::fromStdString(srv.url("/p")), out.path())).fileName();
  // Eight digits of date, six of time and four of the random number. The extension still comes
  // from the bytes.
  EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}_\\d{4}\\.png$").match(dated).hasMatch()) << dated;
  // Missing folders are created.
  const QString nested = out.file("a/b/c");
  EXPECT_TRUE(
      QFileInfo::exists(cli.download_url(QString::fromStdString(srv.url("/p")), nested, "n")));

  // Failing downloads get a folder of their own, so that an empty listing at the end proves that
  // neither of them left a partial file.
  TempDir fail;
  srv.on("GET", "/missing", ArkStandIn::bytes(404, "not here", "text/plain"));
  // For a download the message holds the status alone, without the body "not here".
  EXPECT_EQ(error_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/missing")), fail.path(), "x");
            }),
            "下载失败 HTTP 404");
  // 1000 bytes arrive against a declared length of 50000, so this end is already visible to the
  // HTTP layer. ACutOffResultIsNoResult covers the ends that are not.
  srv.on("GET", "/cut", ArkStandIn::cut_short(std::string(1000, 'v'), 50000, "video/mp4"));
  EXPECT_NE(error_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/cut")), fail.path(),
                               "video_001_01_t");
            }),
            "<no error>");
  EXPECT_TRUE(fail.entries().isEmpty()) << fail.entries().join(",").toStdString();

  // A folder that cannot be made: a file stands in its way.
  TempDir blocked;
  // A plain file in the path makes creating the folder fail whatever rights the user has, which a
  // folder without write permission would not do for root.
  TempDir::write(blocked.file("file"), "x");
  EXPECT_NE(error_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/p")), blocked.file("file/sub"),
                               "x");
            }),
            "<no error>");
}

// A body that ends early but whole as far as HTTP can tell (no length, or a
// proxy's wrong one) is judged by the file's own structure.
TEST(Client, ACutOffResultIsNoResult) {
  ArkStandIn srv;
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  const std::string& webp = lumitrel::test::kWebpBytes;
  // A box size of 1 says that the real size follows the type as 64 bits: here 0x18, or 24, which
  // is 16 bytes of header and 8 of content. The literal is split because "f" is a hex digit and
  // would be read as part of \x01. The length 16 is passed because the text holds zero bytes,
  // where a plain C string would end.
  const std::string big_mp4 = lumitrel::test::kMp4 +
                              std::string(
                                  "\0\0\0\x01"
                                  "free\0\0\0\0\0\0\0\x18",
                                  16) +
                              "12345678";
  const QString cut = "下载的文件不完整";
  struct Row {
    std::string name, bytes, type;
    QString error;  // empty: saved
  };
  // The cuts range from half a file down to the last byte of a PNG, part of its final checksum.
  // Zero bytes after a JPEG's end are tolerated. A box of size 3 is impossible, as the size and
  // type fields alone take 8 bytes, so it is treated like a cut file. Bytes of no known kind get
  // their own message.
  const std::vector<Row> rows = {
      {"png", kPng, "image/png", ""},
      {"half png", kPng.substr(0, kPng.size() / 2), "image/png", cut},
      {"png without IEND's check", kPng.substr(0, kPng.size() - 1), "image/png", cut},
      {"jpeg", kJpeg, "image/jpeg", ""},
      {"jpeg padded", kJpeg + std::string(3, '\0'), "image/jpeg", ""},
      {"jpeg cut", kJpeg.substr(0, kJpeg.size() - 2), "image/jpeg", cut},
      {"webp", webp, "image/webp", ""},
      {"webp cut", webp.substr(0, 30), "image/webp", cut},
      {"mp4", lumitrel::test::kMp4, "video/mp4", ""},
      {"mp4 with a 64-bit box", big_mp4, "video/mp4", ""},
      {"mp4 cut", lumitrel::test::kMp4.substr(0, 40), "video/mp4", cut},
      {"mp4 box of size 3",
       std::string("\0\0\0\x03"
                   "ftypmp42",
                   12),
       "video/mp4", cut},
      {"unknown kind", "just bytes", "application/octet-stream", kNotMediaResult},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir out;
    // The declared length matches the shortened bytes, so the transfer itself succeeds and the
    // file's structure is the sole sign of the cut.
    srv.on("GET", "/f", ArkStandIn::bytes(200, row.bytes, row.type));
    const QString error = error_of([&] {
      cli.download_url(QString::fromStdString(srv.url("/f")), out.path(), "r",
                       row.type == "video/mp4");
    });
    EXPECT_EQ(error, row.error.isEmpty() ? "<no error>" : row.error);
    EXPECT_EQ(out.entries().size(), row.error.isEmpty() ? 1 : 0)
        << out.entries().join(",").toStdString();
  }
  TempDir out;
  // Eight bytes are enough to be recognised as a JPEG but not to be a whole one, so inline data
  // must get the same message as a download.
  const std::string half = kJpeg.substr(0, 8);
  EXPECT_EQ(error_of([&] {
              cli.save_b64_image(QString::fromLatin1(QByteArray::fromStdString(half).toBase64()),
                                 out.path(), "b");
            }),
            "下载的文件不完整");
  EXPECT_TRUE(out.entries().isEmpty());
}

// A result is what its mode makes, judged by its own bytes whatever the
// link's type says: images of the three formats the service sends, movies
// with a video track (a QuickTime one too); each kind refused as the other,
// and files that only begin like one.
TEST(Client, AResultIsAFileOfItsModesKind) {
  ArkStandIn srv;
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  using lumitrel::test::kMp4;
  using lumitrel::test::kWebpBytes;
  using lumitrel::test::png_crc;
  // Four bytes, highest first, as PNG stores its lengths and checksums.
  auto be = [](size_t v) {
    return std::string{static_cast<char>((v >> 24) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                       static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
  };
  // Builds a PNG chunk: the length counts the data alone, while the checksum covers the type and
  // the data. A correct checksum matters in the rows below, which must be refused for their
  // structure and not for a bad sum.
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be(data.size()) + type + data + be(png_crc(type + data));
  };
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  // The 13 bytes of a PNG header: width 1 and height 1 in four bytes each, then five fields of one
  // byte.
  const std::string ihdr = chunk("IHDR", be(1) + be(1) + std::string("\x08\x02\0\0\0", 5));
  std::string bad_crc = kPng;
  // The closing IEND chunk takes 12 bytes (length, type, checksum, no data). The four bytes before
  // it, from size - 16 to size - 13, are the checksum of the chunk in front. XOR with a value
  // other than zero is sure to change the byte.
  bad_crc[bad_crc.size() - 16] ^= 0x55;  // the image data's checksum
  // A start of image, an application segment and a scan, but no frame header.
  const std::string jpeg_no_frame("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xDA\x00\x02\x00\xFF\xD9",
                                  15);
  std::string quicktime;
  // The QuickTime sample is made on the spot, where ffmpeg is installed. Elsewhere the string
  // stays empty and its row is left out, while the other rows still run.
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  TempDir made;
  if (!ffmpeg.isEmpty()) {
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=16x16:d=0.04:r=25",
                     "-frames:v", "1", "-c:v", "mpeg4", "-f", "mov", made.file("m.mov")});
    ASSERT_TRUE(p.waitForFinished(30000));
    quicktime = TempDir::read(made.file("m.mov")).toStdString();
    // Makes sure that the file really carries the QuickTime brand. Otherwise the row would repeat
    // the MP4 case.
    ASSERT_NE(quicktime.find("ftypqt"), std::string::npos);
  }
  struct Row {
    std::string name, bytes;
    bool video;
    QString error;  // empty: saved
  };
  // Each image sample is tried as an image, and valid files are also tried as the other kind. The
  // rows built from signature, ihdr and chunk open like a real PNG, so a look at the first bytes
  // alone would let them pass.
  std::vector<Row> rows = {
      {"a PNG", kPng, false, ""},
      {"a JPEG", kJpeg, false, ""},
      {"a WebP", kWebpBytes, false, ""},
      {"an MP4", kMp4, true, ""},
      {"an MP4 where an image belongs", kMp4, false, kNotMediaResult},
      {"a PNG where a video belongs", kPng, true, kNotMediaResult},
      {"a WebP where a video belongs", kWebpBytes, true, kNotMediaResult},
      {"a PNG whose data fails its checksum", bad_crc, false, kNotMediaResult},
      {"a PNG without image data", signature + ihdr + chunk("IEND", ""), false, kNotMediaResult},
      {"a PNG whose first chunk is no header", signature + chunk("IDAT", "x") + ihdr, false,
       kNotMediaResult},
      {"a JPEG without a frame header", jpeg_no_frame, false, kNotMediaResult},
      {"a RIFF of another kind", std::string("RIFF\x1c\0\0\0WAVEfmt ", 16) + std::string(20, '\0'),
       false, kNotMediaResult},
      {"a WebP without an image header",
       std::string("RIFF\x1c\0\0\0WEBPJUNK", 16) + std::string(20, '\0'), false, kNotMediaResult},
      {"a JSON error with a success status", R"({"error":{"code":"Expired"}})", true,
       kNotMediaResult},
  };
  if (!quicktime.empty()) rows.push_back({"a QuickTime movie", quicktime, true, ""});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir out;
    // The link's own word is no evidence either way.
    srv.on("GET", "/f", ArkStandIn::bytes(200, row.bytes, row.video ? "video/mp4" : "image/png"));
    const QString error = error_of([&] {
      cli.download_url(QString::fromStdString(srv.url("/f")), out.path(), "r", row.video);
    });
    EXPECT_EQ(error, row.error.isEmpty() ? "<no error>" : row.error);
    EXPECT_EQ(out.entries().size(), row.error.isEmpty() ? 1 : 0)
        << out.entries().join(",").toStdString();
    // save_b64_image takes no video flag, so just the image rows are repeated through it. The
    // verdict and message must be the same whichever way the bytes came.
    if (!row.video) {
      TempDir inline_out;
      const QString b64 = QString::fromLatin1(QByteArray::fromStdString(row.bytes).toBase64());
      EXPECT_EQ(error_of([&] { cli.save_b64_image(b64, inline_out.path(), "b"); }),
                row.error.isEmpty() ? "<no error>" : row.error);
      EXPECT_EQ(inline_out.entries().size(), row.error.isEmpty() ? 1 : 0);
    }
  }
}

TEST(Client, SaveBase64NamesByContent) {
  // No request is made in this test, so the address needs no server behind it.
  ArkMediaClient cli(QString::fromStdString(kKey), "http://127.0.0.1:1");
  TempDir out;
  auto b64 = [](const std::string& s) {
    return QString::fromLatin1(QByteArray::fromStdString(s).toBase64());
  };
  struct Row {
    std::string bytes;
    QString hint, name;
  };
  // The extension is added even when the hint already ends in it: "a.png" gives "a.png.png". This
  // differs from download_url, which keeps "Shot.PNG" as it is.
  const std::vector<Row> rows = {
      {kJpeg, "img_001_01_7", "img_001_01_7.jpg"},
      {kPng, "a.png", "a.png.png"},
      {lumitrel::test::kWebpBytes, "w", "w.webp"},
  };
  for (const auto& row : rows) {
    const QString path = cli.save_b64_image(b64(row.bytes), out.path(), row.hint);
    EXPECT_EQ(QFileInfo(path).fileName(), row.name);
    EXPECT_EQ(TempDir::read(path).toStdString(), row.bytes);
  }
  // Characters outside the alphabet (line breaks) are skipped.
  QString wrapped = b64(kJpeg);
  // The line break goes in after the first group of four characters, as in wrapped base64 text.
  wrapped.insert(4, "\r\n");
  EXPECT_EQ(TempDir::read(cli.save_b64_image(wrapped, out.path(), "wrapped")).toStdString(), kJpeg);

  TempDir bad;
  // Valid base64 whose content is no image: the decoding succeeds and the check of the bytes
  // refuses it.
  EXPECT_EQ(error_of([&] { cli.save_b64_image(b64("plain bytes"), bad.path(), "u"); }),
            kNotMediaResult);
  // Broken base64. "RA" needs two padding signs and has one. In the next line a single character
  // is left over after "QUJD", and its 6 bits cannot make a byte.
  EXPECT_NE(error_of([&] { cli.save_b64_image("QUJDRA=", bad.path(), "bad"); }), "<no error>");
  EXPECT_NE(error_of([&] { cli.save_b64_image("QUJDR", bad.path(), "bad"); }), "<no error>");
  EXPECT_TRUE(bad.entries().isEmpty());
}

TEST(Client, KeyNeverLeavesItsOrigin) {
  // Two servers on the same host with different ports, which makes them different origins.
  ArkStandIn api, storage;
  storage.on("GET", "/obj/1.png", ArkStandIn::bytes(200, kPng, "image/png"));
  // A redirected download is followed across origins, but the key must be dropped on the way.
  api.on("GET", "/api/v3/redirected", ArkStandIn::redirect(storage.url("/obj/1.png")));
  api.on("GET", "/api/v3/same", ArkStandIn::bytes(200, kPng, "image/png"));
  api.on("GET", "/api/v3/models", ArkStandIn::json(200, "{}"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(api.base_url()));
  TempDir out;

  cli.list_models();
  cli.download_url(QString::fromStdString(api.url("/api/v3/same")), out.path(), "a");
  cli.download_url(QString::fromStdString(storage.url("/obj/1.png")), out.path(), "b");
  cli.download_url(QString::fromStdString(api.url("/api/v3/redirected")), out.path(), "c");

  for (const auto& r : api.requests())
    EXPECT_EQ(r.header("Authorization"), "Bearer " + kKey) << r.path;
  const auto outside = storage.requests();
  // One direct download and one that came by the redirect. The count also guards the loop below,
  // which would pass on an empty list.
  ASSERT_EQ(outside.size(), 2u);
  for (const auto& r : outside) EXPECT_FALSE(r.has_header("Authorization")) << r.path;
  EXPECT_EQ(TempDir::read(out.file("c.png")).toStdString(), kPng);
}

// Open TCP connections from this process to `port` on 127.0.0.1. The kernel's
// table lists every process's sockets, and another test running beside this
// one may hold connections to a port it once had: only sockets whose inode is
// one of this process's descriptors count.
int open_connections_to(int port) {
  // The inode numbers of this process's own sockets, as text, to match the kernel table's last
  // column used below.
  QSet<QString> own;
  const QDir fds(QStringLiteral("/proc/self/fd"));
  // The descriptors' links point to names such as "socket:[12345]" that are no real paths. QDir
  // treats them as broken links and lists them when System is set.
  for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries)) {
    const QString target = QFile::symLinkTarget(fds.filePath(fd));
    const QString name = QFileInfo(target).fileName();
    // Takes off the 8 characters of "socket:[" and the closing bracket, so "socket:[12345]" leaves
    // "12345".
    if (name.startsWith(QStringLiteral("socket:["))) own.insert(name.mid(8).chopped(1));
  }
  QFile tcp(QStringLiteral("/proc/net/tcp"));
  // -1 keeps an unreadable table apart from a count of zero.
  if (!tcp.open(QIODevice::ReadOnly)) return -1;
  const QString remote = QStringLiteral("0100007F:%1").arg(port, 4, 16, QChar(u'0')).toUpper();
  int n = 0;
  for (const QByteArray& line : tcp.readAll().split('\n')) {
    const QStringList f = QString::fromLatin1(line).simplified().split(u' ');
    // Field 2 is the remote address, field 3 the state (01 is established) and field 9 the inode.
    // The heading line drops out because its third word is no address. A server's accepted end has
    // the port in the local column and is not counted.
    if (f.size() > 9 && f[2] == remote && f[3] == QStringLiteral("01") && own.contains(f[9])) ++n;
  }
  return n;
}

// Reading shares one connection; every billed POST gets a new one, as libcurl
// would send it again by itself on a reused connection found dead. The ones
// left behind are closed, not kept idle: at 32 lanes they were 160 open
// connections to the service.
TEST(Client, GetsShareAConnectionEachPostHasItsOwn) {
  ArkStandIn srv;
  srv.on("POST", "/api/v3/images/generations",
         ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/r.png") + R"("}]})"));
  srv.on("GET", "/r.png", ArkStandIn::bytes(200, kPng, "image/png"));
  srv.on("GET", "/api/v3/models", ArkStandIn::json(200, "{}"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  TempDir out;
  for (int i = 0; i < 8; ++i) {
    ImageRequest req;
    req.model = "m";
    const auto r = cli.generate_image(req);
    cli.download_url(*r.url, out.path(), QStringLiteral("r%1").arg(i));
  }
  // An error answer must leave the shared connection usable: the model list after it may not add
  // to the connection count.
  srv.on("GET", "/api/v3/err", ArkStandIn::json(400, R"({"error":{}})"));
  EXPECT_NE(error_of([&] { cli.get_json("/err"); }), "<no error>");
  cli.list_models();
  // Eight creations, eight downloads, the failed read and the model list make 18 requests.
  EXPECT_EQ(srv.requests().size(), 18u);
  // One connection for each POST and no further one for the ten reads, which travel on connections
  // already open.
  EXPECT_EQ(srv.connection_count(), 8u);
  EXPECT_LE(open_connections_to(srv.port()), 2);
}

// A server that drops every other request unanswered: the image request that
// meets a dead connection fails and is not sent a second time.
TEST(Client, ADroppedPostIsNeverSentAgain) {
  // Requests are numbered from 1 and the even ones are dropped: the model list is request 1 and
  // gets its answer, the first creation is request 2 and gets none.
  RawServer raw([](const RawRequest& r) -> std::optional<std::string> {
    if (r.number % 2 == 0) return std::nullopt;
    return RawServer::answer(200, "application/json", R"({"data":[]})");
  });
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(raw.base_url()));
  cli.list_models();
  ImageRequest req;
  req.model = "m";
  // If the client sent it again by itself, the copy would arrive as request 3, be answered and
  // hide the failure. The count below would then be 2.
  const QString error = error_of([&] { cli.generate_image(req); });
  EXPECT_NE(error, "<no error>");
  EXPECT_EQ(raw.count("POST", "/api/v3/images"), 1);
  // Stays false unless a catch block changes it. Request 3 is answered with an empty list, which
  // throws nothing.
  bool arrived = false;
  try {
    cli.generate_image(req);  // request 3: answered, but holds no image
  } catch (const ArkError& e) {
    arrived = e.request_may_have_arrived();
  }
  EXPECT_FALSE(arrived) << "an answer is no broken transfer";
  try {
    cli.generate_image(req);  // request 4: dropped after it arrived
  } catch (const ArkError& e) {
    arrived = e.request_may_have_arrived();
  }
  // The connection broke after the request had gone out, so the service may have acted on it. The
  // error has to say so, because a repeat could be billed twice.
  EXPECT_TRUE(arrived);
  // Requests 2, 3 and 4, one for each call.
  EXPECT_EQ(raw.count("POST", "/api/v3/images"), 3);
}

TEST(Client, TimeoutsBoundEachWaitNotTheTransfer) {
  ArkStandIn srv;
  // 9 pieces, one every 0.4 s: about 3.6 s in all, past the time-out.
  const std::string& body = lumitrel::test::kMp4;
  // Pieces of 100 bytes. Each gap of 0.4 s lies well under the 2 s limit while the whole transfer
  // lasts longer, so a limit on the total time would fail here.
  srv.on("GET", "/trickle", srv.trickle(body, 100, 0.4, "video/mp4"));
  // Both silences, in the middle of a body and before an answer, last 6 s and so exceed the 2 s
  // limit.
  srv.on("GET", "/stall", srv.stall_mid_body(std::string(100, 'x'), 1000, 6, "video/mp4"));
  srv.on("GET", "/api/v3/slow", srv.slow(6, ArkStandIn::json(200, "{}")));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()), 2,
                     nullptr, quick(2));
  TempDir out;
  const QString path =
      cli.download_url(QString::fromStdString(srv.url("/trickle")), out.path(), "t", true);
  EXPECT_EQ(TempDir::read(path).toStdString(), body);

  TempDir stalled;
  EXPECT_NE(error_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/stall")), stalled.path(), "s");
            }),
            "<no error>");
  EXPECT_TRUE(stalled.entries().isEmpty());
  EXPECT_NE(error_of([&] { cli.get_json("/slow"); }), "<no error>");
}

TEST(Client, CancelAbortsATransferInFlight) {
  ArkStandIn srv;
  srv.on("GET", "/stall", srv.stall_mid_body(std::string(100, 'x'), 1000, 30, "video/mp4"));
  // The client is given the flag's address, so the flag is declared before it and outlives it.
  std::atomic<bool> cancel{false};
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()), 120,
                     &cancel);
  TempDir out;
  std::thread trigger([&] {
    // The pause gives the transfer time to begin, so that the flag meets it under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  const QString msg = error_of(
      [&] { cli.download_url(QString::fromStdString(srv.url("/stall")), out.path(), "v"); });
  trigger.join();
  EXPECT_NE(msg, "<no error>");
  // Well below the 30 s for which the server would hold the transfer: the call may not wait for
  // the server to let go.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(out.entries().isEmpty());
}

TEST(Client, RedirectLoopEnds) {
  ArkStandIn srv;
  // The target is relative and leads back to the same path.
  srv.on("GET", "/loop", ArkStandIn::redirect("/loop"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  TempDir out;
  EXPECT_NE(error_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/loop")), out.path(), "x");
            }),
            "<no error>");
  // The first request and 30 redirects followed after it.
  EXPECT_EQ(srv.requests_to("/loop").size(), 31u);
  EXPECT_TRUE(out.entries().isEmpty());
}

// Links planted under a result's name, a full or limited disk, and what a
// failed allocation looks like in a message.
TEST(Client, ResultsNeverWriteThroughLinks) {
  ArkStandIn srv;
  srv.on("GET", "/p", ArkStandIn::bytes(200, kPng, "image/png"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  TempDir out, outside;
  const QString victim = outside.file("victim.txt");
  TempDir::write(victim, "keep me");
  // The links carry exactly the names that the two saves below choose: "b" with JPEG bytes and "d"
  // with PNG bytes.
  for (const QString& name : {QStringLiteral("b.jpg"), QStringLiteral("d.png")}) {
    ASSERT_TRUE(QFile::link(victim, out.file(name)));
  }
  const QString saved = cli.save_b64_image(
      QString::fromLatin1(QByteArray::fromStdString(kJpeg).toBase64()), out.path(), "b");
  const QString fetched = cli.download_url(QString::fromStdString(srv.url("/p")), out.path(), "d");
  for (const QString& path : {saved, fetched}) {
    // The link itself must have been replaced by a file. isFile follows links and would be true
    // for a link to the victim too, so isSymLink is tested beside it.
    EXPECT_FALSE(QFileInfo(path).isSymLink()) << path;
    EXPECT_TRUE(QFileInfo(path).isFile()) << path;
  }
  EXPECT_EQ(TempDir::read(saved).toStdString(), kJpeg);
  EXPECT_EQ(TempDir::read(victim), "keep me");
}

TEST(Client, WriteFailuresSayWhyInChinese) {
  const std::vector<std::pair<int, QString>> rows = {
      {ENOSPC, "磁盘空间不足"},           {EACCES, "没有写入权限"},     {EROFS, "磁盘为只读"},
      {EFBIG, "文件超过系统允许的大小"},  {ENAMETOOLONG, "文件名过长"}, {EIO, "磁盘读写错误"},
      {ELOOP, "路径是链接或链接层级过多"}};
  for (const auto& [err, text] : rows) EXPECT_EQ(io_failure_reason(err), text) << err;
  // A code without its own text falls back to a general message that gives the number.
  EXPECT_TRUE(io_failure_reason(EXDEV).startsWith(QStringLiteral("系统错误 %1：").arg(EXDEV)));

  // A real refusal from the system: a file size limit, in a child process.
  TempDir out;
  // Runs in the child process of the death test below, because lowering the hard limit can't be
  // undone by an ordinary user and would hit the tests that follow.
  auto save_over_the_limit = [&out] {
    // By default the signal ends the process at the first write past the limit. Ignored, it lets
    // the write fail with EFBIG, which the client can then report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    ArkMediaClient cli(QString::fromStdString(kKey), "http://127.0.0.1:1");
    // 12 bytes of a real JPEG followed by 100000 others: enough to be named big.jpg and far more
    // than the 4096 bytes allowed. The file is no complete JPEG either, but the failed write is
    // what gets reported.
    const QString b64 =
        QString::fromLatin1(QByteArray(100000, 'x').prepend(kJpeg.data(), 12).toBase64());
    const QString message = error_of([&] { cli.save_b64_image(b64, out.path(), "big"); });
    // The parent sees nothing but this output and the exit code, so the number of files left
    // behind is printed with the message. The pattern below expects 0.
    std::fprintf(stderr, "%s|%lld\n", message.toUtf8().constData(),
                 static_cast<long long>(out.entries().size()));
    std::exit(0);
  };
  EXPECT_EXIT(save_over_the_limit(), ::testing::ExitedWithCode(0),
              "无法写入文件：.*big\\.jpg（文件超过系统允许的大小）\\|0");
}

TEST(Client, MemoryFailuresShowAsAChineseMessage) {
  // The standard text of a failed allocation is of no use to a user and is replaced. The text of
  // an ArkError passes through as it is.
  EXPECT_EQ(error_message(std::bad_alloc()), "内存不足，无法处理这个结果");
  EXPECT_EQ(error_message(ArkError("原样")), "原样");
}

TEST(Client, UrlsAreEscapedButExistingEscapesStay) {
  // "%20" and "%2F" are complete escapes and stay, as escaping them again would change a signed
  // link. In "100%.png" no two hex digits follow the sign, so it becomes "%25". Brackets, "?" and
  // "#" are kept as part of the address.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"https://h/a b.png", "https://h/a%20b.png"},
      {"https://h/a%20b.png?x=1&sig=a%2Fb", "https://h/a%20b.png?x=1&sig=a%2Fb"},
      {"https://h/猫.png", "https://h/%E7%8C%AB.png"},
      {"https://h/100%.png", "https://h/100%25.png"},
      {"https://h/a\"<>{}|\\^`", "https://h/a%22%3C%3E%7B%7D%7C%5C%5E%60"},
      {"https://h/p?q=[1]#frag", "https://h/p?q=[1]#frag"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(escape_url(in), out) << in;

  ArkStandIn srv;
  // The route is given in its decoded form, as the server matches paths after decoding them.
  srv.on("GET", "/my photo.png", ArkStandIn::bytes(200, kPng, "image/png"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  TempDir out;
  const QString path =
      cli.download_url(QString::fromStdString(srv.url("/my photo.png")), out.path(), "s");
  EXPECT_EQ(TempDir::read(path).toStdString(), kPng);
}

namespace {
// The kind and status an error carries, or Other/-1 when the call succeeded.
template <class F>
std::pair<ErrorKind, long> kind_of(F&& call) {
  try {
    call();
  } catch (const ArkError& e) {
    return {e.kind(), e.http_status()};
  }
  return {ErrorKind::Other, -1};
}
}  // namespace

TEST(Client, ErrorsCarryTheirKindBesideTheirMessage) {
  ArkStandIn srv;
  srv.on("GET", "/api/v3/missing",
         ArkStandIn::json(404, R"({"error":{"code":"ResourceNotFound"}})"));
  srv.on("GET", "/api/v3/limited",
         ArkStandIn::json(429, R"({"error":{"code":"ModelAccountIpmRateLimitExceeded"}})"));
  srv.on("GET", "/api/v3/html", ArkStandIn::bytes(200, "<html>", "text/html"));
  srv.on("GET", "/api/v3/slow", srv.slow(5, ArkStandIn::json(200, "{}")));
  srv.on("GET", "/gone.png", ArkStandIn::bytes(410, "", "text/plain"));
  srv.on("GET", "/stall", srv.stall_mid_body(std::string(100, 'x'), 1000, 30, "video/mp4"));
  std::atomic<bool> cancel{false};
  // The limit of 2 s is shorter than the slow answer's 5 s, which gives Timeout, but longer than
  // the 300 ms before the cancel below, which must give Aborted.
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()), 1,
                     &cancel, quick(2));
  TempDir out;
  // The suffix L matters: kind_of returns a long, and both pairs must have the same type to be
  // compared.
  EXPECT_EQ(kind_of([&] { cli.get_json("/missing"); }), std::make_pair(ErrorKind::Http, 404L));
  EXPECT_EQ(kind_of([&] { cli.get_json("/limited"); }), std::make_pair(ErrorKind::Http, 429L));
  // The answer had status 200, yet the error reports 0: the status is filled in where the error is
  // an HTTP one.
  EXPECT_EQ(kind_of([&] { cli.get_json("/html"); }), std::make_pair(ErrorKind::Parse, 0L));
  EXPECT_EQ(kind_of([&] { cli.get_json("/slow"); }), std::make_pair(ErrorKind::Timeout, 0L));
  EXPECT_EQ(kind_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/gone.png")), out.path(), "g");
            }),
            std::make_pair(ErrorKind::Http, 410L));
  EXPECT_EQ(kind_of([&] { cli.save_b64_image(QString(), out.path(), "e"); }),
            std::make_pair(ErrorKind::Parse, 0L));
  // Started after the other calls, because once the flag is set it would abort them as well. The
  // client for the refused connection further down is a new one without a flag.
  std::thread trigger([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  EXPECT_EQ(kind_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/stall")), out.path(), "s");
            }),
            std::make_pair(ErrorKind::Aborted, 0L));
  trigger.join();

  int closed_port;
  {
    ArkStandIn gone;
    closed_port = gone.port();
  }
  ArkMediaClient refused(QString::fromStdString(kKey),
                         QStringLiteral("http://127.0.0.1:%1").arg(closed_port));
  EXPECT_EQ(kind_of([&] { refused.list_models(); }), std::make_pair(ErrorKind::Transport, 0L));
  TempDir::write(out.file("a-file"), "x");
  EXPECT_EQ(kind_of([&] { make_dirs(out.file("a-file/below")); }),
            std::make_pair(ErrorKind::Io, 0L));
}

// An endless result stream, or one that declares more than the cap, ends at
// the cap with nothing left under any name.
TEST(Client, DownloadsAreCapped) {
  ArkStandIn srv;
  ClientTimeouts limits;
  // 1 MiB for images and 2 MiB for videos, which the messages below show as "1 MB" and "2 MB".
  limits.max_image_download_bytes = size_t{1} << 20;
  limits.max_video_download_bytes = size_t{2} << 20;
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()), 120,
                     nullptr, limits);
  // Written on the server's thread and read by the test, hence atomic.
  std::atomic<size_t> sent{0};
  srv.on("GET", "/endless", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("image/png", [&](size_t, httplib::DataSink& sink) {
      const std::string chunk(64 << 10, 'x');
      sent += chunk.size();
      // Stops by itself after 64 MiB, so that a client without a working cap fails the test
      // instead of hanging it.
      return sent < (size_t{64} << 20) && sink.write(chunk.data(), chunk.size());
    });
  });
  // 3 MiB with its length declared, above the video cap of 2 MiB.
  srv.on("GET", "/declared",
         ArkStandIn::bytes(200, std::string(size_t{3} << 20, 'v'), "video/mp4"));
  // 3 << 19 bytes are 1.5 MiB, between the two caps: the same file is refused as an image and
  // saved as a video.
  srv.on("GET", "/fits",
         ArkStandIn::bytes(200, lumitrel::test::padded_mp4(size_t{3} << 19), "video/mp4"));
  TempDir out;
  EXPECT_EQ(error_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/endless")), out.path(), "e");
            }),
            "下载内容过大（超过 1 MB）");
  // 16 MiB leaves room for what the sockets buffer beyond the 1 MiB cap, and is still far from the
  // 64 MiB end.
  EXPECT_LT(sent.load(), size_t{16} << 20) << "the stream was cut, not read to its end";
  EXPECT_EQ(error_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/declared")), out.path(), "d", true);
            }),
            "下载内容过大（超过 2 MB）");
  // Hidden files are listed too, so a temporary file with a leading dot would show.
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // A video may be larger than an image.
  EXPECT_EQ(error_of([&] {
              cli.download_url(QString::fromStdString(srv.url("/fits")), out.path(), "f");
            }),
            "下载内容过大（超过 1 MB）");
  EXPECT_TRUE(QFileInfo::exists(
      cli.download_url(QString::fromStdString(srv.url("/fits")), out.path(), "f", true)));
}

// An error body is masked before it is cut: a cut inside the key leaves no piece of it.
TEST(Client, AnErrorBodyCutInsideTheKeyShowsNoneOfIt) {
  ArkStandIn srv;
  // The message keeps 1000 characters of the body. With 985 in front of the key, the cut falls
  // after its first 15 characters. Masking done after the cut would look for the whole key and
  // miss that piece.
  const std::string body = std::string(985, 'x') + kKey + std::string(100, 'y');
  srv.on("POST", "/api/v3/images/generations", ArkStandIn::bytes(400, body, "text/plain"));
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()));
  ImageRequest req;
  req.model = "m";
  const QString message = error_of([&] { cli.generate_image(req); });
  ASSERT_TRUE(message.startsWith("HTTP 400：xxx")) << message.toStdString();
  const QString key = QString::fromStdString(kKey);
  // Looks for each run of 8 characters from the key. The 23 characters give 16 runs, and the first
  // 8 of them would lie inside a piece of 15 left over.
  for (qsizetype i = 0; i + 8 <= key.size(); ++i)
    EXPECT_FALSE(message.contains(key.mid(i, 8))) << message.right(40).toStdString();
}

// Only an answer asked to hold its images may be large: a link answer, a task
// or a model list of megabytes is cut off at the small cap.
TEST(Client, OnlyInlineImageAnswersMayBeLarge) {
  ArkStandIn srv;
  ClientTimeouts limits = quick(5);
  // 65536 bytes, which the message shows as 0.0625 MB. The padding below is 102400 bytes, so each
  // of the answers exceeds the cap.
  limits.max_small_json_bytes = 64 << 10;
  ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(srv.base_url()), 5,
                     nullptr, limits);
  const std::string pad(100 << 10, 'x');
  srv.on("POST", "/api/v3/images/generations",
         ArkStandIn::json(200, R"({"pad":")" + pad + R"(","data":[{"url":"http://a/b.png"}]})"));
  srv.on("GET", "/api/v3/models", ArkStandIn::json(200, R"({"pad":")" + pad + R"("})"));
  ImageRequest req;
  req.model = "m";
  EXPECT_EQ(error_of([&] { cli.generate_image(req); }), "响应过大（超过 0.0625 MB）");
  EXPECT_EQ(error_of([&] { cli.list_models(); }), "响应过大（超过 0.0625 MB）");
  // The answer stays the same and still holds a link. What lifts the cap is the format that was
  // asked for, not what came back.
  req.response_format = "b64_json";
  EXPECT_EQ(error_of([&] { cli.generate_image(req); }), "<no error>");
}

// The local time the journal and the log stamp, without a time-zone lookup per call.
TEST(LocalClock, IsTheLocalTimeWithItsOffset) {
  for (int i = 0; i < 2; ++i) {  // the first call looks the offset up, the second uses it
    const QDateTime system = QDateTime::currentDateTime();
    const QDateTime ours = local_now();
    EXPECT_EQ(ours.offsetFromUtc(), system.offsetFromUtc());
    // Either clock may be ahead, so the distance is taken without its sign.
    EXPECT_LE(std::abs(ours.msecsTo(system)), 1000);
    EXPECT_EQ(ours.toString(QStringLiteral("HH:mm")), system.toString(QStringLiteral("HH:mm")))
        << "unless the minute turned in between";
  }
}

// The service's calls carry the key and, for a creation, a paid request:
// a redirect to another scheme, host or port is refused before anything goes
// there, and a creation is not sent along any redirect at all. The message
// names where the redirect pointed, without its query or the key.
TEST(Client, ApiCallsFollowNoRedirectToAnotherOrigin) {
  struct Call {
    const char* name;
    std::string method, path;
    // Takes the client as an argument because each combination of call and status builds a new
    // one.
    std::function<void(ArkMediaClient&)> invoke;
  };
  const std::vector<Call> calls = {
      {"image creation", "POST", "/api/v3/images/generations",
       [](ArkMediaClient& c) {
         ImageRequest req;
         req.model = "m";
         req.prompt = "p";
         c.generate_image(req);
       }},
      {"edit creation", "POST", "/api/v3/images/generations",
       [](ArkMediaClient& c) {
         ImageRequest req;
         req.model = "m";
         req.prompt = "p";
         req.image = "data:image/png;base64,iVBORw0KGgo=";
         c.generate_image(req);
       }},
      {"video creation", "POST", "/api/v3/contents/generations/tasks",
       [](ArkMediaClient& c) {
         VideoRequest req;
         req.model = "m";
         req.prompt = "p";
         c.create_video_task(req);
       }},
      {"task poll", "GET", "/api/v3/contents/generations/tasks/cgt-1",
       [](ArkMediaClient& c) { c.get_video_task("cgt-1"); }},
      {"model list", "GET", "/api/v3/models", [](ArkMediaClient& c) { c.list_models(); }},
      {"connectivity test", "GET", "/api/v3/models",
       [](ArkMediaClient& c) { c.test_connectivity(5, 5); }},
      {"task cancel", "DELETE", "/api/v3/contents/generations/tasks/cgt-1",
       [](ArkMediaClient& c) { c.cancel_video_task("cgt-1", 5); }},
  };
  for (const Call& call : calls) {
    for (int status : {301, 302, 303, 307, 308}) {
      SCOPED_TRACE(std::string(call.name) + " answered " + std::to_string(status));
      // New servers for each case, so that the empty request list below speaks for this call
      // alone.
      ArkStandIn api, other;
      // If the client did follow, it would get a plausible success with both an id and a data
      // list, and the missing error would show it.
      other.on(call.method, "/x", ArkStandIn::json(200, R"({"id":"cgt-2","data":[]})"));
      // The key is placed in the query and in the fragment of the target, so a message quoting the
      // address in full would expose it.
      api.on(call.method, call.path,
             ArkStandIn::redirect(other.url("/x") + "?k=" + kKey + "#" + kKey, status));
      ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(api.base_url()), 5);
      const QString message = error_of([&] { call.invoke(cli); });
      EXPECT_TRUE(message.contains(
          QStringLiteral("（HTTP %1 → http://127.0.0.1:%2/x）").arg(status).arg(other.port())))
          << message;
      // Searching for the first 12 characters finds a shortened key as well as a whole one.
      EXPECT_FALSE(message.contains(QString::fromStdString(kKey.substr(0, 12)))) << message;
      // The streamed part is evaluated just when the check fails, that is when the list has a
      // first element. On an empty list front() would be undefined.
      EXPECT_TRUE(other.requests().empty()) << other.requests().front().method;
    }
  }
}

// Within the service's own origin a read may be moved; a creation is sent
// once and never along a redirect, as a 307 or 308 would send it again.
TEST(Client, SameOriginRedirectsMoveReadsButNoCreation) {
  ArkStandIn api;
  // A 308 keeps the method. The list is read through it in each round of the loop below.
  api.on("GET", "/api/v3/models", ArkStandIn::redirect("/api/v3/models-moved", 308));
  api.on("GET", "/api/v3/models-moved", ArkStandIn::json(200, R"({"data":[{"id":"m"}]})"));
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    api.on("POST", "/api/v3/images/generations",
           ArkStandIn::redirect("/api/v3/images/again", status));
    // The target answers a POST and a GET alike, as a client that follows a 301, 302 or 303 may
    // change the method. Either way a followed redirect would succeed and be noticed.
    api.on("POST", "/api/v3/images/again",
           ArkStandIn::json(200, R"({"data":[{"url":"http://127.0.0.1:1/a.png"}]})"));
    api.on("GET", "/api/v3/images/again",
           ArkStandIn::json(200, R"({"data":[{"url":"http://127.0.0.1:1/a.png"}]})"));
    ArkMediaClient cli(QString::fromStdString(kKey), QString::fromStdString(api.base_url()), 5);
    EXPECT_EQ(cli.list_models().dump(), R"({"data":[{"id":"m"}]})");
    ImageRequest req;
    req.model = "m";
    req.prompt = "p";
    const QString message = error_of([&] { cli.generate_image(req); });
    // A 303 may follow a creation the service took: its outcome is unknown.
    if (status == 303) {
      EXPECT_TRUE(message.startsWith("创建结果未知")) << message;
      EXPECT_TRUE(message.contains("创建请求被重定向，未跟随")) << message;
    } else {
      EXPECT_TRUE(message.startsWith("创建请求被重定向，未再发送")) << message;
    }
    // Beyond the wording of the message, this proves that nothing was sent to the new place by
    // either method.
    EXPECT_TRUE(api.requests_to("/api/v3/images/again").empty());
  }
  // The moved reads are among these requests: a redirect within the origin keeps the key, in
  // contrast to KeyNeverLeavesItsOrigin.
  for (const auto& r : api.requests())
    EXPECT_EQ(r.header("Authorization"), "Bearer " + kKey) << r.path;
}
