// One finished video per story: its shots' chosen clips joined with ffmpeg,
// a chapter a shot and the story's table in the file's comment. Stream copy
// when the clips match (the usual case: one model, one resolution), else
// re-encoded once with the first clip's codec; sound is kept either way.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

namespace lumitrel {

struct StoryJoinResult {
  QString file;  // the joined video; empty: not made (see error)
  QString error;
  double seconds = 0;   // its length, the sum of the clips'
  bool copied = false;  // joined without re-encoding
};

// Joins `clips` (shot `shots[i]` each, in order) into "<outdir>/<story>.mp4",
// written aside and renamed into place. `abort` ends ffmpeg early.
StoryJoinResult join_story(const QString& outdir, const QString& story, const QStringList& clips,
                           const std::vector<int>& shots, const QString& table_text,
                           const std::atomic<bool>* abort);

}  // namespace lumitrel
