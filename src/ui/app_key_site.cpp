// The API key and the site panel.
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/http_session.h"
#include "client/json_util.h"
#include "client/log_text.h"
#include "ui/app.h"

namespace lumitrel {

// Decides which API key is in force, stores a new one, keeps preset, base URL and site summary in
// step, folds the advanced panel and tests the connection. The key field holds either typed text
// or a placeholder, told apart by _key_placeholder_active; a typed key wins, then _loaded_key,
// then an empty string. A saved key or a changed address leads to _probe_models_async, which reads
// key and address back from this state, so both must be set before it is called. The connection
// test runs on the calling thread instead.
QString App::effectiveKey() {
  const QString typed = form.var_key.text().trimmed();
  if (!typed.isEmpty() && !_key_placeholder_active) return typed;
  if (_loaded_key && !_loaded_key->isEmpty()) return *_loaded_key;
  return QString();
}

void App::_set_key_placeholder() {
  _key_placeholder_active = true;
  form.var_key.set_text(_key_placeholder_token);
}

void App::_on_key_entry_focus_in() {
  if (!_key_placeholder_active) return;
  // Focus empties the field even if nothing is typed afterwards; effectiveKey then falls back to
  // _loaded_key, so the saved key stays in use.
  form.var_key.set_text(QString());
  _key_placeholder_active = false;
}

void App::_save_key() {
  if (_key_placeholder_active) {
    showBox(BoxKind::Info, QStringLiteral("提示"),
            QStringLiteral(
                "当前输入框显示的是已保存 Key 的占位星号。如需更换，请点击输入框后再粘贴新 Key。"));
    return;
  }
  const QString key = form.var_key.text().trimmed();
  if (key.isEmpty()) {
    showBox(BoxKind::Warning, QStringLiteral("提示"), QStringLiteral("请先输入 API Key"));
    return;
  }
  if (!deps_.store->available()) {
    showBox(BoxKind::Error, QStringLiteral("错误"), deps_.store->missing_message());
    return;
  }
  try {
    // A failed write throws here, so _loaded_key stays as it was and the typed text remains in the
    // field for another try.
    deps_.store->write(APP_VENDOR, APP_KEY_NAME, key);
    _loaded_key = key;
    _set_key_placeholder();
    form.var_key_saved.set_text(QStringLiteral("已保存 Key"));
    _probe_models_async(QStringLiteral("保存 Key"));
    showBox(BoxKind::Info, QStringLiteral("成功"),
            QStringLiteral("Key 已保存到系统凭据（下次自动加载，界面不显示明文）"));
  } catch (const std::exception& e) {
    showBox(BoxKind::Error, QStringLiteral("错误"),
            QStringLiteral("保存失败：") + error_message(e));
  }
}

void App::_sync_base_preset_by_url() {
  const QString guessed = guess_base_preset_label(form.var_base_url.text());
  if (form.var_base_preset.text().trimmed() != guessed) form.var_base_preset.set_text(guessed);
}

void App::_refresh_site_summary() {
  QString label = form.var_base_preset.text();
  if (label.isEmpty()) label = guess_base_preset_label(form.var_base_url.text());
  label = label.trimmed();
  const QString mode = form.var_mode.text().trimmed();
  QString hint;
  if (mode == MODE_VIDEO) {
    hint = QStringLiteral("视频先用“推荐质量”；想试新能力再去高级区碰实验方案。");
  } else if (mode == MODE_IMAGE) {
    hint = QStringLiteral("图片先用“推荐 / 轻量稳”；不满意再换“质量优先”。");
  } else if (mode == MODE_EDIT) {
    hint = QStringLiteral("图片编辑已替你固定推荐方案，直接填内容即可。");
  } else {
    hint = QStringLiteral("默认走中国站；只有跨区或特殊 Key 才需要切国际站。");
  }
  // Both markers are filled in one call, so a percent sequence inside the label is not taken for
  // the second marker.
  form.var_site_summary.set_text(QStringLiteral("当前站点：%1。%2").arg(label, hint));
}

void App::_apply_advanced_panel_state(bool initial) {
  const bool show = form.var_show_advanced.flag();
  // The 6 px gap is an empty row above the panel: the group box keeps its
  // own margins, so its frame never runs through its first row.
  if (show) {
    basic_grid_->setRowMinimumHeight(5, 6);
    basic_grid_->addWidget(advanced_card, 6, 0, 1, 8);
    advanced_card->show();
    // The window grows to keep the inputs whole when the screen has room;
    // otherwise the input area scrolls.
    QTimer::singleShot(0, this, [this] { grow_to_fit(); });
  } else {
    // The grid keeps a row's minimum height even when the row is empty, so the gap is reset.
    // removeWidget only ends the layout's control; hide() makes the card vanish.
    basic_grid_->setRowMinimumHeight(5, 0);
    basic_grid_->removeWidget(advanced_card);
    advanced_card->hide();
  }
  if (!initial)
    appendLog(show ? QStringLiteral("已展开高级设置") : QStringLiteral("已收起高级设置"));
}

void App::grow_to_fit() {
  QWidget* central = centralWidget();
  if (!central || isMaximized() || isFullScreen()) return;
  // Applies pending layout changes now, so the sizes read below include a panel that was just
  // added.
  central->layout()->activate();
  // What the tallest input page lacks in its scroll area is what the window grows by.
  int lacking = 0;
  for (QScrollArea* scroll : nb->findChildren<QScrollArea*>()) {
    if (!scroll->widget()) continue;
    // The viewport size as it would be without scroll bars, so a visible bar does not distort the
    // shortfall.
    const int viewport = scroll->maximumViewportSize().height();
    lacking = std::max(lacking, scroll->widget()->minimumSizeHint().height() - viewport);
  }
  if (lacking <= 0) return;
  int need = height() + lacking;
  // Leaves 40 px of the usable screen height free. With a height of 700, 150 lacking and 800
  // usable, need is min(850, 760) = 760. The test below only lets the window grow.
  if (QScreen* s = screen()) need = std::min(need, s->availableGeometry().height() - 40);
  if (height() < need) resize(width(), need);
}

void App::_toggle_advanced_panel() {
  form.var_show_advanced.set_flag(!form.var_show_advanced.flag());
  _apply_advanced_panel_state(false);
}

void App::_on_base_url_focus_out() {
  // Address of the last applied probe result. While it is empty, leaving the field starts a probe
  // even if the URL is unchanged.
  const QString before = _probed_base_url;
  _sync_base_preset_by_url();
  _refresh_site_summary();
  const QString now = norm_base_url(form.var_base_url.text());
  if (before.isEmpty() || now != before) _probe_models_async(QStringLiteral("Base URL 变更"));
}

void App::_on_base_preset_changed() {
  const QString label = form.var_base_preset.text().trimmed();
  const QString* url = table_find(BASE_URL_PRESETS, label);
  if (!url || url->isEmpty()) return;
  // Taken before the field is overwritten; both sides are normalised, so picking the preset of the
  // address already in use starts no probe.
  const QString old = norm_base_url(form.var_base_url.text());
  form.var_base_url.set_text(*url);
  _refresh_site_summary();
  appendLog(QStringLiteral("已切换站点预设：") + label);
  if (norm_base_url(*url) != old) _probe_models_async(QStringLiteral("站点切换"));
}

void App::_test_connectivity() {
  const QString key = effectiveKey();
  if (key_too_short(key)) {
    showBox(BoxKind::Error, QStringLiteral("错误"), QStringLiteral("请先输入或保存有效 API Key"));
    return;
  }
  const QString base = norm_base_url(form.var_base_url.text());
  appendLog(QStringLiteral("测试连通：") + base);
  // One request on a connection of its own. It blocks the window, so it has
  // a total deadline as well as the wait for data, and a cap on the answer.
  try {
    ArkMediaClient client(key, base, deps_.connectivity_timeout, nullptr, deps_.probe_timeouts);
    const ConnectivityResult r = client.test_connectivity(
        deps_.connectivity_timeout, static_cast<double>(deps_.connectivity_timeout));
    appendLog(
        QStringLiteral("连通测试返回 HTTP %1（接口不同站点可能未开放 /models，这里仅做连通性参考）")
            .arg(r.status));
    if (r.json) {
      const QStringList ids = collect_model_ids_from_models_resp(*r.json);
      if (!ids.isEmpty())
        appendLog(QStringLiteral("/models 返回模型数（解析到）：%1").arg(ids.size()));
    }
  } catch (const std::exception& e) {
    appendLog(QStringLiteral("连通测试失败：") + strip_controls(error_message(e)));
  }
}

}  // namespace lumitrel
