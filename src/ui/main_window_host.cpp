// The main window as the run engine's host.
#include <QFileInfo>

#include "catalogue/tx.h"
#include "client/local_clock.h"
#include "client/log_text.h"
#include "engine/inputs/intake.h"
#include "settings/settings.h"
#include "ui/key_site_panel.h"
#include "ui/main_window.h"
#include "ui/mode_model_panel.h"
#include "ui/preview.h"
#include "ui/preview_window.h"
#include "ui/results_window.h"
#include "ui/run_card.h"

namespace lumitrel {

QString MainWindow::effectiveKey() {
  return keySite_->effectiveKey();
}

std::vector<Job> MainWindow::collectJobs(QStringList& notes) {
  return collect_jobs(form_, &notes);
}

void MainWindow::saveSettings() {
  settingsSaver()();
}

std::function<void()> MainWindow::settingsSaver() {
  // The window's own state is taken now; the form is read where it is written.
  const WindowState window{preview_->isOpen(), display_.show_advanced.flag(),
                           preview_->geometryText(), resultsGeometry(), firstRunDone_};
  return [this, window] { save_settings(settings_map(form_, window)); };
}

std::map<QString, QString> MainWindow::modelStandIns(const QString& baseUrl) {
  return modeModel_->standIns(baseUrl);
}

QStringList MainWindow::modelsUnlisted(const QString& baseUrl) {
  return modeModel_->unlisted(baseUrl);
}

void MainWindow::showBox(BoxKind kind, const QString& title, const QString& text) {
  deps_.dialogs->message(this, kind, title, text);
}

void MainWindow::runStateChanged(RunState state) {
  display_.setRunState(state, runCard_->failedCount());
}

std::optional<bool> MainWindow::ask(const QString& title, const QString& text) {
  return deps_.dialogs->confirm(this, title, text);
}

void MainWindow::appendLog(const QString& raw) {
  // Whatever reaches the log never shows the key. (Server text has its
  // control characters replaced where it is put into a line.)
  QString text = mask_secrets(raw, effectiveKey());
  if (const auto& loaded = keySite_->loadedKey()) text = mask_secrets(text, *loaded);
  const QString line = QStringLiteral("[%1] %2\n")
                           .arg(local_now().time().toString(QStringLiteral("HH:mm:ss")), text);
  if (draining_) {
    pendingLog_ += line;
    return;
  }
  runCard_->writeLog(line);
}

void MainWindow::setProgress(qint64 done, qint64 total) {
  if (draining_) {
    pendingProgress_ = PendingProgress{done, total, -1};
    return;
  }
  runCard_->showProgress(done, total, -1);
}

void MainWindow::setProgressWithTimeLeft(qint64 done, qint64 total, qint64 secondsLeft) {
  secondsLeft = std::max<qint64>(0, secondsLeft);
  if (draining_) {
    pendingProgress_ = PendingProgress{done, total, secondsLeft};
    return;
  }
  runCard_->showProgress(done, total, secondsLeft);
}

void MainWindow::setRateLimitWaits(qint64 attempts) {
  runCard_->showRateLimitWaits(attempts);
}

void MainWindow::runRefused(const QString& why) {
  // As a refusal at the start says it: the run never sent anything.
  deps_.dialogs->message(this, BoxKind::Error, tx("参数错误"), why);
}

void MainWindow::storyAwaitsPick(const QString& story, int shot, const QStringList& files) {
  // The run waits for the user: the takes side by side, and a word on the
  // desktop for whoever looks elsewhere.
  showResults();
  results_->awaitPick(story, shot);
  const QString text = tx("故事“%1”镜头 %2 的 %3 条已完成，请选用一条")
                           .arg(cut_text(story, 60))
                           .arg(shot)
                           .arg(files.size());
  deps_.dialogs->notify(this, tx("等待选用"), text);
}

void MainWindow::runFinished(const RunSummary&) {
  // Told to the desktop only when nobody is looking at the window.
  if (!form_.var_notify_done.flag() || isActiveWindow()) return;
  const bool stopped = display_.runState() == RunState::Stopping;
  deps_.dialogs->notify(this, stopped ? tx("Lumitrel 运行已停止") : tx("Lumitrel 运行完成"),
                        runCard_->countsText());
}

void MainWindow::attemptStage(int job, qint64 rep, const QString& stage) {
  runCard_->showStage(job, rep, stage);
}

void MainWindow::attemptFinished(const AttemptRecord& record) {
  runCard_->endStage(record.job, record.rep);
  // Counted at once (the run's end summary reads the counts); shown once per drain.
  runCard_->countAttempt(record.state, record.error, !draining_);
  if (draining_) countsToShow_ = true;
  if (results_) results_->journalChanged();
}

void MainWindow::showImage(const QString& path) {
  preview_->keepResult(path);
  // A burst of results in one drain costs one decode: the newest replaces
  // the others before anything could be painted.
  if (draining_) {
    pendingImage_ = path;
    return;
  }
  preview_->showResult(path);
}

void MainWindow::showVideoPreview(const QString& path) {
  pendingImage_.clear();  // the video is newer than any image of this drain
  const std::optional<QString> frame = extractVideoFirstFrame(path);
  if (frame && QFileInfo::exists(*frame)) {
    showImage(*frame);
    appendLog(tx("已抽取首帧预览"));
    return;
  }
  preview_->showText(
      tx("视频已生成（未抽取首帧）\n%1\n\n提示：若放置 ffmpeg 到程序目录，可自动抽取首帧。")
          .arg(path));
}

}  // namespace lumitrel
