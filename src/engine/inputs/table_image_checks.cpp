#include "engine/inputs/table_image_checks.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include "client/ark_error.h"
#include "engine/inputs/local_image.h"

namespace lumitrel {

namespace {

// A refused image may yet be a folder (of images, perhaps).
void settle(LocalImageCheck& c, QString refusal) {
  c.refusal = std::move(refusal);
  if (!c.refusal.isEmpty()) c.folder = QFileInfo(c.path).isDir();
}

}  // namespace

LocalImageCheck local_check_of(const QString& token) {
  LocalImageCheck c;
  c.token = token;
  try {
    c.path = local_path_of(token);
  } catch (const std::exception& e) {
    c.refusal = error_message(e);
  }
  return c;
}

void check_local(LocalImageCheck& c) {
  if (!c.refusal.isEmpty()) return;
  try {
    check_local_image(c.path);
  } catch (const std::exception& e) {
    settle(c, error_message(e));
  }
}

// The threads that check a table's local images: a few, kept between
// tables, so that a start does not pay for new threads.
QThreadPool& image_check_pool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;  // left to the process's end: a worker may still be parked in it
    p->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 8));
    p->setExpiryTimeout(30000);
    return p;
  }();
  return *pool;
}

}  // namespace lumitrel
