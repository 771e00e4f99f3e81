// What each model of the service accepts: output sizes, group answers and
// reference images for the image models; durations, ratios, resolutions,
// audio and a last frame for the video models. The window lists these
// choices, the engine checks a run against them before anything is sent, and
// the sandbox refuses what the service refuses. A model id the table does not
// know (a custom endpoint "ep-…", a future id) is sent as typed, unchecked.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace lumitrel {

struct ImageRules {
  QStringList presets;  // words the service takes as they are ("2K", "adaptive"), any case
  QStringList typical;  // WxH sizes offered besides the presets
  QString default_size;
  bool custom = true;     // takes a typed WxH at all
  qint64 min_pixels = 0;  // custom WxH: width × height within these (0: no rule)
  qint64 max_pixels = 0;
  int min_side = 0;  // custom WxH: each side within these (0: no rule)
  int max_side = 0;
  int max_aspect = 0;          // custom WxH: the longer side at most this many times the shorter
  QStringList unavailable;     // WxH sizes the service has withdrawn for now, though in range
  bool group = false;          // "sequential_image_generation"
  int max_group = 0;           // the most images a group may ask for
  int max_references = 0;      // reference images in "image"
  QStringList output_formats;  // "jpeg", "png"; empty: JPEG only, not asked
  bool transparent = false;    // "background": "transparent" (PNG only)
  QStringList optimize_modes;  // "optimize_prompt_options.mode" values it takes
  bool web_search = false;     // the "web_search" tool
};

// Every ratio and resolution the video service knows, in the order offered.
// "4k" is offered only by the models that name it.
extern const QStringList VIDEO_RATIOS;
extern const QStringList VIDEO_RESOLUTIONS;

struct VideoRules {
  int min_duration = 0, max_duration = 0;  // whole seconds
  QStringList ratios;                      // in the order a text-to-video run offers them
  QStringList resolutions;
  bool audio = false;                // "generate_audio"
  bool last_frame = false;           // a "last_frame" image beside the first
  int max_references = 0;            // "reference_image" items
  int max_ref_videos = 0;            // "reference_video" items
  int max_ref_audios = 0;            // "reference_audio" items
  double ref_each_min_seconds = 0;   // each reference clip at least this long (0: no rule)
  double ref_total_max_seconds = 0;  // reference videos and audio together (0: no rule)
  bool audio_alone = false;          // reference audio without an image or video beside it
  bool draft = false;                // "draft": a cheap 480p draft, finished later
  bool priority = false;             // "priority" 0–9
  QStringList task_types;            // "omni_reference_task_type" values beyond "auto"
  // The service keeps a first frame's aspect, an edit's ratio and length and
  // an extend's ratio: a first-frame, edit or extend task needs "adaptive"
  // (and an edit duration -1), or it fails once it runs.
  bool adaptive_frames = false;
};

struct ModelRules {
  QString name;  // the family as messages name it: "seedream-5-0-lite"
  QString mode;  // MODE_EDIT, MODE_IMAGE or MODE_VIDEO
  // When the service stops serving it: a date ("2026-04-27"), "retiring"
  // (announced, no date), or empty; and the id that takes its place.
  QString retired;
  QString successor;
  bool edits = false;  // an image model that also edits, the source sent as a reference image
  ImageRules image;
  VideoRules video;
};

// The rules of a model id in any site form ("doubao-…", "dreamina-…", any
// date), or nullptr for an id the model table does not know.
const ModelRules* model_rules(const QString& model);

// The most images one group request may ask for.
inline constexpr int kMaxGroupImages = 15;

// "尺寸 1K" → "1K": preset words match in any case.
bool is_size_preset(const ImageRules& rules, const QString& size);

// Sizes the size box offers for a model: its presets, then typical sizes.
QStringList size_choices(const ModelRules& rules);
// Empty when `size` is one the model takes, else why not:
// "尺寸 800x600 不适用于 seedream-4-5（需 3686400–16777216 像素）".
QString size_refusal(const ModelRules& rules, const QString& size);
// The size the model takes for `preferred`: `preferred` when accepted, else the default.
QString fitted_size(const ModelRules& rules, const QString& preferred);

QStringList duration_choices(const ModelRules& rules);
// Ratios in the order of the input: "adaptive" first for image-to-video.
QStringList ratio_choices(const ModelRules& rules, bool image_to_video);
QString duration_refusal(const ModelRules& rules, const QString& duration);
QString ratio_refusal(const ModelRules& rules, const QString& ratio);
QString resolution_refusal(const ModelRules& rules, const QString& resolution);

// "尺寸 1024x1024 不适用于 seedream-5-0-lite，已改为 2K": a stored choice the
// model refuses and the value that takes its place.
QString replaced_choice_line(const QString& what, const QString& old_value, const ModelRules& rules,
                             const QString& new_value);

// The word of a model announced to go without a date.
inline const QString kRetiring = QStringLiteral("retiring");
// How a model warns ahead of its date.
inline constexpr int kRetirementWarningDays = 60;

// A family as people write it: "seedance-1-0-lite-t2v" -> "Seedance 1.0 lite".
QString model_display_name(const ModelRules& rules);
// "Seedance 1.0 lite 已于 2026-04-27 下线，请改用 …" for a model past its
// date on `today`, else empty.
QString retired_refusal(const ModelRules& rules, const QDate& today);
// A warning for a model marked retiring or within kRetirementWarningDays of
// its date, else empty.
QString retirement_warning(const ModelRules& rules, const QDate& today);
// The site's list lacks the model and everything standing in for it: when
// the table names a successor, why the run cannot go on, else empty.
QString unlisted_model_refusal(const ModelRules& rules, const QString& model);

}  // namespace lumitrel

namespace lumitrel {

// Roles of reference clips in a video request.
inline const QString kRoleReferenceVideo = QStringLiteral("reference_video");
inline const QString kRoleReferenceAudio = QStringLiteral("reference_audio");

// The newer options of an image request.
struct ImageOptions {
  QString output_format;  // "", "png" or "jpeg"
  bool transparent = false;
  QString optimize_mode;  // "", "standard" or "fast"
  bool web_search = false;
};
// Why `model` (rules may be null: a model the table does not know, whose
// values are only held to their words) cannot take `o`, or empty.
QString image_options_refusal(const ModelRules* rules, const QString& model, const ImageOptions& o);

// What a video request sends besides its text and choices.
struct VideoMedia {
  bool frames = false;  // a first (or last) frame image
  int reference_images = 0;
  int videos = 0, audios = 0;  // reference clips
  QString task_type;           // "", "reference", "edit", "extend"
  bool draft = false;
  bool from_draft = false;
  QString priority;  // as typed; empty: none
};
QString video_media_refusal(const ModelRules* rules, const QString& model, const VideoMedia& m);
// The seconds of a request's reference clips (measured; < 0: not known)
// held against the model's limits and the task type's source length.
QString clip_seconds_refusal(const ModelRules& rules, const std::vector<double>& video_seconds,
                             const std::vector<double>& audio_seconds, const QString& task_type);

// What a video request sends of its ratio, duration and task type once the
// service's rules for the kind of task are applied, and a log line for each
// choice replaced.
struct VideoSendInput {
  bool frames = false;      // a first (and perhaps last) frame
  bool references = false;  // reference images, videos or audio
  QString task_type, ratio, duration;
};
struct VideoSend {
  QString task_type, ratio, duration;
  QStringList lines;
};
VideoSend video_send(const ModelRules* rules, const VideoSendInput& in);
// Why a prompt whose words ask for an edit or an extension ("换成", "延长",
// "replace" …) cannot go with `task_type` as sent (empty: none sent), or
// empty. The service reads such words as the task they name and fails it.
QString task_type_words_refusal(const ModelRules* rules, const QString& prompt,
                                const QString& task_type);

}  // namespace lumitrel
