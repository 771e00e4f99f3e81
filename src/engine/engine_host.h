// What the run engine needs from the window, and nothing more. The main
// window implements it; tests implement it with plain recording objects.
#pragma once

#include <QString>
#include <map>
#include <vector>

#include "catalogue/catalogue.h"
#include "engine/job.h"

namespace lumitrel {

enum class BoxKind { Info, Warning, Error };

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // Called on the UI thread at the start of a run.
  virtual QString _get_effective_key() = 0;
  virtual std::vector<Job> _collect_jobs() = 0;  // throws ArkError
  virtual void _save_cfg() = 0;                  // throws ArkError
  virtual void show_box(BoxKind kind, const QString& title, const QString& text) = 0;
  // Dated ids the site lists in place of catalogue ids (site form, lower
  // case -> listed id), as the last model probe of `base_url` found them.
  virtual std::map<QString, QString> model_stand_ins(const QString& /*base_url*/) { return {}; }

  // UI thread only; the worker reaches them through posted tasks.
  virtual void _append(const QString& line) = 0;
  virtual void _set_progress(qint64 done, qint64 total) = 0;
  // Progress with the estimated seconds left (several attempts in flight).
  virtual void set_progress_with_time_left(qint64 done, qint64 total, qint64 /*seconds_left*/) {
    _set_progress(done, total);
  }
  // Every finished attempt, as its journal line (the key masked).
  virtual void attempt_finished(const Json& /*line*/) {}
  virtual void _show_image(const QString& path) = 0;
  virtual void _show_video_preview(const QString& path) = 0;
};

}  // namespace lumitrel
