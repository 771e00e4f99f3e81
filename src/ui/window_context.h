// What every part of the main window works with: the form its widgets are
// bound to, the window's log and boxes (as the engine sees them), and the
// desktop's dialogs.
#pragma once

#include "engine/form/form.h"
#include "engine/run/engine_host.h"
#include "ui/dialogs.h"
#include "ui/window_display.h"

namespace lumitrel {

struct WindowContext {
  QWidget* window;  // the top-level window: boxes are its children
  Form& form;
  WindowDisplay& display;
  EngineHost& host;
  Dialogs& dialogs;
};

}  // namespace lumitrel
