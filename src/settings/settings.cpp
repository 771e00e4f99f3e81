#include "settings/settings.h"
#include "catalogue/tx.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "catalogue/model_rules.h"
#include "catalogue/model_table.h"
#include "client/ark_error.h"
#include "client/json_util.h"
#include "engine/form/form.h"
#include "engine/form/run_limits.h"
#include "engine/form/setting_table.h"

namespace lumitrel {

// The same path under the home folder is used on every platform, as nothing here branches on one.
// The price and model files below are placed beside it, so moving this path moves all three.
QString settings_path() {
  return QDir::homePath() + QStringLiteral("/AppData/Roaming/") + APP_VENDOR +
         QStringLiteral("/settings.json");
}

QString prices_path() {
  return QFileInfo(settings_path()).dir().filePath(QStringLiteral("prices.txt"));
}

QString models_path() {
  return QFileInfo(settings_path()).dir().filePath(kUserModelsFileName);
}

void ensure_dirs(const QString& path) {
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) throw ArkError(tx("无法创建文件夹：") + dir);
}

std::optional<Json> read_settings_file(const QString& path) {
  // Only a regular file of sane size: a device, a pipe or a huge file placed
  // there would hang or exhaust the window at start-up.
  constexpr qint64 kMaxSettingsBytes = qint64{4} << 20;
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsBytes) return std::nullopt;
  // Asks for one byte more than the size just seen, so a file that grew in between is noticed.
  // With the limit at 4194304 bytes, a read of 4194305 is refused below.
  const QByteArray bytes = file.read(file.size() + 1);
  if (bytes.size() > kMaxSettingsBytes) return std::nullopt;
  // A byte-order mark is not UTF-8 JSON text as the program writes it.
  if (bytes.startsWith("\xEF\xBB\xBF")) return std::nullopt;
  // The decoded text is thrown away and only the error flag counts, as the parser works on the raw
  // bytes. Stateless makes a sequence cut off at the end of the file an error too.
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  (void)utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  std::optional<Json> value =
      try_parse_json(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

QString settings_language(const QString& path) {
  const std::optional<Json> stored = read_settings_file(path);
  if (!stored) return {};
  const auto it = stored->find("language");
  return it != stored->end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                : QString();
}

Json load_settings(QString* note) {
  const QString path = settings_path();
  std::optional<Json> read = read_settings_file(path);
  if (read) return std::move(*read);
  // A file there that cannot be read as settings: the defaults stand and the
  // next run writes the file, so the old one is kept beside it first (once:
  // the same bytes are not copied again at every start).
  const QFileInfo info(path);
  // Something there that is no file (a pipe, a folder, a device): never
  // read, never written over, and said, for it is not what was meant.
  if (info.exists() && !info.isFile()) {
    if (note) *note = tx("设置文件不是普通文件，已按默认设置启动，也不会写入它：%1").arg(path);
    return Json::object();
  }
  if (!info.isFile()) return Json::object();
  QFile bad(path);
  QByteArray bytes;
  if (bad.open(QIODevice::ReadOnly)) bytes = bad.read(qint64{16} << 20);
  const QDir dir = info.absoluteDir();
  QString kept;
  for (const QFileInfo& older :
       dir.entryInfoList({info.fileName() + QStringLiteral(".bad-*")}, QDir::Files, QDir::Name)) {
    QFile f(older.absoluteFilePath());
    if (f.size() == bytes.size() && f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
      kept = older.absoluteFilePath();
  }
  const bool copied_before = !kept.isEmpty();
  if (!copied_before) {
    kept = path + QStringLiteral(".bad-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::copy(path, kept)) kept.clear();
  }
  if (note && !copied_before) {
    *note = kept.isEmpty()
                ? tx("设置文件无法读取，已按默认设置启动（下次运行将覆盖它）：%1").arg(path)
                : tx("设置文件无法读取，已按默认设置启动；原文件已另存为 %1").arg(kept);
  }
  return Json::object();
}

void save_settings(const Json& map) {
  const QString path = settings_path();
  // A pipe, a folder or a device in the file's place is left as it is (the
  // rename below would put these settings in its place); loading said so,
  // and a run goes on without its settings kept.
  if (const QFileInfo info(path); info.exists() && !info.isFile()) return;
  ensure_dirs(path);
  const std::string text = map.dump(2, ' ', false, Json::error_handler_t::replace);
  // Written beside the old file and renamed over it: a crash or a full disk
  // leaves the previous settings whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    throw ArkError(tx("无法写入设置文件：%1（%2）").arg(path, file.errorString()));
  }
}

namespace {

// The pointer goes into map and lasts only as long as the map does. A key stored as null still
// gives a pointer; only an absent key gives nullptr.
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

// Accepts a whole number, a fraction cut toward zero (3.9 gives 3, -3.9 gives -3) or a string such
// as " 12 ". The string "12.5" gives nothing, and neither does a boolean.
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
    // The bound lies under the largest qint64, about 9.22e18, because casting a double beyond that
    // range is undefined.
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

// A stored null is false, while an absent key gives nothing and so leaves the choice to the
// fallback. A string counts as true when it is not empty, so even "false" and "0" are true.
std::optional<bool> as_flag(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) return !v->get_ref<const std::string&>().empty();
  return !v->empty();  // arrays and objects
}

// The special rows: the site (its preset guessed from the Base URL), the
// mode and its model, and the negative-prompt template with its text.
void load_special(const Json& map, Form& form) {
  const QString base_url = text_or(member(map, "base_url"), DEFAULT_BASE_URL);
  form.var_base_url.set_text(base_url);
  form.var_base_preset.set_text(
      text_or(member(map, "base_url_preset"), guess_base_preset_label(base_url)));

  const QString mode = text_or(member(map, "mode"), MODE_EDIT);
  form.var_mode.set_text(mode);
  const QString model_default = default_model(MODES.contains(mode) ? mode : MODE_EDIT);
  // An earlier built-in id (the sites list it no more) loads as today's.
  form.var_model.set_text(
      current_model_id(mode, parse_model_display(text_or(member(map, "model"), model_default))));
  form.var_model_display.set_text(format_model_display(form.var_model.text()));

  QString label = text_or(member(map, "edit_neg_template"), DEFAULT_NEG_TEMPLATE);
  // An unknown label is replaced before the second lookup below, which dereferences its result. An
  // empty stored text also takes the template's wording.
  if (!table_find(NEGATIVE_PROMPT_TEMPLATES, label)) label = DEFAULT_NEG_TEMPLATE;
  form.var_edit_neg_template.set_text(label);
  QString neg = text_or(member(map, "edit_neg", "neg"), QString());
  if (neg.isEmpty()) neg = *table_find(NEGATIVE_PROMPT_TEMPLATES, label);
  form.var_edit_neg.set_text(neg);
}

void load_window(const Setting& s, const Json* v, LoadedSettings& loaded) {
  const QString key = QString::fromUtf8(s.key);
  if (key == QStringLiteral("preview_geometry")) {
    loaded.preview_geometry = text_or(v, s.fallback);
  } else if (key == QStringLiteral("results_geometry")) {
    loaded.results_geometry = text_or(v, s.fallback);
  } else if (key == QStringLiteral("preview_open")) {
    loaded.preview_open = as_flag(v).value_or(s.fallback == QStringLiteral("true"));
  } else if (key == QStringLiteral("show_advanced")) {
    loaded.show_advanced = as_flag(v).value_or(s.fallback == QStringLiteral("true"));
  } else if (key == QStringLiteral("first_run_done")) {
    loaded.first_run_done = as_flag(v).value_or(s.fallback == QStringLiteral("true"));
  }
}

void load_row(const Setting& s, const Json* v, Form& form) {
  FormValue& value = form.*(s.member);
  const QString& fallback = s.fallback;
  switch (s.kind) {
    case SettingKind::Text:
    case SettingKind::Trimmed:
      value.set_text(text_or(v, fallback));
      break;
    case SettingKind::Prompt:
      value.set_text(text_or(v, fallback));
      // The prompt area starts with the stored fallback.
      (form.*(s.area)).set_text(value.text());
      break;
    case SettingKind::Folder:
      // The fallback is an output folder under the current directory, not the row's own.
      value.set_text(text_or(v, QDir::cleanPath(QDir::currentPath() + QStringLiteral("/output"))));
      break;
    case SettingKind::Int: {
      qint64 n = as_int(v).value_or(setting_int_default(s));
      if (s.clamped) n = std::clamp(n, s.min, s.max);
      value.set_int(n);
      break;
    }
    case SettingKind::Real:
      value.set_real(as_real(v).value_or(fallback.toDouble()));
      break;
    case SettingKind::Flag:
      value.set_flag(as_flag(v).value_or(fallback == QStringLiteral("true")));
      break;
    case SettingKind::Window:
    case SettingKind::Special:
      break;
  }
}

// The value a row saves. Throws ArkError (naming the value) when a number is
// not a number.
Json saved_row(const Setting& s, const Form& form, const WindowState& window) {
  const QString key = QString::fromUtf8(s.key);
  switch (s.kind) {
    case SettingKind::Window:
      if (key == QStringLiteral("preview_open")) return window.preview_open;
      if (key == QStringLiteral("show_advanced")) return window.show_advanced;
      if (key == QStringLiteral("results_geometry")) return window.results_geometry.toStdString();
      if (key == QStringLiteral("first_run_done")) return window.first_run_done;
      return window.preview_geometry.toStdString();
    case SettingKind::Special:
      if (key == QStringLiteral("base_url_preset")) {
        QString preset = form.var_base_preset.text().trimmed();
        if (preset.isEmpty()) preset = guess_base_preset_label(form.var_base_url.text());
        return preset.toStdString();
      }
      if (key == QStringLiteral("edit_neg_template")) {
        QString tpl = form.var_edit_neg_template.text().trimmed();
        if (tpl.isEmpty()) tpl = DEFAULT_NEG_TEMPLATE;
        return tpl.toStdString();
      }
      // The mode as it is; the others without the spaces around them.
      if (key == QStringLiteral("mode")) return (form.*(s.member)).text().toStdString();
      return (form.*(s.member)).text().trimmed().toStdString();
    case SettingKind::Prompt:
      return (form.*(s.area)).text().trimmed().toStdString();
    case SettingKind::Text:
      return (form.*(s.member)).text().toStdString();
    case SettingKind::Trimmed:
    case SettingKind::Folder:
      return (form.*(s.member)).text().trimmed().toStdString();
    case SettingKind::Int: {
      const FormValue& value = form.*(s.member);
      if (!s.clamped) return value.to_int();
      if (value.text().trimmed().isEmpty()) return setting_int_default(s);
      return std::clamp<qint64>(value.to_int(), s.min, s.max);
    }
    case SettingKind::Real:
      return (form.*(s.member)).to_real();
    case SettingKind::Flag:
      return (form.*(s.member)).flag();
  }
  return nullptr;
}

}  // namespace

LoadedSettings apply_settings(const Json& map_in, Form& form) {
  const Json map = map_in.is_object() ? map_in : Json::object();
  LoadedSettings loaded;
  for (const Setting& s : setting_table()) {
    const Json* v = member(map, s.key, s.legacy);
    if (s.kind == SettingKind::Window) {
      load_window(s, v, loaded);
    } else {
      load_row(s, v, form);
    }
    if (s.kind == SettingKind::Prompt) {
      const bool example = !as_text(v).has_value();
      if (s.area == &Form::txt_edit_prompt) form.edit_prompt_example = example;
      if (s.area == &Form::txt_img_prompt) form.img_prompt_example = example;
      if (s.area == &Form::txt_video_prompt) form.video_prompt_example = example;
    }
  }
  load_special(map, form);
  return loaded;
}

// Starts from an empty map and writes current key names only, so legacy keys are not carried over.
// If one row throws, no map is returned at all.
Json settings_map(const Form& form, const WindowState& window) {
  Json m = Json::object();
  for (const Setting& s : setting_table()) m[s.key] = saved_row(s, form, window);
  return m;
}

}  // namespace lumitrel
