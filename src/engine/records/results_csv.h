// The results table brought up to date while the journal is read, so that a
// read for what a start needs and the table's new rows take one pass.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Throws ArkError when the table cannot be written.
  void add(const JournalLine& line);
  // A batch's rows made apart from the table, on any thread: their text and
  // which of the batch's lines are runs (the table still takes them in order).
  struct BatchRows {
    std::string text;
    std::vector<size_t> runs;
  };
  class RowsMaker {
   public:
    RowsMaker(const QString& key, qint64 from, std::string_view bytes);
    ~RowsMaker();
    RowsMaker(RowsMaker&&) noexcept;
    RowsMaker& operator=(RowsMaker&&) noexcept;
    // The batch's lines in order; `index`: its place among them.
    void line(const JournalLine& line, size_t index);
    // Nothing when a line needs a run read before (lines of older versions).
    std::optional<BatchRows> take();

   private:
    struct State;
    std::unique_ptr<State> s_;
  };
  // For a batch whose bytes are read.
  RowsMaker rows_for(const JournalBatch& batch) const;
  // A batch's lines past from(), in order after those added before: its rows
  // as rows_of made them, or else made here. Throws ArkError as add does.
  void add(const JournalBatch& batch, const std::optional<BatchRows>& rows);
  // The table as far as `read` got (a new one only when it read to the end),
  // and what the index keeps of it; nothing when no table is in place.
  std::optional<IndexPart> finish(const JournalRead& read);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace lumitrel
