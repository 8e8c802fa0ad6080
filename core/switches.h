// Every on/off switch in one table: its key in the settings file, its default, its
// command-line flag, its command and text in the options menu, its prompt and its
// help. The settings, the command line, the menu and the help page all read it, so
// that a new switch is one new row.
#pragma once

#include <span>

#include "core/settings.h"

namespace veltrin {

// Where a switch stands in the options menu; a separator lies between groups.
enum class MenuGroup { Fields, Time, Window };

struct SwitchRow {
    const char* iniKey;     // key in [config]
    bool defaultValue;
    bool afterInterface;    // written after the [interface] keys: added after the first fourteen
    const char* flag;       // "--flag" and "--no-flag" of veltrin stamp, without the dashes;
                            // nullptr: the window's own switch
    int command;            // the options menu's command
    MenuGroup group;
    const char* menuText;   // the item's text in the options menu
    const char* prompt;     // shown in the hint bar while the item is highlighted
    const char* help;       // what the flag does, for veltrin stamp --help and the help page;
                            // a line break marks where the usage text breaks the line
    const char* description;  // what the switch does, in full, for the help page and the manual
    bool Options::*member;
};

// In the order the settings file writes them; the menu shows them group by group in
// this order.
std::span<const SwitchRow> Switches();

// The row of a menu command; none for a command that is no switch.
const SwitchRow* SwitchOfCommand(int command);

}  // namespace veltrin
