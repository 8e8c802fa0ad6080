#include "views/go_to_date_dialog.h"

#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "core/messages.h"
#include "platform/ui_text.h"

namespace veltrin {

GoToDateDialog::GoToDateDialog(const CalendarDay& start, QWidget* parent)
    : QDialog(parent), dateEdit(new QDateEdit) {
    setWindowTitle(UiText(kMsgGoToDateTitle));
    dateEdit->setCalendarPopup(true);
    // Four-digit years, as the command line's --date: a locale's short format can show
    // two, which cannot tell 1999 from 2999.
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setDateRange(QDate(kFirstYear, 1, 1), QDate(kLastYear, 12, 31));
    dateEdit->setDate(QDate(start.year, start.month, start.day));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dateEdit);
    layout->addWidget(buttons);
    dateEdit->setFocus();
}

CalendarDay GoToDateDialog::Chosen() const {
    const QDate d = dateEdit->date();
    return {d.year(), d.month(), d.day()};
}

}  // namespace veltrin
