// Prompt templates and comparisons: filling, the cells and their checks
// against each cell's own model, the run on the wire, and the grid page as
// a headless browser reads it.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <set>

#include "engine/inputs/grid.h"
#include "engine/inputs/prompt_template.h"
#include "engine/records/grid_page.h"
#include "engine/run/run_engine.h"
#include "support/engine_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

QStringList prompts_of(const std::vector<FilledPrompt>& filled) {
  QStringList out;
  for (const FilledPrompt& f : filled) out << f.prompt;
  return out;
}

}  // namespace

TEST(PromptTemplate, FillsCrossInStepAndWritesBraces) {
  const std::map<QString, QStringList> vars = {{"颜色", {"红", "蓝"}},
                                               {"动物", {"猫", "狗", "鸟"}}};
  struct Case {
    QString text;
    FillMode mode;
    QStringList want;
  };
  const std::vector<Case> cases = {
      {"一只{颜色}的{动物}",
       FillMode::Cross,
       {"一只红的猫", "一只红的狗", "一只红的鸟", "一只蓝的猫", "一只蓝的狗", "一只蓝的鸟"}},
      {"{颜色}{颜色}", FillMode::Cross, {"红红", "蓝蓝"}},  // one slot, one value
      {"光线{柔和|强烈}，{颜色}",
       FillMode::Cross,
       {"光线柔和，红", "光线柔和，蓝", "光线强烈，红", "光线强烈，蓝"}},
      {"{{颜色}} 与 {颜色} }}", FillMode::Cross, {"{颜色} 与 红 }", "{颜色} 与 蓝 }"}},
      {"a {颜色", FillMode::Cross, {"a {颜色"}},  // no partner: text
      {"{颜色}·{冷|暖}", FillMode::InStep, {"红·冷", "蓝·暖"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(prompts_of(fill_template(c.text, vars, c.mode)), c.want);
    EXPECT_EQ(fill_count(c.text, vars, c.mode), c.want.size());
  }
  const std::vector<FilledPrompt> one = fill_template("一只{颜色}的{动物}", vars, FillMode::Cross);
  EXPECT_EQ(one[4].values, QStringList({"颜色=蓝", "动物=狗"}));

  // Refusals name what is wrong.
  auto refusal = [&](const QString& text, FillMode mode) {
    try {
      fill_template(text, vars, mode);
    } catch (const ArkError& e) {
      return e.message();
    }
    return QString();
  };
  EXPECT_EQ(refusal("{背景}上的{颜色}杯子", FillMode::Cross), "提示词模板的变量“背景”没有值");
  EXPECT_EQ(refusal("{颜色}{动物}", FillMode::InStep),
            "逐行对应的变量个数不一致：颜色 2 个，动物 3 个");
  // Without variables, braces stay as they always were unless they hold a list.
  EXPECT_FALSE(is_template("风格{复古}", {}));
  EXPECT_TRUE(is_template("风格{复古|现代}", {}));
}

TEST(PromptTemplate, VariablesFromTextAndListFiles) {
  TempDir dir;
  TempDir::write(dir.file("颜色.txt"),
                 QByteArray("\xEF\xBB\xBF") + QString("红色\n\n 湖蓝 \n墨绿\n").toUtf8());
  const auto vars = parse_vars({"颜色=@颜色.txt", "背景 = 白，灰|黑", "# a note", ""}, dir.path());
  EXPECT_EQ(vars.at("颜色"), QStringList({"红色", "湖蓝", "墨绿"}));
  EXPECT_EQ(vars.at("背景"), QStringList({"白", "灰", "黑"}));
  for (const QString& bad :
       {QString("颜色"), QString("=红"), QString("颜色=@没有.txt"), QString("颜色=")}) {
    EXPECT_THROW(parse_vars({bad}, dir.path()), ArkError) << bad.toStdString();
  }
  // A directory is no list.
  QDir(dir.path()).mkdir("夹");
  EXPECT_THROW(parse_vars({"颜色=@夹"}, dir.path()), ArkError);
}

TEST(PromptTemplate, TenThousandCellsAreMadeWhole) {
  std::map<QString, QStringList> vars;
  for (const char* name : {"a", "b", "c", "d"}) {
    QStringList values;
    for (int i = 0; i < 10; ++i) values << QString::number(i);
    vars[name] = values;
  }
  const std::vector<FilledPrompt> filled = fill_template("{a}{b}{c}{d}", vars, FillMode::Cross);
  ASSERT_EQ(filled.size(), 10000u);
  for (int i = 0; i < 10000; i += 1237) EXPECT_EQ(filled[static_cast<size_t>(i)].prompt.toInt(), i);
  EXPECT_THROW(fill_template("{a}{b}{c}{d}{a}x{b}", vars, FillMode::Cross, 999), ArkError);
}

// The bytes of every filling together, counted without filling, are the
// bytes the fillings have.
TEST(PromptTemplate, TheFillingsBytesAreCountedWithoutMakingThem) {
  const std::map<QString, QStringList> vars = {
      {"颜色", {"红", "blue", "墨绿色"}}, {"动物", {"猫", "dog"}}, {"表情", {"😀", "x", "é"}}};
  for (const QString& text : {QString("一只{颜色}的{动物}"), QString("{颜色}{颜色}{动物}x{{y}}"),
                              QString("{红|蓝}{颜色}·{表情}{动物}"), QString("无槽")}) {
    for (FillMode mode : {FillMode::Cross, FillMode::InStep}) {
      if (mode == FillMode::InStep && text.contains("{动物}")) continue;  // unequal lists
      qint64 made = 0;
      for (const FilledPrompt& f : fill_template(text, vars, mode))
        made += f.prompt.toUtf8().size();
      EXPECT_EQ(template_bytes(text, vars, mode), made) << text.toStdString();
    }
  }
  EXPECT_EQ(utf8_size(QString::fromUtf8("a é 你 😀")),
            QString::fromUtf8("a é 你 😀").toUtf8().size());
}

// A 100 KB template across 100,000 cells would hold 10 GB of prompts: it is
// refused by their bytes, before one cell is made.
TEST(PromptTemplate, AGridIsBoundedByItsPromptsBytes) {
  QStringList values;
  for (int i = 0; i < 1000; ++i) values << QString::number(i);
  const std::map<QString, QStringList> vars = {{"a", values}};
  const QString big = QString(100 * 1024, u'x') + "{a}";
  const std::vector<GridAxis> seeds = parse_axes({"seed=1,2,3,4,5,6,7,8,9,10"});
  const std::vector<GridAxis> more =
      parse_axes({"seed=1,2,3,4,5,6,7,8,9,10", "size=1K,2K,3K,4K,5K,6K,7K,8K,9K,10K"});
  QString refused;
  try {
    (void)make_grid({Job{big, {}}}, vars, FillMode::Cross, more, "m");
  } catch (const ArkError& e) {
    refused = e.message();
  }
  EXPECT_TRUE(refused.startsWith("对比展开后的提示词共约 9766 MB，超过上限 128 MB")) << refused;
  // A plain prompt repeated across the cells counts in each of them too.
  EXPECT_THROW(make_grid(std::vector<Job>(10, Job{QString(200 * 1024, u'y'), {}}), {},
                         FillMode::Cross, parse_axes({"seed=" + values.join(',')}), "m"),
               ArkError);
  // Under the bound, the same template across fewer cells is made.
  const Grid grid =
      make_grid({Job{QString(1024, u'x') + "{a}", {}}}, vars, FillMode::Cross, seeds, "m");
  EXPECT_EQ(grid.cells.size(), 10000u);
}

// Two models, two sizes: the one cell a model refuses is named and nothing is sent.
class GridRunTest : public EngineFixture {};

// An axis that names neither a setting nor a slot, and a slot that no
// variable fills (with other variables or with none), are refused before
// anything is sent; never dropped, never sent as written.
TEST_F(GridRunTest, AnAxisOrASlotThatNamesNothingIsRefused) {
  serve_images();
  const struct {
    const char* why;
    QString vars, axes, prompt, says;
  } rows[] = {
      {"an axis no prompt has", "", "nonsense=1,2", "一只猫",
       "对比轴“nonsense”既不是可对比的设置（model、size、seed、duration、ratio、resolution、"
       "guidance），也不是提示词中的变量 {nonsense}"},
      {"an axis beside a slot it is not", "颜色=红,蓝", "nonsense=1,2", "一只{颜色}的猫",
       "对比轴“nonsense”既不是"},
      {"a slot and no variable at all", "", "", "一只{颜色}的猫", "提示词模板的变量“颜色”没有值"},
      {"a slot the variables given leave out", "动物=猫", "", "一只{颜色}的{动物}",
       "提示词模板的变量“颜色”没有值"},
      {"a slot and only a setting's axis", "", "seed=1,2", "一只{颜色}的猫",
       "提示词模板的变量“颜色”没有值"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    host.boxes.clear();
    form.var_prompt_vars.set_text(row.vars);
    form.var_grid_axes.set_text(row.axes);
    run({Job{row.prompt, {}}});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].title, "参数错误");
    EXPECT_TRUE(host.boxes[0].text.startsWith(row.says)) << host.boxes[0].text.toStdString();
  }
  EXPECT_TRUE(srv.requests_to(kImagesPath).empty());
  // An inline slot and "{{…}}" need no variable.
  host.boxes.clear();
  form.var_prompt_vars.set_text("");
  form.var_grid_axes.set_text("");
  run(image_jobs({"一只{{花括号}}里的{红|蓝}猫"}));
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  EXPECT_EQ(srv.requests_to(kImagesPath).size(), 2u);
  // Braces around what no one would name a variable (quoted JSON) are text.
  host.boxes.clear();
  run(image_jobs({"海报上印着 {\"sale\": 50%}"}));
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  ASSERT_EQ(srv.requests_to(kImagesPath).size(), 3u);
  EXPECT_NE(srv.requests_to(kImagesPath)[2].body.find(R"({\"sale\": 50%})"), std::string::npos);
}

TEST_F(GridRunTest, ACellItsModelRefusesIsNamedAndNothingIsSent) {
  serve_images();
  form.var_prompt_vars.set_text("物品=杯子,茶壶");
  form.var_grid_axes.set_text("model=seedream-4-0-250828,seedream-5-0-260128\nsize=1K,2K");
  run(image_jobs({"白底{物品}"}));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].title, "参数错误");
  EXPECT_TRUE(
      host.boxes[0].text.startsWith("对比有 2 格不能运行：\n"
                                    "第 3 格（model=seedream-5-0-260128，size=1K，物品=杯子）："
                                    "尺寸 1K 不适用于 seedream-5-0-lite"))
      << host.boxes[0].text.toStdString();
  EXPECT_TRUE(srv.requests_to(kImagesPath).empty());

  // Without the size it refuses, every cell goes to its own model with its own size.
  host.boxes.clear();
  form.var_grid_axes.set_text("model=seedream-4-0-250828,seedream-5-0-260128\nsize=2K");
  run(image_jobs({"白底{物品}"}));
  ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 4u);
  std::multiset<std::string> seen;
  for (const Json& b : sent)
    seen.insert(b["model"].get<std::string>() + " " + b["prompt"].get<std::string>());
  EXPECT_EQ(seen, (std::multiset<std::string>{
                      "seedream-4-0-250828 白底杯子", "seedream-4-0-250828 白底茶壶",
                      "seedream-5-0-260128 白底杯子", "seedream-5-0-260128 白底茶壶"}));
  for (const Json& b : sent) EXPECT_EQ(b["size"], "2K");
  // The journal holds the template and the values beside the prompt it sent.
  const QString journal = QString::fromUtf8(TempDir::read(out.file("lumitrel-journal.jsonl")));
  EXPECT_TRUE(journal.contains("\"prompt_template\":\"白底{物品}\""));
  EXPECT_TRUE(journal.contains("\"template_values\":[\"物品=茶壶\"]"));
  EXPECT_TRUE(
      journal.contains("\"labels\":[\"model=seedream-5-0-260128\",\"size=2K\",\"物品=茶壶\"]"));
}

TEST_F(GridRunTest, TheGridPageAsAHeadlessBrowserReadsIt) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed";
  serve_images();
  form.var_prompt_vars.set_text("颜色=红,蓝\n背景=木桌,<b>大理石</b>");
  form.var_grid_axes.set_text("model=seedream-4-0-250828,seedream-4-5-251128");
  form.var_img_size.set_text("2K");
  run(image_jobs({"{颜色}杯子放在{背景}上"}));
  ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  const QStringList pages = QDir(out.path()).entryList({"lumitrel-grid-*.html"}, QDir::Files);
  ASSERT_EQ(pages.size(), 1);
  QProcess p;
  p.start(chromium,
          {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
           "--user-data-dir=" + out.file("profile"), "--dump-dom", "file://" + out.file(pages[0])});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString dom = QString::fromUtf8(p.readAllStandardOutput());
  // Rows are models, columns colours, one table a background; the user's markup stays text.
  EXPECT_TRUE(dom.contains("<th>model \\ 颜色</th><th>红</th><th>蓝</th>"))
      << dom.left(2000).toStdString();
  EXPECT_TRUE(dom.contains("<h2>背景=木桌</h2>"));
  EXPECT_TRUE(dom.contains("<h2>背景=&lt;b&gt;大理石&lt;/b&gt;</h2>"));
  EXPECT_TRUE(dom.contains("<th>seedream-4-5-251128</th>"));
  const QStringList files = out.results().filter(QRegularExpression("^img_"));
  ASSERT_EQ(files.size(), 8) << out.results().join(" ").toStdString();
  for (const QString& f : files)
    EXPECT_TRUE(dom.contains("href=\"./" + QUrl::toPercentEncoding(f) + "\"")) << f.toStdString();
  EXPECT_TRUE(dom.contains("蓝杯子放在木桌上"));
}

// Axes over a task table: each row across them with its own settings; a row
// whose size one model refuses is named with its cell.
TEST_F(GridRunTest, ATableRunsAcrossTheAxesRowByRow) {
  serve_images();
  TempDir tables;
  const QString path = tables.file("t.csv");
  TempDir::write(path, QString("提示词,尺寸,种子\n杯子,2K,7\n茶壶,4096x4096,\n").toUtf8());
  form.var_img_table.set_text(path);
  form.var_grid_axes.set_text("model=seedream-4-5-251128,seedream-5-0-260128");
  host.told(engine->start());
  finish_run(*engine, queue);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_TRUE(
      host.boxes[0].text.startsWith("对比有 1 格不能运行：\n第 4 格（model=seedream-5-0-260128"))
      << host.boxes[0].text.toStdString();
  EXPECT_TRUE(srv.requests_to(kImagesPath).empty());

  host.boxes.clear();
  TempDir::write(path, QString("提示词,尺寸,种子\n杯子,2K,7\n茶壶,3K,\n").toUtf8());
  form.var_grid_axes.set_text("model=seedream-5-0-260128");
  host.told(engine->start());
  finish_run(*engine, queue);
  ASSERT_TRUE(host.boxes.empty()) << host.boxes.front().text.toStdString();
  const auto sent = bodies(kImagesPath);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["size"], "2K");
  EXPECT_EQ(sent[0]["seed"], 7) << "the row's own seed";
  EXPECT_EQ(sent[1]["size"], "3K");
  const QString journal = QString::fromUtf8(TempDir::read(out.file("lumitrel-journal.jsonl")));
  EXPECT_TRUE(journal.contains("\"labels\":[\"model=seedream-5-0-260128\",\"行=3\"]"));
}
