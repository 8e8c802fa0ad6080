// How the window opens: its outer size and whether it stays above other windows.
// The main frame changes them; the settings file keeps them between runs.
#pragma once

namespace veltrin {

class SettingsFile;
struct SwitchRow;

struct WindowPrefs {
    bool on_top = false;
    int width = 468;  // outer window size
    int height = 472;

    // The defaults, then what the file holds, as it holds it: no range checks.
    static WindowPrefs Read(const SettingsFile& file);
    void Write(SettingsFile& file) const;
};

// The switch table's row of "Always on top", the window's own switch.
const SwitchRow& OnTopSwitch();

}  // namespace veltrin
