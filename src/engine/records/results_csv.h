// The results table brought up to date while the journal is read, so that a
// read for what a start needs and the table's new rows take one pass.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/records/journal.h"
#include "engine/records/journal_index.h"

namespace lumitrel {

class ResultsCsvUpdate {
 public:
  // Under the journal's `lock`: rows are appended from where the table last
  // reached (`last`, the index's part for it), or the table is written anew
  // when it is missing, is not the file last written or has another layout.
  // Throws ArkError when it cannot be opened.
  ResultsCsvUpdate(const QString& folder, const QString& key, const std::optional<IndexPart>& last,
                   const JournalLock& lock);
  ~ResultsCsvUpdate();
  ResultsCsvUpdate(const ResultsCsvUpdate&) = delete;
  ResultsCsvUpdate& operator=(const ResultsCsvUpdate&) = delete;

  qint64 from() const;  // the journal's first byte its rows come from
  // Throws ArkError when the table cannot be written. `key_free`: key_free()
  // said so of bytes that hold the line.
  void add(const JournalLine& line, bool key_free = false);
  // No piece of the key that the table's masking looks for is in `bytes`:
  // lines among them need no look of their own.
  bool key_free(std::string_view bytes) const;
  // The table as far as `read` got (a new one only when it read to the end),
  // and what the index keeps of it; nothing when no table is in place.
  std::optional<IndexPart> finish(const JournalRead& read);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace lumitrel
