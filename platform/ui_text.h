// The program's texts as the window shows them: through Qt's translation, in the
// user's language, from the same catalogs built into the program that the command line
// reads (core/translation.h). Texts are written in English where they are used: tr() in
// a Qt class, QT_TRANSLATE_NOOP(context, text) elsewhere, shown through UiTranslate.
#pragma once

#include <QString>

class QLocale;

namespace veltrin {

// Makes the window speak the locale's language: the program's catalog for it, with
// Qt's own for its dialogs, in place of any installed before. English, the source
// texts with their plural forms, where the program has none for it. Returns whether
// it has one. The program calls it with QLocale::system() at start.
bool InstallTranslations(const QLocale& locale);
// The language the window speaks: "de" while the German catalog is installed; empty
// for English.
QString UiLanguage();

// A text marked with QT_TRANSLATE_NOOP(context, text) elsewhere, translated.
QString UiTranslate(const char* context, const char* text);
// The same for a text with plural forms: the form for n, with n in place of %n.
QString UiTranslate(const char* context, const char* text, int n);

}  // namespace veltrin
