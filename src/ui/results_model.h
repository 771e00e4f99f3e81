// The gallery's model: every finished attempt of a folder's journal as tiles
// (a group answer's images side by side, a failed attempt as a tile of its
// own), newest first, and the filters over them.
#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <deque>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/run/results_history.h"

namespace lumitrel {

// Whether an attempt's tile shows a failure (anything but a success).
bool isFailure(const ResultEntry& e);
// Ended by a stop (or an abandoned run), not by a failure of its own.
bool isStopped(const ResultEntry& e);
// "镜头 2 · 第 1 条": a story's shot and take, for its tile; empty for other results.
QString storyPlaceText(const ResultEntry& e);

// One tile: an attempt, and which of its files (-1: it has none).
class ResultsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    EntryRole = Qt::UserRole + 1,
    PathRole,
    FileIndexRole,
    FailedRole,
    RunRole,
    FavouriteRole
  };
  explicit ResultsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void setFolder(const QString& folder);
  const QString& folder() const { return folder_; }
  // Newer entries first in the view; `restart`: they replace every tile.
  void add(std::vector<ResultEntry> entries, bool restart);
  const ResultEntry* entryAt(int row) const;
  QString pathAt(int row) const;  // the tile's file, empty for none
  qint64 attempts() const { return static_cast<qint64>(entries_.size()); }
  // The attempts of one run, oldest first.
  std::vector<ResultEntry> entriesOfRun(const QString& run) const;
  // Stars: as read with the entries, as later journal lines say, as set here.
  bool isFavourite(const ResultEntry& e) const;
  const std::set<AttemptKey>& favourites() const { return favourites_; }
  void setFavourite(const QString& run, int job, qint64 rep, bool on);
  // Drops the tiles of these attempts (their files went to the trash).
  void remove(const std::vector<AttemptKey>& gone);
  // Puts these in place of the entries of the same run, job and take (a
  // recovery fetched their video).
  void update(const std::vector<ResultEntry>& changed);

 private:
  struct Tile {
    std::shared_ptr<const ResultEntry> entry;
    int file = -1;
  };
  template <class Tiles>
  static void tilesOf(const std::shared_ptr<const ResultEntry>& entry, Tiles& out);
  QString folder_;
  std::deque<Tile> tiles_;  // newest first
  std::deque<std::shared_ptr<const ResultEntry>> entries_;
  std::set<AttemptKey> favourites_;
};

// The filters: state, this run or every run, and the prompt search.
class ResultsFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  // Failed: not made for a reason of its own; Stopped: ended by a stop.
  enum class State { All, Succeeded, Failed, Stopped, Favourite };
  explicit ResultsFilter(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
  void setState(State s);
  // Empty: every run.
  void setRun(const QString& run);
  // The story view: only the shots of stories, in story, shot and take order,
  // so that the takes of a shot stand side by side.
  void setStories(bool on);
  bool stories() const { return stories_; }
  // The comparison view: the cells of one comparison run, in cell order.
  void setGrid(const QString& run);
  const QString& grid() const { return grid_; }
  void setSearch(const QString& text);
  // The order of the usual view (stories and comparisons keep their own).
  enum class Order { Newest, Oldest, Prompt, Model };
  void setOrder(Order order);

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  bool stories_ = false;
  Order order_ = Order::Newest;
  QString grid_;
  State state_ = State::All;
  QString run_, search_;
};

}  // namespace lumitrel
