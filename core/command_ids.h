// The numbers of the window's commands: its keys, its menu items and its switches.
#pragma once

namespace veltrin {

enum Command : int {
    kCmdHelpKey = 9,  // F1
    kCmdWeekBack = 32781,       // monthly view
    kCmdWeekForward = 32782,
    kCmdMonthBack = 32783,
    kCmdMonthForward = 32784,
    kCmdYearBack = 32785,
    kCmdYearForward = 32786,
    kCmdDayBack = 32787,        // linear view
    kCmdDayForward = 32788,
    kCmdLinearWeekBack = 32789,
    kCmdLinearWeekForward = 32790,
    kCmdLinearMonthBack = 32791,
    kCmdLinearMonthForward = 32792,
    kCmdShowFolder = 32800,
    kCmdUndoLastDrop = 32801,
    kCmdShowToday = 32806,      // Home
    kCmdGoToDate = 32807,       // Ctrl+G
    kCmdAbout = 57664,
    kCmdHelp = 57670,
    // The switches' commands follow, one for each row of the switch table
    // (core/switches.h), in its order.
    kCmdFirstSwitch = 58000,
};

}  // namespace veltrin
