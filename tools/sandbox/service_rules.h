// What the stand-in service accepts of each model, kept apart from the
// program's own tables on purpose: written from the service's documented
// limits, so that a test against the sandbox can catch a wrong rule in the
// program instead of agreeing with it.
#pragma once

#include <string>
#include <vector>

namespace sandbox {

struct ServiceModel {
  std::string family;  // lower case, without vendor prefix or date
  bool video = false;
  // Images: preset words (any case), custom WxH bounds.
  std::vector<std::string> presets;
  bool custom_size = false;
  long long min_pixels = 0, max_pixels = 0;  // 0: no pixel rule
  int min_side = 0, max_side = 0;            // 0: no side rule
  int max_aspect = 0;                        // 0: no aspect rule
  std::vector<std::string> withdrawn;        // WxH sizes in range that the service has withdrawn
  bool group = false;
  int image_references = 0;  // the most images in "image"
  bool png = false;          // "output_format": "png" (4.x answer JPEG only and refuse it)
  bool transparent = false;  // "background": "transparent"
  std::vector<std::string> optimize_modes;  // "optimize_prompt_options.mode"
  bool web_search = false;
  // Videos.
  int min_seconds = 0, max_seconds = 0;
  bool auto_duration = false;  // takes -1: the model chooses
  bool audio = false;
  bool last_frame = false;
  int video_references = 0;  // "reference_image" items
  int reference_videos = 0, reference_audios = 0;
  double clip_min_seconds = 0, clips_max_seconds = 0;  // each reference clip; all together
  bool lone_audio = false;  // reference audio with no image or video beside it
  bool drafts = false;
  bool priority = false;
  bool omni = false;  // "omni_reference_task_type"
  // A first-frame, edit or extend task whose ratio is not "adaptive" (or an
  // edit whose duration is not -1) is accepted and fails once it runs.
  bool adaptive_frames = false;
  bool four_k = false;
  bool low_res_only = false;  // 480p and 720p
};

// The ids the stand-in lists on /models (and no others are served).
const std::vector<std::string>& listed_model_ids();

// The ids the subscription plan's endpoint lists and serves (no others).
const std::vector<std::string>& plan_model_ids();

// The rules of an id in any site form, or nullptr for one the table does not know.
const ServiceModel* service_model(const std::string& id);

// The most images a group answer holds, and the most references plus images.
constexpr int kGroupMost = 15;

// Whether a "size" is one the model takes.
bool size_accepted(const ServiceModel& m, const std::string& size);
// Whether a "duration" (as its JSON text), "ratio" or "resolution" is.
bool duration_accepted(const ServiceModel& m, const std::string& duration);
bool ratio_accepted(const std::string& ratio);
bool resolution_accepted(const std::string& resolution);
bool resolution_accepted(const ServiceModel& m, const std::string& resolution);
// "edit", "extend" or "" as the service reads a prompt's words on its own.
std::string task_type_of_words(const std::string& prompt);

}  // namespace sandbox
