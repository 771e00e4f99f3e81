// The real credential store: gnome-keyring on a private D-Bus session, or no
// session bus at all. Run by CTest through with_keyring.sh / without a bus.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "support/app_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class KeyringTest : public AppFixture {
 protected:
  WindowDeps deps() override {
    WindowDeps d = AppFixture::deps();
    d.store = nullptr;  // the program's own store
    return d;
  }
};

}  // namespace

TEST_F(KeyringTest, SavedKeyIsLoadedByTheNextWindow) {
  KeychainStore probe;
  if (!probe.available()) GTEST_SKIP() << "no Secret Service on this session";
  write_settings();
  {
    make_app();
    type("ent_key", "  " + kTestKey + " ");
    click("保存/更新 Key");
    EXPECT_TRUE(dialogs->boxes.empty());
    EXPECT_EQ(text_of("lbl_key_saved"), "Key 已保存到系统凭据（下次自动加载，界面不显示明文）");
    app.reset();
  }
  srv->on("GET", "/api/v3/models", ArkStandIn::json(200, R"({"data":[]})"));
  make_app();
  EXPECT_EQ(text_of("lbl_key_saved"), "已加载保存的 Key");
  auto* key = child<QLineEdit>("ent_key");
  EXPECT_EQ(key->text().size(), 18);
  EXPECT_EQ(key->displayText(), QString(18, u'*'));
  // The loaded key is the one the start-up probe sends.
  ASSERT_TRUE(wait_for([&] { return !srv->requests_to("/api/v3/models").empty(); }, 5000));
  EXPECT_EQ(srv->requests_to("/api/v3/models")[0].header("Authorization"),
            "Bearer " + kTestKey.toStdString());
  KeychainStore store;
  EXPECT_EQ(store.read(APP_VENDOR, APP_KEY_NAME), kTestKey);
}

TEST_F(KeyringTest, NoStoreMeansNoKeyAndAClearMessage) {
  KeychainStore probe;
  if (probe.available()) GTEST_SKIP() << "a Secret Service answers on this session";
  write_settings();
  make_app();
  // The store is named, and why it cannot be reached.
  EXPECT_EQ(text_of("lbl_key_saved"),
            "未保存 Key：系统凭据存储不可用（没有 D-Bus 会话总线），Key 无法保存，每次需重新输入");
  type("ent_key", kTestKey);
  click("保存/更新 Key");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "错误");
  EXPECT_TRUE(dialogs->boxes[0].text.contains("gnome-keyring")) << dialogs->boxes[0].text;
  // The typed key still works for this session, and the box says so.
  EXPECT_TRUE(dialogs->boxes[0].text.endsWith("本次仍可使用输入框中的 Key，关闭程序后需重新输入。"))
      << dialogs->boxes[0].text;
}

// The window waits for the store, but nothing of the window runs meanwhile:
// no timer, no queued task, no click can enter a handler half-way through.
TEST_F(KeyringTest, WaitingForTheStoreRunsNothingElse) {
  KeychainStore store;
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  const bool reachable = store.available();
  EXPECT_FALSE(ran) << "a timer ran while the store was asked";
  if (reachable) {
    store.write(APP_VENDOR, QStringLiteral("lumitrel-test-entry"), QStringLiteral("v"));
    EXPECT_EQ(store.read(APP_VENDOR, QStringLiteral("lumitrel-test-entry")), QStringLiteral("v"));
    EXPECT_FALSE(ran) << "a timer ran while the store was asked";
  }
  EXPECT_TRUE(wait_for([&] { return ran; }, 2000));
}
