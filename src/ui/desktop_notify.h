// A notification on the desktop, through the freedesktop notification
// service on the session bus (what GNOME, KDE, Xfce and the rest answer).
#pragma once

#include <QString>

namespace lumitrel {

// Sent without waiting for an answer: a slow or hung notification daemon
// never holds the window. False when no session bus or no daemon is there.
bool sendDesktopNotification(const QString& title, const QString& text);

}  // namespace lumitrel
