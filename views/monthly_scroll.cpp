#include "views/monthly_scroll.h"

#include "core/dates.h"
#include "core/settings.h"

namespace veltrin {

MonthlyScroll::MonthlyScroll(Settings& settings, DayPhotoStore& store, CalStyle& style)
    : CalendarScroll(settings), calendar(store, settings, style) {}

void MonthlyScroll::CreateBuffer() {
    CalendarScroll::CreateBuffer({0, 0, clientRect.Width(), 2 * clientRect.Height()});
}

SizeChange MonthlyScroll::Resize(int cx, int cy) {
    if (cx == clientRect.Width() && cy == clientRect.Height()) return SizeChange::None;
    const bool painted = scrollLimit != 0;
    if (painted && cy < kMinHeight) return SizeChange::OtherView;
    clientRect = {0, 0, cx, cy};
    // Measured against the limit of the last paint, not yet of the new size.
    if (painted && scrollOffset > scrollLimit) StepPastLimit();
    CreateBuffer();
    Relayout();
    return SizeChange::Relaid;
}

void MonthlyScroll::ShowAt(const Rect& client, int offset) {
    clientRect = client;
    CreateBuffer();
    Relayout();
    scrollOffset = offset;
}

bool MonthlyScroll::StepPastLimit() {
    const int scrolledOut = calendar.FirstMonthHeight();
    if (StepMonthForward(settings_.year, settings_.month)) {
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
    if (StepMonthForward(settings_.year, settings_.month)) Relayout();
}

void MonthlyScroll::MonthBack() {
    if (StepMonthBack(settings_.year, settings_.month)) Relayout();
}

void MonthlyScroll::YearForward() {
    if (StepYearForward(settings_.year)) Relayout();
}

void MonthlyScroll::YearBack() {
    if (StepYearBack(settings_.year)) Relayout();
}

void MonthlyScroll::Wheel(int delta, bool shift, bool ctrl) {
    const bool forward = delta < 0;
    if (shift) {
        forward ? YearForward() : YearBack();
    } else if (ctrl) {
        forward ? MonthForward() : MonthBack();
    } else {
        forward ? WeekForward() : WeekBack();
    }
}

void MonthlyScroll::DragTo(int y) {
    scrollOffset += dragAnchor - y;
    dragAnchor = y;
    if (scrollOffset < 0) {
        bufferValid = false;  // the next paint moves the position back
    } else if (scrollOffset > scrollLimit && StepPastLimit()) {
        Relayout();
    }
}

void MonthlyScroll::ResolveNegativeOffset() {
    while (scrollOffset < 0) {
        if (!StepMonthBack(settings_.year, settings_.month)) {
            scrollOffset = 0;  // January 1970
            return;
        }
        Rebuild();
        const int height = calendar.FirstMonthHeight();
        if (height <= 0) {
            // No block fits a window without height: nothing to scroll back into.
            scrollOffset = 0;
            return;
        }
        scrollOffset += height;
    }
}

int MonthlyScroll::Limit() const { return bufferRect.Height() - clientRect.Height(); }

CalDay* MonthlyScroll::DayAt(Point window) {
    if (window.y < kHeaderHeight) return nullptr;
    return dynamic_cast<CalDay*>(calendar.HitTest({window.x, scrollOffset + window.y - kHeaderHeight}));
}

Rect MonthlyScroll::ToWindow(const Rect& layout) const {
    const int dy = kHeaderHeight - scrollOffset;
    return {layout.left, layout.top + dy, layout.right, layout.bottom + dy};
}

Rect MonthlyScroll::DropFrame(const CalDay& cell) const {
    Rect frame = ToWindow(cell.rect.Shrunk(1));
    if (frame.top < kHeaderHeight) frame.top = kHeaderHeight;
    return frame;
}

const CalDay* MonthlyScroll::FirstVisibleDay() const {
    for (const CalMonth& block : calendar.months) {
        if (block.rect.bottom <= scrollOffset) continue;
        for (int d = 0; d < block.length; ++d) {
            const CalDay& cell = block.cells[static_cast<std::size_t>(d)];
            if (cell.rect.top > scrollOffset - 9) return &cell;
        }
    }
    return nullptr;
}

}  // namespace veltrin
