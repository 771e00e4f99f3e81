#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "support/app_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class ModeProbeTest : public AppFixture {
 protected:
  QStringList model_items() const {
    QStringList out;
    for (int i = 0; i < app->cb_model->count(); ++i) out << app->cb_model->itemText(i);
    return out;
  }
  void choose_mode(const QString& mode) {
    app->form.var_mode.set_text(mode);
    app->_on_mode_changed();
  }
  // A China-site address that still reaches the stand-in.
  std::string cn_base() const { return srv->origin() + "/cn-beijing/api/v3"; }
  void answer_models(const std::vector<std::string>& ids, const std::string& path) {
    Json data = Json::array();
    for (const auto& id : ids) data.push_back({{"id", id}});
    srv->on("GET", path, ArkStandIn::json(200, Json{{"object", "list"}, {"data", data}}.dump()));
  }
  void probe_and_wait(const QString& reason = QStringLiteral("手动")) {
    const int before = static_cast<int>(log_lines().filter("可用模型检查").size());
    app->_probe_models_async(reason);
    ASSERT_TRUE(wait_for([&] { return log_lines().filter("可用模型检查").size() > before; }, 5000));
  }
};

}  // namespace

TEST_F(ModeProbeTest, ImageEditIsFixed) {
  write_settings();
  App& a = make_app();
  EXPECT_EQ(a.nb->currentWidget(), a.tab_edit);
  EXPECT_FALSE(a.cb_model->isEnabled());
  EXPECT_EQ(a.cb_model->currentText(), "图片编辑（推荐）");
  EXPECT_EQ(a.findChild<QLabel*>("lbl_mode_hint")->text(),
            "图片编辑只有 1 个常用模型，默认已替你固定为推荐项。");
}

TEST_F(ModeProbeTest, ModeTabAndModelBoxFollowEachOther) {
  write_settings({{"mode", "图片生成"}, {"model", "seedream-4-5-251128"}});
  App& a = make_app();
  EXPECT_EQ(a.nb->currentWidget(), a.tab_img);
  EXPECT_EQ(a.cb_model->currentText(), "图片生成（质量优先）");
  EXPECT_EQ(model_items(), (QStringList{"图片生成（推荐 / 轻量稳）", "图片生成（质量优先）",
                                        "图片生成（兼容稳妥）", "图片生成（经典备选）"}));

  a.cb_mode->setEditText("视频生成");
  a.form.var_mode.set_text("视频生成");
  Q_EMIT a.cb_mode->activated(2);
  EXPECT_EQ(a.form.var_model.text(), "seedance-1-5-pro-250528");
  EXPECT_EQ(a.cb_model->currentText(), "视频生成（推荐质量）");
  EXPECT_EQ(a.nb->currentWidget(), a.tab_video);
  choose_mode("图片生成");
  EXPECT_EQ(a.form.var_model.text(), "seedream-5-0-lite-250821") << "not the earlier choice";

  // Picking a display name sets the identifier.
  Q_EMIT a.cb_model->activated(3);
  EXPECT_EQ(a.form.var_model.text(), "seedream-3-0-t2i-250415");
  EXPECT_EQ(a.cb_model->currentText(), "图片生成（经典备选）");

  // Clicking a tab sets the mode, the model box and the summary.
  choose_mode("图片编辑");
  a.nb->setCurrentWidget(a.tab_video);
  ASSERT_TRUE(wait_for([&] { return a.form.var_mode.text() == "视频生成"; }, 2000));
  EXPECT_EQ(a.cb_mode->currentText(), "视频生成");
  EXPECT_TRUE(a.cb_model->isEnabled());
  EXPECT_EQ(a.cb_model->count(), 6);
  EXPECT_TRUE(a.findChild<QLabel*>("lbl_site_summary")
                  ->text()
                  .endsWith("视频先用“推荐质量”；想试新能力再去高级区碰实验方案。"));
}

TEST_F(ModeProbeTest, HandMadeModelSurvivesAndIsReported) {
  write_settings(
      {{"base_url", cn_base()}, {"mode", "图片生成"}, {"model", "我的接入点（ep-2025-abc）"}});
  answer_models({"doubao-seedream-4-0-250828"}, "/cn-beijing/api/v3/models");
  App& a = make_app();
  EXPECT_EQ(a.form.var_model.text(), "ep-2025-abc");
  for (const char* mode : {"视频生成", "图片编辑", "图片生成"}) {
    choose_mode(mode);
    EXPECT_EQ(a.form.var_model.text(), "ep-2025-abc") << mode;
  }
  EXPECT_TRUE(log_lines().filter("不在探测结果中").isEmpty());
  a.ent_key->setText(kTestKey);
  probe_and_wait();
  EXPECT_TRUE(
      log_lines().contains("提示：当前模型“ep-2025-abc”不在探测结果中（已保留你的手动输入）。"));
  EXPECT_EQ(a.form.var_model.text(), "ep-2025-abc");
  EXPECT_EQ(a.cb_model->currentText(), "ep-2025-abc");
}

TEST_F(ModeProbeTest, ProbeOnTheChinaSite) {
  write_settings({{"base_url", cn_base()}, {"mode", "图片生成"}});
  // The doubao- form counts, with any date; the plain form alone does not on this site.
  answer_models({"doubao-seedream-4-0-250828", "seedream-5-0-lite-250821",
                 "doubao-seedance-1-5-pro-251215", "Doubao-Seedance-1-0-Pro-Fast-251015",
                 "seededit-3-0-i2i-250628", "doubao-seedream-4-0-250828"},
                "/cn-beijing/api/v3/models");
  App& a = make_app();
  a.ent_key->setText(kTestKey);
  EXPECT_EQ(a.form.var_model.text(), "seedream-5-0-lite-250821");
  probe_and_wait();
  const QStringList lines = log_lines();
  const int at = static_cast<int>(lines.indexOf("可用模型检查完成：共识别到 5 个模型标识"));
  ASSERT_GE(at, 0) << lines.join("\n").toStdString();
  EXPECT_EQ(lines[at + 1],
            "- 图片编辑：暂未匹配到常用模型（可能未开通权限，也可能该站点未开放 /models）");
  EXPECT_EQ(lines[at + 2], "- 图片生成：已匹配 1/4 个常用模型；优先可用：图片生成（兼容稳妥）");
  EXPECT_EQ(lines[at + 3],
            "- 视频生成：已匹配 2/6 个常用模型；优先可用：视频生成（推荐质量），视频生成（快速）");
  EXPECT_EQ(model_items(), QStringList{"图片生成（兼容稳妥）"});
  EXPECT_EQ(a.form.var_model.text(), "seedream-4-0-250828")
      << "a known model the site lacks is replaced";
  // The recommended video model is listed only under a newer date: that id stands in, said once.
  ASSERT_GT(lines.size(), at + 4);
  EXPECT_EQ(lines[at + 4],
            "提示：站点未列出 doubao-seedance-1-5-pro-250528，将使用其列出的同版本模型 "
            "doubao-seedance-1-5-pro-251215");
  EXPECT_EQ(lines.size(), at + 5) << "no line of its own for the replacement";
  choose_mode("图片编辑");
  EXPECT_EQ(a.cb_model->count(), 1) << "no match offers every candidate";

  // Another site: the result stops counting. Back again: the cache answers.
  a.form.var_base_url.set_text(QString::fromStdString(srv->base_url()));
  choose_mode("图片生成");
  EXPECT_EQ(a.cb_model->count(), 4);
  a.form.var_base_url.set_text(QString::fromStdString(cn_base()));
  const size_t requests = srv->requests().size();
  click("刷新可用方案");
  EXPECT_EQ(srv->requests().size(), requests);
  EXPECT_TRUE(log_lines().contains("使用缓存的可用模型结果（手动）"));
  EXPECT_TRUE(log_lines().last().startsWith("- 视频生成："));
  EXPECT_TRUE(log_lines().contains("可用模型检查缓存：共识别到 5 个模型标识"));
  EXPECT_EQ(model_items(), QStringList{"图片生成（兼容稳妥）"});
  EXPECT_EQ(log_lines().filter("提示：站点未列出").size(), 1)
      << "said once, not again from the cache";
}

// The id a site lists in place of a dated catalogue id is the one sent.
TEST_F(ModeProbeTest, AListedDatedIdIsSentInPlaceOfTheCatalogues) {
  write_settings({{"mode", "视频生成"}});
  answer_models({"seedance-1-5-pro-251215", "seedance-1-5-pro-250101", "seedance-1-0-pro-250528"},
                "/api/v3/models");
  srv->on("POST", "/api/v3/contents/generations/tasks", ArkStandIn::json(200, R"({"id":"cgt-1"})"));
  srv->on("GET", "/api/v3/contents/generations/tasks/cgt-1",
          ArkStandIn::json(200, R"({"id":"cgt-1","status":"succeeded","content":{"video_url":")" +
                                    srv->url("/v.mp4") + R"("}})"));
  srv->on("GET", "/v.mp4", ArkStandIn::bytes(200, "mp4", "video/mp4"));
  App& a = make_app();
  a.ent_key->setText(kTestKey);
  EXPECT_EQ(a.form.var_model.text(), "seedance-1-5-pro-250528");
  probe_and_wait();
  EXPECT_TRUE(
      log_lines().contains("提示：站点未列出 seedance-1-5-pro-250528，将使用其列出的同版本模型 "
                           "seedance-1-5-pro-251215"));
  EXPECT_EQ(a.form.var_model.text(), "seedance-1-5-pro-250528")
      << "the choice stays the catalogue's";
  a.txt_video_prompt->setPlainText("一只猫");
  click("开始生成");
  ASSERT_TRUE(wait_for([&] { return a.form.var_status.text() == "完成"; }, 10000));
  const auto created = srv->requests_to("/api/v3/contents/generations/tasks");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(Json::parse(created[0].body)["model"], "seedance-1-5-pro-251215");

  // Without a probe result of this site nothing changes.
  a.form.var_base_url.set_text(QString::fromStdString(srv->origin() + "/other/api/v3"));
  srv->on("POST", "/other/api/v3/contents/generations/tasks",
          ArkStandIn::json(400, R"({"error":{}})"));
  click("开始生成");
  ASSERT_TRUE(wait_for([&] { return a.form.var_status.text() == "完成"; }, 10000));
  const auto other = srv->requests_to("/other/api/v3/contents/generations/tasks");
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(Json::parse(other[0].body)["model"], "seedance-1-5-pro-250528");
}

TEST_F(ModeProbeTest, SummaryEllipsis) {
  write_settings({{"base_url", srv->base_url()}});
  App& a = make_app();
  a.ent_key->setText(kTestKey);
  answer_models({"seedream-5-0-lite-250821", "seedream-4-5-251128", "seedream-4-0-250828",
                 "seedream-3-0-t2i-250415", "seedance-1-5-pro-250528",
                 "seedance-1-0-pro-fast-251015", "seedance-1-0-pro-250528"},
                "/api/v3/models");
  probe_and_wait();
  EXPECT_TRUE(
      log_lines().contains("- 图片生成：已匹配 4/4 个常用模型；优先可用：图片生成（推荐 / "
                           "轻量稳），图片生成（质量优先），图片生成（兼容稳妥）…"));
  EXPECT_TRUE(log_lines().contains(
      "- 视频生成：已匹配 3/6 "
      "个常用模型；优先可用：视频生成（推荐质量），视频生成（快速），视频生成（稳定备选）"));
}

TEST_F(ModeProbeTest, SkipLinesFailuresAndRetry) {
  write_settings();
  App& a = make_app();
  a.ent_key->setText("too-short");
  for (const char* reason : {"启动", "Base URL 变更", "站点切换"}) a._probe_models_async(reason);
  EXPECT_TRUE(log_lines().isEmpty());
  a._probe_models_async("手动");
  a._probe_models_async("保存 Key");
  EXPECT_EQ(log_lines(), (QStringList{"模型探测已跳过：请先输入/保存有效 API Key",
                                      "模型探测已跳过：请先输入/保存有效 API Key"}));

  a.ent_key->setText(kTestKey);
  srv->on("GET", "/api/v3/models",
          ArkStandIn::json(404, R"({"error":{"code":"InvalidEndpointOrModel.NotFound"}})"));
  probe_and_wait();
  EXPECT_EQ(
      log_lines().last(),
      R"(可用模型检查失败：HTTP 404：{"error":{"code":"InvalidEndpointOrModel.NotFound"}}（部分站点可能未开放 /models，可直接尝试生成）)");
  EXPECT_TRUE(a._probed_base_url.isEmpty());

  // Nothing was cached: the next trigger asks again, and a slow answer blocks a second probe.
  srv->on("GET", "/api/v3/models",
          srv->slow(1.0, ArkStandIn::json(200, R"({"data":[{"id":"seedream-4-0-250828"}]})")));
  a._probe_models_async("手动");
  a._probe_models_async("手动");
  EXPECT_EQ(log_lines().last(), "模型探测进行中，已跳过重复触发");
  ASSERT_TRUE(wait_for(
      [&] { return log_lines().contains("可用模型检查完成：共识别到 1 个模型标识"); }, 5000));
  EXPECT_EQ(srv->requests_to("/api/v3/models").size(), 2u);
  EXPECT_FALSE(a.log->toPlainText().contains(kTestKey));
}

TEST_F(ModeProbeTest, FirstFrameWidgetsFollowTheVideoInputMode) {
  write_settings({{"mode", "图片生成"}});
  App& a = make_app();
  EXPECT_FALSE(a.ent_video_image->isEnabled());
  EXPECT_FALSE(a.btn_video_image->isEnabled());
  EXPECT_TRUE(a.lbl_video_image->styleSheet().contains("#999"));
  a.form.var_video_input_mode.set_text("图生视频");
  Q_EMIT a.cb_video_input_mode->activated(1);
  EXPECT_TRUE(a.ent_video_image->isEnabled());
  EXPECT_TRUE(a.btn_video_image->isEnabled());
  EXPECT_TRUE(a.lbl_video_image->styleSheet().contains("#000"));
}

TEST_F(ModeProbeTest, UnknownStoredModeEndsInVideo) {
  write_settings({{"mode", "老模式"}, {"model", "seedream-4-5-251128"}});
  App& a = make_app();
  ASSERT_TRUE(wait_for([&] { return a.form.var_mode.text() == "视频生成"; }, 2000));
  EXPECT_EQ(a.nb->currentWidget(), a.tab_video);
  EXPECT_EQ(a.form.var_model.text(), "seedance-1-5-pro-250528");
}

TEST_F(ModeProbeTest, AResultAfterTheWindowClosedIsDropped) {
  write_settings();
  srv->on("GET", "/api/v3/models", srv->slow(0.5, ArkStandIn::json(200, R"({"data":[]})")));
  App& a = make_app();
  a.ent_key->setText(kTestKey);
  a._probe_models_async("手动");
  ASSERT_TRUE(wait_for([&] { return !srv->requests_to("/api/v3/models").empty(); }, 5000));
  QElapsedTimer t;
  t.start();
  a.close();
  app.reset();
  EXPECT_LT(t.elapsed(), 1000);
}
