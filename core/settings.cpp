#include "core/settings.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "core/switches.h"

namespace veltrin {

namespace {

// The settings file's version. Files without one were written when DateTimeDigitized,
// the insertion of DateTimeOriginal and noon for an unknown time were off by default;
// they hold those defaults written out, not chosen, so such a file is read once as if
// the three keys were absent, and is written back with the version, after which a
// choice in it is kept.
constexpr const char* kVersionKey = "settings_version";
constexpr int kVersion = 2;
constexpr std::string_view kDefaultsBeforeVersion2[] = {"update_datetime_digitized", "insert_datetime_original",
                                                        "noon_for_unknown_time"};

constexpr std::string_view kNumberKeys[] = {kIniYear, kIniMonth, kIniDay, kIniWidth, kIniHeight, kIniOffset};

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

SettingsFile SettingsFile::Load(std::filesystem::path path) {
    SettingsFile file;
    file.ini_ = IniFile::Load(path);
    file.path_ = std::move(path);
    const auto version = file.ini_.Get("config", kVersionKey);
    file.beforeVersion2_ = !version || ParseIniNumber(*version) < kVersion;
    return file;
}

bool SettingsFile::Switch(const SwitchRow& row) const {
    if (const auto set = switches_.find(row.iniKey); set != switches_.end()) return set->second;
    const auto text = ini_.Get("config", row.iniKey);
    if (!text) return row.defaultValue;
    if (beforeVersion2_ && std::ranges::find(kDefaultsBeforeVersion2, std::string_view(row.iniKey)) !=
                               std::end(kDefaultsBeforeVersion2)) {
        return row.defaultValue;
    }
    return *text == "true";
}

void SettingsFile::SetSwitch(const SwitchRow& row, bool on) { switches_[row.iniKey] = on; }

std::optional<int> SettingsFile::Number(std::string_view key) const {
    if (const auto set = numbers_.find(key); set != numbers_.end()) return set->second;
    const auto text = ini_.Get("interface", std::string(key));
    if (!text) return std::nullopt;
    return ParseIniNumber(*text);
}

void SettingsFile::SetNumber(std::string_view key, int value) { numbers_[std::string(key)] = value; }

std::error_code SettingsFile::Save() const {
    // Read again: a line another program wrote since the load is kept.
    IniFile ini = IniFile::Load(path_);
    const auto setSwitches = [&](bool afterInterface) {
        for (const SwitchRow& row : Switches()) {
            const auto set = switches_.find(row.iniKey);
            if (row.afterInterface == afterInterface && set != switches_.end()) {
                ini.Set("config", row.iniKey, set->second ? "true" : "false");
            }
        }
    };
    setSwitches(false);
    for (const std::string_view key : kNumberKeys) {
        if (const auto set = numbers_.find(key); set != numbers_.end()) {
            ini.Set("interface", std::string(key), std::to_string(set->second));
        }
    }
    setSwitches(true);
    // A later version's file keeps its number: its own keys are kept as they are too.
    const auto version = ini.Get("config", kVersionKey);
    if (!version || ParseIniNumber(*version) < kVersion) ini.Set("config", kVersionKey, std::to_string(kVersion));
    return ini.Save(path_);
}

StampOptions ReadStampOptions(const SettingsFile& file) {
    StampOptions options;
    for (const SwitchRow& row : Switches()) {
        if (row.member) options.*row.member = file.Switch(row);
    }
    return options;
}

void WriteStampOptions(SettingsFile& file, const StampOptions& options) {
    for (const SwitchRow& row : Switches()) {
        if (row.member) file.SetSwitch(row, options.*row.member);
    }
}

}  // namespace veltrin
