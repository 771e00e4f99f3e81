// Test main for the tests without a window: the transfer library starts once,
// before any test or thread uses it, as it does in the programs.
#include <gtest/gtest.h>
#include <QtGlobal>

#include "client/http_session.h"

int main(int argc, char** argv) {
  // The tests read the programs' own wording, whatever the desktop's language.
  qputenv("LANGUAGE", "zh_CN");
  lumitrel::init_network();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
