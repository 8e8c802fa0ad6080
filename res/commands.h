// Command numbers of the window, the keys that send them and the options menu.
#pragma once

#include <Qt>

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
    kCmdAbout = 57664,
    kCmdHelp = 57670,
};

struct Accelerator {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int command;
};

// The window's keys. They reach the visible view first, then the frame.
inline constexpr Accelerator kAccelerators[] = {
    {Qt::Key_Return, Qt::AltModifier, kCmdAbout},
    {Qt::Key_Enter, Qt::AltModifier, kCmdAbout},
    {Qt::Key_F1, Qt::NoModifier, kCmdHelpKey},
    {Qt::Key_Z, Qt::ControlModifier, kCmdUndoLastDrop},
    {Qt::Key_Up, Qt::NoModifier, kCmdWeekBack},
    {Qt::Key_Down, Qt::NoModifier, kCmdWeekForward},
    {Qt::Key_Up, Qt::ControlModifier, kCmdMonthBack},
    {Qt::Key_Down, Qt::ControlModifier, kCmdMonthForward},
    {Qt::Key_Up, Qt::ShiftModifier, kCmdYearBack},
    {Qt::Key_Down, Qt::ShiftModifier, kCmdYearForward},
    {Qt::Key_Left, Qt::NoModifier, kCmdDayBack},
    {Qt::Key_Right, Qt::NoModifier, kCmdDayForward},
    {Qt::Key_Left, Qt::ControlModifier, kCmdLinearWeekBack},
    {Qt::Key_Right, Qt::ControlModifier, kCmdLinearWeekForward},
    {Qt::Key_Left, Qt::ShiftModifier, kCmdLinearMonthBack},
    {Qt::Key_Right, Qt::ShiftModifier, kCmdLinearMonthForward},
};

// One entry of the options menu; command 0 is a separator.
struct MenuItem {
    int command;
    const char* text;
};

// The right-click options menu, "Info".
inline constexpr MenuItem kOptionsMenu[] = {
    {kCmdHelp, "&Help"},
    {kCmdAbout, "&About"},
    {kCmdShowFolder, "Show photos from a folder..."},
    {kCmdUndoLastDrop, "Undo last drop"},
    {0, nullptr},
    {kCmdUpdateDateTime, "update DATETIME"},
    {kCmdUpdateDateTimeOriginal, "update DATETIME_ORIGINAL"},
    {kCmdInsertDateTimeOriginal, " -> insert DATETIME_ORIGINAL"},
    {kCmdUpdateDateTimeDigitized, "update DATETIME_DIGITIZED"},
    {kCmdUpdateFileTimestamp, "update file's TIMESTAMP"},
    {0, nullptr},
    {kCmdRetainTime, "Use existing Exif time (hh:mm:ss)"},
    {kCmdNoonForUnknownTime, "Write 12:00:00 for an unknown time"},
    {0, nullptr},
    {kCmdOnTop, "Always on &top"},
    {kCmdBackup, "Create &backup"},
};

}  // namespace veltrin
