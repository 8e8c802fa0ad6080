#include "views/linear_scroll.h"

#include <algorithm>

#include "calendar/cal_style.h"
#include "core/dates.h"
#include "core/settings.h"

namespace veltrin {
namespace {

constexpr int kWeekWidth = 7 * kCellPitch;

}  // namespace

LinearScroll::LinearScroll(Settings& settings, DayPhotoStore& store, CalStyle& style)
    : CalendarScroll(settings), calendar(store, settings, style) {}

void LinearScroll::CreateBuffer() {
    const int width = std::max(2 * clientRect.Width(), kMinBufferWidth);
    CalendarScroll::CreateBuffer({0, 0, width, clientRect.Height()});
}

SizeChange LinearScroll::Resize(int cx, int cy) {
    if (cx == clientRect.Width() && cy == clientRect.Height()) return SizeChange::None;
    const bool painted = scrollLimit != 0;
    if (painted && cy > kMaxHeight) return SizeChange::OtherView;
    clientRect = {0, 0, cx, cy};
    CreateBuffer();
    // Measured against the limit of the last paint, not yet of the new size.
    if (painted && scrollOffset > scrollLimit) {
        if (StepWeekForward(settings_.year, settings_.month, settings_.day)) {
            scrollOffset -= kWeekWidth;
        } else {
            scrollOffset = scrollLimit;
        }
    }
    Relayout();
    return SizeChange::Relaid;
}

void LinearScroll::ShowAt(const Rect& client) {
    clientRect = client;
    CreateBuffer();
    Relayout();
    scrollOffset = 0;
}

void LinearScroll::StepPastLimit() {
    if (StepWeekForward(settings_.year, settings_.month, settings_.day)) {
        scrollOffset -= kWeekWidth;
        Relayout();
    } else {
        scrollOffset = scrollLimit;
    }
}

void LinearScroll::DayForward() {
    scrollOffset += kCellPitch;
    if (scrollOffset > scrollLimit) StepPastLimit();
}

void LinearScroll::DayBack() {
    scrollOffset -= kCellPitch;
    if (scrollOffset < 0) Relayout();
}

void LinearScroll::WeekForward() {
    if (StepWeekForward(settings_.year, settings_.month, settings_.day)) Relayout();
}

void LinearScroll::WeekBack() {
    if (StepWeekBack(settings_.year, settings_.month, settings_.day)) Relayout();
}

void LinearScroll::MonthForward() {
    if (!StepMonthForward(settings_.year, settings_.month)) return;
    // 31 March a month on is 30 April, not a 31st of April that later week steps
    // would count from.
    ClampCalendarPosition(settings_.year, settings_.month, settings_.day);
    Relayout();
}

void LinearScroll::MonthBack() {
    if (!StepMonthBack(settings_.year, settings_.month)) return;
    ClampCalendarPosition(settings_.year, settings_.month, settings_.day);
    Relayout();
}

void LinearScroll::Wheel(int delta, bool shift, bool ctrl) {
    const bool forward = delta < 0;
    if (shift) {
        forward ? MonthForward() : MonthBack();
    } else if (ctrl) {
        forward ? WeekForward() : WeekBack();
    } else {
        forward ? DayForward() : DayBack();
    }
}

void LinearScroll::DragTo(int x) {
    scrollOffset += dragAnchor - x;
    dragAnchor = x;
    if (scrollOffset < 0) {
        bufferValid = false;  // the next paint moves the position back
    } else if (scrollOffset > scrollLimit) {
        StepPastLimit();
    }
}

void LinearScroll::ResolveNegativeOffset() {
    while (scrollOffset < 0) {
        if (!StepWeekBack(settings_.year, settings_.month, settings_.day)) {
            scrollOffset = 0;  // the first week of January 1970
            return;
        }
        Rebuild();
        scrollOffset += kWeekWidth;
    }
}

int LinearScroll::Limit() const { return bufferRect.Width() - clientRect.Width(); }

CalDay* LinearScroll::DayAt(Point window) {
    return dynamic_cast<CalDay*>(calendar.HitTest({window.x + scrollOffset, window.y}));
}

Rect LinearScroll::ToWindow(const Rect& layout) const {
    return {layout.left - scrollOffset, layout.top, layout.right - scrollOffset, layout.bottom};
}

Rect LinearScroll::DropFrame(const CalDay& cell) const { return ToWindow(cell.rect.Shrunk(1)); }

const CalDay* LinearScroll::FirstVisibleDay() const {
    for (const CalDay& cell : calendar.days) {
        if (cell.rect.left > scrollOffset - 11) return &cell;
    }
    return nullptr;
}

}  // namespace veltrin
