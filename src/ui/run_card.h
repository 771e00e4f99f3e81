// The run commands with the status and progress ("执行与输出"), and the log
// ("操作日志") below them.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "ui/background_work.h"
#include "ui/window_display.h"

class QFile;
class QLabel;
class QLineEdit;
class QTimer;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace lumitrel {

struct Form;
struct RunStart;
class RunEngine;

class RunCard : public QObject {
  Q_OBJECT

 public:
  // Adds both cards to `frame`, 8 px apart. The log keeps the newest
  // `logLineCap` lines; every line from a run's start to the next run's also
  // goes to that run's log file in the output folder
  // ("lumitrel-log-yyyyMMdd-HHmmss.txt").
  RunCard(Form& form, WindowDisplay& display, RunEngine& engine, QVBoxLayout* frame,
          qint64 logLineCap = 100000);
  ~RunCard() override;
  Q_DISABLE_COPY_MOVE(RunCard)

  // Appends finished, time-stamped lines and keeps the newest in view.
  void writeLog(const QString& lines);
  // The first start's checklist above the log; empty hides it.
  void showChecklist(const QString& text);
  // "done / total", and the estimated time left when there is one (seconds_left >= 0).
  void showProgress(qint64 done, qint64 total, qint64 secondsLeft);
  // A finished attempt of the run on: failures show in the progress and the
  // bar. `show`: the progress text now; a burst of them shows it once, later.
  // A stop is no failure, and a failure counts as one a retry may mend or not.
  void countAttempt(const QString& state, const QString& error, bool show = true);
  void showProgressText();
  // What is in flight: where each attempt stands and for how long, on one line.
  void showStage(int job, qint64 rep, const QString& stage);
  void endStage(int job, qint64 rep);
  // "成功 3，失败 1" (and "，已停止 2"): the run's counts so far.
  QString countsText() const;
  // Attempts of the current run that failed (stops not among them).
  qint64 failedCount() const { return failed_; }
  qint64 succeededCount() const { return succeeded_; }
  // The log's pane, where the preview docks when it has no room beside.
  QSplitter* logSplit() const { return logSplit_; }
  qsizetype inFlight() const { return static_cast<qsizetype>(inFlight_.size()); }
  // Video tasks "找回视频" can fetch: counted on the button while there are any.
  void showRecoverable(qint64 tasks);
  qint64 recoverable() const { return recoverable_; }
  // Attempts waiting out a rate limit: no time left can be guessed meanwhile.
  void showRateLimitWaits(qint64 attempts);

 Q_SIGNALS:
  void openPreviewClicked();
  void closePreviewClicked();
  void clearPreviewClicked();
  // A run command started nothing: the box to show, from the engine's answer.
  void startRefused(int kind, const QString& title, const QString& text);
  // A line for the log: how the run went, after "全部完成".
  void summary(const QString& line);
  // A line for the log from the card itself ("正在检查任务表：…").
  void logLine(const QString& line);

 private:
  void addRunCard(QVBoxLayout* frame);
  // The run's commands in a row; the cost cap beside them; their keys; status, progress, estimate.
  QHBoxLayout* addRunButtons(QWidget* card);
  void addCostCap(QWidget* card, QHBoxLayout* buttons);
  void addRunShortcuts(QWidget* card);
  void addStatusRows(QWidget* card, QVBoxLayout* v);
  void addLogCard(QVBoxLayout* frame);
  void tell(const RunStart& start);
  // "开始生成": a task table is read and checked on a thread of its own first,
  // so that a table of many photos never holds the window.
  void startRun();

  Form& form_;
  WindowDisplay& display_;
  RunEngine& engine_;
  void paintBar();
  void followRunForLogFile();
  void trimLog();
  // The estimate of a run of the form, a moment after the inputs last
  // changed; worked out off the UI thread (it reads TXT files and folders).
  void estimateSoon();
  void estimate();
  static constexpr qint64 kAttemptsBeforeEstimate = 3;

  QPlainTextEdit* log_ = nullptr;
  QLabel* checklist_ = nullptr;
  QSplitter* logSplit_ = nullptr;
  QLineEdit* capEntry_ = nullptr;
  QLabel* capCurrency_ = nullptr;
  const qint64 logLineCap_;
  std::unique_ptr<QFile> logFile_;  // the newest run's log file
  QStringList logFiles_;            // every one written since the window opened
  bool runWasOn_ = false;
  bool noteShown_ = false;  // the log's first line says where earlier lines are
  QProgressBar* bar_ = nullptr;
  QPushButton* recover_ = nullptr;
  qint64 succeeded_ = 0, failed_ = 0, retryable_ = 0, stopped_ = 0;
  qint64 rateWaits_ = 0;
  qint64 recoverable_ = 0;
  struct Shown {
    qint64 done = 0, total = 0, secondsLeft = -1;
  } shown_;
  QLabel* estimate_ = nullptr;
  struct Flight {
    QString stage;
    QElapsedTimer since;  // the attempt's start
  };
  std::map<std::pair<int, qint64>, Flight> inFlight_;
  QLabel* inFlightLine_ = nullptr;
  QTimer* inFlightTimer_ = nullptr;  // the seconds tick on while anything is in flight
  void showInFlight();
  QTimer* estimateTimer_ = nullptr;
  std::atomic<quint64> estimateTicket_{0};  // the newest asked for; older answers are dropped
  bool checkingIntake_ = false;
  std::function<void()> followState_;  // which run commands are offered now
  BackgroundWork intakeChecking_;
  BackgroundWork estimating_;  // last: it stops before the rest goes
};

}  // namespace lumitrel
