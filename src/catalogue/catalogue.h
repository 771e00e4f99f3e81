// What Lumitrel knows in advance about the Ark sites, the models of each mode
// and the negative-prompt templates, and the pure rules over them.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace lumitrel {

struct ModelEntry;

using Json = nlohmann::ordered_json;

// An ordered table of text pairs; walking it follows the order written here.
using TextTable = std::vector<std::pair<QString, QString>>;

// Stored words (settings, journal): the window shows each through tx().
inline const QString MODE_EDIT = QString::fromUtf8(QT_TRID_NOOP("图片编辑"));
inline const QString MODE_IMAGE = QString::fromUtf8(QT_TRID_NOOP("图片生成"));
inline const QString MODE_VIDEO = QString::fromUtf8(QT_TRID_NOOP("视频生成"));
inline const QStringList MODES{MODE_EDIT, MODE_IMAGE, MODE_VIDEO};
// The modes' words that no language changes, for scripts and files:
// "edit", "image", "video" (empty for anything else), and back.
inline QString mode_id(const QString& mode) {
  return mode == MODE_EDIT    ? QStringLiteral("edit")
         : mode == MODE_IMAGE ? QStringLiteral("image")
         : mode == MODE_VIDEO ? QStringLiteral("video")
                              : QString();
}
inline QString mode_of_id(const QString& id) {
  for (const QString& mode : MODES)
    if (mode_id(mode) == id) return mode;
  return {};
}

inline const QString VIDEO_INPUT_TEXT = QString::fromUtf8(QT_TRID_NOOP("文生视频"));
inline const QString VIDEO_INPUT_IMAGE = QString::fromUtf8(QT_TRID_NOOP("图生视频"));

inline const QString APP_TITLE = QStringLiteral("Lumitrel");
inline const QString APP_VENDOR = QStringLiteral("Corvanta");
inline const QString APP_KEY_NAME = QStringLiteral("ARK_API_KEY");

inline const QString DEFAULT_BASE_URL = QStringLiteral("https://ark.cn-beijing.volces.com/api/v3");
inline const QString INTL_BASE_URL =
    QStringLiteral("https://ark.ap-southeast.bytepluses.com/api/v3");
// The China site's subscription plan: the same key, a subset of the models
// under undated names, and quotas per window instead of a bill per call.
inline const QString PLAN_BASE_URL =
    QStringLiteral("https://ark.cn-beijing.volces.com/api/plan/v3");
// The China site's domain, which `is_cn_site` looks for.
inline const QString CN_SITE_DOMAIN = QStringLiteral("volces.com");

inline const QString PRESET_CN = QString::fromUtf8(QT_TRID_NOOP("中国站（推荐）"));
inline const QString PRESET_INTL = QString::fromUtf8(QT_TRID_NOOP("国际站（高级）"));
inline const QString PRESET_PLAN = QString::fromUtf8(QT_TRID_NOOP("方舟订阅（Agent Plan）"));
inline const QString PRESET_CUSTOM = QString::fromUtf8(QT_TRID_NOOP("自定义"));

extern const TextTable BASE_URL_PRESETS;

// The models of a mode as the model table lists them (international ids, in
// the table's order), and the one a mode starts with.
QStringList mode_models(const QString& mode);
QString default_model(const QString& mode);
// The list's name of a model id, or empty when the table gives it none.
QString model_label(const QString& id);
// mode -> one-line hint
extern const TextTable MODE_HINTS;
// template label -> negative-prompt text
extern const TextTable NEGATIVE_PROMPT_TEMPLATES;
inline const QString DEFAULT_NEG_TEMPLATE = QString::fromUtf8(QT_TRID_NOOP("通用（推荐）"));
inline const QString CUSTOM_NEG_TEMPLATE = QString::fromUtf8(QT_TRID_NOOP("自定义（不覆盖）"));
// Looks a key up in an ordered table; nullptr when absent.
const QString* table_find(const TextTable& table, const QString& key);

QString norm_base_url(const QString& url);
QString guess_base_preset_label(const QString& url);
bool is_cn_site(const QString& url);
// Whether `url` is a subscription plan's endpoint (its path ends in
// "/api/plan/v3", on the China site or a stand-in for it).
bool is_plan_site(const QString& url);
// The id a site is sent for a model of the table: the plan's own name, the
// China site's or the international one.
QString site_form_of(const ModelEntry& e, const QString& base_url);
// Today's id for an earlier built-in one (a settings file may hold it), else `model`.
QString current_model_id(const QString& mode, const QString& model);
QString normalize_model_for_site(const QString& mode, const QString& model,
                                 const QString& base_url);
QString precheck_model_before_run(const QString& mode, const QString& model);
QString format_model_display(const QString& model);
QString parse_model_display(const QString& value);
QString model_family_prefix(const QString& model);
// A lower-case id without its vendor prefix ("doubao-", "dreamina-", "dola-").
QString without_vendor(const QString& lower);
// When `candidate` (a dated id in its site form) is not among `listed` (ids
// of a site's /models, any case) but a listed id is the same family and
// version on another date or under another vendor prefix ("doubao-",
// "dreamina-"), that id (the newest such); else empty.
QString listed_stand_in(const QString& candidate, const QStringList& listed);
QStringList collect_model_ids_from_models_resp(const Json& resp);
// The catalogue's ids in their site forms (lower case) for the site of `base_url`.
QStringList catalogue_site_forms(const QString& base_url);
// For the catalogue's ids on the site of `base_url`: site form (lower case)
// -> the id `listed` (a site's /models) names in its place. The window's
// probe and lumitrel-batch both send what this finds.
std::map<QString, QString> catalogue_stand_ins(const QStringList& listed, const QString& base_url);
// Site forms (lower case) of the catalogue's models that name a successor
// and that `listed` holds neither as they are, nor on another date, nor
// under another vendor prefix: the site no longer serves them. An empty
// list says nothing (a site that does not answer /models).
QStringList catalogue_unlisted(const QStringList& listed, const QString& base_url);

}  // namespace lumitrel
