/*
 * Keeps two actions for the life of the object and lends them to each menu it builds. Build
 * records the day and photo first; when an item is chosen, the matching signal carries that
 * recorded pair to its listener.
 */
#include "app/photo_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace veltrin {

PhotoMenu::PhotoMenu(QWidget* window)
    : QObject(window),
      window_(window),
      exactTime_(new QAction(tr("Set exact time..."), this)),
      makeAgree_(new QAction(tr("Make its dates agree"), this)) {
    exactTime_->setStatusTip(tr("Give the photo a date and time of day of your choice (or a double-click on it)."));
    makeAgree_->setStatusTip(
        tr("Write the day the photo is on into all its date fields, each keeping its time of day."));
    connect(exactTime_, &QAction::triggered, this, [this] { emit exactTimeChosen(day_, photo_); });
    connect(makeAgree_, &QAction::triggered, this, [this] { emit makeDatesAgreeChosen(day_, photo_); });
}

QMenu* PhotoMenu::Build(const CalendarDay& day, const std::filesystem::path& photo, bool datesDisagree, bool busy) {
    day_ = day;
    photo_ = photo;
    exactTime_->setEnabled(!busy);
    makeAgree_->setEnabled(!busy && datesDisagree);
    auto* menu = new QMenu(window_);
    // The actions belong to this object, not to the menu, so deleting the menu leaves them ready
    // for the next one.
    menu->addAction(exactTime_);
    menu->addAction(makeAgree_);
    return menu;
}

}  // namespace veltrin
