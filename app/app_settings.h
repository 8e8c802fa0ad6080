// What the window program keeps in the settings file, each part with its owner: the
// stamp switches go to the controller, the window's preferences to the main frame,
// the calendar position to the views.
#pragma once

#include <filesystem>
#include <system_error>

#include "app/window_prefs.h"
#include "calendar/calendar_position.h"
#include "core/stamp_options.h"

namespace veltrin {

struct Settings {
    StampOptions stamp;
    WindowPrefs window;
    CalendarPosition calendar;
    std::filesystem::path iniPath;
};

// Reads the file (missing keys and a missing file give the defaults); never fails.
Settings LoadSettings(const std::filesystem::path& iniPath);

// Each part writes its keys; every other line is kept (SettingsFile::Save). The
// system's error when the file could not be written; none when it was.
std::error_code SaveSettings(const Settings& settings);

}  // namespace veltrin
