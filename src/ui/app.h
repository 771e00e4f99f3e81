// The main window of Lumitrel.
#pragma once

#include <QMainWindow>

namespace lumitrel {

class App : public QMainWindow {
 public:
  App();
};

}  // namespace lumitrel
