// The linear view's scrolling: a window over a row of days at least twice the
// window's width. Leaving the image moves the calendar position by a week, so the
// row is endless from the first week of 1970 to 31 December 3000.
#pragma once

#include "calendar/daily_calendar.h"
#include "views/calendar_scroll.h"

namespace veltrin {

class CalStyle;
class DayPhotoStore;

class LinearScroll : public CalendarScroll {
public:
    // A client height above this asks for the monthly view (once the view has painted).
    static constexpr int kMaxHeight = 295;
    // The narrowest buffer.
    static constexpr int kMinBufferWidth = 896;

    LinearScroll(CalendarPosition& position, DayPhotoStore& store, CalStyle& style);

    // Shown by a view switch: the new client area, scrolled to the position's day.
    void ShowAt(const Rect& client) { CalendarScroll::ShowAt(client, 0); }

    // One day; past the image a week forward, or back at the next paint.
    void DayForward();
    void DayBack();
    // The position by a week, or by a month with the day kept within the month.
    void WeekForward();
    void WeekBack();
    void MonthForward();
    void MonthBack();
    // Small, medium and large: a day, a week, a month.
    void Step(ScrollStep step) override;
    // The day at the window's left edge, as at the start.
    void ShowDay(const CalendarDay& day) override;

    Qt::Orientation Axis() const override { return Qt::Horizontal; }
    CalDay* DayAt(Point window) override;
    Rect ToWindow(const Rect& layout) const override;
    Rect DropFrame(const CalDay& cell) const override;
    // The first cell whose left edge lies at most 10 pixels left of the window.
    const CalDay* FirstVisibleDay() const override;

    DailyCalendar calendar;

protected:
    Calendar& Layout() override { return calendar; }
    bool AsksForOtherView(int cy) const override { return cy > kMaxHeight; }
    // Twice the client's width, at least the narrowest buffer.
    Rect BufferRectFor(const Rect& client) const override;
    void ResolveNegativeOffset() override;
    int Limit() const override;
    // The client's width.
    int Extent() const override;
    // A week forward with the offset kept on the same days, or the offset that ends
    // the row at the window's right edge with 31 December 3000.
    bool StepPastLimit() override;
};

}  // namespace veltrin
