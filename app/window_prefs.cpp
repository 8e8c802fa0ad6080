/*
 * Carries the window's size and on-top state between WindowPrefs and the settings file; Read
 * starts from the struct's defaults, so a missing width or height keeps its default there.
 */
#include "app/window_prefs.h"

#include "core/settings.h"
#include "core/switches.h"

namespace veltrin {

const SwitchRow& OnTopSwitch() {
    static const SwitchRow& row = *SwitchOfKey("on_top");
    return row;
}

WindowPrefs WindowPrefs::Read(const SettingsFile& file) {
    WindowPrefs w;
    w.on_top = file.Switch(OnTopSwitch());
    w.width = file.Number(kIniWidth).value_or(w.width);
    w.height = file.Number(kIniHeight).value_or(w.height);
    return w;
}

void WindowPrefs::Write(SettingsFile& file) const {
    file.SetSwitch(OnTopSwitch(), on_top);
    file.SetNumber(kIniWidth, width);
    file.SetNumber(kIniHeight, height);
}

}  // namespace veltrin
