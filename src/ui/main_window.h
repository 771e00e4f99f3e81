// The main window of Lumitrel. It composes the key and site panel, the mode
// and model panel, the input pages, the run and log cards and the preview
// window, owns the form they are bound to and the run engine, and is the
// engine's host. Everything here runs on the UI thread; background threads
// reach it only through its queue.
#pragma once

#include <QMainWindow>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/form/form.h"
#include "engine/run/engine_host.h"
#include "engine/run/run_engine.h"
#include "engine/run/ui_queue.h"
#include "settings/credential_store.h"
#include "ui/background_work.h"
#include "ui/dialogs.h"
#include "ui/window_display.h"

class QBoxLayout;
class QGridLayout;
class QScrollArea;
class QSplitter;
class QTimer;
class QVBoxLayout;

namespace lumitrel {

class InputTabs;
struct WindowContext;
class KeySitePanel;
class ModeModelPanel;
class PreviewWindow;
class ResultsWindow;
class RunCard;

class MainWindow : public QMainWindow, public EngineHost {
  Q_OBJECT

 public:
  struct Deps {
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<CredentialStore> store;
    EngineOptions engine;
    long connectivityTimeout = 15;
    ClientTimeouts probeTimeouts;
    // Lines the log keeps; older ones are in the runs' log files.
    qint64 logLineCap = 100000;
  };
  MainWindow();
  explicit MainWindow(Deps deps);
  ~MainWindow() override;
  Q_DISABLE_COPY_MOVE(MainWindow)

  // Told the length and task count of every queue drain (for the benchmarks).
  void setDrainObserver(std::function<void(qint64 nanoseconds, size_t tasks)> observer);

  // EngineHost: what the run engine asks of the window.
  QString effectiveKey() override;
  std::vector<Job> collectJobs(QStringList& notes) override;
  void saveSettings() override;
  std::function<void()> settingsSaver() override;
  std::map<QString, QString> modelStandIns(const QString& baseUrl) override;
  QStringList modelsUnlisted(const QString& baseUrl) override;
  void runStateChanged(RunState state) override;
  std::optional<bool> ask(const QString& title, const QString& text) override;
  void appendLog(const QString& line) override;
  void setProgress(qint64 done, qint64 total) override;
  void setProgressWithTimeLeft(qint64 done, qint64 total, qint64 secondsLeft) override;
  void attemptStage(int job, qint64 rep, const QString& stage) override;
  void attemptFinished(const AttemptRecord& record) override;
  void runRefused(const QString& why) override;
  void runFinished(const RunSummary& summary) override;
  void storyAwaitsPick(const QString& story, int shot, const QStringList& files) override;
  void setRateLimitWaits(qint64 attempts) override;
  void showImage(const QString& path) override;
  void showVideoPreview(const QString& path) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void showBox(BoxKind kind, const QString& title, const QString& text);
  // The form's pane (settings and inputs) and the run's pane with its log, split.
  void buildPanes(QVBoxLayout* frame, const WindowContext& context);
  // Unfetched video tasks named at start and for each output folder chosen.
  void followOutputFolder();
  void buildBasicCard(QVBoxLayout* frame);
  void addRunSettings(QGridLayout* grid, int row, QWidget* card);
  void addOutputRow(QGridLayout* grid, int row, QWidget* card);
  void connectParts();
  void pumpQueue();
  void fitToScreen();
  void growToFit();
  void balancePanes();
  void arrangePanes();
  void followChecklist();
  QString resultsGeometry() const;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void chooseOutputFolder();
  void openOutputFolder();
  // "结果": the gallery of the output folder, made when first asked for.
  void showResults();
  // `announce`: the count also goes to the log.
  void scanJournal(const QString& folder, bool announce = true);
  void shutdown();

  Deps deps_;
  Form form_;
  WindowDisplay display_;
  UiQueue queue_;
  std::unique_ptr<RunEngine> engine_;
  std::unique_ptr<KeySitePanel> keySite_;
  std::unique_ptr<ModeModelPanel> modeModel_;
  std::unique_ptr<RunCard> runCard_;
  InputTabs* inputs_ = nullptr;
  PreviewWindow* preview_ = nullptr;
  ResultsWindow* results_ = nullptr;

  // Inside a queue drain the log lines are gathered and written in one edit,
  // only the last progress is shown (a progress bar repaints at once) and
  // only the newest image result is decoded, once, at the drain's end;
  // finished attempts are counted there too.
  struct PendingProgress {
    qint64 done, total, secondsLeft;  // secondsLeft < 0: none shown
  };
  bool draining_ = false;
  QString pendingLog_;
  std::optional<PendingProgress> pendingProgress_;
  bool countsToShow_ = false;
  QString pendingImage_;
  std::function<void(qint64, size_t)> drainObserver_;

  QTimer* outdirTimer_ = nullptr;
  QString announcedOutdir_;
  QString shownMode_;                      // the mode last logged
  BackgroundWork journalScan_;             // names a folder's unfetched video tasks
  std::atomic_bool scanCancelled_{false};  // set on shutdown: a long first read stops at once
  bool shutDown_ = false;
  QSplitter* split_ = nullptr;
  QScrollArea* formScroll_ = nullptr;
  bool balanced_ = false;
  bool firstStart_ = false;
  bool firstRunDone_ = false;  // a run has made something (saved in the settings)
  QString resultsGeometry_;    // as loaded, or as the gallery was last closed
  bool modeTouched_ = false;
  QBoxLayout* workLayout_ = nullptr;
  bool besideInputs_ = false;
  bool runOn_ = false;  // the status says a run is on
};

}  // namespace lumitrel
