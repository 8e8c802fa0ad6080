// The menu of a day's current photo: its exact time, and its date fields made to agree.
#pragma once

#include <QObject>

#include <filesystem>

#include "core/dates.h"

class QAction;
class QMenu;
class QWidget;

namespace veltrin {

class PhotoMenu : public QObject {
    Q_OBJECT

public:
    // Its menus open over the window.
    explicit PhotoMenu(QWidget* window);

    // A new menu for the photo on the day, its items aimed at that photo: "Make its dates
    // agree" enabled only where they disagree, neither while a batch runs. The caller
    // shows it and deletes it.
    QMenu* Build(const CalendarDay& day, const std::filesystem::path& photo, bool datesDisagree, bool busy);

signals:
    // The items chosen, each for the photo of the last menu built.
    void exactTimeChosen(const CalendarDay& day, const std::filesystem::path& photo);
    void makeDatesAgreeChosen(const CalendarDay& day, const std::filesystem::path& photo);

private:
    QWidget* window_;
    QAction* exactTime_;
    QAction* makeAgree_;
    CalendarDay day_;
    std::filesystem::path photo_;
};

}  // namespace veltrin
