#include "views/linear_view.h"

#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include "calendar/weekday_strip.h"
#include "res/commands.h"

namespace veltrin {

CLinearView::CLinearView(const ViewContext& context, QWidget* parent)
    : CXView(context, std::make_unique<LinearScroll>(context.settings, context.store, context.style), parent),
      linear_(static_cast<LinearScroll&>(Scroll())) {
    weekdayStrip = MakeWeekdayStrip(context.style, kWindowBackground);
    linear_.calendar.weekdayStrip = &weekdayStrip;
}

CalDay* CLinearView::DayAt(Point p) { return linear_.DayAt(p); }

void CLinearView::InvalidateBuffer() { linear_.bufferValid = false; }

void CLinearView::InvalidateDay(const Rect& layout) {
    const Rect r = linear_.ToWindow(layout);
    update(r.left, r.top, r.Width(), r.Height());
}

const CalDay* CLinearView::FirstVisibleDay() const { return linear_.FirstVisibleDay(); }

void CLinearView::ShowAt(const Rect& client) {
    Guarded([&] { linear_.ShowAt(client); });
}

bool CLinearView::OnCommand(int command) {
    void (LinearScroll::*step)() = nullptr;
    switch (command) {
        case kCmdDayBack: step = &LinearScroll::DayBack; break;
        case kCmdDayForward: step = &LinearScroll::DayForward; break;
        case kCmdLinearWeekBack: step = &LinearScroll::WeekBack; break;
        case kCmdLinearWeekForward: step = &LinearScroll::WeekForward; break;
        case kCmdLinearMonthBack: step = &LinearScroll::MonthBack; break;
        case kCmdLinearMonthForward: step = &LinearScroll::MonthForward; break;
        default: return false;
    }
    Guarded([&] {
        (linear_.*step)();
        Scrolled();
    });
    return true;
}

void CLinearView::resizeEvent(QResizeEvent* event) {
    Guarded([&] { OnSizeChange(linear_.Resize(event->size().width(), event->size().height()), event->size()); });
}

void CLinearView::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int delta = WheelDelta(*event);
    if (delta == 0) return;  // the end of a touchpad gesture, no turn
    Guarded([&] {
        linear_.Wheel(delta, event->modifiers().testFlag(Qt::ShiftModifier),
                      event->modifiers().testFlag(Qt::ControlModifier));
        Scrolled();
    });
}

void CLinearView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    PaintGuarded(painter, [&] {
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
