// Every on/off switch in one table: its key in the settings file, its default, its
// command-line flag, its text in the options menu, its prompt and its help. The
// settings, the command line, the menu (whose command is the row's place), the help
// page, the manual page and the README's list all come from it, so that a new switch
// is one new row and its member.
#pragma once

#include <span>
#include <string_view>

#include "core/stamp_options.h"

namespace veltrin {

// Where a switch stands in the options menu; a separator lies between groups.
enum class MenuGroup { Fields, Time, Window };

struct SwitchRow {
    const char* iniKey;     // key in [config]
    bool defaultValue;
    bool afterInterface;    // written after the [interface] keys: added after the first fourteen
    const char* flag;       // "--flag" and "--no-flag" of veltrin stamp, without the dashes;
                            // nullptr: the window's own switch
    MenuGroup group;
    const char* menuText;   // the item's text in the options menu
    const char* prompt;     // shown in the hint bar while the item is highlighted
    const char* help;       // what the flag does, for veltrin stamp --help and the help page;
                            // a line break marks where the usage text breaks the line
    const char* description;  // what the switch does, in full, for the help page and the manual
    bool StampOptions::*member;
};

// In the order the settings file writes them; the menu shows them group by group in
// this order.
std::span<const SwitchRow> Switches();

// The options menu's command of a row: its place in the table, counted from
// kCmdFirstSwitch (core/command_ids.h).
int CommandOfSwitch(const SwitchRow& row);
// The row of a menu command; none for a command that is no switch.
const SwitchRow* SwitchOfCommand(int command);
// The row of a key of the settings file; none for a key that is no switch's.
const SwitchRow* SwitchOfKey(std::string_view iniKey);

}  // namespace veltrin
