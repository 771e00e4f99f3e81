// The length of a linked clip (a reference video or audio), read before a
// run by ffprobe from the link itself, so that a clip the model would refuse
// is named before anything is billed.
#pragma once

#include <QString>
#include <atomic>
#include <optional>

namespace lumitrel {

// Seconds of the clip at `url` (http or https only), or nothing when they
// cannot be told: `why` then says why (no ffprobe, unreachable, not media).
// At most `seconds` in all; `cancel`, when set, ends the reading early.
std::optional<double> clip_seconds(const QString& url, const std::atomic<bool>* cancel,
                                   QString* why, int seconds = 20);

}  // namespace lumitrel
