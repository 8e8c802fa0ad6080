// The linear layout: one row of day cells under month titles and the weekday
// names, with each month's coloured band and large name behind its days.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

#include "calendar/cal_day.h"
#include "calendar/cal_obj.h"

namespace veltrin {

class CalStyle;
class DayPhotoStore;
struct CalendarPosition;

// Month name and year above the row. Its anchor is (rect.right, rect.bottom): the
// text starts there (left) or ends there (right), on that baseline.
class LinTitle : public CalObj {
public:
    void Draw(DrawContext& dc) override;

    QString text;
    HAlign align = HAlign::Left;
};

// A month's band from its first cell in the row to the month's end, with its name
// once in the middle of the whole month.
class LinFancy : public CalObj {
public:
    void Draw(DrawContext& dc) override;

    QString text;
    const CalDay* firstDay = nullptr;  // the month's first cell in the row
    CalStyle* style = nullptr;
};

class DailyCalendar : public Calendar {
public:
    // The height of the row of days with its titles: the lowest a view can be.
    static constexpr int kStripHeight = 118;

    // The layout reads the calendar position at every rebuild, its
    // cells take their thumbnails from the store, and it draws in the style.
    DailyCalendar(DayPhotoStore& store, const CalendarPosition& position, CalStyle& style);

    // Lays out days from the calendar position until the row fills the area or 31
    // December 3000 ends it, the 118-pixel strip centred in the client's height, and
    // marks today's cell.
    void Rebuild(const Rect& client, const Rect& area) override;
    // Paints the whole layout, with copies of the weekday strip when one is set.
    void Draw(DrawContext& dc) override;

    // The 460 x 21 image of the weekday names, owned by the view that shows the row.
    const QImage* weekdayStrip = nullptr;
    int firstColumn = 0;
    std::vector<CalDay> days;
    std::vector<LinTitle> titles;
    std::vector<LinFancy> bands;

private:
    // The month's name, right-aligned above its last cell in the row.
    void CloseRun(const CalDay& lastCell, int baseline);

    DayPhotoStore& store_;
    const CalendarPosition& position_;
    CalStyle& style_;
};

}  // namespace veltrin
