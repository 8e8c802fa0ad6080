// "Go to date": a day of the calendar to show, chosen by typing it or from a month sheet.
#pragma once

#include <QDialog>

#include "core/dates.h"

class QDateEdit;

namespace veltrin {

class GoToDateDialog : public QDialog {
    Q_OBJECT

public:
    // Starts at the day; only the calendar's days, 1 January 1970 to 31 December 3000,
    // can be chosen.
    explicit GoToDateDialog(const CalendarDay& start, QWidget* parent = nullptr);

    // The day as the dialog now shows it.
    CalendarDay Chosen() const;

    QDateEdit* dateEdit;
};

}  // namespace veltrin
