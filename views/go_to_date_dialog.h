// "Go to date": a day of the calendar to show, typed or picked on a month sheet.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

#include "core/dates.h"

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QLocale;

namespace veltrin {

// The locale's short date with the year in four digits ("dd.MM.yyyy" in German,
// "M/d/yyyy" in American English): two digits cannot tell 1999 from 2999.
QString FourDigitYearFormat(const QLocale& locale);

// The date a typed text names in one of the two forms the dialog offers, ISO 8601
// ("2007-03-15") or the locale's short date with a four-digit year, blanks around it
// aside; none for any other text or for no date at all ("2007-02-30").
std::optional<QDate> ParseTypedDate(const QString& text, const QLocale& locale);

class GoToDateDialog : public QDialog {
    Q_OBJECT

public:
    // Starts at the day, with both forms shown by its example; only the calendar's
    // days, 1 January 1970 to 31 December 3000, can be picked.
    explicit GoToDateDialog(const CalendarDay& start, QWidget* parent = nullptr);

    // The day typed or picked, once the dialog has been accepted.
    CalendarDay Chosen() const;

    // Closes only on a day of the calendar in one of the forms offered; any other text
    // is refused in words under the field, which keeps it for mending.
    void accept() override;

    QLineEdit* dateText;
    QCalendarWidget* calendar;
    QLabel* forms;    // how to write a day, by the start day's example
    QLabel* problem;  // why the last OK was refused; hidden until one is

private:
    void ShowProblem(const QString& text);
    void Typed(const QString& text);
    void Picked();

    QDate chosen_;
};

}  // namespace veltrin
