// The settings file: where it lives, how it is read into the form values and
// how the form values are written back, byte for byte.
#pragma once

#include <QString>
#include <optional>

#include "catalogue/catalogue.h"
#include "engine/form/form.h"
#include "engine/form/setting_table.h"

namespace lumitrel {

// home folder / AppData / Roaming / Corvanta / settings.json
QString settings_path();
// The price table beside the settings: "prices.txt".
QString prices_path();
// The user's model table beside the settings (models.json).
QString models_path();

// Creates the folder that holds `path`; throws ArkError when it cannot.
void ensure_dirs(const QString& path);

// The settings file's object, or an empty one. A file there that is not a
// JSON object is copied to "settings.json.bad-<time>" first (the next run
// writes over it) and `note` says so, once for the same bytes; something
// there that is not a regular file (a pipe, a folder) is said in `note` and
// left alone.
Json load_settings(QString* note = nullptr);
// The object of a settings file anywhere; nullopt when it is missing, not a
// regular file, too large, or not a UTF-8 JSON object.
std::optional<Json> read_settings_file(const QString& path);

// The language a settings file asks for ("zh", "en", "auto" as written), or
// empty when it names none or cannot be read; read before anything is shown.
QString settings_language(const QString& path);

// Replaces the file atomically with `map` (two-space indent, UTF-8 as itself).
// Writes nothing when something that is not a regular file (a pipe, a
// folder, a device) stands in its place: that is left as it is.
void save_settings(const Json& map);

// What loading gives besides the form values.
struct LoadedSettings {
  QString preview_geometry = DEFAULT_PREVIEW_GEOMETRY;
  bool preview_open = true;
  bool show_advanced = false;
  QString results_geometry;    // empty: the gallery opens centred on the window
  bool first_run_done = true;  // a run has made something: no first steps shown
};

// Creates every stored form value from the settings map, with the defaults,
// legacy keys, template rules and conversions; also fills the prompt areas.
LoadedSettings apply_settings(const Json& map, Form& form);

// Values the window keeps outside the form.
struct WindowState {
  bool preview_open = false;
  bool show_advanced = false;
  QString preview_geometry = DEFAULT_PREVIEW_GEOMETRY;
  QString results_geometry;
  bool first_run_done = false;
};

// Every row of the setting table, in file order. Throws ArkError (before anything is written)
// when a number value is not a number.
Json settings_map(const Form& form, const WindowState& window);

}  // namespace lumitrel
