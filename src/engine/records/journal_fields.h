// Reading fields of the journal's JSON lines (and of the index beside it):
// a field missing or of the wrong type reads as empty, never as an error,
// since both are files a person or another program may have touched.
#pragma once

#include <QString>
#include <algorithm>
#include <string_view>

#include "catalogue/catalogue.h"
#include "engine/form/run_limits.h"

namespace lumitrel::journal_fields {

// The names of the journal's fields: every line is written and read through
// these, and nowhere else are they spelled.
namespace field {
inline constexpr const char* kType = "type";
inline constexpr const char* kRun = "run";
inline constexpr const char* kJob = "job";
inline constexpr const char* kRep = "rep";
inline constexpr const char* kInputs = "inputs";
inline constexpr const char* kTime = "time";
inline constexpr const char* kImages = "images";
inline constexpr const char* kTaskId = "task_id";
inline constexpr const char* kModel = "model";
inline constexpr const char* kMode = "mode";
inline constexpr const char* kJobs = "jobs";
inline constexpr const char* kCount = "count";
inline constexpr const char* kBaseUrl = "base_url";
inline constexpr const char* kWatermark = "watermark";
inline constexpr const char* kSettings = "settings";
inline constexpr const char* kSeed = "seed";
inline constexpr const char* kMaxImages = "max_images";
inline constexpr const char* kFile = "file";
inline constexpr const char* kAudio = "audio";
inline constexpr const char* kVideoTokens = "video_tokens";
inline constexpr const char* kState = "state";
inline constexpr const char* kStart = "start";
inline constexpr const char* kSource = "source";
inline constexpr const char* kSize = "size";
inline constexpr const char* kPrompt = "prompt";
inline constexpr const char* kNegativePrompt = "negative_prompt";
inline constexpr const char* kMask = "mask";
inline constexpr const char* kEnd = "end";
inline constexpr const char* kCost = "cost";
inline constexpr const char* kUsage = "usage";
inline constexpr const char* kTaskStatus = "task_status";
inline constexpr const char* kTableRow = "table_row";
inline constexpr const char* kTable = "table";
inline constexpr const char* kSucceeded = "succeeded";
inline constexpr const char* kStrength = "strength";
inline constexpr const char* kServiceTier = "service_tier";
inline constexpr const char* kRoles = "roles";
inline constexpr const char* kRetryOf = "retry_of";
inline constexpr const char* kResolution = "resolution";
inline constexpr const char* kRatio = "ratio";
inline constexpr const char* kName = "name";
inline constexpr const char* kKind = "kind";
inline constexpr const char* kGuidanceScale = "guidance_scale";
inline constexpr const char* kFiles = "files";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kStoppedCount = "stopped";  // end and summary lines
inline constexpr const char* kExtraJson = "extra_json";
inline constexpr const char* kExecutionExpiresAfter = "execution_expires_after";
inline constexpr const char* kError = "error";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kCurrency = "currency";
// An attempt's cost as expected before it was sent, and its currency.
inline constexpr const char* kEstimate = "estimate";
inline constexpr const char* kEstimateCurrency = "estimate_currency";
inline constexpr const char* kUnpriced = "unpriced";
inline constexpr const char* kReason = "reason";
inline constexpr const char* kConcurrency = "concurrency";
inline constexpr const char* kAttempts = "attempts";
inline constexpr const char* kOutputFormat = "output_format";
inline constexpr const char* kBackground = "background";
inline constexpr const char* kOptimizePrompt = "optimize_prompt";
inline constexpr const char* kWebSearch = "web_search";
inline constexpr const char* kTaskType = "task_type";
inline constexpr const char* kDraft = "draft";
inline constexpr const char* kDraftTask = "draft_task";
inline constexpr const char* kPriority = "priority";
inline constexpr const char* kRevisedPrompt = "revised_prompt";
inline constexpr const char* kReferenceImages = "reference_images";
inline constexpr const char* kStory = "story";
inline constexpr const char* kShot = "shot";
inline constexpr const char* kTakes = "takes";
inline constexpr const char* kPick = "pick";
inline constexpr const char* kOpening = "opening";
inline constexpr const char* kKeyframe = "keyframe";
inline constexpr const char* kLastFrame = "last_frame";
inline constexpr const char* kReused = "reused";
inline constexpr const char* kShots = "shots";
inline constexpr const char* kPromptTemplate = "prompt_template";
inline constexpr const char* kTemplateValues = "template_values";
inline constexpr const char* kGrid = "grid";
inline constexpr const char* kCell = "cell";
inline constexpr const char* kLabels = "labels";
inline constexpr const char* kOn = "on";
// A creation sent: when (seconds since 1970) and the mark the journal knows it by.
inline constexpr const char* kSent = "sent";
inline constexpr const char* kMarker = "marker";
inline constexpr const char* kResultId = "result_id";
inline constexpr const char* kUrls = "urls";
inline constexpr const char* kExpires = "expires";
}  // namespace field

// The kinds of line, each written with its word as "type". Every reader
// tells them apart by this enum; the words are spelled here alone.
enum class LineKind {
  Other,  // a kind of a later version (or none): the readers pass it by
  Run,
  Start,
  Task,
  Attempt,
  End,
  Summary,
  // A story's shots joined into its one video.
  Story,
  // The take a shot's story went on from.
  Pick,
  // A result marked (or no longer marked) as a favourite in the gallery.
  Favourite,
  // A result whose files the gallery moved to the desktop's trash.
  Removed,
  // A paid creation about to be sent: written (on disk) before its request.
  Send,
  // An image answer's result links, kept until they are saved or expire: what
  // a failed download is fetched again from instead of paying for a new image.
  Result,
};
inline constexpr LineKind kLineKinds[] = {LineKind::Run,     LineKind::Start, LineKind::Task,
                                          LineKind::Attempt, LineKind::End,   LineKind::Summary,
                                          LineKind::Story,   LineKind::Pick,  LineKind::Favourite,
                                          LineKind::Removed, LineKind::Send,  LineKind::Result};

// The word a line of `kind` is written with; empty for Other.
constexpr std::string_view line_kind_word(LineKind kind) {
  switch (kind) {
    case LineKind::Run:
      return "run";
    case LineKind::Start:
      return "start";
    case LineKind::Task:
      return "task";
    case LineKind::Attempt:
      return "attempt";
    case LineKind::End:
      return "end";
    case LineKind::Summary:
      return "summary";
    case LineKind::Story:
      return "story";
    case LineKind::Pick:
      return "pick";
    case LineKind::Favourite:
      return "favourite";
    case LineKind::Removed:
      return "removed";
    case LineKind::Send:
      return "send";
    case LineKind::Result:
      return "result";
    case LineKind::Other:
      break;
  }
  return {};
}

// The kind a line's "type" (unescaped) names; Other for any other word.
constexpr LineKind parse_line_kind(std::string_view word) {
  for (LineKind kind : kLineKinds) {
    if (line_kind_word(kind) == word) return kind;
  }
  return LineKind::Other;
}

// The words as the writers put them into a line.
namespace line_type {
inline QString word(LineKind kind) {
  const std::string_view w = line_kind_word(kind);
  return QString::fromLatin1(w.data(), static_cast<qsizetype>(w.size()));
}
inline const QString kRun = word(LineKind::Run);
inline const QString kStart = word(LineKind::Start);
inline const QString kTask = word(LineKind::Task);
inline const QString kAttempt = word(LineKind::Attempt);
inline const QString kEnd = word(LineKind::End);
inline const QString kSummary = word(LineKind::Summary);
inline const QString kStory = word(LineKind::Story);
inline const QString kPick = word(LineKind::Pick);
inline const QString kFavourite = word(LineKind::Favourite);
inline const QString kRemoved = word(LineKind::Removed);
inline const QString kSend = word(LineKind::Send);
inline const QString kResult = word(LineKind::Result);
}  // namespace line_type

// The type is tested before get(), which throws on a value that is not a string. A field that
// holds "" and one that is missing give the same result, so callers cannot tell them apart.
inline QString str(const Json& object, const char* name) {
  if (!object.is_object()) return {};
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// Accepts integers only: 7 reads as 7, while 7.0 and "7" both give the fallback. A fallback
// outside the valid range, such as the -1 that part_from_json() passes for an offset, lets a
// caller detect a missing field. The value itself is not range-checked here.
inline qint64 num(const Json& object, const char* name, qint64 fallback = 0) {
  if (!object.is_object()) return fallback;
  auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return fallback;
  return it->get<qint64>();
}

// Looser than num(): an integer is accepted too, so a strength stored as 1 reads as 1.0. A missing
// field and a stored 0 look alike.
inline double real(const Json& object, const char* name) {
  if (!object.is_object()) return 0;
  auto it = object.find(name);
  return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

// The pointer leads into `object` and nothing is copied, so it holds only while that object lives
// and is left unchanged. The type must match exactly, and the JSON library keeps signed and
// unsigned integers as separate types, so this suits objects and arrays better than numbers.
inline const Json* member(const Json& object, const char* name, Json::value_t type) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it != object.end() && it->type() == type ? &*it : nullptr;
}

// The offline tier's expiry of a task or attempt line, within the service's
// bounds; 0 when the line is not of that tier.
inline qint64 flex_seconds(const Json& object) {
  // A missing tier reads as an empty string and so also ends here with 0.
  if (str(object, "service_tier") != QStringLiteral("flex")) return 0;
  // Only a missing or non-integer expiry takes the default. A stored integer is kept but clamped,
  // so one below kFlexMinSeconds comes back as kFlexMinSeconds.
  const qint64 s = num(object, "execution_expires_after", kFlexDefaultSeconds);
  return std::clamp(s, kFlexMinSeconds, kFlexMaxSeconds);
}

}  // namespace lumitrel::journal_fields
