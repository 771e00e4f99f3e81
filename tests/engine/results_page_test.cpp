// The run's results page: what it says, that nothing on it runs or leaves the
// folder, and that a real browser shows every result.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "engine/records/results_page.h"
#include "support/engine_fixture.h"
#include "support/key_forms.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

std::string solid_png(QColor colour) {
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes.toStdString();
}

class ResultsPageTest : public EngineFixture {
 protected:
  // Three attempts: a red image, a refusal, a blue image.
  void run_three() {
    auto answer = [this](const char* path) {
      return ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url(path) + R"("}]})");
    };
    srv.on_sequence(
        "POST", kImagesPath,
        {answer("/red.png"),
         ArkStandIn::json(400, R"({"error":{"code":"InvalidParameter","message":"尺寸不对"}})"),
         answer("/blue.png")});
    srv.on("GET", "/red.png", ArkStandIn::bytes(200, solid_png(QColor(230, 20, 20)), "image/png"));
    srv.on("GET", "/blue.png", ArkStandIn::bytes(200, solid_png(QColor(20, 20, 230)), "image/png"));
    run({{QStringLiteral("红色 <script>alert(1)</script>"), {}},
         {QStringLiteral("坏的"), {}},
         {QStringLiteral("蓝色 & \"引号\" ") + host.key, {}}});
  }
  QString page() { return QString::fromUtf8(TempDir::read(out.file(kResultsPageFileName))); }
};

}  // namespace

TEST_F(ResultsPageTest, EveryAttemptOfTheRunWithWhatMadeIt) {
  run_three();
  const QString html = page();
  ASSERT_FALSE(html.isEmpty()) << host.log.join("\n");
  EXPECT_TRUE(html.contains("<p class=\"meta counts\">成功 2，失败 1，共 3</p>")) << html;
  EXPECT_EQ(html.count(QRegularExpression("<div class=\"item\" id=\"a-[\\w-]+-\\d+-\\d+\">")), 2);
  EXPECT_EQ(
      html.count(QRegularExpression("<div class=\"item failed\" id=\"a-[\\w-]+-\\d+-\\d+\">")), 1);
  EXPECT_TRUE(html.contains("红色 &lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_TRUE(html.contains("蓝色 &amp; &quot;引号&quot;"));
  EXPECT_FALSE(html.contains("<script")) << "text is text";
  EXPECT_FALSE(html.contains(host.key)) << "the key never goes into the page";
  // Why in one line, the service's answer folded under "详情".
  EXPECT_TRUE(
      html.contains("<div class=\"error small\">HTTP "
                    "400（InvalidParameter）：有参数不被接受（服务说明：尺寸不对），请检查尺寸、时"
                    "长等设置</div>"))
      << html;
  EXPECT_TRUE(html.contains(
      "<details class=\"small\"><summary>详情</summary><pre>HTTP 400：{&quot;error&quot;"))
      << html;
  // Every link is a file of the folder, and each result is one of them.
  const QRegularExpression links(QStringLiteral("(?:src|href)=\"([^\"]*)\""));
  QStringList targets;
  for (auto it = links.globalMatch(html); it.hasNext();) targets << it.next().captured(1);
  for (const QString& t : targets) EXPECT_TRUE(t.startsWith("./") && !t.mid(2).contains('/')) << t;
  for (const QString& name : out.results()) EXPECT_TRUE(targets.contains("./" + name)) << name;
  EXPECT_EQ(out.results().size(), 2);

  // The next run's page replaces it; a link planted under its name is replaced, not followed.
  TempDir elsewhere;
  const QString target = elsewhere.file("victim.html");
  TempDir::write(target, "untouched");
  QFile::remove(out.file(kResultsPageFileName));
  ASSERT_TRUE(QFile::link(target, out.file(kResultsPageFileName)));
  run_three();
  EXPECT_EQ(TempDir::read(target), "untouched");
  EXPECT_FALSE(QFileInfo(out.file(kResultsPageFileName)).isSymLink());
  EXPECT_EQ(page().count("<div class=\"item"), 3) << "this run's attempts only";
}

// The page is masked as it is written: a text that reached it with the key
// in it, in any form, shows none of it there.
TEST(ResultsPageAsWritten, TheKeyInAnyFormIsMaskedOutOfThePage) {
  const QString key = kEchoedKey;
  std::vector<ResultsPageItem> items;
  for (const auto& [name, form] : key_forms(key)) {
    ResultsPageItem item;
    item.job = static_cast<int>(items.size()) + 1;
    item.rep = 1;
    item.state = attempt_state::kFailed;
    item.inputs.prompt = QStringLiteral("prompt ") + form;
    item.error =
        QStringLiteral(R"(HTTP 400：{"error":{"message":"x )") + form + QStringLiteral(R"x("}})x");
    items.push_back(item);
  }
  ResultsPageRun run{"R1", "batch", "图片生成", "m", "", "", 1, 0, 1, 0, {}, key};
  const QString html = results_page_html(run, items);
  ASSERT_FALSE(key_found(html.toUtf8(), key).isEmpty()) << "the test's own";
  TempDir folder;
  write_results_page(folder.path(), run, items);
  EXPECT_EQ(key_found(TempDir::read(folder.file(kResultsPageFileName)), key), QStringList());
}

// Opened in Chromium with no window: it shows the red and the blue result.
TEST_F(ResultsPageTest, AHeadlessBrowserShowsEveryResult) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed";
  run_three();
  const QString shot = out.file("shot.png");
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(chromium,
          {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
           "--hide-scrollbars", "--user-data-dir=" + out.file("profile"), "--window-size=1000,800",
           "--screenshot=" + shot, "file://" + out.file(kResultsPageFileName)});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QImage image(shot);
  ASSERT_FALSE(image.isNull()) << p.readAll().toStdString();
  // A thumbnail is a long run of its colour across a row; text and borders are not.
  auto shown = [&](QColor want) {
    for (int y = 0; y < image.height(); ++y) {
      int run = 0;
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const bool near = std::abs(c.red() - want.red()) <= 12 &&
                          std::abs(c.green() - want.green()) <= 12 &&
                          std::abs(c.blue() - want.blue()) <= 12;
        run = near ? run + 1 : 0;
        if (run >= 150) return true;
      }
    }
    return false;
  };
  const bool red = shown(QColor(230, 20, 20)), blue = shown(QColor(20, 20, 230));
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);

  // A star put on in the gallery shows on the page through its stylesheet,
  // the page itself untouched; none shows before.
  auto gold = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (std::abs(c.red() - 0xe0) <= 16 && std::abs(c.green() - 0xa8) <= 16 && c.blue() <= 40)
          ++n;
      }
    return n;
  };
  EXPECT_EQ(gold(image), 0);
  const QString html = page();
  const QRegularExpressionMatch first =
      QRegularExpression("id=\"(a-[\\w-]+)-(\\d+)-(\\d+)\"").match(html);
  ASSERT_TRUE(first.hasMatch());
  const QString run = first.captured(1).mid(2);
  write_favourites_css(out.path(),
                       {{run, first.captured(2).toInt(), first.captured(3).toLongLong()}});
  QProcess again;
  again.start(
      chromium,
      {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
       "--hide-scrollbars", "--user-data-dir=" + out.file("profile2"), "--window-size=1000,800",
       "--screenshot=" + out.file("shot2.png"), "file://" + out.file(kResultsPageFileName)});
  ASSERT_TRUE(again.waitForFinished(60000));
  EXPECT_GT(gold(QImage(out.file("shot2.png"))), 20);
  EXPECT_EQ(page(), html);
}
