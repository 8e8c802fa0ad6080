/*
 * Draws the seven short weekday names into a new bitmap once, so that a view can copy the image
 * instead of setting the text at every paint.
 */
#include "calendar/weekday_strip.h"

#include <QString>

#include "calendar/cal_style.h"
#include "core/dates.h"
#include "platform/draw_context.h"

namespace veltrin {

QImage MakeWeekdayStrip(CalStyle& style, Color background, double ratio) {
    QImage strip = MakeBitmap(kWeekdayStripWidth, kWeekdayStripHeight, ratio);
    DrawContext dc(strip);
    dc.FillRect({0, 0, kWeekdayStripWidth, kWeekdayStripHeight}, background);
    dc.SetBkColor(background);
    style.fonts[1].Draw(dc);
    dc.SetTextAlign(HAlign::Left, VAlign::Bottom);
    const LocaleNames& names = Locale();
    for (int i = 0; i < 7; ++i) {
        // With firstDayOfWeek 1 the columns take names 1 to 6, then 0.
        const auto k = static_cast<std::size_t>((names.firstDayOfWeek + i) % 7);
        const QString name = QString::fromStdString(names.shortDayNames[k]).left(3);
        dc.TextOut(10 + 64 * i, 19, name);
    }
    return strip;
}

}  // namespace veltrin
