// What lumitrel-batch's options do to the form the settings file filled.
#include <gtest/gtest.h>

#include "batch/batch_options.h"
#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "engine/form/setting_table.h"
#include "support/qt_print.h"

using namespace lumitrel;

namespace {

Form& form_after(Form& form, const QStringList& args) {
  apply_batch_options(parse_batch_options(args), form);
  return form;
}

TEST(BatchOptionsTest, OptionsLandWhereTheWindowWouldPutThem) {
  {
    Form f;
    f.var_mode.set_text(MODE_IMAGE);
    f.var_model.set_text("doubao-seedream-4-5-251128");
    f.var_prompt_txt.set_text("/saved/by/the/window.txt");
    form_after(f, {"--mode=视频生成", "--prompt", "一", "--prompt", "二", "--site", "intl",
                   "--no-watermark", "--extra-json", R"({"seed":1})"});
    EXPECT_EQ(f.var_mode.text(), MODE_VIDEO);
    EXPECT_EQ(f.var_model.text(), default_model(MODE_VIDEO))
        << "not the image model of the settings";
    EXPECT_EQ(f.var_video_input_mode.text(), VIDEO_INPUT_TEXT);
    EXPECT_EQ(f.var_prompt_txt.text(), "") << "typed prompts, not a TXT the settings still name";
    EXPECT_EQ(f.txt_video_prompt.text(), "一\n二");
    EXPECT_EQ(f.var_base_url.text(), INTL_BASE_URL);
    EXPECT_FALSE(f.var_wm.flag());
    EXPECT_EQ(f.var_video_extra_json.text(), R"({"seed":1})");
  }
  {
    Form f;
    f.var_mode.set_text(MODE_VIDEO);
    form_after(f,
               {"--urls", "http://a/1.jpg http://a/2.jpg", "--site", "http://127.0.0.1:9/api/v3/",
                "--count", "3", "--concurrency", "8", "--model", "doubao-seedance-1-0-pro-250528"});
    EXPECT_EQ(f.var_video_input_mode.text(), VIDEO_INPUT_IMAGE);
    EXPECT_EQ(f.var_video_image_urls.text(), "http://a/1.jpg http://a/2.jpg");
    EXPECT_EQ(f.var_base_url.text(), "http://127.0.0.1:9/api/v3");
    EXPECT_EQ(f.var_count.text(), "3");
    EXPECT_EQ(f.var_concurrency.text(), "8");
    EXPECT_EQ(f.var_model.text(), "doubao-seedance-1-0-pro-250528");
  }
  {
    Form f;
    f.var_mode.set_text(MODE_IMAGE);
    EXPECT_THROW(form_after(f, {"--urls", "http://a/1.jpg"}), ArkError)
        << "image generation takes no source";
    EXPECT_THROW(parse_batch_options({"--recover", "--retry-failed"}), ArkError);
    EXPECT_THROW(parse_batch_options({"--jsonl=1"}), ArkError);
    EXPECT_THROW(parse_batch_options({"stray"}), ArkError);
    // An address names a host.
    for (const char* site : {"http://", "https://", "http:///api/v3", "ftp://x", "Plan"})
      EXPECT_THROW(form_after(f, {"--site", site}), ArkError) << site;
    // The named sites.
    for (const auto& [name, url] :
         {std::pair{"cn", DEFAULT_BASE_URL}, {"intl", INTL_BASE_URL}, {"plan", PLAN_BASE_URL}}) {
      form_after(f, {"--site", name});
      EXPECT_EQ(f.var_base_url.text(), url) << name;
    }
  }
}

// Every setting the table gives an option is set by it, held to its bounds
// and listed in --help with its line.
// "--" ends the options: every argument after it is a prompt, dashes and all.
TEST(BatchOptionsTest, AfterTheDoubleDashEveryArgumentIsAPrompt) {
  const BatchOptions o =
      parse_batch_options({"--mode", "image", "--", "-负面开头", "--count", "猫"});
  EXPECT_EQ(o.prompts, (QStringList{"-负面开头", "--count", "猫"}));
  EXPECT_EQ(o.mode, std::optional<QString>("image"));
}

// A script's words for the modes, beside the window's own.
TEST(BatchOptionsTest, ModesTakeTheirEnglishWords) {
  const std::pair<const char*, QString> rows[] = {
      {"edit", MODE_EDIT}, {"image", MODE_IMAGE}, {"VIDEO", MODE_VIDEO}, {"图片生成", MODE_IMAGE}};
  for (const auto& [word, mode] : rows) {
    Form f;
    form_after(f, {"--mode", word, "--prompt", "一"});
    EXPECT_EQ(f.var_mode.text(), mode) << word;
  }
  Form f;
  EXPECT_THROW(form_after(f, {"--mode", "upscale"}), ArkError);
}

TEST(BatchOptionsTest, TheSettingTablesOptionsAreOffered) {
  const QString help = batch_help_text();
  for (const Setting& s : setting_table()) {
    if (!s.option) continue;
    const QString option = QString::fromUtf8(s.option);
    EXPECT_TRUE(help.contains(QStringLiteral("  ") + option + u' ')) << s.option;
    EXPECT_TRUE(help.contains(QString::fromUtf8(s.help))) << s.option;
    Form f;
    if (s.kind == SettingKind::Int) {
      form_after(f, {"--mode", MODE_IMAGE, option, QString::number(s.max)});
      EXPECT_EQ((f.*(s.member)).to_int(), s.max) << s.option;
      Form g;
      EXPECT_THROW(form_after(g, {"--mode", MODE_IMAGE, option, QString::number(s.max + 1)}),
                   ArkError)
          << s.option;
    } else if (s.kind == SettingKind::Flag) {
      form_after(f, {"--mode", MODE_IMAGE, option});
      EXPECT_TRUE((f.*(s.member)).flag()) << s.option;
    }
  }
}

}  // namespace
