#include "engine/form/live_settings.h"

#include <algorithm>

#include "catalogue/model_rules.h"
#include "engine/form/run_limits.h"

namespace lumitrel {

LiveSettings::LiveSettings(const Form& f)
    : wm(f.var_wm),
      edit_neg(f.var_edit_neg),
      edit_size(f.var_edit_size),
      edit_strength(f.var_edit_strength),
      edit_extra_json(f.var_edit_extra_json),
      img_neg(f.var_img_neg),
      img_size(f.var_img_size),
      img_gs(f.var_img_gs),
      img_group(f.var_img_group),
      img_max_images(f.var_img_max_images),
      img_extra_json(f.var_img_extra_json),
      video_ratio(f.var_video_ratio),
      video_res(f.var_video_res),
      video_duration(f.var_video_duration),
      video_audio(f.var_video_audio),
      video_poll_sec(f.var_video_poll_sec),
      video_timeout_min(f.var_video_timeout_min),
      video_extra_json(f.var_video_extra_json),
      video_flex(f.var_video_flex),
      video_flex_hours(f.var_video_flex_hours),
      cancel_queued(f.var_cancel_queued),
      write_metadata(f.var_write_metadata),
      img_output_format(f.var_img_output_format),
      img_transparent(f.var_img_transparent),
      img_optimize(f.var_img_optimize),
      img_web_search(f.var_img_web_search),
      video_ref_videos(f.var_video_ref_videos),
      video_ref_audios(f.var_video_ref_audios),
      video_task_type(f.var_video_task_type),
      video_draft(f.var_video_draft),
      video_priority(f.var_video_priority),
      video_no_audio(f.var_video_no_audio) {}

qint64 flex_expires_after(const LiveSettings& live) {
  if (!live.video_flex.flag()) return 0;
  qint64 hours = kFlexDefaultSeconds / 3600;
  // Unreadable text leaves the preset in place: 172800 / 3600 = 48 hours.
  FormValue::parse_int(live.video_flex_hours.text(), hours);
  // Typed 100 gives 360000, cut to 259200. Typed 0 is raised to 3600, so a requested tier does not
  // return the 0 that means off.
  return std::clamp<qint64>(hours * 3600, kFlexMinSeconds, kFlexMaxSeconds);
}

// A model the table does not know gets what the form asks; a known one only
// when it takes group answers.
int group_size(const QString& model, const LiveSettings& live) {
  if (!live.img_group.flag()) return 0;
  const ModelRules* rules = model_rules(model);
  if (rules && !rules->image.group) return 0;
  qint64 n = 4;
  FormValue::parse_int(live.img_max_images.text(), n);
  // Clamped before the cast, so a huge number cannot wrap in the int. Typed 0 becomes 1, which
  // keeps 0 for "no group".
  return static_cast<int>(std::clamp<qint64>(n, 1, kMaxGroupImages));
}

bool audio_wanted(const QString& model, const LiveSettings& live) {
  if (!live.video_audio.flag()) return false;
  const ModelRules* rules = model_rules(model);
  return !rules || rules->video.audio;
}

}  // namespace lumitrel
