// The numbers of the window's commands: its keys, its menu items and its switches.
#pragma once

namespace veltrin {

enum Command : int {
    kCmdHelpKey = 9,  // F1
    kCmdUpdateDateTime = 32773,
    kCmdUpdateDateTimeOriginal = 32774,
    kCmdUpdateDateTimeDigitized = 32775,
    kCmdOnTop = 32778,
    kCmdBackup = 32779,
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
    kCmdUpdateFileTimestamp = 32795,
    kCmdRetainTime = 32797,
    kCmdInsertDateTimeOriginal = 32798,
    kCmdNoonForUnknownTime = 32799,
    kCmdShowFolder = 32800,
    kCmdUndoLastDrop = 32801,
    kCmdUpdateXmpIptc = 32802,
    kCmdShowToday = 32806,      // Home
    kCmdGoToDate = 32807,       // Ctrl+G
    kCmdAbout = 57664,
    kCmdHelp = 57670,
};

}  // namespace veltrin
