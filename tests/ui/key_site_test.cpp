#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "support/app_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class KeySiteTest : public AppFixture {
 protected:
  void store_key(const QString& key) { store->entries[{APP_VENDOR, APP_KEY_NAME}] = key; }
  QStringList lines_with(const QString& part) const { return log_lines().filter(part); }
  void models_answer(int status, const std::string& body,
                     const std::string& path = "/api/v3/models") {
    srv->on("GET", path, ArkStandIn::json(status, body));
  }
};

const char* kTwoModels =
    R"({"object":"list","data":[{"id":"seedream-4-0-250828"},{"id":"seedance-1-5-pro-250528"}]})";

}  // namespace

TEST_F(KeySiteTest, StoredKeyShowsThePlaceholderAndProbesAtStart) {
  write_settings();
  store_key(kTestKey);
  models_answer(200, kTwoModels);
  App& a = make_app();
  EXPECT_EQ(a.ent_key->text(), "__saved_key_mask__");
  EXPECT_EQ(a.ent_key->text().size(), 18);
  EXPECT_EQ(a.ent_key->echoMode(), QLineEdit::Password);
  EXPECT_EQ(child<QLabel>("lbl_key_saved")->text(), "已加载保存的 Key");
  EXPECT_EQ(a._get_effective_key(), kTestKey);
  EXPECT_TRUE(srv->requests().empty()) << "the probe waits for its timer";
  ASSERT_TRUE(wait_for([&] { return !lines_with("可用模型检查完成").isEmpty(); }, 5000));
  EXPECT_EQ(
      lines_with("开始检查当前站点可用模型（启动）：" + QString::fromStdString(srv->base_url()))
          .size(),
      1);
  EXPECT_EQ(srv->requests_to("/api/v3/models")[0].header("Authorization"),
            "Bearer " + kTestKey.toStdString());

  // The placeholder is never saved as a key.
  click("保存/更新 Key");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "提示");
  EXPECT_EQ(dialogs->boxes[0].text,
            "当前输入框显示的是已保存 Key 的占位星号。如需更换，请点击输入框后再粘贴新 Key。");
  EXPECT_EQ(store->writes, 0);

  // Focus clears the placeholder; the stored key still serves.
  a.ent_key->setFocus();
  QApplication::processEvents();
  a._on_key_entry_focus_in();
  EXPECT_EQ(a.ent_key->text(), "");
  EXPECT_EQ(a._get_effective_key(), kTestKey);
  click("保存/更新 Key");
  EXPECT_EQ(dialogs->boxes.back().text, "请先输入 API Key");
  EXPECT_EQ(dialogs->boxes.back().kind, BoxKind::Warning);

  // A typed key wins over the stored one, saved or not.
  a.ent_key->setText("  typed-key-abcdefghijklmnop \t");
  EXPECT_EQ(a._get_effective_key(), "typed-key-abcdefghijklmnop");
}

TEST_F(KeySiteTest, NoProbeWithoutAKey) {
  write_settings();
  models_answer(200, kTwoModels);
  App& a = make_app();
  EXPECT_EQ(child<QLabel>("lbl_key_saved")->text(), "未保存 Key");
  EXPECT_EQ(a.ent_key->text(), "");
  QTest::qWait(1200);
  EXPECT_TRUE(srv->requests().empty());
  EXPECT_TRUE(log_lines().isEmpty());
}

TEST_F(KeySiteTest, SavingAKey) {
  write_settings();
  models_answer(200, kTwoModels);
  App& a = make_app();
  a.ent_key->setText("  " + kTestKey + "  ");
  click("保存/更新 Key");
  EXPECT_EQ((store->entries[{"Corvanta", "ARK_API_KEY"}]), kTestKey);
  EXPECT_EQ(a.ent_key->text(), "__saved_key_mask__");
  EXPECT_EQ(child<QLabel>("lbl_key_saved")->text(), "已保存 Key");
  ASSERT_FALSE(dialogs->boxes.empty());
  EXPECT_EQ(dialogs->boxes.back().title, "成功");
  EXPECT_EQ(dialogs->boxes.back().text, "Key 已保存到系统凭据（下次自动加载，界面不显示明文）");
  EXPECT_EQ(lines_with("开始检查当前站点可用模型（保存 Key）").size(), 1);
  ASSERT_TRUE(wait_for([&] { return !lines_with("可用模型检查完成").isEmpty(); }, 5000));

  // A short key is stored too; its probe is skipped with a line.
  a._on_key_entry_focus_in();
  a.ent_key->setText("short-key");
  click("保存/更新 Key");
  EXPECT_EQ((store->entries[{"Corvanta", "ARK_API_KEY"}]), "short-key");
  EXPECT_EQ(lines_with("模型探测已跳过：请先输入/保存有效 API Key").size(), 1);

  // The key never appears in the log or in the window's texts.
  EXPECT_FALSE(a.log->toPlainText().contains(kTestKey));
}

TEST_F(KeySiteTest, StoreMissingOrFailing) {
  write_settings();
  store->is_available = false;
  store_key(kTestKey);
  App& a = make_app();
  EXPECT_EQ(child<QLabel>("lbl_key_saved")->text(), "未保存 Key");
  EXPECT_EQ(a._get_effective_key(), "");
  a.ent_key->setText(kTestKey);
  EXPECT_EQ(a._get_effective_key(), kTestKey) << "a typed key works without a store";
  click("保存/更新 Key");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "错误");
  EXPECT_EQ(dialogs->boxes[0].text, store->missing_message());

  store->is_available = true;
  store->fail_writes = "拒绝访问";
  click("保存/更新 Key");
  EXPECT_EQ(dialogs->boxes.back().text, "保存失败：拒绝访问");
  EXPECT_EQ(a.ent_key->text(), kTestKey);
  EXPECT_EQ(child<QLabel>("lbl_key_saved")->text(), "未保存 Key");
  EXPECT_FALSE(a._loaded_key.has_value());
}

TEST_F(KeySiteTest, UnreadableStoreStartsWithoutAKey) {
  write_settings();
  store_key(kTestKey);
  store->fail_reads = true;
  App& a = make_app();
  EXPECT_EQ(child<QLabel>("lbl_key_saved")->text(), "未保存 Key");
  EXPECT_EQ(a._get_effective_key(), "");
}

TEST_F(KeySiteTest, ConnectivityTest) {
  write_settings({{"base_url", srv->origin()}});
  App& a = make_app();
  a.ent_key->setText(QString(19, 'k'));
  click("测试连通");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].text, "请先输入或保存有效 API Key");
  EXPECT_TRUE(srv->requests().empty());

  models_answer(
      401, R"({"error":{"code":"AuthenticationError","message":"bad key","type":"Unauthorized"}})");
  a.ent_key->setText(QString(20, 'k'));
  click("测试连通");
  const QString base = QString::fromStdString(srv->base_url());
  EXPECT_EQ(
      log_lines(),
      (QStringList{"测试连通：" + base,
                   "连通测试返回 HTTP 401（接口不同站点可能未开放 /models，这里仅做连通性参考）"}));
  const auto reqs = srv->requests_to("/api/v3/models");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer " + std::string(20, 'k'));

  models_answer(200, kTwoModels);
  click("测试连通");
  EXPECT_EQ(
      log_lines().mid(2),
      (QStringList{"测试连通：" + base,
                   "连通测试返回 HTTP 200（接口不同站点可能未开放 /models，这里仅做连通性参考）",
                   "/models 返回模型数（解析到）：2"}));
  models_answer(200, "<html>");
  click("测试连通");
  EXPECT_EQ(log_lines().size(), 7) << "an unreadable body adds nothing";

  int closed_port;
  {
    ArkStandIn gone;
    closed_port = gone.port();
  }
  a.form.var_base_url.set_text(QStringLiteral("http://127.0.0.1:%1").arg(closed_port));
  click("测试连通");
  EXPECT_TRUE(log_lines().last().startsWith("连通测试失败：")) << log_lines().last();
  EXPECT_FALSE(a.log->toPlainText().contains(QString(20, 'k')));
  EXPECT_TRUE(a._probed_base_url.isEmpty()) << "the connectivity test records no probe result";

  // A server that sends a byte every half second would block the window for
  // ever: the test has a total deadline (5 s in this fixture).
  srv->on("GET", "/api/v3/models", srv->drip(0.5, "application/json"));
  a.form.var_base_url.set_text(QString::fromStdString(srv->base_url()));
  click("测试连通");
  EXPECT_EQ(log_lines().last(), "连通测试失败：网络等待超时：5 秒内未完成");
}

TEST_F(KeySiteTest, PresetsBaseUrlAndSummary) {
  write_settings(
      {{"base_url", DEFAULT_BASE_URL.toStdString() + "/"}, {"base_url_preset", "国际站（高级）"}});
  App& a = make_app();
  EXPECT_EQ(a.form.var_base_preset.text(), "中国站（推荐）")
      << "the preset follows the URL at start";
  EXPECT_EQ(child<QLabel>("lbl_site_summary")->text(),
            "当前站点：中国站（推荐）。图片编辑已替你固定推荐方案，直接填内容即可。");

  // Choosing the preset the entry already holds: exact text, summary, log, no probe.
  a.ent_key->setText(kTestKey);
  Q_EMIT a.cb_base_preset->activated(0);
  EXPECT_EQ(a.form.var_base_url.text(), DEFAULT_BASE_URL);
  EXPECT_EQ(log_lines(), QStringList{"已切换站点预设：中国站（推荐）"});

  // "自定义" changes nothing.
  Q_EMIT a.cb_base_preset->activated(2);
  EXPECT_EQ(a.form.var_base_preset.text(), "自定义");
  EXPECT_EQ(a.form.var_base_url.text(), DEFAULT_BASE_URL);
  EXPECT_EQ(log_lines().size(), 1);

  // A typed local URL: focus-out re-syncs the preset and asks for a probe.
  models_answer(200, kTwoModels);
  a.form.var_base_url.set_text(QString::fromStdString(srv->origin()));
  a._on_base_url_focus_out();
  EXPECT_EQ(a.form.var_base_preset.text(), "自定义");
  EXPECT_EQ(log_lines()
                .filter("开始检查当前站点可用模型（Base URL 变更）：" +
                        QString::fromStdString(srv->base_url()))
                .size(),
            1);
  ASSERT_TRUE(wait_for([&] { return !lines_with("可用模型检查完成").isEmpty(); }, 5000));
  // Leaving the entry again for the same site: no probe.
  const int before = static_cast<int>(log_lines().size());
  a._on_base_url_focus_out();
  EXPECT_EQ(log_lines().size(), before);

  // Switching to the international site: a probe with "站点切换" (it fails here, offline).
  Q_EMIT a.cb_base_preset->activated(1);
  EXPECT_EQ(a.form.var_base_url.text(), INTL_BASE_URL);
  EXPECT_EQ(lines_with("已切换站点预设：国际站（高级）").size(), 1);
  EXPECT_EQ(lines_with("开始检查当前站点可用模型（站点切换）").size(), 1);
  EXPECT_TRUE(child<QLabel>("lbl_site_summary")->text().startsWith("当前站点：国际站（高级）。"));
}

TEST_F(KeySiteTest, AdvancedPanel) {
  write_settings({{"show_advanced", true}});
  App& a = make_app();
  EXPECT_TRUE(a.advanced_card->isVisible());
  EXPECT_EQ(a.advanced_card->title(), "高级设置（低频）");
  EXPECT_TRUE(log_lines().isEmpty()) << "the first placement logs nothing";
  click("高级设置");
  EXPECT_FALSE(a.advanced_card->isVisible());
  EXPECT_EQ(log_lines().last(), "已收起高级设置");
  click("高级设置");
  EXPECT_TRUE(a.advanced_card->isVisible());
  EXPECT_EQ(log_lines().last(), "已展开高级设置");
  a.ent_key->setText(kTestKey);
  a._save_cfg();
  EXPECT_EQ(load_settings()["show_advanced"], true);
}
