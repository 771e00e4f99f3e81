/*
 * Builds the main window, binds its widgets to the shared form and serves as the host that the run
 * engine calls back into. The constructor first fills the form from the settings file and the
 * credential store, then creates the widgets on top of those values, then starts the timers. From
 * there on, work from background threads arrives as tasks in `queue`, which _poll_queue runs on
 * the UI thread. While it runs them, `draining_` makes log lines and progress collect in pending
 * members, and these are painted once when the drain ends. Closing and destroying the window both
 * go through shutdown, which joins the threads before the widgets and the form disappear.
 */
#include "ui/app.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <cmath>
#include <utility>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/intake.h"
#include "engine/journal.h"
#include "settings/settings.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

App::App()
    : App(Deps{std::make_shared<QtDialogs>(),
               std::make_shared<KeychainStore>(),
               EngineOptions{},
               15,
               {}}) {}

App::App(Deps deps) : deps_(std::move(deps)) {
  // A null dialogs or store pointer is replaced here, so the rest of the class dereferences both
  // without checking.
  if (!deps_.dialogs) deps_.dialogs = std::make_shared<QtDialogs>();
  if (!deps_.store) deps_.store = std::make_shared<KeychainStore>();

  // 1. the frame
  setWindowTitle(APP_TITLE);
  resize(1040, 860);
  setMinimumSize(1040, 800);

  // 2. run and window state; the engine holds the two run flags
  _preview_last_text = QStringLiteral("暂无预览");
  _preview_geometry = DEFAULT_PREVIEW_GEOMETRY;
  // `form` and `queue` are declared before `engine` in the class, so they are destroyed after it.
  // Keep that order, because the engine is built on both.
  engine = std::make_unique<RunEngine>(*this, form, queue, deps_.engine);

  // 3. settings
  const Json settings = load_settings();

  // 4. the stored key; a store that cannot be read counts as no key
  if (deps_.store->available()) {
    std::optional<QString> key = deps_.store->read(APP_VENDOR, APP_KEY_NAME);
    // An empty stored key counts as none, so at this point a set `_loaded_key` holds at least one
    // character.
    if (key && !key->isEmpty()) _loaded_key = key;
  }

  // 5. form values
  form.var_key.set_text(QString());
  form.var_key_saved.set_text(_loaded_key ? QStringLiteral("已加载保存的 Key")
                                          : QStringLiteral("未保存 Key"));
  // This has to come before _build_ui: the widgets are bound to the values created here, and
  // _build_ui reads var_preview_open to decide whether to open the preview.
  _preview_geometry = apply_settings(settings, form).preview_geometry;
  form.var_mode_hint.set_text(QString());
  form.var_status.set_text(QStringLiteral("就绪"));
  form.var_progress_text.set_text(QStringLiteral("0 / 0"));
  form.var_progress.set_real(0);
  form.var_site_summary.set_text(QString());

  // 6. the window
  _build_ui();

  // 7-10. key, site and mode follow what was loaded
  if (_loaded_key) _set_key_placeholder();
  _sync_base_preset_by_url();
  _refresh_site_summary();
  _refresh_mode_ui();

  // 11-12. timers
  if (!effectiveKey().isEmpty()) {
    // The probe waits until the window has had 800 ms to come up. With `this` as the timer's
    // context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(800, this, [this] { _probe_models_async(QStringLiteral("启动")); });
  }
  // Starts the pump. This timer fires once, and _poll_queue then re-arms itself, so tasks posted
  // earlier wait in the queue until this first call.
  QTimer::singleShot(120, this, [this] { _poll_queue(); });

  // Video tasks a closed window or a crash left on the service are named at
  // start, and again for each output folder chosen.
  announced_outdir_ = form.var_outdir.text().trimmed();
  scan_journal(announced_outdir_);
  outdir_timer_ = new QTimer(this);
  outdir_timer_->setSingleShot(true);
  outdir_timer_->setInterval(600);
  // Runs once the folder text has been still for 600 ms. The comparison skips a folder that was
  // already announced, for example when the user types a character and deletes it again, and no
  // scan starts during a run.
  connect(outdir_timer_, &QTimer::timeout, this, [this] {
    const QString folder = form.var_outdir.text().trimmed();
    if (folder == announced_outdir_ || engine->running()) return;
    announced_outdir_ = folder;
    scan_journal(folder);
  });
  form.var_outdir.subscribe(this, [this] {
    // Starting a timer that is already running restarts it, so typing a path of twenty characters
    // leads to one scan after the last key, not twenty.
    if (outdir_timer_) outdir_timer_->start();
  });
}

// The threads are joined first because they capture `this`.
App::~App() {
  shutdown();
  // Widgets go while the form they are bound to still exists.
  _close_preview_window();
  // The base class would delete the central widget too, but only after the members of App, `form`
  // among them, are gone. Taking it out and deleting it here reverses that order.
  delete takeCentralWidget();
}

// Reached from both closeEvent and the destructor; the flag turns the second call into a no-op.
// After it returns, the probe and journal threads have ended. A std::thread destroyed while still
// joinable would terminate the program.
void App::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // Abandon the run and the probe: transfers abort, both threads end at once.
  probe_cancel_ = true;
  engine->abandon();
  if (probe_thread_.joinable()) probe_thread_.join();
  // The scan thread is given no cancel flag, so this join waits until its read of the journal is
  // finished.
  if (journal_scan_.joinable()) journal_scan_.join();
}

void App::scan_journal(const QString& folder) {
  // A journal of many runs takes a while to read: never on the UI thread.
  if (journal_scan_.joinable()) journal_scan_.join();
  // The join above is required: assigning to a std::thread that is still joinable terminates the
  // program. The folder is captured by value because the caller's string may be gone before the
  // thread reads it.
  journal_scan_ = std::thread([this, folder] {
    const QString line = pending_tasks_message(folder);
    // An empty message means there is nothing to report. The line goes through the queue because
    // appendLog touches widgets and the pending members, which belong to the UI thread.
    if (!line.isEmpty()) queue.post([this, line] { appendLog(line); });
  });
}

void App::closeEvent(QCloseEvent* event) {
  shutdown();
  _close_preview_window();
  QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- engine host

std::vector<Job> App::collectJobs() {
  return collect_jobs(form);
}

void App::saveSettings() {
  // The preview counts as open when its window exists, whatever var_preview_open says. The map is
  // complete before save_settings is entered, so a number value that makes settings_map throw
  // leaves the existing file untouched.
  save_settings(settings_map(
      form,
      WindowState{preview_win != nullptr, form.var_show_advanced.flag(), preview_geometry_text()}));
}

void App::showBox(BoxKind kind, const QString& title, const QString& text) {
  deps_.dialogs->message(this, kind, title, text);
}

void App::appendLog(const QString& raw) {
  // Whatever reaches the log never shows the key. (Server text has its
  // control characters replaced where it is put into a line.)
  QString text = mask_secrets(raw, effectiveKey());
  // The key in use may be one the user has just typed, while the stored key is a different one, so
  // both are masked.
  if (_loaded_key) text = mask_secrets(text, *_loaded_key);
  // Both arguments go into one arg call, which substitutes them in a single pass. With two chained
  // calls, a "%2" inside the first argument would be taken for a placeholder.
  const QString line = QStringLiteral("[%1] %2\n")
                           .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), text);
  // Inside a queue drain the lines are gathered and written in one edit, so
  // a burst costs one layout pass instead of one per line.
  if (draining_) {
    pending_log_ += line;
    return;
  }
  write_log(line);
}

// Needs `log`, so nothing may be written before _build_log_panel has run. The text goes in through
// a separate cursor, which keeps a selection the user has made from being overwritten; moving the
// widget's own cursor to the end then drops that selection and scrolls down.
void App::write_log(const QString& lines) {
  QTextCursor cursor(log->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(lines);
  log->moveCursor(QTextCursor::End);
  log->ensureCursorVisible();
}

void App::setProgress(qint64 done, qint64 total) {
  if (draining_) {
    // Both progress setters share this one slot, so a plain update that follows a timed one within
    // the same drain also removes the time left from the display.
    pending_progress_ = PendingProgress{done, total, -1};
    return;
  }
  show_progress(done, total, -1);
}

void App::show_progress(qint64 done, qint64 total, qint64 seconds_left) {
  // Prevents a division by zero. A total of 0 therefore shows as "0 / 1" at 0 percent, while 3 of
  // 4 gives 75.
  total = std::max<qint64>(1, total);
  form.var_progress.set_real(static_cast<double>(done) / static_cast<double>(total) * 100.0);
  QString text = QStringLiteral("%1 / %2").arg(done).arg(total);
  // The time left is omitted before the first item is done and once all are done. A value of 0
  // seconds still counts as known and is shown.
  if (seconds_left >= 0 && done > 0 && done < total)
    text += QStringLiteral(" · 剩余约 ") + duration_text(seconds_left);
  form.var_progress_text.set_text(text);
}

void App::setProgressWithTimeLeft(qint64 done, qint64 total, qint64 seconds_left) {
  if (draining_) {
    // A negative estimate is raised to 0, because a negative value in this field means that no
    // time is shown at all.
    pending_progress_ = PendingProgress{done, total, std::max<qint64>(0, seconds_left)};
    return;
  }
  show_progress(done, total, std::max<qint64>(0, seconds_left));
}

// ---------------------------------------------------------------- window

void App::_build_ui() {
  // Qt has no "clam" theme; the default style stays, and the look comes from these rules.
  setStyleSheet(ui_style_sheet());

  auto* central = new QWidget(this);
  auto* frame = new QVBoxLayout(central);
  frame->setContentsMargins(10, 10, 10, 10);
  frame->setSpacing(0);
  setCentralWidget(central);

  _build_basic_card(frame);
  frame->addSpacing(8);
  _build_input_tabs(frame);
  frame->addSpacing(8);
  _build_run_card(frame);
  frame->addSpacing(8);
  _build_log_panel(frame);

  // Nothing holds the focus at start, so the key entry keeps its placeholder
  // until the user clicks into it.
  central->setFocusPolicy(Qt::ClickFocus);
  central->setFocus();

  // The delay lets the constructor return and the event loop start before the second window is
  // created.
  if (form.var_preview_open.flag())
    QTimer::singleShot(80, this, [this] { _open_preview_window(); });
}

void App::_build_basic_card(QVBoxLayout* parent) {
  QWidget* card = add_card(parent, QStringLiteral("基础配置"), QStringLiteral("card_basic"));
  auto* g = new QGridLayout(card);
  basic_grid_ = g;
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(0);
  g->setVerticalSpacing(0);
  // Columns 1 and 4 share the spare width. The key entry spans columns 1 to 2 and the output
  // folder entry 1 to 4, so these two grow with the window while the buttons keep their size.
  g->setColumnStretch(1, 1);
  g->setColumnStretch(4, 1);

  // row 0
  g->addWidget(new QLabel(QStringLiteral("Ark API Key："), card), 0, 0, Qt::AlignLeft);
  ent_key = new QLineEdit(card);
  ent_key->setObjectName(QStringLiteral("ent_key"));
  ent_key->setEchoMode(QLineEdit::Password);
  ent_key->setStyleSheet(
      QStringLiteral("lineedit-password-character: 42;"));  // every character shows as "*"
  bind(ent_key, form.var_key);
  // Routes the entry's focus events through eventFilter, which passes FocusIn on to
  // _on_key_entry_focus_in.
  ent_key->installEventFilter(this);
  g->addWidget(padded(ent_key, 4, 6, 2, 2), 0, 1, 1, 2);
  QPushButton* save_key =
      button(QStringLiteral("保存/更新 Key"), ButtonStyle::Small, card, [this] { _save_key(); });
  g->addWidget(padded(save_key, 0, 6, 0, 0), 0, 3, Qt::AlignLeft);
  QLabel* key_saved = hint_label(card, QStringLiteral("lbl_key_saved"));
  bind(key_saved, form.var_key_saved);
  g->addWidget(key_saved, 0, 4, Qt::AlignLeft);
  g->addWidget(padded(new QLabel(QStringLiteral("每条生成："), card), 10, 4, 0, 0), 0, 5,
               Qt::AlignRight);
  auto* count = bound_number(1, 99, 1, 6, form.var_count, QStringLiteral("spn_count"), card);
  auto* concurrency = bound_number(1, static_cast<double>(kMaxConcurrency), 1, 3,
                                   form.var_concurrency, QStringLiteral("spn_concurrency"), card);
  // The range 1–32 is spelled out in this text while the field takes its limit from
  // kMaxConcurrency, so a change to the constant has to be carried over here by hand.
  const QString concurrency_tip = QStringLiteral(
      "同时进行的生成数（1–32）。1 = 逐条执行，与以往完全相同。\n"
      "视频生成最多按 10 计：Seedance 1.0 pro / 1.0 pro fast / 1.5 pro 每个账号每个模型最多 10 "
      "个运行中任务"
      "（1.0 lite 为 5 个，2.0 个人账号为 3 个），超出的任务会在服务端排队。\n"
      "Seedream / SeedEdit 每个模型每分钟最多 500 "
      "张图片。遇到限流（429）会自动等待后重试，并暂时减少并发。");
  concurrency->setToolTip(concurrency_tip);
  auto* count_row = new QWidget(card);
  auto* count_layout = new QHBoxLayout(count_row);
  count_layout->setContentsMargins(0, 2, 0, 2);
  count_layout->setSpacing(0);
  count_layout->addWidget(count);
  auto* concurrency_label = new QLabel(QStringLiteral("并发数："), count_row);
  concurrency_label->setToolTip(concurrency_tip);
  count_layout->addSpacing(8);
  count_layout->addWidget(concurrency_label);
  count_layout->addWidget(concurrency);
  g->addWidget(count_row, 0, 6, Qt::AlignLeft);
  auto* auto_preview = bound_check(QStringLiteral("自动打开预览"), form.var_auto_preview,
                                   QStringLiteral("chk_auto_preview"), card);
  g->addWidget(padded(auto_preview, 8, 0, 0, 0), 0, 7, Qt::AlignLeft);

  // row 1
  g->addWidget(new QLabel(QStringLiteral("输出目录："), card), 1, 0, Qt::AlignLeft);
  auto* outdir = new QLineEdit(card);
  outdir->setObjectName(QStringLiteral("ent_outdir"));
  bind(outdir, form.var_outdir);
  g->addWidget(padded(outdir, 4, 6, 2, 2), 1, 1, 1, 4);
  g->addWidget(padded(button(QStringLiteral("选择目录"), ButtonStyle::Small, card,
                             [this] { _choose_out(); }),
                      0, 4, 0, 0),
               1, 5, Qt::AlignLeft);
  g->addWidget(
      button(QStringLiteral("打开输出"), ButtonStyle::Small, card, [this] { _open_outdir(); }), 1,
      6, Qt::AlignLeft);
  auto* wm = bound_check(QStringLiteral("添加水印"), form.var_wm, QStringLiteral("chk_wm"), card);
  g->addWidget(padded(wm, 8, 0, 0, 0), 1, 7, Qt::AlignLeft);

  // row 2
  g->addWidget(new QLabel(QStringLiteral("模式："), card), 2, 0, Qt::AlignLeft);
  cb_mode = bound_combo(MODES, 14, form.var_mode, QStringLiteral("cb_mode"), card);
  // The `activated` signal is sent when the user picks an item, not when code changes the
  // selection. Setting var_mode from code therefore does not run the handler; whoever does so must
  // refresh the dependent widgets. The model and site preset boxes below work the same way.
  connect(cb_mode, &QComboBox::activated, this, [this] { _on_mode_changed(); });
  g->addWidget(padded(cb_mode, 4, 6, 2, 2), 2, 1, Qt::AlignLeft);
  g->addWidget(new QLabel(QStringLiteral("方案："), card), 2, 2, Qt::AlignRight);
  cb_model = bound_combo({}, 0, form.var_model_display, QStringLiteral("cb_model"), card);
  connect(cb_model, &QComboBox::activated, this, [this] { _on_model_display_changed(); });
  g->addWidget(padded(cb_model, 0, 0, 2, 2), 2, 3, 1, 4);
  g->addWidget(button(QStringLiteral("高级设置"), ButtonStyle::Small, card,
                      [this] { _toggle_advanced_panel(); }),
               2, 7, Qt::AlignRight);

  // rows 3 and 4
  QLabel* mode_hint = hint_label(card, QStringLiteral("lbl_mode_hint"), 760);
  bind(mode_hint, form.var_mode_hint);
  g->addWidget(mode_hint, 3, 0, 1, 8);
  QLabel* site_summary = hint_label(card, QStringLiteral("lbl_site_summary"), 760);
  bind(site_summary, form.var_site_summary);
  g->addWidget(site_summary, 4, 0, 1, 8);

  // row 5: the advanced panel
  advanced_card = new QGroupBox(QStringLiteral("高级设置（低频）"), card);
  advanced_card->setObjectName(QStringLiteral("advanced_card"));
  QWidget* adv = card_body(advanced_card);
  auto* a = new QGridLayout(adv);
  a->setContentsMargins(0, 0, 0, 0);
  a->setHorizontalSpacing(0);
  a->setVerticalSpacing(0);
  a->setColumnStretch(3, 1);
  a->setColumnStretch(4, 1);
  a->addWidget(new QLabel(QStringLiteral("站点预设："), adv), 0, 0, Qt::AlignLeft);
  QStringList presets;
  for (const auto& [label, url] : BASE_URL_PRESETS) presets << label;
  cb_base_preset =
      bound_combo(presets, 18, form.var_base_preset, QStringLiteral("cb_base_preset"), adv);
  connect(cb_base_preset, &QComboBox::activated, this, [this] { _on_base_preset_changed(); });
  a->addWidget(padded(cb_base_preset, 4, 6, 2, 2), 0, 1, Qt::AlignLeft);
  a->addWidget(padded(button(QStringLiteral("测试连通"), ButtonStyle::Small, adv,
                             [this] { _test_connectivity(); }),
                      6, 4, 0, 0),
               0, 2, Qt::AlignLeft);
  a->addWidget(button(QStringLiteral("刷新可用方案"), ButtonStyle::Small, adv,
                      [this] { _probe_models_async(QStringLiteral("手动")); }),
               0, 3, Qt::AlignLeft);
  a->addWidget(new QLabel(QStringLiteral("Base URL："), adv), 1, 0, Qt::AlignLeft);
  ent_base_url = new QLineEdit(adv);
  ent_base_url->setObjectName(QStringLiteral("ent_base_url"));
  bind(ent_base_url, form.var_base_url);
  ent_base_url->installEventFilter(this);
  a->addWidget(padded(ent_base_url, 4, 6, 2, 2), 1, 1, 1, 5);
  QLabel* note = hint_label(adv, QString(), 760);
  note->setText(QStringLiteral(
      "说明：默认用中国站就够了；国际站、自定义地址、连通检查都放这里，平时可以不动。"));
  a->addWidget(note, 2, 0, 1, 8);

  _apply_advanced_panel_state(true);
}

void App::_build_run_card(QVBoxLayout* parent) {
  QWidget* card = add_card(parent, QStringLiteral("执行与输出"), QStringLiteral("card_run"));
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(0);
  // The lambda captures locals by reference and is used only while this method runs. The actions
  // handed to it outlive the method, so they capture `this` by value. It returns the button so
  // that a caller can give it an object name.
  auto add = [&](const QString& text, ButtonStyle style, int left, int right,
                 std::function<void()> action) {
    QPushButton* b = button(text, style, card, std::move(action));
    buttons->addWidget(padded(b, left, right, 0, 0));
    return b;
  };
  add(QStringLiteral("开始生成"), ButtonStyle::Primary, 0, 4, [this] { start(); });
  add(QStringLiteral("暂停"), ButtonStyle::Small, 2, 2, [this] { pause(); });
  add(QStringLiteral("继续"), ButtonStyle::Small, 2, 2, [this] { resume(); });
  add(QStringLiteral("停止"), ButtonStyle::Small, 2, 2, [this] { stop(); });
  add(QStringLiteral("找回视频"), ButtonStyle::Small, 8, 2, [this] {
    engine->startRecovery();
  })->setObjectName(QStringLiteral("btn_recover_videos"));
  add(QStringLiteral("重试失败项"), ButtonStyle::Small, 2, 2, [this] {
    engine->startRetry();
  })->setObjectName(QStringLiteral("btn_retry_failed"));
  add(QStringLiteral("打开预览"), ButtonStyle::Small, 8, 2, [this] { _open_preview_window(); });
  add(QStringLiteral("关闭预览"), ButtonStyle::Small, 2, 2, [this] { _close_preview_window(); });
  add(QStringLiteral("清空预览"), ButtonStyle::Small, 2, 2, [this] { _clear_preview(); });
  // `log` is still null when this card is built. The lambda reads the member at the time of the
  // click, by which time _build_log_panel has set it.
  add(QStringLiteral("清空日志"), ButtonStyle::Small, 8, 0, [this] { log->clear(); });
  buttons->addStretch(1);
  v->addLayout(buttons);
  v->addSpacing(6);

  auto* status_row = new QHBoxLayout();
  status_row->setSpacing(0);
  status_row->addWidget(new QLabel(QStringLiteral("状态："), card));
  auto* status = new QLabel(card);
  status->setObjectName(QStringLiteral("lbl_status"));
  status->setProperty("uiStyle", QStringLiteral("Status"));
  bind(status, form.var_status);
  status_row->addWidget(status, 1, Qt::AlignLeft);
  auto* progress_text = new QLabel(card);
  progress_text->setObjectName(QStringLiteral("lbl_progress"));
  bind(progress_text, form.var_progress_text);
  status_row->addWidget(padded(progress_text, 8, 0, 0, 0), 0, Qt::AlignRight);
  v->addLayout(status_row);
  v->addSpacing(4);

  pb = new QProgressBar(card);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setRange(0, 100);
  pb->setTextVisible(false);
  pb->setValue(0);
  // The bar has no setter of its own in the progress code: show_progress writes the form value and
  // this subscription moves the bar. Naming `pb` as the subscriber ties the callback to the widget
  // it uses.
  form.var_progress.subscribe(pb, [this] {
    double percent = 0;
    FormValue::parse_real(form.var_progress.text(), percent);
    // The bar takes whole numbers, so the percentage is rounded: 37.5 becomes 38, where a plain
    // cast would give 37.
    pb->setValue(static_cast<int>(std::lround(percent)));
  });
  v->addWidget(pb);
}

void App::_build_log_panel(QVBoxLayout* parent) {
  QWidget* card = add_card(parent, QStringLiteral("操作日志"), QStringLiteral("card_log"), 0);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  log = new QPlainTextEdit(card);
  log->setObjectName(QStringLiteral("log"));
  log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // With the horizontal scroll bar switched off, a long path or address without spaces must be
  // able to break in mid-word, or its end could not be read.
  log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // A scroll bar when the log overflows, so earlier lines can be read back.
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  log->setFrameShape(QFrame::NoFrame);
  // Fixed at five text lines plus 16 pixels; a line height of 18 gives 5 * 18 + 16 = 106.
  log->setFixedHeight(text_line_height(log->font()) * 5 + 2 * 6 + 4);
  v->addWidget(log);
}

void App::_poll_queue() {
  QElapsedTimer timer;
  timer.start();
  draining_ = true;
  const size_t tasks = queue.drain([] {
    // A task that fails must not stop the pump; the window keeps working.
  });
  // Cleared before the flush, so a line logged while the results below are being shown is written
  // at once instead of waiting for the next drain.
  draining_ = false;
  if (!pending_log_.isEmpty()) {
    write_log(pending_log_);
    pending_log_.clear();
  }
  if (pending_progress_) {
    // The slot is emptied before anything is painted, so the same progress is not shown again on
    // the next drain.
    const PendingProgress p = *std::exchange(pending_progress_, std::nullopt);
    show_progress(p.done, p.total, p.seconds_left);
  }
  if (!pending_image_.isEmpty()) {
    // showImage takes a reference, so it is given a local string that stays unchanged even if
    // `pending_image_` is set again during the call.
    const QString newest = std::exchange(pending_image_, QString());
    showImage(newest);
  }
  // The time reported covers the tasks and also the log, progress and image updates that follow
  // them.
  if (drain_observer) drain_observer(timer.nsecsElapsed(), tasks);
  // Re-armed as the last step, so the 100 ms are a pause between drains and not a fixed rate. A
  // task that blocks delays the next drain until it returns, and this timer cannot start a second
  // drain inside a running one.
  QTimer::singleShot(100, this, [this] { _poll_queue(); });
}

void App::_choose_out() {
  const QString picked = deps_.dialogs->choose_folder(this, form.var_outdir.text());
  // An empty result leaves the folder as it was. A new one goes through the form value, so the
  // entry and the journal scan follow it just as they follow typing.
  if (!picked.isEmpty()) form.var_outdir.set_text(picked);
}

void App::_open_outdir() {
  QString folder = form.var_outdir.text().trimmed();
  // The fallback is relative to the working directory and is used for this call only; the form
  // value stays blank. mkpath also succeeds when the folder already exists. If the folder cannot
  // be opened, its path is shown in a box instead.
  if (folder.isEmpty()) folder = QStringLiteral("./output");
  if (!QDir().mkpath(folder)) return;
  if (!deps_.dialogs->open_folder(folder)) {
    showBox(BoxKind::Info, QStringLiteral("输出目录"), folder);
  }
}

void App::_bind_combobox_full_click(QComboBox* box) {
  box->setProperty("_posted", false);
  // This property marks the box for full_click_box; `_posted` is the short lock that eventFilter
  // uses. The inner line edit gets the filter too, since a click on the text lands on it and not
  // on the box.
  box->setProperty("fullClick", true);
  box->installEventFilter(this);
  if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
}

QComboBox* App::bound_combo(const QStringList& items, int width_chars, FormValue& value,
                            const QString& name, QWidget* parent) {
  QComboBox* box = make_read_only_combo(items, width_chars, parent);
  box->setObjectName(name);
  bind(box, value);
  _bind_combobox_full_click(box);
  return box;
}

namespace {

// Finds the combo box behind an event, whether it was sent to the box itself or to a direct child
// such as its line edit. A box without the `fullClick` mark gives null and keeps its normal
// behaviour.
QComboBox* full_click_box(QObject* watched) {
  auto* box = qobject_cast<QComboBox*>(watched);
  if (!box && watched) box = qobject_cast<QComboBox*>(watched->parent());
  return (box && box->property("fullClick").toBool()) ? box : nullptr;
}

// A left press or Alt+Down opens the list. Down without Alt is not a trigger, so it can still step
// through the items. The casts are valid because the event type is checked first.
bool is_full_click_trigger(QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
  }
  return false;
}

}  // namespace

// The focus, move and resize branches only react and let the event continue to its widget.
// Returning true, as for the preview's close and for combo box triggers, stops the event there.
bool App::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ent_key && event->type() == QEvent::FocusIn) _on_key_entry_focus_in();
  // The entry's own context menu takes the focus for a moment: that is not leaving the entry.
  if (watched == ent_base_url && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    _on_base_url_focus_out();
  }
  if (preview_win && watched == preview_win) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
      _on_preview_window_configure();
    if (event->type() == QEvent::Close) {
      _close_preview_window();
      // The close is handled completely by _close_preview_window. Returning here keeps Qt's own
      // close handling from following it, and keeps the code below from using `watched` after that
      // call.
      return true;
    }
  }
  if (QComboBox* box = full_click_box(watched); box && is_full_click_trigger(event)) {
    // The trigger is swallowed even when nothing opens. A disabled box stays shut, and a press 100
    // ms after the list opened is ignored, because the lock lasts 250 ms.
    if (!box->isEnabled() || box->property("_posted").toBool()) return true;
    // A zero delay opens the list on the next pass of the event loop, after the current press has
    // been dealt with. Both timers have the box as context, so they are cancelled if it is
    // destroyed.
    QTimer::singleShot(0, box, [box] {
      box->showPopup();
      box->setProperty("_posted", true);
      QTimer::singleShot(250, box, [box] { box->setProperty("_posted", false); });
    });
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace lumitrel
