#include "engine/form/setting_table.h"

#include <QtGlobal>
#include "catalogue/tx.h"

#include <cstring>

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"
#include "engine/form/run_limits.h"

namespace lumitrel {

namespace {

using K = SettingKind;

// In file order: new settings go after the existing ones. Built after the
// constants it names (catalogue.h's, included above, are initialised first).
const std::vector<Setting> kTable{
    {.key = "base_url_preset", .kind = K::Special, .member = &Form::var_base_preset},
    {.key = "base_url", .kind = K::Special, .member = &Form::var_base_url},
    {.key = "mode", .kind = K::Special, .member = &Form::var_mode},
    {.key = "model", .kind = K::Special, .member = &Form::var_model},
    {.key = "outdir", .kind = K::Folder, .member = &Form::var_outdir},
    {.key = "count",
     .kind = K::Int,
     .member = &Form::var_count,
     .fallback = QStringLiteral("1"),
     .min = 1,
     .max = 1000000},
    {.key = "watermark",
     .kind = K::Flag,
     .member = &Form::var_wm,
     .fallback = QStringLiteral("false")},
    {.key = "preview_open",
     .kind = K::Window,
     .member = nullptr,
     .fallback = QStringLiteral("true")},
    {.key = "auto_preview",
     .kind = K::Flag,
     .member = &Form::var_auto_preview,
     .fallback = QStringLiteral("true")},
    {.key = "show_advanced",
     .kind = K::Window,
     .member = nullptr,
     .fallback = QStringLiteral("false")},
    {.key = "preview_geometry",
     .kind = K::Window,
     .member = nullptr,
     .fallback = DEFAULT_PREVIEW_GEOMETRY},
    {.key = "prompt_txt", .kind = K::Trimmed, .member = &Form::var_prompt_txt},
    {.key = "edit_urls",
     .kind = K::Trimmed,
     .member = &Form::var_edit_urls,
     .fallback = QString(),
     .legacy = "url_input"},
    {.key = "edit_mask",
     .kind = K::Trimmed,
     .member = &Form::var_edit_mask,
     .fallback = QString(),
     .legacy = "mask_url"},
    {.key = "edit_neg_template", .kind = K::Special, .member = &Form::var_edit_neg_template},
    {.key = "edit_neg",
     .kind = K::Special,
     .member = &Form::var_edit_neg,
     .fallback = QString(),
     .legacy = "neg"},
    {.key = "edit_strength",
     .kind = K::Real,
     .member = &Form::var_edit_strength,
     .fallback = QStringLiteral("0.6"),
     .legacy = "strength"},
    {.key = "edit_gs",
     .kind = K::Real,
     .member = &Form::var_edit_gs,
     .fallback = QStringLiteral("5.5")},
    {.key = "edit_size",
     .kind = K::Trimmed,
     .member = &Form::var_edit_size,
     .fallback = QStringLiteral("adaptive")},
    {.key = "edit_prompt_fallback",
     .kind = K::Prompt,
     .member = &Form::var_edit_prompt_fallback,
     .fallback = QStringLiteral("写实写真风，替换人物为亚洲女性，保持手里的产品不变"),
     .legacy = "prompt_default",
     .area = &Form::txt_edit_prompt},
    {.key = "edit_extra_json", .kind = K::Trimmed, .member = &Form::var_edit_extra_json},
    // "2K": the default model (Seedream 5.0 lite) takes no smaller size.
    {.key = "img_size",
     .kind = K::Trimmed,
     .member = &Form::var_img_size,
     .fallback = QStringLiteral("2K")},
    {.key = "img_neg", .kind = K::Trimmed, .member = &Form::var_img_neg},
    {.key = "img_gs",
     .kind = K::Real,
     .member = &Form::var_img_gs,
     .fallback = QStringLiteral("3.5")},
    {.key = "img_prompt_fallback",
     .kind = K::Prompt,
     .member = &Form::var_img_prompt_fallback,
     .fallback = QStringLiteral("一张干净的产品海报，柔和灯光，留白构图"),
     .area = &Form::txt_img_prompt},
    {.key = "img_extra_json", .kind = K::Trimmed, .member = &Form::var_img_extra_json},
    {.key = "video_input_mode",
     .kind = K::Text,
     .member = &Form::var_video_input_mode,
     .fallback = VIDEO_INPUT_TEXT},
    {.key = "video_image_urls", .kind = K::Trimmed, .member = &Form::var_video_image_urls},
    {.key = "video_prompt_fallback",
     .kind = K::Prompt,
     .member = &Form::var_video_prompt_fallback,
     .fallback = QStringLiteral("一个镜头推进的产品展示视频，主体稳定，光影高级感"),
     .area = &Form::txt_video_prompt},
    {.key = "video_ratio",
     .kind = K::Trimmed,
     .member = &Form::var_video_ratio,
     .fallback = QStringLiteral("16:9")},
    {.key = "video_res",
     .kind = K::Trimmed,
     .member = &Form::var_video_res,
     .fallback = QStringLiteral("720p")},
    {.key = "video_duration",
     .kind = K::Trimmed,
     .member = &Form::var_video_duration,
     .fallback = QStringLiteral("5")},
    {.key = "video_poll_sec",
     .kind = K::Int,
     .member = &Form::var_video_poll_sec,
     .fallback = QStringLiteral("5")},
    {.key = "video_timeout_min",
     .kind = K::Int,
     .member = &Form::var_video_timeout_min,
     .fallback = QStringLiteral("15")},
    {.key = "video_extra_json", .kind = K::Trimmed, .member = &Form::var_video_extra_json},
    // Added after every earlier key; files without it load as 1.
    {.key = "concurrency",
     .kind = K::Int,
     .member = &Form::var_concurrency,
     .fallback = QStringLiteral("1"),
     .min = 1,
     .max = kMaxConcurrency,
     .clamped = true},
    // Added after "concurrency": group answers and audio, off in older files.
    {.key = "img_group",
     .kind = K::Flag,
     .member = &Form::var_img_group,
     .fallback = QStringLiteral("false")},
    {.key = "img_max_images",
     .kind = K::Int,
     .member = &Form::var_img_max_images,
     .fallback = QStringLiteral("4"),
     .min = 1,
     .max = kMaxGroupImages,
     .clamped = true},
    {.key = "video_audio",
     .kind = K::Flag,
     .member = &Form::var_video_audio,
     .fallback = QStringLiteral("false")},
    // Added after "video_audio": the cost cap, the offline tier and
    // cancelling on stop; none of them in older files.
    {.key = "max_cost", .kind = K::Trimmed, .member = &Form::var_max_cost},
    {.key = "video_flex",
     .kind = K::Flag,
     .member = &Form::var_video_flex,
     .fallback = QStringLiteral("false")},
    {.key = "video_flex_hours",
     .kind = K::Int,
     .member = &Form::var_video_flex_hours,
     .fallback = QString::number(kFlexDefaultSeconds / 3600),
     .min = kFlexMinSeconds / 3600,
     .max = kFlexMaxSeconds / 3600,
     .clamped = true},
    {.key = "cancel_queued",
     .kind = K::Flag,
     .member = &Form::var_cancel_queued,
     .fallback = QStringLiteral("false")},
    // Added after "cancel_queued": on unless turned off.
    {.key = "write_metadata",
     .kind = K::Flag,
     .member = &Form::var_write_metadata,
     .fallback = QStringLiteral("true")},
    // Added after "write_metadata": each tab's task table.
    {.key = "edit_table", .kind = K::Trimmed, .member = &Form::var_edit_table},
    {.key = "img_table", .kind = K::Trimmed, .member = &Form::var_img_table},
    {.key = "video_table", .kind = K::Trimmed, .member = &Form::var_video_table},
    // Added after "video_table": what this winter's models take.
    {.key = "img_output_format", .kind = K::Trimmed, .member = &Form::var_img_output_format},
    {.key = "img_transparent",
     .kind = K::Flag,
     .member = &Form::var_img_transparent,
     .fallback = QStringLiteral("false")},
    {.key = "img_optimize", .kind = K::Trimmed, .member = &Form::var_img_optimize},
    {.key = "img_web_search",
     .kind = K::Flag,
     .member = &Form::var_img_web_search,
     .fallback = QStringLiteral("false")},
    {.key = "video_ref_videos", .kind = K::Trimmed, .member = &Form::var_video_ref_videos},
    {.key = "video_ref_audios", .kind = K::Trimmed, .member = &Form::var_video_ref_audios},
    {.key = "video_task_type", .kind = K::Trimmed, .member = &Form::var_video_task_type},
    {.key = "video_draft",
     .kind = K::Flag,
     .member = &Form::var_video_draft,
     .fallback = QStringLiteral("false")},
    {.key = "video_priority", .kind = K::Trimmed, .member = &Form::var_video_priority},
    // Added after "video_priority": prompt templates and comparisons (lumitrel-batch
    // takes them as --var, --in-step and --axis, each --var and --axis a line).
    {.key = "prompt_vars", .kind = K::Trimmed, .member = &Form::var_prompt_vars},
    {.key = "vars_in_step",
     .kind = K::Flag,
     .member = &Form::var_vars_in_step,
     .fallback = QStringLiteral("false")},
    {.key = "grid_axes", .kind = K::Trimmed, .member = &Form::var_grid_axes},
    // Added after "grid_axes": result names from a template (empty: the
    // names of before), and the desktop's word when a run ends unseen.
    {.key = "name_template", .kind = K::Trimmed, .member = &Form::var_name_template},
    {.key = "notify_done",
     .kind = K::Flag,
     .member = &Form::var_notify_done,
     .fallback = QStringLiteral("true")},
    // Added after "notify_done": where the user left the results gallery
    // ("WxH+X+Y"; empty: centred on the main window).
    {.key = "results_geometry", .kind = K::Window, .member = nullptr, .fallback = QString()},
    // Added after "results_geometry": the language of the texts ("auto":
    // the desktop's; read before any window or log line is made).
    {.key = "language",
     .kind = K::Trimmed,
     .member = &Form::var_language,
     .fallback = QStringLiteral("auto")},
    // Added after "language": no generated sound, the journal's own choice
    // included (what a retry after an audio-only refusal needs).
    {.key = "video_no_audio",
     .kind = K::Flag,
     .member = &Form::var_video_no_audio,
     .fallback = QStringLiteral("false")},
    // Added after "video_no_audio": whether a run of the window has made
    // something; until then each start shows the first steps. A file without
    // it was written before there was such a list: read as done.
    {.key = "first_run_done",
     .kind = K::Window,
     .member = nullptr,
     .fallback = QStringLiteral("true")},
};

}  // namespace

// Hands out the one vector by reference. It is const and does not grow, so pointers and references
// to its rows stay good for as long as the program runs normally. The rows hold QStrings and are
// built during static initialisation, in no fixed order relative to ordinary globals of other
// source files. Call this once main has begun, not from another file's global initialiser, which
// might find the vector not yet built.
const std::vector<Setting>& setting_table() {
  return kTable;
}

// Matches the current key exactly, with case, and does not look at `legacy`: "edit_strength" finds
// its row, while its older name "strength" gives nullptr. Code that reads older files has to
// compare the legacy names itself. `key` must not be null, as strcmp reads it. Keys must be
// unique, because the search stops at the first match and a second row with the same key would not
// be reached.
const Setting* find_setting(const char* key) {
  for (const Setting& s : setting_table()) {
    // strcmp compares the characters; == would compare two addresses, and equal literals in
    // different source files need not share one. `s` is a reference, so the address returned is
    // that of the row in the table, not of a loop copy.
    if (std::strcmp(s.key, key) == 0) return &s;
  }
  // An unknown key is reported by this value alone, with no exception, so callers test the result
  // before using it.
  return nullptr;
}

// Reads the default from the row's text and does not clamp it, so a bounded row needs a fallback
// that already lies inside its bounds. For "video_flex_hours" the text is 172800 / 3600 = 48,
// between 1 and 72. "video_poll_sec" sets no bounds and leaves min and max at 0, so clamping here
// would turn its default of 5 into 0.
qint64 setting_int_default(const Setting& s) {
  // toLongLong gives 0 for text that is not a whole number. An Int row with an empty fallback
  // would therefore default to 0 without any error, and so would one written "5.0", since reals
  // are not accepted here as they are in FormValue::parse_int.
  return s.fallback.toLongLong();
}

}  // namespace lumitrel
