#include "ui/app.h"

#include "catalogue/catalogue.h"

namespace lumitrel {

App::App() {
  setWindowTitle(APP_TITLE);
  resize(1040, 860);
  setMinimumSize(1040, 800);
}

}  // namespace lumitrel
