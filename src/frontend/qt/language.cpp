/*
 * Switches the program between English, which needs no translator, and German, which uses up to
 * two. set_language first removes the installed translators, then loads new ones and keeps them in
 * globals; ui_text looks texts up through the application object. Switching does not store the
 * choice: that takes a separate call of remember_language.
 */
#include "frontend/qt/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

namespace latix::qt {

namespace {

Language g_language = Language::kEnglish;
QTranslator* g_program = nullptr;  // the program's own texts
QTranslator* g_qt = nullptr;       // Qt's standard buttons and dialogs, where installed

QSettings settings() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  return QSettings(QDir(dir).filePath(QStringLiteral("latix.ini")), QSettings::IniFormat);
}

const char* code(Language language) {
  return language == Language::kGerman ? "de" : "en";
}

void drop(QTranslator*& t) {
  if (t == nullptr) return;
  QCoreApplication::removeTranslator(t);
  delete t;
  t = nullptr;
}

}  // namespace

Language preferred_language() {
  const QString stored = settings().value(QStringLiteral("language")).toString();
  if (stored == QLatin1String("de")) return Language::kGerman;
  if (stored == QLatin1String("en")) return Language::kEnglish;
  // Reached when the stored value is missing or is neither "de" nor "en".
  return QLocale().language() == QLocale::German ? Language::kGerman : Language::kEnglish;
}

void remember_language(Language language) {
  QSettings s = settings();
  s.setValue(QStringLiteral("language"), QString::fromLatin1(code(language)));
  s.sync();
}

bool set_language(Language language) {
  drop(g_program);
  drop(g_qt);
  // Set before loading, so that a failed load leaves the state matching the translators just
  // dropped.
  g_language = Language::kEnglish;
  if (language == Language::kEnglish) {
    // Nothing installed: tell the widgets all the same, so that they show the source texts.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return true;
  }
  auto* program = new QTranslator;
  if (!program->load(QStringLiteral(":/i18n/latix_de.qm"))) {
    delete program;
    return false;
  }
  auto* qt = new QTranslator;
  // Optional: without this file Qt's own buttons stay English, but the switch still succeeds.
  if (qt->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    g_qt = qt;
    QCoreApplication::installTranslator(g_qt);
  } else {
    delete qt;
  }
  g_program = program;
  // Qt searches the translator installed last first, so the program's texts take precedence over
  // Qt's.
  QCoreApplication::installTranslator(g_program);
  g_language = Language::kGerman;
  // Qt posts the change to the top-level widgets; delivering it here switches their texts before
  // the function returns.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  return true;
}

Language current_language() {
  return g_language;
}

QString ui_text(const char* source) {
  return QCoreApplication::translate("latix", source);
}

}  // namespace latix::qt
