/*
 * Holds a drawn image of the layout and the offset at which the window looks into it. A new size
 * lays everything out afresh and marks the image stale; RefreshBuffer then brings the offset into
 * range, takes the scroll limit and draws. A drag within 0 and scrollLimit just moves the offset
 * and leaves the image valid. The derived view supplies the layout, the lengths along the axis and
 * the moves of the position.
 */
#include "views/calendar_scroll.h"

#include <algorithm>

#include "calendar/cal_obj.h"
#include "calendar/calendar_position.h"
#include "platform/draw_context.h"

namespace veltrin {

CalendarScroll::CalendarScroll(CalendarPosition& position) : scrollOffset(position.offset), position_(position) {}

SizeChange CalendarScroll::Resize(int cx, int cy) {
    if (cx == clientRect.Width() && cy == clientRect.Height()) return SizeChange::None;
    if (painted && AsksForOtherView(cy)) return SizeChange::OtherView;
    clientRect = {0, 0, cx, cy};
    // Measured against the limit of the last paint, not yet of the new size.
    if (painted && scrollOffset > scrollLimit) StepPastLimit();
    // The buffer comes first, because the layout is rebuilt from bufferRect.
    CreateBuffer();
    Relayout();
    return SizeChange::Relaid;
}

void CalendarScroll::ShowAt(const Rect& client, int offset) {
    clientRect = client;
    CreateBuffer();
    Relayout();
    // Not checked here; the next RefreshBuffer brings it into range.
    scrollOffset = offset;
}

bool CalendarScroll::SetPixelRatio(double ratio) {
    if (ratio == pixelRatio || ratio <= 0) return false;
    pixelRatio = ratio;
    // Before the first size there is no image, and CreateBuffer will pick up the kept ratio later.
    // The layout is in logical pixels and stays as it is.
    if (!buffer.isNull()) {
        CreateBuffer();
        bufferValid = false;
    }
    return true;
}

bool CalendarScroll::RefreshBuffer() {
    if (bufferValid) return false;
    if (!buffer.isNull()) buffer.fill(QColor::fromRgb(kWindowBackground.Argb()));
    ResolveNegativeOffset();
    // Beyond the limit the window would show the blank past the buffer's end; only
    // an offset from a hand-edited settings file or a very long move gets there.
    if (!bufferRect.IsEmpty()) scrollOffset = std::min(scrollOffset, Limit());
    // As the calendar starts with January 1970 at the window's near edge, it ends
    // with 31 December 3000 at the far one.
    if (const std::optional<int> end = Layout().lastDayEnd; end && *end - scrollOffset < Extent()) {
        // A last day ending at 500 with an extent of 600 gives -100, so the position has to move
        // back to fill the window.
        scrollOffset = *end - Extent();
        ResolveNegativeOffset();
    }
    // Asked for again, since resolving the offset may have moved the position.
    const std::optional<int> endLimit = EndLimit();
    scrollLimit = endLimit ? std::min(Limit(), *endLimit) : Limit();
    painted = true;
    bufferValid = true;
    if (!buffer.isNull()) {
        DrawContext dc(buffer);
        Layout().Draw(dc);
    }
    ++layoutDraws;
    return true;
}

int CalendarScroll::Wheel(int delta, bool shift, bool ctrl) {
    constexpr int kNotch = 120;
    if ((delta < 0) != (wheelRemainder < 0)) wheelRemainder = 0;
    wheelRemainder += delta;
    int steps = 0;
    // From 0, a delta of -300 makes two steps forward and leaves -60; another -60 then completes
    // the third.
    while (wheelRemainder <= -kNotch || wheelRemainder >= kNotch) {
        const bool forward = wheelRemainder < 0;
        wheelRemainder += forward ? kNotch : -kNotch;
        if (shift) {
            Step(forward ? ScrollStep::LargeForward : ScrollStep::LargeBack);
        } else if (ctrl) {
            Step(forward ? ScrollStep::MediumForward : ScrollStep::MediumBack);
        } else {
            Step(forward ? ScrollStep::SmallForward : ScrollStep::SmallBack);
        }
        ++steps;
    }
    return steps;
}

void CalendarScroll::DragTo(int coordinate) {
    // From 200 to 180 the offset grows by 20. The anchor follows the mouse, so that the next move
    // adds just its own distance.
    scrollOffset += dragAnchor - coordinate;
    dragAnchor = coordinate;
    if (scrollOffset < 0) {
        bufferValid = false;  // the next paint moves the position back
    } else if (scrollOffset > scrollLimit && StepPastLimit()) {
        Relayout();
    }
}

std::optional<int> CalendarScroll::EndLimit() {
    const std::optional<int> end = Layout().lastDayEnd;
    if (!end) return std::nullopt;
    return std::max(0, *end - Extent());
}

bool CalendarScroll::StopAtEnd() {
    const std::optional<int> end = EndLimit();
    // With the end at 900 and a limit of 800 the buffer does not reach the last day, and the
    // position can still move on.
    if (!end || *end > Limit()) return false;
    scrollOffset = *end;
    return true;
}

void CalendarScroll::CreateBuffer() {
    bufferRect = BufferRectFor(clientRect);
    buffer = bufferRect.IsEmpty() ? QImage() : MakeBitmap(bufferRect.Width(), bufferRect.Height(), pixelRatio);
}

void CalendarScroll::Rebuild() {
    Layout().Rebuild(clientRect, bufferRect);
    if (onRelayout) onRelayout();
}

void CalendarScroll::Relayout() {
    Rebuild();
    bufferValid = false;
}

}  // namespace veltrin
