#include "ui/background_work.h"

namespace lumitrel {

QThreadPool& windowPool() {
  // Enough that a probe waiting on the network never holds up a decode.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;  // left to the process's end, as Qt's own global pool is
    p->setMaxThreadCount(12);
    p->setExpiryTimeout(60000);
    return p;
  }();
  return *pool;
}

}  // namespace lumitrel
