#include "engine/form/model_choices.h"
#include "catalogue/tx.h"

#include "catalogue/catalogue.h"
#include "catalogue/model_rules.h"

#include <QDate>
#include <QRegularExpression>

namespace lumitrel {

namespace {

const ModelRules* rules_for(const Form& form) {
  const QString mode = form.var_mode.text();
  const ModelRules* rules = model_rules(form.var_model.text());
  if (!rules) return nullptr;
  // A model of another mode typed into this one is sent as typed.
  const bool fits = mode == MODE_EDIT ? rules->mode != MODE_VIDEO : rules->mode == mode;
  // In edit mode only a video model is turned away, so an image model keeps its rules there. The
  // other modes need an exact match.
  return fits ? rules : nullptr;
}

// The window's usual choice when the model offers it, else the model's first.
QString usual_or_first(const QString& usual, const QStringList& offered) {
  // With "5" as the usual choice, an offer of "4" and "8" gives "4". value(0) gives an empty
  // string for an empty list, and fit then leaves the form's value alone.
  return offered.contains(usual) ? usual : offered.value(0);
}

}  // namespace

QStringList fit_choices_to_model(Form& form) {
  QStringList lines;
  const ModelRules* rules = rules_for(form);
  if (!rules) return lines;
  auto fit = [&](FormValue& value, const QString& what, const QString& refusal,
                 const QString& replacement) {
    if (refusal.isEmpty() || replacement.isEmpty()) return;
    const QString old = value.text().trimmed();
    value.set_text(replacement);
    lines << replaced_choice_line(what, old, *rules, replacement);
  };
  const QString mode = form.var_mode.text();
  if (mode == MODE_IMAGE) {
    // An empty size already means the model's default.
    const QString size = form.var_img_size.text().trimmed();
    if (!size.isEmpty())
      fit(form.var_img_size, tx("尺寸"), size_refusal(*rules, size), rules->image.default_size);
  } else if (mode == MODE_VIDEO) {
    const VideoRules& v = rules->video;
    fit(form.var_video_duration, tx("时长"),
        duration_refusal(*rules, form.var_video_duration.text()),
        usual_or_first(QStringLiteral("5"), duration_choices(*rules)));
    fit(form.var_video_ratio, tx("比例"), ratio_refusal(*rules, form.var_video_ratio.text()),
        usual_or_first(QStringLiteral("16:9"), v.ratios));
    fit(form.var_video_res, tx("分辨率"), resolution_refusal(*rules, form.var_video_res.text()),
        usual_or_first(QStringLiteral("720p"), v.resolutions));
  }
  return lines;
}

QStringList media_links(const QString& typed) {
  // Static, so the pattern is compiled once. The "+" makes a run of separators one break: "a, b"
  // gives two links, with no empty one between them.
  static const QRegularExpression apart(QStringLiteral("[\\s,，]+"));
  return typed.split(apart, Qt::SkipEmptyParts);
}

ImageOptions image_options_of(const Form& form) {
  return ImageOptions{
      form.var_img_output_format.text().trimmed().toLower(), form.var_img_transparent.flag(),
      form.var_img_optimize.text().trimmed().toLower(), form.var_img_web_search.flag()};
}

VideoMedia video_media_of(const Form& form, bool frames) {
  VideoMedia m;
  m.frames = frames;
  // Only the number of links goes into the check; choices_refusal looks at how each link begins.
  m.videos = static_cast<int>(media_links(form.var_video_ref_videos.text()).size());
  m.audios = static_cast<int>(media_links(form.var_video_ref_audios.text()).size());
  m.task_type = form.var_video_task_type.text().trimmed().toLower();
  m.draft = form.var_video_draft.flag();
  m.priority = form.var_video_priority.text().trimmed();
  return m;
}

QString choices_refusal(const Form& form) {
  const QString mode = form.var_mode.text();
  const QString model = form.var_model.text();
  // The newer options are held to their words even for a model the table does not know.
  const ModelRules* known = rules_for(form);
  // A retired model is still read in old records, but nothing is sent to it.
  if (known) {
    if (const QString why = retired_refusal(*known, QDate::currentDate()); !why.isEmpty())
      return why;
  }
  if (mode == MODE_IMAGE) {
    if (const QString why = image_options_refusal(known, model, image_options_of(form));
        !why.isEmpty())
      return why;
  } else if (mode == MODE_VIDEO) {
    for (const QString& link : media_links(form.var_video_ref_videos.text()) +
                                   media_links(form.var_video_ref_audios.text())) {
      if (!link.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
          !link.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return tx("参考视频、参考音频需为 http(s) 链接：") + link.left(80);
    }
    // A table's rows name their own frames and clips, checked with the table.
    const bool table = !form.var_video_table.text().trimmed().isEmpty();
    VideoMedia media = video_media_of(form, form.var_video_input_mode.text() == VIDEO_INPUT_IMAGE);
    if (table) media.frames = false, media.videos = 0, media.audios = 0;
    if (const QString why = video_media_refusal(known, model, media); !why.isEmpty()) return why;
  }
  const ModelRules* rules = known;
  if (!rules) return QString();
  if (mode == MODE_IMAGE) {
    const QString size = form.var_img_size.text().trimmed();
    return size.isEmpty() ? QString() : size_refusal(*rules, size);
  }
  if (mode == MODE_VIDEO) {
    for (const QString& refusal : {duration_refusal(*rules, form.var_video_duration.text()),
                                   ratio_refusal(*rules, form.var_video_ratio.text()),
                                   resolution_refusal(*rules, form.var_video_res.text())}) {
      if (!refusal.isEmpty()) return refusal;
    }
  }
  return QString();
}

QString request_size(const QString& mode, const QString& model, const QString& size) {
  const ModelRules* rules = model_rules(model);
  if (mode == MODE_EDIT) {
    // SeedEdit follows its source; a Seedream model asked to edit takes no "adaptive".
    if (rules && rules->mode == MODE_IMAGE) return fitted_size(*rules, size);
    return size.isEmpty() ? QStringLiteral("adaptive") : size;
  }
  // A typed size wins over the model's default and is sent trimmed, so " 2K " goes out as "2K".
  if (!size.trimmed().isEmpty()) return size.trimmed();
  if (rules && rules->mode == MODE_IMAGE) return rules->image.default_size;
  // Reached with no typed size when the model is unknown or is not an image model.
  return QStringLiteral("1024x1024");
}

}  // namespace lumitrel
