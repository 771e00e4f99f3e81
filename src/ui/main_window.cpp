#include "ui/main_window.h"
#include "catalogue/tx.h"
#include "ui/grid_bar.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "catalogue/catalogue.h"
#include "catalogue/model_table.h"
#include "client/ark_error.h"
#include "engine/form/run_limits.h"
#include "engine/inputs/intake.h"
#include "engine/records/journal.h"
#include "settings/settings.h"
#include "ui/input_tabs.h"
#include "ui/key_site_panel.h"
#include "ui/mode_model_panel.h"
#include "ui/preview.h"
#include "ui/preview_window.h"
#include "ui/results_window.h"
#include "ui/run_card.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

MainWindow::MainWindow()
    : MainWindow(Deps{std::make_shared<QtDialogs>(),
                      std::make_shared<KeychainStore>(),
                      EngineOptions{},
                      15,
                      {}}) {}

MainWindow::MainWindow(Deps deps) : deps_(std::move(deps)) {
  if (!deps_.dialogs) deps_.dialogs = std::make_shared<QtDialogs>();
  if (!deps_.store) deps_.store = std::make_shared<KeychainStore>();
  setWindowTitle(APP_TITLE);
  // Before any widget is polished: the guard takes their wheel focus then.
  guardWheelChanges(this);

  // Lanes wait on the network nearly all the time; when instant answers keep
  // every core busy, the window drawing them goes first.
  EngineOptions engineOptions = deps_.engine;
  engineOptions.lane_nice = 19;
  // A story's takes are chosen by the user in the gallery.
  engineOptions.wait_for_picks = true;
  if (engineOptions.prices_path.isEmpty()) engineOptions.prices_path = prices_path();
  engine_ = std::make_unique<RunEngine>(*this, form_, queue_.poster(), engineOptions);
  // The model table first: the settings' model and the lists read it.
  const QString modelsLine = load_user_models(models_path());
  // No settings file yet: a first start, shown the way until its first run.
  const bool noSettings = !QFile::exists(settings_path());
  QString settingsNote;
  const Json settings = load_settings(&settingsNote);
  const WindowContext context{this, form_, display_, *this, *deps_.dialogs};
  keySite_ = std::make_unique<KeySitePanel>(context, *deps_.store, deps_.connectivityTimeout,
                                            deps_.probeTimeouts);
  const LoadedSettings loaded = apply_settings(settings, form_);
  const QString previewGeometry = loaded.preview_geometry;
  resultsGeometry_ = loaded.results_geometry;
  firstRunDone_ = !noSettings && loaded.first_run_done;
  firstStart_ = !firstRunDone_;
  display_.preview_open.set_flag(loaded.preview_open);
  display_.show_advanced.set_flag(loaded.show_advanced);
  modeModel_ = std::make_unique<ModeModelPanel>(
      context, [this] { return keySite_->effectiveKey(); }, deps_.probeTimeouts);

  // Qt has no "clam" theme; the default style stays, and the look comes from these rules.
  setStyleSheet(uiStyleSheet());
  auto* central = new QWidget(this);
  auto* frame = new QVBoxLayout(central);
  frame->setContentsMargins(10, 10, 10, 10);
  frame->setSpacing(0);
  setCentralWidget(central);
  connect(keySite_.get(), &KeySitePanel::advancedShown, this,
          [this] { QTimer::singleShot(0, this, [this] { growToFit(); }); });
  buildPanes(frame, context);
  if (!settingsNote.isEmpty()) appendLog(settingsNote);
  if (!modelsLine.isEmpty()) appendLog(modelsLine);
  preview_ = new PreviewWindow(form_.var_auto_preview, previewGeometry, this);
  preview_->setDock(runCard_->logSplit());
  // "上一个"/"下一个" go through the results of the run on, or of the last one.
  display_.status.subscribe(this, [this] {
    const bool on = display_.runIsOn();
    if (on && !runOn_) preview_->newRun();
    // A run's end line is written: the gallery reads on.
    if (!on && runOn_ && results_) results_->journalChanged();
    runOn_ = on;
  });
  connectParts();
  fitToScreen();
  // A mode changes the model and the inputs sent: however it was changed (a
  // tab, the list, a key, the gallery), the log says so.
  shownMode_ = form_.var_mode.text();
  form_.var_mode.subscribe(this, [this] {
    const QString mode = form_.var_mode.text();
    if (mode == shownMode_) return;
    appendLog(tx("模式已切换：%1 → %2").arg(tx(shownMode_), tx(mode)));
    shownMode_ = mode;
  });

  // Nothing holds the focus at start, so the key entry keeps its placeholder
  // until the user clicks into it.
  central->setFocusPolicy(Qt::ClickFocus);
  central->setFocus();
  if (display_.preview_open.flag()) preview_->openWhenShown();

  keySite_->showLoadedState();
  modeModel_->refresh();
  inputs_->followModel();
  if (!effectiveKey().isEmpty()) {
    QTimer::singleShot(800, this,
                       [this] { modeModel_->probe(QString::fromUtf8(QT_TRID_NOOP("启动"))); });
  }
  QTimer::singleShot(120, this, [this] { pumpQueue(); });

  followOutputFolder();
  followChecklist();
}

void MainWindow::followChecklist() {
  if (!firstStart_) return;
  auto update = [this] {
    if (!firstStart_) return;
    const QString mode = form_.var_mode.text();
    auto filled = [this](const FormValue& v) {
      // The built-in example in a prompt area is shown to be replaced: no input yet.
      for (const FormValue Form::*area :
           {&Form::txt_edit_prompt, &Form::txt_img_prompt, &Form::txt_video_prompt}) {
        if (&v == &(form_.*area) && prompt_is_example(form_, area)) return false;
      }
      return !v.text().trimmed().isEmpty();
    };
    // A key typed, saved or in the key store: every site asks for one, the
    // local sandbox too (any 20 characters), so an address alone ticks nothing.
    const bool keyReady = !effectiveKey().isEmpty();
    bool inputs = false;
    if (mode == MODE_EDIT) {
      inputs = filled(form_.var_edit_urls) || filled(form_.var_edit_table);
    } else if (mode == MODE_IMAGE) {
      inputs = filled(form_.txt_img_prompt) || filled(form_.var_prompt_txt) ||
               filled(form_.var_img_table);
    } else {
      const bool fromImage = form_.var_video_input_mode.text() == VIDEO_INPUT_IMAGE;
      inputs = filled(form_.var_video_table) ||
               (fromImage ? filled(form_.var_video_image_urls)
                          : filled(form_.txt_video_prompt) || filled(form_.var_prompt_txt));
    }
    const bool modeChosen = modeTouched_ || inputs;
    auto item = [](bool done, const QString& mark, const QString& text) {
      return (done ? QStringLiteral("✓") : mark) + u' ' + text;
    };
    // One line above the log (it wraps when narrow): the inputs keep their room.
    const QStringList items = {
        item(keyReady, QStringLiteral("①"),
             tx("填入 Ark API Key（或在“高级设置”中把 Base URL 设为本地沙盒）")),
        item(modeChosen, QStringLiteral("②"), tx("选择模式")),
        item(inputs, QStringLiteral("③"), tx("填写输入：图片、提示词或任务表")),
        keyReady && modeChosen && inputs ? tx("都已就绪：按“开始生成”（Ctrl+Enter）")
                                         : tx("然后按“开始生成”（Ctrl+Enter）")};
    runCard_->showChecklist(tx("开始之前：") + items.join(tx("　")));
  };
  form_.var_mode.subscribe(this, [this] { modeTouched_ = true; });
  for (FormValue* v : {&form_.var_key, &form_.var_base_url, &form_.var_mode, &form_.var_edit_urls,
                       &form_.var_edit_table, &form_.txt_img_prompt, &form_.var_prompt_txt,
                       &form_.var_img_table, &form_.var_video_table, &form_.var_video_image_urls,
                       &form_.txt_video_prompt, &form_.var_video_input_mode})
    v->subscribe(this, update);
  // Gone for good once a run has made something (a refused or failed start
  // may need the steps again); the settings keep that for later starts.
  display_.status.subscribe(this, [this] {
    const RunState state = display_.runState();
    if (!firstStart_ || (state != RunState::Finished && state != RunState::Stopped) ||
        runCard_->succeededCount() == 0)
      return;
    firstStart_ = false;
    firstRunDone_ = true;
    runCard_->showChecklist({});
    try {
      saveSettings();
    } catch (const std::exception& e) {
      appendLog(error_message(e));
    }
  });
  update();
}

void MainWindow::buildPanes(QVBoxLayout* frame, const WindowContext& context) {
  // Two panes share the height, split by a line the user can move: the work
  // (settings and inputs) and the run with its log. The run's controls are
  // in no scroll area, so they never scroll away; a taller window gives its
  // height to the inputs, not to the log.
  split_ = new QSplitter(Qt::Vertical, frame->parentWidget());
  split_->setObjectName(QStringLiteral("split_inputs_log"));
  split_->setChildrenCollapsible(false);
  split_->setHandleWidth(kUiGap);
  auto* work = new QWidget(split_);
  work->setObjectName(QStringLiteral("pane_work"));
  // Settings in a column beside the inputs where the window is wide enough,
  // above them where it is not (arrangePanes); each scrolls on its own when
  // short, never one inside the other.
  workLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, work);
  workLayout_->setContentsMargins(0, 0, 0, 0);
  workLayout_->setSpacing(kUiGap);
  formScroll_ = new QScrollArea(work);
  formScroll_->setObjectName(QStringLiteral("form_scroll"));
  formScroll_->setFrameShape(QFrame::NoFrame);
  formScroll_->setWidgetResizable(true);
  formScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* settings = new QWidget(formScroll_);
  auto* settingsLayout = new QVBoxLayout(settings);
  settingsLayout->setContentsMargins(0, 0, 0, 0);
  settingsLayout->setSpacing(0);
  buildBasicCard(settingsLayout);
  settingsLayout->addStretch(1);
  formScroll_->setWidget(settings);
  workLayout_->addWidget(formScroll_, 0);

  auto* inputsHolder = new QWidget(work);
  auto* holderLayout = new QVBoxLayout(inputsHolder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  holderLayout->setSpacing(0);
  QWidget* inputsCard = addCard(holderLayout, tx("输入参数"), QStringLiteral("card_inputs"), 1);
  auto* inputsLayout = new QVBoxLayout(inputsCard);
  inputsLayout->setContentsMargins(0, 0, 0, 0);
  inputs_ = new InputTabs(context, inputsCard);
  inputsLayout->addWidget(inputs_, 1);
  // Templates and comparisons go with every tab's prompts; shown by "变量/对比"
  // beside the task table, so that the usual inputs keep their room. They
  // apply while the bar is open and nothing is made from values out of
  // sight: closed (as every start begins), its values wait for it to open.
  auto* gridBar = new GridBar(form_, inputsCard);
  inputsLayout->addWidget(gridBar);
  auto followGrid = [this, gridBar] {
    gridBar->setVisible(display_.show_grid.flag());
    form_.var_grid_closed.set_flag(!display_.show_grid.flag());
  };
  display_.show_grid.subscribe(gridBar, followGrid);
  followGrid();
  workLayout_->addWidget(inputsHolder, 1);

  auto* bottom = new QWidget(split_);
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->setSpacing(0);
  runCard_ = std::make_unique<RunCard>(form_, display_, *engine_, bottomLayout, deps_.logLineCap);
  split_->addWidget(work);
  split_->addWidget(bottom);
  split_->setStretchFactor(0, 1);
  split_->setStretchFactor(1, 0);
  frame->addWidget(split_, 1);
  arrangePanes();
}

void MainWindow::arrangePanes() {
  // Side by side when the inputs keep the width their widest page needs
  // beside a settings column of at least 400 px; the column takes about a
  // third of a wide window, up to 520 px.
  if (!workLayout_ || !formScroll_ || !inputs_) return;
  const int width = centralWidget() ? centralWidget()->width() : this->width();
  int inputsNeed = 0;
  for (QScrollArea* page : inputs_->findChildren<QScrollArea*>()) {
    if (page->widget())
      inputsNeed = std::max(inputsNeed, page->widget()->minimumSizeHint().width());
  }
  inputsNeed += 2 * kUiGapWide + 8;
  const int column = std::clamp(width * 36 / 100, 400, 520);
  const bool beside = width >= column + kUiGap + inputsNeed;
  QWidget* settings = formScroll_->widget();
  if (beside) {
    workLayout_->setDirection(QBoxLayout::LeftToRight);
    formScroll_->setMaximumHeight(QWIDGETSIZE_MAX);
    formScroll_->setFixedWidth(column);
  } else {
    workLayout_->setDirection(QBoxLayout::TopToBottom);
    formScroll_->setMinimumWidth(0);
    formScroll_->setMaximumWidth(QWIDGETSIZE_MAX);
    // Above the inputs, no taller than the settings are: the rest is theirs.
    settings->adjustSize();
    formScroll_->setMaximumHeight(settings->sizeHint().height());
  }
  besideInputs_ = beside;
}

void MainWindow::followOutputFolder() {
  // Video tasks a closed window or a crash left on the service are named at
  // start, and again for each output folder chosen.
  announcedOutdir_ = form_.var_outdir.text().trimmed();
  scanJournal(announcedOutdir_);
  outdirTimer_ = new QTimer(this);
  outdirTimer_->setSingleShot(true);
  outdirTimer_->setInterval(600);
  connect(outdirTimer_, &QTimer::timeout, this, [this] {
    const QString folder = form_.var_outdir.text().trimmed();
    if (folder == announcedOutdir_ || engine_->running()) return;
    announcedOutdir_ = folder;
    scanJournal(folder);
    if (results_) results_->folderChanged();
  });
  form_.var_outdir.subscribe(this, [this] { outdirTimer_->start(); });
  // What "找回视频" can fetch changes when a video run or a recovery ends;
  // an image run leaves it as it was, and the journal is not read again.
  display_.status.subscribe(this, [this] {
    const RunState state = display_.runState();
    if (state != RunState::Finished && state != RunState::Stopped) return;
    if (form_.var_mode.text() == MODE_VIDEO || runCard_->recoverable() > 0)
      scanJournal(form_.var_outdir.text().trimmed(), false);
  });
}

MainWindow::~MainWindow() {
  shutdown();
  // Widgets go while the form they are bound to still exists.
  delete preview_;
  delete takeCentralWidget();
}

void MainWindow::connectParts() {
  connect(keySite_.get(), &KeySitePanel::probeWanted, modeModel_.get(), &ModeModelPanel::probe);
  connect(keySite_.get(), &KeySitePanel::baseUrlLeft, modeModel_.get(),
          &ModeModelPanel::baseUrlLeft);
  connect(modeModel_.get(), &ModeModelPanel::modeShown, inputs_, &InputTabs::showMode);
  connect(modeModel_.get(), &ModeModelPanel::siteSummaryStale, keySite_.get(),
          &KeySitePanel::refreshSiteSummary);
  connect(inputs_, &InputTabs::modeChosen, modeModel_.get(), &ModeModelPanel::chooseMode);
  connect(inputs_, &InputTabs::videoInputChanged, modeModel_.get(), &ModeModelPanel::refresh);
  connect(inputs_, &InputTabs::pageShown, this, [this] {
    if (balanced_) QTimer::singleShot(0, this, [this] { balancePanes(); });
  });
  connect(runCard_.get(), &RunCard::openPreviewClicked, preview_, &PreviewWindow::open);
  connect(runCard_.get(), &RunCard::startRefused, this,
          [this](int kind, const QString& title, const QString& text) {
            showBox(static_cast<BoxKind>(kind), title, text);
          });
  connect(runCard_.get(), &RunCard::summary, this, &MainWindow::appendLog);
  connect(runCard_.get(), &RunCard::logLine, this, &MainWindow::appendLog);
  connect(runCard_.get(), &RunCard::closePreviewClicked, preview_, &PreviewWindow::dismiss);
  connect(runCard_.get(), &RunCard::clearPreviewClicked, preview_, &PreviewWindow::clear);
  connect(preview_, &PreviewWindow::failed, this, &MainWindow::appendLog);
}

void MainWindow::buildBasicCard(QVBoxLayout* frame) {
  QWidget* card = addCard(frame, tx("基础配置"), QStringLiteral("card_basic"));
  // One column of settings: a label column, the fields, a button beside some.
  auto* g = new QGridLayout(card);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(0);
  g->setVerticalSpacing(0);
  g->setColumnStretch(1, 1);
  g->setColumnMinimumWidth(0, settingsLabelWidth(card->font()));
  // Built row by row, left to right: that is also the order Tab moves in.
  keySite_->addKeyRow(g, 0, card);
  addOutputRow(g, 2, card);
  modeModel_->addModeRow(g, 4, card);
  modeModel_->addHintRow(g, 6, card);
  addRunSettings(g, 7, card);
  keySite_->addAdvancedToggle(g, 9, 1, card);
  keySite_->addSiteRows(g, 10, card);
}

void MainWindow::addRunSettings(QGridLayout* grid, int row, QWidget* card) {
  grid->addWidget(new QLabel(tx("每条生成："), card), row, 0, Qt::AlignLeft);
  auto* count = boundNumber(1, 99, 1, 6, form_.var_count, QStringLiteral("spn_count"), card);
  auto* concurrency = boundNumber(1, static_cast<double>(kMaxConcurrency), 1, 3,
                                  form_.var_concurrency, QStringLiteral("spn_concurrency"), card);
  const QString tip =
      tx("同时进行的生成数（1–32）。1 = 一次只生成一个，一个完成后再开始下一个。\n"
         "视频生成最多按 10 计：Seedance 1.0 pro / 1.0 pro fast / 1.5 pro 每个账号每个模型最多 10 "
         "个运行中任务"
         "（1.0 lite 为 5 个，2.0 个人账号为 3 个），超出的任务会在服务端排队。\n"
         "Seedream / SeedEdit 每个模型每分钟最多 500 "
         "张图片。遇到限流（429）会自动等待后重试，并暂时减少并发。");
  concurrency->setToolTip(tip);
  auto* box = new QWidget(card);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(0);
  line->addWidget(count);
  auto* label = new QLabel(tx("并发数："), box);
  label->setToolTip(tip);
  line->addSpacing(kUiGapWide);
  line->addWidget(label);
  line->addWidget(concurrency);
  line->addStretch(1);
  grid->addWidget(box, row, 1, 1, 2);
  auto* options = new QWidget(card);
  auto* optionLine = new QHBoxLayout(options);
  optionLine->setContentsMargins(0, 2, 0, 2);
  optionLine->setSpacing(kUiGapWide);
  optionLine->addWidget(boundCheck(tx("自动打开预览"), form_.var_auto_preview,
                                   QStringLiteral("chk_auto_preview"), options));
  optionLine->addWidget(
      boundCheck(tx("添加水印"), form_.var_wm, QStringLiteral("chk_wm"), options));
  optionLine->addStretch(1);
  grid->addWidget(new QLabel(tx("选项："), card), row + 1, 0, Qt::AlignLeft);
  grid->addWidget(options, row + 1, 1, 1, 2);
}

void MainWindow::addOutputRow(QGridLayout* grid, int row, QWidget* card) {
  grid->addWidget(new QLabel(tx("输出目录："), card), row, 0, Qt::AlignLeft);
  auto* outdir = new QLineEdit(card);
  outdir->setObjectName(QStringLiteral("ent_outdir"));
  bind(outdir, form_.var_outdir);
  grid->addWidget(padded(outdir, 0, kUiGap, 2, 2), row, 1);
  grid->addWidget(
      button(tx("选择目录"), ButtonStyle::Small, card, [this] { chooseOutputFolder(); }), row, 2,
      Qt::AlignLeft);
  auto* box = new QWidget(card);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(kUiGap);
  line->addWidget(button(tx("打开输出"), ButtonStyle::Small, box, [this] { openOutputFolder(); }));
  QPushButton* results = button(tx("结果"), ButtonStyle::Small, box, [this] { showResults(); });
  results->setObjectName(QStringLiteral("btn_results"));
  results->setToolTip(tx("浏览输出目录中的全部结果：缩略图、提示词、种子，重试与再生成"));
  line->addWidget(results);
  line->addStretch(1);
  grid->addWidget(box, row + 1, 1, 1, 2);
}

void MainWindow::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // Abandon the run and the probe: transfers abort, both threads end at once.
  modeModel_->shutdown();
  engine_->abandon();
  scanCancelled_ = true;
  journalScan_.shutdown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Video tasks in flight are billed and go on without the window; the user
  // decides, knowing that "找回视频" fetches them later.
  if (const qint64 tasks = engine_->running() ? engine_->videoTasksInFlight() : 0; tasks > 0) {
    const QString text =
        tx("有 %1 个视频任务仍在生成并已计费，关闭后可用“找回视频”取回。仍要关闭？").arg(tasks);
    if (!deps_.dialogs->confirm(this, tx("关闭"), text)) {
      event->ignore();
      return;
    }
  } else if (const qsizetype requests = engine_->running() ? runCard_->inFlight() : 0;
             requests > 0) {
    // An image asked for is billed when it is made: closing drops what comes back.
    const QString text = tx("有 %1 个请求正在进行，已发出的请求可能已计费；关闭后其结果不会保存。"
                            "仍要关闭？")
                             .arg(requests);
    if (!deps_.dialogs->confirm(this, tx("关闭"), text)) {
      event->ignore();
      return;
    }
  }
  shutdown();
  preview_->close();
  QMainWindow::closeEvent(event);
}

void MainWindow::setDrainObserver(std::function<void(qint64, size_t)> observer) {
  drainObserver_ = std::move(observer);
}

void MainWindow::pumpQueue() {
  QElapsedTimer timer;
  timer.start();
  draining_ = true;
  // A slice of the UI thread, then the window's own events: at 32 lanes
  // posts can come faster than they are shown, and one drain to the end
  // froze the window for the whole run.
  constexpr auto kSlice = std::chrono::milliseconds(15);
  const size_t tasks = queue_.drain_until(std::chrono::steady_clock::now() + kSlice, [] {
    // A task that fails must not stop the pump; the window keeps working.
  });
  draining_ = false;
  if (!pendingLog_.isEmpty()) runCard_->writeLog(std::exchange(pendingLog_, QString()));
  if (std::exchange(countsToShow_, false)) runCard_->showProgressText();
  if (pendingProgress_) {
    const PendingProgress p = *std::exchange(pendingProgress_, std::nullopt);
    runCard_->showProgress(p.done, p.total, p.secondsLeft);
  }
  if (!pendingImage_.isEmpty()) preview_->showResult(std::exchange(pendingImage_, QString()));
  if (drainObserver_) drainObserver_(timer.nsecsElapsed(), tasks);
  QTimer::singleShot(queue_.empty() ? 100 : 0, this, [this] { pumpQueue(); });
}

void MainWindow::fitToScreen() {
  // Works from about 900 x 600 up, and never opens larger than the screen's
  // free area: a laptop, or a desktop at 150 %, sees the whole window.
  QSize want(1200, 860);
  QSize least(900, 600);
  if (QScreen* s = screen()) {
    // The window manager's frame and title bar come on top of this.
    const QSize room = s->availableGeometry().size() - QSize(16, 48);
    want = want.boundedTo(room);
    least = least.boundedTo(room);
  }
  setMinimumSize(least);
  resize(want);
}

void MainWindow::balancePanes() {
  // The work pane gets what it asks for, down to three lines of log; beyond
  // that the log offers five lines and the inputs' prompts take the rest.
  const int total = split_->height();
  QWidget* bottom = split_->widget(1);
  const int bottomLeast = bottom->minimumSizeHint().height();
  // Its least holds three lines of log; five are offered, the user's drag decides.
  const int bottomWant = bottomLeast + 2 * textLineHeight(font());
  // What the work pane asks for: each prompt with eight lines.
  const int topWant = split_->widget(0)->sizeHint().height();
  const int top = std::clamp(std::max(total - bottomWant, std::min(topWant, total - bottomLeast)),
                             0, std::max(0, total - bottomLeast));

  split_->setSizes({top, total - top});
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  arrangePanes();
  if (!balanced_) {
    balanced_ = true;
    QTimer::singleShot(0, this, [this] { balancePanes(); });
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const bool wasBeside = besideInputs_;
  arrangePanes();
  if (balanced_ && wasBeside != besideInputs_)
    QTimer::singleShot(0, this, [this] { balancePanes(); });
}

void MainWindow::growToFit() {
  // The advanced panel opened: the window grows by what the settings lack,
  // as far as the screen lets it, and the panes share out the height again.
  QWidget* central = centralWidget();
  if (!central) return;
  arrangePanes();
  central->layout()->activate();
  if (!isMaximized() && !isFullScreen()) {
    const int lacking =
        formScroll_->widget()->sizeHint().height() - formScroll_->viewport()->height();
    int need = height() + std::max(0, lacking);
    if (QScreen* s = screen()) need = std::min(need, s->availableGeometry().height() - 48);
    if (height() < need) resize(width(), need);
  }
  QTimer::singleShot(0, this, [this] { balancePanes(); });
}

void MainWindow::chooseOutputFolder() {
  const QString picked = deps_.dialogs->chooseFolder(this, form_.var_outdir.text());
  if (!picked.isEmpty()) form_.var_outdir.set_text(picked);
}

void MainWindow::openOutputFolder() {
  const QString folder = output_folder(form_.var_outdir.text());
  if (!QDir().mkpath(folder)) return;
  if (!deps_.dialogs->openFolder(folder)) showBox(BoxKind::Info, tx("输出目录"), folder);
}

void MainWindow::showResults() {
  if (!results_) {
    ResultsWindow::Deps d{*deps_.dialogs, [this] { return output_folder(form_.var_outdir.text()); },
                          [this](const std::vector<ResultEntry>& picked, bool rerun) {
                            const RunStart s = engine_->startSelected(picked, rerun);
                            if (!s.started && !s.text.isEmpty()) showBox(s.kind, s.title, s.text);
                            return s.started;
                          },
                          [this](const ResultEntry& take) {
                            QString why;
                            const bool picked =
                                engine_->pickTake(take.inputs.story.story, take.inputs.story.shot,
                                                  static_cast<int>(take.rep), &why);
                            if (!picked) showBox(BoxKind::Info, tx("选用此条"), why);
                            return picked;
                          }};
    results_ = new ResultsWindow(std::move(d), this);
    // Where the user left it, while that is whole on a screen; else centred
    // on this window and inside the screen's free area, title bar and frame
    // included.
    connect(results_, &ResultsWindow::closedAt, this,
            [this](const QRect& r) { resultsGeometry_ = formatGeometry(r); });
    const std::optional<QRect> stored = parseGeometry(resultsGeometry_);
    bool whereLeft = false;
    for (QScreen* s : QGuiApplication::screens()) {
      if (stored && s->availableGeometry().contains(*stored)) {
        results_->resize(stored->size());
        results_->move(stored->topLeft());
        whereLeft = true;
        break;
      }
    }
    if (QScreen* s = screen(); s && !whereLeft) {
      const QRect area = s->availableGeometry();
      const QSize frame(16, 48);  // the window manager's, added to the window
      const QRect placed = centredWithin(QSize(1100, 720) + frame, frameGeometry(), area);
      results_->resize(placed.size() - frame);
      results_->move(placed.topLeft());
    }
  }
  results_->show();
  results_->raise();
  results_->activateWindow();
}

QString MainWindow::resultsGeometry() const {
  // The gallery's frame, as the preview's is kept: where it stands and its size.
  if (!results_ || !results_->isVisible()) return resultsGeometry_;
  return formatGeometry(QRect(results_->pos(), results_->size()));
}

void MainWindow::scanJournal(const QString& folder, bool announce) {
  // A journal of many runs takes a while to read: never on the UI thread, and
  // the window never waits for a scan. Folders named meanwhile are read in turn.
  journalScan_.run([this, folder, announce] {
    qint64 count = 0;
    const QString line = pending_tasks_message(folder, &count, &scanCancelled_);
    QMetaObject::invokeMethod(
        this,
        [this, line, count, announce] {
          if (announce && !line.isEmpty()) appendLog(line);
          runCard_->showRecoverable(count);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace lumitrel
