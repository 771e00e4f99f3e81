#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

#include "client/http_session.h"
#include "ui/main_window.h"
#include "ui/translation.h"

namespace {

constexpr int kExitUsage = 2;

const char* kHelp =
    "用法：lumitrel [选项]\n"
    "Lumitrel 的窗口：批量图片编辑、图片生成与视频生成。\n"
    "命令行批量运行请用 lumitrel-batch（lumitrel-batch --help）。\n\n"
    "  -h, --help      显示本帮助\n"
    "  -V, --version   显示版本\n\n"
    "也接受 Qt 的窗口选项（如 -platform、-style）。\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before any display is opened: these work on a server, over ssh, in a package check.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::printf("lumitrel %s\n", LUMITREL_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  // The transfer library starts once, before any thread can use it.
  lumitrel::init_network();
  QApplication application(argc, argv);
  // Qt took its own options out of the arguments; anything left is unknown.
  const QStringList rest = QCoreApplication::arguments().mid(1);
  if (!rest.isEmpty()) {
    std::fprintf(stderr, "lumitrel：未知选项或参数：%s（--help 查看全部选项）\n",
                 qPrintable(rest.first()));
    return kExitUsage;
  }
  lumitrel::installQtChinese(application);
  // The default output folder; the window works without it if it cannot be made.
  QDir().mkpath(QStringLiteral("./output"));
  lumitrel::MainWindow window;
  window.show();
  return QApplication::exec();
}
