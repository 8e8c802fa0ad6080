// What the view tests share: a frame that
// records what the views ask of it, the program-wide objects a view works with, and
// copies of the camera files.
#pragma once

#include <QPoint>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "calendar/cal_style.h"
#include "core/messages.h"
#include "core/settings.h"
#include "photos/day_photo_store.h"
#include "support/qt_environment.h"
#include "views/view_host.h"

namespace veltrin::testing {

// Stands in for the main frame and its hint bar: keeps every call in order.
class RecordingHost : public ViewHost {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void RetireHint(int hint) override { retired.push_back(hint); }
    void SwitchView(int cx, int cy) override { switches.emplace_back(cx, cy); }
    void ShowOptionsMenu(const QPoint& globalPos) override { menus.push_back(globalPos); }
    void SetLastMousePoint(Point p) override { lastMousePoint = p; }

    bool Retired(int hint) const;

    std::vector<std::string> messages;
    std::vector<int> retired;
    std::vector<std::pair<int, int>> switches;
    std::vector<QPoint> menus;
    Point lastMousePoint;
};

// Settings, store, error report and frame of one test, the calendar at a given day.
struct ViewWorld {
    explicit ViewWorld(int year = 2007, int month = 3, int day = 1, int offset = 0);

    Settings settings;
    DayPhotoStore store;
    ErrorReport report;
    RecordingHost host;
    ViewContext context{settings, store, TestStyle(), report, host};
};

// Copies of camera files in a folder; returns the copies' paths.
std::vector<std::filesystem::path> CopyCameraFiles(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& names);

}  // namespace veltrin::testing
