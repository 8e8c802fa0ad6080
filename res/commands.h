// The keys of the views' scroll steps; the frame's own keys belong to its actions.
#pragma once

#include <Qt>

#include "core/command_ids.h"

namespace veltrin {

struct Accelerator {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int command;
};

// Each view takes the keys of its own steps; only the visible view has the focus.
inline constexpr Accelerator kStepKeys[] = {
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

}  // namespace veltrin
