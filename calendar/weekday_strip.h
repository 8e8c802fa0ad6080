// The 460 x 21 image of the weekday names that both layouts show above their cells.
#pragma once

#include <QImage>

#include "calendar/monthly_calendar.h"
#include "platform/draw_types.h"

namespace veltrin {

class CalStyle;

constexpr int kWeekdayStripWidth = MonthlyCalendar::kColumnWidth;
constexpr int kWeekdayStripHeight = 21;

// The locale's abbreviated day names from its first day of the week, cut to three
// letters, one per 64-pixel column in font 1 on the window's background colour.
// Made at the screen's pixel ratio, drawn in logical pixels.
QImage MakeWeekdayStrip(CalStyle& style, Color background = kWhite, double ratio = 1.0);

}  // namespace veltrin
