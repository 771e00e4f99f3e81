#include <QApplication>
#include <QDir>

#include "client/http_session.h"
#include "ui/main_window.h"
#include "ui/translation.h"

int main(int argc, char** argv) {
  // The transfer library starts once, before any thread can use it.
  lumitrel::init_network();
  QApplication application(argc, argv);
  lumitrel::installQtChinese(application);
  // The default output folder; the window works without it if it cannot be made.
  QDir().mkpath(QStringLiteral("./output"));
  lumitrel::MainWindow window;
  window.show();
  return QApplication::exec();
}
