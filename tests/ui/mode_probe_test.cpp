#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "catalogue/model_table.h"
#include "support/app_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class ModeProbeTest : public AppFixture {
 protected:
  // Reads the box in display order, so comparing the whole list also checks the order of the
  // entries.
  QStringList model_items() {
    auto* box = child<QComboBox>("cb_model");
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  QString page() { return child<QTabWidget>("nb")->currentWidget()->objectName(); }
  // A China-site address that still reaches the stand-in.
  std::string cn_base() const { return srv->origin() + "/cn-beijing/api/v3"; }
  // Builds the list answer the probe reads: an object whose "data" array holds one {"id": ...}
  // entry per model. Duplicates are passed on as given, which the China-site test relies on.
  void answer_models(const std::vector<std::string>& ids, const std::string& path) {
    Json data = Json::array();
    for (const auto& id : ids) data.push_back({{"id", id}});
    srv->on("GET", path, ArkStandIn::json(200, Json{{"object", "list"}, {"data", data}}.dump()));
  }
  // "刷新可用方案", then the probe's result (needs the advanced panel open).
  void probe_and_wait() {
    // Counted before the click, because lines of earlier probes match the same filter. The text is
    // the common start of the finished, failed and cached lines, so the wait ends with a failed
    // probe as well as a good one.
    const int before = static_cast<int>(log_lines().filter("可用模型检查").size());
    click("刷新可用方案");
    ASSERT_TRUE(wait_for([&] { return log_lines().filter("可用模型检查").size() > before; }, 5000));
  }
};

}  // namespace

// The edit mode starts on SeedEdit and also offers the Seedream models that edit.
TEST_F(ModeProbeTest, ImageEditOffersTheModelsThatEdit) {
  // No mode is given, so this also pins the default: the window opens on the edit tab.
  write_settings();
  make_app();
  EXPECT_EQ(page(), "tab_edit");
  EXPECT_TRUE(child<QComboBox>("cb_model")->isEnabled());
  EXPECT_EQ(text_of("cb_model"), "图片编辑（推荐）");
  // The seven are the edit model plus six Seedream entries; the probe summary counts its matches
  // against the same total, as in "2/7".
  EXPECT_EQ(model_items().size(), 7) << model_items().join(" ").toStdString();
  EXPECT_TRUE(model_items().contains("图片生成（兼容稳妥）"));
  EXPECT_EQ(text_of("lbl_mode_hint"),
            "图片编辑默认用推荐项；站点不再提供时，可改用 Seedream 4.0 "
            "及更新的模型（源图作为参考图）。");
}

// Each of the three controls is changed in turn and the others are read back, starting from a
// stored pair of mode and model.
TEST_F(ModeProbeTest, ModeTabAndModelBoxFollowEachOther) {
  // The settings hold the identifier, while the box shows the display name that belongs to it.
  write_settings({{"mode", "图片生成"}, {"model", "seedream-4-5-251128"}});
  make_app();
  EXPECT_EQ(page(), "tab_img");
  EXPECT_EQ(text_of("cb_model"), "图片生成（质量优先）");
  EXPECT_EQ(model_items(),
            (QStringList{"图片生成（推荐 / 轻量稳）", "图片生成（5.5 新版）", "图片生成（5.0 pro）",
                         "图片生成（5.0 flash）", "图片生成（质量优先）", "图片生成（兼容稳妥）",
                         "图片生成（经典备选）"}));

  // A mode change selects the recommended model of the new mode. Going to video and back therefore
  // loses the stored 4.5 choice and ends on the first image entry.
  choose("cb_mode", "视频生成");
  EXPECT_EQ(text_of("cb_model"), "视频生成（推荐质量）");
  EXPECT_EQ(page(), "tab_video");
  choose("cb_mode", "图片生成");
  EXPECT_EQ(text_of("cb_model"), "图片生成（推荐 / 轻量稳）") << "not the earlier choice";

  // Picking a display name sets the identifier (saved with the next run).
  choose("cb_model", "图片生成（兼容稳妥）");
  EXPECT_EQ(text_of("cb_model"), "图片生成（兼容稳妥）");
  type("ent_key", kTestKey);
  press_start();
  // Starting a run writes the settings, so the file can be read straight after the press. It must
  // hold the identifier, not the label shown in the box.
  EXPECT_EQ(load_settings()["model"], "seedream-4-0-250828");

  // Clicking a tab sets the mode, the model box and the summary.
  choose("cb_mode", "图片编辑");
  // The opposite direction: the tab is clicked and the mode box has to follow. It is polled, since
  // the change need not be complete when the click returns.
  click_tab("tab_video");
  ASSERT_TRUE(wait_for([&] { return text_of("cb_mode") == "视频生成"; }, 2000));
  EXPECT_TRUE(child<QComboBox>("cb_model")->isEnabled());
  EXPECT_EQ(child<QComboBox>("cb_model")->count(), 10);
  EXPECT_TRUE(
      text_of("lbl_site_summary").endsWith("视频先用“推荐质量”；想试新能力再去高级区碰实验方案。"));
}

// A model the catalogue does not know counts as the user's own. Mode changes and probe results
// leave it alone, whereas a catalogue model is replaced when the site lacks it.
TEST_F(ModeProbeTest, HandMadeModelSurvivesAndIsReported) {
  write_settings({{"base_url", cn_base()},
                  {"mode", "图片生成"},
                  {"model", "我的接入点（ep-2025-abc）"},
                  {"show_advanced", true}});
  // The site lists one model, and not the stored one, so the probe has a reason to report it.
  answer_models({"doubao-seedream-4-0-250828"}, "/cn-beijing/api/v3/models");
  make_app();
  // The stored text is a label with the identifier in full-width brackets; only the part inside
  // the brackets is kept.
  EXPECT_EQ(text_of("cb_model"), "ep-2025-abc");
  for (const char* mode : {"视频生成", "图片编辑", "图片生成"}) {
    choose("cb_mode", mode);
    EXPECT_EQ(text_of("cb_model"), "ep-2025-abc") << mode;
  }
  // The hint depends on a probe result, so switching modes alone must not produce it.
  EXPECT_TRUE(log_lines().filter("不在探测结果中").isEmpty());
  type("ent_key", kTestKey);
  probe_and_wait();
  EXPECT_TRUE(
      log_lines().contains("提示：当前模型“ep-2025-abc”不在探测结果中（已保留你的手动输入）。"));
  EXPECT_EQ(text_of("cb_model"), "ep-2025-abc");
}

TEST_F(ModeProbeTest, ProbeOnTheChinaSite) {
  // Starts on the recommended image model, which the site will turn out not to list, so the probe
  // has to move the choice.
  write_settings({{"base_url", cn_base()}, {"mode", "图片生成"}, {"show_advanced", true}});
  // The doubao- form counts with any date, and an id under another vendor prefix stands in.
  answer_models({"doubao-seedream-4-0-250828", "doubao-seedance-1-5-pro-260301",
                 "Doubao-Seedance-1-0-Pro-Fast-251015", "seededit-3-0-i2i-250628",
                 "doubao-seedream-4-0-250828"},
                "/cn-beijing/api/v3/models");
  make_app();
  type("ent_key", kTestKey);
  EXPECT_EQ(text_of("cb_model"), "图片生成（推荐 / 轻量稳）");
  probe_and_wait();
  const QStringList lines = log_lines();
  // Five ids are answered and one is there twice, which leaves 4. The index found here anchors the
  // lines that follow: three summaries, then the hints.
  const int at = static_cast<int>(lines.indexOf("可用模型检查完成：共识别到 4 个模型标识"));
  ASSERT_GE(at, 0) << lines.join("\n").toStdString();
  // The edit mode matches seededit-3-0-i2i despite its missing prefix, and seedream-4-0, which can
  // edit too: 2 of 7. That same Seedream id is the single match of the image mode below.
  EXPECT_EQ(lines[at + 1],
            "- 图片编辑：已匹配 2/7 个常用模型；优先可用：图片编辑（推荐），图片生成（兼容稳妥）");
  EXPECT_EQ(lines[at + 2], "- 图片生成：已匹配 1/7 个常用模型；优先可用：图片生成（兼容稳妥）");
  // One match has another date, the other differs in upper and lower case. The difference in case
  // earns no hint, as the exact line count below shows.
  EXPECT_EQ(lines[at + 3],
            "- 视频生成：已匹配 2/10 个常用模型；优先可用：视频生成（推荐质量），视频生成（快速）");
  // After a result the box offers just the matched models of the current mode, here one of seven.
  EXPECT_EQ(model_items(), QStringList{"图片生成（兼容稳妥）"});
  EXPECT_EQ(text_of("cb_model"), "图片生成（兼容稳妥）")
      << "a known model the site lacks is replaced";
  // The recommended video model is listed only under a newer date, the edit model only without
  // its vendor prefix: those ids stand in, each said once.
  ASSERT_GT(lines.size(), at + 5);
  EXPECT_EQ(lines[at + 4],
            "提示：站点未列出 doubao-seedance-1-5-pro-251215，将使用其列出的同版本模型 "
            "doubao-seedance-1-5-pro-260301");
  EXPECT_EQ(lines[at + 5],
            "提示：站点未列出 doubao-seededit-3-0-i2i-250628，将使用其列出的同版本模型 "
            "seededit-3-0-i2i-250628");
  // The finished line, three summaries and two hints fill at to at + 5. A sixth line after the
  // first would mean that the replaced choice was announced separately.
  EXPECT_EQ(lines.size(), at + 6) << "no line of its own for the replacement";
  // The edit mode: SeedEdit and the one Seedream model the site lists.
  choose("cb_mode", "图片编辑");
  EXPECT_EQ(child<QComboBox>("cb_model")->count(), 2);

  // Another site: the result stops counting. Back again: the cache answers.
  answer_models({}, "/api/v3/models");
  // No button is clicked here: changing the address is enough to get the new site probed.
  type("ent_base_url", QString::fromStdString(srv->base_url()));
  choose("cb_mode", "图片生成");
  ASSERT_TRUE(wait_for([&] { return !log_lines().filter("共识别到 0 个模型标识").isEmpty(); }));
  // An answer without any model does not empty the box; the full list of seven is offered again.
  EXPECT_EQ(child<QComboBox>("cb_model")->count(), 7);
  type("ent_base_url", QString::fromStdString(cn_base()));
  // Taken after the address is typed back, so the comparison covers the button alone: the click
  // must be answered without a further request.
  const size_t requests = srv->requests().size();
  click("刷新可用方案");
  EXPECT_EQ(srv->requests().size(), requests);
  EXPECT_TRUE(log_lines().contains("使用缓存的可用模型结果（手动）"));
  // A cached result prints its summaries again, and the video one comes last, so no hint follows
  // it.
  EXPECT_TRUE(log_lines().last().startsWith("- 视频生成：")) << log_lines().last().toStdString();
  EXPECT_FALSE(log_lines().filter("可用模型检查缓存：共识别到 4 个模型标识").isEmpty());
  EXPECT_EQ(model_items(), QStringList{"图片生成（兼容稳妥）"});
  EXPECT_EQ(log_lines().filter("提示：站点未列出").size(), 2)
      << "said once, not again from the cache";
}

// The id a site lists in place of a dated catalogue id is the one sent.
TEST_F(ModeProbeTest, AListedDatedIdIsSentInPlaceOfTheCatalogues) {
  write_settings({{"mode", "视频生成"}, {"show_advanced", true}});
  answer_models({"seedance-1-5-pro-260301", "seedance-1-5-pro-250101", "seedance-1-0-pro-250528"},
                "/api/v3/models");
  // The three answers form one complete video run: the task is created, its status names the file
  // address, and the file is fetched. Without all of them the run could not end well.
  srv->on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv->on("GET", "/api/v3/contents/generations/tasks/cgt-1",
          ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                    srv->url("/v.mp4") + R"("}})"));
  srv->on("GET", "/v.mp4", ArkStandIn::bytes(200, "mp4", "video/mp4"));
  make_app();
  type("ent_key", kTestKey);
  EXPECT_EQ(text_of("cb_model"), "视频生成（推荐质量）");
  probe_and_wait();
  EXPECT_TRUE(
      log_lines().contains("提示：站点未列出 seedance-1-5-pro-251215，将使用其列出的同版本模型 "
                           "seedance-1-5-pro-260301"));
  EXPECT_EQ(text_of("cb_model"), "视频生成（推荐质量）") << "the choice stays the catalogue's";
  type("txt_video_prompt", "一只猫");
  ASSERT_TRUE(run_to_end(nullptr, 10000));
  EXPECT_EQ(load_settings()["model"], "seedance-1-5-pro-251215");
  const auto created = srv->requests_to("/api/v3/contents/generations/tasks");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(Json::parse(created[0].body)["model"], "seedance-1-5-pro-260301");

  // Without a probe result of this site nothing changes.
  srv->on("GET", "/other/api/v3/models", srv->slow(30, ArkStandIn::json(200, "{}")));
  type("ent_base_url", QString::fromStdString(srv->origin() + "/other/api/v3"));
  // A refusal is enough, because only the model in the request body matters here.
  srv->on("POST", "/other/api/v3/contents/generations/tasks",
          ArkStandIn::json(400, R"({"error":{}})"));
  ASSERT_TRUE(run_to_end(nullptr, 10000));
  const auto other = srv->requests_to("/other/api/v3/contents/generations/tasks");
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(Json::parse(other[0].body)["model"], "seedance-1-5-pro-251215");
}

// The summary names at most three matches. Four image models give three names and an ellipsis;
// three video models are all named, without one.
TEST_F(ModeProbeTest, SummaryEllipsis) {
  write_settings({{"base_url", srv->base_url()}, {"show_advanced", true}});
  make_app();
  type("ent_key", kTestKey);
  answer_models({"seedream-5-0-260128", "seedream-4-5-251128", "seedream-4-0-250828",
                 "seedream-3-0-t2i-250415", "seedance-1-5-pro-251215",
                 "seedance-1-0-pro-fast-251015", "seedance-1-0-pro-250528"},
                "/api/v3/models");
  probe_and_wait();
  EXPECT_TRUE(
      log_lines().contains("- 图片生成：已匹配 4/7 个常用模型；优先可用：图片生成（推荐 / "
                           "轻量稳），图片生成（质量优先），图片生成（兼容稳妥）…"));
  EXPECT_TRUE(log_lines().contains(
      "- 视频生成：已匹配 3/10 "
      "个常用模型；优先可用：视频生成（推荐质量），视频生成（快速），视频生成（稳定备选）"));
}

TEST_F(ModeProbeTest, SkipLinesFailuresAndRetry) {
  // Every trigger with a key too short: only the manual ones say why nothing happens.
  write_settings({{"show_advanced", true}, {"mode", "图片生成"}});
  // Puts a key in the key store before the window exists, so the automatic probe at start finds
  // one that is too short.
  store->entries[{APP_VENDOR, APP_KEY_NAME}] = "too-short";
  make_app();
  QTest::qWait(1000);  // the start-up probe's moment
  // Leaving the edited address and changing the preset both count as automatic triggers, and they
  // must stay silent with such a key.
  type("ent_base_url", "http://127.0.0.1:9/api/v3");
  focus(child<QWidget>("ent_outdir"));
  choose("cb_base_preset", "国际站（高级）");
  choose("cb_base_preset", "中国站（推荐）");
  EXPECT_TRUE(log_lines().filter("模型探测").isEmpty()) << log_lines().join("\n").toStdString();
  click("刷新可用方案");
  focus(child<QWidget>("ent_key"));
  type("ent_key", "also-short");
  click("保存/更新 Key");
  // The two lines belong to the refresh button and the save button. Both filters give 2, so
  // neither click logged a different skip reason.
  EXPECT_EQ(log_lines().filter("模型探测").size(), 2);
  EXPECT_EQ(log_lines().filter("模型探测已跳过：请先输入/保存有效 API Key").size(), 2);
  EXPECT_TRUE(srv->requests().empty());

  type("ent_base_url", QString::fromStdString(srv->base_url()));
  type("ent_key", kTestKey);
  // A failed answer with an error code; the code has to show up in the log line along with the
  // HTTP status.
  srv->on("GET", "/api/v3/models",
          ArkStandIn::json(404, R"({"error":{"code":"InvalidEndpointOrModel.NotFound"}})"));
  probe_and_wait();
  EXPECT_EQ(log_lines().last(),
            "可用模型检查失败：HTTP 404（InvalidEndpointOrModel.NotFound）：模型或接口不存在，"
            "请检查站点与模型名（部分站点可能未开放 /models，可直接尝试生成）");
  EXPECT_EQ(child<QComboBox>("cb_model")->count(), 7) << "a failed probe narrows nothing";

  // Nothing was cached: the next trigger asks again, and a slow answer blocks a second probe.
  srv->on("GET", "/api/v3/models",
          srv->slow(1.0, ArkStandIn::json(200, R"({"data":[{"id":"seedream-4-0-250828"}]})")));
  click("刷新可用方案");
  click("刷新可用方案");
  // The second click is refused at once, while the first answer is still one second away, so its
  // line is the last one now. It has to be read before the wait below.
  EXPECT_EQ(log_lines().last(), "模型探测进行中，已跳过重复触发");
  ASSERT_TRUE(wait_for(
      [&] { return log_lines().contains("可用模型检查完成：共识别到 1 个模型标识"); }, 5000));
  // One request got the 404 and one the slow answer; the refused click sent none.
  EXPECT_EQ(srv->requests_to("/api/v3/models").size(), 2u);
  EXPECT_FALSE(log_text().contains(kTestKey));
}

// The first-frame inputs matter only when a video starts from an image, so they are off until that
// input mode is chosen. The label shows the state by its colour.
TEST_F(ModeProbeTest, FirstFrameWidgetsFollowTheVideoInputMode) {
  write_settings({{"mode", "视频生成"}});
  make_app();
  auto* urls = child<QWidget>("ent_video_image");
  auto* pick = child<QWidget>("btn_video_image");
  auto* label = child<QLabel>("lbl_video_image");
  EXPECT_FALSE(urls->isEnabled());
  EXPECT_FALSE(pick->isEnabled());
  EXPECT_TRUE(label->styleSheet().contains("#999"));
  choose("cb_video_input_mode", "图生视频");
  EXPECT_TRUE(urls->isEnabled());
  EXPECT_TRUE(pick->isEnabled());
  EXPECT_TRUE(label->styleSheet().contains("#000"));
}

// A stored mode the window does not know falls back to video. The stored image model does not fit
// there and gives way to the recommended video model.
TEST_F(ModeProbeTest, UnknownStoredModeEndsInVideo) {
  write_settings({{"mode", "老模式"}, {"model", "seedream-4-5-251128"}});
  make_app();
  ASSERT_TRUE(wait_for([&] { return text_of("cb_mode") == "视频生成"; }, 2000));
  EXPECT_EQ(page(), "tab_video");
  EXPECT_EQ(text_of("cb_model"), "视频生成（推荐质量）");
}

TEST_F(ModeProbeTest, AResultAfterTheWindowClosedIsDropped) {
  write_settings({{"show_advanced", true}});
  srv->on("GET", "/api/v3/models", srv->slow(0.5, ArkStandIn::json(200, R"({"data":[]})")));
  QMainWindow& a = make_app();
  type("ent_key", kTestKey);
  click("刷新可用方案");
  ASSERT_TRUE(wait_for([&] { return !srv->requests_to("/api/v3/models").empty(); }, 5000));
  QElapsedTimer t;
  t.start();
  a.close();
  app.reset();
  // The time covers closing and destroying the window. It must not hang on the pending probe, and
  // the late answer must not touch a window that is gone.
  EXPECT_LT(t.elapsed(), 1000);
}

// A models.json beside the settings adds a model to the window's list and
// its rules to the checks, without a rebuild; the newer options follow the
// chosen model, greyed where it does not take them.
TEST_F(ModeProbeTest, AUserModelTableFillsTheListsAndTheOptionsFollowTheModel) {
  // The installed table outlives the window, so it would leak into later tests. A destructor puts
  // the built-in one back even when a failed ASSERT returns early.
  struct BuiltInAfter {
    ~BuiltInAfter() { install_model_table(ModelTable::built_in()); }
  } restore;
  write_settings({{"mode", "图片生成"}, {"show_advanced", true}});
  // Written before make_app(), since the table is read when the window starts. The entry declares
  // one size preset and one output format but no transparency, and the widgets below must mirror
  // exactly that.
  TempDir::write(QFileInfo(settings_path()).dir().filePath("models.json"), R"({"models": [
    {"id": "acme-pic-1-0-270101", "mode": "image", "label": "图片生成（Acme）",
     "sizes": {"presets": ["XL"]}, "output_formats": ["png"]}]})");
  make_app();
  EXPECT_TRUE(log_lines().contains("已读入模型表 " +
                                   QFileInfo(settings_path()).dir().filePath("models.json") +
                                   "（新增 1 个模型）"))
      << log_lines().join("\n").toStdString();
  EXPECT_TRUE(model_items().contains("图片生成（Acme）"));
  choose("cb_model", "图片生成（Acme）");
  EXPECT_EQ(child<QComboBox>("cb_img_size")->itemText(0), "XL");
  EXPECT_TRUE(child<QComboBox>("cb_img_output_format")->isEnabled());
  EXPECT_FALSE(child<QCheckBox>("chk_img_transparent")->isEnabled());

  // A built-in model with other abilities: transparency becomes available, web search does not.
  choose("cb_model", "图片生成（5.5 新版）");
  EXPECT_TRUE(child<QCheckBox>("chk_img_transparent")->isEnabled());
  EXPECT_FALSE(child<QCheckBox>("chk_img_web_search")->isEnabled());
  choose("cb_img_output_format", "PNG");
  QTest::mouseClick(child<QCheckBox>("chk_img_transparent"), Qt::LeftButton);
  EXPECT_TRUE(child<QCheckBox>("chk_img_transparent")->isChecked());
  // The choices made under 5.5 are not allowed for 4.5. Greying the box does not clear them, so
  // the check at the start still has something to refuse.
  choose("cb_model", "图片生成（质量优先）");
  EXPECT_FALSE(child<QComboBox>("cb_img_output_format")->isEnabled());
  // Refused before anything is sent: 4.5 answers JPEG only.
  type("ent_key", kTestKey);
  press_start();
  // Gives a request sent by mistake time to arrive, so that the empty list below means something.
  QTest::qWait(300);
  EXPECT_TRUE(srv->requests_to("/api/v3/images/generations").empty());
  ASSERT_FALSE(dialogs->boxes.empty());
  EXPECT_TRUE(dialogs->boxes.back().text.contains("模型 seedream-4-5 只输出 JPEG"))
      << dialogs->boxes.back().text.toStdString();
}
