// The bounds a run keeps, shared by the engine, the window and lumitrel-batch.
#pragma once

#include <QString>

namespace lumitrel {

// The most attempts a run keeps in flight, and for video runs (the service
// runs at most ten tasks per account and model; more wait in its queue).
inline constexpr qint64 kMaxConcurrency = 32;
inline constexpr qint64 kMaxVideoConcurrency = 10;

// "{prefix}{idx:03}_{c:02}_{tail}", as result files are named.
QString result_stem(const QString& prefix, int idx, qint64 c, const QString& tail);

// What a name template makes of one attempt: {源文件名} (the source photo's
// name without its extension), {提示词前缀} (the prompt's first characters),
// {种子} (the tail: a seed, or a video's task id), {序号} (job and
// repetition, "001_01"), {模型}. A template without {序号} has it appended,
// so that no two attempts of a run share a name; an empty one gives
// result_stem's names. Never a path: separators become "_".
struct StemParts {
  QString prefix, tail, source, prompt, model;
  int idx = 0;
  qint64 c = 0;
};
QString template_stem(const QString& name_template, const StemParts& parts);

// The longest prompt sent (and negative prompt, and a story's keyframe
// prompt), in characters: many times what the service's guidance advises
// (a few hundred characters), so that no prompt it takes is refused, while a
// list or table cell pasted by mistake is not sent, and billed, whole. A
// longer one is refused before anything is sent, never cut.
inline constexpr qsizetype kMaxPromptChars = 10000;
// All the texts of one attempt together (prompts, links, names, advanced
// JSON), in characters; an attempt's journal lines stay far below what the
// journal's readers take.
inline constexpr qsizetype kMaxInputsChars = qsizetype{1} << 18;

// Shorter than any key the service issues (20 characters, counted as code points).
bool key_too_short(const QString& key);

// A time left as people read it: "45 秒", "3 分 20 秒", "1 小时 5 分".
QString duration_text(qint64 seconds);

// The poll interval and the time limit (seconds) of a video attempt from the
// form's numbers: at least 2 s and 60 s, at most an hour and 48 hours (the
// service keeps a task no longer), whatever was typed or stored.
qint64 video_poll_seconds(qint64 typed);
qint64 video_limit_seconds(qint64 typed_minutes);

// How long a task of the offline tier may wait before it expires: the
// service's bounds and default.
inline constexpr qint64 kFlexMinSeconds = 3600;
inline constexpr qint64 kFlexMaxSeconds = 259200;
inline constexpr qint64 kFlexDefaultSeconds = 172800;

}  // namespace lumitrel
