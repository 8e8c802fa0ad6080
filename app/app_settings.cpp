/*
 * Hands one SettingsFile to the owner of each part in turn, to read or to write its keys.
 */
#include "app/app_settings.h"

#include "core/settings.h"

namespace veltrin {

Settings LoadSettings(const std::filesystem::path& iniPath) {
    const SettingsFile file = SettingsFile::Load(iniPath);
    return Settings{ReadStampOptions(file), WindowPrefs::Read(file), CalendarPosition::Read(file), iniPath};
}

std::error_code SaveSettings(const Settings& settings) {
    // Loaded again, since Settings holds only the parts' values, not the file's other lines.
    SettingsFile file = SettingsFile::Load(settings.iniPath);
    WriteStampOptions(file, settings.stamp);
    settings.window.Write(file);
    settings.calendar.Write(file);
    return file.Save();
}

}  // namespace veltrin
