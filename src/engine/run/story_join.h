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

// Joins `clips` (shot `shots[i]` each, in order) into "<outdir>/<stem>.mp4"
// (`story_stem`), written aside and moved into place under a name no file
// has: beside an earlier video of the story "<stem>-2.mp4", and so on, so
// that no joined story or its table is ever replaced. `abort` ends ffmpeg early.
StoryJoinResult join_story(const QString& outdir, const QString& story, const QStringList& clips,
                           const std::vector<int>& shots, const QString& table_text,
                           const std::atomic<bool>* abort);

// Reads what a join needs of a clip (its length, picture and sound) now, as
// the clip arrives, so that the story's join does not wait for it. Kept for
// as long as the file is the same (its inode, size and change time); a clip
// not read ahead, or changed since, is read by the join itself.
void probe_clip_ahead(const QString& clip, const std::atomic<bool>* abort);

// The stem of a story's files (its joined video, its table, its clips and
// keyframes): the name made safe for a file, shortened to leave room for what
// follows it, and marked with a short fingerprint of the name as typed when
// the safe form lost something ("a/b" and "a b" are not "a_b"), was shortened,
// or would be one of the program's own files ("lumitrel-results").
QString story_stem(const QString& story);

// Removes the work folders (".story-XXXXXX") joins left in `outdir` when
// their process died: only folders no living join holds, untouched for a
// while, and in them only the files a join writes. A run of stories calls it
// once as it ends, before its joins.
void clear_story_leftovers(const QString& outdir);

}  // namespace lumitrel
