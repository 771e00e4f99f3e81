// The index beside a folder's journal: what reading the journal found up to
// some offset, and how far the CSV covers it. It only saves work: one that is
// missing, unreadable (too large, not a regular file, not JSON), no longer
// matching the journal or not matching its own digest is ignored, and the
// journal is read from its start as before.
//
// Each part carries a SHA-256 digest of its state, offset and journal check.
// That finds a part damaged or edited by hand (a pending task removed or made
// up, a field changed); it cannot stop someone who writes the digest anew,
// and no key could: any key would lie on the same disk. Such a person could
// as well write the journal itself, which the program reads as the truth.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "catalogue/catalogue.h"

namespace lumitrel {

struct IndexPart {
  qint64 offset = 0;  // the journal's bytes before it are covered
  Json state;         // the reader's state; for the CSV, {"size", "tail"} of the file written
};

struct JournalIndex {
  std::optional<IndexPart> reader, csv;
};

// The folder's index, each part kept only when it matches its own digest and
// the journal's bytes before its offset are still those it was written after.
JournalIndex load_journal_index(const QString& folder);

// Holds the journal's lock while it lives (nothing when there is no journal).
class JournalLock {
 public:
  explicit JournalLock(const QString& folder);
  ~JournalLock();
  JournalLock(const JournalLock&) = delete;
  JournalLock& operator=(const JournalLock&) = delete;

 private:
  int fd_ = -1;
};

// Replaces the parts given, under a lock on the folder's journal (`held`:
// the caller's, already taken); a reader part replaces only one that reaches
// less far. Never throws: without an index, reads start over.
void save_journal_index(const QString& folder, const std::optional<IndexPart>& reader,
                        const std::optional<IndexPart>& csv, const JournalLock* held = nullptr);

// A digest of the journal's bytes that an offset must still find: the first
// and the last 4 KiB before it. Empty when the journal is shorter.
QByteArray journal_check(const QString& folder, qint64 offset);
// A digest of a file's size and last 4 KiB; empty when it is not a regular file.
QByteArray file_tail_check(const QString& path);

}  // namespace lumitrel
