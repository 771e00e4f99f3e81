#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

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
  // The key the window uses, as "测试连通" sends it; empty when it refuses for want of one.
  QString sent_key() {
    const size_t asked = srv->requests_to("/api/v3/models").size();
    const size_t boxes = dialogs->boxes.size();
    click("测试连通");
    const auto reqs = srv->requests_to("/api/v3/models");
    if (reqs.size() == asked) {
      EXPECT_EQ(dialogs->boxes.size(), boxes + 1);
      return QString();
    }
    return QString::fromStdString(reqs.back().header("Authorization")).remove("Bearer ");
  }
};

const char* kTwoModels =
    R"({"object":"list","data":[{"id":"seedream-4-0-250828"},{"id":"seedance-1-5-pro-250528"}]})";

}  // namespace

TEST_F(KeySiteTest, StoredKeyShowsThePlaceholderAndProbesAtStart) {
  write_settings({{"show_advanced", true}});
  store_key(kTestKey);
  models_answer(200, kTwoModels);
  make_app();
  auto* key = child<QLineEdit>("ent_key");
  EXPECT_EQ(key->text(), "__saved_key_mask__");
  EXPECT_EQ(key->text().size(), 18);
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);
  EXPECT_EQ(text_of("lbl_key_saved"), "已加载保存的 Key");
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
  focus(key);
  EXPECT_EQ(key->text(), "");
  EXPECT_EQ(sent_key(), kTestKey);
  click("保存/更新 Key");
  EXPECT_EQ(dialogs->boxes.back().text, "请先输入 API Key");
  EXPECT_EQ(dialogs->boxes.back().kind, BoxKind::Warning);

  // A typed key wins over the stored one, saved or not.
  type(key, "  typed-key-abcdefghijklmnop  ");
  EXPECT_EQ(sent_key(), "typed-key-abcdefghijklmnop");
}

TEST_F(KeySiteTest, NoProbeWithoutAKey) {
  write_settings();
  models_answer(200, kTwoModels);
  make_app();
  EXPECT_EQ(text_of("lbl_key_saved"), "未保存 Key");
  EXPECT_EQ(text_of("ent_key"), "");
  QTest::qWait(1200);
  EXPECT_TRUE(srv->requests().empty());
  EXPECT_TRUE(log_lines().isEmpty());
}

TEST_F(KeySiteTest, SavingAKey) {
  write_settings();
  models_answer(200, kTwoModels);
  make_app();
  type("ent_key", "  " + kTestKey + "  ");
  click("保存/更新 Key");
  EXPECT_EQ((store->entries[{"Corvanta", "ARK_API_KEY"}]), kTestKey);
  EXPECT_EQ(text_of("ent_key"), "__saved_key_mask__");
  // Said beside the key, with no box to close.
  EXPECT_EQ(text_of("lbl_key_saved"), "Key 已保存到系统凭据（下次自动加载，界面不显示明文）");
  EXPECT_TRUE(dialogs->boxes.empty());
  EXPECT_EQ(lines_with("开始检查当前站点可用模型（保存 Key）").size(), 1);
  ASSERT_TRUE(wait_for([&] { return !lines_with("可用模型检查完成").isEmpty(); }, 5000));

  // A short key is stored too; its probe is skipped with a line.
  type("ent_key", "short-key");
  click("保存/更新 Key");
  EXPECT_EQ((store->entries[{"Corvanta", "ARK_API_KEY"}]), "short-key");
  EXPECT_EQ(lines_with("模型探测已跳过：请先输入/保存有效 API Key").size(), 1);

  // The key never appears in the log or in the window's texts.
  EXPECT_FALSE(log_text().contains(kTestKey));
}

TEST_F(KeySiteTest, StoreMissingOrFailing) {
  write_settings({{"show_advanced", true}});
  models_answer(200, kTwoModels);
  store->is_available = false;
  store_key(kTestKey);
  make_app();
  EXPECT_EQ(text_of("lbl_key_saved"),
            "未保存 Key：系统凭据存储不可用，Key 无法保存，每次需重新输入");
  EXPECT_EQ(sent_key(), "");
  type("ent_key", kTestKey);
  EXPECT_EQ(sent_key(), kTestKey) << "a typed key works without a store";
  const size_t boxes = dialogs->boxes.size();
  click("保存/更新 Key");
  ASSERT_EQ(dialogs->boxes.size(), boxes + 1);
  EXPECT_EQ(dialogs->boxes.back().title, "错误");
  const QString stillWorks = "\n本次仍可使用输入框中的 Key，关闭程序后需重新输入。";
  EXPECT_EQ(dialogs->boxes.back().text, store->missing_message() + stillWorks);

  store->is_available = true;
  store->fail_writes = "拒绝访问";
  click("保存/更新 Key");
  EXPECT_EQ(dialogs->boxes.back().text, "保存失败：拒绝访问" + stillWorks);
  EXPECT_EQ(text_of("ent_key"), kTestKey);
  EXPECT_TRUE(text_of("lbl_key_saved").startsWith("未保存 Key")) << text_of("lbl_key_saved");
  // Nothing was taken for saved: with the entry emptied no key is left.
  type("ent_key", "");
  EXPECT_EQ(sent_key(), "");
}

TEST_F(KeySiteTest, UnreadableStoreStartsWithoutAKey) {
  write_settings({{"show_advanced", true}});
  store_key(kTestKey);
  store->fail_reads = true;
  make_app();
  EXPECT_EQ(text_of("lbl_key_saved"), "未保存 Key");
  EXPECT_EQ(sent_key(), "");
}

TEST_F(KeySiteTest, ConnectivityTest) {
  write_settings({{"base_url", srv->origin()}, {"show_advanced", true}});
  make_app();
  type("ent_key", QString(19, 'k'));
  click("测试连通");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].text, "请先输入或保存有效 API Key");
  EXPECT_TRUE(srv->requests().empty());

  models_answer(
      401, R"({"error":{"code":"AuthenticationError","message":"bad key","type":"Unauthorized"}})");
  type("ent_key", QString(20, 'k'));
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
  // Only a probe narrows the model lists; the connectivity test records nothing.
  choose("cb_mode", "视频生成");
  EXPECT_EQ(child<QComboBox>("cb_model")->count(), 10);

  int closed_port;
  {
    ArkStandIn gone;
    closed_port = gone.port();
  }
  // Leaving the Base URL entry also starts a probe (of the same dead address).
  type("ent_base_url", QStringLiteral("http://127.0.0.1:%1").arg(closed_port));
  qsizetype before = log_lines().size();
  click("测试连通");
  EXPECT_EQ(log_lines().mid(before).filter(QRegularExpression("^连通测试失败：")).size(), 1)
      << log_lines().join("\n").toStdString();
  EXPECT_FALSE(log_text().contains(QString(20, 'k')));

  // A server that sends a byte every half second would block the window for
  // ever: the test has a total deadline (5 s in this fixture).
  srv->on("GET", "/api/v3/models", srv->drip(0.5, "application/json"));
  type("ent_base_url", QString::fromStdString(srv->base_url()));
  before = log_lines().size();
  click("测试连通");
  EXPECT_TRUE(log_lines().mid(before).contains("连通测试失败：网络等待超时：5 秒内未完成"))
      << log_lines().join("\n").toStdString();
}

TEST_F(KeySiteTest, PresetsBaseUrlAndSummary) {
  write_settings({{"base_url", DEFAULT_BASE_URL.toStdString() + "/"},
                  {"base_url_preset", "国际站（高级）"},
                  {"show_advanced", true}});
  make_app();
  EXPECT_EQ(text_of("cb_base_preset"), "中国站（推荐）") << "the preset follows the URL at start";
  EXPECT_EQ(text_of("lbl_site_summary"),
            "当前站点：中国站（推荐）。图片编辑已替你固定推荐方案，直接填内容即可。");

  // Choosing the preset the entry already holds: exact text, summary, log, no probe.
  type("ent_key", kTestKey);
  choose("cb_base_preset", "中国站（推荐）");
  EXPECT_EQ(text_of("ent_base_url"), DEFAULT_BASE_URL);
  EXPECT_EQ(log_lines(), QStringList{"已切换站点预设：中国站（推荐）"});

  // "自定义" changes nothing.
  choose("cb_base_preset", "自定义");
  EXPECT_EQ(text_of("cb_base_preset"), "自定义");
  EXPECT_EQ(text_of("ent_base_url"), DEFAULT_BASE_URL);
  EXPECT_EQ(log_lines().size(), 1);

  // A typed local URL: leaving the entry re-syncs the preset and asks for a probe.
  models_answer(200, kTwoModels);
  type("ent_base_url", QString::fromStdString(srv->origin()));
  focus(child<QWidget>("ent_outdir"));
  EXPECT_EQ(text_of("cb_base_preset"), "自定义");
  EXPECT_EQ(log_lines()
                .filter("开始检查当前站点可用模型（Base URL 变更）：" +
                        QString::fromStdString(srv->base_url()))
                .size(),
            1);
  ASSERT_TRUE(wait_for([&] { return !lines_with("可用模型检查完成").isEmpty(); }, 5000));
  // Leaving the entry again for the same site: no probe.
  const int before = static_cast<int>(log_lines().size());
  focus(child<QWidget>("ent_base_url"));
  focus(child<QWidget>("ent_outdir"));
  EXPECT_EQ(log_lines().size(), before);

  // Switching to the international site: a probe with "站点切换" (it fails here, offline).
  choose("cb_base_preset", "国际站（高级）");
  EXPECT_EQ(text_of("ent_base_url"), INTL_BASE_URL);
  EXPECT_EQ(lines_with("已切换站点预设：国际站（高级）").size(), 1);
  EXPECT_EQ(lines_with("开始检查当前站点可用模型（站点切换）").size(), 1);
  EXPECT_TRUE(text_of("lbl_site_summary").startsWith("当前站点：国际站（高级）。"));
}

TEST_F(KeySiteTest, AdvancedPanel) {
  write_settings({{"show_advanced", true}, {"mode", "图片生成"}});
  make_app();
  auto* panel = child<QGroupBox>("advanced_card");
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->title(), "高级设置（低频）");
  EXPECT_TRUE(log_lines().isEmpty()) << "the first placement logs nothing";
  click("高级设置");
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(log_lines().last(), "已收起高级设置");
  click("高级设置");
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(log_lines().last(), "已展开高级设置");
  // The panel's state is saved with the next run.
  type("ent_key", kTestKey);
  click("高级设置");
  press_start();
  EXPECT_EQ(load_settings()["show_advanced"], false);
}

// A key with an inner space or other hidden character is neither saved nor sent.
TEST_F(KeySiteTest, AKeyWithHiddenCharactersIsNeitherSavedNorSent) {
  write_settings({{"show_advanced", true}});
  models_answer(200, kTwoModels);
  make_app();
  type("ent_key", kTestKey + " X-Injected: yes");
  click("保存/更新 Key");
  ASSERT_FALSE(dialogs->boxes.empty());
  EXPECT_EQ(dialogs->boxes.back().title, "错误");
  EXPECT_EQ(dialogs->boxes.back().text, "Key 含有不可见字符，请重新粘贴");
  EXPECT_EQ(store->writes, 0);
  const size_t before = dialogs->boxes.size();
  click("测试连通");
  ASSERT_EQ(dialogs->boxes.size(), before + 1);
  EXPECT_EQ(dialogs->boxes.back().text, "Key 含有不可见字符，请重新粘贴");
  press_start();
  ASSERT_EQ(dialogs->boxes.size(), before + 2);
  EXPECT_EQ(dialogs->boxes.back().text, "Key 含有不可见字符，请重新粘贴");
  QTest::qWait(1000);  // the start-up probe's moment
  for (const auto& r : srv->requests())
    EXPECT_EQ(r.header("Authorization").find("X-Injected"), std::string::npos) << r.path;
  EXPECT_TRUE(srv->requests_to("/api/v3/images/generations").empty());
}
