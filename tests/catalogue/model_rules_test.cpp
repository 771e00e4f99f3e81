/*
 * Looks up model ids with model_rules and passes the rules it returns to the size, video and
 * request checks, where an empty answer means accepted and other text is the refusal itself. The
 * lookups read the built-in model table, so a limit changed there shows up here as a different
 * message or a moved boundary. Many refusals are compared whole, which holds their wording as well
 * as their verdict. Several tests dereference a lookup without a null check and lean on the first
 * test, which walks the built-in ids and finds rules for them.
 */
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "support/qt_print.h"

using namespace lumitrel;

// The family is found whatever the letter case, vendor prefix or date:
// "Doubao-Seedream-4-5-251128" gives "seedream-4-5". Some forms are not a plain cut, as
// "seedream-5-0-260128" belongs to "seedream-5-0-lite" and "seedance-2-0-pro-250901" to
// "seedance-2-0". A longer family must win over a shorter one that begins the same:
// "seedance-1-0-pro-fast-251015" must not stop at "seedance-1-0-pro".
TEST(ModelRules, EveryIdFormFindsItsFamilyAndUnknownIdsAreUnchecked) {
  const std::vector<std::pair<QString, QString>> rows = {
      {"seedream-5-0-260128", "seedream-5-0-lite"},
      {"doubao-seedream-5-0-lite-260128", "seedream-5-0-lite"},
      {"seedream-5-0-lite-250821", "seedream-5-0-lite"},
      {"Doubao-Seedream-4-5-251128", "seedream-4-5"},
      {"seedream-4-0-250828", "seedream-4-0"},
      {"seedream-3-0-250415", "seedream-3-0-t2i"},
      {"doubao-seededit-3-0-i2i-250628", "seededit-3-0-i2i"},
      {"dreamina-seedance-2-0-260128", "seedance-2-0"},
      {"doubao-seedance-2-0-260128", "seedance-2-0"},
      {"seedance-2-0-pro-250901", "seedance-2-0"},
      {"seedance-1-0-pro-fast-251015", "seedance-1-0-pro-fast"},
      {"seedance-1-0-pro-250528", "seedance-1-0-pro"},
  };
  for (const auto& [id, family] : rows) {
    const ModelRules* rules = model_rules(id);
    // ASSERT, not EXPECT, because the next line reads through the pointer and a null would end the
    // whole run.
    ASSERT_NE(rules, nullptr) << id;
    EXPECT_EQ(rules->name, family) << id;
  }
  // Null means there are no rules to check against, not that the id is bad. An endpoint id, an
  // unknown version and a bare vendor prefix all end here, so callers must handle null.
  for (const QString id : {"ep-20250101-abc", "seedream-9-9-270101", "", "doubao-"})
    EXPECT_EQ(model_rules(id), nullptr) << id;
  // Every built-in id has rules of its own mode; the edit mode also lists
  // image models that edit.
  for (const QString& mode : MODES) {
    for (const QString& id : mode_models(mode)) {
      const ModelRules* rules = model_rules(id);
      ASSERT_NE(rules, nullptr) << id;
      EXPECT_TRUE(rules->mode == mode || (mode == MODE_EDIT && rules->edits)) << id;
    }
  }
}

TEST(ModelRules, SizesEachModelTakesAndWhyOthersAreRefused) {
  struct Row {
    QString model, size, refusal;  // empty: accepted
  };
  // The rows sit on both sides of each limit. For 5.0 lite 3226x3226 is 10,407,076 pixels, past
  // 10,404,496; for 4.5 4096x4096 is exactly the most, 16,777,216, and 4097x4096 is over. For 4.0
  // 8000x480 has enough pixels (3,840,000) but a ratio of 16.67, so the ratio is what refuses it.
  // A word that is no size lists the choices, while a width and height out of range names only the
  // limit it broke.
  const std::vector<Row> rows = {
      {"seedream-5-0-260128", "2K", ""},
      {"seedream-5-0-260128", "3k", ""},
      {"seedream-5-0-260128", "4K", ""},
      {"seedream-5-0-260128", "5K",
       "尺寸 5K 不适用于 seedream-5-0-lite（可选 2K、3K、4K、宽x高，需 3686400–10404496 像素）"},
      {"seedream-5-0-260128", "1024x1024",
       "尺寸 1024x1024 不适用于 seedream-5-0-lite（需 3686400–10404496 像素）"},
      {"seedream-5-0-260128", "3225x3225", ""},  // 10,400,625 px
      {"seedream-5-0-260128", "3226x3226",
       "尺寸 3226x3226 不适用于 seedream-5-0-lite（需 3686400–10404496 像素）"},
      {"seedream-4-5-251128", "800x600",
       "尺寸 800x600 不适用于 seedream-4-5（需 3686400–16777216 像素）"},
      {"seedream-4-5-251128", "4096x4096", ""},
      {"seedream-4-5-251128", "4097x4096",
       "尺寸 4097x4096 不适用于 seedream-4-5（需 3686400–16777216 像素）"},
      {"seedream-4-0-250828", "1024x1024", ""},
      {"seedream-4-0-250828", "768x1024",
       "尺寸 768x1024 不适用于 seedream-4-0（需 921600–16777216 像素）"},
      {"seedream-4-0-250828", "8000x480",
       "尺寸 8000x480 不适用于 seedream-4-0（宽高比需在 1/16–16 之间）"},
      {"seedream-4-0-250828", "7680x480", ""},  // exactly 16 : 1
      {"seedream-3-0-t2i-250415", "512x2048", ""},
      {"seedream-3-0-t2i-250415", "2K",
       "尺寸 2K 不适用于 seedream-3-0-t2i（可选 宽x高，每边需 512–2048 像素）"},
      {"seedream-3-0-t2i-250415", "511x1024",
       "尺寸 511x1024 不适用于 seedream-3-0-t2i（每边需 512–2048 像素）"},
      {"seededit-3-0-i2i-250628", "adaptive", ""},
      {"seededit-3-0-i2i-250628", "1024x1024",
       "尺寸 1024x1024 不适用于 seededit-3-0-i2i（可选 adaptive）"},
      {"seedream-4-5-251128", "big",
       "尺寸 big 不适用于 seedream-4-5（可选 2K、4K、宽x高，需 3686400–16777216 像素）"},
  };
  for (const auto& r : rows) {
    const ModelRules* rules = model_rules(r.model);
    ASSERT_NE(rules, nullptr) << r.model;
    // The refusal is compared in full, so a reworded message or a changed limit needs its rows
    // changed too.
    EXPECT_EQ(size_refusal(*rules, r.size), r.refusal) << r.model << " " << r.size;
  }
  // Every size a model's box offers, and its default, is one it takes.
  for (const QString& id : mode_models(MODE_IMAGE) + mode_models(MODE_EDIT)) {
    const ModelRules& rules = *model_rules(id);
    EXPECT_TRUE(size_refusal(rules, rules.image.default_size).isEmpty()) << id;
    // The default must also be among the choices, or the size box could not show it as selected.
    EXPECT_TRUE(size_choices(rules).contains(rules.image.default_size)) << id;
    for (const QString& size : size_choices(rules))
      EXPECT_TRUE(size_refusal(rules, size).isEmpty()) << id << " " << size;
  }
  EXPECT_EQ(model_rules("seedream-5-0-260128")->image.default_size, "2K");
  EXPECT_EQ(model_rules("seedream-3-0-t2i-250415")->image.default_size, "1024x1024");
  // 1024x1024 is 1,048,576 pixels, under the 3,686,400 that 4.5 needs, so it is replaced by a size
  // the model takes.
  EXPECT_EQ(fitted_size(*model_rules("seedream-4-5-251128"), "1024x1024"), "2K");
  // 2560x1440 is exactly 3,686,400 pixels, so it is kept; the spaces around it are trimmed from
  // the result.
  EXPECT_EQ(fitted_size(*model_rules("seedream-4-5-251128"), " 2560x1440 "), "2560x1440");
}

TEST(ModelRules, VideoChoicesFollowTheModel) {
  const ModelRules& v10 = *model_rules("seedance-1-0-pro-250528");
  const ModelRules& v15 = *model_rules("seedance-1-5-pro-251215");
  const ModelRules& v20 = *model_rules("dreamina-seedance-2-0-260128");
  const ModelRules& fast = *model_rules("seedance-1-0-pro-fast-251015");
  // Choices are strings in the order the box shows them, so first and last give the shortest and
  // longest length the model takes.
  EXPECT_EQ(duration_choices(v10).first(), "2");
  EXPECT_EQ(duration_choices(v10).last(), "12");
  EXPECT_EQ(duration_choices(v15).first(), "4");
  EXPECT_EQ(duration_choices(v20).last(), "15");
  // Both ends of the range count as accepted: 4 to 12 refuses 3, and 15 passes for 2.0, whose last
  // choice is 15.
  EXPECT_EQ(duration_refusal(v15, "3"), "时长 3 不适用于 seedance-1-5-pro（需 4–12 秒）");
  EXPECT_TRUE(duration_refusal(v20, "15").isEmpty());
  EXPECT_FALSE(duration_refusal(v10, "15").isEmpty());
  EXPECT_TRUE(duration_refusal(v10, "").isEmpty()) << "left out: the model's default";

  // The flag changes only where "adaptive" stands, last without it and first with it; the fixed
  // ratios such as 21:9 remain on offer.
  EXPECT_EQ(ratio_choices(v15, false).first(), "16:9");
  EXPECT_EQ(ratio_choices(v15, false).last(), "adaptive");
  EXPECT_EQ(ratio_choices(v15, true).first(), "adaptive");
  EXPECT_TRUE(ratio_choices(v15, true).contains("21:9"));
  EXPECT_FALSE(ratio_refusal(v15, "2:1").isEmpty());
  EXPECT_FALSE(resolution_refusal(v15, "4k").isEmpty());

  EXPECT_TRUE(v15.video.audio);
  EXPECT_TRUE(v20.video.audio);
  EXPECT_FALSE(v10.video.audio);
  EXPECT_FALSE(fast.video.last_frame);
  EXPECT_TRUE(v10.video.last_frame);
  // The notice is built from the label, the old value, the model's name and the new value, and
  // reads as a refusal followed by the replacement.
  EXPECT_EQ(replaced_choice_line("尺寸", "1024x1024", *model_rules("seedream-5-0-260128"), "2K"),
            "尺寸 1024x1024 不适用于 seedream-5-0-lite，已改为 2K");
}

TEST(ModelRules, AListedStandInMayDifferByDateOrVendorPrefix) {
  struct Row {
    QString candidate;
    QStringList listed;
    QString expected;
  };
  const std::vector<Row> rows = {
      {"doubao-seedance-1-5-pro-250528",
       {"doubao-seedance-1-5-pro-251215", "doubao-seedance-1-5-pro-250101"},
       "doubao-seedance-1-5-pro-251215"},
      {"seedance-2-0-260128", {"dreamina-seedance-2-0-260128"}, "dreamina-seedance-2-0-260128"},
      {"dreamina-seedance-2-0-250901",
       {"Doubao-Seedance-2-0-260128"},
       "Doubao-Seedance-2-0-260128"},
      {"seedance-1-5-pro-251215", {"seedance-1-5-pro-251215", "seedance-1-5-pro-260101"}, ""},
      {"seedance-1-5-pro", {"seedance-1-5-pro-251215"}, ""},
      {"seedance-1-0-pro-250528", {"seedance-1-0-pro-fast-251015"}, ""},
      {"seedance-1-0-pro-250528", {"seedance-1-0-pro"}, ""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(listed_stand_in(r.candidate, r.listed), r.expected) << r.candidate;
}

// What a video request sends once the service's rules for its kind of task
// are applied: the 2.5 series' adaptive ratio and an edit's own length, and
// its task type said outright.
TEST(ModelRules, VideoRequestsFollowTheRulesOfTheirTask) {
  const ModelRules* v25 = model_rules("dreamina-seedance-2-5-260628");
  const ModelRules* v20 = model_rules("dreamina-seedance-2-0-260128");
  // The four last fields are what must be sent and how many notices the user gets; a notice is due
  // only when a value the user gave was changed.
  struct Case {
    const ModelRules* rules;
    VideoSendInput in;
    QString task_type, ratio, duration;
    int lines;
  };
  // For 2.5 an edit turns 16:9 into adaptive and 5 seconds into -1, two notices; an extend changes
  // only the ratio, one notice; plain references keep both. With the first flag set the ratio also
  // becomes adaptive. 2.0 and an unknown model keep ratio and length as given, and "auto" is not
  // sent for them, while an explicit type on an unknown model goes through.
  const std::vector<Case> cases = {
      {v25, {true, false, "", "16:9", "5"}, "", "adaptive", "5", 1},
      {v25, {true, false, "", "adaptive", "5"}, "", "adaptive", "5", 0},
      {v25, {true, false, "", "", ""}, "", "adaptive", "", 0},
      {v25, {false, false, "", "16:9", "5"}, "", "16:9", "5", 0},
      {v25, {false, true, "", "16:9", "5"}, "reference", "16:9", "5", 0},
      {v25, {false, true, "auto", "16:9", "5"}, "reference", "16:9", "5", 0},
      {v25, {false, true, "edit", "16:9", "5"}, "edit", "adaptive", "-1", 2},
      {v25, {false, true, "extend", "9:16", "5"}, "extend", "adaptive", "5", 1},
      {v20, {true, false, "", "16:9", "5"}, "", "16:9", "5", 0},
      {v20, {false, true, "auto", "16:9", "5"}, "", "16:9", "5", 0},
      {nullptr, {false, true, "edit", "16:9", "5"}, "edit", "16:9", "5", 0},
      {nullptr, {false, true, "auto", "16:9", "5"}, "", "16:9", "5", 0},
  };
  for (const Case& c : cases) {
    const VideoSend s = video_send(c.rules, c.in);
    // The rules may be null here, so the label falls back to "unknown" instead of reading a name.
    const std::string what = (c.rules ? c.rules->name : QString("unknown")).toStdString() + " " +
                             c.in.task_type.toStdString() + " " + c.in.ratio.toStdString();
    EXPECT_EQ(s.task_type, c.task_type) << what;
    EXPECT_EQ(s.ratio, c.ratio) << what;
    EXPECT_EQ(s.duration, c.duration) << what;
    EXPECT_EQ(s.lines.size(), c.lines) << what << " " << s.lines.join("|").toStdString();
  }
  // The order counts as well: the ratio's notice comes before the length's.
  EXPECT_EQ(video_send(v25, {false, true, "edit", "16:9", "5"}).lines,
            QStringList({"seedance-2-5 的编辑需比例 adaptive：比例 16:9 已改为 adaptive",
                         "seedance-2-5 的编辑保留源视频的时长：时长 5 已改为 -1"}));

  // Words the service reads as another task.
  EXPECT_EQ(task_type_words_refusal(v25, "把天空换成晚霞", "reference"),
            "提示词中的“换成”会被服务读作编辑，与参考方式 reference 不符：请把参考方式改为 edit，"
            "或改写提示词");
  // The word is quoted as the user typed it, capital included, so it can be found in the prompt.
  EXPECT_EQ(task_type_words_refusal(v25, "Replace the sky with a sunset", "reference"),
            "提示词中的“Replace”会被服务读作编辑，与参考方式 reference 不符：请把参考方式改为 "
            "edit，或改写提示词");
  // The refusal depends on the pair: a word for extending clashes with "edit" and agrees with
  // "extend".
  EXPECT_FALSE(task_type_words_refusal(v25, "把镜头延长五秒", "edit").isEmpty());
  EXPECT_TRUE(task_type_words_refusal(v25, "把镜头延长五秒", "extend").isEmpty());
  EXPECT_TRUE(task_type_words_refusal(v25, "把天空换成晚霞", "edit").isEmpty());
  // Both "daddy" and "addresses" contain the letters "add", which must not match inside a longer
  // word.
  EXPECT_TRUE(task_type_words_refusal(v25, "a daddy addresses the crowd", "reference").isEmpty())
      << "whole words only";
  EXPECT_TRUE(task_type_words_refusal(v25, "把天空换成晚霞", "").isEmpty()) << "no type sent";
  EXPECT_TRUE(task_type_words_refusal(v20, "把天空换成晚霞", "reference").isEmpty())
      << "2.0 takes no task type";
}
