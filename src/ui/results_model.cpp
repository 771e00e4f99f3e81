/*
 * Keeps finished attempts as shared, constant entries and lays each one out as one or more tiles,
 * a tile being one row of the list. Entries arrive through add(), are replaced by update() and
 * leave through remove(), setFolder() or the history cap, with the tile list changed inside the
 * matching Qt reset, insert or remove calls. Stars live in a set of their own, keyed by run, job
 * and take, so starring leaves the shared entries untouched. The filter sits on top as a proxy: it
 * reads the entries back through entryAt() and works out both which rows pass and how they are
 * ordered, so its source has to be a ResultsModel.
 */
#include "ui/results_model.h"
#include "catalogue/tx.h"

#include <map>

#include <tuple>

namespace lumitrel {

// Stopped and abandoned attempts count as failures here too, so code that wants real failures has
// to test isStopped() as well, as the filter's Failed state does.
bool isFailure(const ResultEntry& e) {
  return e.state != attempt_state::kSucceeded;
}

bool isStopped(const ResultEntry& e) {
  return e.state == attempt_state::kStopped || e.state == attempt_state::kAbandoned;
}

QString storyPlaceText(const ResultEntry& e) {
  if (e.inputs.story.story.isEmpty()) return {};
  return tx("镜头 %1 · 第 %2 条").arg(e.inputs.story.shot).arg(e.rep);
}

// ---- the model ----

bool ResultsModel::isFavourite(const ResultEntry& e) const {
  return favourites_.count(attempt_key(e)) > 0;
}

void ResultsModel::setFavourite(const QString& run, int job, qint64 rep, bool on) {
  const auto key = std::make_tuple(run, job, rep);
  // A mark that is already as asked ends here, so reading the same star again from the journal
  // causes no repaint.
  if (on == (favourites_.count(key) > 0)) return;
  if (on) {
    favourites_.insert(key);
  } else {
    favourites_.erase(key);
  }
  // Repainted where it shows: its tiles.
  for (size_t i = 0; i < tiles_.size(); ++i) {
    // The loop goes on after a match, because an attempt with several images has several tiles and
    // each of them shows the star.
    const ResultEntry& e = *tiles_[i].entry;
    if (e.run == run && e.job == job && e.rep == rep) {
      const QModelIndex at = index(static_cast<int>(i));
      Q_EMIT dataChanged(at, at);
    }
  }
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a tile, and a tile has no children.
  return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Tile& t = tiles_[static_cast<size_t>(index.row())];
  switch (role) {
    case EntryRole:
      // A bare pointer into the model. It holds only while the entry stays: update(), remove(),
      // setFolder() and add() can all let go of it, so it is to be used at once and not stored.
      return QVariant::fromValue(t.entry.get());
    case PathRole:
      return pathAt(index.row());
    case FileIndexRole:
      return t.file;
    case FailedRole:
      return isFailure(*t.entry);
    case RunRole:
      return t.entry->run;
    case FavouriteRole:
      return isFavourite(*t.entry);
    case Qt::DisplayRole:
      // A cell says where it stands; a shot which take it is.
      if (t.entry->inputs.grid.cell > 0)
        return t.entry->inputs.grid.labels.join(QStringLiteral(" · ")) + QStringLiteral(" · ") +
               t.entry->inputs.prompt;
      // A shot says which take it is: the story view shows takes side by side.
      if (const QString place = storyPlaceText(*t.entry); !place.isEmpty())
        return place + QStringLiteral(" · ") + t.entry->inputs.prompt;
      return t.entry->inputs.prompt;
    case Qt::ToolTipRole:
      return isFailure(*t.entry) ? t.entry->error : t.entry->inputs.prompt.left(500);
    case Qt::AccessibleTextRole:
      return attempt_state_name(t.entry->state) + u' ' + t.entry->inputs.prompt.left(200);
    default:
      return {};
  }
}

void ResultsModel::setFolder(const QString& folder) {
  beginResetModel();
  folder_ = folder;
  tiles_.clear();
  entries_.clear();
  endResetModel();
}

void ResultsModel::remove(const std::vector<AttemptKey>& gone) {
  if (gone.empty()) return;
  // The keys go into a set because each tile and each entry is looked up in it.
  const std::set<AttemptKey> keys(gone.begin(), gone.end());
  auto goneEntry = [&](const std::shared_ptr<const ResultEntry>& e) {
    return keys.count(attempt_key(*e)) > 0;
  };
  // The tiles to drop may lie scattered over the list, so the views get one reset in place of many
  // removals of rows.
  beginResetModel();
  std::erase_if(tiles_, [&](const Tile& t) { return goneEntry(t.entry); });
  std::erase_if(entries_, goneEntry);
  endResetModel();
}

// A template because add() collects into a vector and update() into a deque. An attempt with three
// files gives tiles 0, 1 and 2, whether it succeeded or failed; one without files gives a single
// tile with file -1, so an attempt always has at least one row.
template <class Tiles>
void ResultsModel::tilesOf(const std::shared_ptr<const ResultEntry>& entry, Tiles& out) {
  // A failure is a tile of its own; a group's images keep their order, side by side.
  const int files = static_cast<int>(entry->files.size());
  if (files == 0 || isFailure(*entry)) {
    out.push_back({entry, files == 0 ? -1 : 0});
    // With no file or one, the tile just added is all there is. A failure with more goes on below
    // from file 1, since file 0 is already out.
    if (files <= 1) return;
  }
  for (int f = isFailure(*entry) ? 1 : 0; f < files; ++f) out.push_back({entry, f});
}

void ResultsModel::update(const std::vector<ResultEntry>& changed) {
  if (changed.empty()) return;
  // If a key comes twice in the batch, the later entry wins. Keys that match nothing in the model
  // are ignored: an update adds no attempts.
  std::map<AttemptKey, std::shared_ptr<const ResultEntry>> by_key;
  for (const ResultEntry& e : changed)
    by_key[attempt_key(e)] = std::make_shared<const ResultEntry>(e);
  beginResetModel();
  std::deque<Tile> tiles;
  for (auto& entry : entries_) {
    if (auto it = by_key.find(attempt_key(*entry)); it != by_key.end()) entry = it->second;
  }
  // The tiles again, newest first, as add() lays them out.
  for (const auto& entry : entries_) tilesOf(entry, tiles);
  // All tiles are built anew since a replaced entry may have another number of files than before.
  // The old tiles kept the old entries alive until this point; pointers taken from entryAt() to
  // those are dead afterwards.
  tiles_ = std::move(tiles);
  endResetModel();
}

void ResultsModel::add(std::vector<ResultEntry> entries, bool restart) {
  if (restart) {
    beginResetModel();
    tiles_.clear();
    entries_.clear();
    endResetModel();
  }
  // Cleared before the loop below, which puts back the stars that come with the new entries.
  if (restart) favourites_.clear();
  std::vector<Tile> fresh;  // newest first
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // The key has to be taken before the next statement, which moves the entry's contents away.
    if (it->favourite) favourites_.insert(attempt_key(*it));
    auto entry = std::make_shared<const ResultEntry>(std::move(*it));
    entries_.push_front(entry);
    tilesOf(entry, fresh);
  }
  // Oldest beyond the cap leave first, so the tiles stay bounded too.
  while (entries_.size() > kResultsHistoryMax) {
    const auto oldest = entries_.back();
    entries_.pop_back();
    int from = static_cast<int>(tiles_.size());
    while (from > 0 && tiles_[static_cast<size_t>(from - 1)].entry == oldest) --from;
    if (from < static_cast<int>(tiles_.size())) {
      // Qt wants the last row inclusive: with 10 tiles and `from` at 8, rows 8 to 9 go.
      beginRemoveRows({}, from, static_cast<int>(tiles_.size()) - 1);
      tiles_.erase(tiles_.begin() + from, tiles_.end());
      endRemoveRows();
    }
  }
  // Without this an empty batch would announce rows 0 to -1, which is no valid range.
  if (fresh.empty()) return;
  beginInsertRows({}, 0, static_cast<int>(fresh.size()) - 1);
  tiles_.insert(tiles_.begin(), std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
  endInsertRows();
}

// The entries are copied out, so the list stays good when the model changes later.
std::vector<ResultEntry> ResultsModel::entriesOfRun(const QString& run) const {
  std::vector<ResultEntry> out;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if ((*it)->run == run) out.push_back(**it);
  }
  return out;
}

const ResultEntry* ResultsModel::entryAt(int row) const {
  // Row -1 is a normal argument: the window passes it when nothing is selected and gets null back.
  if (row < 0 || row >= rowCount()) return nullptr;
  return tiles_[static_cast<size_t>(row)].entry.get();
}

QString ResultsModel::pathAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  const Tile& t = tiles_[static_cast<size_t>(row)];
  if (t.file < 0 || t.file >= t.entry->files.size()) return {};
  return result_file_path(folder_, t.entry->files[t.file]);
}

// ---- the filter ----

void ResultsFilter::setState(State s) {
  state_ = s;
  invalidateFilter();
}

void ResultsFilter::setRun(const QString& run) {
  run_ = run;
  invalidateFilter();
}

void ResultsFilter::setSearch(const QString& text) {
  // Trimmed, so a search of blanks alone counts as no search.
  search_ = text.trimmed();
  invalidateFilter();
}

void ResultsFilter::setStories(bool on) {
  stories_ = on;
  invalidate();
  // Off: the model's own order, newest first, unless another was chosen.
  sort(on || !grid_.isEmpty() || order_ != Order::Newest ? 0 : -1);
}

void ResultsFilter::setGrid(const QString& run) {
  grid_ = run;
  invalidate();
  sort(run.isEmpty() && !stories_ && order_ == Order::Newest ? -1 : 0);
}

void ResultsFilter::setOrder(Order order) {
  order_ = order;
  invalidate();
  sort(grid_.isEmpty() && !stories_ && order_ == Order::Newest ? -1 : 0);
}

bool ResultsFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* model = static_cast<const ResultsModel*>(sourceModel());
  const ResultEntry* a = model->entryAt(left.row());
  const ResultEntry* b = model->entryAt(right.row());
  if (!a || !b) return left.row() < right.row();
  // The model holds the newest first: a higher row is older.
  if (grid_.isEmpty() && !stories_) {
    switch (order_) {
      case Order::Newest:
        return left.row() < right.row();
      case Order::Oldest:
        return left.row() > right.row();
      case Order::Prompt:
        // Equal prompts fall back on the row, so the newer comes first and the order stays
        // definite.
        if (const int c = QString::localeAwareCompare(a->inputs.prompt, b->inputs.prompt); c != 0)
          return c < 0;
        return left.row() < right.row();
      case Order::Model:
        if (a->model != b->model) return a->model < b->model;
        return left.row() < right.row();
    }
  }
  // A comparison goes before the story order if both are set. Cells are ordered by number, then
  // take: cell 2 take 1 stands before cell 2 take 2, and both before cell 3.
  if (!grid_.isEmpty()) {
    const auto cell = [](const ResultEntry* e) {
      return std::make_tuple(e->inputs.grid.cell, e->rep);
    };
    if (cell(a) != cell(b)) return cell(a) < cell(b);
    return left.row() > right.row();
  }
  const auto key = [](const ResultEntry* e) {
    return std::make_tuple(e->inputs.story.story, e->inputs.story.shot, e->rep);
  };
  // Compared part by part: shot 1 take 2 stands before shot 2 take 1 of the same story.
  if (key(a) != key(b)) return key(a) < key(b);
  return left.row() > right.row();  // a take made again: the newer after the older
}

// A row has to pass each condition that is set; those left empty or at All let everything through.
bool ResultsFilter::filterAcceptsRow(int row, const QModelIndex&) const {
  const auto* model = static_cast<const ResultsModel*>(sourceModel());
  const ResultEntry* e = model->entryAt(row);
  if (!e) return false;
  if (stories_ && e->inputs.story.story.isEmpty()) return false;
  if (!grid_.isEmpty() && (e->run != grid_ || e->inputs.grid.cell <= 0)) return false;
  if (state_ == State::Succeeded && isFailure(*e)) return false;
  if (state_ == State::Failed && (!isFailure(*e) || isStopped(*e))) return false;
  if (state_ == State::Stopped && !isStopped(*e)) return false;
  // Asked of the model and not of the entry, whose own flag is as it was read and does not follow
  // later stars.
  if (state_ == State::Favourite && !model->isFavourite(*e)) return false;
  if (!run_.isEmpty() && e->run != run_) return false;
  if (!search_.isEmpty() && !e->inputs.prompt.contains(search_, Qt::CaseInsensitive) &&
      !e->inputs.negative_prompt.contains(search_, Qt::CaseInsensitive))
    return false;
  return true;
}

}  // namespace lumitrel
