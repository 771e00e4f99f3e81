// Test main for the window under a real X server: starts Xvfb on a free
// display, runs the window on Qt's xcb platform there, and ends the server.
// Input comes from XTest (xdotool), as a user's mouse and keyboard would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstring>
#include <string>

#include "client/http_session.h"

namespace {

// Starts Xvfb with `screen` ("1366x768x24"); its display number, or -1.
int start_xvfb(const char* screen, pid_t& pid) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  return number.empty() ? -1 : std::stoi(number);
}

}  // namespace

int main(int argc, char** argv) {
  // The tests read the programs' own wording, whatever the desktop's language.
  qputenv("LANGUAGE", "zh_CN");
  lumitrel::init_network();
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::strncmp(argv[i], "--gtest_list", 12) == 0;
  pid_t xvfb = 0, wm = 0;
  if (!listing) {
    const char* screen = std::getenv("LUMITREL_TEST_SCREEN");
    const int display = start_xvfb(screen ? screen : "1366x768x24", xvfb);
    if (display < 0) {
      std::fprintf(stderr, "Xvfb did not start\n");
      return 1;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    // A window manager, as on a desktop: it places, focuses and decorates.
    wm = ::fork();
    if (wm == 0) {
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::usleep(500 * 1000);
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  int rc = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    rc = RUN_ALL_TESTS();
  }
  if (wm > 0) {
    ::kill(wm, SIGTERM);
    ::waitpid(wm, nullptr, 0);
  }
  if (xvfb > 0) {
    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
  }
  return rc;
}
