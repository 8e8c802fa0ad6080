// The file that keeps values from one run to the next. Each owner reads and writes
// its own values through it: the stamp switches here, the window's preferences with
// the window (app/window_prefs.h), the calendar position with the views
// (calendar/calendar_position.h).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/ini_file.h"
#include "core/stamp_options.h"

namespace veltrin {

struct SwitchRow;

// $XDG_CONFIG_HOME/veltrin/veltrin.ini, or ~/.config/veltrin/veltrin.ini.
std::filesystem::path DefaultSettingsPath();

// Every switch lives in [config]: the switch table (core/switches.h) gives its key.
// The numbers live in [interface]; these are their keys, in the order a new file
// lists them.
inline constexpr std::string_view kIniYear = "year", kIniMonth = "month", kIniDay = "day", kIniWidth = "width",
                                  kIniHeight = "height", kIniOffset = "offset";

class SettingsFile {
public:
    // A missing or unreadable file reads as one without keys; never fails.
    static SettingsFile Load(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }

    // Only "true" is on. A missing key gives the row's default, and so does a key whose
    // value a file of an older version holds as that version's default, not as a choice.
    bool Switch(const SwitchRow& row) const;
    void SetSwitch(const SwitchRow& row, bool on);
    // A number of [interface] as C's strtol reads it; nothing when the key is absent.
    std::optional<int> Number(std::string_view key) const;
    void SetNumber(std::string_view key, int value);

    // Writes the values set, the switches up to the fourteen keys first, then the
    // [interface] numbers, then the switches added after them, and the file's version;
    // every other line is kept. A failed write leaves the old file as it was and
    // returns the system's error (a read-only file, a folder in the file's place, a
    // full disk); none when the file was written.
    std::error_code Save() const;

private:
    std::filesystem::path path_;
    IniFile ini_;
    bool beforeVersion2_ = true;
    std::map<std::string, bool, std::less<>> switches_;
    std::map<std::string, int, std::less<>> numbers_;
};

// The stamp switches the file holds.
StampOptions ReadStampOptions(const SettingsFile& file);
void WriteStampOptions(SettingsFile& file, const StampOptions& options);

}  // namespace veltrin
