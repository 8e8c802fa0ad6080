// The monthly view's scrolling: a window over a column of months twice the window's
// height, below a fixed 21-pixel header of weekday names. Leaving the image moves the
// calendar position by a month, so the column is endless from 1970 to 3000.
#pragma once

#include "calendar/monthly_calendar.h"
#include "calendar/weekday_strip.h"
#include "views/calendar_scroll.h"

namespace veltrin {

class CalStyle;
class DayPhotoStore;

class MonthlyScroll : public CalendarScroll {
public:
    // Window rows above the calendar area, where the weekday names are.
    static constexpr int kHeaderHeight = kWeekdayStripHeight;
    // A client height below this asks for the linear view (once the view has painted).
    static constexpr int kMinHeight = 236;

    MonthlyScroll(CalendarPosition& position, DayPhotoStore& store, CalStyle& style);

    // One week row; past the image a month forward, or back at the next paint.
    void WeekForward();
    void WeekBack();
    // The position by a month or a year; the offset stays.
    void MonthForward();
    void MonthBack();
    void YearForward();
    void YearBack();
    // Small, medium and large: a week row, a month, a year.
    void Step(ScrollStep step) override;
    // The day's month from its title, or the day's row at the top where the title
    // and the row do not both fit.
    void ShowDay(const CalendarDay& day) override;

    Qt::Orientation Axis() const override { return Qt::Vertical; }
    CalDay* DayAt(Point window) override;
    Rect ToWindow(const Rect& layout) const override;
    Rect DropFrame(const CalDay& cell) const override;
    // The first cell whose top lies at most 8 pixels above the calendar area.
    const CalDay* FirstVisibleDay() const override;

    MonthlyCalendar calendar;

protected:
    Calendar& Layout() override { return calendar; }
    bool AsksForOtherView(int cy) const override { return cy < kMinHeight; }
    // The client's width, twice its height.
    Rect BufferRectFor(const Rect& client) const override;
    void ResolveNegativeOffset() override;
    int Limit() const override;
    // The client's height below the header.
    int Extent() const override;
    // A month forward, less the block that scrolled out, or the offset that ends the
    // column at the window's bottom with December 3000.
    bool StepPastLimit() override;
};

}  // namespace veltrin
