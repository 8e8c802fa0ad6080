#include "platform/ui_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "core/messages.h"

#include <memory>

namespace veltrin {

namespace {

// Puts the values, in order, in place of the text's printf conversions of one kind;
// "%%" is a percent sign. A value is never read as a format itself.
QString Substitute(const QString& format, QChar conversion, std::initializer_list<QString> values) {
    QString out;
    const QString* next = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (next != values.end() && format[i + 1] == conversion) {
                out += *next++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// The translators installed last: the program's, and Qt's own for its dialogs. Children
// of the application, so they go with it.
QPointer<QTranslator>& ProgramTranslator() {
    static QPointer<QTranslator> translator;
    return translator;
}
QPointer<QTranslator>& QtTranslator() {
    static QPointer<QTranslator> translator;
    return translator;
}

void Uninstall(QPointer<QTranslator>& translator) {
    if (!translator) return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace

bool InstallTranslations(const QLocale& locale) {
    Uninstall(ProgramTranslator());
    Uninstall(QtTranslator());
    // The catalogs lie in the program's resources (platform/CMakeLists.txt); each of the
    // locale's languages is tried in turn, de_DE before de.
    auto program = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!program->load(locale, QStringLiteral("veltrin"), QStringLiteral("_"), QStringLiteral(":/i18n"))) return false;
    QCoreApplication::installTranslator(program.get());
    ProgramTranslator() = program.release();
    // Qt's texts only where the program speaks the language too, so that no dialog
    // mixes two; none where the system lacks them.
    auto qt = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        QtTranslator() = qt.release();
    }
    return true;
}

QString UiLanguage() {
    const QPointer<QTranslator>& program = ProgramTranslator();
    return program ? program->language().section(u'_', 0, 0) : QString();
}

QString UiTranslate(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

QString UiText(int messageId) {
    const std::string source = MessageText(messageId);
    return source.empty() ? QString() : UiTranslate("Messages", source.c_str());
}

QString UiPrompt(int messageId) { return UiText(messageId).section(u'\n', 0, 0); }

QString UiFormat(int messageId, int value) { return Substitute(UiText(messageId), u'd', {QString::number(value)}); }

QString UiFormat(int messageId, int first, int second) {
    return Substitute(UiText(messageId), u'd', {QString::number(first), QString::number(second)});
}

QString UiFormat(int messageId, const QString& value) { return Substitute(UiText(messageId), u's', {value}); }

QString UiFormat(int messageId, const QString& first, const QString& second) {
    return Substitute(UiText(messageId), u's', {first, second});
}

}  // namespace veltrin
