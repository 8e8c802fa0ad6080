/*
 * Lets the user set a photo's time of day or declare it unknown. ReadPhotoTime gives a ChosenTime
 * that fits the constructor, and Chosen returns the edited one in the same form. The dialog writes
 * nothing to the photo; the caller reads Chosen and acts on it.
 */
#include "views/date_time_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>


#include "calendar/cal_style.h"
#include "photos/photo_date.h"

namespace veltrin {
namespace {

// The group takes over the layout and becomes the parent of its widgets; it gets its own parent
// when the dialog's layout adds it.
QGroupBox* Group(const QString& title, QLayout* content) {
    auto* group = new QGroupBox(title);
    group->setLayout(content);
    return group;
}

QLabel* CentredText(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    // Keeps a file name such as "<b>.jpg" as written instead of reading it as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ChosenTime ReadPhotoTime(const std::filesystem::path& photo) {
    const std::optional<ClockOfDay> clock = ReadPlacingClock(photo);
    if (!clock) return {};
    return {true, clock->hour, clock->minute, clock->second};
}

DateTimeDialog::DateTimeDialog(const std::filesystem::path& photo, int year, int month, int day,
                               const ChosenTime& time, QWidget* parent)
    : QDialog(parent),
      fileName(CentredText(QFile::decodeName(photo.filename().c_str()))),
      date(CentredText(QStringLiteral("%1 %2 %3").arg(day).arg(MonthName(month)).arg(year))),
      known(new QRadioButton(tr("Known"))),
      unknown(new QRadioButton(tr("Unknown"))),
      timeEdit(new QTimeEdit) {
    setWindowTitle(tr("DateTime Properties"));
    timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    timeEdit->setAlignment(Qt::AlignRight);
    // Noon is a starting value for the editor; it counts only once Known is chosen.
    timeEdit->setTime(time.known ? QTime(time.hour, time.minute, time.second) : QTime(12, 0, 0));
    (time.known ? known : unknown)->setChecked(true);
    // Set by hand, because the button was checked before the connection below exists, and an
    // unchecked Known sends no signal at all.
    timeEdit->setEnabled(time.known);
    // Listening to Known is enough, as choosing Unknown unchecks it and sends false.
    connect(known, &QRadioButton::toggled, timeEdit, &QTimeEdit::setEnabled);

    auto* fileBox = new QVBoxLayout;
    fileBox->addWidget(fileName);
    auto* dateBox = new QVBoxLayout;
    dateBox->addWidget(date);
    auto* timeBox = new QHBoxLayout;
    // Both buttons must land in the same group box: radio buttons exclude each other only under
    // one parent.
    timeBox->addWidget(known);
    timeBox->addWidget(unknown);
    timeBox->addStretch();
    timeBox->addWidget(timeEdit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group(tr("File"), fileBox));
    layout->addWidget(Group(tr("Date"), dateBox));
    layout->addWidget(Group(tr("Time"), timeBox));
    layout->addWidget(buttons);
}

ChosenTime DateTimeDialog::Chosen() const {
    // The editor still holds a time while it is disabled, and that time must not be passed on.
    if (!known->isChecked()) return {};
    const QTime t = timeEdit->time();
    return {true, t.hour(), t.minute(), t.second()};
}

}  // namespace veltrin
