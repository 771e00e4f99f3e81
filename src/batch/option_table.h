// lumitrel-batch's options, declared once: the parser, --help, the manual
// page and the shell completions are all made from this table. A new option
// is one row here (and, when it stores a setting, its row in the setting
// table).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "batch/batch_options.h"

namespace lumitrel {

// What the shell offers for an option's value.
enum class Completes {
  Nothing,  // free text: the shell offers nothing
  Files,
  Folders,
  Words  // the words of `words`
};

struct BatchOption {
  const char* name;             // "--count"
  const char* alias = nullptr;  // "-h"
  const char* value = nullptr;  // the word for its value in --help; nullptr: a flag
  const char* help = nullptr;   // its help (Chinese id); nullptr: not listed (build-time use)
  // What it sets: exactly one of these.
  bool BatchOptions::*flag = nullptr;                    // a flag turned on
  std::optional<QString> BatchOptions::*text = nullptr;  // a value (the last given wins)
  QString BatchOptions::*plain = nullptr;                // a value (the last given wins)
  QStringList BatchOptions::*list = nullptr;             // a value added each time it is given
  std::optional<bool> BatchOptions::*choice = nullptr;   // a flag that says `choice_value`
  bool choice_value = false;
  const char* setting = nullptr;  // the key of the setting-table row it sets
  Completes completes = Completes::Nothing;
  const char* words = nullptr;  // Words: the values, space-separated
};

// In --help's order.
const std::vector<BatchOption>& batch_option_table();
// The row of a name or alias ("--out", "-h"); nullptr when there is none.
const BatchOption* find_batch_option(const QString& name);
// The words it completes, for Completes::Words.
QStringList completion_words(const BatchOption& option);

// The columns a text takes in a terminal: CJK characters and full-width
// forms two, the rest one (as wcwidth counts them; the quotes and the
// ellipsis a CJK font draws wide are one here, as most terminals show them).
int display_width(const QString& text);
// Whether a line may break between two characters with no space between:
// beside a CJK character, but never before closing punctuation or after
// opening punctuation. (A space is always a break.)
bool breaks_between(char32_t before, char32_t after);
// `text` broken into lines of at most `width` columns, the first beginning
// after `first_indent` columns already taken, every later one indented by
// `indent` spaces. Breaks fall at spaces and beside CJK characters (never
// before closing punctuation); a word longer than a line stands alone.
QStringList wrap_text(const QString& text, int width, int first_indent, int indent);

}  // namespace lumitrel
