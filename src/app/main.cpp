#include <QApplication>
#include <QDir>

#include "ui/app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The default output folder; the window works without it if it cannot be made.
  QDir().mkpath(QStringLiteral("./output"));
  lumitrel::App window;
  window.show();
  return QApplication::exec();
}
