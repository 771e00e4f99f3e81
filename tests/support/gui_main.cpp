// Test main for window tests: one QApplication on the offscreen platform,
// with a desktop-sized screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "client/http_session.h"
#include "ui/headless_services.h"

int main(int argc, char** argv) {
  // The tests read the programs' own wording, whatever the desktop's language.
  qputenv("LANGUAGE", "zh_CN");
  lumitrel::init_network();
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  QTemporaryDir screen;  // holds the screen's description while the tests run
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", lumitrel::offscreenDesktopPlatform(screen.path()));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
