/*
 * Chooses between Chinese and English and installs the matching Qt translator. language_for
 * reduces a setting or the desktop's language to "zh" or "en", and install_language takes that
 * word and records it for current_language. The translators it installs are kept in one list,
 * which remove_language empties. Installs add up, so a change of language needs remove_language
 * first.
 */
#include "catalogue/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <vector>

#include "catalogue/translations_en.h"

namespace lumitrel {

namespace {

QString g_language = QStringLiteral("zh");
std::vector<QTranslator*> g_installed;

// Reduces the accepted spellings to "auto", "zh" or "en": "zh-CN" becomes "zh_cn" and then "zh".
// An empty result means an unknown word, which is_language_word relies on.
QString word_of(const QString& wanted) {
  const QString w = wanted.trimmed().toLower().replace(u'-', u'_');
  if (w.isEmpty() || w == u"auto" || w == u"自动") return QStringLiteral("auto");
  if (w == u"zh" || w.startsWith(u"zh_") || w == u"中文") return QStringLiteral("zh");
  if (w == u"en" || w.startsWith(u"en_") || w == u"english") return QStringLiteral("en");
  return {};
}

}  // namespace

bool is_language_word(const QString& word) {
  return !word_of(word).isEmpty();
}

QString language_for(const QString& wanted) {
  const QString w = word_of(wanted);
  if (!w.isEmpty() && w != u"auto") return w;
  const QStringList languages = QLocale::system().uiLanguages();
  const QString first = languages.isEmpty() ? QString() : languages.first().toLower();
  // The bare C locale says nothing of its user: the program's own language.
  if (first.isEmpty() || first == u"c" || first.startsWith(u"zh") || first == u"posix")
    return QStringLiteral("zh");
  return QStringLiteral("en");
}

bool install_language(QCoreApplication& app, const QString& language) {
  if (language == u"en") {
    auto* ours = new QTranslator(&app);
    g_language = QStringLiteral("en");
    // QTranslator reads this array in place without copying it, so the data must outlive the
    // translator.
    if (ours->load(kTranslationEn, static_cast<int>(sizeof kTranslationEn)) &&
        QCoreApplication::installTranslator(ours)) {
      g_installed.push_back(ours);
      return true;
    }
    delete ours;
    return false;
  }
  // Chinese is the program's own wording; Qt's dialogs and menus need theirs.
  auto* qt = new QTranslator(&app);
  // Set before loading: the program's own wording is Chinese even when Qt's file is not found.
  g_language = QStringLiteral("zh");
  if (qt->load(QStringLiteral("qtbase_zh_CN"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(qt)) {
    g_installed.push_back(qt);
    return true;
  }
  delete qt;
  return false;
}

QString current_language() {
  return g_language;
}

// Call this while the application object still exists: it is the translators' parent and would
// delete them, leaving dangling pointers in g_installed.
void remove_language() {
  for (QTranslator* t : g_installed) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
  g_installed.clear();
  g_language = QStringLiteral("zh");
}

}  // namespace lumitrel
