#include "core/settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "core/ini_file.h"
#include "core/switches.h"

namespace veltrin {

namespace {

struct NumberKey {
    const char* name;
    int Settings::*field;
};

// The settings file's version. Files without one were written when DateTimeDigitized,
// the insertion of DateTimeOriginal and noon for an unknown time were off by default;
// they hold those defaults written out, not chosen, so such a file is read once as if
// the three keys were absent, and is written back with the version, after which a
// choice in it is kept.
constexpr const char* kVersionKey = "settings_version";
constexpr int kVersion = 2;
constexpr const char* kDefaultsBeforeVersion2[] = {"update_datetime_digitized", "insert_datetime_original",
                                                   "noon_for_unknown_time"};

constexpr NumberKey kNumbers[] = {
    {"year", &Settings::year},   {"month", &Settings::month},   {"day", &Settings::day},
    {"width", &Settings::width}, {"height", &Settings::height}, {"offset", &Settings::offset},
};

}  // namespace

std::filesystem::path DefaultSettingsPath() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = ".config";
    }
    return base / "veltrin" / "veltrin.ini";
}

int ParseIniNumber(const std::string& text) {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

Settings LoadSettings(const std::filesystem::path& iniPath) {
    Settings s;
    s.iniPath = iniPath;
    const IniFile ini = IniFile::Load(iniPath);

    const auto version = ini.Get("config", kVersionKey);
    const bool beforeVersion2 = !version || ParseIniNumber(*version) < kVersion;
    for (const SwitchRow& row : Switches()) {
        auto text = ini.Get("config", row.iniKey);
        if (beforeVersion2 && std::ranges::find(kDefaultsBeforeVersion2, std::string_view(row.iniKey)) !=
                                  std::end(kDefaultsBeforeVersion2)) {
            text.reset();
        }
        s.*row.member = text ? *text == "true" : row.defaultValue;
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        s.year = local.tm_year + 1900;
        s.month = local.tm_mon + 1;
        s.day = local.tm_mday;
    }
    for (const auto& key : kNumbers) {
        if (const auto text = ini.Get("interface", key.name)) s.*key.field = ParseIniNumber(*text);
    }
    return s;
}

std::error_code SaveSettings(const Settings& s) {
    IniFile ini = IniFile::Load(s.iniPath);
    const auto setSwitches = [&](bool afterInterface) {
        for (const SwitchRow& row : Switches()) {
            if (row.afterInterface == afterInterface) ini.Set("config", row.iniKey, s.*row.member ? "true" : "false");
        }
    };
    setSwitches(false);
    for (const auto& key : kNumbers) ini.Set("interface", key.name, std::to_string(s.*key.field));
    setSwitches(true);
    // A later version's file keeps its number: its own keys are kept as they are too.
    const auto version = ini.Get("config", kVersionKey);
    if (!version || ParseIniNumber(*version) < kVersion) ini.Set("config", kVersionKey, std::to_string(kVersion));
    return ini.Save(s.iniPath);
}

}  // namespace veltrin
