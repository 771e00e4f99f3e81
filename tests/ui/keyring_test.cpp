// The real credential store: gnome-keyring on a private D-Bus session, or no
// session bus at all. Run by CTest through with_keyring.sh / without a bus.
#include <QLabel>
#include <QLineEdit>

#include "support/app_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class KeyringTest : public AppFixture {
 protected:
  App::Deps deps() override {
    App::Deps d = AppFixture::deps();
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
    App& a = make_app();
    a.ent_key->setText("  " + kTestKey + "\n");
    click("保存/更新 Key");
    ASSERT_FALSE(dialogs->boxes.empty());
    EXPECT_EQ(dialogs->boxes.back().title, "成功") << dialogs->boxes.back().text;
    app.reset();
  }
  App& again = make_app();
  EXPECT_EQ(again.findChild<QLabel*>("lbl_key_saved")->text(), "已加载保存的 Key");
  EXPECT_EQ(again.ent_key->text().size(), 18);
  EXPECT_EQ(again.ent_key->displayText(), QString(18, u'*'));
  EXPECT_EQ(again._get_effective_key(), kTestKey);
  KeychainStore store;
  EXPECT_EQ(store.read(APP_VENDOR, APP_KEY_NAME), kTestKey);
}

TEST_F(KeyringTest, NoStoreMeansNoKeyAndAClearMessage) {
  KeychainStore probe;
  if (probe.available()) GTEST_SKIP() << "a Secret Service answers on this session";
  write_settings();
  App& a = make_app();
  EXPECT_EQ(a.findChild<QLabel*>("lbl_key_saved")->text(), "未保存 Key");
  a.ent_key->setText(kTestKey);
  click("保存/更新 Key");
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].title, "错误");
  EXPECT_TRUE(dialogs->boxes[0].text.contains("gnome-keyring")) << dialogs->boxes[0].text;
}
