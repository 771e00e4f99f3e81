// The model table as data: this winter's models and their rules, a user's
// models.json that adds and changes models without a rebuild, a broken one
// refused by its line, and README's model list held to the built-in table.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "catalogue/model_table.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

// Puts the built-in table back, whatever a test installed.
struct BuiltInAfter {
  // The installed table is shared by the whole process, so one left behind would change what later
  // tests look up. A destructor does this even when a failed ASSERT returns early from the test.
  ~BuiltInAfter() { install_model_table(ModelTable::built_in()); }
};

}  // namespace

TEST(ModelTable, TheWintersModelsTakeWhatTheServiceTakes) {
  // One row is a single question to one of three checks, chosen by the word in what; only the
  // verdict is held here, the wording in other tests.
  struct Case {
    const char* model;
    const char* what;  // "size", "duration", "resolution"
    const char* value;
    bool taken;
  };
  // Presets and pixel sizes are judged apart: 5.5 refuses the preset 4K yet takes free sizes up to
  // 4,624,220 pixels, which lets 2150x2150 through and stops 2151x2151. Case does not matter, as
  // "1.5k" shows. Variants of one series have limits of their own: 2.0 takes 4k where 2.0 fast
  // refuses even 1080p.
  const std::vector<Case> cases = {
      {"seedream-5-5-261028", "size", "1K", true},
      {"doubao-seedream-5-5-261028", "size", "1.5k", true},
      {"dola-seedream-5-5-261028", "size", "2K", true},
      {"seedream-5-5-261028", "size", "4K", false},
      {"seedream-5-5-261028", "size", "3K", false},
      {"seedream-5-5-261028", "size", "1024x1024", true},
      {"seedream-5-5-261028", "size", "960x960", true},     // 921,600: the least
      {"seedream-5-5-261028", "size", "2150x2150", true},   // 4,622,500
      {"seedream-5-5-261028", "size", "2151x2151", false},  // 4,626,801
      {"seedream-5-0-pro-260628", "size", "2048x2048", true},
      {"seedream-5-0-flash-260915", "size", "3K", false},
      {"dreamina-seedance-2-5-260628", "duration", "30", true},
      {"dreamina-seedance-2-5-260628", "duration", "31", false},
      {"dreamina-seedance-2-5-260628", "duration", "3", false},
      {"dreamina-seedance-2-5-260628", "resolution", "4k", false},
      {"dreamina-seedance-2-0-260128", "resolution", "4k", true},
      {"dreamina-seedance-2-0-fast-260128", "resolution", "1080p", false},
      {"dreamina-seedance-2-0-mini-260615", "resolution", "720p", true},
      {"dreamina-seedance-2-5-flash-261115", "resolution", "4k", false},
      {"seedance-1-5-pro-251215", "resolution", "4k", false},
  };
  for (const Case& c : cases) {
    const ModelRules* rules = model_rules(c.model);
    ASSERT_NE(rules, nullptr) << c.model;
    const QString what = c.what;
    // Any word other than "size" and "duration" falls through to the resolution check, so a
    // misspelt one in a row would be tested as a resolution.
    const QString why = what == "size"       ? size_refusal(*rules, c.value)
                        : what == "duration" ? duration_refusal(*rules, c.value)
                                             : resolution_refusal(*rules, c.value);
    // Comparing emptiness with taken covers both directions in one line, and the reason is printed
    // to explain a wrong refusal.
    EXPECT_EQ(why.isEmpty(), c.taken) << c.model << " " << c.value << " " << why;
  }
  // No group for the new Seedream models; the size box offers only what they take.
  for (const char* id :
       {"seedream-5-5-261028", "seedream-5-0-pro-260628", "seedream-5-0-flash-260915"}) {
    // Dereferenced unchecked: these three ids were asserted non-null by the loop above.
    const ModelRules& r = *model_rules(id);
    EXPECT_FALSE(r.image.group) << id;
    EXPECT_EQ(r.image.max_references, 10) << id;
    for (const QString& size : size_choices(r))
      EXPECT_TRUE(size_refusal(r, size).isEmpty()) << id << size;
  }
  EXPECT_EQ(size_refusal(*model_rules("seedream-5-5-261028"), "4K"),
            "尺寸 4K 不适用于 seedream-5-5（可选 1K、1.5K、2K、宽x高，需 921600–4624220 像素）");
}

// The table as the service is in January: what each corrected field now says.
TEST(ModelTable, TheCorrectedRulesRefuseBeforeSending) {
  const ModelRules& v25 = *model_rules("dreamina-seedance-2-5-260628");
  const ModelRules& flash = *model_rules("doubao-seedance-2-5-flash-261115");
  EXPECT_EQ(resolution_refusal(v25, "4k"),
            "分辨率 4k 不适用于 seedance-2-5（可选 480p、720p、1080p）");
  EXPECT_TRUE(resolution_refusal(v25, "1080p").isEmpty());
  // The flash variant stops a step lower than 2.5 itself, so the two must not share one resolution
  // list.
  EXPECT_EQ(resolution_refusal(flash, "1080p"),
            "分辨率 1080p 不适用于 seedance-2-5-flash（可选 480p、720p）");
  EXPECT_TRUE(resolution_refusal(*model_rules("dreamina-seedance-2-0-260128"), "4k").isEmpty());
  // The task type is the 2.5 series' alone: 2.0, its fast and mini refuse one.
  for (const char* id : {"dreamina-seedance-2-0-260128", "dreamina-seedance-2-0-fast-260128",
                         "dreamina-seedance-2-0-mini-260615"}) {
    const ModelRules& r = *model_rules(id);
    EXPECT_TRUE(r.video.task_types.isEmpty()) << id;
    VideoMedia m;
    // One video satisfies the count a task type may ask for, which leaves the unsupported type as
    // the only ground for refusal.
    m.videos = 1;
    m.task_type = QStringLiteral("reference");
    EXPECT_EQ(video_media_refusal(&r, id, m), "模型 " + r.name + " 不支持参考方式 reference");
  }
  EXPECT_FALSE(v25.video.task_types.isEmpty());
  EXPECT_FALSE(flash.video.task_types.isEmpty());
  // Seedream 5.0 lite takes 4K; 5.5 offers the service's own presets.
  const ModelRules& lite = *model_rules("seedream-5-0-260128");
  EXPECT_TRUE(size_refusal(lite, "4K").isEmpty());
  EXPECT_TRUE(size_choices(lite).contains("4K"));
  const ModelRules& v55 = *model_rules("seedream-5-5-261028");
  // The list is compared in order, since size_choices offers it to the user; the loop below then
  // checks that each of them passes the model's own pixel range.
  EXPECT_EQ(v55.image.typical,
            QStringList({"1024x1024", "1152x864", "864x1152", "1424x800", "800x1424", "1248x832",
                         "832x1248", "1568x672", "1536x1536", "1792x1344", "1344x1792", "2048x1152",
                         "1152x2048", "1872x1248", "1248x1872", "2352x1008"}));
  for (const QString& size : size_choices(v55))
    EXPECT_TRUE(size_refusal(v55, size).isEmpty()) << size.toStdString();
  // 5.0 pro's withdrawn 2K presets, though within its pixels.
  const ModelRules& pro = *model_rules("seedream-5-0-pro-260628");
  // 2848x1600 is refused by name, not by range, and with its own message. 2560x1440 has fewer
  // pixels and passes, so the ban covers single sizes only.
  EXPECT_EQ(size_refusal(pro, "2848x1600"),
            "尺寸 2848x1600 不适用于 seedream-5-0-pro（服务暂不提供此尺寸）");
  EXPECT_TRUE(size_refusal(pro, "2560x1440").isEmpty());
}

TEST(ModelTable, OptionsAndMediaAreHeldToEachModel) {
  // ImageOptions is filled by position: output format, transparent background, prompt
  // optimisation, web search. Reordering its fields would silently change what the rows mean.
  struct ImageCase {
    const char* model;
    ImageOptions o;
    const char* says;  // empty: taken
  };
  // Transparency needs both a model that has it and the png format: 5.5 with jpeg is told to use
  // png, while 5.0 lite with png is told the model lacks it. The last two rows have no rules, so
  // model limits are skipped and "fast" with web search passes; the format word is still held to
  // png and jpeg, and gif is refused.
  const std::vector<ImageCase> images = {
      {"seedream-5-5-261028", {"png", true, "", false}, ""},
      {"seedream-5-5-261028", {"jpeg", true, "", false}, "透明背景需要输出格式 png"},
      {"seedream-5-0-260128", {"png", true, "", false}, "模型 seedream-5-0-lite 不支持透明背景"},
      {"seedream-4-5-251128",
       {"png", false, "", false},
       "模型 seedream-4-5 只输出 JPEG，不接受输出格式"},
      {"seedream-4-0-250828", {"", false, "fast", false}, ""},
      {"seedream-5-5-261028",
       {"", false, "fast", false},
       "提示词优化 fast 不适用于 seedream-5-5（可选 standard）"},
      {"seedream-5-0-260128", {"", false, "", true}, ""},
      {"seedream-4-5-251128", {"", false, "", true}, "模型 seedream-4-5 不支持联网搜索"},
      {"ep-20260101-custom", {"gif", false, "", false}, "输出格式 gif 无效（可选 png、jpeg）"},
      {"ep-20260101-custom", {"png", true, "fast", true}, ""},
  };
  for (const ImageCase& c : images)
    EXPECT_EQ(image_options_refusal(model_rules(c.model), c.model, c.o), c.says) << c.model;

  struct VideoCase {
    const char* model;
    VideoMedia m;
    const char* says;
  };
  // Fills the struct by field name, so the rows below stay short and a field not listed here keeps
  // its default. The three counts stand next to each other as plain ints, images, videos, audios,
  // and the compiler will not notice a swap.
  auto media = [](bool frames, int images, int videos, int audios, const char* type, bool draft,
                  const char* priority) {
    VideoMedia m;
    m.frames = frames;
    m.reference_images = images;
    m.videos = videos;
    m.audios = audios;
    m.task_type = type;
    m.draft = draft;
    m.priority = priority;
    return m;
  };
  // Three clips of a kind pass for 2.0 and a fourth is refused. Audio alone is refused for 2.0 but
  // taken by 2.5. The row with "edit" and two videos shows the order of checks: 2.0 has no task
  // types, yet the answer is about the count, so the count is judged first. Priority is text: "10"
  // is out of range for a model that takes one, while "3" is refused by 1.5 because that model
  // takes none.
  const std::vector<VideoCase> videos = {
      {"dreamina-seedance-2-0-260128", media(false, 0, 3, 3, "", false, ""), ""},
      {"dreamina-seedance-2-0-260128", media(false, 0, 4, 0, "", false, ""),
       "参考视频 4 个，seedance-2-0 最多 3 个"},
      {"dreamina-seedance-2-0-260128", media(false, 0, 0, 4, "", false, ""),
       "参考音频 4 个，seedance-2-0 最多 3 个"},
      {"dreamina-seedance-2-0-260128", media(false, 0, 0, 1, "", false, ""),
       "模型 seedance-2-0 的参考音频需与参考图或参考视频同用"},
      {"dreamina-seedance-2-5-260628", media(false, 0, 0, 1, "", false, ""), ""},
      {"dreamina-seedance-2-0-260128", media(true, 0, 1, 0, "", false, ""),
       "首帧图不能与参考视频、参考音频同用"},
      {"dreamina-seedance-2-0-260128", media(false, 0, 2, 0, "edit", false, ""),
       "参考方式 edit 需要恰好 1 个参考视频（现有 2 个）"},
      {"dreamina-seedance-2-0-260128", media(false, 0, 1, 0, "", false, "9"), ""},
      {"dreamina-seedance-2-5-260628", media(false, 0, 1, 0, "extend", false, ""), ""},
      {"seedance-1-5-pro-251215", media(false, 0, 0, 0, "", false, "3"),
       "模型 seedance-1-5-pro 不接受优先级"},
      {"seedance-1-5-pro-251215", media(false, 0, 0, 0, "", true, ""), ""},
      {"dreamina-seedance-2-0-260128", media(false, 0, 0, 0, "", true, ""),
       "模型 seedance-2-0 不支持草稿"},
      {"seedance-1-5-pro-251215", media(false, 0, 1, 0, "", false, ""),
       "模型 seedance-1-5-pro 不支持参考视频"},
      {"dreamina-seedance-2-0-260128", media(false, 0, 0, 0, "", false, "10"),
       "优先级 10 无效（需 0–9 的整数）"},
  };
  for (const VideoCase& c : videos)
    EXPECT_EQ(video_media_refusal(model_rules(c.model), c.model, c.m), c.says) << c.model;

  const ModelRules& v20 = *model_rules("dreamina-seedance-2-0-260128");
  // Video and audio seconds are added together: 6 + 5 + 4 is exactly the 15 allowed, and 10 + 6 is
  // one too many.
  EXPECT_EQ(clip_seconds_refusal(v20, {6, 5}, {4}, ""), "");
  EXPECT_EQ(clip_seconds_refusal(v20, {10, 6}, {}, ""),
            "参考视频与音频共 16.0 秒，seedance-2-0 最多 15.0 秒");
  // The shortest length applies to each clip, not to the sum.
  EXPECT_EQ(clip_seconds_refusal(v20, {1.5}, {}, ""),
            "参考片段 1.5 秒，seedance-2-0 要求每段至少 1.8 秒");
  // The same 3 seconds clears the 1.8 minimum but not the 4 an edit asks of its source, so the
  // task type decides; as an extend it passes.
  EXPECT_EQ(clip_seconds_refusal(v20, {3}, {}, "edit"), "编辑的源视频 3.0 秒，需 4.0–30 秒");
  EXPECT_EQ(clip_seconds_refusal(v20, {3}, {}, "extend"), "");
  EXPECT_EQ(clip_seconds_refusal(v20, {-1, -1}, {}, "edit"), "")
      << "unmeasured: the service checks";
}

// A model the service adds tomorrow: one entry in models.json, no rebuild.
// A built-in model changes only in the fields the file names.
TEST(ModelTable, AUserFileAddsAModelAndChangesOneFieldByField) {
  BuiltInAfter restore;
  TempDir dir;
  const QString path = dir.file("models.json");
  // The first id is new and so brings its mode and sizes; the second is already in the table and
  // names only what it changes.
  TempDir::write(path, R"({
  "models": [
    {
      "id": "acme-pic-1-0-270101",
      "mode": "image",
      "label": "图片生成（Acme）",
      "sizes": {"presets": ["XL"], "typical": ["1000x1000"], "pixels": [1000000, 2000000]},
      "prices": {"image": 0.5}
    },
    {"id": "seedream-4-5-251128", "sizes": {"presets": ["2K"]}, "prices": {"image": 0.05}}
  ]
})");
  // Only the new id is counted, though the file has two entries.
  EXPECT_EQ(load_user_models(path), "已读入模型表 " + path + "（新增 1 个模型）");
  // Looked up after loading, since the id has rules only once the file's table is installed.
  const ModelRules* acme = model_rules("acme-pic-1-0-270101");
  ASSERT_NE(acme, nullptr);
  EXPECT_EQ(acme->mode, MODE_IMAGE);
  // The choices are the presets followed by the typical sizes, in the file's order.
  EXPECT_EQ(size_choices(*acme), (QStringList{"XL", "1000x1000"}));
  EXPECT_TRUE(size_refusal(*acme, "xl").isEmpty());
  // The file gives no family name, so the message shows the id with its date cut off. 2K is
  // refused because a new model takes only the presets it lists.
  EXPECT_EQ(size_refusal(*acme, "2K"),
            "尺寸 2K 不适用于 acme-pic-1-0（可选 XL、宽x高，需 1000000–2000000 像素）");
  EXPECT_TRUE(mode_models(MODE_IMAGE).contains("acme-pic-1-0-270101"));
  EXPECT_EQ(format_model_display("acme-pic-1-0-270101"), "图片生成（Acme）");
  // An added model gets the site's vendor prefix just as a built-in one does.
  EXPECT_EQ(normalize_model_for_site(MODE_IMAGE, "acme-pic-1-0-270101", DEFAULT_BASE_URL),
            "doubao-acme-pic-1-0-270101");

  const ModelRules& v45 = *model_rules("seedream-4-5-251128");
  // A list in the file replaces the old list whole, so 4K is gone. The fields beside it in the
  // same "sizes" object are merged one by one, which is why the pixel limit survives.
  EXPECT_EQ(v45.image.presets, QStringList{"2K"});
  EXPECT_EQ(v45.image.max_pixels, 16777216) << "the fields it did not name stay";
  EXPECT_TRUE(v45.image.group);
  EXPECT_FALSE(size_refusal(v45, "4K").isEmpty());

  install_model_table(ModelTable::built_in());
  // Installing a table replaces the previous one; nothing from the user's file is carried over.
  EXPECT_EQ(model_rules("acme-pic-1-0-270101"), nullptr);
}

TEST(ModelTable, ABrokenFileIsRefusedByItsLineAndTheBuiltInTableStays) {
  BuiltInAfter restore;
  struct Case {
    const char* what;
    QByteArray text;
    // The reason alone, without the path or the closing words that load_user_models puts around
    // it.
    QString says;
  };
  const std::vector<Case> cases = {
      {"a trailing comma",
       "{\n  \"models\": [\n    {\"id\": \"x-1\", \"mode\": \"image\"},\n  ]\n}\n",
       "第 4 行：不是有效的 JSON"},
      {"a misspelt field",
       "{\"models\": [\n  {\"id\": \"x-1\",\n   \"mode\": \"image\",\n   \"output_fromats\": "
       "[\"png\"]}\n]}",
       "第 4 行：x-1 的 “output_fromats”不是模型表的字段"},
      {"a word outside the list",
       "{\"models\": [\n  {\"id\": \"seedream-4-0-250828\",\n   \"output_formats\": [\"gif\"]}\n]}",
       "第 3 行：seedream-4-0-250828 的 “output_formats”“gif”不在 jpeg/png 之中"},
      {"a video with no durations", "{\"models\": [{\"id\": \"v-1\", \"mode\": \"video\"}]}",
       "第 1 行：v-1 的 “durations”视频模型需写明时长范围，如 [4, 15]"},
      {"no models", "{\"model\": []}", "第 1 行：应为 {\"models\": [ … ]}"},
  };
  TempDir dir;
  const QString path = dir.file("models.json");
  for (const Case& c : cases) {
    QString error;
    // The returned table is dropped, as only the error matters here. Nothing has been installed at
    // this point.
    ModelTable::built_in().with_user_file(c.text, &error);
    EXPECT_EQ(error, c.says) << c.what;
    TempDir::write(path, c.text);
    // The same text is now loaded from disk, so the user must see the same reason, wrapped with
    // the path and the note that the built-in table is in use.
    EXPECT_EQ(load_user_models(path), "模型表 " + path + " 未采用：" + c.says + "；使用内置模型表")
        << c.what;
    EXPECT_NE(model_rules("seedream-4-5-251128"), nullptr);
    // The full list of ids is compared, so a file that was partly applied before its fault was
    // found would show.
    EXPECT_EQ(mode_models(MODE_IMAGE), ModelTable::built_in().ids(MODE_IMAGE));
  }
  // Not a regular file: refused, the built-in table stands.
  EXPECT_TRUE(QDir().mkpath(dir.file("dir.json")));
  // The name ends in .json but it is a directory, so the kind of file is checked and not just the
  // name.
  EXPECT_TRUE(load_user_models(dir.file("dir.json")).contains("不是普通文件"));
}

// README's model list is the built-in table's, row for row.
TEST(ModelTable, ReadmeListsTheBuiltInModels) {
  // LUMITREL_SOURCE_DIR must be defined by the build as a string literal, because it is joined to
  // the file name at compile time.
  QFile readme(QStringLiteral(LUMITREL_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  // Captures the id in backticks and the next cell. The multiline option lets ^ match at each row
  // instead of only at the start of the text. An id with a capital or an underscore would not
  // match, and its row would be missing from the list.
  static const QRegularExpression row(QStringLiteral("^\\| `([a-z0-9.-]+)` \\| ([^|]+) \\|"),
                                      QRegularExpression::MultilineOption);
  QStringList listed;
  for (auto it = row.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    listed << m.captured(1);
    // The second group takes the cell's padding with it, so it is trimmed before being compared
    // with the label.
    EXPECT_EQ(m.captured(2).trimmed(), model_label(m.captured(1))) << m.captured(1);
  }
  QStringList built_in;
  // Each model once, though the edit mode also offers image models.
  for (const QString& mode : MODES) {
    for (const QString& id : ModelTable::built_in().ids(mode))
      if (!built_in.contains(id)) built_in << id;
  }
  // Order counts too: README must follow MODES, and within a mode the table's own order.
  EXPECT_EQ(listed, built_in);
}

// Retirement is data: a date or "retiring", and the model to use instead.
TEST(ModelTable, RetiredModelsNameTheirSuccessor) {
  BuiltInAfter restore;
  // A fixed date keeps the day counts and verdicts below the same whenever the test runs.
  const QDate today(2027, 1, 5);
  const ModelRules& t2v = *model_rules("seedance-1-0-lite-t2v-250428");
  EXPECT_EQ(model_display_name(t2v), "Seedance 1.0 lite");
  EXPECT_EQ(retired_refusal(t2v, today),
            "Seedance 1.0 lite 已于 2026-04-27 下线，请改用 seedance-1-5-pro-251215");
  EXPECT_EQ(retired_refusal(*model_rules("doubao-seedream-3-0-t2i-250415"), today),
            "Seedream 3.0 已于 2026-05-13 下线，请改用 seedream-4-0-250828");
  // Before its date it still runs, and warns within sixty days of it.
  EXPECT_TRUE(retired_refusal(t2v, QDate(2026, 4, 26)).isEmpty());
  // From 28 March to 27 April is 30 days, inside the sixty, so the date and the count are both
  // given.
  EXPECT_EQ(retirement_warning(t2v, QDate(2026, 3, 28)),
            "提示：Seedance 1.0 lite 将于 2026-04-27 下线（还有 30 天），建议改用 "
            "seedance-1-5-pro-251215");
  EXPECT_TRUE(retirement_warning(t2v, QDate(2026, 2, 20)).isEmpty()) << "66 days ahead";
  EXPECT_TRUE(retirement_warning(t2v, today).isEmpty()) << "past: refused, not warned";
  // Where the evidence is weak the table names only a successor; the site decides.
  const ModelRules& edit = *model_rules("seededit-3-0-i2i-250628");
  EXPECT_TRUE(edit.retired.isEmpty());
  EXPECT_EQ(edit.successor, "seedream-4-0-250828");
  // A successor must be able to do the old model's work, so the one named for an edit model has to
  // edit as well.
  EXPECT_TRUE(model_rules(edit.successor)->edits);
  EXPECT_EQ(unlisted_model_refusal(edit, "seededit-3-0-i2i-250628"),
            "站点的模型列表中没有 seededit-3-0-i2i-250628（SeedEdit 3.0 可能已下线），请改用 "
            "seedream-4-0-250828");
  // Being absent from the site's list is not enough by itself for a refusal: Seedream 4.5 gets
  // none.
  EXPECT_TRUE(unlisted_model_refusal(*model_rules("seedream-4-5-251128"), "x").isEmpty());

  // A user's file marks a model retiring, or retires it on a date of its own.
  QString error;
  // The first entry names no successor, yet its warning below does: that comes from the built-in
  // entry, which keeps the fields the file leaves out.
  const ModelTable t = ModelTable::built_in().with_user_file(
      R"({"models": [{"id": "seedream-5-0-260128", "retired": "retiring"},
                     {"id": "seedream-4-5-251128", "retired": "2027-02-01", "successor": "seedream-5-5-261028"}]})",
      &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  // The functions below get their rules through model_rules, which reads the installed table and
  // not the local one.
  install_model_table(t);
  // "retiring" carries no date, so the message says soon and counts no days.
  EXPECT_EQ(retirement_warning(*model_rules("seedream-5-0-260128"), today),
            "提示：Seedream 5.0 lite 即将下线，建议改用 seedream-5-5-261028");
  // From 5 January to 1 February is 27 days.
  EXPECT_EQ(retirement_warning(*model_rules("seedream-4-5-251128"), today),
            "提示：Seedream 4.5 将于 2027-02-01 下线（还有 27 天），建议改用 seedream-5-5-261028");
  // Words that are not a date, an id that is not one, an edit flag on a video model.
  for (const char* bad : {R"({"models": [{"id": "seedream-4-5-251128", "retired": "soon"}]})",
                          R"({"models": [{"id": "seedream-4-5-251128", "successor": "a b"}]})",
                          R"({"models": [{"id": "seedance-1-5-pro-251215", "edits": true}]})"}) {
    // Declared inside the loop so that an error from one bad file cannot pass for the next one's.
    QString why;
    ModelTable::built_in().with_user_file(bad, &why);
    EXPECT_FALSE(why.isEmpty()) << bad;
  }
}

// The plan's names are data: a user's file gives a model one, and a name
// that is no id is refused with its field.
TEST(ModelTable, AUsersFileNamesAModelOnThePlan) {
  QString error;
  // The table is queried directly and never installed, so this test needs no restoring afterwards.
  const ModelTable t = ModelTable::built_in().with_user_file(
      R"({"models": [{"id": "seedream-4-5-251128", "plan_id": "doubao-seedream-4.5"}]})", &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  ASSERT_NE(t.find("doubao-seedream-4.5"), nullptr);
  // The plan's name is a second key to the same entry, whose id stays the dated one.
  EXPECT_EQ(t.find("doubao-seedream-4.5")->id, "seedream-4-5-251128");
  // The site's address decides the form: the plan's address gets the plan name as written, the
  // default one the dated id with its vendor prefix.
  EXPECT_EQ(site_form_of(*t.find("seedream-4-5-251128"), PLAN_BASE_URL), "doubao-seedream-4.5");
  EXPECT_EQ(site_form_of(*t.find("seedream-4-5-251128"), DEFAULT_BASE_URL),
            "doubao-seedream-4-5-251128");
  QString why;
  ModelTable::built_in().with_user_file(
      R"({"models": [{"id": "seedream-4-5-251128", "plan_id": "doubao seedream"}]})", &why);
  // The space makes it no valid id. Only the field's name is looked for, so the rest of the
  // message may be reworded freely.
  EXPECT_TRUE(why.contains("plan_id")) << why.toStdString();
}
