// "DateTime Properties": the exact time of day of one photo on its day.
#pragma once

#include <QDialog>

#include <filesystem>

#include "control/date_stamp_batch.h"

class QLabel;
class QRadioButton;
class QTimeEdit;

namespace veltrin {

// The time of day of the date that put the photo on its day (ReadPlacingClock), so that
// OK alone writes back the time the photo was taken; unknown, at 12:00:00, when that
// date records none or the file cannot be read.
ChosenTime ReadPhotoTime(const std::filesystem::path& photo);

class DateTimeDialog : public QDialog {
    Q_OBJECT

public:
    // Shows the photo's file name, the day and the time.
    DateTimeDialog(const std::filesystem::path& photo, int year, int month, int day, const ChosenTime& time,
                   QWidget* parent = nullptr);

    // The time as the dialog now shows it.
    ChosenTime Chosen() const;

    QLabel* fileName;
    QLabel* date;
    QRadioButton* known;
    QRadioButton* unknown;
    QTimeEdit* timeEdit;
};

}  // namespace veltrin
