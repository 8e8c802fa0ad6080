// The linear layout: one row of day cells under month titles and the weekday
// names, with each month's coloured band and large name behind its days.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

#include "calendar/cal_day.h"
#include "calendar/cal_obj.h"

namespace veltrin {

class DayPhotoStore;
struct Settings;

// Month name and year above the row. Its anchor is (rect.right, rect.bottom): the
// text starts there (left) or ends there (right), on that baseline.
class LinTitle : public CalObj {
public:
    void Draw(DrawContext& dc) override;

    QString text;
    HAlign align = HAlign::Left;
};

// A month's band from its first cell in the row to the month's end, with its name
// repeated evenly over the whole month.
class LinFancy : public CalObj {
public:
    void Draw(DrawContext& dc) override;

    QString text;
    const CalDay* firstDay = nullptr;  // the month's first cell in the row
};

class DailyCalendar : public Calendar {
public:
    // The layout reads the calendar position from the settings at every rebuild, and
    // its cells take their thumbnails from the store.
    DailyCalendar(DayPhotoStore& store, const Settings& settings);

    // Lays out days from the calendar position until the row fills the area, the
    // 118-pixel strip centred in the client's height.
    void Rebuild(const Rect& client, const Rect& area);
    // Paints the whole layout, with copies of the 460 x 21 weekday strip, into a
    // surface already filled with the window's background.
    void Render(const QImage& weekdayStrip, DrawContext& dc);

    int firstColumn = 0;
    std::vector<CalDay> days;
    std::vector<LinTitle> titles;
    std::vector<LinFancy> bands;

private:
    DayPhotoStore& store_;
    const Settings& settings_;
};

}  // namespace veltrin
