// The language of the desktop program's menus, tool tips, dialogs and status texts. English is
// the source language; the German texts come from the translation file. The engine's messages
// stay as they are in either language.
#pragma once

#include <QString>

namespace latix::qt {

enum class Language { kEnglish, kGerman };

// The language chosen in the menu before (kept in the program's settings), else the one of the
// default locale (the system's, unless a test set another).
Language preferred_language();
void remember_language(Language language);

// Installs the translation of `language` into the application; every widget is told of the
// change (QEvent::LanguageChange). False when the German translation could not be loaded (the
// program stays English).
bool set_language(Language language);
Language current_language();

// `source` (an English text marked with QT_TRANSLATE_NOOP("latix", ...)) in the current
// language.
QString ui_text(const char* source);

}  // namespace latix::qt
