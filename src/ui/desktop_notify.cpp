#include "ui/desktop_notify.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include "catalogue/catalogue.h"

namespace lumitrel {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
}  // namespace

bool sendDesktopNotification(const QString& title, const QString& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  // Asked of the bus itself, which answers at once.
  if (!bus.interface()->isServiceRegistered(kService).value()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                     kService, QStringLiteral("Notify"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
  call << APP_TITLE << 0u << QStringLiteral("lumitrel") << title << text << QStringList()
       << QVariantMap() << -1;
  return bus.send(call);
}

}  // namespace lumitrel
