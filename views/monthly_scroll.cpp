/*
 * Scrolls a window down a column of month blocks that starts with the position's month. Week steps
 * change scrollOffset; past either end position_ moves by a month, and the offset is corrected by
 * the height of the block that left or joined the top. That height comes from the layout, so the
 * order of stepping, rebuilding and measuring matters. Layout coordinates start below the weekday
 * header, which DayAt and ToWindow take into account.
 */
#include "views/monthly_scroll.h"

#include <cstddef>
#include <iterator>

#include "core/dates.h"
#include "calendar/calendar_position.h"

namespace veltrin {

MonthlyScroll::MonthlyScroll(CalendarPosition& position, DayPhotoStore& store, CalStyle& style)
    : CalendarScroll(position), calendar(store, position, style) {}

Rect MonthlyScroll::BufferRectFor(const Rect& client) const {
    return {0, 0, client.Width(), 2 * client.Height()};
}

bool MonthlyScroll::StepPastLimit() {
    if (StopAtEnd()) return false;
    // Measured before the step, while the layout's first block is still the month that scrolls
    // out.
    const int scrolledOut = calendar.FirstMonthHeight();
    if (StepMonthForward(position_.year, position_.month)) {
        scrollOffset -= scrolledOut;
        return true;
    }
    scrollOffset = scrollLimit;
    return false;
}

void MonthlyScroll::WeekForward() {
    scrollOffset += calendar.WeekHeight();
    if (scrollOffset > scrollLimit && StepPastLimit()) Relayout();
}

void MonthlyScroll::WeekBack() {
    scrollOffset -= calendar.WeekHeight();
    if (scrollOffset < 0) Relayout();
}

void MonthlyScroll::MonthForward() {
    if (StepMonthForward(position_.year, position_.month)) Relayout();
}

void MonthlyScroll::MonthBack() {
    if (StepMonthBack(position_.year, position_.month)) Relayout();
}

void MonthlyScroll::YearForward() {
    if (StepYearForward(position_.year)) Relayout();
}

void MonthlyScroll::YearBack() {
    if (StepYearBack(position_.year)) Relayout();
}

void MonthlyScroll::Step(ScrollStep step) {
    switch (step) {
    case ScrollStep::SmallBack: return WeekBack();
    case ScrollStep::SmallForward: return WeekForward();
    case ScrollStep::MediumBack: return MonthBack();
    case ScrollStep::MediumForward: return MonthForward();
    case ScrollStep::LargeBack: return YearBack();
    case ScrollStep::LargeForward: return YearForward();
    }
}

void MonthlyScroll::ResolveNegativeOffset() {
    while (scrollOffset < 0) {
        if (!StepMonthBack(position_.year, position_.month)) {
            scrollOffset = 0;  // January 1970
            return;
        }
        // The earlier month's height is known only once it has been laid out. With an offset of
        // -30 and a new first block of 250 pixels, the window ends up at 220, over the same rows
        // as before.
        Rebuild();
        const int height = calendar.FirstMonthHeight();
        // Adding nothing would leave the offset negative, and the loop would step back month by
        // month to January 1970.
        if (height <= 0) {
            // No block fits a window without height: nothing to scroll back into.
            scrollOffset = 0;
            return;
        }
        scrollOffset += height;
    }
}

int MonthlyScroll::Limit() const { return bufferRect.Height() - clientRect.Height(); }

int MonthlyScroll::Extent() const { return clientRect.Height() - kHeaderHeight; }

void MonthlyScroll::ShowDay(const CalendarDay& day) {
    position_.year = day.year;
    position_.month = day.month;
    // Every month has a first, so later month steps from here cannot name a day such as 31 April.
    position_.day = 1;
    scrollOffset = 0;
    Relayout();
    if (calendar.months.empty()) return;
    // The month's title stays in view when the day's row fits below it.
    const Rect& cell = calendar.months.front().cells[static_cast<std::size_t>(day.day - 1)].rect;
    // In a client 300 pixels high, 279 remain below the header: a row ending at 279 leaves the
    // title at the top, one ending at 280 is itself scrolled to the top.
    if (cell.bottom > Extent()) scrollOffset = cell.top;
}

CalDay* MonthlyScroll::DayAt(Point window) {
    if (window.y < kHeaderHeight) return nullptr;
    // At offset 0, window row 21 is layout row 0; ToWindow does the reverse.
    return dynamic_cast<CalDay*>(calendar.HitTest({window.x, scrollOffset + window.y - kHeaderHeight}));
}

Rect MonthlyScroll::ToWindow(const Rect& layout) const {
    const int dy = kHeaderHeight - scrollOffset;
    return {layout.left, layout.top + dy, layout.right, layout.bottom + dy};
}

Rect MonthlyScroll::DropFrame(const CalDay& cell) const {
    Rect frame = ToWindow(cell.rect.Shrunk(1));
    // A cell partly scrolled under the weekday names has its frame cut at the header's lower edge,
    // so the frame is not drawn over the names.
    if (frame.top < kHeaderHeight) frame.top = kHeaderHeight;
    return frame;
}

const CalDay* MonthlyScroll::FirstVisibleDay() const {
    for (const CalMonth& block : calendar.months) {
        // Skips months wholly above the window. If the remaining rows of a month start too high as
        // well, the search goes on into the next block.
        if (block.rect.bottom <= scrollOffset) continue;
        for (int d = 0; d < block.length; ++d) {
            const CalDay& cell = block.cells[static_cast<std::size_t>(d)];
            // At offset 100 a row starting at 92 is accepted, one at 91 is not.
            if (cell.rect.top > scrollOffset - 9) return &cell;
        }
    }
    return nullptr;
}

}  // namespace veltrin
