/*
 * Pins the catalogue's built-in tables and the functions that turn user input into what is sent to
 * a site. Most tests run a table of inputs against exact results, so a row states a rule by
 * example and its streamed message names the input that failed. An address is first completed, its
 * site is then recognised, and the site decides which spelling of a model identifier goes out.
 * Other tests cover display names and their way back to identifiers, the reading of a model list
 * from JSON, and translated texts with counts. The tables are shared constants; the installed
 * language is the one global state changed, and its test removes it again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include "catalogue/catalogue.h"
#include "catalogue/language.h"
#include "catalogue/model_table.h"
#include "catalogue/tx.h"
#include "support/qt_print.h"

using namespace lumitrel;

namespace {

// One row of a text-in, text-out table; it serves the address, display, parsing and family checks.
// Tests whose result also depends on a mode or site declare their own Row.
struct Case {
  QString input;
  QString expected;
};

}  // namespace

TEST(Catalogue, TablesAsWritten) {
  // ASSERT rather than EXPECT: a shorter table ends the test here, before the indexing below could
  // read past its end.
  ASSERT_EQ(BASE_URL_PRESETS.size(), 4u);
  EXPECT_EQ(BASE_URL_PRESETS[0].first, "中国站（推荐）");
  EXPECT_EQ(BASE_URL_PRESETS[0].second, "https://ark.cn-beijing.volces.com/api/v3");
  EXPECT_EQ(BASE_URL_PRESETS[1].first, "国际站（高级）");
  EXPECT_EQ(BASE_URL_PRESETS[1].second, "https://ark.ap-southeast.bytepluses.com/api/v3");
  EXPECT_EQ(BASE_URL_PRESETS[2].first, "方舟订阅（Agent Plan）");
  EXPECT_EQ(BASE_URL_PRESETS[2].second, "https://ark.cn-beijing.volces.com/api/plan/v3");
  EXPECT_EQ(BASE_URL_PRESETS[3].first, "自定义");
  // The custom preset brings no address of its own, so its second field stays empty.
  EXPECT_TRUE(BASE_URL_PRESETS[3].second.isEmpty());

  // These counts are exact, so adding or dropping a built-in model means changing them, and the
  // edit list below is compared in order as well.
  EXPECT_EQ(mode_models(MODE_IMAGE).size(), 7);
  EXPECT_EQ(mode_models(MODE_VIDEO).size(), 10);
  // The edit mode's own model first, then the image models that edit with a reference image.
  EXPECT_EQ(mode_models(MODE_EDIT),
            QStringList({"seededit-3-0-i2i-250628", "seedream-5-0-260128", "seedream-5-5-261028",
                         "seedream-5-0-pro-260628", "seedream-5-0-flash-260915",
                         "seedream-4-5-251128", "seedream-4-0-250828"}));
  // Each mode starts with its first model.
  for (const QString& mode : MODES) EXPECT_EQ(default_model(mode), mode_models(mode).first());

  for (const QString& mode : MODES) {
    QStringList names;  // one mode's list names each model once
    for (const QString& id : mode_models(mode)) {
      const QString name = model_label(id);
      EXPECT_TRUE(name.endsWith(u'）')) << name;
      EXPECT_TRUE(name.contains(u'（')) << name;
      EXPECT_FALSE(names.contains(name)) << name;
      // model_label gives an empty text for something that is not a known identifier. Feeding a
      // label back in must therefore give nothing, or the same text could be read both as a label
      // and as an identifier.
      EXPECT_FALSE(model_label(name).size()) << "display name equals an id";
      names << name;
    }
  }
  EXPECT_EQ(model_label("dreamina-seedance-2-0-260128"), "视频生成（实验 2.0）");

  ASSERT_EQ(NEGATIVE_PROMPT_TEMPLATES.size(), 5u);
  EXPECT_EQ(NEGATIVE_PROMPT_TEMPLATES[0].first, "通用（推荐）");
  EXPECT_TRUE(NEGATIVE_PROMPT_TEMPLATES[0].second.startsWith("模糊, 低清晰度, 噪点"));
  EXPECT_TRUE(NEGATIVE_PROMPT_TEMPLATES[0].second.endsWith("text, distorted"));
  EXPECT_EQ(NEGATIVE_PROMPT_TEMPLATES[4].first, "自定义（不覆盖）");
  EXPECT_TRUE(NEGATIVE_PROMPT_TEMPLATES[4].second.isEmpty());
  for (const auto& [label, text] : NEGATIVE_PROMPT_TEMPLATES) {
    // The two checks together require exactly one space after a comma: this one rejects two
    // spaces, the next rejects a comma followed directly by text. A comma at the very end would
    // pass both.
    EXPECT_FALSE(text.contains(",  ")) << label;
    EXPECT_FALSE(text.contains(QRegularExpression(",\\S"))) << label;
  }
  EXPECT_EQ(*table_find(MODE_HINTS, "图片编辑"),
            "图片编辑默认用推荐项；站点不再提供时，可改用 Seedream 4.0 "
            "及更新的模型（源图作为参考图）。");
}

TEST(Catalogue, NormBaseUrl) {
  const QString def = DEFAULT_BASE_URL;
  // The rows fix the order of the rules: trim white space (the ideographic space U+3000 too) and
  // trailing slashes, use the default if nothing is left, then complete the path. A bare host
  // gains /api/v3, a path ending in /api gains only /v3, and one that already has a version, such
  // as /api/v2, stays. The match on /api is case-sensitive, so /API is taken as an ordinary path
  // and gets the whole suffix. The text is not checked for being a URL.
  const std::vector<Case> cases = {
      {"", def},
      {"  \t\u3000", def},
      {"///", def},
      {def, def},
      {"https://h.example/api/v3/", "https://h.example/api/v3"},
      {"https://h.example/api/v3///", "https://h.example/api/v3"},
      {"https://h.example/api", "https://h.example/api/v3"},
      {"https://h.example", "https://h.example/api/v3"},
      {" https://h.example/ ", "https://h.example/api/v3"},
      {"https://h.example/api/v2", "https://h.example/api/v2"},
      {"https://h.example/api/v2/extra", "https://h.example/api/v2/extra"},
      {"https://h.example/API", "https://h.example/API/api/v3"},
      {"not a url", "not a url/api/v3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(norm_base_url(c.input), c.expected) << c.input;
    // Normalising twice must equal normalising once, so an address that was already completed can
    // go through again without growing a second /api/v3.
    EXPECT_EQ(norm_base_url(norm_base_url(c.input)), norm_base_url(c.input)) << c.input;
  }
}

TEST(Catalogue, PresetLabelAndSite) {
  EXPECT_EQ(guess_base_preset_label(""), "中国站（推荐）");
  // The bare host matches the preset because the comparison works on the completed address; the
  // trailing slash in the next check is dropped the same way.
  EXPECT_EQ(guess_base_preset_label("https://ark.cn-beijing.volces.com"), "中国站（推荐）");
  EXPECT_EQ(guess_base_preset_label(INTL_BASE_URL + "/"), "国际站（高级）");
  EXPECT_EQ(guess_base_preset_label("http://127.0.0.1:8080"), "自定义");

  EXPECT_TRUE(is_cn_site(""));
  EXPECT_TRUE(is_cn_site(DEFAULT_BASE_URL));
  EXPECT_FALSE(is_cn_site(INTL_BASE_URL));
  // The China site is recognised by a piece of the address in any letter case, not by equality
  // with the preset. Here the piece stands in the path of a proxy, and in the next check it is
  // part of another host name.
  EXPECT_TRUE(is_cn_site("https://proxy.example/CN-Beijing/api/v3"));
  EXPECT_TRUE(is_cn_site("https://gateway.VOLCES.com"));
  EXPECT_FALSE(is_cn_site("http://127.0.0.1:9000"));
}

TEST(Catalogue, NormalizeModelForSite) {
  const QString cn = DEFAULT_BASE_URL, intl = INTL_BASE_URL;
  // The result depends on mode, identifier and address together: seedance-1-5-pro-250528 on the
  // China site stays as typed in image mode but becomes doubao-seedance-1-5-pro-251215 in video
  // mode.
  struct Row {
    QString mode, model, base, expected;
  };
  // Input is trimmed in every case, even for an unknown mode, where nothing else happens. A
  // recognised identifier is moved to its current version and then to the site's spelling, so
  // seedream-4-5-250821 becomes doubao-seedream-4-5-251128 on the China site. Whatever is not
  // recognised for the mode passes through, such as an ep- endpoint or the upper-case
  // SEEDREAM-4-0-250828.
  const std::vector<Row> rows = {
      {MODE_EDIT, " seededit-3-0-i2i-250628 ", cn, "doubao-seededit-3-0-i2i-250628"},
      {MODE_EDIT, "doubao-seededit-3-0-i2i-250628", intl, "seededit-3-0-i2i-250628"},
      {MODE_EDIT, "seededit-3-0-i2i-250628", intl, "seededit-3-0-i2i-250628"},
      // A Seedream model edits too, under its site's form.
      {MODE_EDIT, "seedream-4-5-251128", cn, "doubao-seedream-4-5-251128"},
      // A model of another mode that does not edit is sent as typed.
      {MODE_EDIT, "seedance-1-5-pro-251215", cn, "seedance-1-5-pro-251215"},
      {MODE_IMAGE, "seedream-4-5-250821", cn, "doubao-seedream-4-5-251128"},
      {MODE_IMAGE, "doubao-seedream-4-5-250821", intl, "seedream-4-5-251128"},
      {MODE_IMAGE, "seedream-3-0-250415", intl, "seedream-3-0-t2i-250415"},
      {MODE_IMAGE, "doubao-seedream-4-0-250828", cn, "doubao-seedream-4-0-250828"},
      {MODE_IMAGE, "seedance-1-5-pro-250528", cn, "seedance-1-5-pro-250528"},
      {MODE_IMAGE, "seedance-1-5-pro-250528", intl, "seedance-1-5-pro-250528"},
      {MODE_IMAGE, "SEEDREAM-4-0-250828", cn, "SEEDREAM-4-0-250828"},
      {MODE_VIDEO, "seedance-1-5-pro-251215", cn, "doubao-seedance-1-5-pro-251215"},
      {MODE_VIDEO, "doubao-seedance-1-5-pro-251215", cn, "doubao-seedance-1-5-pro-251215"},
      {MODE_VIDEO, "doubao-seedance-1-0-pro-250528", intl, "seedance-1-0-pro-250528"},
      // Earlier built-in ids (settings files hold them) become today's.
      {MODE_VIDEO, "seedance-1-5-pro-250528", cn, "doubao-seedance-1-5-pro-251215"},
      {MODE_VIDEO, "seedance-2-0-pro-250901", intl, "dreamina-seedance-2-0-260128"},
      {MODE_IMAGE, "seedream-5-0-lite-250821", intl, "seedream-5-0-260128"},
      // Site forms that differ by more than "doubao-".
      {MODE_IMAGE, "seedream-5-0-260128", cn, "doubao-seedream-5-0-lite-260128"},
      {MODE_IMAGE, "doubao-seedream-5-0-lite-260128", intl, "seedream-5-0-260128"},
      {MODE_VIDEO, "dreamina-seedance-2-0-260128", cn, "doubao-seedance-2-0-260128"},
      {MODE_VIDEO, "doubao-seedance-2-0-260128", intl, "dreamina-seedance-2-0-260128"},
      {MODE_VIDEO, "ep-20250101-abc", cn, "ep-20250101-abc"},
      {"其他", " seedream-4-0-250828 ", cn, "seedream-4-0-250828"},
      {MODE_VIDEO, "  ", cn, ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(normalize_model_for_site(r.mode, r.model, r.base), r.expected)
        << r.mode << " " << r.model;
  }
}

TEST(Catalogue, PrecheckDisplayAndFamily) {
  const QString warning = precheck_model_before_run(MODE_VIDEO, "Doubao-SEEDANCE-2-0-pro-250901");
  EXPECT_TRUE(warning.startsWith("提示：你当前选择的是 Seedance 2.0 实验模型。"));
  EXPECT_TRUE(warning.endsWith("请直接切回“视频生成（推荐质量）”。"));
  // The warning does not depend on the prefix or letter case of the identifier, but it does depend
  // on the mode: the same identifier in image mode gives an empty text, which means no warning.
  EXPECT_EQ(precheck_model_before_run(MODE_VIDEO, "seedance-2-0-pro-250901"), warning);
  EXPECT_TRUE(precheck_model_before_run(MODE_IMAGE, "seedance-2-0-pro-250901").isEmpty());
  EXPECT_TRUE(precheck_model_before_run(MODE_VIDEO, "seedance-1-5-pro-250528").isEmpty());

  // A known identifier is trimmed and shown by its label. One without a label is shown as it is,
  // so an earlier dated version or a user's own endpoint stays readable.
  const std::vector<Case> display = {
      {"", ""},
      {" seedance-1-0-pro-fast-251015 ", "视频生成（快速）"},
      {"doubao-seedance-1-5-pro-250528", "doubao-seedance-1-5-pro-250528"},
      {"my-endpoint", "my-endpoint"},
  };
  for (const auto& c : display) EXPECT_EQ(format_model_display(c.input), c.expected) << c.input;

  // A known label has to be tried before the brackets: 视频生成（快速） also ends in a bracket, and
  // reading that first would give 快速 instead of the identifier. Otherwise the trimmed content of a
  // closing full-width bracket wins, and failing that the text itself. Empty brackets, or text
  // after the bracket, leave the input whole.
  const std::vector<Case> parse = {
      {"", ""},
      {"  ", ""},
      {"视频生成（快速）", "seedance-1-0-pro-fast-251015"},
      {"seedream-4-5-251128", "seedream-4-5-251128"},
      {"我的接入点（ep-20250101-abc）", "ep-20250101-abc"},
      {"标签（ ep-x ）", "ep-x"},
      {"something（）", "something（）"},
      {"plain-id", "plain-id"},
      {"a（b）c", "a（b）c"},
  };
  for (const auto& c : parse) EXPECT_EQ(parse_model_display(c.input), c.expected) << c.input;
  // Every display name leads back to its identifier.
  for (const QString& mode : MODES) {
    // This also needs labels to differ between modes, which the per-mode check in TablesAsWritten
    // does not cover: if two identifiers shared a label, one of them could not be found again.
    for (const QString& id : mode_models(mode)) EXPECT_EQ(parse_model_display(model_label(id)), id);
  }

  // The family is the lower-cased identifier without one final group of exactly six digits. Five
  // or seven digits stay, and x-251015-251015 loses only the last group.
  const std::vector<Case> family = {
      {"", ""},
      {"SeeDance-1-0-Pro-Fast-251015", "seedance-1-0-pro-fast"},
      {"seedance-1-5-pro", "seedance-1-5-pro"},
      {"model-1234567", "model-1234567"},
      {"model-12345", "model-12345"},
      {"x-251015-251015", "x-251015"},
  };
  for (const auto& c : family) EXPECT_EQ(model_family_prefix(c.input), c.expected) << c.input;
}

TEST(Catalogue, CollectModelIds) {
  // Each object tries one rule: key names match in any letter case, a number is no identifier, and
  // a value is trimmed. gpt-4o is dropped although its description mentions seed, and seedream-x
  // is dropped because its key is not one that holds identifiers. Nested objects are searched, and
  // an empty model_id does not hide the endpoint beside it.
  const Json resp = Json::parse(R"({
    "object": "list",
    "data": [
      {"ID": "Doubao-Seedream-4-5-251128", "name": "doubao-seedream-4-5-251128"},
      {"id": 42, "Model": " seedance-1-5-pro-250528 "},
      {"id": "gpt-4o", "description": "seed model"},
      {"other": "seedream-x", "nested": {"endpoint_id": "ep-doubao-abc"}},
      {"model_id": "", "endpoint": "seededit-3-0-i2i-250628"}
    ]
  })");
  const QStringList ids = collect_model_ids_from_models_resp(resp);
  // The first object gives one entry, in the spelling of its ID, although its name repeats it in
  // lower case. The parentheses around the list keep the macro from splitting it at its commas.
  EXPECT_EQ(ids, (QStringList{"Doubao-Seedream-4-5-251128", "seedance-1-5-pro-250528",
                              "ep-doubao-abc", "seededit-3-0-i2i-250628"}));
  // A matching text counts only as the value of a known key, so a bare string or an array of
  // strings gives an empty list.
  EXPECT_TRUE(collect_model_ids_from_models_resp(Json("seedream")).isEmpty());
  EXPECT_TRUE(collect_model_ids_from_models_resp(Json::array({"seedream-1"})).isEmpty());
}

// The subscription plan is a site of its own: its preset, its undated names
// for the models it serves, the China site's names for the others, and its
// names read back as the same model on the other sites.
TEST(Catalogue, ThePlanSiteSendsItsOwnNames) {
  // Same path as the plan preset on a local host, so the rows using it show that the path, not the
  // host, marks the plan.
  const QString sandbox_plan = "http://127.0.0.1:18080/api/plan/v3";
  EXPECT_EQ(guess_base_preset_label(PLAN_BASE_URL), PRESET_PLAN);
  EXPECT_EQ(guess_base_preset_label(DEFAULT_BASE_URL), PRESET_CN) << "the plan's host is the same";
  for (const auto& [url, plan] : std::vector<std::pair<QString, bool>>{
           {PLAN_BASE_URL, true},
           {PLAN_BASE_URL + "/", true},
           {sandbox_plan, true},
           {"https://ARK.CN-BEIJING.volces.com/api/plan/v3", true},
           {DEFAULT_BASE_URL, false},
           {INTL_BASE_URL, false},
           {"http://127.0.0.1:18080/api/v3", false},
           {"https://example.com/api/plan/v3/extra", false},
       })
    EXPECT_EQ(is_plan_site(url), plan) << url;

  struct Row {
    QString mode, model, base, sent;
  };
  const QString cn = DEFAULT_BASE_URL, intl = INTL_BASE_URL, plan = PLAN_BASE_URL;
  // Plan names carry no date, so they are tied to a dated model in both directions:
  // doubao-seedream-5.5 goes out unchanged on the plan and becomes seedream-5-5-261028 on the
  // international site.
  const std::vector<Row> rows{
      // The plan's own names, from any site form or alias.
      {MODE_IMAGE, "seedream-5-5-261028", plan, "doubao-seedream-5.5"},
      {MODE_IMAGE, "dola-seedream-5-5-261028", sandbox_plan, "doubao-seedream-5.5"},
      {MODE_IMAGE, "doubao-seedream-5.5", plan, "doubao-seedream-5.5"},
      {MODE_EDIT, "seedream-5-5-261028", plan, "doubao-seedream-5.5"},
      {MODE_VIDEO, "dreamina-seedance-2-5-260628", plan, "doubao-seedance-2.5"},
      {MODE_VIDEO, "doubao-seedance-2-5-260628", sandbox_plan, "doubao-seedance-2.5"},
      // Read back on the other sites as the model they name.
      {MODE_IMAGE, "doubao-seedream-5.5", intl, "seedream-5-5-261028"},
      {MODE_IMAGE, "doubao-seedream-5.5", cn, "doubao-seedream-5-5-261028"},
      {MODE_VIDEO, "doubao-seedance-2.5", intl, "dreamina-seedance-2-5-260628"},
      {MODE_VIDEO, "doubao-seedance-2.5", cn, "doubao-seedance-2-5-260628"},
      // The other sites keep their own names.
      {MODE_IMAGE, "seedream-5-5-261028", intl, "seedream-5-5-261028"},
      {MODE_VIDEO, "dreamina-seedance-2-5-260628", cn, "doubao-seedance-2-5-260628"},
      // A model without a name on the plan goes under the China site's.
      {MODE_VIDEO, "dreamina-seedance-2-5-flash-261115", plan, "doubao-seedance-2-5-flash-261115"},
      {MODE_IMAGE, "seedream-4-5-251128", plan, "doubao-seedream-4-5-251128"},
      {MODE_IMAGE, "seedream-9-9-991231", plan, "doubao-seedream-9-9-991231"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(normalize_model_for_site(r.mode, r.model, r.base), r.sent)
        << r.model << " on " << r.base;

  // The plan's name is the model's in the table.
  ASSERT_NE(model_table().find("doubao-seedance-2.5"), nullptr);
  EXPECT_EQ(model_table().find("doubao-seedance-2.5")->id, "dreamina-seedance-2-5-260628");
  // The table lookup ignores letter case, and the ASSERT comes first because the next line
  // dereferences the result.
  ASSERT_NE(model_table().find("DOUBAO-SEEDREAM-5.5"), nullptr);
  EXPECT_EQ(model_table().find("DOUBAO-SEEDREAM-5.5")->id, "seedream-5-5-261028");
  // current_model_id answers with the China site's dated form, while the table entry's own id has
  // no doubao- prefix.
  EXPECT_EQ(current_model_id(MODE_IMAGE, "doubao-seedream-5.5"), "doubao-seedream-5-5-261028");

  // The plan's list misses only what the plan would serve under its names:
  // a list without Seedream 5.0 lite (which names a successor) says nothing
  // on the plan, but on the China site it does.
  const QStringList plan_list{"doubao-seedream-5.5", "doubao-seedance-2.5"};
  EXPECT_EQ(catalogue_unlisted(plan_list, plan), QStringList());
  // The result is written in the site's own form: the table's seedream-5-0-260128 is reported here
  // as doubao-seedream-5-0-lite-260128.
  EXPECT_TRUE(catalogue_unlisted(plan_list, cn).contains("doubao-seedream-5-0-lite-260128"));
}

// A text that counts takes the translation's form for its number: English
// says "1 image" and "2 images", a count beyond an int is written whole, and
// the program's own Chinese has the one form.
TEST(Catalogue, CountedTextsTakeTheFormOfTheirNumber) {
  // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both are
  // locals declared before it and are destroyed after it. The name is an array because argv needs
  // writable characters.
  int argc = 1;
  char name[] = "catalogue_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(install_language(app, QStringLiteral("en")));
  // The id is the Chinese source text itself, which serves as the key for the translation. Zero
  // takes the plural in English. 4294967297 is 2^32 + 1: cut to 32 bits it would be 1 and wrongly
  // choose "attempt", so the row checks both the plural form and the full digits.
  const struct {
    const char* id;
    qint64 n;
    const char* english;
  } rows[] = {
      {"图片 %1 张", 1, "1 image"},
      {"图片 %1 张", 2, "2 images"},
      {"图片 %1 张", 0, "0 images"},
      {"%1 次", 1, "1 attempt"},
      {"%1 次", 4294967297, "4294967297 attempts"},
      {"%1 条", 1, "1 input"},
      {"共 %1 张", 1, "1 image in all"},
      {"%1 张图", 1, "1 image"},
      {"%1 行", 3, "3 rows"},
  };
  for (const auto& row : rows) EXPECT_EQ(txn(row.id, row.n), row.english) << row.id << row.n;
  EXPECT_EQ(tx("本次用量：无"), "This run used: nothing yet");
  // Must come before the last two checks: without a translation the source text is returned with
  // the number put in for %1. It also keeps English from staying installed after this test.
  remove_language();
  EXPECT_EQ(txn("图片 %1 张", 1), "图片 1 张");
  EXPECT_EQ(txn("%1 次", 4294967297), "4294967297 次");
}
