#include "views/calendar_scroll.h"

#include "calendar/cal_obj.h"
#include "core/settings.h"
#include "platform/draw_context.h"

namespace veltrin {

CalendarScroll::CalendarScroll(Settings& settings) : scrollOffset(settings.offset), settings_(settings) {}

bool CalendarScroll::RefreshBuffer() {
    if (bufferValid) return false;
    if (!buffer.isNull()) buffer.fill(QColor::fromRgb(kWindowBackground.Argb()));
    ResolveNegativeOffset();
    scrollLimit = Limit();
    bufferValid = true;
    if (!buffer.isNull()) {
        DrawContext dc(buffer);
        Layout().Draw(dc);
    }
    ++layoutDraws;
    return true;
}

void CalendarScroll::CreateBuffer(const Rect& rect) {
    bufferRect = rect;
    buffer = rect.IsEmpty() ? QImage() : MakeBitmap(rect.Width(), rect.Height());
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
