// What the run engine needs from its host, and what it tells it, and nothing
// more. The window, lumitrel-batch, the benchmarks and the tests implement
// both halves.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/form/job.h"
#include "engine/records/journal.h"
#include "engine/run/run_state.h"

namespace lumitrel {

enum class BoxKind { Info, Warning, Error };

// What the engine asks of its host. Called on the thread that runs a
// command, unless said otherwise.
class EngineInputs {
 public:
  virtual ~EngineInputs() = default;

  virtual QString effectiveKey() = 0;
  // Throws ArkError; what the user should know of the intake (sources
  // skipped) goes into `notes`, to be logged. Called on any thread: a long
  // list is collected off the UI thread, and only reads the form.
  virtual std::vector<Job> collectJobs(QStringList& notes) = 0;
  virtual void saveSettings() = 0;  // throws ArkError
  // UI thread: the settings as saveSettings would write them now, as a call
  // for any thread (a long prompt list takes a while to write).
  virtual std::function<void()> settingsSaver() {
    return [this] { saveSettings(); };
  }
  // A question with 是 and 否: true to go on. Nothing when no one can be
  // asked (lumitrel-batch): the run then does not start.
  virtual std::optional<bool> ask(const QString& /*title*/, const QString& /*text*/) {
    return std::nullopt;
  }
  // Dated ids the site lists in place of catalogue ids (site form, lower
  // case -> listed id), as the last model probe of `base_url` found them.
  virtual std::map<QString, QString> modelStandIns(const QString& /*base_url*/) { return {}; }
  // Site forms (lower case) of catalogue models that the same check found
  // missing from the site's list (`catalogue_unlisted`); asked right after
  // modelStandIns.
  virtual QStringList modelsUnlisted(const QString& /*base_url*/) { return {}; }
};

// What the engine reports, always through the Post it was given (the
// window's UI thread, or lumitrel-batch's lock).
class RunEvents {
 public:
  virtual ~RunEvents() = default;

  virtual void appendLog(const QString& line) = 0;
  virtual void setProgress(qint64 done, qint64 total) = 0;
  // Progress with the estimated seconds left (several attempts in flight).
  virtual void setProgressWithTimeLeft(qint64 done, qint64 total, qint64 /*seconds_left*/) {
    setProgress(done, total);
  }
  // How many attempts are waiting out a rate limit now (0: none).
  virtual void setRateLimitWaits(qint64 /*attempts*/) {}
  virtual void runStateChanged(RunState /*state*/) {}
  // Where an attempt in flight stands ("请求中", "排队中", "生成中", "下载中"),
  // posted as it moves; its end comes as attemptFinished.
  virtual void attemptStage(int /*job*/, qint64 /*rep*/, const QString& /*stage*/) {}
  // Every finished attempt, as the journal records it (the key not yet masked).
  virtual void attemptFinished(const AttemptRecord& /*record*/) {}
  // A run's end: its counts, usage and estimated cost (the run's log says the same).
  virtual void runFinished(const RunSummary& /*summary*/) {}
  // A run that began but was refused before anything was sent (a reference
  // clip the model would refuse, measured off the window's thread).
  virtual void runRefused(const QString& /*why*/) {}
  // A shot's takes are done and the story waits for the user to pick one
  // (`files`: take 1, 2, …; empty where a take failed).
  virtual void storyAwaitsPick(const QString& /*story*/, int /*shot*/,
                               const QStringList& /*files*/) {}
  // A story's shots joined into one video (`line`: the journal's story line).
  virtual void storyJoined(const Json& /*line*/) {}
  virtual void showImage(const QString& path) = 0;
  virtual void showVideoPreview(const QString& path) = 0;
};

class EngineHost : public EngineInputs, public RunEvents {};

}  // namespace lumitrel
