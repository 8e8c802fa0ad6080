// What the view tests share: the program-wide objects a view works with, the
// controller its intents go to, a record of what the views and the controller ask of
// the frame, and copies of the camera files.
#pragma once

#include <QPoint>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "calendar/cal_style.h"
#include "control/photo_controller.h"
#include "calendar/calendar_position.h"
#include "core/hints.h"
#include "core/stamp_options.h"
#include "photos/day_photo_store.h"
#include "support/qt_environment.h"
#include "views/x_view.h"

namespace veltrin::testing {

// Stands in for the main frame and its hint bar: keeps every call in order.
struct RecordingHost {
    bool Retired(int hint) const;

    std::vector<std::string> messages;
    std::vector<int> retired;
    std::vector<std::pair<int, int>> progress;  // done, total
    std::vector<std::pair<int, int>> switches;
    std::vector<QPoint> menus;
    // The photo menus asked for: the day, its photo and where on the screen.
    struct PhotoMenu {
        CalendarDay day;
        std::filesystem::path photo;
        QPoint at;
        friend bool operator==(const PhotoMenu&, const PhotoMenu&) = default;
    };
    std::vector<PhotoMenu> photoMenus;
    std::vector<std::pair<CalendarDay, std::filesystem::path>> exactTimes;
    Point lastMousePoint;
};

// Switches, calendar position, store, controller and frame of one test, the calendar
// at a given day.
struct ViewWorld {
    explicit ViewWorld(int year = 2007, int month = 3, int day = 1, int offset = 0);

    // Connects the view's intents to the controller and its other signals to the host,
    // as the main frame does.
    void Wire(CXView& view);
    // Lets the event loop run until the batch in hand has ended; false after 20 s.
    bool WaitForBatch();

    StampOptions options;
    CalendarPosition position;
    DayPhotoStore store;
    RecordingHost host;
    PhotoController controller{PhotoController::Context{options, store}};
    ViewContext context{position, store, TestStyle()};
};

// Copies of camera files in a folder; returns the copies' paths.
std::vector<std::filesystem::path> CopyCameraFiles(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& names);

}  // namespace veltrin::testing
