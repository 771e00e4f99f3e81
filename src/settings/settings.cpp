#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "catalogue/model_rules.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "engine/form.h"
#include "engine/run_limits.h"

namespace lumitrel {

QString settings_path() {
  return QDir::homePath() + QStringLiteral("/AppData/Roaming/") + APP_VENDOR +
         QStringLiteral("/settings.json");
}

QString prices_path() {
  return QFileInfo(settings_path()).dir().filePath(QStringLiteral("prices.txt"));
}

void ensure_dirs(const QString& path) {
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) throw ArkError(QStringLiteral("无法创建文件夹：") + dir);
}

std::optional<Json> read_settings_file(const QString& path) {
  // Only a regular file of sane size: a device, a pipe or a huge file placed
  // there would hang or exhaust the window at start-up.
  constexpr qint64 kMaxSettingsBytes = qint64{4} << 20;
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsBytes) return std::nullopt;
  const QByteArray bytes = file.read(file.size() + 1);
  if (bytes.size() > kMaxSettingsBytes) return std::nullopt;
  // A byte-order mark is not UTF-8 JSON text as the program writes it.
  if (bytes.startsWith("\xEF\xBB\xBF")) return std::nullopt;
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  (void)utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  std::optional<Json> value =
      try_parse_json(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

Json load_settings() {
  return read_settings_file(settings_path()).value_or(Json::object());
}

void save_settings(const Json& map) {
  const QString path = settings_path();
  ensure_dirs(path);
  const std::string text = map.dump(2, ' ', false, Json::error_handler_t::replace);
  // Written beside the old file and renamed over it: a crash or a full disk
  // leaves the previous settings whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    throw ArkError(QStringLiteral("无法写入设置文件：%1（%2）").arg(path, file.errorString()));
  }
}

namespace {

const Json* member(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

// The key, else its legacy key, else nullptr.
const Json* member(const Json& map, const char* key, const char* legacy) {
  const Json* v = member(map, key);
  return (v || !legacy) ? v : member(map, legacy);
}

std::optional<QString> as_text(const Json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  return QString::fromStdString(v->get<std::string>());
}

QString text_or(const Json* v, const QString& fallback) {
  return as_text(v).value_or(fallback);
}

std::optional<qint64> as_int(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<qint64>();
  if (v->is_number_unsigned()) {
    const auto u = v->get<unsigned long long>();
    if (u <= static_cast<unsigned long long>(INT64_MAX)) return static_cast<qint64>(u);
    return std::nullopt;
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
  }
  if (v->is_string()) {
    bool ok = false;
    const qint64 n = QString::fromStdString(v->get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

std::optional<double> as_real(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    double d = 0;
    if (FormValue::parse_real(QString::fromStdString(v->get<std::string>()), d)) return d;
  }
  return std::nullopt;
}

std::optional<bool> as_flag(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) return !v->get_ref<const std::string&>().empty();
  return !v->empty();  // arrays and objects
}

void load_text(Form& form, FormValue Form::*field, const Json& map, const char* key,
               const QString& fallback, const char* legacy = nullptr) {
  (form.*field).set_text(text_or(member(map, key, legacy), fallback));
}
void load_int(Form& form, FormValue Form::*field, const Json& map, const char* key,
              qint64 fallback) {
  (form.*field).set_int(as_int(member(map, key)).value_or(fallback));
}
void load_real(Form& form, FormValue Form::*field, const Json& map, const char* key,
               double fallback, const char* legacy = nullptr) {
  (form.*field).set_real(as_real(member(map, key, legacy)).value_or(fallback));
}
void load_flag(Form& form, FormValue Form::*field, const Json& map, const char* key,
               bool fallback) {
  (form.*field).set_flag(as_flag(member(map, key)).value_or(fallback));
}

}  // namespace

LoadedSettings apply_settings(const Json& map_in, Form& form) {
  const Json map = map_in.is_object() ? map_in : Json::object();
  LoadedSettings loaded;
  loaded.preview_geometry = text_or(member(map, "preview_geometry"), DEFAULT_PREVIEW_GEOMETRY);

  const QString base_url = text_or(member(map, "base_url"), DEFAULT_BASE_URL);
  form.var_base_url.set_text(base_url);
  form.var_base_preset.set_text(
      text_or(member(map, "base_url_preset"), guess_base_preset_label(base_url)));

  const QString mode = text_or(member(map, "mode"), MODE_EDIT);
  form.var_mode.set_text(mode);
  const QString* mode_default = table_find(DEFAULT_MODELS, mode);
  const QString model_default =
      mode_default ? *mode_default : *table_find(DEFAULT_MODELS, MODE_EDIT);
  // An earlier built-in id (the sites list it no more) loads as today's.
  form.var_model.set_text(
      current_model_id(mode, parse_model_display(text_or(member(map, "model"), model_default))));
  form.var_model_display.set_text(format_model_display(form.var_model.text()));

  load_text(form, &Form::var_outdir, map, "outdir",
            QDir::cleanPath(QDir::currentPath() + QStringLiteral("/output")));
  load_int(form, &Form::var_count, map, "count", 1);
  load_int(form, &Form::var_concurrency, map, "concurrency", 1);
  load_flag(form, &Form::var_wm, map, "watermark", false);
  loaded.preview_open = as_flag(member(map, "preview_open")).value_or(true);
  load_flag(form, &Form::var_auto_preview, map, "auto_preview", true);
  loaded.show_advanced = as_flag(member(map, "show_advanced")).value_or(false);
  load_text(form, &Form::var_prompt_txt, map, "prompt_txt", QString());
  load_text(form, &Form::var_edit_urls, map, "edit_urls", QString(), "url_input");
  load_text(form, &Form::var_edit_mask, map, "edit_mask", QString(), "mask_url");

  QString label = text_or(member(map, "edit_neg_template"), DEFAULT_NEG_TEMPLATE);
  if (!table_find(NEGATIVE_PROMPT_TEMPLATES, label)) label = DEFAULT_NEG_TEMPLATE;
  form.var_edit_neg_template.set_text(label);
  QString neg = text_or(member(map, "edit_neg", "neg"), QString());
  if (neg.isEmpty()) neg = *table_find(NEGATIVE_PROMPT_TEMPLATES, label);
  form.var_edit_neg.set_text(neg);

  load_real(form, &Form::var_edit_strength, map, "edit_strength", 0.6, "strength");
  load_real(form, &Form::var_edit_gs, map, "edit_gs", 5.5);
  load_text(form, &Form::var_edit_size, map, "edit_size", QStringLiteral("adaptive"));
  load_text(form, &Form::var_edit_prompt_fallback, map, "edit_prompt_fallback",
            QStringLiteral("写实写真风，替换人物为亚洲女性，保持手里的产品不变"), "prompt_default");
  load_text(form, &Form::var_edit_extra_json, map, "edit_extra_json", QString());
  // "2K": the default model (Seedream 5.0 lite) takes no smaller size.
  load_text(form, &Form::var_img_size, map, "img_size", QStringLiteral("2K"));
  load_text(form, &Form::var_img_neg, map, "img_neg", QString());
  load_real(form, &Form::var_img_gs, map, "img_gs", 3.5);
  load_text(form, &Form::var_img_prompt_fallback, map, "img_prompt_fallback",
            QStringLiteral("一张干净的产品海报，柔和灯光，留白构图"));
  load_text(form, &Form::var_img_extra_json, map, "img_extra_json", QString());
  load_text(form, &Form::var_video_input_mode, map, "video_input_mode", VIDEO_INPUT_TEXT);
  load_text(form, &Form::var_video_image_urls, map, "video_image_urls", QString());
  load_text(form, &Form::var_video_prompt_fallback, map, "video_prompt_fallback",
            QStringLiteral("一个镜头推进的产品展示视频，主体稳定，光影高级感"));
  load_text(form, &Form::var_video_ratio, map, "video_ratio", QStringLiteral("16:9"));
  load_text(form, &Form::var_video_res, map, "video_res", QStringLiteral("720p"));
  load_text(form, &Form::var_video_duration, map, "video_duration", QStringLiteral("5"));
  load_int(form, &Form::var_video_poll_sec, map, "video_poll_sec", 5);
  load_int(form, &Form::var_video_timeout_min, map, "video_timeout_min", 15);
  load_text(form, &Form::var_video_extra_json, map, "video_extra_json", QString());
  load_flag(form, &Form::var_img_group, map, "img_group", false);
  load_int(form, &Form::var_img_max_images, map, "img_max_images", 4);
  load_flag(form, &Form::var_video_audio, map, "video_audio", false);
  load_text(form, &Form::var_max_cost, map, "max_cost", QString());
  load_flag(form, &Form::var_video_flex, map, "video_flex", false);
  load_int(form, &Form::var_video_flex_hours, map, "video_flex_hours", kFlexDefaultSeconds / 3600);
  load_flag(form, &Form::var_cancel_queued, map, "cancel_queued", false);
  load_flag(form, &Form::var_write_metadata, map, "write_metadata", true);
  load_text(form, &Form::var_edit_table, map, "edit_table", QString());
  load_text(form, &Form::var_img_table, map, "img_table", QString());
  load_text(form, &Form::var_video_table, map, "video_table", QString());

  // The prompt areas start with the stored fallbacks.
  form.txt_edit_prompt.set_text(form.var_edit_prompt_fallback.text());
  form.txt_img_prompt.set_text(form.var_img_prompt_fallback.text());
  form.txt_video_prompt.set_text(form.var_video_prompt_fallback.text());
  return loaded;
}

Json settings_map(const Form& form, const WindowState& window) {
  auto text = [](const FormValue& v) { return v.text().toStdString(); };
  auto trimmed = [](const FormValue& v) { return v.text().trimmed().toStdString(); };

  QString preset = form.var_base_preset.text().trimmed();
  if (preset.isEmpty()) preset = guess_base_preset_label(form.var_base_url.text());
  QString tpl = form.var_edit_neg_template.text().trimmed();
  if (tpl.isEmpty()) tpl = DEFAULT_NEG_TEMPLATE;

  Json m = Json::object();
  m["base_url_preset"] = preset.toStdString();
  m["base_url"] = trimmed(form.var_base_url);
  m["mode"] = text(form.var_mode);
  m["model"] = trimmed(form.var_model);
  m["outdir"] = trimmed(form.var_outdir);
  m["count"] = form.var_count.to_int();
  m["watermark"] = form.var_wm.flag();
  m["preview_open"] = window.preview_open;
  m["auto_preview"] = form.var_auto_preview.flag();
  m["show_advanced"] = window.show_advanced;
  m["preview_geometry"] = window.preview_geometry.toStdString();
  m["prompt_txt"] = trimmed(form.var_prompt_txt);
  m["edit_urls"] = trimmed(form.var_edit_urls);
  m["edit_mask"] = trimmed(form.var_edit_mask);
  m["edit_neg_template"] = tpl.toStdString();
  m["edit_neg"] = trimmed(form.var_edit_neg);
  m["edit_strength"] = form.var_edit_strength.to_real();
  m["edit_gs"] = form.var_edit_gs.to_real();
  m["edit_size"] = trimmed(form.var_edit_size);
  m["edit_prompt_fallback"] = trimmed(form.txt_edit_prompt);
  m["edit_extra_json"] = trimmed(form.var_edit_extra_json);
  m["img_size"] = trimmed(form.var_img_size);
  m["img_neg"] = trimmed(form.var_img_neg);
  m["img_gs"] = form.var_img_gs.to_real();
  m["img_prompt_fallback"] = trimmed(form.txt_img_prompt);
  m["img_extra_json"] = trimmed(form.var_img_extra_json);
  m["video_input_mode"] = text(form.var_video_input_mode);
  m["video_image_urls"] = trimmed(form.var_video_image_urls);
  m["video_prompt_fallback"] = trimmed(form.txt_video_prompt);
  m["video_ratio"] = trimmed(form.var_video_ratio);
  m["video_res"] = trimmed(form.var_video_res);
  m["video_duration"] = trimmed(form.var_video_duration);
  m["video_poll_sec"] = form.var_video_poll_sec.to_int();
  m["video_timeout_min"] = form.var_video_timeout_min.to_int();
  m["video_extra_json"] = trimmed(form.var_video_extra_json);
  // Added after every earlier key; files without it load as 1.
  m["concurrency"] = form.var_concurrency.text().trimmed().isEmpty()
                         ? qint64{1}
                         : std::clamp<qint64>(form.var_concurrency.to_int(), 1, kMaxConcurrency);
  // Added after "concurrency": group answers and audio, off in older files.
  m["img_group"] = form.var_img_group.flag();
  m["img_max_images"] =
      form.var_img_max_images.text().trimmed().isEmpty()
          ? qint64{4}
          : std::clamp<qint64>(form.var_img_max_images.to_int(), 1, kMaxGroupImages);
  m["video_audio"] = form.var_video_audio.flag();
  // Added after "video_audio": the cost cap, the offline tier and cancelling
  // on stop; none of them in older files.
  m["max_cost"] = trimmed(form.var_max_cost);
  m["video_flex"] = form.var_video_flex.flag();
  m["video_flex_hours"] = form.var_video_flex_hours.text().trimmed().isEmpty()
                              ? kFlexDefaultSeconds / 3600
                              : std::clamp<qint64>(form.var_video_flex_hours.to_int(),
                                                   kFlexMinSeconds / 3600, kFlexMaxSeconds / 3600);
  m["cancel_queued"] = form.var_cancel_queued.flag();
  // Added after "cancel_queued": on unless turned off.
  m["write_metadata"] = form.var_write_metadata.flag();
  // Added after "write_metadata": each tab's task table.
  m["edit_table"] = trimmed(form.var_edit_table);
  m["img_table"] = trimmed(form.var_img_table);
  m["video_table"] = trimmed(form.var_video_table);
  return m;
}

}  // namespace lumitrel
