// An engine host made of plain recording objects: what the window would show
// lands in lists that tests read after draining the UI task queue.
#pragma once

#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "client/ark_error.h"
#include "engine/form/form.h"
#include "engine/form/run_limits.h"
#include "engine/run/attempt_runner.h"
#include "engine/run/engine_host.h"
#include "engine/run/rate_gate.h"
#include "engine/run/results_history.h"
#include "engine/run/run_engine.h"
#include "engine/run/run_plan.h"
#include "engine/run/ui_queue.h"

namespace lumitrel::test {

struct Box {
  BoxKind kind;
  QString title, text;
};

class RecordingHost : public EngineHost {
 public:
  explicit RecordingHost(Form& /*form*/) {}

  QString key = QStringLiteral("ark-test-key-0123456789");
  std::function<std::vector<Job>()> jobs;
  std::function<void()> save;  // throws to refuse
  int saves = 0;

  std::vector<Box> boxes;
  QStringList log, statuses, images, videos;
  std::vector<std::pair<qint64, qint64>> progress;

  QString effectiveKey() override { return key; }
  std::vector<Job> collectJobs(QStringList&) override { return jobs ? jobs() : std::vector<Job>{}; }
  void saveSettings() override {
    if (save) save();
    ++saves;
  }
  RunState state = RunState::Ready;
  void runStateChanged(RunState s) override {
    state = s;
    statuses << run_state_text(s);
  }
  // The status line as the window shows it.
  QString status() const { return run_state_text(state); }
  void appendLog(const QString& line) override { log << line; }
  // Nothing: no one to ask, as in lumitrel-batch.
  std::optional<bool> answer;
  QStringList questions;
  std::optional<bool> ask(const QString&, const QString& text) override {
    questions << text;
    return answer;
  }
  // A run command's answer, kept as the window would show it: a refusal as a box.
  RunStart told(RunStart start) {
    if (!start.started && !start.text.isEmpty())
      boxes.push_back({start.kind, start.title, start.text});
    return start;
  }
  void setProgress(qint64 done, qint64 total) override { progress.emplace_back(done, total); }
  void showImage(const QString& path) override { images << path; }
  void showVideoPreview(const QString& path) override { videos << path; }
  std::vector<Json> summaries;
  void runFinished(const RunSummary& summary) override {
    summaries.push_back(summary_event(summary));
  }

  QString progress_text() const {
    if (progress.empty()) return QString();
    return QStringLiteral("%1 / %2")
        .arg(progress.back().first)
        .arg(std::max<qint64>(1, progress.back().second));
  }
};

// Plays the UI thread until the worker has ended and every posted task ran.
inline void finish_run(RunEngine& engine, UiQueue& queue) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (engine.running() && std::chrono::steady_clock::now() < deadline) {
    queue.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  queue.drain();
}

}  // namespace lumitrel::test
