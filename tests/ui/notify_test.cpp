// The end of a run told to the desktop, on a private session bus (the test
// runs under dbus-run-session) where the test itself answers as the
// freedesktop notification daemon.
#include <QCheckBox>
#include <QDBusConnection>
#include <QVariantMap>

#include "support/app_fixture.h"

using namespace lumitrel;
using namespace lumitrel::test;

namespace {

class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Note {
    QString app, summary, body;
  };
  std::vector<Note> notes;

 public Q_SLOTS:
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    notes.push_back({app, summary, body});
    return static_cast<uint>(notes.size());
  }
};

class NotifyTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(daemon.isConnected()) << "run under dbus-run-session";
    ASSERT_TRUE(daemon.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(daemon.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                      QDBusConnection::ExportAllSlots));
    dialogs->desktop = true;
  }
  void TearDown() override {
    app.reset();
    daemon.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    AppFixture::TearDown();
  }
  // Another window in front: the main window is not the one looked at.
  void look_elsewhere() {
    other.show();
    other.activateWindow();
    ASSERT_TRUE(wait_for([&] { return other.isActiveWindow() && !app->isActiveWindow(); }, 3000));
  }
  QDBusConnection daemon = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                         QStringLiteral("fake-notifications"));
  FakeNotifications fake;
  QWidget other;
};

}  // namespace

TEST_F(NotifyTest, ARunThatEndsUnseenIsToldToTheDesktopWithItsCounts) {
  write_settings({{"mode", "图片生成"}});
  serve_images();
  make_app();
  type("ent_key", kTestKey);
  type("txt_img_prompt", "一\n二");
  ASSERT_NO_FATAL_FAILURE(look_elsewhere());
  ASSERT_TRUE(run_to_end());
  ASSERT_TRUE(wait_for([&] { return !fake.notes.empty(); }, 5000));
  ASSERT_EQ(fake.notes.size(), 1u);
  EXPECT_EQ(fake.notes[0].app, "Lumitrel");
  EXPECT_EQ(fake.notes[0].summary, "Lumitrel 运行完成");
  EXPECT_EQ(fake.notes[0].body, "成功 2，失败 0");

  // Looked at, the window says it itself.
  app->activateWindow();
  ASSERT_TRUE(wait_for([&] { return app->isActiveWindow(); }, 3000));
  ASSERT_TRUE(run_to_end());
  // Turned off, nothing goes to the desktop.
  click(button_named(QStringLiteral("高级设置")));
  auto* box = child<QCheckBox>(QStringLiteral("chk_notify_done"));
  ASSERT_TRUE(box->isChecked());
  box->click();
  ASSERT_NO_FATAL_FAILURE(look_elsewhere());
  ASSERT_TRUE(run_to_end());
  QTest::qWait(300);
  EXPECT_EQ(fake.notes.size(), 1u);
  EXPECT_EQ(dialogs->notes.size(), 1);
}

#include "notify_test.moc"
