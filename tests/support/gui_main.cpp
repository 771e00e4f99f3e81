// Test main for window tests: one QApplication on the offscreen platform,
// with a desktop-sized screen (the platform's own is 800 x 600).
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>

#include "client/http_session.h"

int main(int argc, char** argv) {
  lumitrel::init_network();
  QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") {
    const QString config =
        QDir::temp().filePath(QStringLiteral("lumitrel-offscreen-%1.json").arg(::getpid()));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      file.write(R"({"screens":[{"name":"desk","x":0,"y":0,"width":1920,"height":1080,)"
                 R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
      file.close();
      platform = "offscreen:configfile=" + config.toUtf8();
    } else {
      platform = "offscreen";
    }
  }
  qputenv("QT_QPA_PLATFORM", platform);
  int rc = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  QFile::remove(
      QDir::temp().filePath(QStringLiteral("lumitrel-offscreen-%1.json").arg(::getpid())));
  return rc;
}
