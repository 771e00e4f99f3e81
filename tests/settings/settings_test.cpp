/*
 * Takes the settings through the full circle and checks both ends: `settings_map` turns a Form and
 * a WindowState into Json, `save_settings` writes it, `load_settings` reads it, and
 * `apply_settings` fills a Form and returns the values that live outside it. The fixture moves
 * HOME to a temporary folder first, because the settings path is derived from it. Some tests fix
 * the exact bytes and key order, some the defaults and conversions for odd input, and the last
 * ones what is left on disk when a save fails. A new setting therefore touches the golden file and
 * the key counts as well as the table.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <vector>

#include "client/ark_error.h"
#include "engine/form/setting_table.h"
#include "settings/settings.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

using namespace lumitrel;
using lumitrel::test::TempDir;

namespace {

// The expected bytes of a save made from `fill_known_state` and `kWindow`; a change to either
// needs this file changed too.
QByteArray golden() {
  return TempDir::read(QStringLiteral(LUMITREL_TEST_DATA "/golden_settings.json"));
}

// Every test gets a home folder of its own.
class SettingsTest : public ::testing::Test {
 protected:
  TempDir home;
  // Read while the fixture is being built, which comes before `SetUp` replaces the variable.
  QByteArray old_home = qgetenv("HOME");
  void SetUp() override { qputenv("HOME", home.path().toUtf8()); }
  // The environment belongs to the whole process, so the old value is put back for whatever test
  // runs next.
  void TearDown() override { qputenv("HOME", old_home); }

  void write_file(const QByteArray& bytes) {
    // A new home has no AppData folder, so the parents must be made before a file can be written
    // there.
    ensure_dirs(settings_path());
    TempDir::write(settings_path(), bytes);
  }
  QByteArray file_bytes() const { return TempDir::read(settings_path()); }
  // Reads the file under the current HOME and applies it. Form fields are filled in place; the
  // preview geometry, the open flags and the first-run flag come back in the result.
  LoadedSettings load(Form& form) { return apply_settings(load_settings(), form); }
};

// The state a user left, with the untrimmed texts that typing leaves behind.
void fill_known_state(Form& f) {
  // The padding is deliberate: it must be gone after a save and load, as with the output folder
  // and the cost cap, where " 12.5 " comes back as "12.5".
  f.var_base_preset.set_text(" 国际站（高级） ");
  f.var_base_url.set_text(" https://ark.ap-southeast.bytepluses.com/api/v3 ");
  f.var_mode.set_text("视频生成");
  f.var_model.set_text("seedance-1-0-pro-fast-251015 ");
  f.var_outdir.set_text("  D:/产品图/输出 ");
  f.var_count.set_text("3");
  f.var_wm.set_flag(true);
  f.var_auto_preview.set_flag(true);
  f.var_prompt_txt.set_text("");
  f.var_edit_urls.set_text("https://a/1.png https://a/2.png\n");
  f.var_edit_mask.set_text(" ");
  f.var_edit_neg_template.set_text("商品图");
  // Quotes and a backslash must be escaped in JSON, so this text shows that the writer and the
  // reader agree on escaping.
  f.var_edit_neg.set_text("模糊, \"引号\" \\ 反斜杠");
  f.var_edit_strength.set_text("1");
  f.var_edit_gs.set_real(5.5);
  f.var_edit_size.set_text("adaptive");
  // Only the ends are trimmed: the line break between the two lines survives, while the outer
  // breaks and the trailing spaces go.
  f.txt_edit_prompt.set_text("\n第一行\n第二行  \n");
  f.var_edit_extra_json.set_text("{\"seed\": 1}");
  f.var_img_size.set_text("1536x1024");
  f.var_img_neg.set_text("");
  f.var_img_gs.set_text("0.1");
  f.txt_img_prompt.set_text("一张干净的产品海报，柔和灯光，留白构图");
  f.var_img_extra_json.set_text("");
  f.var_video_input_mode.set_text("图生视频");
  f.var_video_image_urls.set_text("https://f/1.png");
  // A tab is a control character, which JSON allows inside a string only in escaped form.
  f.txt_video_prompt.set_text("镜头\t推进");
  f.var_video_ratio.set_text("9:16");
  f.var_video_res.set_text("1080p");
  f.var_video_duration.set_text("7");
  f.var_video_poll_sec.set_text("5");
  f.var_video_timeout_min.set_text("120");
  f.var_video_extra_json.set_text("");
  f.var_img_group.set_flag(true);
  f.var_img_max_images.set_text("6");
  f.var_video_audio.set_flag(true);
  f.var_max_cost.set_text(" 12.5 ");
  f.var_video_flex.set_flag(true);
  f.var_video_flex_hours.set_text("24");
  f.var_cancel_queued.set_flag(true);
  f.var_write_metadata.set_flag(false);
  f.var_img_table.set_text(" /表/商品.csv ");
  f.var_img_output_format.set_text("png");
  f.var_img_transparent.set_flag(true);
  f.var_img_optimize.set_text("standard");
  f.var_img_web_search.set_flag(false);
  f.var_video_ref_videos.set_text(" https://v.example/a.mp4 ");
  f.var_video_task_type.set_text("edit");
  f.var_video_draft.set_flag(true);
  f.var_video_priority.set_text("3");
  f.var_prompt_vars.set_text(" 颜色=红,蓝；背景=@背景.txt ");
  f.var_vars_in_step.set_flag(true);
  f.var_grid_axes.set_text("model=seedream-4-5-251128,seedream-5-0-260128\nsize=2K");
  f.var_name_template.set_text("{源文件名}_{序号}");
  f.var_notify_done.set_flag(false);
  f.var_language.set_text("en");
}

// Filled by position: `preview_open`, `show_advanced`, the preview geometry, then a second
// geometry. Swapping the two flags would still compile, but the checks on `extra` below would
// fail.
const WindowState kWindow{false, true, "800x600+10+20", "1100x720+40+30"};

}  // namespace

TEST_F(SettingsTest, PathUnderTheHomeFolder) {
  EXPECT_EQ(settings_path(), home.path() + "/AppData/Roaming/Corvanta/settings.json");
}

TEST_F(SettingsTest, GoldenFileBytesAndBack) {
  Form form;
  fill_known_state(form);
  save_settings(settings_map(form, kWindow));
  // Bytes are compared, not parsed values, so key order, indentation and number format are all
  // part of the contract.
  EXPECT_EQ(file_bytes(), golden()) << file_bytes().toStdString();

  Form loaded;
  const LoadedSettings extra = load(loaded);
  EXPECT_EQ(extra.preview_geometry, "800x600+10+20");
  EXPECT_FALSE(extra.preview_open);
  EXPECT_TRUE(extra.show_advanced);
  // This file was written by the current save and keeps the flag false, whereas a file from before
  // the flag existed loads as true, as the legacy test below shows.
  EXPECT_FALSE(extra.first_run_done);
  EXPECT_EQ(loaded.var_outdir.text(), "D:/产品图/输出");
  // `fill_known_state` never sets the display text; loading derives it from the model id.
  EXPECT_EQ(loaded.var_model_display.text(), "视频生成（快速）");
  EXPECT_EQ(loaded.txt_edit_prompt.text(), "第一行\n第二行");
  // One saved prompt fills both the text area and its fallback field, already trimmed.
  EXPECT_EQ(loaded.var_edit_prompt_fallback.text(), "第一行\n第二行");
  EXPECT_EQ(loaded.var_edit_strength.to_real(), 1.0);
  EXPECT_EQ(loaded.var_video_duration.text(), "7");
  EXPECT_TRUE(loaded.var_img_group.flag());
  EXPECT_EQ(loaded.var_img_max_images.to_int(), 6);
  EXPECT_TRUE(loaded.var_video_audio.flag());
  EXPECT_EQ(loaded.var_max_cost.text(), "12.5");
  EXPECT_TRUE(loaded.var_video_flex.flag());
  EXPECT_EQ(loaded.var_video_flex_hours.to_int(), 24);
  EXPECT_TRUE(loaded.var_cancel_queued.flag());
  EXPECT_FALSE(loaded.var_write_metadata.flag());
  EXPECT_EQ(loaded.var_img_table.text(), "/表/商品.csv");
  // Left unset above while the image table has a path, so an empty value here shows that the two
  // keys are not mixed up.
  EXPECT_TRUE(loaded.var_edit_table.text().isEmpty());
  EXPECT_EQ(loaded.var_name_template.text(), "{源文件名}_{序号}");
  EXPECT_FALSE(loaded.var_notify_done.flag());
  EXPECT_EQ(loaded.var_language.text(), "en");
  // What was loaded saves to the same bytes.
  save_settings(settings_map(loaded, kWindow));
  // `loaded` holds the trimmed texts where `form` held the padded ones, yet the bytes match:
  // loading and saving again must not drift.
  EXPECT_EQ(file_bytes(), golden());
}

TEST_F(SettingsTest, EverythingDefaultsWhenTheFileIsUnusable) {
  // In turn: an empty file, broken JSON, an array, valid JSON behind a byte order mark, an invalid
  // UTF-8 byte inside a string, and a bare number. The fourth names the video mode, so finding the
  // default mode shows that the file was refused whole.
  const std::vector<QByteArray> files = {
      QByteArray(),           "{not json", "[1, 2]", "\xEF\xBB\xBF{\"mode\": \"视频生成\"}",
      "{\"mode\": \"\xFF\"}", "42",
  };
  // The round with k = -1 writes nothing and covers the missing file. It has to come first, since
  // every later round leaves a file behind.
  for (int k = -1; k < static_cast<int>(files.size()); ++k) {
    if (k >= 0) write_file(files[static_cast<size_t>(k)]);
    Form f;
    const LoadedSettings extra = load(f);
    EXPECT_EQ(f.var_mode.text(), "图片编辑") << k;
    EXPECT_EQ(f.var_model.text(), "seededit-3-0-i2i-250628");
    EXPECT_EQ(f.var_model_display.text(), "图片编辑（推荐）");
    EXPECT_EQ(f.var_base_url.text(), DEFAULT_BASE_URL);
    EXPECT_EQ(f.var_base_preset.text(), "中国站（推荐）");
    // The default folder is taken from the working directory, not from HOME.
    EXPECT_EQ(f.var_outdir.text(), QDir::currentPath() + "/output");
    EXPECT_EQ(f.var_count.to_int(), 1);
    EXPECT_EQ(f.var_concurrency.to_int(), 1) << "files without the key load as one at a time";
    EXPECT_FALSE(f.var_wm.flag());
    EXPECT_TRUE(extra.preview_open);
    EXPECT_TRUE(f.var_auto_preview.flag());
    EXPECT_FALSE(extra.show_advanced);
    EXPECT_EQ(extra.preview_geometry, "780x620+120+120");
    EXPECT_EQ(f.var_edit_neg_template.text(), "通用（推荐）");
    // The default negative prompt is the text of the default template, looked up in the same
    // table.
    EXPECT_EQ(f.var_edit_neg.text(), *table_find(NEGATIVE_PROMPT_TEMPLATES, "通用（推荐）"));
    EXPECT_EQ(f.var_edit_strength.to_real(), 0.6);
    EXPECT_EQ(f.var_edit_gs.to_real(), 5.5);
    EXPECT_EQ(f.var_img_gs.to_real(), 3.5);
    EXPECT_EQ(f.var_edit_size.text(), "adaptive");
    EXPECT_EQ(f.txt_edit_prompt.text(), "写实写真风，替换人物为亚洲女性，保持手里的产品不变");
    EXPECT_EQ(f.txt_img_prompt.text(), "一张干净的产品海报，柔和灯光，留白构图");
    EXPECT_EQ(f.txt_video_prompt.text(), "一个镜头推进的产品展示视频，主体稳定，光影高级感");
    EXPECT_EQ(f.var_video_input_mode.text(), "文生视频");
    EXPECT_EQ(f.var_video_ratio.text(), "16:9");
    EXPECT_EQ(f.var_video_res.text(), "720p");
    EXPECT_EQ(f.var_video_duration.text(), "5");
    EXPECT_EQ(f.var_video_poll_sec.to_int(), 5);
    EXPECT_EQ(f.var_video_timeout_min.to_int(), 15);
  }
}

// The prompt areas begin with the built-in examples when the file holds no
// prompt of its own; a saved prompt, even the same words or none, is the user's.
TEST_F(SettingsTest, ThePromptsThatAreOnlyTheBuiltInExamples) {
  {
    // No file has been written yet, so all three prompts are the built-in ones.
    Form f;
    load(f);
    EXPECT_TRUE(f.edit_prompt_example && f.img_prompt_example && f.video_prompt_example);
  }
  // All three prompts have a key here, one of them the older `prompt_default`. The flags depend on
  // a key being present, not on comparing its text with the example.
  write_file(R"({"img_prompt_fallback": "一张干净的产品海报，柔和灯光，留白构图",)"
             R"( "video_prompt_fallback": "", "prompt_default": "旧的编辑提示"})");
  Form f;
  load(f);
  EXPECT_FALSE(f.img_prompt_example) << "saved, though the same words";
  EXPECT_FALSE(f.video_prompt_example) << "saved empty";
  EXPECT_FALSE(f.edit_prompt_example) << "saved under the older key";
  EXPECT_EQ(f.txt_edit_prompt.text(), "旧的编辑提示");
}

// A pipe, a folder or a device where the settings file belongs: never read
// (a pipe would hang the start), said, and never replaced by a save.
TEST_F(SettingsTest, ASettingsPathThatIsNoFileIsSaidAndNeverWritten) {
  const QString path = settings_path();
  const struct {
    const char* why;
    // The ASSERT macros leave their function with a plain `return`, so each step must be a
    // callable that returns void.
    std::function<void()> make;
  } rows[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
      {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }},
      {"a link to a device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // `mkfifo` and the link both need the parent folder, which does not exist yet in the first
    // round.
    ensure_dirs(path);
    row.make();
    QString note;
    const Json read = load_settings(&note);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(note, "设置文件不是普通文件，已按默认设置启动，也不会写入它：" + path);
    Form f;
    apply_settings(read, f);
    f.var_count.set_text("7");
    // The save is skipped without an error, so closing the program with such a path in place
    // raises nothing; the check below shows the path untouched.
    EXPECT_NO_THROW(save_settings(settings_map(f, WindowState{})));
    const QFileInfo after(path);
    // QFileInfo follows links, so the link to the device also counts as existing and not a regular
    // file, and one condition fits all three rows. It is created after the save to see the state
    // the save left.
    EXPECT_TRUE(after.exists() && !after.isFile()) << "left as it was";
    EXPECT_TRUE(QDir(QFileInfo(path).absolutePath())
                    .entryList({"settings.json.bad-*"}, QDir::AllEntries)
                    .isEmpty())
        << "nothing copied out of it";
    // The path must be free again before the next row makes its own entry there. A real folder
    // needs `rmdir`; `remove` takes the pipe, or the link itself and not the device it points to.
    if (after.isDir() && !after.isSymLink()) {
      QDir().rmdir(path);
    } else {
      QFile::remove(path);
    }
  }
}

// A settings file with a trailing comma: the defaults stand, and before the
// next run writes the file the old one is kept beside it and named, once.
TEST_F(SettingsTest, ABrokenFileIsKeptAndNamedBeforeItIsReplaced) {
  // The comma after the last member makes the text invalid JSON, although the address in it is
  // still worth keeping for the user.
  const QByteArray broken = "{\n  \"base_url\": \"https://my.example/api/v3\",\n}";
  write_file(broken);
  QString note;
  EXPECT_TRUE(load_settings(&note).empty());
  const QDir dir = QFileInfo(settings_path()).absoluteDir();
  // The copy's name ends in a part that is not fixed here, so it is found by pattern.
  const QStringList kept = dir.entryList({"settings.json.bad-*"}, QDir::Files);
  // Fatal on purpose, because `kept[0]` is read next.
  ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
  EXPECT_EQ(TempDir::read(dir.filePath(kept[0])), broken);
  EXPECT_EQ(note, "设置文件无法读取，已按默认设置启动；原文件已另存为 " + dir.filePath(kept[0]));
  // The same bytes at the next start: no second copy, nothing said again.
  QString again;
  load_settings(&again);
  EXPECT_TRUE(again.isEmpty()) << again.toStdString();
  EXPECT_EQ(dir.entryList({"settings.json.bad-*"}, QDir::Files).size(), 1);
  // The run writes the file; the copy stays.
  Form f;
  // The broken file is still in place at this point; the load gives defaults, and the save then
  // replaces the file with a valid one.
  load(f);
  save_settings(settings_map(f, WindowState{}));
  EXPECT_TRUE(load_settings().contains("mode"));
  EXPECT_EQ(TempDir::read(dir.filePath(kept[0])), broken);
  // A good file is no cause for a copy.
  QString none;
  // The file now holds what the save wrote, so the note stays empty even though the old copy still
  // lies beside it.
  load_settings(&none);
  EXPECT_TRUE(none.isEmpty());
}

// The mode is kept as stored, even an unknown one. The model is taken as an id, a built-in label
// or a label with the id in its brackets, and a missing or non-text model falls back to the
// default for the mode.
TEST_F(SettingsTest, ModeAndModelRules) {
  struct Row {
    QByteArray file;
    QString mode, model;
  };
  // Some cases traced: no model in video mode gives that mode's default, an empty model stays
  // empty, a label ending in （ep-123） gives "ep-123", and the number 7 is not text, so the image
  // default is used. The unknown mode gets the image-edit default.
  const std::vector<Row> rows = {
      {R"({"mode": "视频生成"})", "视频生成", "seedance-1-5-pro-251215"},
      // An earlier built-in id loads as today's.
      {R"({"mode": "视频生成", "model": "seedance-1-5-pro-250528"})", "视频生成",
       "seedance-1-5-pro-251215"},
      {R"({"mode": "图片生成", "model": "seedream-5-0-lite-250821"})", "图片生成",
       "seedream-5-0-260128"},
      {R"({"mode": "视频生成", "model": ""})", "视频生成", ""},
      {R"({"mode": "老模式"})", "老模式", "seededit-3-0-i2i-250628"},
      {R"({"mode": "图片生成", "model": "图片生成（质量优先）"})", "图片生成",
       "seedream-4-5-251128"},
      {R"({"mode": "图片生成", "model": "我的接入点（ep-123）"})", "图片生成", "ep-123"},
      {R"({"mode": "图片生成", "model": 7})", "图片生成", "seedream-5-0-260128"},
  };
  for (const auto& row : rows) {
    write_file(row.file);
    Form f;
    load(f);
    EXPECT_EQ(f.var_mode.text(), row.mode) << row.file.toStdString();
    EXPECT_EQ(f.var_model.text(), row.model) << row.file.toStdString();
    // The display text must always follow from the resolved id, not from the label or old id found
    // in the file.
    EXPECT_EQ(f.var_model_display.text(), format_model_display(row.model));
  }
}

TEST_F(SettingsTest, TemplateNegativePromptAndBaseUrl) {
  struct Row {
    QByteArray file;
    QString label, neg;
  };
  const QString goods = *table_find(NEGATIVE_PROMPT_TEMPLATES, "商品图");
  const QString general = *table_find(NEGATIVE_PROMPT_TEMPLATES, "通用（推荐）");
  // An empty negative prompt is filled from its template, and an unknown template becomes the
  // general one. The custom template supplies nothing, so there the prompt stays empty. Text the
  // user wrote wins over the template, including text under the older key `neg`.
  const std::vector<Row> rows = {
      {R"({"edit_neg_template": "商品图", "edit_neg": ""})", "商品图", goods},
      {R"({"edit_neg_template": "不存在", "edit_neg": ""})", "通用（推荐）", general},
      {R"({"edit_neg_template": "自定义（不覆盖）", "edit_neg": ""})", "自定义（不覆盖）", ""},
      {R"({"edit_neg_template": "商品图", "edit_neg": "自己写的"})", "商品图", "自己写的"},
      {R"({"neg": "旧的负面"})", "通用（推荐）", "旧的负面"},
  };
  for (const auto& row : rows) {
    write_file(row.file);
    Form f;
    load(f);
    EXPECT_EQ(f.var_edit_neg_template.text(), row.label) << row.file.toStdString();
    EXPECT_EQ(f.var_edit_neg.text(), row.neg) << row.file.toStdString();
  }

  // Present but empty differs from missing: the empty address is kept, while a file without the
  // key gets `DEFAULT_BASE_URL`.
  write_file(R"({"base_url": ""})");
  Form f;
  load(f);
  EXPECT_EQ(f.var_base_url.text(), "");
  EXPECT_EQ(f.var_base_preset.text(), "中国站（推荐）");
  write_file(R"({"base_url": "http://127.0.0.1:9000/", "base_url_preset": "国际站（高级）"})");
  // The same form is loaded twice, so this also shows that a load overwrites what an earlier one
  // left.
  load(f);
  EXPECT_EQ(f.var_base_url.text(), "http://127.0.0.1:9000/");
  EXPECT_EQ(f.var_base_preset.text(), "国际站（高级）") << "taken as stored; start-up re-syncs it";
}

TEST_F(SettingsTest, LegacyKeysFillTheEditTabAndAreDropped) {
  write_file(
      R"({"url_input": "https://old/1.png", "mask_url": "https://old/m.png", "neg": "旧", "strength": 0.3,
                 "prompt_default": "旧提示", "unknown": 1})");
  Form f;
  // Written before the window had first steps to show: its user has been through them.
  EXPECT_TRUE(load(f).first_run_done);
  EXPECT_EQ(f.var_edit_urls.text(), "https://old/1.png");
  EXPECT_EQ(f.var_edit_mask.text(), "https://old/m.png");
  EXPECT_EQ(f.var_edit_neg.text(), "旧");
  EXPECT_EQ(f.var_edit_strength.to_real(), 0.3);
  EXPECT_EQ(f.txt_edit_prompt.text(), "旧提示");
  // Saving writes the current keys only, so the old names and the unknown one disappear once their
  // values have moved.
  save_settings(settings_map(f, WindowState{}));
  const Json saved = Json::parse(file_bytes().toStdString());
  // One key for each row of the setting table. A new row raises this number here and in
  // `MissingFoldersAreCreated`.
  ASSERT_EQ(saved.size(), 65u);
  for (const char* old_key :
       {"url_input", "mask_url", "neg", "strength", "prompt_default", "unknown"}) {
    EXPECT_FALSE(saved.contains(old_key)) << old_key;
  }
  EXPECT_EQ(saved["edit_urls"], "https://old/1.png");
  EXPECT_EQ(saved["edit_strength"], 0.3);
  EXPECT_EQ(saved["edit_prompt_fallback"], "旧提示");

  // The new key wins over the legacy one, even when it is empty.
  write_file(R"({"edit_urls": "", "url_input": "https://old/1.png"})");
  // The form still holds the old address from the first load, so an empty result shows that the
  // empty new key was really applied.
  load(f);
  EXPECT_EQ(f.var_edit_urls.text(), "");
}

// Numbers accept numeric text and drop the fraction for whole-number fields: 2.9 gives 2 and "7"
// gives 7, while null and "abc" give the default. Flags go by emptiness: "yes" and a filled object
// are true, 0 and an empty array false. Text fields take only strings, so the numeric folder and
// geometry and the false input mode fall back to their defaults.
TEST_F(SettingsTest, ConversionsAndWrongKinds) {
  write_file(
      R"({"count": 2.9, "video_poll_sec": "7", "video_timeout_min": null, "edit_strength": "0.25",
                 "img_gs": 4, "edit_gs": "abc", "watermark": "yes", "auto_preview": 0, "preview_open": [],
                 "show_advanced": {"a": 1}, "outdir": 5, "img_size": "9999x1", "preview_geometry": 12,
                 "video_input_mode": false})");
  Form f;
  const LoadedSettings extra = load(f);
  EXPECT_EQ(f.var_count.to_int(), 2);
  EXPECT_EQ(f.var_video_poll_sec.to_int(), 7);
  EXPECT_EQ(f.var_video_timeout_min.to_int(), 15);
  EXPECT_EQ(f.var_edit_strength.to_real(), 0.25);
  EXPECT_EQ(f.var_img_gs.to_real(), 4.0);
  EXPECT_EQ(f.var_edit_gs.to_real(), 5.5);
  EXPECT_TRUE(f.var_wm.flag());
  EXPECT_FALSE(f.var_auto_preview.flag());
  EXPECT_FALSE(extra.preview_open);
  EXPECT_TRUE(extra.show_advanced);
  EXPECT_EQ(f.var_outdir.text(), QDir::currentPath() + "/output");
  EXPECT_EQ(f.var_img_size.text(), "9999x1") << "values outside a widget's list are kept";
  EXPECT_EQ(extra.preview_geometry, "780x620+120+120");
  EXPECT_EQ(f.var_video_input_mode.text(), "文生视频");

  // Unlike `concurrency` below, `count` is not pulled into a range when it is loaded, so 0 stays
  // 0.
  write_file(R"({"count": 0})");
  load(f);
  EXPECT_EQ(f.var_count.to_int(), 0) << "a stored count outside the box's range is kept";

  // "concurrency": whole numbers load as stored and are saved within 1..32.
  for (const auto& [stored, saved] :
       std::vector<std::pair<const char*, int>>{{"8", 8}, {"0", 1}, {"500", 32}, {"2.7", 2}}) {
    write_file(QByteArray(R"({"concurrency": )") + stored + "}");
    Form g;
    load(g);
    // Only the saved number is checked here: 0 becomes 1, 500 becomes 32 and 2.7 becomes 2.
    // `TheSettingTableIsTheFile` shows that the bounds already hold in the form after loading.
    EXPECT_EQ(settings_map(g, WindowState{false, false, "780x620+120+120", {}})["concurrency"],
              saved)
        << stored;
  }
}

TEST_F(SettingsTest, BadNumbersRefuseTheSaveAndKeepTheFile) {
  // Not valid JSON, but nothing here reads it as settings: the forms are filled from an empty
  // object. It only has to be recognisable after the refused save.
  write_file("previous content");
  // Pointers to members let one loop spoil a different field each time: letters, nothing at all, a
  // lone space, and an exponent without digits.
  const std::vector<std::pair<FormValue Form::*, QString>> bad = {
      {&Form::var_count, "abc"},         {&Form::var_count, ""},
      {&Form::var_edit_strength, "0.x"}, {&Form::var_img_gs, " "},
      {&Form::var_video_poll_sec, "五"}, {&Form::var_video_timeout_min, "1e"},
  };
  for (const auto& [field, text] : bad) {
    Form f;
    // Every other field holds a valid default, so the one spoiled below is the only cause for
    // refusal.
    apply_settings(Json::object(), f);
    (f.*field).set_text(text);
    try {
      // Building the map and saving it sit in one `try`, so the test does not depend on which of
      // the two refuses the number. What matters is that the file is not touched before the
      // refusal.
      save_settings(settings_map(f, WindowState{}));
      ADD_FAILURE() << "saved with " << text.toStdString();
    } catch (const ArkError& e) {
      // The message must name the field by its label, so that the user can find the wrong entry.
      EXPECT_TRUE(e.message().contains((f.*field).label())) << e.message();
    }
    EXPECT_EQ(file_bytes(), "previous content");
  }
}

// The table is the file: every row is a key saved once, in the table's
// order, and a bounded number stored outside its bounds loads within them.
TEST_F(SettingsTest, TheSettingTableIsTheFile) {
  Form f;
  apply_settings(Json::object(), f);
  const Json saved = settings_map(f, WindowState{});
  // Fatal, because the loop below indexes the table by the position of each saved key.
  ASSERT_EQ(saved.size(), setting_table().size());
  size_t k = 0;
  // This relies on Json keeping the order of insertion; a type that sorts its keys would not match
  // the table.
  for (auto it = saved.begin(); it != saved.end(); ++it, ++k)
    EXPECT_EQ(it.key(), setting_table()[k].key);

  // Each row is key, stored number and number after loading. Values outside are moved to the
  // nearest bound, 99 to 15 for `img_max_images`, and a value within the bounds, such as 7 hours,
  // is unchanged.
  for (const auto& [key, stored, loaded] :
       std::vector<std::tuple<const char*, int, qint64>>{{"concurrency", 500, 32},
                                                         {"concurrency", 0, 1},
                                                         {"img_max_images", 99, 15},
                                                         {"video_flex_hours", 0, 1},
                                                         {"video_flex_hours", 7, 7}}) {
    Form g;
    apply_settings(Json{{key, stored}}, g);
    // The table row holds a pointer to the Form member for its key, so the field is reached from
    // the key alone.
    EXPECT_EQ((g.*(find_setting(key)->member)).to_int(), loaded) << key << " " << stored;
  }
}

TEST_F(SettingsTest, MissingFoldersAreCreated) {
  // Guards the premise: if the folder were already there, the save would prove nothing about
  // creating it.
  ASSERT_FALSE(QFile::exists(home.file("AppData")));
  Form f;
  apply_settings(Json::object(), f);
  save_settings(settings_map(f, WindowState{true, false, DEFAULT_PREVIEW_GEOMETRY, {}}));
  const Json saved = Json::parse(file_bytes().toStdString());
  EXPECT_EQ(saved.size(), 65u);
  EXPECT_EQ(saved["img_size"], "2K") << "the default model takes no smaller size";
  EXPECT_EQ(saved["img_group"], false);
  EXPECT_EQ(saved["video_audio"], false);
  // No cap, the online tier, nothing cancelled on stop: an older file's behaviour.
  EXPECT_EQ(saved["max_cost"], "");
  EXPECT_EQ(saved["video_flex"], false);
  EXPECT_EQ(saved["video_flex_hours"], 48);
  EXPECT_EQ(saved["cancel_queued"], false);
  EXPECT_EQ(saved["write_metadata"], true) << "results carry what made them unless turned off";
  // The first key in the file is the first row of the table, not the first by alphabet.
  EXPECT_EQ(saved.begin().key(), "base_url_preset");
  EXPECT_EQ(saved["preview_open"], true);
  // The file ends with its last JSON character; a final newline would also break the comparison
  // with the golden bytes.
  EXPECT_FALSE(file_bytes().endsWith("\n"));
  // Nothing but the settings file is left in the folder.
  EXPECT_EQ(QDir(home.file("AppData/Roaming/Corvanta")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"settings.json"});
}

TEST_F(SettingsTest, UnwritableLocationRaises) {
  // A file in the folder's place blocks the path for every user, whereas a permission bit would
  // not stop a test run as root.
  TempDir::write(home.file("AppData"), "a file where a folder should be");
  Form f;
  apply_settings(Json::object(), f);
  EXPECT_THROW(save_settings(settings_map(f, WindowState{})), ArkError);
}

TEST_F(SettingsTest, ASaveKilledMidWriteLeavesThePreviousFileWhole) {
  Form f;
  apply_settings(Json::object(), f);
  save_settings(settings_map(f, WindowState{}));
  const QByteArray before = file_bytes();
  // An ordinary save has to fit under the limit used below, so that only the enlarged one can run
  // into it.
  ASSERT_LT(before.size(), 4096);
  // 200000 characters take the new file far past 4096 bytes, so the write is certain to be cut
  // off.
  f.var_edit_extra_json.set_text(QString(200000, u'x'));
  // Built before the child process starts, so the save is the only work done under the limit.
  const Json big = settings_map(f, WindowState{});
  // The file-size limit kills the writer with SIGXFSZ in the middle of its write.
  auto save_under_a_limit = [&big] {
    const rlimit limit{4096, 4096};
    // `EXPECT_EXIT` runs this in a child process. The limit, which also lowers the hard one, could
    // not be raised again by an ordinary user and must not reach the test process.
    setrlimit(RLIMIT_FSIZE, &limit);
    save_settings(big);
    // Reached only if the save got through under the limit; the normal exit then fails the
    // `KilledBySignal` check.
    std::_Exit(0);
  };
  EXPECT_EXIT(save_under_a_limit(), ::testing::KilledBySignal(SIGXFSZ), "");
  // The child worked in the same home folder, so a save that wrote straight into the settings file
  // would leave a cut-off file here.
  EXPECT_EQ(file_bytes(), before);
}

TEST_F(SettingsTest, AFullDiskRaisesAndKeepsThePreviousFile) {
  Form f;
  apply_settings(Json::object(), f);
  save_settings(settings_map(f, WindowState{}));
  const QByteArray before = file_bytes();
  f.var_edit_extra_json.set_text(QString(200000, u'x'));
  const Json big = settings_map(f, WindowState{});
  auto save_on_a_full_disk = [&big] {
    // With the signal ignored, a write past the limit returns an error instead of ending the
    // process, so `save_settings` gets the chance to report it.
    signal(SIGXFSZ, SIG_IGN);  // the write now fails as on a full disk
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      save_settings(big);
    } catch (const ArkError&) {
      // 3 stands for "ArkError was thrown" and 0 for "the save claimed success", so an unnoticed
      // write error shows up as the wrong exit code.
      std::_Exit(3);
    }
    // `_Exit` runs no destructors or exit handlers, so the child leaves the parent's temporary
    // folder alone.
    std::_Exit(0);
  };
  EXPECT_EXIT(save_on_a_full_disk(), ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(file_bytes(), before);
  // A save that fails but lives on must also clear away its partial file. Hidden names are listed
  // too, in case that file begins with a dot.
  EXPECT_EQ(QDir(home.file("AppData/Roaming/Corvanta")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"settings.json"});
}
