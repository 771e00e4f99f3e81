/*
 * Checks the settings of an image or video request against the rules of its model and words the
 * reason when one does not fit. The refusal functions share a convention: an empty string means
 * accepted, any other text is shown to the user. Checks that take a rules pointer accept nullptr
 * for a model the table does not know and then apply just what holds without rules. video_send is
 * the one that changes values: it settles task type, ratio and duration for sending and reports
 * what it replaced. task_type_words_refusal then fits the type it settled.
 */
#include "catalogue/model_rules.h"
#include "catalogue/tx.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/model_table.h"

namespace lumitrel {

const QStringList VIDEO_RATIOS{QStringLiteral("16:9"),    QStringLiteral("9:16"),
                               QStringLiteral("1:1"),     QStringLiteral("4:3"),
                               QStringLiteral("3:4"),     QStringLiteral("21:9"),
                               QStringLiteral("adaptive")};
const QStringList VIDEO_RESOLUTIONS{QStringLiteral("480p"), QStringLiteral("720p"),
                                    QStringLiteral("1080p"), QStringLiteral("4k")};

namespace {

// 64 bits, because two sides of six digits multiply to almost 10^12, beyond a 32-bit integer.
struct PixelSize {
  qint64 w = 0, h = 0;
};

std::optional<PixelSize> parse_wxh(const QString& text) {
  // At most six digits a side, so the conversions below cannot overflow. "2048x1536", "2048*1536"
  // and "2048 × 1536" all read the same.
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
  // All four values go into one arg call, so a "%3" typed by the user inside `value` is not filled
  // in as a placeholder.
  return tx("%1 %2 不适用于 %3（%4）").arg(what, value, rules.name, need);
}

}  // namespace

// nullptr for a model the table does not know. Otherwise the pointer goes into the table's entry
// and must not be deleted.
const ModelRules* model_rules(const QString& model) {
  const ModelEntry* entry = model_table().find(model);
  return entry ? &entry->rules : nullptr;
}

bool is_size_preset(const ImageRules& rules, const QString& size) {
  return is_preset(rules, size);
}

QStringList size_choices(const ModelRules& rules) {
  return rules.image.presets + rules.image.typical;
}

// Presets pass first, so a named size is not measured. Other text must be width and height on a
// model that takes custom sizes, and is then held to the unavailable sizes, the pixel count, the
// sides and the aspect, in that order; the first failure is the one reported.
QString size_refusal(const ModelRules& rules, const QString& size_in) {
  const ImageRules& r = rules.image;
  const QString size = size_in.trimmed();
  if (is_preset(r, size)) return QString();
  const std::optional<PixelSize> px = parse_wxh(size);
  // Worded only for a refusal: a table checks the size of every row.
  auto need = [&r] {
    // A limit of 0 means the model has none of that kind. When both kinds are set, the pixel range
    // is the one named.
    if (r.min_pixels > 0) return tx("需 %1–%2 像素").arg(r.min_pixels).arg(r.max_pixels);
    if (r.min_side > 0) return tx("每边需 %1–%2 像素").arg(r.min_side).arg(r.max_side);
    return QString();
  };
  // Reached by empty text, an unknown word, or width and height on a model with presets only; the
  // answer lists what may be chosen, and the range only where custom sizes are taken.
  if (!r.custom || !px) {
    QStringList words = r.presets;
    if (r.custom) words << tx("宽x高");
    QString allowed = tx("可选 ") + words.join(tx("、"));
    if (const QString n = need(); r.custom && !n.isEmpty()) allowed += tx("，") + n;
    return refused(tx("尺寸"), size.isEmpty() ? tx("（空）") : size, rules, allowed);
  }
  for (const QString& gone : r.unavailable) {
    // Compared as numbers, so "1024X1024" also meets an entry written "1024x1024".
    if (const auto g = parse_wxh(gone); g && g->w == px->w && g->h == px->h)
      return refused(tx("尺寸"), size, rules, tx("服务暂不提供此尺寸"));
  }
  const qint64 pixels = px->w * px->h;
  if (r.min_pixels > 0 && (pixels < r.min_pixels || pixels > r.max_pixels))
    return refused(tx("尺寸"), size, rules, need());
  // The shorter side is held to the minimum and the longer one to the maximum, which covers both
  // orientations.
  if (r.min_side > 0 &&
      (std::min(px->w, px->h) < r.min_side || std::max(px->w, px->h) > r.max_side))
    return refused(tx("尺寸"), size, rules, need());
  // Multiplied instead of divided, so no fraction is lost and the limit itself passes: with a
  // max_aspect of 16, 4096x256 is accepted and 4112x256 is refused.
  if (r.max_aspect > 0 && (px->w > px->h * r.max_aspect || px->h > px->w * r.max_aspect)) {
    return refused(tx("尺寸"), size, rules, tx("宽高比需在 1/%1–%1 之间").arg(r.max_aspect));
  }
  return QString();
}

QString fitted_size(const ModelRules& rules, const QString& preferred) {
  // The default size is returned without being checked, so the table must give one that suits its
  // model.
  return size_refusal(rules, preferred).isEmpty() ? preferred.trimmed() : rules.image.default_size;
}

QStringList duration_choices(const ModelRules& rules) {
  QStringList out;
  // Both ends are included: 4 to 6 gives "4", "5", "6". A minimum above the maximum gives an empty
  // list.
  for (int s = rules.video.min_duration; s <= rules.video.max_duration; ++s)
    out << QString::number(s);
  return out;
}

QStringList ratio_choices(const ModelRules& rules, bool image_to_video) {
  QStringList out = rules.video.ratios;
  const QString adaptive = QStringLiteral("adaptive");
  // Moves "adaptive" to the front for image-to-video, but only when the model has it; removeAll
  // returns how many it took out.
  if (image_to_video && out.removeAll(adaptive) > 0) out.prepend(adaptive);
  return out;
}

QString duration_refusal(const ModelRules& rules, const QString& duration) {
  if (duration.trimmed().isEmpty()) return QString();  // left out: the model's own default
  bool ok = false;
  const int s = duration.trimmed().toInt(&ok);
  // `ok` is needed as well, since text that is no number converts to 0.
  if (ok && s >= rules.video.min_duration && s <= rules.video.max_duration) return QString();
  return refused(tx("时长"), duration.trimmed(), rules,
                 tx("需 %1–%2 秒").arg(rules.video.min_duration).arg(rules.video.max_duration));
}

QString ratio_refusal(const ModelRules& rules, const QString& ratio) {
  if (ratio.trimmed().isEmpty()) return QString();
  // Matched with its case, unlike the resolution below, where "1080P" is accepted as "1080p".
  if (rules.video.ratios.contains(ratio.trimmed())) return QString();
  return refused(tx("比例"), ratio.trimmed(), rules,
                 tx("可选 ") + rules.video.ratios.join(tx("、")));
}

QString resolution_refusal(const ModelRules& rules, const QString& resolution) {
  if (resolution.trimmed().isEmpty()) return QString();
  if (rules.video.resolutions.contains(resolution.trimmed().toLower())) return QString();
  return refused(tx("分辨率"), resolution.trimmed(), rules,
                 tx("可选 ") + rules.video.resolutions.join(tx("、")));
}

QString replaced_choice_line(const QString& what, const QString& old_value, const ModelRules& rules,
                             const QString& new_value) {
  return tx("%1 %2 不适用于 %3，已改为 %4").arg(what, old_value, rules.name, new_value);
}

// Builds the name people read from the hyphenated one: "seedance-1-0-lite-t2v" becomes "Seedance
// 1.0 lite". The "1" starts a new word because "Seedance" ends in no digit, the "0" joins it with
// a dot, and "t2v" is dropped.
QString model_display_name(const ModelRules& rules) {
  QStringList out;
  for (const QString& part : rules.name.split(u'-', Qt::SkipEmptyParts)) {
    static const QRegularExpression task(QStringLiteral("^[ti]2[ivt]$"));
    if (task.match(part).hasMatch()) continue;  // t2v, i2v, t2i, i2i: one model to people
    bool digits = false;
    // Called for `digits` alone; the number itself is not used.
    part.toInt(&digits);
    if (digits && !out.isEmpty() &&
        out.last().contains(QRegularExpression(QStringLiteral("\\d$")))) {
      // Any number after a digit is joined this way, so a date at the end of the name would read
      // as part of the version.
      out.last() += u'.' + part;
    } else if (out.isEmpty()) {
      out << (part == QStringLiteral("seededit") ? QStringLiteral("SeedEdit")
                                                 : part.left(1).toUpper() + part.mid(1));
    } else {
      out << part;
    }
  }
  return out.join(u' ');
}

QString retired_refusal(const ModelRules& rules, const QDate& today) {
  const QDate date = QDate::fromString(rules.retired, Qt::ISODate);
  // The retirement day itself already refuses: with "2025-06-30", 29 June passes and 30 June does
  // not. Text that is not an ISO date refuses nothing.
  if (!date.isValid() || date > today) return QString();
  const QString name = model_display_name(rules);
  return rules.successor.isEmpty()
             ? tx("%1 已于 %2 下线").arg(name, rules.retired)
             : tx("%1 已于 %2 下线，请改用 %3").arg(name, rules.retired, rules.successor);
}

QString retirement_warning(const ModelRules& rules, const QDate& today) {
  const QString name = model_display_name(rules);
  const QString instead =
      rules.successor.isEmpty() ? QString() : tx("，建议改用 %1").arg(rules.successor);
  // Tested before the date is parsed: this marker announces a retirement with no day set.
  if (rules.retired == kRetiring) return tx("提示：%1 即将下线%2").arg(name, instead);
  const QDate date = QDate::fromString(rules.retired, Qt::ISODate);
  // From the retirement day on, retired_refusal speaks instead, so the two do not overlap. A model
  // exactly kRetirementWarningDays away is already warned of.
  if (!date.isValid() || date <= today || today.daysTo(date) > kRetirementWarningDays)
    return QString();
  // Each further arg fills the lowest placeholder left, so the days must come before `instead`.
  return tx("提示：%1 将于 %2 下线（还有 %3 天）%4")
      .arg(name, rules.retired)
      .arg(today.daysTo(date))
      .arg(instead);
}

QString unlisted_model_refusal(const ModelRules& rules, const QString& model) {
  // Follows catalogue_unlisted, which also passes over models without a successor.
  if (rules.successor.isEmpty()) return QString();
  return tx("站点的模型列表中没有 %1（%2 可能已下线），请改用 %3")
      .arg(model.trimmed(), model_display_name(rules), rules.successor);
}

}  // namespace lumitrel

namespace lumitrel {

namespace {

QString name_of(const ModelRules* rules, const QString& model) {
  // An unknown model is named by the id as typed.
  return rules ? rules->name : model.trimmed();
}

}  // namespace

// The checks before the rules are looked at hold for any model: known words, and png for
// transparency. Those after them compare with what this model offers.
QString image_options_refusal(const ModelRules* rules, const QString& model,
                              const ImageOptions& o) {
  const QString name = name_of(rules, model);
  const QString format = o.output_format.trimmed().toLower();
  if (!format.isEmpty() && format != QStringLiteral("png") && format != QStringLiteral("jpeg"))
    return tx("输出格式 %1 无效（可选 png、jpeg）").arg(o.output_format.trimmed());
  const QString mode = o.optimize_mode.trimmed().toLower();
  if (!mode.isEmpty() && mode != QStringLiteral("standard") && mode != QStringLiteral("fast"))
    return tx("提示词优化 %1 无效（可选 standard、fast）").arg(o.optimize_mode.trimmed());
  // An empty format is refused here too; transparency has to come with png chosen outright.
  if (o.transparent && format != QStringLiteral("png")) return tx("透明背景需要输出格式 png");
  if (!rules) return QString();
  const ImageRules& r = rules->image;
  // An empty list means the model takes no format option, so even "jpeg" is refused when it is
  // given.
  if (!format.isEmpty() && !r.output_formats.contains(format))
    return r.output_formats.isEmpty() ? tx("模型 %1 只输出 JPEG，不接受输出格式").arg(name)
                                      : tx("输出格式 %1 不适用于 %2（可选 %3）")
                                            .arg(format, name, r.output_formats.join(tx("、")));
  if (o.transparent && !r.transparent) return tx("模型 %1 不支持透明背景").arg(name);
  if (!mode.isEmpty() && !r.optimize_modes.contains(mode))
    return r.optimize_modes.isEmpty() ? tx("模型 %1 不支持提示词优化").arg(name)
                                      : tx("提示词优化 %1 不适用于 %2（可选 %3）")
                                            .arg(mode, name, r.optimize_modes.join(tx("、")));
  if (o.web_search && !r.web_search) return tx("模型 %1 不支持联网搜索").arg(name);
  return QString();
}

// The first part finds combinations that no model accepts, the part after the rules check finds
// what this one lacks. Counts that are impossible together are therefore reported even for an
// unknown model.
QString video_media_refusal(const ModelRules* rules, const QString& model, const VideoMedia& m) {
  const QString name = name_of(rules, model);
  const QString type = m.task_type.trimmed().toLower();
  static const QStringList kTypes{QStringLiteral("reference"), QStringLiteral("edit"),
                                  QStringLiteral("extend")};
  if (!type.isEmpty() && type != QStringLiteral("auto") && !kTypes.contains(type))
    return tx("参考方式 %1 无效（可选 reference、edit、extend）").arg(m.task_type.trimmed());
  if (!m.priority.trimmed().isEmpty()) {
    bool ok = false;
    const int p = m.priority.trimmed().toInt(&ok);
    if (!ok || p < 0 || p > 9)
      return tx("优先级 %1 无效（需 0–9 的整数）").arg(m.priority.trimmed());
  }
  const int clips = m.videos + m.audios;
  if (clips > 0 && m.frames) return tx("首帧图不能与参考视频、参考音频同用");
  // Edit and extend work on a single source clip, and clip_seconds_refusal relies on this when it
  // measures just the first video.
  if ((type == QStringLiteral("edit") || type == QStringLiteral("extend")) && m.videos != 1)
    return tx("参考方式 %1 需要恰好 1 个参考视频（现有 %2 个）").arg(type).arg(m.videos);
  if (m.draft && m.from_draft) return tx("草稿的成片不能再做草稿");
  if (!rules) return QString();
  const VideoRules& v = rules->video;
  // A limit of 0 is worded as "not supported" instead of "at most 0".
  if (m.videos > v.max_ref_videos)
    return v.max_ref_videos == 0
               ? tx("模型 %1 不支持参考视频").arg(name)
               : tx("参考视频 %1 个，%2 最多 %3 个").arg(m.videos).arg(name).arg(v.max_ref_videos);
  if (m.audios > v.max_ref_audios)
    return v.max_ref_audios == 0
               ? tx("模型 %1 不支持参考音频").arg(name)
               : tx("参考音频 %1 个，%2 最多 %3 个").arg(m.audios).arg(name).arg(v.max_ref_audios);
  if (m.reference_images > v.max_references)
    return v.max_references == 0
               ? tx("模型 %1 不支持参考图").arg(name)
               : tx("参考图 %1 张，最多 %2 张").arg(m.reference_images).arg(v.max_references);
  // Audio needs an image or a video beside it, unless the model's rules let it stand alone.
  if (m.audios > 0 && m.videos + m.reference_images == 0 && !v.audio_alone)
    return tx("模型 %1 的参考音频需与参考图或参考视频同用").arg(name);
  if (!type.isEmpty() && type != QStringLiteral("auto") && !v.task_types.contains(type))
    return tx("模型 %1 不支持参考方式 %2").arg(name, type);
  // Making a draft and finishing one both need a model with drafts.
  if ((m.draft || m.from_draft) && !v.draft) return tx("模型 %1 不支持草稿").arg(name);
  if (!m.priority.trimmed().isEmpty() && !v.priority) return tx("模型 %1 不接受优先级").arg(name);
  return QString();
}

QString clip_seconds_refusal(const ModelRules& rules, const std::vector<double>& video_seconds,
                             const std::vector<double>& audio_seconds, const QString& task_type) {
  const VideoRules& v = rules.video;
  double total = 0;
  auto seconds_text = [](double s) { return QString::number(s, 'f', 1); };
  for (const std::vector<double>* list : {&video_seconds, &audio_seconds}) {
    for (double s : *list) {
      // A negative length is skipped: it counts neither against the minimum nor towards the total.
      if (s < 0) continue;
      if (v.ref_each_min_seconds > 0 && s < v.ref_each_min_seconds)
        return tx("参考片段 %1 秒，%2 要求每段至少 %3 秒")
            .arg(seconds_text(s), rules.name, seconds_text(v.ref_each_min_seconds));
      total += s;
    }
  }
  // The small allowance absorbs rounding when fractional seconds are added, so clips that add up
  // to exactly the limit are not refused.
  if (v.ref_total_max_seconds > 0 && total > v.ref_total_max_seconds + 1e-6)
    return tx("参考视频与音频共 %1 秒，%2 最多 %3 秒")
        .arg(seconds_text(total), rules.name, seconds_text(v.ref_total_max_seconds));
  const QString type = task_type.trimmed().toLower();
  if (!video_seconds.empty() && video_seconds.front() >= 0 &&
      (type == QStringLiteral("edit") || type == QStringLiteral("extend"))) {
    // Both ends pass. A 3-second clip can be extended, which needs 1.9, but not edited, which
    // needs 4.
    const double low = type == QStringLiteral("edit") ? 4.0 : 1.9, s = video_seconds.front();
    if (s < low || s > 30)
      return tx("%1的源视频 %2 秒，需 %3–30 秒")
          .arg(type == QStringLiteral("edit") ? tx("编辑") : tx("延长"), seconds_text(s),
               seconds_text(low));
  }
  return QString();
}

// Works out what is sent, with a line in `lines` for each typed ratio or duration it replaces.
// Where adaptive_frames is set, an edit typed with "16:9" and "5" goes out as "adaptive" and "-1"
// with two lines; had both been empty, the same values would be filled in without a line.
VideoSend video_send(const ModelRules* rules, const VideoSendInput& in) {
  VideoSend out{in.task_type.trimmed().toLower(), in.ratio.trimmed(), in.duration.trimmed(), {}};
  const QString auto_word = QStringLiteral("auto");
  // "auto" counts as not typed, the same as leaving the field empty.
  const bool typed = !out.task_type.isEmpty() && out.task_type != auto_word;
  if (!rules) {
    // A model the table does not know gets what was typed.
    if (!typed) out.task_type.clear();
    return out;
  }
  const VideoRules& v = rules->video;
  if (v.task_types.isEmpty()) {
    out.task_type.clear();  // a model without task types takes none
  } else if (!typed) {
    // Left to the service ("auto"), the prompt's words would choose; said outright instead.
    out.task_type = in.references ? QStringLiteral("reference") : QString();
  }
  // The fixed ratio and duration below apply just to models with this rule; for others the typed
  // values stand.
  if (!v.adaptive_frames) return out;
  const QString adaptive = QStringLiteral("adaptive");
  const bool edit = out.task_type == QStringLiteral("edit");
  const bool extend = out.task_type == QStringLiteral("extend");
  // Plain text or reference requests keep their ratio; first frames, edit and extend take their
  // shape from the source.
  if (!in.frames && !edit && !extend) return out;
  const QString kind = edit ? tx("编辑") : extend ? tx("延长") : tx("首帧视频");
  if (out.ratio != adaptive) {
    if (!out.ratio.isEmpty())
      out.lines << tx("%1 的%2需比例 adaptive：比例 %3 已改为 adaptive")
                       .arg(rules->name, kind, out.ratio);
    out.ratio = adaptive;
  }
  // Edit alone fixes the duration; an extension keeps the seconds that were typed.
  if (edit && out.duration != QStringLiteral("-1")) {
    if (!out.duration.isEmpty())
      out.lines
          << tx("%1 的编辑保留源视频的时长：时长 %2 已改为 -1").arg(rules->name, out.duration);
    out.duration = QStringLiteral("-1");
  }
  return out;
}

namespace {

// Words the service reads as a wish to edit or to extend a clip.
struct TaskWord {
  QRegularExpression pattern;
  const char* type;
};
// Built on first use and kept, since compiling the patterns for each prompt would be wasted work.
// The order counts: task_type_words_refusal reports the first conflict, so edit words come before
// extend words.
const std::vector<TaskWord>& task_words() {
  static const std::vector<TaskWord> words = [] {
    std::vector<TaskWord> w;
    auto add = [&](const char* regex, const char* type) {
      w.push_back({QRegularExpression(QString::fromUtf8(regex),
                                      QRegularExpression::CaseInsensitiveOption |
                                          QRegularExpression::UseUnicodePropertiesOption),
                   type});
    };
    // \b keeps to whole words, so "address" is not taken for "add". The Chinese words have no such
    // boundaries and match anywhere in the text.
    add("\\b(add|adds|added|remove|removes|removed|replace|replaces|replaced|change|changes|"
        "changed|swap|erase|delete)\\b",
        "edit");
    add("换成|替换|改成|改为|去掉|去除|删除|删掉|添加|加上|移除", "edit");
    add("\\b(extend|extends|extended|continue|continues|prolong)\\b", "extend");
    add("延长|续写|接着拍|继续拍", "extend");
    return w;
  }();
  return words;
}

}  // namespace

// Expects the type video_send settled on: a plain "auto" agrees with neither kind of word and
// would be refused at any match.
QString task_type_words_refusal(const ModelRules* rules, const QString& prompt,
                                const QString& task_type) {
  if (!rules || rules->video.task_types.isEmpty()) return QString();
  const QString type = task_type.trimmed().toLower();
  if (type.isEmpty()) return QString();  // nothing sent for the service to hold the words to
  for (const TaskWord& w : task_words()) {
    const QRegularExpressionMatch m = w.pattern.match(prompt);
    // Words that agree with the type are passed over and the search goes on: with "extend", the
    // prompt "extend the clip and add rain" is refused for "add". With "reference", a word of
    // either kind conflicts.
    if (!m.hasMatch() || type == QString::fromLatin1(w.type)) continue;
    return tx("提示词中的“%1”会被服务读作%2，与参考方式 %3 不符：请把参考方式改为 %4，或改写提示词")
        .arg(m.captured(0),
             QString::fromLatin1(w.type) == QStringLiteral("edit") ? tx("编辑") : tx("延长"), type,
             QString::fromLatin1(w.type));
  }
  return QString();
}

}  // namespace lumitrel
