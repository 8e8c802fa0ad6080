#include "platform/ui_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "core/translation.h"

#include <memory>

namespace veltrin {

namespace {

// Qt's translator over the program's built-in catalog of one language: the window and
// the command line read the same texts, and no second copy of them ships.
class CatalogTranslator : public QTranslator {
public:
    CatalogTranslator(Translator language, QObject* parent) : QTranslator(parent), language_(language) {}

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int n) const override {
        if (!context || !sourceText) return {};
        const CatalogEntry* entry = language_.Find(context, sourceText);
        if (!entry) return {};
        // Qt puts the number in place of %n once a translator has answered.
        const std::string_view text =
            n >= 0 && !entry->forms.empty() ? entry->forms[PluralForm(n, entry->forms.size())] : entry->translation;
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    bool isEmpty() const override { return false; }
    // "de"; empty for English.
    QString Language() const { return QString::fromUtf8(language_.Language()); }

private:
    Translator language_;
};

// The translators installed last: the program's, and Qt's own for its dialogs. Children
// of the application, so they go with it.
QPointer<CatalogTranslator>& ProgramTranslator() {
    static QPointer<CatalogTranslator> translator;
    return translator;
}
QPointer<QTranslator>& QtTranslator() {
    static QPointer<QTranslator> translator;
    return translator;
}

template <class T>
void Uninstall(QPointer<T>& translator) {
    if (!translator) return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// The first of the locale's languages, in its order, that the program speaks; English
// when it speaks none of them.
Translator LanguageOf(const QLocale& locale) {
    for (const QString& name : locale.uiLanguages()) {
        const Translator language(LanguageOfLocale(name.section(u'-', 0, 0).toStdString()));
        if (!language.Language().empty()) return language;
    }
    return Translator();
}

}  // namespace

bool InstallTranslations(const QLocale& locale) {
    Uninstall(ProgramTranslator());
    Uninstall(QtTranslator());
    const Translator language = LanguageOf(locale);
    auto program = std::make_unique<CatalogTranslator>(language, QCoreApplication::instance());
    QCoreApplication::installTranslator(program.get());
    ProgramTranslator() = program.release();
    if (language.Language().empty()) return false;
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
    const QPointer<CatalogTranslator>& program = ProgramTranslator();
    return program ? program->Language() : QString();
}

QString UiTranslate(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

QString UiTranslate(const char* context, const char* text, int n) {
    return QCoreApplication::translate(context, text, nullptr, n);
}

}  // namespace veltrin
