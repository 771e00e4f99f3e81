#include "catalogue/catalogue.h"
#include "catalogue/json_walk.h"

#include <QRegularExpression>
#include <QSet>

namespace lumitrel {

const TextTable BASE_URL_PRESETS{
    {PRESET_CN, DEFAULT_BASE_URL},
    {PRESET_INTL, INTL_BASE_URL},
    {PRESET_CUSTOM, QString()},
};

const QStringList DEFAULT_EDIT_MODELS{QStringLiteral("seededit-3-0-i2i-250628")};
// The ids the international site lists; the China site's forms come from
// `normalize_model_for_site`.
const QStringList DEFAULT_IMAGE_MODELS{
    QStringLiteral("seedream-5-0-260128"),
    QStringLiteral("seedream-4-5-251128"),
    QStringLiteral("seedream-4-0-250828"),
    QStringLiteral("seedream-3-0-t2i-250415"),
};
const QStringList DEFAULT_VIDEO_MODELS{
    QStringLiteral("seedance-1-5-pro-251215"),      QStringLiteral("seedance-1-0-pro-fast-251015"),
    QStringLiteral("seedance-1-0-pro-250528"),      QStringLiteral("seedance-1-0-lite-t2v-250428"),
    QStringLiteral("seedance-1-0-lite-i2v-250428"), QStringLiteral("dreamina-seedance-2-0-260128"),
};

const std::vector<std::pair<QString, QStringList>> MODE_MODEL_CANDIDATES{
    {MODE_EDIT, DEFAULT_EDIT_MODELS},
    {MODE_IMAGE, DEFAULT_IMAGE_MODELS},
    {MODE_VIDEO, DEFAULT_VIDEO_MODELS},
};

const TextTable DEFAULT_MODELS{
    {MODE_EDIT, QStringLiteral("seededit-3-0-i2i-250628")},
    {MODE_IMAGE, QStringLiteral("seedream-5-0-260128")},
    {MODE_VIDEO, QStringLiteral("seedance-1-5-pro-251215")},
};

const TextTable MODEL_DISPLAY_NAMES{
    {QStringLiteral("seededit-3-0-i2i-250628"), QStringLiteral("图片编辑（推荐）")},
    {QStringLiteral("seedream-5-0-260128"), QStringLiteral("图片生成（推荐 / 轻量稳）")},
    {QStringLiteral("seedream-4-5-251128"), QStringLiteral("图片生成（质量优先）")},
    {QStringLiteral("seedream-4-0-250828"), QStringLiteral("图片生成（兼容稳妥）")},
    {QStringLiteral("seedream-3-0-t2i-250415"), QStringLiteral("图片生成（经典备选）")},
    {QStringLiteral("seedance-1-5-pro-251215"), QStringLiteral("视频生成（推荐质量）")},
    {QStringLiteral("seedance-1-0-pro-fast-251015"), QStringLiteral("视频生成（快速）")},
    {QStringLiteral("seedance-1-0-pro-250528"), QStringLiteral("视频生成（稳定备选）")},
    {QStringLiteral("seedance-1-0-lite-t2v-250428"), QStringLiteral("视频生成（文生轻量）")},
    {QStringLiteral("seedance-1-0-lite-i2v-250428"), QStringLiteral("视频生成（图生视频）")},
    {QStringLiteral("dreamina-seedance-2-0-260128"), QStringLiteral("视频生成（实验 2.0）")},
};

const TextTable MODE_HINTS{
    {MODE_EDIT, QStringLiteral("图片编辑只有 1 个常用模型，默认已替你固定为推荐项。")},
    {MODE_IMAGE, QStringLiteral("先用“推荐 / 轻量稳”，想要更高质量再切“质量优先”。")},
    {MODE_VIDEO,
     QStringLiteral("先用“推荐质量”；赶时间用“快速”；图生视频用“图生视频”；2.0 仅作实验入口。")},
};

const TextTable NEGATIVE_PROMPT_TEMPLATES{
    {DEFAULT_NEG_TEMPLATE,
     QStringLiteral(
         "模糊, 低清晰度, 噪点, 锯齿, 水印, 文字, logo, 重复物体, 变形, 畸变, 过曝, 欠曝, "
         "色彩失真, blurry, low quality, watermark, text, distorted")},
    {QStringLiteral("人物/人像"),
     QStringLiteral(
         "模糊, 低清晰度, 多人, 多只手, 多余手指, 手部畸形, 面部变形, 五官错位, 水印, 文字, "
         "噪点, blurry, extra fingers, deformed hands, deformed face, watermark")},
    {QStringLiteral("商品图"),
     QStringLiteral(
         "模糊, 低清晰度, 水印, 文字, logo, 重复商品, 边缘残缺, 抠图痕迹, 阴影异常, 比例失真, "
         "颜色偏差, blurry, watermark, text, duplicated object, bad edges")},
    {QStringLiteral("干净背景"),
     QStringLiteral("杂乱背景, 多余物体, 阴影杂乱, 地面污渍, 水印, 文字, 模糊, 低清晰度, cluttered "
                    "background, extra objects, watermark, text, blurry")},
    {CUSTOM_NEG_TEMPLATE, QString()},
};

const TextTable IMAGE_MODEL_ALIASES{
    {QStringLiteral("seedream-3-0-250415"), QStringLiteral("seedream-3-0-t2i-250415")},
    {QStringLiteral("doubao-seedream-3-0-250415"),
     QStringLiteral("doubao-seedream-3-0-t2i-250415")},
    {QStringLiteral("seedream-4-5-250821"), QStringLiteral("seedream-4-5-251128")},
    {QStringLiteral("seedream-4-0-250714"), QStringLiteral("seedream-4-0-250828")},
    {QStringLiteral("doubao-seedream-4-5-250821"), QStringLiteral("doubao-seedream-4-5-251128")},
    {QStringLiteral("doubao-seedream-4-0-250714"), QStringLiteral("doubao-seedream-4-0-250828")},
    // Earlier built-in ids, as settings files still hold them.
    {QStringLiteral("seedream-5-0-lite-250821"), QStringLiteral("seedream-5-0-260128")},
    {QStringLiteral("doubao-seedream-5-0-lite-250821"),
     QStringLiteral("doubao-seedream-5-0-lite-260128")},
};

const TextTable VIDEO_MODEL_ALIASES{
    {QStringLiteral("seedance-1-5-pro-250528"), QStringLiteral("seedance-1-5-pro-251215")},
    {QStringLiteral("doubao-seedance-1-5-pro-250528"),
     QStringLiteral("doubao-seedance-1-5-pro-251215")},
    {QStringLiteral("seedance-2-0-pro-250901"), QStringLiteral("dreamina-seedance-2-0-260128")},
    {QStringLiteral("doubao-seedance-2-0-pro-250901"),
     QStringLiteral("doubao-seedance-2-0-260128")},
};

const std::vector<SiteModelIds> SITE_MODEL_IDS{
    {QStringLiteral("seedream-5-0-260128"), QStringLiteral("doubao-seedream-5-0-lite-260128")},
    {QStringLiteral("dreamina-seedance-2-0-260128"), QStringLiteral("doubao-seedance-2-0-260128")},
};

const QString* table_find(const TextTable& table, const QString& key) {
  for (const auto& [k, v] : table) {
    if (k == key) return &v;
  }
  return nullptr;
}

const QStringList* mode_candidates(const QString& mode) {
  for (const auto& [m, list] : MODE_MODEL_CANDIDATES) {
    if (m == mode) return &list;
  }
  return nullptr;
}

QString norm_base_url(const QString& url) {
  QString u = url.trimmed();
  while (u.endsWith(u'/')) u.chop(1);
  if (u.isEmpty()) return DEFAULT_BASE_URL;
  if (u.endsWith(QStringLiteral("/api/v3"))) return u;
  if (u.endsWith(QStringLiteral("/api"))) return u + QStringLiteral("/v3");
  if (u.contains(QStringLiteral("/api/"))) return u;
  return u + QStringLiteral("/api/v3");
}

QString guess_base_preset_label(const QString& url) {
  const QString canonical = norm_base_url(url);
  for (const auto& [label, preset_url] : BASE_URL_PRESETS) {
    if (preset_url.isEmpty()) continue;
    if (norm_base_url(preset_url) == canonical) return label;
  }
  return PRESET_CUSTOM;
}

bool is_cn_site(const QString& url) {
  const QString u = norm_base_url(url).toLower();
  return u.contains(CN_SITE_DOMAIN) || u.contains(QStringLiteral("cn-beijing"));
}

namespace {

const QString kDoubao = QStringLiteral("doubao-");

// Adds or removes the "doubao-" prefix of one model family for the site.
QString site_form_for_family(const QString& id, const QString& family, bool cn) {
  if (cn) return id.startsWith(family) ? kDoubao + id : id;
  return id.startsWith(kDoubao + family) ? id.mid(kDoubao.size()) : id;
}

}  // namespace

QString current_model_id(const QString& mode, const QString& model) {
  const QString id = model.trimmed();
  const TextTable* aliases = mode == MODE_IMAGE   ? &IMAGE_MODEL_ALIASES
                             : mode == MODE_VIDEO ? &VIDEO_MODEL_ALIASES
                                                  : nullptr;
  if (aliases) {
    if (const QString* alias = table_find(*aliases, id)) return *alias;
  }
  return id;
}

QString normalize_model_for_site(const QString& mode, const QString& model,
                                 const QString& base_url) {
  QString id = model.trimmed();
  if (id.isEmpty()) return id;
  const bool cn = is_cn_site(base_url);
  if (mode == MODE_IMAGE || mode == MODE_VIDEO) id = current_model_id(mode, id);
  // Ids whose two site forms differ by more than a prefix.
  for (const SiteModelIds& ids : SITE_MODEL_IDS) {
    if (id == ids.intl || id == ids.cn) return cn ? ids.cn : ids.intl;
  }
  if (mode == MODE_EDIT) {
    static const QString plain = QStringLiteral("seededit-3-0-i2i-250628");
    static const QString prefixed = kDoubao + plain;
    if (cn && id == plain) return prefixed;
    if (!cn && id == prefixed) return plain;
    return id;
  }
  if (mode == MODE_IMAGE) return site_form_for_family(id, QStringLiteral("seedream-"), cn);
  if (mode == MODE_VIDEO) return site_form_for_family(id, QStringLiteral("seedance-"), cn);
  return id;
}

QString precheck_model_before_run(const QString& mode, const QString& model) {
  const QString id = model.trimmed().toLower();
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
  if (const QString* name = table_find(MODEL_DISPLAY_NAMES, id)) return *name;
  return id;
}

QString parse_model_display(const QString& value) {
  const QString v = value.trimmed();
  if (v.isEmpty()) return v;
  if (table_find(MODEL_DISPLAY_NAMES, v)) return v;
  for (const auto& [id, name] : MODEL_DISPLAY_NAMES) {
    if (name == v) return id;
  }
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
  if (m.hasMatch()) id.chop(7);
  return id;
}

QString without_vendor(const QString& lower) {
  static const QStringList vendors{QStringLiteral("doubao-"), QStringLiteral("dreamina-")};
  for (const QString& vendor : vendors) {
    if (lower.startsWith(vendor)) return lower.mid(vendor.size());
  }
  return lower;
}

namespace {

// "-YYMMDD" of an id, or empty.
QString date_of(const QString& lower) {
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
    if (!member.is_string() || !kIdKeys.contains(QString::fromStdString(key).toLower()))
      return false;
    const QString text = QString::fromStdString(member.get<std::string>()).trimmed();
    const QString lower = text.toLower();
    if (!text.isEmpty() &&
        (lower.contains(QStringLiteral("seed")) || lower.contains(QStringLiteral("doubao-"))) &&
        !seen.contains(lower)) {
      seen.insert(lower);
      out.append(text);
    }
    return false;  // every id counts
  });
  return out;
}

QStringList catalogue_site_forms(const QString& base_url) {
  QStringList out;
  for (const auto& [mode, candidates] : MODE_MODEL_CANDIDATES) {
    for (const QString& candidate : candidates)
      out << normalize_model_for_site(mode, candidate, base_url).toLower();
  }
  return out;
}

std::map<QString, QString> catalogue_stand_ins(const QStringList& listed, const QString& base_url) {
  std::map<QString, QString> out;
  for (const QString& site_form : catalogue_site_forms(base_url)) {
    if (const QString stand_in = listed_stand_in(site_form, listed); !stand_in.isEmpty())
      out[site_form] = stand_in;
  }
  return out;
}

}  // namespace lumitrel
