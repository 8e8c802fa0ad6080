/*
 * Lets the user name a day by typing or by picking on a month sheet, with the text field as the
 * single source for OK. A picked day is written into the field, and a typed one moves the sheet as
 * soon as it parses. accept() parses the field once more and stores the day in chosen_ only if it
 * is valid and on the calendar, so until then Chosen() gives the start day.
 */
#include "views/go_to_date_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/ui_text.h"

namespace veltrin {

namespace {

const QString kIsoFormat = QStringLiteral("yyyy-MM-dd");

const QDate kFirstDate(kFirstYear, 1, 1);
const QDate kLastDate(kLastYear, 12, 31);

bool OnTheCalendar(const QDate& day) { return day >= kFirstDate && day <= kLastDate; }

}  // namespace

QString FourDigitYearFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Matches a pair of y with no further y on either side: "dd.MM.yy" becomes "dd.MM.yyyy", while
    // a format that already has "yyyy" is left alone.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

std::optional<QDate> ParseTypedDate(const QString& text, const QLocale& locale) {
    const QString typed = text.trimmed();
    // Months and days with or without their leading zero, as people type them.
    QDate day = QDate::fromString(typed, QStringLiteral("yyyy-M-d"));
    // The ISO form is tried first, so the locale's format is only asked about text that ISO cannot
    // read. "2007-02-30" has the right shape but gives an invalid QDate.
    if (!day.isValid()) day = locale.toDate(typed, FourDigitYearFormat(locale));
    if (!day.isValid()) return std::nullopt;
    return day;
}

GoToDateDialog::GoToDateDialog(const CalendarDay& start, QWidget* parent)
    : QDialog(parent),
      dateText(new QLineEdit),
      calendar(new QCalendarWidget),
      forms(new QLabel),
      problem(new QLabel),
      chosen_(start.year, start.month, start.day) {
    setWindowTitle(tr("Go to date"));
    const QLocale locale;
    // The day shown is the example of both forms; where the locale's own is ISO, one.
    const QString iso = chosen_.toString(kIsoFormat);
    const QString local = locale.toString(chosen_, FourDigitYearFormat(locale));
    forms->setText(local == iso ? tr("Type a day as %1, or pick it in the calendar below.").arg(iso)
                                : tr("Type a day as %1 or %2, or pick it in the calendar below.").arg(iso, local));
    forms->setTextFormat(Qt::PlainText);
    forms->setWordWrap(true);
    forms->setBuddy(dateText);
    dateText->setText(iso);
    dateText->selectAll();
    // The refusal quotes what was typed; as plain text, a typed "<b>" is shown as such and not
    // taken for markup.
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    problem->hide();

    calendar->setDateRange(kFirstDate, kLastDate);
    calendar->setSelectedDate(chosen_);
    // textEdited reports only the user's own edits, so the setText in Picked does not come back
    // through Typed.
    connect(dateText, &QLineEdit::textEdited, this, &GoToDateDialog::Typed);
    connect(calendar, &QCalendarWidget::selectionChanged, this, &GoToDateDialog::Picked);
    // A double-click or Enter on the sheet takes its day at once.
    connect(calendar, &QCalendarWidget::activated, this, &GoToDateDialog::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToDateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(forms);
    layout->addWidget(dateText);
    layout->addWidget(problem);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    dateText->setFocus();
}

CalendarDay GoToDateDialog::Chosen() const { return {chosen_.year(), chosen_.month(), chosen_.day()}; }

void GoToDateDialog::accept() {
    const std::optional<QDate> day = ParseTypedDate(dateText->text(), QLocale());
    if (!day) {
        ShowProblem(tr("\"%1\" is not a date written as shown above.").arg(dateText->text().trimmed()));
        return;
    }
    // A real date can still lie outside the sheet's range: 1969-12-31 parses but is refused here,
    // and chosen_ keeps its former value.
    if (!OnTheCalendar(*day)) {
        ShowProblem(tr("%1 is not on the calendar, which runs from 1970-01-01 to 3000-12-31.").arg(day->toString(kIsoFormat)));
        return;
    }
    chosen_ = *day;
    QDialog::accept();
}

void GoToDateDialog::ShowProblem(const QString& text) {
    problem->setText(text);
    problem->show();
    // With the whole text selected, the next key typed replaces it, while an arrow key keeps it
    // for correction.
    dateText->setFocus();
    dateText->selectAll();
}

void GoToDateDialog::Typed(const QString& text) {
    problem->hide();
    // The sheet follows a day as soon as one is typed whole.
    const std::optional<QDate> day = ParseTypedDate(text, QLocale());
    if (!day || !OnTheCalendar(*day)) return;
    // Without the blocker the sheet's selectionChanged would run Picked, which rewrites the field
    // in ISO form under the user's hands: "2007-3-1", on its way to "2007-3-15", would turn into
    // "2007-03-01".
    const QSignalBlocker quiet(calendar);
    calendar->setSelectedDate(*day);
}

void GoToDateDialog::Picked() {
    problem->hide();
    dateText->setText(calendar->selectedDate().toString(kIsoFormat));
}

}  // namespace veltrin
