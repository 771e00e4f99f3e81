/*
 * Turns JSON text into the table of models and their rules, answers lookups by id, family or mode,
 * and keeps the table in force for the whole program. Text goes through parse_json, then
 * read_entry, which pulls fields through an EntryReader and throws FieldError on the first bad
 * one; the public methods catch it and turn it into a message with a line number. A user's file is
 * laid over a copy of the built-in table, entry by entry, and one fault drops the whole file. The
 * result is published through an atomic pointer, and replaced tables stay alive, so readers take
 * no lock and their pointers stay good.
 */
#include "catalogue/model_table.h"
#include "catalogue/tx.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "catalogue/catalogue.h"
#include "catalogue/models_json.h"

namespace lumitrel {

namespace {

// 1048576 bytes: load_user_models accepts a file of exactly this size and refuses one a byte
// longer.
constexpr qint64 kMaxUserFileBytes = qint64{1} << 20;

const QStringList kTypical2K{QStringLiteral("2048x2048"), QStringLiteral("2304x1728"),
                             QStringLiteral("1728x2304"), QStringLiteral("2560x1440"),
                             QStringLiteral("1440x2560"), QStringLiteral("2496x1664"),
                             QStringLiteral("1664x2496"), QStringLiteral("3024x1296")};

// A field the file has wrong: its entry's id and the field's name find the line.
struct FieldError : std::runtime_error {
  // `id` is empty when the entry is not an object or has no readable id. `field` may be a dotted
  // path such as "sizes.pixels"; line_of_field searches for its last part.
  QString id, field, why;
  FieldError(QString i, QString f, QString w)
      : std::runtime_error("model table"),
        id(std::move(i)),
        field(std::move(f)),
        why(std::move(w)) {}
};

// Matches the exact lower-case word. Another word gives an empty string, which read_entry turns
// into a refusal of "mode".
QString mode_of_word(const std::string& word) {
  if (word == "edit") return MODE_EDIT;
  if (word == "image") return MODE_IMAGE;
  if (word == "video") return MODE_VIDEO;
  return QString();
}

// The reader of one entry: every field is looked at once, so that one the
// program does not know (a typo) is refused rather than silently ignored.
class EntryReader {
 public:
  // Keeps a reference to `value`, not a copy, so the JSON must outlive the reader. It must also be
  // an object, which read_entry checks before it builds one.
  EntryReader(const Json& value, QString id) : v_(value), id_(std::move(id)) {}

  // The key is noted even when the field is absent, so asking for a field is what makes it a known
  // one. A JSON null reads as absent and the caller's fallback applies.
  const Json* take(const char* key) {
    seen_.push_back(key);
    const auto it = v_.find(key);
    return it == v_.end() || it->is_null() ? nullptr : &*it;
  }
  // Does not return, so the readers below can use a value straight after their check without an
  // else branch.
  [[noreturn]] void fail(const QString& field, const QString& why) const {
    throw FieldError(id_, field, why);
  }
  QString text(const char* key, const QString& fallback = QString()) {
    const Json* j = take(key);
    if (!j) return fallback;
    if (!j->is_string()) fail(QString::fromLatin1(key), tx("应为文字"));
    return QString::fromStdString(j->get<std::string>()).trimmed();
  }
  // Takes JSON true or false; 0, 1 or "true" in quotes is refused.
  bool flag(const char* key, bool fallback = false) {
    const Json* j = take(key);
    if (!j) return fallback;
    if (!j->is_boolean()) fail(QString::fromLatin1(key), tx("应为 true 或 false"));
    return j->get<bool>();
  }
  // Both ends are allowed. Static, with the reader passed in just for its fail(), so that members
  // of nested objects can be checked under their dotted names.
  static double number_in(const Json& j, const QString& field, double lo, double hi,
                          const EntryReader& r) {
    if (!j.is_number() || j.get<double>() < lo || j.get<double>() > hi)
      r.fail(field, tx("应为 %1–%2 的数").arg(lo).arg(hi));
    return j.get<double>();
  }
  // A number written with a decimal point, such as 4.0, is refused here. The range is checked at
  // 64 bits before the cast, so a huge value cannot wrap into range.
  int whole(const char* key, int lo, int hi, int fallback = 0) {
    const Json* j = take(key);
    if (!j) return fallback;
    if (!j->is_number_integer() || j->get<qint64>() < lo || j->get<qint64>() > hi)
      fail(QString::fromLatin1(key), tx("应为 %1–%2 的整数").arg(lo).arg(hi));
    return static_cast<int>(j->get<qint64>());
  }
  // A lone string counts as a list of one: "png" reads as ["png"]. Items are trimmed, must have 1
  // to 64 characters, and must match `allowed` by exact case when it is given.
  static QStringList words(const Json& j, const QString& field, const EntryReader& r,
                           const QStringList& allowed = {}) {
    QStringList out;
    const bool list = j.is_array();
    if (!list && !j.is_string()) r.fail(field, tx("应为文字列表"));
    for (const Json& item : list ? j : Json::array({j})) {
      if (!item.is_string()) r.fail(field, tx("应为文字列表"));
      const QString w = QString::fromStdString(item.get<std::string>()).trimmed();
      if (w.isEmpty() || w.size() > 64) r.fail(field, tx("含空的或过长的项"));
      if (!allowed.isEmpty() && !allowed.contains(w))
        r.fail(field, tx("“%1”不在 %2 之中").arg(w, allowed.join(u'/')));
      out << w;
    }
    return out;
  }
  QStringList list(const char* key, const QStringList& allowed = {}) {
    const Json* j = take(key);
    return j ? words(*j, QString::fromLatin1(key), *this, allowed) : QStringList();
  }
  // [lo, hi] as two numbers.
  std::optional<std::pair<double, double>> range(const Json& j, const QString& field) const {
    // Bounds may be equal but not negative or reversed: [4, 4] passes, [15, 4] fails. Failure
    // throws, so a returned optional holds a pair and callers read it without a test.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number() ||
        j[0].get<double>() < 0 || j[0].get<double>() > j[1].get<double>())
      fail(field, tx("应为 [最小, 最大] 两个数"));
    return std::make_pair(j[0].get<double>(), j[1].get<double>());
  }
  // An object member's sub-reader.
  const Json& object(const Json& j, const QString& field) const {
    if (!j.is_object()) fail(field, tx("应为 { … }"));
    return j;
  }
  // Must run after the last take(): a field not asked for by then is reported as unknown. A new
  // field therefore needs its take() in read_entry, or tables that use it are refused.
  void unknown_fields() const {
    for (const auto& [key, value] : v_.items()) {
      if (std::find(seen_.begin(), seen_.end(), key) == seen_.end())
        fail(QString::fromStdString(key), tx("不是模型表的字段"));
    }
  }
  const QString& id() const { return id_; }

 private:
  const Json& v_;
  QString id_;
  std::vector<std::string> seen_;
};

// Members of a nested object, each known.
void check_members(const Json& object, std::initializer_list<const char*> known,
                   const QString& field, const EntryReader& r) {
  // EntryReader notes top-level keys alone, so the members of a nested object are checked here
  // against a fixed list. A new member must be added both to that list and to the code that reads
  // it.
  for (const auto& [key, value] : object.items()) {
    bool ok = false;
    for (const char* k : known) ok = ok || key == k;
    if (!ok) r.fail(field + u'.' + QString::fromStdString(key), tx("不是模型表的字段"));
  }
}

void read_sizes(EntryReader& r, ImageRules& img) {
  const Json* j = r.take("sizes");
  // Without "sizes" the ImageRules defaults stand, `custom` = true among them; the rule that works
  // `custom` out from the limits applies once the object is present.
  if (!j) return;
  const Json& s = r.object(*j, QStringLiteral("sizes"));
  check_members(
      s,
      {"presets", "typical", "default", "custom", "pixels", "sides", "max_aspect", "unavailable"},
      QStringLiteral("sizes"), r);
  // The contains() test has to come first: operator[] on a const JSON object must not be given a
  // missing key.
  if (s.contains("presets"))
    img.presets = EntryReader::words(s["presets"], QStringLiteral("sizes.presets"), r);
  if (s.contains("typical")) {
    for (const QString& t : EntryReader::words(s["typical"], QStringLiteral("sizes.typical"), r)) {
      // "2K" among the typical sizes: the service's usual 2K sizes.
      if (t == QStringLiteral("2K"))
        img.typical += kTypical2K;
      else
        img.typical << t;
    }
  }
  if (s.contains("pixels")) {
    const auto p = r.range(s["pixels"], QStringLiteral("sizes.pixels"));
    img.min_pixels = static_cast<qint64>(p->first);
    img.max_pixels = static_cast<qint64>(p->second);
  }
  if (s.contains("sides")) {
    const auto p = r.range(s["sides"], QStringLiteral("sizes.sides"));
    img.min_side = static_cast<int>(p->first);
    img.max_side = static_cast<int>(p->second);
  }
  if (s.contains("max_aspect"))
    img.max_aspect = static_cast<int>(
        EntryReader::number_in(s["max_aspect"], QStringLiteral("sizes.max_aspect"), 1, 100, r));
  if (s.contains("unavailable"))
    img.unavailable = EntryReader::words(s["unavailable"], QStringLiteral("sizes.unavailable"), r);
  // Unless "custom" says otherwise, typed sizes are taken when a lower limit is given: pixels
  // [3686400, 16777216] turns them on, presets alone leave them off. This must follow the reading
  // of both limits.
  img.custom = img.min_pixels > 0 || img.min_side > 0;
  if (s.contains("custom")) {
    if (!s["custom"].is_boolean()) r.fail(QStringLiteral("sizes.custom"), tx("应为 true 或 false"));
    img.custom = s["custom"].get<bool>();
  }
  // First preset, else first typical size, else empty, since value(0) does not fail on an empty
  // list. Needs both lists filled already; an explicit "default" then overrides it.
  img.default_size = img.presets.value(0, img.typical.value(0));
  if (s.contains("default")) {
    if (!s["default"].is_string()) r.fail(QStringLiteral("sizes.default"), tx("应为文字"));
    img.default_size = QString::fromStdString(s["default"].get<std::string>()).trimmed();
  }
}

void read_references(EntryReader& r, ModelRules& rules) {
  const Json* j = r.take("references");
  if (!j) return;
  const Json& refs = r.object(*j, QStringLiteral("references"));
  check_members(refs, {"image", "video", "audio"}, QStringLiteral("references"), r);
  // A kind that is not named counts as 0. The range is 0 to 100, and the cast drops any fraction.
  auto count = [&](const char* kind) {
    if (!refs.contains(kind)) return 0;
    return static_cast<int>(EntryReader::number_in(
        refs[kind], QStringLiteral("references.") + QString::fromLatin1(kind), 0, 100, r));
  };
  const int images = count("image");
  // The same "image" count lands in different rules by mode, so rules.mode must be set before this
  // is called. For other modes the "video" and "audio" counts are not read.
  if (rules.mode == MODE_VIDEO) {
    rules.video.max_references = images;
    rules.video.max_ref_videos = count("video");
    rules.video.max_ref_audios = count("audio");
  } else {
    rules.image.max_references = images;
  }
}

// Runs once for "prices" and once for "cn_prices". When the member is absent `p` is left
// untouched, so its currency is not set to USD either.
void read_prices(EntryReader& r, ModelPrices& p, const char* member = "prices") {
  const Json* j = r.take(member);
  if (!j) return;
  const QString name = QString::fromLatin1(member);
  const Json& o = r.object(*j, name);
  check_members(o,
                {"currency", "image", "image_by_size", "reference_image", "video", "video_audio",
                 "video_flex", "video_audio_flex", "video_by_resolution", "video_input",
                 "video_input_by_resolution", "secondary"},
                name, r);
  auto amount = [&](const char* key, double& out) {
    if (o.contains(key))
      out = EntryReader::number_in(o[key], name + u'.' + QString::fromLatin1(key), 0, 1e6, r);
  };
  amount("video_input", p.video_input);
  for (const char* key : {"video_by_resolution", "video_input_by_resolution"}) {
    if (!o.contains(key)) continue;
    const QString field = name + u'.' + QString::fromLatin1(key);
    const Json& by = r.object(o[key], field);
    auto& out = std::string(key) == "video_by_resolution" ? p.video_by_resolution
                                                          : p.video_input_by_resolution;
    for (const auto& [res, value] : by.items()) {
      // Resolutions are stored in lower case, so "1080P" and "1080p" share a key; image sizes
      // further down are stored in upper case, "2k" as "2K". Lookups have to use the same case.
      const QString word = QString::fromStdString(res).toLower();
      if (!VIDEO_RESOLUTIONS.contains(word))
        r.fail(field + u'.' + word, tx("“%1”不在 %2 之中").arg(word, VIDEO_RESOLUTIONS.join(u'/')));
      out[word] = EntryReader::number_in(value, field + u'.' + word, 0, 1e6, r);
    }
  }
  amount("image", p.image);
  amount("reference_image", p.reference_image);
  amount("video", p.video);
  amount("video_audio", p.video_audio);
  amount("video_flex", p.video_flex);
  amount("video_audio_flex", p.video_audio_flex);
  p.currency = QStringLiteral("USD");
  if (o.contains("currency")) {
    if (!o["currency"].is_string() || o["currency"].get<std::string>().size() > 8)
      r.fail(QStringLiteral("prices.currency"), tx("应为币种，如 USD"));
    p.currency = QString::fromStdString(o["currency"].get<std::string>()).toUpper();
  }
  if (o.contains("secondary"))
    p.secondary = o["secondary"].is_boolean() && o["secondary"].get<bool>();
  if (o.contains("image_by_size")) {
    const Json& by = r.object(o["image_by_size"], QStringLiteral("prices.image_by_size"));
    for (const auto& [size, value] : by.items())
      p.image_by_size[QString::fromStdString(size).toUpper()] = EntryReader::number_in(
          value, QStringLiteral("prices.image_by_size.") + QString::fromStdString(size), 0, 1e6, r);
  }
}

// "retired": a date the service stops (or stopped) serving the model, or
// "retiring" when one was announced without a date; "successor": the id to use instead.
void read_retirement(EntryReader& r, ModelRules& rules) {
  // Empty means no retirement is announced. Otherwise it must be the word in kRetiring or a real
  // ISO date: "2026-02-30" has the right shape and still fails.
  rules.retired = r.text("retired");
  if (!rules.retired.isEmpty() && rules.retired != kRetiring &&
      !QDate::fromString(rules.retired, Qt::ISODate).isValid())
    r.fail(QStringLiteral("retired"), tx("应为日期（如 2026-04-27）或 retiring"));
  rules.successor = r.text("successor");
  if (rules.successor.size() > 128 ||
      rules.successor.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]"))))
    r.fail(QStringLiteral("successor"), tx("应为模型 id（字母、数字、.、_、-）"));
}

// Reads the id without complaint, so that it can label errors before the entry is checked; a
// missing id or one that is not text gives an empty string. `value` must be an object.
QString id_of(const Json& value) {
  const auto it = value.find("id");
  return it != value.end() && it->is_string()
             ? QString::fromStdString(it->get<std::string>()).trimmed()
             : QString();
}

// Builds one entry or throws FieldError; no half-read entry gets out. Order matters: the id feeds
// cn_id and the families, the mode decides where reference counts go, and the unknown-field check
// comes last.
ModelEntry read_entry(const Json& value) {
  if (!value.is_object()) throw FieldError(QString(), QString(), tx("每个模型应为 { … }"));
  EntryReader r(value, id_of(value));
  ModelEntry e;
  e.id = r.text("id");
  if (e.id.isEmpty() || e.id.size() > 128 ||
      e.id.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]"))))
    r.fail(QStringLiteral("id"), tx("应为模型 id（字母、数字、.、_、-）"));
  const QString mode_word = r.text("mode");
  e.rules.mode = mode_of_word(mode_word.toStdString());
  if (e.rules.mode.isEmpty()) r.fail(QStringLiteral("mode"), tx("应为 edit、image 或 video"));
  const QString lower = e.id.toLower();
  e.cn_id = r.text("cn_id");
  // An id already starting with "doubao-", in any case, is kept as spelled; otherwise the name is
  // built from the lower-cased id. Either way cn_id is not empty afterwards, which same_model
  // relies on.
  if (e.cn_id.isEmpty())
    e.cn_id = lower.startsWith(QStringLiteral("doubao-"))
                  ? e.id
                  : QStringLiteral("doubao-") + without_vendor(lower);
  // The plan's name is undated and dotted ("doubao-seedream-5.5").
  e.plan_id = r.text("plan_id");
  if (e.plan_id.size() > 128 ||
      e.plan_id.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]"))))
    r.fail(QStringLiteral("plan_id"), tx("应为模型 id（字母、数字、.、_、-）"));
  e.label = r.text("label");
  e.listed = r.flag("listed", true);
  e.is_default = r.flag("default");
  // The first family names the model in messages; the id's own is always one.
  for (const QString& f : r.list("families")) e.families << f.toLower();
  // Compared and stored in lower case, as find() looks families up that way. Adding the id's own
  // family also guarantees that the list is not empty when first() is called below.
  if (const QString own = model_family_prefix(without_vendor(lower)); !e.families.contains(own))
    e.families << own;
  e.aliases = r.list("aliases");
  e.rules.name = e.families.first();

  ImageRules& img = e.rules.image;
  read_sizes(r, img);
  // From 0 to kMaxGroupImages (15). 0 or no field means that the model makes no groups, and
  // `group` is derived from this number so the two cannot disagree.
  img.max_group = r.whole("group", 0, kMaxGroupImages);
  img.group = img.max_group > 0;
  read_references(r, e.rules);
  img.output_formats = r.list("output_formats", {QStringLiteral("jpeg"), QStringLiteral("png")});
  img.transparent = r.flag("transparent");
  img.optimize_modes =
      r.list("optimize_prompt", {QStringLiteral("standard"), QStringLiteral("fast")});
  img.web_search = r.flag("web_search");

  VideoRules& vid = e.rules.video;
  // Fractions are cut off: [4.9, 15.2] becomes 4 to 15. An upper bound below 1 becomes 0, which
  // the check on video models further down refuses.
  if (const Json* d = r.take("durations")) {
    const auto p = r.range(*d, QStringLiteral("durations"));
    vid.min_duration = static_cast<int>(p->first);
    vid.max_duration = static_cast<int>(p->second);
  }
  vid.ratios = r.list("ratios", VIDEO_RATIOS);
  // An absent or empty list means all ratios, not none.
  if (vid.ratios.isEmpty()) vid.ratios = VIDEO_RATIOS;
  vid.resolutions = r.list("resolutions", VIDEO_RESOLUTIONS);
  // With nothing named, the model gets the first three resolutions of the list, so the order of
  // VIDEO_RESOLUTIONS matters: "4k" has to stay behind those three to be offered just where it is
  // named.
  if (vid.resolutions.isEmpty()) vid.resolutions = VIDEO_RESOLUTIONS.mid(0, 3);
  vid.audio = r.flag("audio");
  vid.last_frame = r.flag("last_frame");
  vid.draft = r.flag("draft");
  vid.priority = r.flag("priority");
  vid.audio_alone = r.flag("audio_alone");
  vid.adaptive_frames = r.flag("adaptive_frames");
  vid.task_types = r.list("task_types", {QStringLiteral("reference"), QStringLiteral("edit"),
                                         QStringLiteral("extend")});
  if (const Json* s = r.take("reference_seconds")) {
    const Json& o = r.object(*s, QStringLiteral("reference_seconds"));
    check_members(o, {"each_min", "total_max"}, QStringLiteral("reference_seconds"), r);
    if (o.contains("each_min"))
      vid.ref_each_min_seconds = EntryReader::number_in(
          o["each_min"], QStringLiteral("reference_seconds.each_min"), 0, 3600, r);
    if (o.contains("total_max"))
      vid.ref_total_max_seconds = EntryReader::number_in(
          o["total_max"], QStringLiteral("reference_seconds.total_max"), 0, 3600, r);
  }
  // Image and edit models may leave "durations" out and keep 0, so the check depends on the mode.
  if (e.rules.mode == MODE_VIDEO && vid.max_duration <= 0)
    r.fail(QStringLiteral("durations"), tx("视频模型需写明时长范围，如 [4, 15]"));
  read_retirement(r, e.rules);
  e.rules.edits = r.flag("edits");
  if (e.rules.edits && e.rules.mode != MODE_IMAGE)
    r.fail(QStringLiteral("edits"), tx("只有图片生成模型可兼作编辑"));
  read_prices(r, e.prices);
  read_prices(r, e.cn_prices, "cn_prices");
  // The value is dropped; asking for it marks the key as seen, so unknown_fields lets it pass.
  r.take("about");  // notes for people: where each figure comes from
  r.unknown_fields();
  return e;
}

// The 1-based line of byte `at` in `text`.
int line_at(const QByteArray& text, qsizetype at) {
  return static_cast<int>(text.left(std::max<qsizetype>(0, at)).count('\n')) + 1;
}

// Where a field of an entry is written: the line of `"field"` after the
// entry's id, else the id's line, else 0.
int line_of_field(const QByteArray& text, const QString& id, const QString& field) {
  // A search in the raw text, because the parsed JSON keeps no positions. If the id is not found,
  // the field is looked for from the start of the text.
  qsizetype from = 0;
  if (!id.isEmpty()) {
    const QByteArray quoted = '"' + id.toUtf8() + '"';
    for (qsizetype at = text.indexOf(quoted); at >= 0; at = text.indexOf(quoted, at + 1)) {
      // The id's own member, not a mention elsewhere.
      const QByteArray before =
          text.mid(std::max<qsizetype>(0, at - 16), std::min<qsizetype>(at, 16));
      // An id may also appear as a successor or an alias, so the up to 16 bytes before the match
      // must contain "id" in quotes. For a match at byte 5 that window is just bytes 0 to 4.
      if (before.contains("\"id\"")) {
        from = at;
        break;
      }
    }
  }
  if (!field.isEmpty()) {
    // The last part of a dotted path is the key as written: "sizes.pixels" is searched as "pixels"
    // in quotes.
    const QByteArray key = '"' + field.section(u'.', -1).toUtf8() + '"';
    const qsizetype at = text.indexOf(key, from);
    if (at >= 0) return line_at(text, at);
  }
  return from > 0 ? line_at(text, from) : 0;
}

QString where(int line) {
  return line > 0 ? tx("第 %1 行：").arg(line) : QString();
}

// "第 4 行：x-1 的 “field”why": a field's fault at the line it is written on.
QString field_error_text(const QByteArray& text, const FieldError& e) {
  return where(line_of_field(text, e.id, e.field)) +
         (e.id.isEmpty() ? QString() : e.id + tx(" 的 ")) +
         (e.field.isEmpty() ? QString() : QStringLiteral("“%1”").arg(e.field)) + e.why;
}

std::optional<Json> parse_json(const QByteArray& text, QString* error) {
  try {
    // The flags ask for exceptions on bad syntax and for comments to be treated as errors, so a
    // file with // notes is refused.
    Json doc = Json::parse(text.constData(), text.constData() + text.size(), nullptr, true, false);
    if (!doc.is_object() || !doc.contains("models") || !doc["models"].is_array()) {
      *error = tx("第 1 行：应为 {\"models\": [ … ]}");
      return std::nullopt;
    }
    return doc;
  } catch (const Json::parse_error& e) {
    *error = where(line_at(text, static_cast<qsizetype>(e.byte) - 1)) + tx("不是有效的 JSON");
    return std::nullopt;
  }
}

// Exact names in any case: id, cn_id, plan_id or an alias. plan_id may be empty and is skipped
// then, or an empty id would match it. Families are left to find().
bool same_model(const ModelEntry& e, const QString& id) {
  const QString lower = id.trimmed().toLower();
  if (lower == e.id.toLower() || lower == e.cn_id.toLower()) return true;
  if (!e.plan_id.isEmpty() && lower == e.plan_id.toLower()) return true;
  for (const QString& a : e.aliases) {
    if (a.toLower() == lower) return true;
  }
  return false;
}

}  // namespace

QByteArray built_in_models_json() {
  // Wraps the array without copying, so kBuiltInModelsJson must live as long as the result. It
  // must be a real array for sizeof to give its length; the -1 leaves out the closing zero byte.
  return QByteArray::fromRawData(kBuiltInModelsJson,
                                 static_cast<qsizetype>(sizeof(kBuiltInModelsJson) - 1));
}

ModelTable ModelTable::built_in() {
  // Parsed once, on first use, and the language makes that first use thread-safe. A debug build
  // stops here if the built-in text has an error.
  static const ModelTable table = [] {
    QString error;
    ModelTable t = parse(built_in_models_json(), &error);
    Q_ASSERT(error.isEmpty());
    return t;
  }();
  return table;
}

// One bad entry gives an empty table, not the entries before it. `*error` is written on failure
// alone, so the caller must pass an empty string to tell the outcomes apart.
ModelTable ModelTable::parse(const QByteArray& text, QString* error) {
  ModelTable out;
  const std::optional<Json> doc = parse_json(text, error);
  if (!doc) return out;
  for (const Json& value : (*doc)["models"]) {
    try {
      // read_entry throws before either push, so entries_ and raw_ stay the same length and
      // raw_[i] is the JSON behind entries_[i]. with_user_file depends on that pairing.
      out.entries_.push_back(read_entry(value));
      out.raw_.push_back(value.dump());
    } catch (const FieldError& e) {
      *error = field_error_text(text, e);
      return ModelTable();
    }
  }
  return out;
}

// Works on a copy and returns the unchanged table on any fault, so earlier good entries of the
// same file are dropped too. As in parse, `*error` is not cleared on success.
ModelTable ModelTable::with_user_file(const QByteArray& text, QString* error) const {
  const std::optional<Json> doc = parse_json(text, error);
  if (!doc) return *this;
  ModelTable out = *this;
  for (const Json& value : (*doc)["models"]) {
    const QString id = value.is_object() ? id_of(value) : QString();
    auto refuse = [&](const FieldError& e) {
      *error = field_error_text(text, e);
      return *this;
    };
    if (id.isEmpty())
      return refuse(FieldError(QString(), QStringLiteral("id"), tx("每个模型需写明 id")));
    try {
      // Searches the copy, so a second entry for the same model builds on the first. The match is
      // by exact name, not family: a new dated id of a known family becomes an entry of its own.
      size_t at = 0;
      while (at < out.entries_.size() && !same_model(out.entries_[at], id)) ++at;
      if (at < out.entries_.size()) {
        // A known model: only the fields named change; its id stays the table's.
        Json merged = Json::parse(out.raw_[at]);
        for (const auto& [k, v] : value.items()) {
          if (k == "id") continue;
          // Objects merge one level deep: {"prices": {"image": 0.03}} changes that price and keeps
          // the others. Lists, plain values and deeper objects are replaced whole, and a null for
          // a top-level field puts it back to its default.
          if (v.is_object() && merged.contains(k) && merged[k].is_object()) {
            for (const auto& [kk, vv] : v.items()) merged[k][kk] = vv;
          } else {
            merged[k] = v;
          }
        }
        // The merged entry passes the same checks as a new one, so changes that clash with fields
        // kept from the table are refused as well. The new JSON is stored with it for later
        // merges.
        ModelEntry e = read_entry(merged);
        out.entries_[at] = std::move(e);
        out.raw_[at] = merged.dump();
      } else {
        ModelEntry e = read_entry(value);
        out.entries_.push_back(std::move(e));
        out.raw_.push_back(value.dump());
      }
    } catch (const FieldError& e) {
      return refuse(e);
    }
  }
  // A default named by the user's file replaces the built-in one of its mode.
  for (const QString& mode : MODES) {
    const ModelEntry* last = nullptr;
    for (const ModelEntry& e : out.entries_)
      if (e.rules.mode == mode && e.is_default) last = &e;
    for (ModelEntry& e : out.entries_)
      if (e.rules.mode == mode) e.is_default = &e == last;
  }
  return out;
}

// Exact names are tried over the whole table before families, or an earlier entry of the same
// family would hide the right one. A family match returns the first such entry, whose id may
// differ from the one asked for. The pointer lives as long as this table.
const ModelEntry* ModelTable::find(const QString& model) const {
  const QString id = model.trimmed();
  if (id.isEmpty()) return nullptr;
  for (const ModelEntry& e : entries_) {
    if (same_model(e, id)) return &e;
  }
  const QString lower = id.toLower();
  const QString family = model_family_prefix(without_vendor(lower));
  for (const ModelEntry& e : entries_) {
    if (e.families.contains(family)) return &e;
  }
  return nullptr;
}

// In table order. Entries with "listed" false are left out here, though find() still knows them.
QStringList ModelTable::ids(const QString& mode) const {
  QStringList out;
  for (const ModelEntry& e : entries_) {
    if (e.rules.mode == mode && e.listed) out << e.id;
  }
  // The image models that edit follow the edit mode's own.
  if (mode == MODE_EDIT) {
    for (const ModelEntry& e : entries_) {
      if (e.rules.edits && e.listed) out << e.id;
    }
  }
  return out;
}

// The marked entry wins even if it is not listed; without one it is the first id offered for the
// mode, and with none of those an empty string.
QString ModelTable::default_id(const QString& mode) const {
  for (const ModelEntry& e : entries_) {
    if (e.rules.mode == mode && e.is_default) return e.id;
  }
  const QStringList all = ids(mode);
  return all.value(0);
}

namespace {

std::mutex& table_mutex() {
  static std::mutex m;
  return m;
}
// Every table ever installed: a reader may still hold rules of an earlier one.
std::deque<ModelTable>& installed() {
  // A deque, because push_back leaves existing elements where they are; a vector could move them
  // and break pointers held by readers. The front is the built-in table, which load_user_models
  // compares against. Nothing may be removed.
  static std::deque<ModelTable> tables{ModelTable::built_in()};
  return tables;
}
std::atomic<const ModelTable*>& current() {
  static std::atomic<const ModelTable*> table{&installed().front()};
  return table;
}

}  // namespace

// The acquire pairs with the release in install_model_table, so a reader that sees the new pointer
// also sees a fully built table. Two calls may return different tables; keep one reference for
// work that must be consistent.
const ModelTable& model_table() {
  return *current().load(std::memory_order_acquire);
}

void install_model_table(ModelTable table) {
  // The lock keeps writers from changing the deque at once. The table is stored first and its
  // address published after, so readers do not meet an unfinished one.
  std::lock_guard lock(table_mutex());
  installed().push_back(std::move(table));
  current().store(&installed().back(), std::memory_order_release);
}

QString load_user_models(const QString& path) {
  const QFileInfo info(path);
  // No path or no file is a normal case: back to the built-in table without a message, and without
  // adding another copy if it is already in use. A link to a missing file does not count as absent
  // and goes on to be refused.
  if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
    if (&model_table() != &installed().front()) install_model_table(ModelTable::built_in());
    return QString();
  }
  // A refused file also ends the use of an earlier user table: the built-in one is installed
  // before the message is returned.
  auto refuse = [&](const QString& why) {
    install_model_table(ModelTable::built_in());
    return tx("模型表 %1 未采用：%2；使用内置模型表").arg(path, why);
  };
  if (!info.isFile()) return refuse(tx("不是普通文件"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  // Asks for one byte more than the limit, so a file that is too large shows itself without being
  // read whole.
  const QByteArray bytes = file.read(kMaxUserFileBytes + 1);
  if (bytes.size() > kMaxUserFileBytes) return refuse(tx("文件过大"));
  QString error;
  // Starts from the built-in table, not the one in use, so loading again does not pile up earlier
  // changes.
  ModelTable table = ModelTable::built_in().with_user_file(bytes, &error);
  if (!error.isEmpty()) return refuse(error);
  // Merging edits entries in place or appends, so the difference cannot go below zero: three
  // entries of which two are known give 1. Must be taken before the table is moved away.
  const size_t added = table.entries().size() - ModelTable::built_in().entries().size();
  install_model_table(std::move(table));
  return tx("已读入模型表 %1（新增 %2 个模型）").arg(path).arg(added);
}

}  // namespace lumitrel
