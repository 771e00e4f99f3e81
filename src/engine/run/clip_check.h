// Reference clips measured before a video run: each link once, its length
// held to the model's limits, so that a run the service would refuse stops
// before anything is billed.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

#include "engine/form/live_settings.h"
#include "engine/run/run_plan.h"

namespace lumitrel {

struct ClipCheck {
  QString refusal;  // why the run cannot go on; empty: it can
  // Seconds of reference video one attempt sends at most, when every clip was measured.
  std::optional<double> input_video_seconds;
};

// At most this many distinct links are measured; more are left to the service.
inline constexpr int kMaxMeasuredClips = 32;

ClipCheck check_reference_clips(const RunPlan& plan, const LiveSettings& live,
                                const std::atomic<bool>* cancel,
                                const std::function<void(const QString&)>& log);

}  // namespace lumitrel
