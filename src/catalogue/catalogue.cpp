/*
 * Turns an address, a model id or a label, as typed or stored, into the form a site expects, and
 * compares the table's models with the ids a site lists. Addresses pass through norm_base_url
 * first, so the site tests all see one spelling. An id is looked up exactly in the model table and
 * rewritten by site_form_of; one the table does not name has at most its vendor prefix changed.
 * The listing functions work on lower-case ids taken apart into vendor prefix, family and date.
 * The functions share no changing state: they read the model table and their arguments.
 */
#include "catalogue/catalogue.h"
#include "catalogue/json_walk.h"
#include "catalogue/model_table.h"
#include "catalogue/tx.h"

#include <QRegularExpression>
#include <QSet>

namespace lumitrel {

// The custom row has an empty address, which guess_base_preset_label skips before falling back to
// that label.
const TextTable BASE_URL_PRESETS{
    {PRESET_CN, DEFAULT_BASE_URL},
    {PRESET_INTL, INTL_BASE_URL},
    {PRESET_PLAN, PLAN_BASE_URL},
    {PRESET_CUSTOM, QString()},
};

// Shown through tx() (built before the language is chosen).
const TextTable MODE_HINTS{
    {MODE_EDIT,
     QString::fromUtf8(QT_TRID_NOOP("图片编辑默认用推荐项；站点不再提供时，可改用 Seedream 4.0 "
                                    "及更新的模型（源图作为参考图）。"))},
    {MODE_IMAGE,
     QString::fromUtf8(QT_TRID_NOOP("先用“推荐 / 轻量稳”，想要更高质量再切“质量优先”。"))},
    {MODE_VIDEO, QString::fromUtf8(QT_TRID_NOOP(
                     "先用“推荐质量”；赶时间用“快速”；图生视频用“图生视频”；2.0 仅作实验入口。"))},
};

const TextTable NEGATIVE_PROMPT_TEMPLATES{
    {DEFAULT_NEG_TEMPLATE,
     QStringLiteral(
         "模糊, 低清晰度, 噪点, 锯齿, 水印, 文字, logo, 重复物体, 变形, 畸变, 过曝, 欠曝, "
         "色彩失真, blurry, low quality, watermark, text, distorted")},
    {QString::fromUtf8(QT_TRID_NOOP("人物/人像")),
     QStringLiteral(
         "模糊, 低清晰度, 多人, 多只手, 多余手指, 手部畸形, 面部变形, 五官错位, 水印, 文字, "
         "噪点, blurry, extra fingers, deformed hands, deformed face, watermark")},
    {QString::fromUtf8(QT_TRID_NOOP("商品图")),
     QStringLiteral(
         "模糊, 低清晰度, 水印, 文字, logo, 重复商品, 边缘残缺, 抠图痕迹, 阴影异常, 比例失真, "
         "颜色偏差, blurry, watermark, text, duplicated object, bad edges")},
    {QString::fromUtf8(QT_TRID_NOOP("干净背景")),
     QStringLiteral("杂乱背景, 多余物体, 阴影杂乱, 地面污渍, 水印, 文字, 模糊, 低清晰度, cluttered "
                    "background, extra objects, watermark, text, blurry")},
    {CUSTOM_NEG_TEMPLATE, QString()},
};

// The pointer goes into `table` itself, so it is good only while the table lives unchanged. With a
// repeated key the first row wins, and a key whose text is empty still gives a pointer, which
// keeps "empty" apart from "absent".
const QString* table_find(const TextTable& table, const QString& key) {
  for (const auto& [k, v] : table) {
    if (k == key) return &v;
  }
  return nullptr;
}

QStringList mode_models(const QString& mode) {
  return model_table().ids(mode);
}

QString default_model(const QString& mode) {
  return model_table().default_id(mode);
}

QString model_label(const QString& id) {
  for (const ModelEntry& e : model_table().entries()) {
    // Compared with the international id alone, case included: an alias or a China site form finds
    // no label here.
    if (e.id == id.trimmed()) return e.label;
  }
  return QString();
}

QString norm_base_url(const QString& url) {
  QString u = url.trimmed();
  while (u.endsWith(u'/')) u.chop(1);
  // An empty address means the default site, so is_cn_site is true for empty text as well.
  if (u.isEmpty()) return DEFAULT_BASE_URL;
  if (u.endsWith(QStringLiteral("/api/v3"))) return u;
  if (u.endsWith(QStringLiteral("/api"))) return u + QStringLiteral("/v3");
  // Any other path below "/api/" is kept, such as "/api/plan/v3"; appending to it would break the
  // plan's address.
  if (u.contains(QStringLiteral("/api/"))) return u;
  return u + QStringLiteral("/api/v3");
}

QString guess_base_preset_label(const QString& url) {
  const QString canonical = norm_base_url(url);
  for (const auto& [label, preset_url] : BASE_URL_PRESETS) {
    // An empty preset would normalise to the default address and pass for a real site.
    if (preset_url.isEmpty()) continue;
    if (norm_base_url(preset_url) == canonical) return label;
  }
  return PRESET_CUSTOM;
}

bool is_cn_site(const QString& url) {
  const QString u = norm_base_url(url).toLower();
  return u.contains(CN_SITE_DOMAIN) || u.contains(QStringLiteral("cn-beijing"));
}

bool is_plan_site(const QString& url) {
  return norm_base_url(url).toLower().endsWith(QStringLiteral("/api/plan/v3"));
}

namespace {

const QString kDoubao = QStringLiteral("doubao-");

// Adds or removes the "doubao-" prefix of one model family for the site.
QString site_form_for_family(const QString& id, const QString& family, bool cn) {
  // With `cn`, "seedream-4-0-250828" becomes "doubao-seedream-4-0-250828"; an id that already has
  // the prefix does not start with the family and stays as it is. Without `cn` the same prefix is
  // cut off again.
  if (cn) return id.startsWith(family) ? kDoubao + id : id;
  return id.startsWith(kDoubao + family) ? id.mid(kDoubao.size()) : id;
}

}  // namespace

namespace {

// The table's entry named by exactly this id (either site form or an alias,
// in the table's case), and whether the name is the China site's.
const ModelEntry* exact_entry(const QString& id, bool* cn_form) {
  const QString lower = id.trimmed();
  // On a nullptr result *cn_form is left untouched, so callers set it beforehand.
  if (lower.isEmpty()) return nullptr;
  for (const ModelEntry& e : model_table().entries()) {
    if (lower == e.id) {
      *cn_form = false;
      return &e;
    }
    // A plan name counts as the China site's form, so current_model_id turns it into cn_id.
    if (lower == e.cn_id || (!e.plan_id.isEmpty() && lower == e.plan_id)) {
      *cn_form = true;
      return &e;
    }
    // An alias does not say which site it belongs to; its "doubao-" prefix decides.
    for (const QString& alias : e.aliases) {
      if (lower == alias) {
        *cn_form = lower.startsWith(kDoubao);
        return &e;
      }
    }
  }
  return nullptr;
}

}  // namespace

QString site_form_of(const ModelEntry& e, const QString& base_url) {
  // The plan serves its models under names of its own; any other it may
  // serve goes under the China site's.
  if (is_plan_site(base_url)) return e.plan_id.isEmpty() ? e.cn_id : e.plan_id;
  return is_cn_site(base_url) ? e.cn_id : e.id;
}

QString current_model_id(const QString& mode, const QString& model) {
  const QString id = model.trimmed();
  bool cn = false;
  const ModelEntry* e = exact_entry(id, &cn);
  // An empty mode accepts a model of any mode. With a mode given, an id belonging to another one
  // is returned as typed, trimmed.
  if (!e || (e->rules.mode != mode && !mode.isEmpty())) return id;
  return cn ? e->cn_id : e->id;
}

QString normalize_model_for_site(const QString& mode, const QString& model,
                                 const QString& base_url) {
  QString id = model.trimmed();
  if (id.isEmpty()) return id;
  // Both tests are needed: a plan path on a host that is_cn_site does not recognise still takes
  // the China site's names.
  const bool cn = is_cn_site(base_url) || is_plan_site(base_url);
  bool cn_form = false;
  // An image model that edits is sent under its own site form in the edit mode too.
  if (const ModelEntry* e = exact_entry(id, &cn_form);
      e && (e->rules.mode == mode || (mode == MODE_EDIT && e->rules.edits)))
    return site_form_of(*e, base_url);
  // An id the table does not name exactly (another date, a custom endpoint):
  // only the China site's prefix is added or taken off (the plan's too).
  if (mode == MODE_IMAGE) return site_form_for_family(id, QStringLiteral("seedream-"), cn);
  if (mode == MODE_VIDEO) return site_form_for_family(id, QStringLiteral("seedance-"), cn);
  // In the edit mode an id the table does not name is sent as typed.
  return id;
}

QString precheck_model_before_run(const QString& mode, const QString& model) {
  const QString id = model.trimmed().toLower();
  // A substring test, so the id matches with or without a vendor prefix or a date.
  if (mode == MODE_VIDEO && id.contains(QStringLiteral("seedance-2-0"))) {
    return QStringLiteral(
        "提示：你当前选择的是 Seedance 2.0 实验模型。不同账号/站点对它的 API "
        "开通状态可能不一致；若提交失败，请直接切回“视频生成（推荐质量）”。");
  }
  return QString();
}

QString format_model_display(const QString& model) {
  const QString id = model.trimmed();
  if (id.isEmpty()) return id;
  const QString label = model_label(id);
  return label.isEmpty() ? id : label;
}

// The way back from format_model_display: a label gives its id, and text that is neither label nor
// bracketed is returned trimmed, as an id typed by hand.
QString parse_model_display(const QString& value) {
  const QString v = value.trimmed();
  if (v.isEmpty()) return v;
  // The table comes before the bracket rule, because a label may itself end in full-width brackets
  // and would otherwise be cut down to their contents.
  for (const ModelEntry& e : model_table().entries()) {
    if (e.id == v) return v;
    if (!e.label.isEmpty() && e.label == v) return e.id;
  }
  // Takes the last bracketed part: "名称（seedream-4-0）" gives "seedream-4-0".
  static const QRegularExpression tail(QStringLiteral("（([^（）]+)）$"));
  const auto m = tail.match(v);
  if (m.hasMatch()) return m.captured(1).trimmed();
  return v;
}

QString model_family_prefix(const QString& model) {
  QString id = model.trimmed().toLower();
  if (id.isEmpty()) return id;
  static const QRegularExpression date_suffix(QStringLiteral("-[0-9]{6}$"));
  const auto m = date_suffix.match(id);
  // Seven characters are the hyphen and the six digits: "seedream-4-0-250828" becomes
  // "seedream-4-0".
  if (m.hasMatch()) id.chop(7);
  return id;
}

QString without_vendor(const QString& lower) {
  static const QStringList vendors{QStringLiteral("doubao-"), QStringLiteral("dreamina-"),
                                   QStringLiteral("dola-")};
  for (const QString& vendor : vendors) {
    if (lower.startsWith(vendor)) return lower.mid(vendor.size());
  }
  return lower;
}

namespace {

// "-YYMMDD" of an id, or empty.
QString date_of(const QString& lower) {
  // `lower` must already be trimmed and in lower case; otherwise the family differs from it by
  // more than the date, and the comparison finds a date where there is none. The added 1 skips the
  // hyphen.
  const QString family = model_family_prefix(lower);
  return family == lower ? QString() : lower.mid(family.size() + 1);
}

}  // namespace

QString listed_stand_in(const QString& candidate, const QStringList& listed) {
  const QString wanted = candidate.trimmed().toLower();
  const QString family = without_vendor(model_family_prefix(wanted));
  if (family.isEmpty() || date_of(wanted).isEmpty())
    return QString();  // no date: nothing to stand in for
  QString found, found_date;
  for (const QString& id : listed) {
    const QString lower = id.trimmed().toLower();
    if (lower == wanted) return QString();  // listed as it is
    // Same family and version on another date or under another vendor
    // prefix; the newest date wins.
    const QString date = date_of(lower);
    if (date.isEmpty() || without_vendor(model_family_prefix(lower)) != family) continue;
    // Six digits in year, month, day order compare as text just as they do as dates: "250901"
    // beats "250828". On equal dates the first listed stays.
    if (found.isEmpty() || date > found_date) {
      found = id.trimmed();
      found_date = date;
    }
  }
  return found;
}

namespace {

const QStringList kIdKeys{QStringLiteral("id"),          QStringLiteral("model"),
                          QStringLiteral("model_id"),    QStringLiteral("endpoint"),
                          QStringLiteral("endpoint_id"), QStringLiteral("name")};

}  // namespace

QStringList collect_model_ids_from_models_resp(const Json& resp) {
  QStringList out;
  QSet<QString> seen;
  visit_members(resp, [&](const std::string& key, const Json& member) {
    // The type is checked before get<std::string>, which throws on a member that is not a string.
    if (!member.is_string() || !kIdKeys.contains(QString::fromStdString(key).toLower()))
      return false;
    const QString text = QString::fromStdString(member.get<std::string>()).trimmed();
    const QString lower = text.toLower();
    if (!text.isEmpty() &&
        (lower.contains(QStringLiteral("seed")) || lower.contains(QStringLiteral("doubao-"))) &&
        !seen.contains(lower)) {
      // Repeats are recognised in any case, while the list keeps the spelling met first.
      seen.insert(lower);
      out.append(text);
    }
    return false;  // every id counts
  });
  return out;
}

QStringList catalogue_site_forms(const QString& base_url) {
  QStringList out;
  for (const QString& mode : MODES) {
    for (const QString& candidate : mode_models(mode))
      out << normalize_model_for_site(mode, candidate, base_url).toLower();
  }
  return out;
}

std::map<QString, QString> catalogue_stand_ins(const QStringList& listed, const QString& base_url) {
  std::map<QString, QString> out;
  // A site form without an entry in the result is either listed as it is or has nothing to replace
  // it.
  for (const QString& site_form : catalogue_site_forms(base_url)) {
    if (const QString stand_in = listed_stand_in(site_form, listed); !stand_in.isEmpty())
      out[site_form] = stand_in;
  }
  return out;
}

QStringList catalogue_unlisted(const QStringList& listed, const QString& base_url) {
  QStringList out;
  if (listed.isEmpty()) return out;
  QSet<QString> ids, families;
  for (const QString& id : listed) {
    ids.insert(id.trimmed().toLower());
    // Dates and vendor prefixes are dropped, so one listed version on any date keeps its model
    // from being reported.
    families.insert(without_vendor(model_family_prefix(id.trimmed().toLower())));
  }
  // The plan serves a few models: only those it names are missed when absent.
  const bool plan = is_plan_site(base_url);
  for (const ModelEntry& e : model_table().entries()) {
    // Without a successor there is nothing to suggest instead, so the model is not reported.
    if (e.rules.successor.isEmpty() || (plan && e.plan_id.isEmpty())) continue;
    const QString site_form = site_form_of(e, base_url).toLower();
    if (ids.contains(site_form) ||
        families.contains(without_vendor(model_family_prefix(site_form))))
      continue;
    // Entries can share a site form; it is reported once.
    if (!out.contains(site_form)) out << site_form;
  }
  return out;
}

}  // namespace lumitrel
