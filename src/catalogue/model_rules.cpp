#include "catalogue/model_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <vector>

#include "catalogue/catalogue.h"

namespace lumitrel {

const QStringList VIDEO_RATIOS{QStringLiteral("16:9"),    QStringLiteral("9:16"),
                               QStringLiteral("1:1"),     QStringLiteral("4:3"),
                               QStringLiteral("3:4"),     QStringLiteral("21:9"),
                               QStringLiteral("adaptive")};
const QStringList VIDEO_RESOLUTIONS{QStringLiteral("480p"), QStringLiteral("720p"),
                                    QStringLiteral("1080p")};

namespace {

const QStringList kTypical2K{QStringLiteral("2048x2048"), QStringLiteral("2304x1728"),
                             QStringLiteral("1728x2304"), QStringLiteral("2560x1440"),
                             QStringLiteral("1440x2560"), QStringLiteral("2496x1664"),
                             QStringLiteral("1664x2496"), QStringLiteral("3024x1296")};

ModelRules seedream(const QString& name, QStringList presets, qint64 min_pixels,
                    qint64 max_pixels) {
  ModelRules r{name, MODE_IMAGE, {}, {}};
  r.image.presets = std::move(presets);
  r.image.typical = kTypical2K;
  r.image.default_size = QStringLiteral("2K");
  r.image.min_pixels = min_pixels;
  r.image.max_pixels = max_pixels;
  r.image.max_aspect = 16;
  r.image.group = true;
  r.image.max_references = 14;
  return r;
}

ModelRules seedance(const QString& name, int min_s, int max_s, bool audio, bool last_frame,
                    int references) {
  ModelRules r{name, MODE_VIDEO, {}, {}};
  r.video =
      VideoRules{min_s, max_s, VIDEO_RATIOS, VIDEO_RESOLUTIONS, audio, last_frame, references};
  return r;
}

struct Entry {
  QStringList families;  // lower case, without vendor prefix or date
  ModelRules rules;
};

const std::vector<Entry>& table() {
  static const std::vector<Entry> entries = [] {
    std::vector<Entry> t;
    t.push_back({{QStringLiteral("seedream-5-0-lite"), QStringLiteral("seedream-5-0")},
                 seedream(QStringLiteral("seedream-5-0-lite"),
                          {QStringLiteral("2K"), QStringLiteral("3K")}, 3686400, 10404496)});
    t.push_back({{QStringLiteral("seedream-4-5")},
                 seedream(QStringLiteral("seedream-4-5"),
                          {QStringLiteral("2K"), QStringLiteral("4K")}, 3686400, 16777216)});
    ModelRules v4 = seedream(QStringLiteral("seedream-4-0"),
                             {QStringLiteral("1K"), QStringLiteral("2K"), QStringLiteral("4K")},
                             921600, 16777216);
    v4.image.typical.append(
        {QStringLiteral("1024x1024"), QStringLiteral("1280x960"), QStringLiteral("960x1280")});
    t.push_back({{QStringLiteral("seedream-4-0")}, v4});

    ModelRules v3{QStringLiteral("seedream-3-0-t2i"), MODE_IMAGE, {}, {}};
    v3.image.typical = {QStringLiteral("1024x1024"), QStringLiteral("768x1024"),
                        QStringLiteral("1024x768"), QStringLiteral("1536x1024"),
                        QStringLiteral("1024x1536")};
    v3.image.default_size = QStringLiteral("1024x1024");
    v3.image.min_side = 512;
    v3.image.max_side = 2048;
    t.push_back({{QStringLiteral("seedream-3-0-t2i"), QStringLiteral("seedream-3-0")}, v3});

    ModelRules edit{QStringLiteral("seededit-3-0-i2i"), MODE_EDIT, {}, {}};
    edit.image.presets = {QStringLiteral("adaptive")};
    edit.image.default_size = QStringLiteral("adaptive");
    edit.image.custom = false;
    edit.image.max_references = 1;
    t.push_back({{QStringLiteral("seededit-3-0-i2i"), QStringLiteral("seededit-3-0")}, edit});

    t.push_back({{QStringLiteral("seedance-1-5-pro")},
                 seedance(QStringLiteral("seedance-1-5-pro"), 4, 12, true, true, 0)});
    t.push_back({{QStringLiteral("seedance-1-0-pro-fast")},
                 seedance(QStringLiteral("seedance-1-0-pro-fast"), 2, 12, false, false, 0)});
    t.push_back({{QStringLiteral("seedance-1-0-pro")},
                 seedance(QStringLiteral("seedance-1-0-pro"), 2, 12, false, true, 0)});
    t.push_back({{QStringLiteral("seedance-1-0-lite-t2v")},
                 seedance(QStringLiteral("seedance-1-0-lite-t2v"), 2, 12, false, false, 0)});
    t.push_back({{QStringLiteral("seedance-1-0-lite-i2v")},
                 seedance(QStringLiteral("seedance-1-0-lite-i2v"), 2, 12, false, true, 4)});
    t.push_back({{QStringLiteral("seedance-2-0"), QStringLiteral("seedance-2-0-pro"),
                  QStringLiteral("seedance-2-0-fast")},
                 seedance(QStringLiteral("seedance-2-0"), 4, 15, true, true, 9)});
    return t;
  }();
  return entries;
}

// The family of an id: lower case, no vendor prefix, no "-YYMMDD" date.
QString family_of(const QString& model) {
  return model_family_prefix(without_vendor(model.trimmed().toLower()));
}

struct PixelSize {
  qint64 w = 0, h = 0;
};

std::optional<PixelSize> parse_wxh(const QString& text) {
  static const QRegularExpression wxh(
      QStringLiteral("^\\s*(\\d{1,6})\\s*[xX*×]\\s*(\\d{1,6})\\s*$"));
  const auto m = wxh.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return PixelSize{m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}

bool is_preset(const ImageRules& rules, const QString& size) {
  for (const QString& p : rules.presets) {
    if (p.compare(size.trimmed(), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString refused(const QString& what, const QString& value, const ModelRules& rules,
                const QString& need) {
  return QStringLiteral("%1 %2 不适用于 %3（%4）").arg(what, value, rules.name, need);
}

}  // namespace

const ModelRules* model_rules(const QString& model) {
  const QString family = family_of(model);
  if (family.isEmpty()) return nullptr;
  for (const Entry& e : table()) {
    if (e.families.contains(family)) return &e.rules;
  }
  return nullptr;
}

QStringList size_choices(const ModelRules& rules) {
  return rules.image.presets + rules.image.typical;
}

QString size_refusal(const ModelRules& rules, const QString& size_in) {
  const ImageRules& r = rules.image;
  const QString size = size_in.trimmed();
  if (is_preset(r, size)) return QString();
  const std::optional<PixelSize> px = parse_wxh(size);
  // Worded only for a refusal: a table checks the size of every row.
  auto need = [&r] {
    if (r.min_pixels > 0)
      return QStringLiteral("需 %1–%2 像素").arg(r.min_pixels).arg(r.max_pixels);
    if (r.min_side > 0) return QStringLiteral("每边需 %1–%2 像素").arg(r.min_side).arg(r.max_side);
    return QString();
  };
  if (!r.custom || !px) {
    QStringList words = r.presets;
    if (r.custom) words << QStringLiteral("宽x高");
    QString allowed = QStringLiteral("可选 ") + words.join(QStringLiteral("、"));
    if (const QString n = need(); r.custom && !n.isEmpty()) allowed += QStringLiteral("，") + n;
    return refused(QStringLiteral("尺寸"), size.isEmpty() ? QStringLiteral("（空）") : size, rules,
                   allowed);
  }
  const qint64 pixels = px->w * px->h;
  if (r.min_pixels > 0 && (pixels < r.min_pixels || pixels > r.max_pixels))
    return refused(QStringLiteral("尺寸"), size, rules, need());
  if (r.min_side > 0 &&
      (std::min(px->w, px->h) < r.min_side || std::max(px->w, px->h) > r.max_side))
    return refused(QStringLiteral("尺寸"), size, rules, need());
  if (r.max_aspect > 0 && (px->w > px->h * r.max_aspect || px->h > px->w * r.max_aspect)) {
    return refused(QStringLiteral("尺寸"), size, rules,
                   QStringLiteral("宽高比需在 1/%1–%1 之间").arg(r.max_aspect));
  }
  return QString();
}

QString fitted_size(const ModelRules& rules, const QString& preferred) {
  return size_refusal(rules, preferred).isEmpty() ? preferred.trimmed() : rules.image.default_size;
}

QStringList duration_choices(const ModelRules& rules) {
  QStringList out;
  for (int s = rules.video.min_duration; s <= rules.video.max_duration; ++s)
    out << QString::number(s);
  return out;
}

QStringList ratio_choices(const ModelRules& rules, bool image_to_video) {
  QStringList out = rules.video.ratios;
  const QString adaptive = QStringLiteral("adaptive");
  if (image_to_video && out.removeAll(adaptive) > 0) out.prepend(adaptive);
  return out;
}

QString duration_refusal(const ModelRules& rules, const QString& duration) {
  if (duration.trimmed().isEmpty()) return QString();  // left out: the model's own default
  bool ok = false;
  const int s = duration.trimmed().toInt(&ok);
  if (ok && s >= rules.video.min_duration && s <= rules.video.max_duration) return QString();
  return refused(
      QStringLiteral("时长"), duration.trimmed(), rules,
      QStringLiteral("需 %1–%2 秒").arg(rules.video.min_duration).arg(rules.video.max_duration));
}

QString ratio_refusal(const ModelRules& rules, const QString& ratio) {
  if (ratio.trimmed().isEmpty()) return QString();
  if (rules.video.ratios.contains(ratio.trimmed())) return QString();
  return refused(QStringLiteral("比例"), ratio.trimmed(), rules,
                 QStringLiteral("可选 ") + rules.video.ratios.join(QStringLiteral("、")));
}

QString resolution_refusal(const ModelRules& rules, const QString& resolution) {
  if (resolution.trimmed().isEmpty()) return QString();
  if (rules.video.resolutions.contains(resolution.trimmed().toLower())) return QString();
  return refused(QStringLiteral("分辨率"), resolution.trimmed(), rules,
                 QStringLiteral("可选 ") + rules.video.resolutions.join(QStringLiteral("、")));
}

QString replaced_choice_line(const QString& what, const QString& old_value, const ModelRules& rules,
                             const QString& new_value) {
  return QStringLiteral("%1 %2 不适用于 %3，已改为 %4").arg(what, old_value, rules.name, new_value);
}

}  // namespace lumitrel
