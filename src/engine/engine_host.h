// What the run engine needs from the window, and nothing more. The main
// window implements it; tests implement it with plain recording objects.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/job.h"

namespace lumitrel {

enum class BoxKind { Info, Warning, Error };

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // Called on the UI thread at the start of a run.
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
  virtual void showBox(BoxKind kind, const QString& title, const QString& text) = 0;
  // A question with 是 and 否: true to go on. Nothing when no one can be
  // asked (lumitrel-batch): the run then does not start.
  virtual std::optional<bool> ask(const QString& /*title*/, const QString& /*text*/) {
    return std::nullopt;
  }
  // Dated ids the site lists in place of catalogue ids (site form, lower
  // case -> listed id), as the last model probe of `base_url` found them.
  virtual std::map<QString, QString> modelStandIns(const QString& /*base_url*/) { return {}; }

  // UI thread only; the worker reaches them through posted tasks.
  virtual void appendLog(const QString& line) = 0;
  virtual void setProgress(qint64 done, qint64 total) = 0;
  // Progress with the estimated seconds left (several attempts in flight).
  virtual void setProgressWithTimeLeft(qint64 done, qint64 total, qint64 /*seconds_left*/) {
    setProgress(done, total);
  }
  // How many attempts are waiting out a rate limit now (0: none).
  virtual void setRateLimitWaits(qint64 /*attempts*/) {}
  // Every finished attempt, as its journal line (the key masked).
  virtual void attemptFinished(const Json& /*line*/) {}
  // A run's end: its counts, usage and estimated cost (the run's log says the same).
  virtual void runFinished(const Json& /*summary*/) {}
  virtual void showImage(const QString& path) = 0;
  virtual void showVideoPreview(const QString& path) = 0;
};

}  // namespace lumitrel
