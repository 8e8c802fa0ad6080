/*
 * Scrolls a window along a row of days laid out from the calendar position. Day steps change
 * scrollOffset alone; when it leaves the range from 0 to scrollLimit, position_ moves by a week
 * and the offset by a week's width the other way, so the same days stay in view. Week and month
 * steps move position_ and keep the offset, which makes the days shift under the window.
 */
#include "views/linear_scroll.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "calendar/cal_style.h"
#include "core/dates.h"
#include "calendar/calendar_position.h"

namespace veltrin {
namespace {

constexpr int kWeekWidth = 7 * kCellPitch;

}  // namespace

LinearScroll::LinearScroll(CalendarPosition& position, DayPhotoStore& store, CalStyle& style)
    : CalendarScroll(position), calendar(store, position, style) {}

Rect LinearScroll::BufferRectFor(const Rect& client) const {
    // A client 300 pixels wide gets the 896-pixel minimum, which leaves 596 pixels to scroll; one
    // 600 wide gets 1200.
    return {0, 0, std::max(2 * client.Width(), kMinBufferWidth), client.Height()};
}

bool LinearScroll::StepPastLimit() {
    if (StopAtEnd()) return false;
    if (StepWeekForward(position_.year, position_.month, position_.day)) {
        scrollOffset -= kWeekWidth;
        return true;
    }
    // No later week exists: the offset is pinned to the end, and false tells the caller that the
    // position, and so the layout, has not changed.
    scrollOffset = scrollLimit;
    return false;
}

void LinearScroll::DayForward() {
    scrollOffset += kCellPitch;
    // StepPastLimit has already moved the position and the offset when it returns true, so only
    // the rebuild is left to do.
    if (scrollOffset > scrollLimit && StepPastLimit()) Relayout();
}

void LinearScroll::DayBack() {
    scrollOffset -= kCellPitch;
    if (scrollOffset < 0) Relayout();
}

void LinearScroll::WeekForward() {
    if (StepWeekForward(position_.year, position_.month, position_.day)) Relayout();
}

void LinearScroll::WeekBack() {
    if (StepWeekBack(position_.year, position_.month, position_.day)) Relayout();
}

void LinearScroll::MonthForward() {
    if (!StepMonthForward(position_.year, position_.month)) return;
    // 31 March a month on is 30 April, not a 31st of April that later week steps
    // would count from.
    ClampCalendarPosition(position_.year, position_.month, position_.day);
    Relayout();
}

void LinearScroll::MonthBack() {
    if (!StepMonthBack(position_.year, position_.month)) return;
    ClampCalendarPosition(position_.year, position_.month, position_.day);
    Relayout();
}

void LinearScroll::Step(ScrollStep step) {
    switch (step) {
    case ScrollStep::SmallBack: return DayBack();
    case ScrollStep::SmallForward: return DayForward();
    case ScrollStep::MediumBack: return WeekBack();
    case ScrollStep::MediumForward: return WeekForward();
    case ScrollStep::LargeBack: return MonthBack();
    case ScrollStep::LargeForward: return MonthForward();
    }
}

void LinearScroll::ResolveNegativeOffset() {
    // One day back from offset 0 gives -kCellPitch; a week earlier, the same place is at 6 *
    // kCellPitch. An offset more than a week below zero takes several rounds.
    while (scrollOffset < 0) {
        if (!StepWeekBack(position_.year, position_.month, position_.day)) {
            scrollOffset = 0;  // the first week of January 1970
            return;
        }
        Rebuild();
        scrollOffset += kWeekWidth;
    }
}

int LinearScroll::Limit() const { return bufferRect.Width() - clientRect.Width(); }

int LinearScroll::Extent() const { return clientRect.Width(); }

void LinearScroll::ShowDay(const CalendarDay& day) {
    position_.year = day.year;
    position_.month = day.month;
    position_.day = day.day;
    scrollOffset = 0;
    Relayout();
}

CalDay* LinearScroll::DayAt(Point window) {
    // The cast gives null when the hit is not a day, so callers must check the result.
    return dynamic_cast<CalDay*>(calendar.HitTest({window.x + scrollOffset, window.y}));
}

Rect LinearScroll::ToWindow(const Rect& layout) const {
    return {layout.left - scrollOffset, layout.top, layout.right - scrollOffset, layout.bottom};
}

Rect LinearScroll::DropFrame(const CalDay& cell) const { return ToWindow(cell.rect.Shrunk(1)); }

const CalDay* LinearScroll::FirstVisibleDay() const {
    for (const CalDay& cell : calendar.days) {
        // At offset 100 a cell starting at 90 still counts as the first visible one, a cell at 89
        // does not.
        if (cell.rect.left > scrollOffset - 11) return &cell;
    }
    return nullptr;
}

}  // namespace veltrin
