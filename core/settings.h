// The values kept from one run to the next, and their INI file.
#pragma once

#include <filesystem>

namespace veltrin {

// The switches that steer the date writer, the file handling and the window.
struct Options {
    bool update_datetime = true;
    bool update_datetime_original = true;
    bool insert_datetime_original = false;
    bool update_datetime_digitized = false;
    bool update_file_timestamp = true;
    bool on_top = false;
    bool backup = true;
    bool retain_time = false;
    // A date without a known time of day gets 12:00:00 instead of a blank time,
    // which most photo programs cannot read.
    bool noon_for_unknown_time = false;
};

struct Settings : Options {
    int year = 0;   // calendar position; today's date by default
    int month = 0;
    int day = 0;
    int width = 468;   // outer window size
    int height = 472;
    int offset = 0;    // scroll offset of the calendar view
    std::filesystem::path iniPath;
};

// $XDG_CONFIG_HOME/veltrin/veltrin.ini, or ~/.config/veltrin/veltrin.ini.
std::filesystem::path DefaultSettingsPath();

// Reads the file (missing keys and a missing file give the defaults); never fails.
Settings LoadSettings(const std::filesystem::path& iniPath);

// Rewrites the fourteen keys, then the later switch noon_for_unknown_time, and keeps
// every other line; a failed write is ignored and leaves the old file as it was.
void SaveSettings(const Settings& settings);

// The number at the start of a text, as C's strtol reads it; 0 without digits.
int ParseIniNumber(const std::string& text);

}  // namespace veltrin
