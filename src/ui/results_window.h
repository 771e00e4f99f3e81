// "结果": the gallery of an output folder. Every finished attempt of the
// folder's journal as a tile (a group answer's images side by side, a failed
// attempt as a tile of its own), newest first and filled live while a run
// goes on; a detail pane for the selected one; filters, a prompt search and
// the actions to open, copy, make again and retry.
#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/run/results_history.h"
#include "ui/background_work.h"
#include "ui/dialogs.h"
#include "ui/results_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QTimer;

namespace lumitrel {

class PreviewCanvas;
class ThumbnailLoader;
class TileDelegate;

class ResultsWindow : public QWidget {
  Q_OBJECT

 public:
  struct Deps {
    Dialogs& dialogs;
    std::function<QString()> folder;  // the output folder the form names now
    // Starts "重试所选" or "用相同设置再生成" (`rerun`); false when it did not start.
    std::function<bool(const std::vector<ResultEntry>&, bool rerun)> start;
    // "选用此条": the running story goes on from this take; false when it did not.
    std::function<bool(const ResultEntry&)> pick = {};
  };
  ResultsWindow(Deps deps, QWidget* parent);
  ~ResultsWindow() override;
  Q_DISABLE_COPY_MOVE(ResultsWindow)

  // The journal has grown (an attempt finished, a run ended): read on, soon.
  void journalChanged();
  // The form may name another folder: the gallery follows it.
  void folderChanged();
  // A shot of a running story waits for one of its takes: the story view
  // shows them side by side, the first selected, and "选用此条" picks one.
  void awaitPick(const QString& story, int shot);

 Q_SIGNALS:
  // Closed or hidden, where it stood (the frame's place, the window's size).
  void closedAt(const QRect& frame);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildFilters();
  QWidget* buildDetail();
  void refresh();
  void received(ResultsHistoryReader::Step step);
  void applyFilters();
  void updateCount();
  void showSelected();
  void showDetailImage();
  void showSource();
  std::vector<ResultEntry> selectedEntries() const;
  int currentSourceRow() const;
  void openFile();
  void showInFolder();
  void copyPrompt();
  void copySeed();
  void startSelected(bool rerun);
  void contextMenu(const QPoint& at);
  // "导出任务表": the run of the selected result (or the newest) as a task table.
  void exportTable();
  void pickSelected();
  // The comparison view: the newest comparison run as a table of its axes.
  void fillGrid();
  void gridIcons();
  QString newestGridRun() const;
  // The story view's first tile of an awaited shot, once it is in the model.
  void selectAwaited();

  Deps deps_;
  ResultsModel* model_;
  ResultsFilter* filter_;
  ThumbnailLoader* thumbs_;
  QListView* view_ = nullptr;
  QTableWidget* grid_ = nullptr;  // the comparison view, in the list's place
  bool gridSelecting_ = false;
  QComboBox *state_ = nullptr, *scope_ = nullptr, *order_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* detail_ = nullptr;  // what to do when the folder holds no results yet
  QLineEdit* search_ = nullptr;
  QLabel* count_ = nullptr;
  PreviewCanvas *image_ = nullptr, *source_ = nullptr;
  QScrollArea* actual_ = nullptr;  // the image at 100 %
  QLabel* actualLabel_ = nullptr;
  QPushButton* zoom_ = nullptr;
  std::map<QString, QLabel*> fields_;
  QPushButton *open_ = nullptr, *show_ = nullptr, *copyPrompt_ = nullptr, *copySeed_ = nullptr,
              *rerun_ = nullptr, *retry_ = nullptr, *pick_ = nullptr;
  QPushButton* favourite_ = nullptr;
  void toggleFavourite();
  void exportZip();
  void trashSelected();
  QPushButton* exportZip_ = nullptr;
  QPushButton* trash_ = nullptr;
  QPushButton* detailToggle_ = nullptr;
  QComboBox* tileSize_ = nullptr;
  TileDelegate* tiles_ = nullptr;
  QPushButton* errorDetail_ = nullptr;  // shows the service's answer behind the reason
  QLabel* errorRaw_ = nullptr;
  std::set<std::pair<QString, int>> awaited_;  // story, shot: waiting for a pick
  std::optional<std::pair<QString, int>> toSelect_;
  QTimer* readSoon_ = nullptr;
  QTimer* repaintSoon_ = nullptr;
  quint64 detailTicket_ = 0;
  QString detailPath_;
  QString sourcePath_;  // an edit's local source shown beside its result
  bool fullSize_ = false;

  std::shared_ptr<ResultsHistoryReader> reader_;  // read on the background thread only
  bool partial_ = false;    // only the newest results are in, the rest is being read
  QString lastRun_;         // its newest run, as last read
  quint64 generation_ = 0;  // the folder's; older reads are dropped
  bool reading_ = false, readAgain_ = false;
  std::atomic_bool cancel_{false};
  BackgroundWork work_;  // last: ends before the rest is taken down
};

}  // namespace lumitrel
