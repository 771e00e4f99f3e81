// Mode and model selection, and the model-availability probe.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <set>

#include "catalogue/catalogue.h"
#include "client/ark_client.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "ui/app.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {

// Keeps mode, model and input tab in agreement and finds out which catalogue models the current
// site offers. A tab change sets the mode, and _refresh_mode_ui then rebuilds the hint, the model
// list and the dependent controls. _probe_models_async takes a cached result or starts a worker
// thread, whose outcome returns through queue and is stored by _apply_model_probe_result before
// the form is refreshed. The worker and the form share _probe_cache under probe_cache_m_, and
// _probe_running admits one probe at a time. Stored results count only while the form's normalised
// address equals _probed_base_url.
bool is_common_known_model(const QString& id) {
  return DEFAULT_EDIT_MODELS.contains(id) || DEFAULT_IMAGE_MODELS.contains(id) ||
         DEFAULT_VIDEO_MODELS.contains(id);
}

// The cache key holds the address, the key's length in code points and its last six characters, so
// a longer key is not kept whole. A 36-character key ending in abc123 gives base|36|abc123.
QString probe_cache_key(const QString& base, const QString& key) {
  return QStringLiteral("%1|%2|%3").arg(base).arg(key.toUcs4().size()).arg(key.right(6));
}

}  // namespace

void App::_on_mode_changed() {
  _refresh_mode_ui();
  _refresh_site_summary();
}

void App::_on_model_display_changed() {
  const QString raw = parse_model_display(form.var_model_display.text());
  if (raw.isEmpty()) return;
  form.var_model.set_text(raw);
  form.var_model_display.set_text(format_model_display(raw));
}

void App::_on_notebook_tab_changed() {
  QWidget* current = nb ? nb->currentWidget() : nullptr;
  QString mode;
  if (current == tab_edit) {
    mode = MODE_EDIT;
  } else if (current == tab_img) {
    mode = MODE_IMAGE;
  } else if (current == tab_video) {
    mode = MODE_VIDEO;
  } else {
    return;
  }
  // Ends the round trip: _refresh_mode_ui selects a tab, the queued tab signal comes back here and
  // finds the mode already set.
  if (form.var_mode.text().trimmed() == mode) return;
  form.var_mode.set_text(mode);
  _on_mode_changed();
}

void App::_set_mode_hint(const QString& mode) {
  const QString* hint = table_find(MODE_HINTS, mode);
  form.var_mode_hint.set_text(hint ? *hint : QString());
}

void App::_set_model_display_values(const QStringList& ids) {
  QStringList names;
  for (const QString& id : ids) names << format_model_display(id);
  cb_model->clear();
  cb_model->addItems(names);
  show_combo_value(cb_model,
                   form.var_model_display.text());  // the form's value, not the first item
}

QStringList App::_get_mode_candidate_models(const QString& mode) const {
  const QStringList* candidates = mode_candidates(mode);
  return candidates ? *candidates : QStringList();
}

QStringList App::_get_mode_probe_available_models(const QString& mode) const {
  // An empty list means that nothing is known for this address or mode, and callers treat it so
  // rather than as a ban on every model.
  if (_probed_available_by_mode.empty() ||
      _probed_base_url != norm_base_url(form.var_base_url.text()))
    return {};
  auto it = _probed_available_by_mode.find(mode);
  return it == _probed_available_by_mode.end() ? QStringList() : it->second;
}

QStringList App::_get_mode_combobox_values(const QString& mode) const {
  const QStringList candidates = _get_mode_candidate_models(mode);
  const QStringList available = _get_mode_probe_available_models(mode);
  if (available.isEmpty()) return candidates;
  QStringList values;
  // Walking the candidates keeps the catalogue order: candidates A, B, C with C, A available give
  // A, C. Without a match the full list is offered, so the box is not emptied by a probe.
  for (const QString& c : candidates) {
    if (available.contains(c)) values << c;
  }
  return values.isEmpty() ? candidates : values;
}

void App::_safe_set_model_value(const QString& id) {
  form.var_model.set_text(id);
  form.var_model_display.set_text(format_model_display(id));
}

// Changes no model despite the name; it only logs that the current id is missing from the probe
// result.
void App::_maybe_switch_to_available_model(const QString& mode) {
  const QStringList available = _get_mode_probe_available_models(mode);
  if (available.isEmpty()) return;
  const QString cur = form.var_model.text().trimmed();
  if (available.contains(cur)) return;
  appendLog(QStringLiteral("提示：当前模型“%1”不在探测结果中（已保留你的手动输入）。").arg(cur));
}

void App::_refresh_mode_ui() {
  const QString mode = form.var_mode.text();
  _set_mode_hint(mode);
  nb->setCurrentWidget(mode == MODE_EDIT ? tab_edit : mode == MODE_IMAGE ? tab_img : tab_video);

  const QStringList values = _get_mode_combobox_values(mode);
  _set_model_display_values(values);
  const QString cur = parse_model_display(form.var_model.text());
  // An empty model takes the first offered one. A catalogue model that this mode does not offer is
  // replaced too, for instance an image model after a switch to video. Other ids, such as one
  // typed by hand, are kept.
  if (cur.isEmpty()) {
    if (!values.isEmpty()) _safe_set_model_value(values.first());
  } else if (is_common_known_model(cur) && !values.contains(cur) && !values.isEmpty()) {
    _safe_set_model_value(values.first());
  } else {
    _safe_set_model_value(cur);
  }
  _maybe_switch_to_available_model(mode);

  cb_model->setEnabled(mode != MODE_EDIT);
  _refresh_site_summary();

  const bool text_to_video = form.var_video_input_mode.text() == VIDEO_INPUT_TEXT;
  lbl_video_image->setStyleSheet(text_to_video ? QStringLiteral("color: #999;")
                                               : QStringLiteral("color: #000;"));
  ent_video_image->setEnabled(!text_to_video);
  btn_video_image->setEnabled(!text_to_video);
}

// ---------------------------------------------------------------- probe

bool App::probe_cached(const QString& cache_key) const {
  std::lock_guard lock(probe_cache_m_);
  return _probe_cache.count(cache_key) > 0;
}

void App::_probe_models_async(const QString& reason) {
  if (_probe_running.load()) {
    appendLog(QStringLiteral("模型探测进行中，已跳过重复触发"));
    return;
  }
  const QString key = effectiveKey();
  if (key_too_short(key)) {
    // Only these two reasons report a missing key; other triggers stop silently. The match is on
    // the exact text, so callers must pass it unchanged.
    if (reason == QStringLiteral("手动") || reason == QStringLiteral("保存 Key")) {
      appendLog(QStringLiteral("模型探测已跳过：请先输入/保存有效 API Key"));
    }
    return;
  }
  const QString base = norm_base_url(form.var_base_url.text());
  const QString cache_key = probe_cache_key(base, key);
  std::optional<ProbeResult> cached;
  {
    // The result is copied out under the lock, so the mutex is free again before the form is
    // refreshed.
    std::lock_guard lock(probe_cache_m_);
    if (auto it = _probe_cache.find(cache_key); it != _probe_cache.end()) cached = it->second;
  }
  if (cached) {
    appendLog(QStringLiteral("使用缓存的可用模型结果（%1）").arg(reason));
    _apply_model_probe_result(base, *cached, true);
    return;
  }
  _probe_running = true;
  appendLog(QStringLiteral("开始检查当前站点可用模型（%1）：%2").arg(reason, base));
  // Assigning to a std::thread that is still joinable would end the program, so the finished one
  // is joined first.
  if (probe_thread_.joinable()) probe_thread_.join();  // the previous probe has ended
  probe_thread_ = std::thread([this, key, base, cache_key] { probe_body(key, base, cache_key); });
}

// Runs on the worker thread with its own copies of key and address. Form and log are touched only
// by the tasks it posts to queue.
void App::probe_body(QString key, QString base, QString cache_key) {
  try {
    ArkMediaClient client(key, base, 120, &probe_cancel_, deps_.probe_timeouts);
    const QStringList ids = collect_model_ids_from_models_resp(client.list_models());
    std::set<QString> listed, families;
    for (const QString& id : ids) listed.insert(id.toLower());
    for (const QString& id : listed) families.insert(model_family_prefix(id));

    ProbeResult result;
    result.total = ids.size();
    for (const auto& [mode, candidates] : MODE_MODEL_CANDIDATES) {
      QStringList& ok = result.available_by_mode[mode];
      for (const QString& candidate : candidates) {
        const QString site_form = normalize_model_for_site(mode, candidate, base).toLower();
        const QString family = model_family_prefix(site_form);
        const QString stand_in = listed_stand_in(site_form, ids);
        if (!stand_in.isEmpty()) result.stand_ins[site_form] = stand_in;
        if (listed.count(site_form) || !stand_in.isEmpty() ||
            (!family.isEmpty() && families.count(family))) {
          // The catalogue id is stored, not the site spelling, because the model list later looks
          // candidates up by that id.
          ok << candidate;
        }
      }
    }
    {
      std::lock_guard lock(probe_cache_m_);
      _probe_cache[cache_key] = result;
    }
    // The probe counts as running until its result is shown: a trigger right
    // after the result must start a new probe, not be skipped.
    queue.post([this, base, result] {
      _probe_running = false;
      _apply_model_probe_result(base, result, false);
    });
  } catch (const std::exception& e) {
    // A failure is not cached, so the next trigger asks the site again.
    const QString line =
        QStringLiteral("可用模型检查失败：%1（部分站点可能未开放 /models，可直接尝试生成）")
            .arg(strip_controls(error_message(e)));
    queue.post([this, line] {
      _probe_running = false;
      appendLog(line);
    });
  }
}

void App::_apply_model_probe_result(const QString& base, const ProbeResult& result,
                                    bool from_cache) {
  const std::map<QString, QStringList>& available_by_mode = result.available_by_mode;
  const qint64 total_ids = result.total;
  // These fields must be in place before _refresh_mode_ui runs at the end, as the model list is
  // built from them. If the address in the form has changed meanwhile, the lookups ignore the
  // result.
  _probed_base_url = base;
  _probed_available_by_mode = available_by_mode;
  _probed_stand_ins = result.stand_ins;
  appendLog(QStringLiteral("可用模型检查%1：共识别到 %2 个模型标识")
                .arg(from_cache ? QStringLiteral("缓存") : QStringLiteral("完成"))
                .arg(total_ids));
  for (const QString& mode : MODES) {
    auto it = available_by_mode.find(mode);
    const QStringList ok = it == available_by_mode.end() ? QStringList() : it->second;
    if (ok.isEmpty()) {
      appendLog(
          QStringLiteral("- %1：暂未匹配到常用模型（可能未开通权限，也可能该站点未开放 /models）")
              .arg(mode));
      continue;
    }
    QStringList shown;
    for (const QString& id : ok.mid(0, 3)) {
      const QString* name = table_find(MODEL_DISPLAY_NAMES, id);
      shown << (name ? *name : id);
    }
    appendLog(QStringLiteral("- %1：已匹配 %2/%3 个常用模型；优先可用：%4%5")
                  .arg(mode)
                  .arg(ok.size())
                  .arg(_get_mode_candidate_models(mode).size())
                  .arg(shown.join(QStringLiteral("，")),
                       ok.size() > 3 ? QStringLiteral("…") : QString()));
  }
  if (!from_cache) {
    for (const auto& [site_form, listed] : result.stand_ins) {
      appendLog(QStringLiteral("提示：站点未列出 %1，将使用其列出的同版本模型 %2")
                    .arg(site_form, listed));
    }
  }
  _refresh_mode_ui();
}

std::map<QString, QString> App::modelStandIns(const QString& base_url) {
  if (_probed_base_url != norm_base_url(base_url)) return {};
  return _probed_stand_ins;
}

}  // namespace lumitrel
