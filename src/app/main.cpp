#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <optional>

#include "catalogue/language.h"
#include "catalogue/tx.h"
#include "client/http_session.h"
#include "settings/settings.h"
#include "ui/main_window.h"

namespace {

constexpr int kExitUsage = 2;

const char* const kHelp = QT_TRID_NOOP(
    "用法：lumitrel [选项]\n"
    "Lumitrel 的窗口：批量图片编辑、图片生成与视频生成。\n"
    "命令行批量运行请用 lumitrel-batch（lumitrel-batch --help）。\n\n"
    "  -h, --help      显示本帮助\n"
    "  -V, --version   显示版本\n"
    "  --lang 语言     界面语言：zh、en 或 auto（跟随系统；默认取设置中的“界面语言”）\n\n"
    "也接受 Qt 的窗口选项（如 -platform、-style）。\n");

// --lang, else the settings file's "界面语言", else the desktop's.
QString window_language(const QStringList& args, QString* refused) {
  std::optional<QString> wanted;
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == u"--lang" && i + 1 < args.size()) wanted = args[i + 1];
    if (args[i].startsWith(u"--lang=")) wanted = args[i].mid(7);
    if (wanted && !lumitrel::is_language_word(*wanted)) {
      *refused = *wanted;
      break;
    }
  }
  return lumitrel::language_for(wanted ? *wanted
                                       : lumitrel::settings_language(lumitrel::settings_path()));
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any display is opened: these work on a server, over ssh, in a package check.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::printf("lumitrel %s\n", LUMITREL_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      QCoreApplication texts(argc, argv);
      QString refused;
      lumitrel::install_language(texts, window_language(QCoreApplication::arguments(), &refused));
      std::fputs(lumitrel::tx(kHelp).toUtf8().constData(), stdout);
      return 0;
    }
  }
  // The transfer library starts once, before any thread can use it.
  lumitrel::init_network();
  QApplication application(argc, argv);
  QString refused;
  const QString language = window_language(QCoreApplication::arguments(), &refused);
  lumitrel::install_language(application, language);
  // Qt took its own options out of the arguments; anything left is unknown.
  QStringList rest = QCoreApplication::arguments().mid(1);
  for (qsizetype i = 0; i < rest.size();) {
    if (rest[i] == u"--lang" && i + 1 < rest.size() && refused.isEmpty())
      rest.remove(i, 2);
    else if (rest[i].startsWith(u"--lang=") && refused.isEmpty())
      rest.remove(i);
    else
      ++i;
  }
  if (!refused.isEmpty()) {
    std::fprintf(
        stderr, "%s\n",
        qPrintable(lumitrel::tx("lumitrel：--lang 只接受 zh、en 或 auto：%1").arg(refused)));
    return kExitUsage;
  }
  if (!rest.isEmpty()) {
    std::fprintf(
        stderr, "%s\n",
        qPrintable(
            lumitrel::tx("lumitrel：未知选项或参数：%1（--help 查看全部选项）").arg(rest.first())));
    return kExitUsage;
  }
  // The default output folder; the window works without it if it cannot be made.
  QDir().mkpath(QStringLiteral("./output"));
  lumitrel::MainWindow window;
  window.show();
  return QApplication::exec();
}
