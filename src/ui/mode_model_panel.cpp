/*
 * Keeps the form's mode and model in step with two combo boxes, and asks the site which catalogue
 * models it offers. A mode change goes through refresh(), which fills the model list from the
 * catalogue, narrowed by the last probe of the current address, and then settles the form's model.
 * A probe is answered from the cache or runs on a worker; either way applyProbeResult() stores the
 * outcome on the panel's thread and calls refresh() again. The worker shares the cache with that
 * thread under a mutex, and the running and cancel flags are atomic. addModeRow() has to come
 * before refresh() or a probe, since both use the model box it creates.
 */
#include "ui/mode_model_panel.h"
#include "catalogue/tx.h"

#include "engine/records/error_advice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <set>

#include "catalogue/catalogue.h"
#include "client/ark_error.h"
#include "client/log_text.h"
#include "engine/form/run_limits.h"
#include "engine/run/run_engine.h"
#include "ui/ui_kit.h"
#include "ui/widgets.h"

namespace lumitrel {

namespace {

// The role that holds a list item's model id.
constexpr int kModelIdRole = Qt::UserRole + 1;

// A plan's name, and the model id behind it in grey at the item's right end.
class ModelItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The base class draws first, so the id lies on top of the item's background and selection
    // colour.
    QStyledItemDelegate::paint(painter, option, index);
    const QString id = index.data(kModelIdRole).toString();
    if (id.isEmpty()) return;
    painter->save();
    painter->setFont(idFont(option.font));
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(
        option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, id);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString id = index.data(kModelIdRole).toString();
    // The extra 24 pixels cover the 8 pixel right margin used in paint() and leave 16 between name
    // and id.
    if (!id.isEmpty())
      size.rwidth() += QFontMetrics(idFont(option.font)).horizontalAdvance(id) + 24;
    return size;
  }

 private:
  static QFont idFont(QFont font) {
    // A 10 point item font gives a 9 point id; painting and measuring share this so the width
    // fits.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
  }
};

// Looks through the lists of all modes, not just the current one. refresh() uses this to tell a
// catalogue model left over from another mode from an id the user typed.
bool is_common_known_model(const QString& id) {
  for (const QString& mode : MODES) {
    if (mode_models(mode).contains(id)) return true;
  }
  return false;
}

// The cache key holds the key's length and last six characters, not the whole key: a 40 character
// key ending in abc123 gives "base|40|abc123".
QString probe_cache_key(const QString& base, const QString& key) {
  return QStringLiteral("%1|%2|%3").arg(base).arg(key.toUcs4().size()).arg(key.right(6));
}

QStringList candidate_models(const QString& mode) {
  return mode_models(mode);
}

}  // namespace

ModeModelPanel::ModeModelPanel(const WindowContext& context, std::function<QString()> key,
                               ClientTimeouts requestTimeouts)
    : form_(context.form),
      display_(context.display),
      host_(context.host),
      key_(std::move(key)),
      requestTimeouts_(requestTimeouts) {
  display_.mode_hint.set_text(QString());
}

ModeModelPanel::~ModeModelPanel() {
  shutdown();
}

// The flag goes up first because the client of a running probe holds its address. It is not
// lowered again, so the panel cannot probe after this.
void ModeModelPanel::shutdown() {
  probeCancel_ = true;
  probeWork_.shutdown();
}

void ModeModelPanel::addModeRow(QGridLayout* grid, int row, QWidget* card) {
  // Two rows of the settings column: the mode, then the model it offers.
  grid->addWidget(new QLabel(tx("模式："), card), row, 0, Qt::AlignLeft);
  QComboBox* mode = boundCombo(MODES, 14, form_.var_mode, QStringLiteral("cb_mode"), card);
  // activated comes from a user's choice, not from a value set in code, which is why chooseMode()
  // calls modeChosen() itself.
  connect(mode, &QComboBox::activated, this, [this] { modeChosen(); });
  grid->addWidget(padded(mode, 0, 0, 2, 2), row, 1, 1, 2, Qt::AlignLeft);
  grid->addWidget(new QLabel(tx("方案："), card), row + 1, 0, Qt::AlignLeft);
  modelBox_ = boundCombo({}, 0, form_.var_model_display, QStringLiteral("cb_model"), card);
  connect(modelBox_, &QComboBox::activated, this, [this] { modelChosen(); });
  // The box is the delegate's parent and deletes it.
  modelBox_->setItemDelegate(new ModelItemDelegate(modelBox_));
  // A long model name is cut in the box, never widening the column; the
  // list and the tooltip show it whole.
  modelBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  modelBox_->setMinimumContentsLength(16);
  const auto show_id = [this] { modelBox_->setToolTip(tx("模型 ID：") + form_.var_model.text()); };
  form_.var_model.subscribe(modelBox_, show_id);
  show_id();
  grid->addWidget(padded(modelBox_, 0, 0, 2, 2), row + 1, 1, 1, 2);
  // A run keeps the mode and model it started with in view.
  const auto follow_run = [this, mode] {
    const bool on = display_.runIsOn();
    mode->setEnabled(!on);
    // 图片编辑 has its one model whether or not a run has been.
    modelBox_->setEnabled(!on);
  };
  display_.status.subscribe(modelBox_, follow_run);
}

void ModeModelPanel::addHintRow(QGridLayout* grid, int row, QWidget* card) {
  QLabel* hint = hintLabel(card, QStringLiteral("lbl_mode_hint"), 760);
  bind(hint, display_.mode_hint);
  grid->addWidget(hint, row, 1, 1, 2);
}

void ModeModelPanel::modeChosen() {
  refresh();
  Q_EMIT siteSummaryStale();
}

// The early return also ends an echo: refresh() emits modeShown, and a receiver that answers with
// the same mode stops here.
void ModeModelPanel::chooseMode(const QString& mode) {
  if (form_.var_mode.text().trimmed() == mode) return;
  form_.var_mode.set_text(mode);
  modeChosen();
}

// Text that yields no id leaves the form's model as it was.
void ModeModelPanel::modelChosen() {
  const QString raw = parse_model_display(form_.var_model_display.text());
  if (raw.isEmpty()) return;
  setModel(raw);
}

// Id and display text are written together; setting just one would let the box show a different
// model from the one in the form.
void ModeModelPanel::setModel(const QString& id) {
  form_.var_model.set_text(id);
  form_.var_model_display.set_text(format_model_display(id));
}

void ModeModelPanel::setModelItems(const QStringList& ids) {
  QStringList names;
  for (const QString& id : ids) names << format_model_display(id);
  modelBox_->clear();
  // The item shows the translated name and keeps the untranslated one as its user data, so the id
  // needs a role of its own.
  for (const QString& name : names) modelBox_->addItem(tx(name), name);
  // The names are plans; the id behind each is what the service is sent.
  for (int i = 0; i < ids.size(); ++i) {
    modelBox_->setItemData(i, tx("模型 ID：") + ids[i], Qt::ToolTipRole);
    modelBox_->setItemData(i, ids[i], kModelIdRole);
  }
  // The form's value, not the first item.
  showComboValue(modelBox_, form_.var_model_display.text());
}

// Empty before a probe, when the form's address is no longer the probed one, or when the mode had
// no match. Callers treat these alike, so one site's result is not applied to another.
QStringList ModeModelPanel::probedModels(const QString& mode) const {
  if (probedByMode_.empty() || probedBaseUrl_ != norm_base_url(form_.var_base_url.text()))
    return {};
  auto it = probedByMode_.find(mode);
  return it == probedByMode_.end() ? QStringList() : it->second;
}

// Keeps the catalogue's order: candidates a, b, c with a and c matched give a, c. Without a usable
// probe result the full candidate list is offered, so the box is not emptied by a failed probe.
QStringList ModeModelPanel::offeredModels(const QString& mode) const {
  const QStringList candidates = candidate_models(mode);
  const QStringList available = probedModels(mode);
  if (available.isEmpty()) return candidates;
  QStringList values;
  for (const QString& c : candidates) {
    if (available.contains(c)) values << c;
  }
  return values.isEmpty() ? candidates : values;
}

// Writes a log line and leaves the form alone; without a probe result for this address there is
// nothing to compare with.
void ModeModelPanel::reportManualModel(const QString& mode) {
  const QStringList available = probedModels(mode);
  if (available.isEmpty()) return;
  const QString current = form_.var_model.text().trimmed();
  if (available.contains(current)) return;
  host_.appendLog(tx("提示：当前模型“%1”不在探测结果中（已保留你的手动输入）。").arg(current));
}

void ModeModelPanel::refresh() {
  const QString mode = form_.var_mode.text();
  const QString* hint = table_find(MODE_HINTS, mode);
  display_.mode_hint.set_text(hint ? tx(*hint) : QString());
  Q_EMIT modeShown(mode);

  const QStringList values = offeredModels(mode);
  // The list is filled before a model is chosen, so the new value already has its item.
  setModelItems(values);
  const QString current = parse_model_display(form_.var_model.text());
  // An empty model takes the first offer. A catalogue model that is not offered here is replaced
  // by the first offer too, while an id unknown to the catalogue is kept. With a and b offered,
  // catalogue model c becomes a, but a typed x stays x and is reported below.
  if (current.isEmpty()) {
    if (!values.isEmpty()) setModel(values.first());
  } else if (is_common_known_model(current) && !values.contains(current) && !values.isEmpty()) {
    setModel(values.first());
  } else {
    setModel(current);
  }
  reportManualModel(mode);

  modelBox_->setEnabled(!display_.runIsOn());
  Q_EMIT siteSummaryStale();
}

// ---------------------------------------------------------------- probe

void ModeModelPanel::baseUrlLeft() {
  // Both sides are normalised, so a change of spelling that normalises away starts no probe.
  const QString now = norm_base_url(form_.var_base_url.text());
  if (probedBaseUrl_.isEmpty() || now != probedBaseUrl_)
    probe(QString::fromUtf8(QT_TRID_NOOP("Base URL 变更")));
}

void ModeModelPanel::probe(const QString& reason) {
  // The flag is set below and cleared in queued calls on the panel's thread, so check and set need
  // no lock as long as probe() is called on that thread.
  if (probeRunning_.load()) {
    host_.appendLog(tx("模型探测进行中，已跳过重复触发"));
    return;
  }
  const QString key = key_();
  if (key_too_short(key)) {
    // The reason is compared untranslated, so callers must pass the source text; tx() is applied
    // when it is logged. Other triggers skip a short key silently.
    if (reason == QStringLiteral("手动") || reason == QStringLiteral("保存 Key")) {
      host_.appendLog(tx("模型探测已跳过：请先输入/保存有效 API Key"));
    }
    return;
  }
  const QString base = norm_base_url(form_.var_base_url.text());
  const QString cacheKey = probe_cache_key(base, key);
  std::optional<ProbeResult> cached;
  {
    // The entry is copied out and the lock released before the result is applied, which logs and
    // rebuilds the list.
    std::lock_guard lock(cacheMutex_);
    if (auto it = cache_.find(cacheKey); it != cache_.end()) cached = it->second;
  }
  if (cached) {
    host_.appendLog(tx("使用缓存的可用模型结果（%1）").arg(tx(reason)));
    applyProbeResult(base, *cached, true);
    return;
  }
  probeRunning_ = true;
  host_.appendLog(tx("开始检查当前站点可用模型（%1）：%2").arg(tx(reason), base));
  // Key and address are passed as copies, so the worker does not read the form while the user
  // edits it.
  probeWork_.run([this, key, base, cacheKey] { runProbe(key, base, cacheKey); });
}

// Runs on the worker: it touches the form, the widgets and the probed fields only through the
// queued calls at its end.
void ModeModelPanel::runProbe(QString key, QString base, QString cacheKey) {
  try {
    ArkMediaClient client(key, base, 120, &probeCancel_, requestTimeouts_);
    const QStringList ids = collect_model_ids_from_models_resp(client.list_models());
    std::set<QString> listed, families;
    for (const QString& id : ids) listed.insert(id.toLower());
    for (const QString& id : listed) families.insert(model_family_prefix(id));

    ProbeResult result;
    // Counts ids as listed, before lower-casing merges any: "A" and "a" count as 2 here but are
    // one entry in listed.
    result.total = ids.size();
    result.standIns = catalogue_stand_ins(ids, base);
    result.unlisted = catalogue_unlisted(ids, base);
    for (const QString& mode : MODES) {
      // Creates the mode's entry even when nothing matches, leaving an empty list.
      QStringList& ok = result.availableByMode[mode];
      for (const QString& candidate : mode_models(mode)) {
        const QString site_form = normalize_model_for_site(mode, candidate, base).toLower();
        const QString family = model_family_prefix(site_form);
        if (listed.count(site_form) || result.standIns.count(site_form) ||
            (!family.isEmpty() && families.count(family))) {
          ok << candidate;
        }
      }
    }
    {
      std::lock_guard lock(cacheMutex_);
      // Failures are not stored, so the next trigger asks again. A stored entry stays for the
      // panel's life and also answers a manual probe of the same site and key.
      cache_[cacheKey] = result;
    }
    // The probe counts as running until its result is shown: a trigger right
    // after the result must start a new probe, not be skipped.
    QMetaObject::invokeMethod(
        this,
        [this, base, result] {
          probeRunning_ = false;
          applyProbeResult(base, result, false);
        },
        Qt::QueuedConnection);
  } catch (const std::exception& e) {
    const QString line = tx("可用模型检查失败：%1（部分站点可能未开放 /models，可直接尝试生成）")
                             .arg(explain_failure(strip_controls(error_message(e))).line);
    QMetaObject::invokeMethod(
        this,
        [this, line] {
          // Cleared on failure too, or later probes would all be skipped. The previous result
          // stays in place.
          probeRunning_ = false;
          host_.appendLog(line);
        },
        Qt::QueuedConnection);
  }
}

void ModeModelPanel::applyProbeResult(const QString& base, const ProbeResult& result,
                                      bool fromCache) {
  // These four fields describe one probe and are replaced together, before refresh() reads them.
  // If the user changed the address meanwhile, the result is kept but not used until that address
  // returns.
  probedBaseUrl_ = base;
  probedByMode_ = result.availableByMode;
  probedStandIns_ = result.standIns;
  probedUnlisted_ = result.unlisted;
  host_.appendLog(tx("可用模型检查%1：共识别到 %2 个模型标识")
                      .arg(fromCache ? tx("缓存") : tx("完成"))
                      .arg(result.total));
  for (const QString& mode : MODES) {
    auto it = probedByMode_.find(mode);
    const QStringList ok = it == probedByMode_.end() ? QStringList() : it->second;
    if (ok.isEmpty()) {
      host_.appendLog(
          tx("- %1：暂未匹配到常用模型（可能未开通权限，也可能该站点未开放 /models）").arg(mode));
      continue;
    }
    QStringList shown;
    // At most three names are shown: 5 matches out of 8 log "5/8", three names and an ellipsis. A
    // model without a label appears by its id.
    for (const QString& id : ok.mid(0, 3)) {
      const QString name = model_label(id);
      shown << (name.isEmpty() ? id : name);
    }
    host_.appendLog(
        tx("- %1：已匹配 %2/%3 个常用模型；优先可用：%4%5")
            .arg(mode)
            .arg(ok.size())
            .arg(candidate_models(mode).size())
            .arg(shown.join(tx("，")), ok.size() > 3 ? QStringLiteral("…") : QString()));
  }
  // Logged for a fresh probe; a cached result would repeat the same notices.
  if (!fromCache) {
    for (const auto& [site_form, listed] : result.standIns) {
      host_.appendLog(
          tx("提示：站点未列出 %1，将使用其列出的同版本模型 %2").arg(site_form, listed));
    }
  }
  refresh();
}

// Returns a copy, empty for an address other than the last one probed, so the caller's map is
// unaffected by later probes.
std::map<QString, QString> ModeModelPanel::standIns(const QString& baseUrl) const {
  if (probedBaseUrl_ != norm_base_url(baseUrl)) return {};
  return probedStandIns_;
}

QStringList ModeModelPanel::unlisted(const QString& baseUrl) const {
  if (probedBaseUrl_ != norm_base_url(baseUrl)) return {};
  return probedUnlisted_;
}

}  // namespace lumitrel
