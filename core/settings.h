// The values kept from one run to the next, and their INI file.
#pragma once

#include <filesystem>
#include <system_error>

namespace veltrin {

// The switches that steer the date writer, the file handling and the window; what
// each means, its default and its key are in the switch table (core/switches.h).
struct Options {
    // Every switch at its default.
    Options();

    bool update_datetime;
    bool update_datetime_original;
    bool insert_datetime_original;
    bool update_datetime_digitized;
    bool update_file_timestamp;
    bool on_top;
    bool backup;
    bool retain_time;
    bool noon_for_unknown_time;
    bool update_xmp_iptc;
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

// Rewrites the fourteen keys, then the switches added after them, and keeps every
// other line. A failed write leaves the old file as it was and returns the system's
// error (a read-only file, a folder in the file's place, a full disk); none when the
// file was written.
std::error_code SaveSettings(const Settings& settings);

// The number at the start of a text, as C's strtol reads it; 0 without digits.
int ParseIniNumber(const std::string& text);

}  // namespace veltrin
