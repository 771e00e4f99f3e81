/*
 * Builds the API key row, the site summary and the collapsible advanced panel inside a grid it is
 * handed, and decides which key the rest of the window uses. Edits go into the shared form through
 * bound widgets, while the stored key is kept apart in loadedKey_ and the entry shows only a mask
 * for it. The owner constructs it, applies the settings, adds the rows and then calls
 * showLoadedState(). Changes of key or site leave as signals, so the code that probes models is
 * not called from here directly.
 */
#include "ui/key_site_panel.h"
#include "catalogue/tx.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "engine/form/run_limits.h"
#include "engine/run/run_engine.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {
// After a key that could not be stored: what still holds.
// Made when shown: a constant would be built before the language is chosen.
QString usable_until_closed() {
  return tx("\n本次仍可使用输入框中的 Key，关闭程序后需重新输入。");
}

// What the entry holds while it stands for the stored key (shown as asterisks).
const QString kPlaceholder = QStringLiteral("__saved_key_mask__");
}  // namespace

// Runs before the saved settings reach the form, so it settles only what depends on the key store.
// Preset, summary and mask wait for showLoadedState(), when the Base URL is known and the entry
// exists.
KeySitePanel::KeySitePanel(const WindowContext& context, CredentialStore& store,
                           long connectivityTimeout, ClientTimeouts requestTimeouts)
    : form_(context.form),
      display_(context.display),
      host_(context.host),
      window_(context.window),
      dialogs_(context.dialogs),
      store_(store),
      connectivityTimeout_(connectivityTimeout),
      requestTimeouts_(requestTimeouts) {
  if (store_.available()) {
    std::optional<QString> key = store_.read(APP_VENDOR, APP_KEY_NAME);
    // An empty stored value counts as no key, so loadedKey_, when set, holds text.
    if (key && !key->isEmpty()) loadedKey_ = key;
  }
  form_.var_key.set_text(QString());
  // Three outcomes are told apart: a key was loaded, the store works but holds none, or the store
  // cannot be reached.
  display_.key_saved.set_text(loadedKey_           ? tx("已加载保存的 Key")
                              : store_.available() ? tx("未保存 Key")
                                                   : store_unreachable_text(store_));
  display_.site_summary.set_text(QString());
}

void KeySitePanel::addKeyRow(QGridLayout* grid, int row, QWidget* card) {
  // Two rows of the settings column: the key and its button, then what is stored.
  grid->addWidget(new QLabel(tx("Ark API Key："), card), row, 0, Qt::AlignLeft);
  keyEntry_ = new QLineEdit(card);
  keyEntry_->setObjectName(QStringLiteral("ent_key"));
  keyEntry_->setEchoMode(QLineEdit::Password);
  keyEntry_->setStyleSheet(
      QStringLiteral("lineedit-password-character: 42;"));  // every character shows as "*"
  bind(keyEntry_, form_.var_key);
  // The filter sees the focus arrive before the entry handles it, which is when the mask has to
  // go.
  keyEntry_->installEventFilter(this);
  grid->addWidget(padded(keyEntry_, 0, kUiGap, 2, 2), row, 1);
  QPushButton* save = button(tx("保存/更新 Key"), ButtonStyle::Small, card, [this] { saveKey(); });
  grid->addWidget(save, row, 2, Qt::AlignLeft);
  QLabel* saved = hintLabel(card, QStringLiteral("lbl_key_saved"));
  bind(saved, display_.key_saved);
  grid->addWidget(saved, row + 1, 1, 1, 2, Qt::AlignLeft);
}

void KeySitePanel::addAdvancedToggle(QGridLayout* grid, int row, int column, QWidget* card) {
  grid->addWidget(button(tx("高级设置"), ButtonStyle::Small, card,
                         [this] {
                           // The flag is flipped first because applyAdvancedState() reads it. The
                           // click also needs the grid and panel that addSiteRows() sets, so both
                           // rows must be built before the window is used.
                           display_.show_advanced.set_flag(!display_.show_advanced.flag());
                           applyAdvancedState(false);
                         }),
                  row, column, Qt::AlignLeft);
}

void KeySitePanel::addSiteRows(QGridLayout* grid, int row, QWidget* card) {
  QLabel* summary = hintLabel(card, QStringLiteral("lbl_site_summary"), 760);
  bind(summary, display_.site_summary);
  grid->addWidget(summary, row, 1, 1, 2);

  grid_ = grid;
  // Leaves room for the gap row that applyAdvancedState() sizes. With the summary at row 10, the
  // gap is row 12 and the panel row 13.
  advancedRow_ = row + 3;
  advancedPanel_ = new QGroupBox(tx("高级设置（低频）"), card);
  advancedPanel_->setObjectName(QStringLiteral("advanced_card"));
  QWidget* body = cardBody(advancedPanel_);
  // The same label column as the settings around it, less the panel's inset.
  auto* a = new QGridLayout(body);
  a->setContentsMargins(0, 0, 0, 0);
  a->setHorizontalSpacing(0);
  a->setVerticalSpacing(0);
  a->setColumnStretch(1, 1);
  a->setColumnMinimumWidth(0, std::max(0, settingsLabelWidth(card->font()) - 2 * kUiGap));
  a->addWidget(new QLabel(tx("站点预设："), body), 0, 0, Qt::AlignLeft);
  QStringList presets;
  for (const auto& [label, url] : BASE_URL_PRESETS) presets << label;
  QComboBox* preset =
      boundCombo(presets, 18, form_.var_base_preset, QStringLiteral("cb_base_preset"), body);
  // activated fires only when the user picks an entry. syncPresetToUrl() setting the preset from
  // code therefore does not come back through presetChosen() and overwrite a hand-typed URL.
  connect(preset, &QComboBox::activated, this, [this] { presetChosen(); });
  a->addWidget(padded(preset, 0, 0, 2, 2), 0, 1, Qt::AlignLeft);
  auto* checks = new QWidget(body);
  auto* checkLine = new QHBoxLayout(checks);
  checkLine->setContentsMargins(0, 2, 0, 2);
  checkLine->setSpacing(kUiGap);
  checkLine->addWidget(
      button(tx("测试连通"), ButtonStyle::Small, checks, [this] { testConnectivity(); }));
  checkLine->addWidget(button(tx("刷新可用方案"), ButtonStyle::Small, checks, [this] {
    // QT_TRID_NOOP marks the literal for the translation tools but returns it unchanged, so the
    // signal carries the source text and not the text of the chosen language.
    Q_EMIT probeWanted(QString::fromUtf8(QT_TRID_NOOP("手动")));
  }));
  checkLine->addStretch(1);
  a->addWidget(checks, 1, 1);
  a->addWidget(new QLabel(tx("Base URL："), body), 2, 0, Qt::AlignLeft);
  baseUrlEntry_ = new QLineEdit(body);
  baseUrlEntry_->setObjectName(QStringLiteral("ent_base_url"));
  bind(baseUrlEntry_, form_.var_base_url);
  baseUrlEntry_->installEventFilter(this);
  a->addWidget(padded(baseUrlEntry_, 0, 0, 2, 2), 2, 1);
  // How results are named, and whether a run's end is told to the desktop.
  a->addWidget(new QLabel(tx("文件名模板："), body), 3, 0, Qt::AlignLeft);
  auto* names = new QLineEdit(body);
  names->setObjectName(QStringLiteral("ent_name_template"));
  names->setPlaceholderText(tx("留空为默认（如 edit_001_01_种子）"));
  names->setToolTip(
      tx("结果文件名，可用 {源文件名} {提示词前缀} {种子} {序号} {模型}；\n"
         "不含 {序号} 时自动加在末尾，任务表的“名称”列优先。例：{源文件名}_{序号}"));
  bind(names, form_.var_name_template);
  a->addWidget(padded(names, 0, 0, 2, 2), 3, 1);
  // How results are saved, kept with the other settings one rarely changes.
  auto* options = new QWidget(body);
  auto* optionLine = new QHBoxLayout(options);
  optionLine->setContentsMargins(0, 2, 0, 2);
  optionLine->setSpacing(kUiGapWide);
  QCheckBox* metadata = boundCheck(tx("写入元数据"), form_.var_write_metadata,
                                   QStringLiteral("chk_write_metadata"), options);
  metadata->setToolTip(
      tx("把提示词、种子、模型等写入每个结果文件（图片为 XMP，视频为 MP4 标签），"
         "其他软件也能看到；不含 Key"));
  optionLine->addWidget(metadata);
  QCheckBox* notifyDone = boundCheck(tx("完成时通知"), form_.var_notify_done,
                                     QStringLiteral("chk_notify_done"), options);
  notifyDone->setToolTip(tx("窗口不在前台时，运行结束后发送桌面通知（成功与失败数）"));
  optionLine->addWidget(notifyDone);
  optionLine->addStretch(1);
  a->addWidget(options, 4, 1);
  // Read at start-up, before any text is made: a change shows from the next start.
  a->addWidget(new QLabel(tx("界面语言："), body), 5, 0, Qt::AlignLeft);
  // The two language names skip tx() so that each stays readable to its own speakers whatever
  // language the window is in.
  QComboBox* language = boundWordCombo({{tx("跟随系统"), QStringLiteral("auto")},
                                        {QStringLiteral("中文"), QStringLiteral("zh")},
                                        {QStringLiteral("English"), QStringLiteral("en")}},
                                       form_.var_language, QStringLiteral("cb_language"), body);
  language->setToolTip(tx("界面、日志与输出文件的语言；重新启动 Lumitrel 后生效"));
  a->addWidget(language, 5, 1, Qt::AlignLeft);
  QLabel* note = hintLabel(body, QString(), 760);
  note->setText(
      tx("说明：默认用中国站就够了；国际站、自定义地址、连通检查都放这里，平时可以不动。"));
  a->addWidget(note, 6, 0, 1, 2);

  applyAdvancedState(true);
}

// Needs the settings applied and the rows built. The preset is matched before the summary, which
// takes its site label from the preset.
void KeySitePanel::showLoadedState() {
  if (loadedKey_) showPlaceholder();
  syncPresetToUrl();
  refreshSiteSummary();
}

// The mask is never returned as a key. With a stored key and the mask showing, the stored key is
// used; after a click empties the entry it is still used; once "abc" is typed, "abc" wins, even if
// it was never saved.
QString KeySitePanel::effectiveKey() const {
  const QString typed = form_.var_key.text().trimmed();
  if (!typed.isEmpty() && !placeholderActive_) return typed;
  if (loadedKey_ && !loadedKey_->isEmpty()) return *loadedKey_;
  return QString();
}

void KeySitePanel::showPlaceholder() {
  // Set before the text, so that whoever asks for effectiveKey() as the field changes does not
  // take the mask for a typed key. The mask has a fixed length and tells nothing of the real
  // key's.
  placeholderActive_ = true;
  form_.var_key.set_text(kPlaceholder);
}

bool KeySitePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == keyEntry_ && event->type() == QEvent::FocusIn && placeholderActive_) {
    form_.var_key.set_text(QString());
    placeholderActive_ = false;
  }
  // The entry's own context menu takes the focus for a moment: that is not leaving the entry.
  if (watched == baseUrlEntry_ && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
    // Preset and summary are brought in line before the signal goes out, so listeners find them
    // matching the new URL.
    syncPresetToUrl();
    refreshSiteSummary();
    Q_EMIT baseUrlLeft();
  }
  // The event is only observed: the entry still gets it and handles its focus as usual.
  return QObject::eventFilter(watched, event);
}

void KeySitePanel::saveKey() {
  // Without this check the mask itself would be written to the store in place of the real key.
  if (placeholderActive_) {
    dialogs_.message(
        window_, BoxKind::Info, tx("提示"),
        tx("当前输入框显示的是已保存 Key 的占位星号。如需更换，请点击输入框后再粘贴新 Key。"));
    return;
  }
  const QString key = form_.var_key.text().trimmed();
  if (key.isEmpty()) {
    dialogs_.message(window_, BoxKind::Warning, tx("提示"), tx("请先输入 API Key"));
    return;
  }
  if (key_has_hidden_characters(key)) {
    dialogs_.message(window_, BoxKind::Error, tx("错误"), kKeyHiddenCharacters);
    return;
  }
  if (!store_.available()) {
    dialogs_.message(window_, BoxKind::Error, tx("错误"),
                     store_.missing_message() + usable_until_closed());
    return;
  }
  try {
    store_.write(APP_VENDOR, APP_KEY_NAME, key);
    // Reached only when the write did not throw. After a failure loadedKey_ keeps its former value
    // and the typed text stays in the entry, where effectiveKey() prefers it.
    loadedKey_ = key;
    showPlaceholder();
    // Said beside the key, where it stays: a success needs no box to close.
    display_.key_saved.set_text(tx("Key 已保存到系统凭据（下次自动加载，界面不显示明文）"));
    Q_EMIT probeWanted(QString::fromUtf8(QT_TRID_NOOP("保存 Key")));
  } catch (const std::exception& e) {
    // The typed key is used all the same: only the next start lacks it.
    dialogs_.message(window_, BoxKind::Error, tx("错误"),
                     tx("保存失败：") + error_message(e) + usable_until_closed());
  }
}

void KeySitePanel::syncPresetToUrl() {
  const QString guessed = guess_base_preset_label(form_.var_base_url.text());
  // Written only when it differs, so leaving the URL entry unchanged does not touch the form.
  if (form_.var_base_preset.text().trimmed() != guessed) form_.var_base_preset.set_text(guessed);
}

void KeySitePanel::refreshSiteSummary() {
  QString label = form_.var_base_preset.text();
  // An empty preset falls back to a guess from the URL, so the summary can name a site before any
  // preset is set.
  if (label.isEmpty()) label = guess_base_preset_label(form_.var_base_url.text());
  label = label.trimmed();
  const QString mode = form_.var_mode.text().trimmed();
  QString hint;
  if (mode == MODE_VIDEO) {
    hint = tx("视频先用“推荐质量”；想试新能力再去高级区碰实验方案。");
  } else if (mode == MODE_IMAGE) {
    hint = tx("图片先用“推荐 / 轻量稳”；不满意再换“质量优先”。");
  } else if (mode == MODE_EDIT) {
    hint = tx("图片编辑已替你固定推荐方案，直接填内容即可。");
  } else {
    hint = tx("默认走中国站；只有跨区或特殊 Key 才需要切国际站。");
  }
  // Both arguments are filled in one pass, so a "%1" inside the label would be left as it is.
  display_.site_summary.set_text(tx("当前站点：%1。%2").arg(label, hint));
}

// Brings grid and panel in line with the show_advanced flag. The first call comes from
// addSiteRows() while the window is still being built; `initial` keeps that one out of the log,
// though advancedShown is emitted all the same.
void KeySitePanel::applyAdvancedState(bool initial) {
  const bool show = display_.show_advanced.flag();
  // The 6 px gap is an empty row above the panel: the group box keeps its
  // own margins, so its frame never runs through its first row.
  if (show) {
    grid_->setRowMinimumHeight(advancedRow_ - 1, 6);
    grid_->addWidget(advancedPanel_, advancedRow_, 0, 1, 3);
    advancedPanel_->show();
    Q_EMIT advancedShown();
  } else {
    grid_->setRowMinimumHeight(advancedRow_ - 1, 0);
    // Taking the panel out of the grid leaves it a child of the card, so it is still owned and can
    // be added again. With the gap row back at 0, the closed panel takes up no height.
    grid_->removeWidget(advancedPanel_);
    advancedPanel_->hide();
  }
  if (!initial) host_.appendLog(show ? tx("已展开高级设置") : tx("已收起高级设置"));
}

void KeySitePanel::presetChosen() {
  const QString label = form_.var_base_preset.text().trimmed();
  const QString* url = table_find(BASE_URL_PRESETS, label);
  // A label without an address in the table leaves the Base URL as the user has it.
  if (!url || url->isEmpty()) return;
  // Must be read before the new URL overwrites it. Both sides are compared in normalised form, so
  // choosing the preset of the site already in use is logged but starts no new probe.
  const QString old = norm_base_url(form_.var_base_url.text());
  form_.var_base_url.set_text(*url);
  refreshSiteSummary();
  host_.appendLog(tx("已切换站点预设：") + label);
  if (norm_base_url(*url) != old) Q_EMIT probeWanted(QString::fromUtf8(QT_TRID_NOOP("站点切换")));
}

void KeySitePanel::testConnectivity() {
  // Tests with the key in force, so a typed key can be tried before it is saved.
  const QString key = effectiveKey();
  if (key_too_short(key)) {
    dialogs_.message(window_, BoxKind::Error, tx("错误"), tx("请先输入或保存有效 API Key"));
    return;
  }
  if (key_has_hidden_characters(key)) {
    dialogs_.message(window_, BoxKind::Error, tx("错误"), kKeyHiddenCharacters);
    return;
  }
  const QString base = norm_base_url(form_.var_base_url.text());
  host_.appendLog(tx("测试连通：") + base);
  // One request on a connection of its own. It blocks the window, so it has
  // a total deadline as well as the wait for data, and a cap on the answer.
  try {
    ArkMediaClient client(key, base, connectivityTimeout_, nullptr, requestTimeouts_);
    const ConnectivityResult r =
        client.test_connectivity(connectivityTimeout_, static_cast<double>(connectivityTimeout_));
    host_.appendLog(tx("连通测试返回 HTTP %1（接口不同站点可能未开放 /models，这里仅做连通性参考）")
                        .arg(r.status));
    // The status is logged first, so an answer without JSON, or with no model ids in it, still
    // counts as a reply from the site.
    if (r.json) {
      const QStringList ids = collect_model_ids_from_models_resp(*r.json);
      if (!ids.isEmpty()) host_.appendLog(tx("/models 返回模型数（解析到）：%1").arg(ids.size()));
    }
  } catch (const std::exception& e) {
    // A failure ends as a log line and no box. Control characters are stripped because the message
    // may repeat text that came from outside.
    host_.appendLog(tx("连通测试失败：") + strip_controls(error_message(e)));
  }
}

}  // namespace lumitrel
