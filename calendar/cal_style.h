// The one set of pens, fonts, text colour and month colours that every layout,
// day cell and view draws with. Its fonts belong to the running Qt application:
// the application object makes the style after the application and drops it before.
#pragma once

#include <QString>

#include <array>

#include "calendar/cal_obj.h"

namespace veltrin {

// Indexed by the month's parity p (1 for January): fill at p, text at p + 2.
inline constexpr std::array<Color, 4> MonthColors = {
    Rgb(255, 220, 255),  // fill of an even month
    Rgb(255, 255, 189),  // fill of an odd month
    Rgb(255, 192, 240),  // text of an even month
    Rgb(235, 236, 168),  // text of an odd month
};

// Both layouts place day cells at this pitch; a cell stores one pixel more, so
// neighbours share their border line.
inline constexpr int kCellPitch = 64;

// The grey beside and around the calendar.
inline constexpr Color kMarginGrey = Rgb(225, 225, 225);

// The mark on the thumbnail of a photo whose date fields disagree: a triangle this many
// pixels along each side in the thumbnail's top right corner, away from the day's number,
// in a warning colour edged in black so that it shows on a bright photo as on a dark one.
inline constexpr Color kDateMarkColor = Rgb(255, 140, 0);
inline constexpr int kDateMarkSize = 12;

// The locale's full name of a month, 1 to 12.
QString MonthName(int month);

// "March 2007": a month title.
QString MonthTitle(int year, int month);

class CalStyle {
public:
    // Makes the pens and takes today's colour; the fonts wait for CreateFonts.
    CalStyle();
    CalStyle(const CalStyle&) = delete;
    CalStyle& operator=(const CalStyle&) = delete;

    // Makes the four fonts, fitting font 3 to the context's pixels, and sets
    // monthNameSpacing. Font 3 stays selected in the context.
    void CreateFonts(DrawContext& dc);

    // 0 month titles, 1 weekday strip, 2 day numbers, 3 large month names.
    std::array<GUIElement<Font>, 4> fonts;
    // 0 even-month cells, 1 odd-month cells, 2 weekday header line, 3 edge lines.
    std::array<GUIElement<Pen>, 4> pens;
    CalTextColor textColor{kBlack};
    // Today's number: the desktop palette's highlight colour at the style's making.
    Color todayColor = kBlack;
    // Extra letter spacing of the large month names.
    int monthNameSpacing = 0;
};

// Font 3: the heaviest weight of a sans face, at a character height.
Font LargeNameFont(int height);

// Fits a font made by LargeNameFont so that its ascent comes within one pixel of
// the target, halving the step from a character height of 64; stops, keeping the
// last height, when the step runs out. Leaves the fitted font selected and returns
// its height.
int FitLargeNameFont(DrawContext& dc, int targetAscent);

// Letter spacing for the large month names from the side bearings of the font and
// the width of the longest month name (0 when there is no name).
int MonthNameSpacing(SideBearings bearings, int longestNameWidth);

}  // namespace veltrin
