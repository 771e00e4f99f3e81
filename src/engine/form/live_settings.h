// The form's values an attempt reads when it begins, and what follows from
// them for a model: the form may change between attempts of a run.
#pragma once

#include <QString>

#include "engine/form/form.h"

namespace lumitrel {

// The values an attempt reads from the form when it begins (the user may
// change them between attempts), and nothing else of it.
struct LiveSettings {
  explicit LiveSettings(const Form& f);
  const FormValue& wm;
  const FormValue &edit_neg, &edit_size, &edit_strength, &edit_extra_json;
  const FormValue &img_neg, &img_size, &img_gs, &img_group, &img_max_images, &img_extra_json;
  const FormValue &video_ratio, &video_res, &video_duration, &video_audio, &video_poll_sec,
      &video_timeout_min, &video_extra_json;
  const FormValue &video_flex, &video_flex_hours, &cancel_queued, &write_metadata;
  const FormValue &img_output_format, &img_transparent, &img_optimize, &img_web_search;
  const FormValue &video_ref_videos, &video_ref_audios, &video_task_type, &video_draft,
      &video_priority;
  const FormValue& video_no_audio;
};

// The offline tier's expiry in seconds when the form asks for that tier, else 0.
qint64 flex_expires_after(const LiveSettings& live);

// The most images a group request asks for, or 0 for a single image.
int group_size(const QString& model, const LiveSettings& live);
// Whether a video attempt asks for sound.
bool audio_wanted(const QString& model, const LiveSettings& live);
}  // namespace lumitrel
