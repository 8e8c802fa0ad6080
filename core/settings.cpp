#include "core/settings.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string>

#include "core/ini_file.h"

namespace veltrin {

namespace {

struct SwitchKey {
    const char* name;
    bool Options::*field;
};

constexpr SwitchKey kSwitches[] = {
    {"update_datetime", &Options::update_datetime},
    {"update_datetime_original", &Options::update_datetime_original},
    {"insert_datetime_original", &Options::insert_datetime_original},
    {"update_datetime_digitized", &Options::update_datetime_digitized},
    {"update_file_timestamp", &Options::update_file_timestamp},
    {"on_top", &Options::on_top},
    {"backup", &Options::backup},
    {"retain_time", &Options::retain_time},
};

// Switches added after the first fourteen keys, written after them.
constexpr SwitchKey kLaterSwitches[] = {
    {"noon_for_unknown_time", &Options::noon_for_unknown_time},
};

struct NumberKey {
    const char* name;
    int Settings::*field;
};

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

    const Options defaults;
    for (const std::span<const SwitchKey> keys :
         {std::span<const SwitchKey>(kSwitches), std::span<const SwitchKey>(kLaterSwitches)}) {
        for (const auto& key : keys) {
            const auto text = ini.Get("config", key.name);
            s.*key.field = text ? *text == "true" : defaults.*key.field;
        }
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

void SaveSettings(const Settings& s) {
    IniFile ini = IniFile::Load(s.iniPath);
    for (const auto& key : kSwitches) ini.Set("config", key.name, s.*key.field ? "true" : "false");
    for (const auto& key : kNumbers) ini.Set("interface", key.name, std::to_string(s.*key.field));
    for (const auto& key : kLaterSwitches) ini.Set("config", key.name, s.*key.field ? "true" : "false");
    ini.Save(s.iniPath);
}

}  // namespace veltrin
