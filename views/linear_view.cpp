/*
 * Paints the row of days and connects the view's commands to a LinearScroll, which owns the layout
 * and the offset. The base class holds the scroll; linear_ is a typed reference to that same
 * object.
 */
#include "views/linear_view.h"

#include <QPainter>

#include "calendar/weekday_strip.h"
#include "res/commands.h"

namespace veltrin {

CLinearView::CLinearView(const ViewContext& context, QWidget* parent)
    : CXView(context, std::make_unique<LinearScroll>(context.position, context.store, context.style),
             {kCmdDayBack, kCmdDayForward, kCmdLinearWeekBack, kCmdLinearWeekForward, kCmdLinearMonthBack,
              kCmdLinearMonthForward},
             parent),
      weekdayStrip(MakeWeekdayStrip(context.style, kWindowBackground, devicePixelRatioF())),
      linear_(static_cast<LinearScroll&>(Scroll())) {
    // The layout keeps the address of the strip, so PixelRatioChanged assigns a new image to the
    // same member instead of replacing the object.
    linear_.calendar.weekdayStrip = &weekdayStrip;
    linear_.SetPixelRatio(devicePixelRatioF());
}

void CLinearView::PixelRatioChanged(double ratio) {
    weekdayStrip = MakeWeekdayStrip(Context().style, kWindowBackground, ratio);
}

void CLinearView::ShowAt(const Rect& client) {
    Guarded([&] { linear_.ShowAt(client); });
}

void CLinearView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    PaintGuarded(painter, [&] {
        // The ratio comes first, so that the buffer is refreshed with a strip of the matching
        // resolution; scrollOffset is read only after the refresh.
        SyncPixelRatio();
        linear_.RefreshBuffer();
        const Rect& client = linear_.clientRect;
        if (rect() != QRect(0, 0, client.Width(), client.Height())) {
            painter.fillRect(rect(), QColor::fromRgb(kWindowBackground.Argb()));
        }
        CopyBuffer(painter, QRect(0, 0, client.Width(), client.Height()), QPoint(linear_.scrollOffset, 0));
        DrawDropFrame(painter);
    });
}

}  // namespace veltrin
