#include "platform/ui_text.h"

#include <QCoreApplication>

#include "core/messages.h"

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

}  // namespace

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
