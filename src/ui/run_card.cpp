#include "ui/run_card.h"
#include "catalogue/tx.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/cost/estimate.h"
#include "engine/form/form.h"
#include "engine/form/run_limits.h"
#include "engine/records/error_advice.h"
#include "engine/records/journal.h"
#include "engine/run/run_engine.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

RunCard::RunCard(Form& form, WindowDisplay& display, RunEngine& engine, QVBoxLayout* frame,
                 qint64 logLineCap)
    : form_(form),
      display_(display),
      engine_(engine),
      logLineCap_(std::max<qint64>(10, logLineCap)) {
  display_.setRunState(RunState::Ready);
  display_.progress_text.set_text(QStringLiteral("0 / 0"));
  display_.progress.set_real(0);
  addRunCard(frame);
  frame->addSpacing(8);
  addLogCard(frame);
  display_.status.subscribe(this, [this] { followRunForLogFile(); });

  estimateTimer_ = new QTimer(this);
  estimateTimer_->setSingleShot(true);
  estimateTimer_->setInterval(400);
  connect(estimateTimer_, &QTimer::timeout, this, [this] { estimate(); });
  for (FormValue* input : {&form_.var_mode,
                           &form_.var_model,
                           &form_.var_base_url,
                           &form_.var_count,
                           &form_.var_prompt_txt,
                           &form_.txt_img_prompt,
                           &form_.txt_edit_prompt,
                           &form_.txt_video_prompt,
                           &form_.var_img_prompt_fallback,
                           &form_.var_edit_prompt_fallback,
                           &form_.var_video_prompt_fallback,
                           &form_.var_edit_urls,
                           &form_.var_video_image_urls,
                           &form_.var_video_input_mode,
                           &form_.var_img_group,
                           &form_.var_img_max_images,
                           &form_.var_video_res,
                           &form_.var_video_ratio,
                           &form_.var_video_duration,
                           &form_.var_video_audio,
                           &form_.var_video_flex,
                           &form_.var_max_cost,
                           &form_.var_edit_table,
                           &form_.var_img_table,
                           &form_.var_video_table,
                           &form_.var_prompt_vars,
                           &form_.var_vars_in_step,
                           &form_.var_grid_axes,
                           &form_.var_grid_closed}) {
    input->subscribe(this, [this] { estimateSoon(); });
  }
  estimateSoon();
}

RunCard::~RunCard() {
  intakeChecking_.shutdown();
  estimating_.shutdown();
}

void RunCard::startRun() {
  if (checkingIntake_) return;
  // What refuses any start is said at once, not after the input is read.
  if (engine_.refusalBeforeStart()) {
    tell(engine_.start());
    return;
  }
  // The input is read off this thread: a table of 100,000 photos takes
  // seconds, a list of 200,000 prompts and the settings it writes a fifth of one.
  IntakeCheck check = engine_.intakeCheck();
  checkingIntake_ = true;
  followState_();
  if (!check.path.isEmpty())
    Q_EMIT logLine(tx("正在检查任务表：%1").arg(QFileInfo(check.path).fileName()));
  // Handed over under a lock of the standard library: the queued call orders
  // it too, but through Qt's own locks, which the thread sanitizer cannot see.
  struct Handover {
    std::mutex m;
    std::optional<IntakeCheck> check;
  };
  auto handover = std::make_shared<Handover>();
  intakeChecking_.run([this, handover, check = std::move(check)]() mutable {
    engine_.checkIntake(check);
    {
      const std::lock_guard lock(handover->m);
      handover->check = std::move(check);
    }
    QMetaObject::invokeMethod(
        this,
        [this, handover] {
          std::optional<IntakeCheck> checked;
          {
            const std::lock_guard lock(handover->m);
            checked = std::move(handover->check);
          }
          checkingIntake_ = false;
          followState_();
          // The mode, model or table changed meanwhile: checked again, off this thread too.
          if (checked && !checked->sameAs(engine_.intakeCheck())) {
            startRun();
            return;
          }
          tell(engine_.start(std::move(checked)));
        },
        Qt::QueuedConnection);
  });
}

void RunCard::estimateSoon() {
  // Typing goes on undisturbed: the estimate follows when it pauses.
  ++estimateTicket_;
  estimateTimer_->start();
}

void RunCard::estimate() {
  const quint64 ticket = ++estimateTicket_;
  const QString prices = engine_.pricesPath();
  estimating_.run([this, ticket, prices] {
    if (ticket != estimateTicket_.load()) return;  // the inputs changed again meanwhile
    const RunEstimate e = estimate_run(form_, load_prices(prices).table);
    // Nothing to run yet is no error: the line stays empty until there is.
    QString text = e.error.isEmpty() ? estimate_text(e) : QString();
    const bool over =
        !text.isEmpty() &&
        !over_budget_text(e, parse_max_cost(form_.var_max_cost.text()).value_or(0)).isEmpty();
    if (over) text += tx("，高于费用上限");
    // The cap is in the price table's currency: the one the estimate is in.
    const QString currency = e.cost.size() == 1 ? e.cost.begin()->first : QString();
    QMetaObject::invokeMethod(
        this,
        [this, ticket, text, over, currency] {
          if (ticket != estimateTicket_.load()) return;
          estimate_->setText(text);
          estimate_->setToolTip(text);
          if (!currency.isEmpty()) capCurrency_->setText(currency);
          setStyleState(estimate_, "uiWarn", over);
          setStyleState(capEntry_, "uiWarn", over);
        },
        Qt::QueuedConnection);
  });
}

void RunCard::followRunForLogFile() {
  const bool on = display_.runIsOn();
  if (on == runWasOn_) return;
  runWasOn_ = on;
  // A run's file goes on to the next run's start: its last lines ("全部完成",
  // how it went) come after its status.
  if (!on) return;
  logFile_.reset();
  // A new file of its own for each run: never one that is there already,
  // nor a link planted under its name.
  const QDir folder(output_folder(form_.var_outdir.text()));
  if (!QDir().mkpath(folder.path())) return;  // the run says why
  const QString stem = QStringLiteral("lumitrel-log-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 1; n < 100 && !logFile_; ++n) {
    const QString name =
        n == 1 ? stem + QStringLiteral(".txt") : QStringLiteral("%1-%2.txt").arg(stem).arg(n);
    auto file = std::make_unique<QFile>(folder.filePath(name));
    if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      logFile_ = std::move(file);
      logFiles_ << logFile_->fileName();
    } else if (!file->exists()) {
      break;  // the folder cannot take it: the window's log is all there is
    }
  }
}

void RunCard::trimLog() {
  // Trimmed in steps of a hundredth (1,000 lines take 2 ms), so that a long
  // run pays for it rarely and briefly; the first line then says where the
  // earlier ones are.
  QTextDocument* doc = log_->document();
  const bool noted = noteShown_;
  // Each line ends in a line break, which leaves an empty last block.
  const bool open_end = doc->lastBlock().length() <= 1;
  const qint64 kept = doc->blockCount() - (noted ? 1 : 0) - (open_end ? 1 : 0);
  if (kept <= logLineCap_ + std::max<qint64>(1, logLineCap_ / 100)) return;
  const int first = noted ? 1 : 0;
  const int drop = static_cast<int>(kept - logLineCap_);
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  // Found by number, not walked to: a cursor moved block by block lays out
  // every line it passes, which held the window for 300 ms at 10,000 lines.
  cursor.setPosition(doc->findBlockByNumber(first).position());
  cursor.setPosition(doc->findBlockByNumber(first + drop).position(), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  // No run has written a file (none yet, or a folder that took none): the
  // dropped lines are gone, and the note says so rather than name a file.
  const QString note = logFiles_.isEmpty() ? tx("（更早的日志已不在此显示）")
                       : logFiles_.size() == 1
                           ? tx("（更早的日志见 %1）").arg(logFiles_.front())
                           : tx("（更早的日志见 %1）")
                                 .arg(QFileInfo(logFiles_.front())
                                          .dir()
                                          .filePath(QStringLiteral("lumitrel-log-*.txt")));
  cursor.movePosition(QTextCursor::Start);
  if (noted) {
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(note);
  } else {
    cursor.insertText(note + u'\n');
  }
  cursor.endEditBlock();
  noteShown_ = true;
}

void RunCard::tell(const RunStart& start) {
  if (!start.started && !start.text.isEmpty())
    Q_EMIT startRefused(static_cast<int>(start.kind), start.title, start.text);
}

void RunCard::addRunCard(QVBoxLayout* frame) {
  QWidget* card = addCard(frame, tx("执行与输出"), QStringLiteral("card_run"));
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  QHBoxLayout* buttons = addRunButtons(card);
  addCostCap(card, buttons);
  v->addLayout(buttons);
  addRunShortcuts(card);
  v->addSpacing(6);
  addStatusRows(card, v);
}

QHBoxLayout* RunCard::addRunButtons(QWidget* card) {
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(0);
  auto add = [&](const QString& text, ButtonStyle style, int left, int right,
                 std::function<void()> action) {
    QPushButton* b = button(text, style, card, std::move(action));
    buttons->addWidget(padded(b, left, right, 0, 0));
    return b;
  };
  QPushButton* start = add(tx("开始生成"), ButtonStyle::Primary, 0, 4, [this] { startRun(); });
  // The one action of the window, drawn as its default button.
  start->setDefault(true);
  start->setObjectName(QStringLiteral("btn_start"));
  QPushButton* pause = add(tx("暂停"), ButtonStyle::Small, 2, 2, [this] { engine_.pause(); });
  QPushButton* resume = add(tx("继续"), ButtonStyle::Small, 2, 2, [this] { engine_.resume(); });
  QPushButton* stop = add(tx("停止"), ButtonStyle::Small, 2, 2, [this] { engine_.stop(); });
  QPushButton* recover = add(tx("找回视频"), ButtonStyle::Small, kUiGapWide, 2,
                             [this] { tell(engine_.startRecovery()); });
  pause->setObjectName(QStringLiteral("btn_pause"));
  resume->setObjectName(QStringLiteral("btn_resume"));
  stop->setObjectName(QStringLiteral("btn_stop"));
  recover->setObjectName(QStringLiteral("btn_recover_videos"));
  recover_ = recover;
  QPushButton* retry =
      add(tx("重试失败项"), ButtonStyle::Small, 2, 2, [this] { tell(engine_.startRetry()); });
  retry->setObjectName(QStringLiteral("btn_retry_failed"));
  // Offered in the video mode only: drafts are videos.
  QPushButton* drafts =
      add(tx("草稿成片"), ButtonStyle::Small, 2, 2, [this] { tell(engine_.startFinishDrafts()); });
  drafts->setObjectName(QStringLiteral("btn_finish_drafts"));
  drafts->setToolTip(tx("由输出目录中 7 天内的草稿生成成片（分辨率取当前设置）"));
  drafts->setVisible(form_.var_mode.text() == MODE_VIDEO);
  form_.var_mode.subscribe(
      drafts, [this, drafts] { drafts->setVisible(form_.var_mode.text() == MODE_VIDEO); });
  // Each command is offered only when it can do something: no second start
  // during a run or while the input of one is read, no stop with nothing running.
  followState_ = [=, this] {
    const RunState s = display_.runState();
    const bool running = run_is_on(s);
    for (QPushButton* b : {start, recover, retry, drafts})
      b->setEnabled(!running && !checkingIntake_);
    // The focus goes from 暂停 to 继续 and back: left to Qt, it would move on
    // to 停止, and the next Return would end the run.
    const bool canPause = s == RunState::Running, canResume = s == RunState::Paused;
    if (pause->hasFocus() && !canPause && canResume) {
      resume->setEnabled(true);
      resume->setFocus(Qt::OtherFocusReason);
    } else if (resume->hasFocus() && !canResume && canPause) {
      pause->setEnabled(true);
      pause->setFocus(Qt::OtherFocusReason);
    }
    pause->setEnabled(canPause);
    resume->setEnabled(canResume);
    stop->setEnabled(running && s != RunState::Stopping);
  };
  display_.status.subscribe(this, [this] { followState_(); });
  followState_();
  add(tx("打开预览"), ButtonStyle::Small, kUiGapWide, 2, [this] { Q_EMIT openPreviewClicked(); });
  add(tx("关闭预览"), ButtonStyle::Small, 2, 2, [this] { Q_EMIT closePreviewClicked(); });
  add(tx("清空预览"), ButtonStyle::Small, 2, 2, [this] { Q_EMIT clearPreviewClicked(); });
  add(tx("清空日志"), ButtonStyle::Small, kUiGapWide, 0, [this] {
    log_->clear();
    noteShown_ = false;
  });
  buttons->addStretch(1);
  return buttons;
}

void RunCard::addCostCap(QWidget* card, QHBoxLayout* buttons) {
  // The cap goes with the run's commands; the estimate it is held against is below.
  auto* capLabel = new QLabel(tx("费用上限："), card);
  auto* cap = new QLineEdit(card);
  cap->setObjectName(QStringLiteral("ent_max_cost"));
  cap->setPlaceholderText(tx("不限"));
  cap->setFixedWidth(QFontMetrics(cap->font()).horizontalAdvance(QStringLiteral("0000.00")) + 16);
  const QString capTip =
      tx("按价格表估算的费用上限（价格表的币种，如 USD）；留空表示不限。\n"
         "预计费用高于上限时，开始前会先询问；运行中已用费用达到上限后不再开始新的尝试，"
         "进行中的尝试照常完成。");
  cap->setToolTip(capTip);
  capLabel->setToolTip(capTip);
  bind(cap, form_.var_max_cost);
  capEntry_ = cap;
  // The currency beside the figure: the price table's, USD until an estimate says.
  capCurrency_ = new QLabel(QStringLiteral("USD"), card);
  capCurrency_->setObjectName(QStringLiteral("lbl_max_cost_currency"));
  capCurrency_->setProperty("uiStyle", QStringLiteral("Hint"));
  capCurrency_->setToolTip(capTip);
  buttons->addWidget(padded(capLabel, kUiGapWide, 0, 0, 0));
  buttons->addWidget(cap);
  buttons->addWidget(padded(capCurrency_, 4, 0, 0, 0));
}

void RunCard::addRunShortcuts(QWidget* card) {
  // Ctrl+Return starts from anywhere in the window; Esc stops a run that is on.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* start_keys = new QShortcut(keys, card);
    start_keys->setContext(Qt::WindowShortcut);
    connect(start_keys, &QShortcut::activated, this, [this] { startRun(); });
  }
  auto* stop_key = new QShortcut(QKeySequence(Qt::Key_Escape), card);
  stop_key->setContext(Qt::WindowShortcut);
  connect(stop_key, &QShortcut::activated, this, [this] {
    if (engine_.running()) engine_.stop();
  });
}

void RunCard::addStatusRows(QWidget* card, QVBoxLayout* v) {
  auto* status_row = new QHBoxLayout();
  status_row->setSpacing(0);
  status_row->addWidget(new QLabel(tx("状态："), card));
  auto* status = new QLabel(card);
  status->setObjectName(QStringLiteral("lbl_status"));
  status->setProperty("uiStyle", QStringLiteral("Status"));
  bind(status, display_.status);
  display_.status.subscribe(status, [this, status] {
    if (status->property("uiWarn").toBool() == display_.endedWithFailures()) return;
    status->setProperty("uiWarn", display_.endedWithFailures());
    status->style()->unpolish(status);
    status->style()->polish(status);
  });
  status_row->addWidget(status, 0, Qt::AlignLeft);
  // What is in flight, between the state and the count: on the status's own
  // line, so what comes and goes never moves the layout (cut short when
  // narrow; the tooltip holds it whole).
  inFlightLine_ = new QLabel(card);
  inFlightLine_->setObjectName(QStringLiteral("lbl_in_flight"));
  inFlightLine_->setProperty("uiStyle", QStringLiteral("Hint"));
  inFlightLine_->setWordWrap(false);
  inFlightLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  status_row->addWidget(padded(inFlightLine_, 12, 8, 0, 0), 1);
  auto* progress_text = new QLabel(card);
  progress_text->setObjectName(QStringLiteral("lbl_progress"));
  bind(progress_text, display_.progress_text);
  status_row->addWidget(padded(progress_text, 8, 0, 0, 0), 0, Qt::AlignRight);
  v->addLayout(status_row);
  v->addSpacing(4);
  // The bar and the estimate share a line: the run's controls stay short, so
  // the inputs above them keep their room.
  auto* barRow = new QHBoxLayout();
  barRow->setSpacing(kUiGapWide);

  auto* bar = bar_ = new QProgressBar(card);
  bar->setObjectName(QStringLiteral("pb"));
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  bar->setValue(0);
  display_.progress.subscribe(bar, [this, bar] {
    double percent = 0;
    FormValue::parse_real(display_.progress.text(), percent);
    bar->setValue(static_cast<int>(std::lround(percent)));
  });
  barRow->addWidget(bar, 3);
  estimate_ = new QLabel(card);
  estimate_->setObjectName(QStringLiteral("lbl_estimate"));
  estimate_->setProperty("uiStyle", QStringLiteral("Hint"));
  // One line, there from the start: the estimate arriving or growing never
  // moves the window's layout (it may be cut short; the tooltip holds it whole).
  estimate_->setWordWrap(false);
  estimate_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  estimate_->setMinimumHeight(QFontMetrics(estimate_->font()).height());
  estimate_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  barRow->addWidget(estimate_, 2);
  v->addLayout(barRow);
  inFlightTimer_ = new QTimer(this);
  inFlightTimer_->setInterval(1000);
  connect(inFlightTimer_, &QTimer::timeout, this, [this] { showInFlight(); });
  display_.status.subscribe(this, [this] {
    if (display_.runIsOn()) return;
    inFlight_.clear();
    showInFlight();
  });
  // A run that ends with failures says so once, after its last line.
  display_.status.subscribe(this, [this] {
    showProgressText();
    const RunState state = display_.runState();
    if ((state != RunState::Finished && state != RunState::Stopped) || failed_ == 0) return;
    // What a retry can mend is told apart from what it cannot (a refused
    // prompt fails the same way again).
    const qint64 fixed = failed_ - retryable_;
    QString line = tx("成功 %1，失败 %2").arg(succeeded_).arg(failed_);
    if (fixed == 0) {
      line += tx("，可点“重试失败项”重做");
    } else if (retryable_ == 0) {
      line += tx("：重试不能解决，请按上面各行的原因修改输入或设置后再运行");
    } else {
      line += tx("：其中 %1 项可点“重试失败项”重做，%2 项需先按原因修改输入或设置")
                  .arg(retryable_)
                  .arg(fixed);
    }
    if (stopped_ > 0) line += tx("；已停止 %1 项").arg(stopped_);
    QTimer::singleShot(0, this, [this, line] { Q_EMIT summary(line); });
  });
}

void RunCard::countAttempt(const QString& state, const QString& error, bool show) {
  if (state == attempt_state::kSucceeded) {
    ++succeeded_;
  } else if (state == attempt_state::kStopped || state == attempt_state::kAbandoned ||
             explain_failure(error).stopped) {
    ++stopped_;
  } else {
    ++failed_;
    if (explain_failure(error).retryable) ++retryable_;
    if (failed_ == 1) paintBar();  // a new palette re-polishes the bar: only when it turns red
  }
  if (show) showProgressText();
}

void RunCard::showRecoverable(qint64 tasks) {
  recoverable_ = tasks;
  recover_->setText(tasks > 0 ? tx("找回视频（%1）").arg(tasks) : tx("找回视频"));
}

void RunCard::showRateLimitWaits(qint64 attempts) {
  rateWaits_ = attempts;
  showProgressText();
}

void RunCard::paintBar() {
  // The platform's colours, and its error red once an attempt has failed.
  QPalette palette = bar_->style()->standardPalette();
  if (failed_ > 0) palette.setColor(QPalette::Highlight, QColor(0xC4, 0x2B, 0x1C));
  bar_->setPalette(palette);
}

void RunCard::addLogCard(QVBoxLayout* frame) {
  // The log shares its pane with the preview when the preview has no room
  // beside the window (it docks here); the user moves the line between them.
  logSplit_ = new QSplitter(Qt::Horizontal, frame->parentWidget());
  logSplit_->setObjectName(QStringLiteral("split_log_preview"));
  logSplit_->setChildrenCollapsible(false);
  logSplit_->setHandleWidth(8);
  auto* holder = new QWidget(logSplit_);
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  logSplit_->addWidget(holder);
  frame->addWidget(logSplit_, 1);
  QWidget* card = addCard(holderLayout, tx("操作日志"), QStringLiteral("card_log"), 1);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  checklist_ = new QLabel(card);
  checklist_->setObjectName(QStringLiteral("lbl_first_start"));
  checklist_->setTextFormat(Qt::PlainText);
  checklist_->setWordWrap(true);
  checklist_->setContentsMargins(6, 2, 6, 6);
  checklist_->hide();
  v->addWidget(checklist_);
  log_ = new QPlainTextEdit(card);
  log_->setObjectName(QStringLiteral("log"));
  // The log is read and copied from, never typed into.
  log_->setReadOnly(true);
  // Edits through a cursor are kept for undo even in a read-only view: over
  // a long run that history would hold every line ever written and trimmed.
  log_->setUndoRedoEnabled(false);
  log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  log_->setTabChangesFocus(true);
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // A scroll bar when the log overflows, so earlier lines can be read back.
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  log_->setFrameShape(QFrame::NoFrame);
  // At least three lines; the rest of the window's spare height.
  log_->setMinimumHeight(textLineHeight(log_->font()) * 3 + 2 * 6 + 4);
  log_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  v->addWidget(log_);
}

void RunCard::showChecklist(const QString& text) {
  checklist_->setText(text);
  checklist_->setVisible(!text.isEmpty());
}

void RunCard::writeLog(const QString& lines) {
  if (logFile_) {
    logFile_->write(lines.toUtf8());
    logFile_->flush();
  }
  QTextCursor cursor(log_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(lines);
  trimLog();
  log_->moveCursor(QTextCursor::End);
  log_->ensureCursorVisible();
}

void RunCard::showProgress(qint64 done, qint64 total, qint64 secondsLeft) {
  if (done == 0 &&
      (succeeded_ > 0 || failed_ > 0 || stopped_ > 0 || rateWaits_ > 0)) {  // a new run
    succeeded_ = failed_ = retryable_ = stopped_ = rateWaits_ = 0;
    paintBar();
  }
  total = std::max<qint64>(1, total);
  display_.progress.set_real(static_cast<double>(done) / static_cast<double>(total) * 100.0);
  shown_ = {done, total, secondsLeft};
  showProgressText();
}

void RunCard::showProgressText() {
  const auto [done, total, secondsLeft] = shown_;
  QString text = QStringLiteral("%1 / %2").arg(done).arg(total);
  if (failed_ > 0) text += tx(" · 失败 %1").arg(failed_);
  // Paused, nothing is running out; waiting out a limit, nobody knows for how
  // long; and a guess from one or two attempts (a retry's start, a first slow
  // answer) says nothing.
  if (done < total) {
    if (secondsLeft >= 0 && display_.runState() == RunState::Paused) {
      text += tx(" · 已暂停");
    } else if (rateWaits_ > 0) {
      text += tx(" · 限流等待中（%1）").arg(rateWaits_);
    } else if (secondsLeft >= 0 && done >= kAttemptsBeforeEstimate) {
      text += tx(" · 剩余约 ") + duration_text(secondsLeft);
    }
  }
  display_.progress_text.set_text(text);
}

QString RunCard::countsText() const {
  QString text = tx("成功 %1，失败 %2").arg(succeeded_).arg(failed_);
  if (stopped_ > 0) text += tx("，已停止 %1").arg(stopped_);
  return text;
}

void RunCard::showStage(int job, qint64 rep, const QString& stage) {
  auto [it, added] = inFlight_.try_emplace({job, rep});
  if (added) it->second.since.start();
  it->second.stage = stage;
  showInFlight();
}

void RunCard::endStage(int job, qint64 rep) {
  if (inFlight_.erase({job, rep}) > 0) showInFlight();
}

void RunCard::showInFlight() {
  if (inFlight_.empty()) {
    inFlightTimer_->stop();
    inFlightLine_->clear();
    inFlightLine_->setToolTip(QString());
    return;
  }
  if (!inFlightTimer_->isActive()) inFlightTimer_->start();
  // The longest waiting first: that is the one a user wonders about.
  std::vector<std::pair<qint64, QString>> items;
  for (const auto& [at, flight] : inFlight_) {
    const qint64 seconds = flight.since.elapsed() / 1000;
    items.emplace_back(
        seconds,
        tx("[%1] 第%2次 %3 %4 秒").arg(at.first).arg(at.second).arg(flight.stage).arg(seconds));
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  QStringList all;
  for (const auto& item : items) all << item.second;
  constexpr qsizetype kShown = 3;
  QString line =
      tx("进行中 %1 项：").arg(all.size()) + all.mid(0, kShown).join(QStringLiteral(" · "));
  if (all.size() > kShown) line += tx(" · 另 %1 项").arg(all.size() - kShown);
  inFlightLine_->setText(line);
  inFlightLine_->setToolTip(all.join(u'\n'));
}

}  // namespace lumitrel
