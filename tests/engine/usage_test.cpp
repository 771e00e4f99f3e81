// What results cost: the price table's file, and the usage the service
// reports carried into the journal, the CSV and the run's summary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

#include "engine/cost/estimate.h"
#include "engine/cost/prices.h"
#include "engine/records/journal.h"
#include "engine/records/journal_index.h"
#include "support/engine_fixture.h"
#include "support/journal_lines.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

const QString kIntl = QStringLiteral("https://ark.ap-southeast.bytepluses.com/api/v3");
const QString kCn = QStringLiteral("https://ark.cn-beijing.volces.com/api/v3");

QString price_text(const std::optional<Price>& p) {
  return p ? QStringLiteral("%1 %2").arg(p->amount).arg(p->currency) : QStringLiteral("none");
}

}  // namespace

// A missing file is written with the built-in prices and reads back as them;
// an edited one is read as written, the nearest model and the site's own
// line first, and a model it leaves out keeps the model table's price.
TEST(Prices, TheFileIsWrittenOnceAndReadAsEdited) {
  TempDir dir;
  const QString path = dir.file("conf/prices.txt");
  const LoadedPrices first = load_prices(path);
  EXPECT_TRUE(first.error.isEmpty()) << first.error;
  ASSERT_TRUE(QFileInfo(path).isFile());
  const LoadedPrices again = load_prices(path);
  EXPECT_TRUE(again.error.isEmpty()) << again.error;
  EXPECT_EQ(again.table.entries().size(), default_prices().entries().size());
  EXPECT_EQ(price_text(again.table.find(kIntl, "seedream-4-5-251128", price_unit::kImage)),
            "0.04 USD");
  EXPECT_EQ(price_text(again.table.find(kIntl, "seedance-1-5-pro-251215", price_unit::kVideoAudio)),
            "2.4 USD");

  TempDir::write(path,
                 "\xEF\xBB\xBF# 自己的价格\n"
                 "intl seedream-4-5 image 0.05 usd   # 涨价了\n"
                 "\n"
                 "* seedream image 0.5 CNY\n"
                 "cn doubao-seedream-4-5-251128 image 0.25 CNY\n");
  const LoadedPrices edited = load_prices(path);
  EXPECT_TRUE(edited.error.isEmpty()) << edited.error;
  const PriceTable& t = edited.table;
  EXPECT_EQ(price_text(t.find(kIntl, "seedream-4-5-251128", price_unit::kImage)), "0.05 USD");
  EXPECT_EQ(price_text(t.find(kCn, "doubao-seedream-4-5-251128", price_unit::kImage)), "0.25 CNY");
  EXPECT_EQ(price_text(t.find(kCn, "doubao-seedream-4-0-250828", price_unit::kImage)), "0.5 CNY")
      << "the line for every site, when the site has none of its own";
  EXPECT_EQ(price_text(t.find(kIntl, "seedance-1-5-pro-251215", price_unit::kVideo)), "1.2 USD");
  EXPECT_EQ(price_text(t.find(kCn, "doubao-seedance-1-5-pro-251215", price_unit::kVideo)), "none")
      << "the table's figures are the international site's";
  EXPECT_EQ(price_text(t.find(kIntl, "seedream-5-5-261028", price_unit::image_at("1.5k"))),
            "0.02 USD");
}

// A line that cannot be read is named by its number; the built-in prices
// then stand, whole. So do a file that is not a regular file and a link
// planted where the file would be written.
TEST(Prices, AnUnreadableFileNamesItsLineAndTheDefaultsStand) {
  TempDir dir;
  const QString path = dir.file("prices.txt");
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"not a number", "intl seedream-4-5 image abc USD"},
      {"no currency", "intl seedream-4-5 image 0.05"},
      {"unknown site", "moon seedream-4-5 image 0.05 USD"},
      {"unknown unit", "intl seedream-4-5 pixel 0.05 USD"},
      {"negative", "intl seedream-4-5 image -1 USD"},
      {"not finite", "intl seedream-4-5 image inf USD"},
  };
  for (const auto& [what, line] : bad) {
    TempDir::write(path, QByteArray("# 注释\n") + line + "\nintl seedream-4-0 image 9 USD\n");
    const LoadedPrices loaded = load_prices(path);
    EXPECT_TRUE(loaded.error.startsWith(QStringLiteral("价格表第 2 行无法读取：")))
        << what << " " << loaded.error;
    EXPECT_TRUE(loaded.error.contains(path)) << what;
    EXPECT_EQ(price_text(loaded.table.find(kIntl, "seedream-4-0-250828", price_unit::kImage)),
              "0.03 USD")
        << what << ": the built-in prices, not the file's later lines";
  }

  const QString folder = dir.file("folder.txt");
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(load_prices(folder).error.contains(QStringLiteral("不是普通文件")));

  const QString outside = dir.file("outside.txt");
  const QString link = dir.file("link.txt");
  ASSERT_TRUE(QFile::link(outside, link));  // dangling: writing would create `outside`
  EXPECT_FALSE(load_prices(link).error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(outside)) << "nothing is written through a link";
}

TEST(Prices, CostOfUsage) {
  const PriceTable t = default_prices();
  struct Row {
    const char* what;
    QString model;
    Usage usage;
    bool audio, flex;
    QString want;
  };
  const std::vector<Row> rows = {
      {"a group of three", "seedream-4-5-251128", {3, 0}, false, false, "0.12 USD"},
      {"720p 5 s silent", "seedance-1-5-pro-251215", {0, 108000}, false, false, "0.1296 USD"},
      {"with audio", "seedance-1-5-pro-251215", {0, 108000}, true, false, "0.2592 USD"},
      {"flex with audio", "seedance-1-5-pro-251215", {0, 108000}, true, true, "0.1296 USD"},
      {"no price", "ep-20250101-abc", {1, 0}, false, false, "none"},
      {"nothing used", "ep-20250101-abc", {0, 0}, false, false, "0 "},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(price_text(cost_of(t, kIntl, r.model, r.usage, r.audio, r.flex)), r.want) << r.what;
  }
  EXPECT_EQ(format_money(0.1296, "USD"), "0.13 USD");
  EXPECT_EQ(format_money(0.0042, "USD"), "0.0042 USD");
}

namespace {

class UsageTest : public EngineFixture {
 protected:
  std::vector<Json> journal_attempts() { return test::journal_attempts(out.path()); }
  QStringList csv_rows() {
    return QString::fromUtf8(TempDir::read(out.file(kResultsFileName)))
        .remove(QChar(0xFEFF))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }
  // Every image request answers with a group of three, billed as three.
  void serve_groups() {
    srv.on("POST", kImagesPath,
           ArkStandIn::json(200, R"({"data":[{"url":")" + srv.url("/result.png") +
                                     R"("},{"url":")" + srv.url("/result.png") + R"("},{"url":")" +
                                     srv.url("/result.png") +
                                     R"("}],"usage":{"generated_images":3,"output_tokens":1}})"));
    srv.on("GET", "/result.png", ArkStandIn::bytes(200, kPngBytes, "image/png"));
  }
};

}  // namespace

// Two group answers of three: each attempt records its three images and
// their estimated cost; the CSV counts them once per attempt, and the run's
// summary adds them up.
// Seedance 2.x: priced per site, by resolution and with an input video;
// the same with sound; a variant of a model never borrows another's.
TEST(Prices, TheSeedanceTwoModelsBySiteResolutionAndInputVideo) {
  const PriceTable t = default_prices();
  const QString cn = QStringLiteral("https://ark.cn-beijing.volces.com/api/v3");
  const QString intl = QStringLiteral("https://ark.ap-southeast.bytepluses.com/api/v3");
  const Usage million{0, 1000000};
  struct Case {
    QString base, model, resolution;
    bool input, audio;
    double amount;
    QString currency;
  };
  const std::vector<Case> cases = {
      {cn, "doubao-seedance-2-5-260628", "720p", false, false, 70, "CNY"},
      {cn, "doubao-seedance-2-5-260628", "1080p", false, false, 77, "CNY"},
      {cn, "doubao-seedance-2-5-260628", "720p", true, false, 42, "CNY"},
      {cn, "doubao-seedance-2-5-260628", "1080p", true, true, 46, "CNY"},
      {cn, "doubao-seedance-2-5-flash-261115", "720p", true, false, 28, "CNY"},
      {cn, "doubao-seedance-2-5-flash-261115", "480p", false, false, 46, "CNY"},
      {cn, "doubao-seedance-2-0-260128", "1080p", false, true, 51, "CNY"},
      {cn, "doubao-seedance-2-0-fast-260128", "720p", true, false, 37, "CNY"},
      {cn, "doubao-seedance-2-0-mini-260615", "480p", false, false, 23, "CNY"},
      {intl, "dreamina-seedance-2-5-260628", "720p", false, false, 15.3, "USD"},
      {intl, "dreamina-seedance-2-5-260628", "1080p", true, false, 16.7, "USD"},
      {intl, "dreamina-seedance-2-0-260128", "4k", false, false, 10.0, "USD"},
      {intl, "dreamina-seedance-2-0-260128", "1080p", false, false, 11.0, "USD"},
      {intl, "dreamina-seedance-2-0-fast-260128", "720p", false, true, 8.0, "USD"},
      {intl, "dreamina-seedance-2-0-mini-260615", "720p", false, false, 5.0, "USD"},
  };
  for (const Case& c : cases) {
    const std::optional<Price> p =
        cost_of(t, c.base, c.model, million, c.audio, false, QString(), c.resolution, c.input);
    ASSERT_TRUE(p) << c.model.toStdString() << " " << c.resolution.toStdString();
    EXPECT_DOUBLE_EQ(p->amount, c.amount)
        << c.model.toStdString() << " " << c.resolution.toStdString();
    EXPECT_EQ(p->currency, c.currency) << c.model.toStdString();
  }
  // No international figure for 2.5 flash: the table's nearest start prices it, 2.5's
  // (a model start prices every id it begins, as the file says).
  EXPECT_DOUBLE_EQ(cost_of(t, intl, "dreamina-seedance-2-5-flash-261115", million, false, false,
                           QString(), "1080p", true)
                       ->amount,
                   16.7);
  // 1.5 pro keeps its own prices for sound and the offline tier.
  EXPECT_DOUBLE_EQ(cost_of(t, intl, "seedance-1-5-pro-251215", million, true, false)->amount, 2.4);
  // The tokens the service bills: 24 frames a second and one more.
  EXPECT_EQ(video_tokens_for("720p", "16:9", "5"), 1280 * 720 * 121 / 1024);
  EXPECT_EQ(video_tokens_for("480p", "9:16", "10"), 480 * 854 * 241 / 1024);
}

TEST_F(UsageTest, UsageGoesIntoTheJournalTheCsvAndTheSummary) {
  serve_groups();
  run(image_jobs({"甲", "乙"}));
  const std::vector<Json> attempts = journal_attempts();
  ASSERT_EQ(attempts.size(), 2u) << host.log.join("\n").toStdString();
  for (const Json& a : attempts) {
    EXPECT_EQ(a["usage"], Json({{"images", 3}}));
    EXPECT_DOUBLE_EQ(a["cost"].get<double>(), 0.12);
    EXPECT_EQ(a["currency"], "USD");
  }
  const QStringList rows = csv_rows();
  ASSERT_EQ(rows.size(), 1 + 6);
  EXPECT_TRUE(rows[0].endsWith(QStringLiteral(
      ",时间,用量,估算费用,优化后提示词,提示词模板,变量,图片数,视频tokens,费用数值,币种,"
      "预计费用数值,预计费用币种")))
      << rows[0];
  // The figures once per attempt, unrounded, beside the text; then what was
  // expected before sending (one image: the group was asked in the advanced JSON).
  EXPECT_TRUE(rows[1].endsWith(QStringLiteral(",3 张图,0.12 USD,,,,3,,0.12,USD,0.04,USD")))
      << rows[1];
  EXPECT_TRUE(rows[2].endsWith(QStringLiteral(",,,,,,,,,,")))
      << "the group's other files: " << rows[2];
  EXPECT_TRUE(rows[4].endsWith(QStringLiteral(",3 张图,0.12 USD,,,,3,,0.12,USD,0.04,USD")))
      << rows[4];
  EXPECT_TRUE(host.log.contains(QStringLiteral("本次用量：图片 6 张；估算费用约 0.24 USD（估算）")))
      << host.log.join("\n").toStdString();
  ASSERT_EQ(host.summaries.size(), 1u);
  EXPECT_EQ(host.summaries[0]["images"], 6);
  EXPECT_EQ(host.summaries[0]["succeeded"], 2);
  EXPECT_DOUBLE_EQ(host.summaries[0]["cost"]["USD"].get<double>(), 0.24);
}

// A model the table has no price for: its usage is recorded and named, and
// no cost is made up for it.
TEST_F(UsageTest, AModelWithoutAPriceIsNamedNotGuessed) {
  serve_groups();
  form.var_model.set_text("ep-20250101-abc");
  run(image_jobs({"甲"}));
  const std::vector<Json> attempts = journal_attempts();
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0]["usage"], Json({{"images", 3}}));
  EXPECT_FALSE(attempts[0].contains("cost"));
  EXPECT_TRUE(csv_rows().value(1).endsWith(QStringLiteral(",3 张图,无价格,,,,3,,,,,")));
  EXPECT_TRUE(host.log.contains(
      QStringLiteral("本次用量：图片 3 张；价格表中没有 ep-20250101-abc 的价格，其用量未计入费用")))
      << host.log.join("\n").toStdString();
}

// A table an earlier version wrote has fewer columns: the next run writes
// it anew with the new ones rather than appending rows of another shape.
TEST_F(UsageTest, AnOlderTableIsWrittenAnewWithTheNewColumns) {
  serve_groups();
  run(image_jobs({"甲"}));
  // What an earlier version left: nine columns, and an index that vouches
  // for them without a column count.
  const QString csv = out.file(kResultsFileName);
  TempDir::write(csv, "\xEF\xBB\xBF文件,模式,模型,提示词,源图,种子,状态,错误,时间\r\n");
  const std::optional<IndexPart> part = load_journal_index(out.path()).csv;
  ASSERT_TRUE(part);
  save_journal_index(out.path(), std::nullopt,
                     IndexPart{part->offset, Json{{"tail", file_tail_check(csv).toStdString()}}});
  run(image_jobs({"乙"}));
  const QStringList rows = csv_rows();
  ASSERT_EQ(rows.size(), 1 + 6) << "both runs, three files each";
  EXPECT_TRUE(rows[0].endsWith(QStringLiteral(
      ",用量,估算费用,优化后提示词,提示词模板,变量,图片数,视频tokens,费用数值,币种,预计费用数值,"
      "预计费用币种")));
}

// "费用上限" before a run: above the estimate, a run that no one can be asked
// about (lumitrel-batch) does not start, and one the user declines neither.
// Said yes to, it starts, and once the recorded cost reaches the cap no
// attempt starts: the log and the journal say why.
TEST_F(UsageTest, TheCapAsksBeforeAndEndsTheRunAtTheAttemptThatReachesIt) {
  serve_images();  // one image an answer: 0.04 USD
  form.var_max_cost.set_text("0.10");
  const std::vector<Job> jobs = image_jobs({"一", "二", "三", "四", "五"});
  host.jobs = [jobs] { return jobs; };

  host.told(engine->start());
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].title, "费用上限");
  EXPECT_EQ(host.boxes[0].text,
            "本次任务预计费用约 0.20 USD（估算），高于费用上限 0.10 USD。未开始。");
  host.answer = false;
  EXPECT_FALSE(host.told(engine->start()).started);
  EXPECT_EQ(host.boxes.size(), 1u) << "a declined start says nothing more";
  ASSERT_EQ(host.questions.size(), 2);
  EXPECT_TRUE(
      host.questions[1].startsWith("本次任务预计费用约 0.20 USD（估算），高于费用上限 0.10 USD。"));
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 0u);

  host.answer = true;
  run(jobs);
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 3u) << "0.04, 0.08, then 0.12 reaches 0.10";
  EXPECT_TRUE(host.log.contains(
      "已达费用上限 0.10 USD（已用约 0.12 USD，估算）：不再开始新的尝试，进行中的尝试继续完成"))
      << host.log.join("\n").toStdString();
  EXPECT_EQ(host.log.last(), "任务已停止（未开始 2 条）");
  EXPECT_EQ(journal_attempts().size(), 3u);
  EXPECT_TRUE(
      TempDir::read(out.file(kJournalFileName))
          .contains(
              R"("state":"stopped","succeeded":3,"failed":0,"stopped":0,"reason":"费用上限")"))
      << "the run's end line says why it ended early";

  // Under the cap, nothing is asked.
  host.questions.clear();
  form.var_max_cost.set_text("1");
  run(image_jobs({"六"}));
  EXPECT_TRUE(host.questions.isEmpty());
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 4u);
  // Reached by the run's last attempt: nothing was left out, the run is complete.
  form.var_max_cost.set_text("0.04");
  run(image_jobs({"七"}));
  EXPECT_EQ(host.log.last(), "全部完成");
  EXPECT_TRUE(TempDir::read(out.file(kJournalFileName))
                  .trimmed()
                  .endsWith(R"("state":"completed","succeeded":1,"failed":0,"stopped":0})"));
  form.var_max_cost.set_text("五块");
  host.told(engine->start());
  EXPECT_EQ(host.boxes.back().text, "费用上限应为不小于 0 的数字（留空表示不限）");
}

TEST(Estimate, TheCapAsTyped) {
  const std::vector<std::pair<QString, std::optional<double>>> rows = {{"", 0.0},
                                                                       {"  ", 0.0},
                                                                       {"5", 5.0},
                                                                       {" 2.5 ", 2.5},
                                                                       {"0", 0.0},
                                                                       {"-1", std::nullopt},
                                                                       {"五", std::nullopt},
                                                                       {"1e999", std::nullopt},
                                                                       {"nan", std::nullopt}};
  for (const auto& [typed, want] : rows) EXPECT_EQ(parse_max_cost(typed), want) << typed;
}

TEST(Estimate, VideoTokensBySizeAndLength) {
  struct Row {
    const char *res, *ratio, *duration;
    qint64 want;
  };
  const std::vector<Row> rows = {
      // Frames are 24 a second and one more, as the service bills.
      {"720p", "16:9", "5", 108900},     // 1280 × 720 × 121 / 1024
      {"1080p", "9:16", "10", 488025},   // 1080 × 1920 × 241 / 1024
      {"480p", "1:1", "-1", 27225},      // the model chooses the length: taken as 5 s
      {"720p", "adaptive", "", 108900},  // follows the first frame: taken as 16:9
      {"1080p", "21:9", "4", 257807},    // 2520 × 1080 × 97 / 1024
      {"4k", "16:9", "5", 980100},       // 3840 × 2160 × 121 / 1024
  };
  for (const Row& r : rows) {
    EXPECT_EQ(video_tokens_for(r.res, r.ratio, r.duration), r.want)
        << r.res << " " << r.ratio << " " << r.duration;
  }
}

// Before a run: what the form would use and cost, worked out by hand from the
// built-in prices (international site; no China-site prices are built in).
TEST(Estimate, WhatTheFormWouldCost) {
  TempDir dir;
  const QString intl = QStringLiteral("https://ark.ap-southeast.bytepluses.com/api/v3");
  struct Row {
    const char* what;
    std::function<void(Form&)> set;
    QString want;
  };
  const auto two_videos = [](Form& f) {
    f.var_mode.set_text(MODE_VIDEO);
    f.var_model.set_text("seedance-1-5-pro-251215");
    f.var_video_input_mode.set_text(VIDEO_INPUT_TEXT);
    f.txt_video_prompt.set_text("一\n二");
  };
  const std::vector<Row> rows = {
      {"ten prompts, four each", [](Form& f) { f.var_count.set_text("4"); },
       "预计 40 张图，约 1.60 USD（估算）"},
      {"a group of at most three counts three",
       [](Form& f) {
         f.var_img_group.set_flag(true);
         f.var_img_max_images.set_text("3");
       },
       "预计 30 张图，约 1.20 USD（估算）"},
      {"on the China site", [](Form& f) { f.var_base_url.set_text(kCn); },
       "预计 10 张图（价格表中没有 doubao-seedream-4-5-251128 的价格）"},
      {"two videos of 720p, 5 s, with audio",
       [&](Form& f) {
         two_videos(f);
         f.var_video_audio.set_flag(true);
       },
       "预计 2 个视频，约 217800 tokens，约 0.52 USD（估算）"},
      {"the same without audio, offline: half the price",
       [&](Form& f) {
         two_videos(f);
         f.var_video_flex.set_flag(true);
       },
       "预计 2 个视频，约 217800 tokens，约 0.13 USD（估算）"},
      {"nothing to run", [](Form& f) { f.txt_img_prompt.set_text(""); },
       "请提供至少一条提示词（文本框或 TXT）"},
  };
  for (const Row& r : rows) {
    Form f;
    f.var_mode.set_text(MODE_IMAGE);
    f.var_model.set_text("seedream-4-5-251128");
    f.var_base_url.set_text(intl);
    f.var_count.set_text("1");
    f.var_video_res.set_text("720p");
    f.var_video_ratio.set_text("16:9");
    f.var_video_duration.set_text("5");
    QStringList prompts;
    for (int i = 1; i <= 10; ++i) prompts << QStringLiteral("第%1张").arg(i);
    f.txt_img_prompt.set_text(prompts.join(u'\n'));
    r.set(f);
    EXPECT_EQ(estimate_text(estimate_run(f, default_prices())), r.want) << r.what;
  }
}
