// The command line of lumitrel-batch: what was asked, and how it changes the
// form that the settings file filled.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "engine/form/form.h"

namespace lumitrel {

struct BatchOptions {
  bool help = false, version = false, man_page = false;
  QString completion;  // "bash" or "zsh": print that shell's completion
  bool jsonl = false, recover = false, retry_failed = false, estimate = false;
  bool finish_drafts = false;
  bool stop_after_drafts = false;  // a table of stories: its drafts, no final yet
  QStringList vars, axes;          // --var and --axis, each a line
  bool in_step = false;            // --in-step
  QString settings_file;
  std::optional<QString> mode, model, site, urls, prompts_file, size, ratio, resolution, duration,
      extra_json, table;
  // Settings given by the options of the setting table: its key -> the value
  // typed ("true" for a flag).
  std::map<QString, QString> settings;
  QStringList prompts;  // every --prompt, in order
  std::optional<bool> watermark;
};

// Throws ArkError with a one-line message naming the option.
BatchOptions parse_batch_options(const QStringList& args);
// The language the batch speaks, before its options are parsed (so that
// even their refusals are in it): --lang, else the settings file's
// "language" (--settings or the window's), else the desktop's. Throws
// ArkError for a --lang word it does not know.
QString batch_language(const QStringList& args);

// Applies the options over the form the settings file filled. Throws
// ArkError naming the option or the file that is wrong. Returns the log
// lines of stored choices the model refused and that were replaced.
QStringList apply_batch_options(const BatchOptions& options, Form& form);

QString batch_help_text();
// The manual page (roff) made from the help text, for the package.
QString batch_man_page(const QString& version);
// Shell completion ("bash" or "zsh") made from the same help text.
QString batch_completion(const QString& shell);

}  // namespace lumitrel
