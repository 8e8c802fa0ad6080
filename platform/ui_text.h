// The program's texts as the window shows them: through Qt's translation, in the
// user's language where a translation is installed. Core keeps the English source
// texts (core/messages.h, core/switches.h), marked for Qt's lupdate.
#pragma once

#include <QString>

class QLocale;

namespace veltrin {

// Makes the window speak the locale's language: the program's catalog for it (built
// into the program from res/translations/), with Qt's own for its dialogs, in place of
// any installed before. English, the source texts, where the program has none for it.
// Returns whether it has one. The program calls it with QLocale::system() at start.
bool InstallTranslations(const QLocale& locale);
// The language the window speaks: "de" while the German catalog is installed; empty
// for English.
QString UiLanguage();

// A message of the string table, translated.
QString UiText(int messageId);
// Its first line (menu prompts carry a second line that is not shown).
QString UiPrompt(int messageId);
// The message with its %d or %s filled in, in order, after translation.
QString UiFormat(int messageId, int value);
QString UiFormat(int messageId, int first, int second);
QString UiFormat(int messageId, const QString& value);
QString UiFormat(int messageId, const QString& first, const QString& second);
// A text marked with QT_TRANSLATE_NOOP(context, text) elsewhere, translated.
QString UiTranslate(const char* context, const char* text);

}  // namespace veltrin
