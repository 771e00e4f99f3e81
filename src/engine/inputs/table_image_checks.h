// The local images a task table names, checked as a run's sources are,
// on a small kept pool of threads while the table's rows are read.
#pragma once

#include <QString>
#include <QThreadPool>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/inputs/local_image.h"
#include "engine/inputs/task_table.h"

namespace lumitrel {

// A local image named by a row, not yet checked.
LocalImageCheck local_check_of(const QString& token);
// Checked as a run's sources are (a refused one may yet be a folder).
void check_local(LocalImageCheck& c);
// The threads that check a table's local images.
QThreadPool& image_check_pool();

// The local images of a table's rows, checked on the pool's threads while
// the rows are read: a table of photos spends its time in the kernel opening
// files, which one core does no faster than it can enter and leave it.
class LocalImageChecks {
 public:
  LocalImageChecks() { filling_.reserve(kBatch); }
  LocalImageChecks(const LocalImageChecks&) = delete;
  LocalImageChecks& operator=(const LocalImageChecks&) = delete;
  ~LocalImageChecks() {
    {
      std::lock_guard lock(m_);
      abandoned_ = done_ = true;
    }
    wait_for_workers();
  }

  void add(const TableRow& row) {
    for (const QString& token : row.images) {
      if (!looks_like_local_path(token)) continue;
      filling_.push_back(local_check_of(token));
      if (filling_.size() == kBatch) publish();
    }
  }

  // Every check, in the order they were added.
  std::vector<std::vector<LocalImageCheck>> finish() {
    publish();
    {
      std::lock_guard lock(m_);
      done_ = true;
    }
    ready_.notify_all();
    run();  // this thread takes its share, and what no worker took
    wait_for_workers();
    std::vector<Batch> all;
    all.reserve(batches_.size());
    for (const auto& b : batches_) all.push_back(std::move(*b));
    return all;
  }

 private:
  static constexpr size_t kBatch = 256;
  using Batch = std::vector<LocalImageCheck>;

  void publish() {
    if (filling_.empty()) return;
    bool first_full = false;
    {
      std::lock_guard lock(m_);
      batches_.push_back(std::make_unique<Batch>(std::move(filling_)));
      first_full = batches_.size() == 1 && batches_.front()->size() == kBatch;
    }
    filling_.clear();
    filling_.reserve(kBatch);
    ready_.notify_one();
    // Workers join with the first full batch: a table of a few rows is checked in place.
    if (!first_full) return;
    QThreadPool& pool = image_check_pool();
    for (int t = 0; t < pool.maxThreadCount(); ++t) {
      {
        std::lock_guard lock(m_);
        ++workers_;
      }
      pool.start([this] {
        run();
        std::lock_guard lock(m_);
        if (--workers_ == 0) idle_.notify_all();
      });
    }
  }

  // Takes batches until none is left and no more will come.
  void run() {
    for (;;) {
      Batch* batch = nullptr;
      {
        std::unique_lock lock(m_);
        ready_.wait(lock, [&] { return abandoned_ || next_ < batches_.size() || done_; });
        if (abandoned_ || next_ == batches_.size()) return;
        batch = batches_[next_++].get();
      }
      for (LocalImageCheck& c : *batch) check_local(c);
    }
  }

  void wait_for_workers() {
    ready_.notify_all();
    std::unique_lock lock(m_);
    idle_.wait(lock, [&] { return workers_ == 0; });
  }

  Batch filling_;
  std::mutex m_;
  std::condition_variable ready_, idle_;
  std::vector<std::unique_ptr<Batch>> batches_;  // each filled once, then checked by one thread
  size_t next_ = 0;                              // the first batch no thread has taken
  bool done_ = false, abandoned_ = false;
  int workers_ = 0;  // pool tasks not yet returned
};

}  // namespace lumitrel
