// Which language the program speaks: a setting or --lang ("zh", "en"),
// otherwise the desktop's first language (Chinese for Chinese and for the
// bare C locale, English for any other).
#pragma once

#include <QString>

class QCoreApplication;

namespace lumitrel {

// "zh" or "en" for `wanted` ("", "auto", "zh", "zh_CN", "en", …); a word
// it does not know is taken as "auto".
QString language_for(const QString& wanted);
// Whether `word` names a language (or "auto"); for the setting's and the option's checks.
bool is_language_word(const QString& word);
// Installs the program's and Qt's own texts for `language` ("zh" or "en");
// false when they could not be loaded (Qt's Chinese is a package of its
// own). Before any thread of the program runs: later, translations are only read.
bool install_language(QCoreApplication& app, const QString& language);
// The language installed ("zh" until install_language says otherwise).
QString current_language();
// Takes out what install_language put in (the program's own Chinese again).
void remove_language();

}  // namespace lumitrel
