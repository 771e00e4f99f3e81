// Every stored setting, declared once: its key in the settings file (and the
// keys older files used), the form value it fills, its kind, default and
// bounds. Loading, saving and the batch's options read this table; adding a
// setting is one row here and the one widget that shows it, or the row of
// lumitrel-batch's option table (src/batch/option_table.cpp) that sets it.
#pragma once

#include <QString>
#include <vector>

#include "engine/form/form.h"

namespace lumitrel {

// Where the preview window opens when the settings file says nothing.
inline const QString DEFAULT_PREVIEW_GEOMETRY = QStringLiteral("780x620+120+120");

enum class SettingKind {
  Text,     // as typed
  Trimmed,  // saved without the spaces around it
  Int,
  Real,
  Flag,
  Prompt,  // a prompt area's text: saved from the area, loaded into both
  Folder,  // a folder; "./output" of the working folder by default
  Window,  // the window's own state, outside the form
  Special  // read and written with rules of their own (site, mode, model, templates)
};

struct Setting {
  const char* key;
  SettingKind kind;
  FormValue Form::*member = nullptr;  // nullptr for Window
  QString fallback = {};              // the default, as text ("1", "0.6", "true")
  const char* legacy = nullptr;       // the key older files used for it
  // Int: the bounds. `clamped`: a value outside them is brought inside on
  // load and save (empty saves as the default); otherwise only the batch's
  // option is held to them.
  qint64 min = 0, max = 0;
  bool clamped = false;
  FormValue Form::*area = nullptr;  // Prompt: the area it fills and is saved from
};

// In file order: new settings go after the existing ones.
const std::vector<Setting>& setting_table();
// The row of a key; nullptr when there is none.
const Setting* find_setting(const char* key);

// The default of an Int row within its bounds.
qint64 setting_int_default(const Setting& s);

}  // namespace lumitrel
