/*
 * Paints the monthly layout under a header row that stays in place while the months scroll. The
 * constructor hands a MonthlyScroll to the base class and keeps a typed reference to the same
 * object. Each paint brings the buffer up to date, copies the visible part of it below the header,
 * and then puts the header and the drop frame on top.
 */
#include "views/calendar_view.h"

#include <QPainter>

#include "calendar/cal_style.h"
#include "calendar/weekday_strip.h"
#include "res/commands.h"

namespace veltrin {
namespace {

constexpr int kHeader = MonthlyScroll::kHeaderHeight;

}  // namespace

// The cast holds because the base is built first, with a MonthlyScroll. The six commands stand in
// the order of ScrollStep: week, month and year, each back then forward.
CCalendarView::CCalendarView(const ViewContext& context, QWidget* parent)
    : CXView(context, std::make_unique<MonthlyScroll>(context.position, context.store, context.style),
             {kCmdWeekBack, kCmdWeekForward, kCmdMonthBack, kCmdMonthForward, kCmdYearBack, kCmdYearForward}, parent),
      weekdayHeader(MakeWeekdayStrip(context.style, kWindowBackground, devicePixelRatioF())),
      monthly_(static_cast<MonthlyScroll&>(Scroll())) {
    monthly_.SetPixelRatio(devicePixelRatioF());
}

void CCalendarView::PixelRatioChanged(double ratio) {
    weekdayHeader = MakeWeekdayStrip(Context().style, kWindowBackground, ratio);
}

void CCalendarView::ShowAt(const Rect& client, int offset) {
    Guarded([&] { monthly_.ShowAt(client, offset); });
}

void CCalendarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    PaintGuarded(painter, [&] {
        // The ratio is settled before the refresh: a new one replaces the image, which must be
        // drawn again before it is copied.
        SyncPixelRatio();
        monthly_.RefreshBuffer();
        const QColor background = QColor::fromRgb(kWindowBackground.Argb());
        const Rect& client = monthly_.clientRect;
        // The widget can differ from the client area, as when Resize answers OtherView and keeps
        // the old size; the rest then needs the background.
        if (rect() != QRect(0, 0, client.Width(), client.Height())) painter.fillRect(rect(), background);
        CopyBuffer(painter, QRect(0, kHeader, client.Width(), client.Height() - kHeader),
                   QPoint(0, monthly_.scrollOffset));

        // The header row: the weekday names over the column, the line beneath them.
        const Rect& column = monthly_.calendar.rect;
        painter.fillRect(QRect(0, 0, column.left, kHeader), background);
        painter.drawImage(column.left, 0, weekdayHeader);
        painter.fillRect(QRect(column.right, 0, client.right - column.right, kHeader), background);
        const Pen line = Context().style.pens[2].handle.value_or(Pen{Rgb(126, 114, 98)});
        // Drawn after the weekday strip, in the header's bottom row, so that the strip cannot
        // cover it.
        painter.fillRect(QRect(0, kHeader - 1, monthly_.bufferRect.right, 1), QColor::fromRgb(line.color.Argb()));

        DrawDropFrame(painter);
    });
}

}  // namespace veltrin
