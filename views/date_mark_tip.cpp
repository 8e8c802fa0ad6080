/*
 * Puts the result of a photo's date check into words, gathering the lines in a list and joining
 * them at the end. The disagreeing fields come ready from the check, while the agreeing ones are
 * picked here by comparing each field with the day shown. Fixed phrases are translated; metadata
 * tag names are not.
 */
#include "views/date_mark_tip.h"

#include <QStringList>

#include "photos/day_photo_store.h"
#include "platform/ui_text.h"

namespace veltrin {

namespace {

// The text arrives as a variable, so each literal is marked with QT_TRANSLATE_NOOP for the
// translation tools; the context there must be the same "DateMark".
QString Tr(const char* text) { return UiTranslate("DateMark", text); }

QString DayText(int year, int month, int day) { return QString::asprintf("%04d-%02d-%02d", year, month, day); }

// The name a reader of the fields knows: the tag names as the photo's metadata spells
// them, the file's own time in the user's words.
QString FieldName(const std::string& name) {
    // The name is a key compared in its untranslated form, so this literal must not change with
    // the wording shown.
    if (name == "file time") return Tr(QT_TRANSLATE_NOOP("DateMark", "file time"));
    return QString::fromStdString(name);
}

QString SourceName(PhotoDate::Source source) {
    switch (source) {
    case PhotoDate::Source::DateTimeOriginal: return QStringLiteral("DateTimeOriginal");
    case PhotoDate::Source::XmpOrIptc: return Tr(QT_TRANSLATE_NOOP("DateMark", "its XMP or IPTC date taken"));
    case PhotoDate::Source::DateTime: return QStringLiteral("DateTime");
    // Leaves the switch for the shared return below, which words it exactly as the field of that
    // name.
    case PhotoDate::Source::FileTime: break;
    }
    return FieldName("file time");
}

bool IsOn(const PhotoDate& date, const CalendarDay& day) {
    return date.year == day.year && date.month == day.month && date.day == day.day;
}

}  // namespace

QString DateMarkTip(const PhotoDateCheck& check, const CalendarDay& shownOn, std::size_t photosOnDay) {
    QStringList lines{Tr(QT_TRANSLATE_NOOP("DateMark", "Its dates disagree:"))};
    for (const DateFieldDay& field : check.disagreeing) {
        // Both values go into one arg call, which fills the places in a single pass, so a % sign
        // in a name is not taken for a place.
        lines << (field.day ? QStringLiteral("%1: %2").arg(FieldName(field.name),
                                                            DayText(field.day->year, field.day->month, field.day->day))
                            : Tr(QT_TRANSLATE_NOOP("DateMark", "%1: no day")).arg(FieldName(field.name)));
    }

    const PhotoDate& on = check.dates.on;
    const QString shown = DayText(shownOn.year, shownOn.month, shownOn.day);
    // For a photo shown on 2007-03-01 whose deciding date is 2007-03-01, one day is named; if that
    // date says 2007-03-04, the line names both.
    if (IsOn(on, shownOn)) {
        lines << Tr(QT_TRANSLATE_NOOP("DateMark", "(the photo is on %1 by %2)")).arg(shown, SourceName(on.source));
    } else {
        // A drop whose DateTimeOriginal was left: the calendar keeps the day it was given.
        lines << Tr(QT_TRANSLATE_NOOP("DateMark", "(the calendar shows it on %1; by %2 it is on %3)"))
                     .arg(shown, SourceName(on.source), DayText(on.year, on.month, on.day));
    }
    QStringList agreeing;
    for (const DateFieldDay& field : check.dates.fields) {
        // A field that holds no day can neither agree nor be listed here.
        if (field.day && IsOn(*field.day, shownOn)) agreeing << FieldName(field.name);
    }
    if (!agreeing.isEmpty()) {
        lines << Tr(QT_TRANSLATE_NOOP("DateMark", "On %1 as well: %2")).arg(shown, agreeing.join(QStringLiteral(", ")));
    }

    // With several photos on the day the plain right-click is not enough, and the hint adds Ctrl.
    lines << (photosOnDay > 1
                  ? Tr(QT_TRANSLATE_NOOP("DateMark", "Ctrl+right-click it or press the menu key to make them agree."))
                  : Tr(QT_TRANSLATE_NOOP("DateMark", "Right-click it or press the menu key to make them agree.")));
    return lines.join(u'\n');
}

}  // namespace veltrin
