// Local images and folders as sources: header reading, intake checks, and
// the data URLs the attempts send, against the stand-in.
#include <sys/resource.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include "engine/inputs/intake.h"
#include "engine/inputs/local_image.h"
#include "engine/records/journal.h"
#include "support/engine_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// Qt reads GIF but does not write it: a minimal one, made by hand.
QByteArray gif(int w, int h) {
  QByteArray b("GIF89a", 6);
  auto le = [&](int v) { b.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
  le(w);
  le(h);
  b.append("\x80\x00\x00\xff\xff\xff\x00\x00\x00", 9);
  b.append("\x2c\x00\x00\x00\x00", 5);
  le(w);
  le(h);
  b.append("\x00\x02\x02\x44\x01\x00\x3b", 7);
  return b;
}

QByteArray encoded(QSize size, const char* format) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(QColor(200, 120, 40));
  if (QByteArray(format) == "GIF") return gif(size.width(), size.height());
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buffer, format)) << format;
  return bytes;
}

// A JPEG segment of `marker` whose length field says `length` (2 to 65535), filled with "x".
QByteArray jpeg_segment(char marker, int length) {
  QByteArray segment("\xFF", 1);
  segment.append(marker)
      .append(static_cast<char>(length >> 8))
      .append(static_cast<char>(length & 0xFF));
  return segment.append(QByteArray(length - 2, 'x'));
}

QString data_url(const QString& format, const QByteArray& bytes) {
  return "data:image/" + format + ";base64," + QString::fromLatin1(bytes.toBase64());
}

class LocalImageTest : public EngineFixture {
 protected:
  TempDir photos;
  QString put(const QString& name, const QByteArray& bytes) {
    const QString path = photos.file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    TempDir::write(path, bytes);
    return path;
  }
  void use_edit(const QString& sources) {
    form.var_mode.set_text(MODE_EDIT);
    form.var_model.set_text("seededit-3-0-i2i-250628");
    form.var_edit_urls.set_text(sources);
    form.txt_edit_prompt.set_text("换成白色背景");
    host.jobs = [this] { return collect_jobs(form); };
  }
};

TEST_F(LocalImageTest, HeadersOfEveryFormatAreReadFromTheirBytes) {
  const struct {
    const char* qt_format;
    const char* name;
    QString format;
  } rows[] = {{"JPEG", "a.jpg", "jpeg"}, {"PNG", "a.png", "png"},   {"WEBP", "a.webp", "webp"},
              {"BMP", "a.bmp", "bmp"},   {"TIFF", "a.tif", "tiff"}, {"GIF", "a.gif", "gif"}};
  for (const auto& row : rows) {
    const QString path = put(row.name, encoded(QSize(37, 23), row.qt_format));
    const auto header = read_image_header(path);
    ASSERT_TRUE(header) << row.name;
    EXPECT_EQ(header->format, row.format) << row.name;
    EXPECT_EQ(header->width, 37) << row.name;
    EXPECT_EQ(header->height, 23) << row.name;
  }
  // A lossless WebP and one with an extended header.
  QImage alpha(19, 7, QImage::Format_ARGB32);
  alpha.fill(Qt::transparent);
  QByteArray lossless;
  QBuffer buffer(&lossless);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(alpha.save(&buffer, "WEBP", 100));
  const auto webp = read_image_header(put("alpha.webp", lossless));
  ASSERT_TRUE(webp);
  EXPECT_EQ(webp->width, 19);
  EXPECT_EQ(webp->height, 7);

  // A camera JPEG: a large EXIF segment before the frame header.
  QByteArray jpeg = encoded(QSize(640, 480), "JPEG");
  jpeg.insert(2, jpeg_segment('\xE1', 60000));
  const auto camera = read_image_header(put("camera.jpg", jpeg));
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->width, 640);
  EXPECT_EQ(camera->height, 480);

  // Segments that end at, and straddle, the borders of what is read at once
  // (the first 4 KiB, then 8 KiB windows): the frame header is still found,
  // and one cut short is no image.
  const QByteArray plain = encoded(QSize(321, 123), "JPEG");
  for (const int first : {4080, 4087, 4088, 4089, 4090, 4091, 4094, 12270, 12276, 12279}) {
    for (const int second : {2, 8183, 8185, 8188, 20000}) {
      SCOPED_TRACE(QStringLiteral("%1 + %2").arg(first).arg(second).toStdString());
      QByteArray j = plain;
      for (const int length : {second, first}) j.insert(2, jpeg_segment('\xE2', length));
      const auto h = read_image_header(put("straddle.jpg", j));
      ASSERT_TRUE(h);
      EXPECT_EQ(h->width, 321);
      EXPECT_EQ(h->height, 123);
      const qsizetype frame = j.indexOf("\xFF\xC0", 4 + first + second);
      ASSERT_GT(frame, 0);
      EXPECT_FALSE(read_image_header(put("straddle.jpg", j.left(frame + 6))));
    }
  }

  // Not images, whatever the name says.
  EXPECT_FALSE(read_image_header(put("notes.jpg", "just some text\n")));
  EXPECT_FALSE(read_image_header(put("cut.png", encoded(QSize(5, 5), "PNG").left(12))));
  EXPECT_FALSE(read_image_header(put("empty.gif", "")));
  EXPECT_FALSE(read_image_header(put("zero.bmp", QByteArray("BM") + QByteArray(40, '\0'))));
  // Found by fuzzing: a TIFF cut off inside its own header.
  EXPECT_FALSE(read_image_header(put("cut.tif", QByteArray("II*\0", 4))));
  EXPECT_FALSE(read_image_header(put("cut2.tif", QByteArray("MM\0*\0\0", 6))));
}

// Every file of a batch, checked alone: what the batch must say of each.
QStringList alone(const QStringList& paths) {
  QStringList refusals;
  for (const QString& path : paths) {
    try {
      check_local_image(path);
      refusals << QString();
    } catch (const std::exception& e) {
      refusals << error_message(e);
    }
  }
  return refusals;
}

// Every kind of file a table may name, each with the verdict in its words.
TEST_F(LocalImageTest, EveryKindOfFileGetsItsVerdict) {
  QStringList kinds;
  for (const auto& [qt_format, name] : {std::pair{"JPEG", "a.jpg"},
                                        {"PNG", "a.png"},
                                        {"WEBP", "a.webp"},
                                        {"BMP", "a.bmp"},
                                        {"TIFF", "a.tif"},
                                        {"GIF", "a.gif"}})
    kinds << put(name, encoded(QSize(37, 23), qt_format));
  const QByteArray plain = encoded(QSize(321, 123), "JPEG");
  // Frame headers past the first read: one window further on, segments that
  // straddle its borders, and more windows than are read through the queue.
  QByteArray camera = plain;
  camera.insert(2, jpeg_segment('\xE1', 60000));
  kinds << put("camera.jpg", camera);
  for (const auto& [first, second] : {std::pair{4087, 8185}, {4094, 8188}, {12276, 20000}}) {
    QByteArray j = plain;
    for (const int length : {second, first}) j.insert(2, jpeg_segment('\xE2', length));
    const QString name = QStringLiteral("straddle-%1-%2").arg(first).arg(second);
    kinds << put(name + ".jpg", j);
    kinds << put(name + "-cut.jpg", j.left(j.indexOf("\xFF\xC0", 4 + first + second) + 6));
  }
  QByteArray deep = plain;
  for (int k = 0; k < 6; ++k) deep.insert(2, jpeg_segment('\xE3', 9000));
  kinds << put("deep.jpg", deep);
  QByteArray big = encoded(QSize(20, 20), "PNG");
  big.append(QByteArray((qint64{10} << 20) - big.size() + 1, '\0'));
  kinds << put("big.png", big) << put("wide.png", encoded(QSize(6001, 2), "PNG"))
        << put("notes.jpg", "just some text\n") << put("empty.gif", "")
        << put("cut.tif", QByteArray("II*\0", 4)) << photos.file("missing.jpg") << photos.path();
  const QString fifo = photos.file("pipe.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  kinds << fifo;
  ASSERT_TRUE(QFile::link(kinds[0], photos.file("link.jpg")));
  ASSERT_TRUE(QFile::link(photos.file("nowhere.jpg"), photos.file("dangling.jpg")));
  kinds << photos.file("link.jpg") << photos.file("dangling.jpg");

  QStringList paths;
  for (int k = 0; k < 200; ++k) paths << kinds[(k * 7) % kinds.size()];
  const QStringList expected = alone(paths);
  // The verdicts are not all alike: the table above reaches every kind of refusal.
  const auto says = [&](const QString& path) { return expected[paths.indexOf(path)]; };
  EXPECT_EQ(says(kinds[0]), "");
  EXPECT_EQ(says(photos.file("camera.jpg")), "");
  EXPECT_EQ(says(photos.file("deep.jpg")), "");
  EXPECT_EQ(says(photos.file("straddle-12276-20000.jpg")), "");
  EXPECT_EQ(says(photos.file("straddle-4094-8188-cut.jpg")),
            "不是可用的图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：" +
                photos.file("straddle-4094-8188-cut.jpg"));
  EXPECT_EQ(says(photos.file("missing.jpg")), "本地图片不存在：" + photos.file("missing.jpg"));
  EXPECT_EQ(says(photos.path()), "本地图片不是普通文件：" + photos.path());
  EXPECT_EQ(says(fifo), "本地图片不是普通文件：" + fifo);
  EXPECT_EQ(says(photos.file("big.png")),
            "本地图片超过 10 MB：" + photos.file("big.png") + "（10.0 MB）");
}

TEST_F(LocalImageTest, AFolderIsABatchInNaturalOrderSentInline) {
  serve_images();
  const QByteArray webp = encoded(QSize(30, 20), "WEBP");
  const QByteArray jpeg = encoded(QSize(40, 30), "JPEG");
  const QByteArray png = encoded(QSize(50, 40), "PNG");
  put("10.png", png);
  put("2.jpg", jpeg);
  put("1.webp", webp);
  put("notes.txt", "not a photo\n");
  put("sub/3.png", png);
  use_edit(photos.path());
  host.told(engine->start());
  finish_run(*engine, queue);

  ASSERT_TRUE(host.boxes.empty()) << host.boxes[0].text.toStdString();
  const auto requests = bodies(kImagesPath);
  ASSERT_EQ(requests.size(), 3u) << host.log.join("\n").toStdString();
  EXPECT_EQ(QString::fromStdString(requests[0]["image"]), data_url("webp", webp));
  EXPECT_EQ(QString::fromStdString(requests[1]["image"]), data_url("jpeg", jpeg));
  EXPECT_EQ(QString::fromStdString(requests[2]["image"]), data_url("png", png));
  EXPECT_EQ(out.results().size(), 3u);
  EXPECT_TRUE(host.log.contains("[1/3] 本地源图：1.webp（1 KB，30×20）"))
      << host.log.join("\n").toStdString();
  EXPECT_TRUE(host.log.filter("HEAD").isEmpty()) << "no source check for a local file";
  EXPECT_FALSE(host.log.join("\n").contains("base64,"));

  // The journal and the table name the file, never its bytes.
  const QByteArray journal = TempDir::read(out.file(kJournalFileName));
  EXPECT_TRUE(journal.contains(("\"source\":\"" + photos.file("2.jpg") + "\"").toUtf8()));
  EXPECT_FALSE(journal.contains("base64"));
  EXPECT_FALSE(TempDir::read(out.file(kResultsFileName)).contains("base64"));
}

// A link in the folder is the file it leads to when that is in the folder;
// one leading out of it (a passport scan elsewhere) is never sent, and named.
TEST_F(LocalImageTest, AFolderLinkLeadingOutOfItIsSkippedAndNamed) {
  serve_images();
  TempDir elsewhere;
  const QByteArray secret = encoded(QSize(20, 20), "PNG");
  TempDir::write(elsewhere.file("passport-scan.png"), secret);
  const QByteArray png = encoded(QSize(50, 40), "PNG");
  put("a.png", png);
  put("sub/b.png", encoded(QSize(10, 10), "PNG"));
  ASSERT_TRUE(QFile::link(elsewhere.file("passport-scan.png"), photos.file("c.png")));
  ASSERT_TRUE(QFile::link(photos.file("sub/b.png"), photos.file("d.png")));
  ASSERT_TRUE(
      QFile::link("../" + QFileInfo(photos.path()).fileName() + "/a.png", photos.file("e.png")));
  use_edit(photos.path());
  QStringList notes;
  const std::vector<Job> jobs = collect_jobs(form, &notes);
  EXPECT_EQ(notes, QStringList{"已跳过文件夹 " + photos.path() + " 中指向文件夹以外的链接：c.png"});
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].source_text(), photos.file("a.png"));
  EXPECT_EQ(jobs[1].source_text(), photos.file("sub/b.png"))
      << "the file it leads to is what is opened";
  EXPECT_EQ(jobs[2].source_text(), photos.file("a.png"));
  host.told(engine->start());
  finish_run(*engine, queue);
  const auto requests = bodies(kImagesPath);
  ASSERT_EQ(requests.size(), 3u) << host.log.join("\n").toStdString();
  for (const Json& r : requests)
    EXPECT_NE(QString::fromStdString(r["image"]), data_url("png", secret));
  // A path the user names may itself be a link, to anywhere.
  use_edit(photos.file("c.png"));
  EXPECT_EQ(collect_jobs(form).at(0).source_text(), photos.file("c.png"));
}

// "~/商品图/" is the user's home folder as a shell reads it; an entry that is
// neither a link nor a file is named beside the ones that are.
TEST_F(LocalImageTest, AHomeFolderPathAndAnEntryOfNothing) {
  const QByteArray old_home = qgetenv("HOME");
  qputenv("HOME", photos.path().toUtf8());
  put("商品图/1.png", encoded(QSize(8, 8), "PNG"));
  use_edit("~/商品图/ ~/没有这个.txt");
  QStringList notes;
  const std::vector<Job> jobs = collect_jobs(form, &notes);
  qputenv("HOME", old_home);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].source_text(), photos.file("商品图/1.png"));
  EXPECT_EQ(notes, QStringList{"已忽略既不是链接也不是现有文件的内容：~/没有这个.txt"});
}

TEST_F(LocalImageTest, AVideoFirstFrameAndAMixedList) {
  const QByteArray png = encoded(QSize(64, 36), "PNG");
  const QString frame = put("frame one.png", png);
  srv.on("POST", kTasksPath, ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv.on("GET", std::string(kTasksPath) + "/cgt-1",
         ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                   srv.url("/v.mp4") + "\"}}"));
  srv.on("GET", "/v.mp4", ArkStandIn::bytes(200, kMp4, "video/mp4"));
  form.var_mode.set_text(MODE_VIDEO);
  form.var_model.set_text("seedance-1-5-pro-251215");
  form.var_video_input_mode.set_text(VIDEO_INPUT_IMAGE);
  form.var_video_image_urls.set_text(QUrl::fromLocalFile(frame).toString());
  form.txt_video_prompt.set_text("镜头推进");
  host.jobs = [this] { return collect_jobs(form); };
  host.told(engine->start());
  finish_run(*engine, queue);
  const auto tasks = bodies(kTasksPath);
  ASSERT_EQ(tasks.size(), 1u) << host.log.join("\n").toStdString();
  EXPECT_EQ(QString::fromStdString(tasks[0]["content"][1]["image_url"]["url"]),
            data_url("png", png));
  EXPECT_TRUE(host.log.contains("[1/1] 本地首帧图：frame one.png（1 KB，64×36）"))
      << host.log.join("\n").toStdString();
  EXPECT_EQ(out.results(), QStringList{"video_001_01_cgt-1.mp4"});

  // Links and paths mixed, in a list and in a TXT; a quoted path keeps its space.
  const QString jpg = put("b.jpg", encoded(QSize(8, 8), "JPEG"));
  EXPECT_EQ(parse_url_or_txt("https://a/1.jpg \"" + frame + "\", " +
                             QUrl::fromLocalFile(jpg).toString() + " not-a-link"),
            (QStringList{"https://a/1.jpg", frame, jpg}));
  const QString txt =
      put("list.txt",
          ("https://a/1.jpg\n" + jpg + "\nnot-a-url\n" + photos.path() + "/sub\n").toUtf8());
  put("sub/c.gif", encoded(QSize(3, 3), "GIF"));
  EXPECT_EQ(parse_url_or_txt(txt),
            (QStringList{"https://a/1.jpg", jpg, "not-a-url", photos.file("sub/c.gif")}));
  // "localhost" names this machine as an empty host does.
  EXPECT_EQ(parse_url_or_txt("file://localhost" + jpg), QStringList{jpg});
  EXPECT_EQ(
      parse_url_or_txt("FILE://LocalHost" + QUrl::fromLocalFile(frame).path(QUrl::FullyEncoded)),
      QStringList{frame});
}

TEST_F(LocalImageTest, RefusalsNameTheFileAndSpendNothing) {
  serve_images();
  const QString fifo = photos.file("pipe.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QByteArray big = encoded(QSize(20, 20), "PNG");
  big.append(QByteArray((qint64{10} << 20) - big.size() + 1, '\0'));
  TempDir empty_folder;
  TempDir::write(empty_folder.file("readme.txt"), "no photos here\n");
  const struct {
    QString sources;
    QString says;
  } rows[] = {
      {photos.file("missing.jpg"), "本地图片不存在：" + photos.file("missing.jpg")},
      {fifo, "本地图片不是普通文件：" + fifo},
      {put("fake.jpg", "<html>not an image</html>"),
       "不是可用的图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：" + photos.file("fake.jpg")},
      {put("big.png", big), "本地图片超过 10 MB：" + photos.file("big.png") + "（10.0 MB）"},
      {put("wide.png", encoded(QSize(6001, 2), "PNG")),
       "本地图片超过 6000×6000 像素：" + photos.file("wide.png") + "（6001×2）"},
      {empty_folder.path(),
       "文件夹中没有图片（支持 JPEG、PNG、WebP、BMP、TIFF、GIF）：" + empty_folder.path()},
      {"https://a/ok.jpg " + photos.file("missing.jpg"),
       "本地图片不存在：" + photos.file("missing.jpg")},
      // Another host's file is not one of ours, whatever path it names.
      {"file://otherhost" + photos.file("b.jpg"),
       "不支持其他主机上的文件：file://otherhost" + photos.file("b.jpg")},
      // A NUL would cut the name short where the system reads it.
      {"file://" + photos.file("a%00.jpg"),
       "本地路径含有无效字符：file://" + photos.file("a%00.jpg")},
  };
  for (const auto& row : rows) {
    host.boxes.clear();
    use_edit(row.sources);
    host.told(engine->start());
    finish_run(*engine, queue);
    ASSERT_EQ(host.boxes.size(), 1u) << row.sources.toStdString();
    EXPECT_EQ(host.boxes[0].title, "参数错误");
    EXPECT_EQ(host.boxes[0].text, row.says);
  }
  EXPECT_TRUE(srv.requests_to(kImagesPath).empty());
  EXPECT_TRUE(out.results().isEmpty());

  // A folder with one bad photo among good ones is refused as a whole, naming it.
  TempDir mixed;
  TempDir::write(mixed.file("1.png"), encoded(QSize(4, 4), "PNG"));
  TempDir::write(mixed.file("2.png"), encoded(QSize(6001, 1), "PNG"));
  host.boxes.clear();
  use_edit(mixed.path());
  host.told(engine->start());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_TRUE(host.boxes[0].text.startsWith("本地图片超过 6000×6000 像素：" + mixed.file("2.png")));

  // Deleted between intake and its attempt: that attempt fails, naming the file.
  TempDir later;
  const QString gone = later.file("gone.png");
  TempDir::write(gone, encoded(QSize(4, 4), "PNG"));
  host.boxes.clear();
  use_edit(gone);
  const std::vector<Job> jobs = collect_jobs(form);
  QFile::remove(gone);
  host.jobs = [jobs] { return jobs; };
  host.told(engine->start());
  finish_run(*engine, queue);
  EXPECT_TRUE(host.log.contains("[1/1] 第1/1次失败：本地图片不存在：" + gone))
      << host.log.join("\n").toStdString();
}

// Noise does not compress: a photo as big as a camera's, its bytes all different.
QByteArray noise_photo(QSize size, const char* format) {
  QImage img(size, QImage::Format_RGB32);
  quint32 x = 2463534242u;
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
    for (int i = 0; i < size.width(); ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      line[i] = 0xFF000000u | (x & 0xFFFFFFu);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buffer, format, 100)) << format;
  return bytes;
}

// What the service receives is the JSON the request says, byte for byte as
// it is written out, with each photo's data URL decoding to the file itself,
// whatever the prompt beside it holds.
TEST_F(LocalImageTest, ABigPhotoArrivesWholeInValidJsonBesideAnyPrompt) {
  serve_images();
  const QByteArray jpeg = noise_photo(QSize(1400, 1000), "JPEG");
  const QByteArray png = noise_photo(QSize(700, 500), "PNG");
  ASSERT_GT(jpeg.size(), 2 << 20);
  put("1.jpg", jpeg);
  put("2.png", png);
  const QString prompt =
      QStringLiteral("换成\"白色\"背景 \\ C:\\图，第二段\t</script> \u2028 %41 +/=");
  use_edit(photos.path());
  form.txt_edit_prompt.set_text(prompt);
  host.told(engine->start());
  finish_run(*engine, queue);

  ASSERT_TRUE(host.boxes.empty()) << host.boxes[0].text.toStdString();
  const auto requests = srv.requests_to(kImagesPath);
  ASSERT_EQ(requests.size(), 2u) << host.log.join("\n").toStdString();
  const std::pair<const char*, const QByteArray*> expected[] = {{"jpeg", &jpeg}, {"png", &png}};
  for (size_t i = 0; i < 2; ++i) {
    const std::string& raw = requests[i].body;
    EXPECT_EQ(requests[i].header("content-length"), std::to_string(raw.size()));
    const Json body = Json::parse(raw);  // throws, failing the test, when it is not JSON
    EXPECT_EQ(body.dump(-1, ' ', false, Json::error_handler_t::replace), raw)
        << "the body as the JSON library writes it";
    EXPECT_EQ(QString::fromStdString(body["prompt"].get<std::string>()), prompt);
    const std::string url = body["image"].get<std::string>();
    const std::string head = std::string("data:image/") + expected[i].first + ";base64,";
    ASSERT_EQ(url.rfind(head, 0), 0u) << url.substr(0, 60);
    const QByteArray decoded =
        QByteArray::fromBase64Encoding(QByteArray::fromStdString(url.substr(head.size())),
                                       QByteArray::AbortOnBase64DecodingErrors)
            .decoded;
    EXPECT_EQ(decoded.size(), expected[i].second->size());
    EXPECT_TRUE(decoded == *expected[i].second) << expected[i].first;
  }
  EXPECT_FALSE(host.log.join("\n").contains("base64,"));
  EXPECT_FALSE(TempDir::read(out.file(kJournalFileName)).contains("base64"));
}

// The data URL read in pieces of every size and from every offset is the
// same text as read whole; a file cut short or grown since its check is
// refused, not sent as something else.
TEST_F(LocalImageTest, APhotoIsReadInAnyPiecesAndAChangedOneIsRefused) {
  for (const int extra : {0, 1, 2}) {  // each remainder of the size by three
    QByteArray bytes = encoded(QSize(37, 23), "PNG");
    bytes.append(QByteArray(extra + (3 - bytes.size() % 3) % 3, '\x07'));
    const QString path = put(QStringLiteral("p%1.png").arg(extra), bytes);
    const std::string whole = data_url("png", bytes).toStdString();
    const auto part = local_image_part(path);
    ASSERT_EQ(part->size(), whole.size());
    for (const size_t piece : {1u, 2u, 3u, 4u, 5u, 7u, 64u, 1000u}) {
      std::string got;
      std::string buffer(piece, '?');
      for (uint64_t at = 0; at < part->size();) {
        const size_t n = part->read(at, buffer.data(), piece);
        ASSERT_GT(n, 0u);
        got.append(buffer.data(), n);
        at += n;
      }
      EXPECT_EQ(got, whole) << "pieces of " << piece << ", remainder " << extra;
    }
    for (uint64_t from = 0; from < 40; ++from) {
      std::string buffer(9, '?');
      const size_t n = part->read(from, buffer.data(), buffer.size());
      EXPECT_EQ(buffer.substr(0, n), whole.substr(from, 9)) << "from " << from;
    }
  }

  const QByteArray png = encoded(QSize(40, 40), "PNG");
  for (const bool shrink : {true, false}) {
    const QString path = put(shrink ? "cut.png" : "grown.png", png);
    const auto part = local_image_part(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    if (shrink) {
      ASSERT_TRUE(file.resize(png.size() / 2));
    } else {
      file.seek(png.size());
      file.write("more");
    }
    file.close();
    std::string buffer(static_cast<size_t>(part->size()), '?');
    try {
      part->read(0, buffer.data(), buffer.size());
      ADD_FAILURE() << "a changed file was read: " << shrink;
    } catch (const ArkError& e) {
      EXPECT_EQ(e.message(), "本地图片在读取时发生了变化：" + path);
    }
  }
}

}  // namespace
