// The monthly layout: a column of month blocks, 460 pixels wide and centred, each a
// title band over a grid of 64-pixel day cells with a coloured band and the month's
// name in large letters.
#pragma once

#include <QString>

#include <array>
#include <deque>

#include "calendar/cal_day.h"
#include "calendar/cal_obj.h"

namespace veltrin {

class CalStyle;
class DayPhotoStore;
struct CalendarPosition;

// Month name and year, on the title band above the month's first day.
class CalTitle : public CalObj {
public:
    CalStyle* style = nullptr;
    // Moves its left edge once so that a title too wide for its band ends at the
    // column's inner right edge.
    void Draw(DrawContext& dc) override;

    QString text;
};

// The month's coloured band behind its days and its name in large letters.
class CalFancy : public CalObj {
public:
    void Draw(DrawContext& dc) override;

    CalStyle* style = nullptr;
    QString text;
    int colorIndex = 0;  // month mod 2, into MonthColors
    Rect firstCell;      // as the first and last day cells store them
    Rect lastCell;
};

// One month: its rect is the grid without the title band. Its child list points
// at its own members, so a block never moves or is copied once built.
class CalMonth : public CalObj {
public:
    CalMonth() = default;
    CalMonth(const CalMonth&) = delete;
    CalMonth& operator=(const CalMonth&) = delete;

    int year = 0;
    int month = 0;
    int length = 0;
    CalTitle title;
    CalFancy fancy;
    std::array<CalDay, 31> cells;  // the first `length` are in use
};

class MonthlyCalendar : public Calendar {
public:
    // The column of months, centred in the view; the narrowest a view can be.
    static constexpr int kColumnWidth = 460;

    // The layout reads the calendar position at every rebuild, its
    // cells take their thumbnails from the store, and it draws in the style.
    MonthlyCalendar(DayPhotoStore& store, const CalendarPosition& position, CalStyle& style);

    // Lays out months from the calendar position until the column fills the area or
    // December 3000 ends it, marking today's cell.
    void Rebuild(const Rect& client, const Rect& area) override;
    // Builds one block in place at the top of r and leaves r's bottom at its bottom.
    void BuildMonth(CalMonth& block, int year, int month, Rect& r);
    void Draw(DrawContext& dc) override;

    // The first block's bottom edge, title band included; 0 with no block.
    int FirstMonthHeight() const;
    // The monthly view's week step: the first cell's stored height, 65; 0 with no block.
    // Rows lie 64 apart and each cell is stored one pixel taller so that neighbours
    // share their border line; the step is the stored height, as it always was, so a
    // run of week steps drifts one pixel a row against the grid. The scrolls' worked
    // positions and the saved offsets rely on it.
    int WeekHeight() const;

    // A deque keeps built blocks where they are however many are appended.
    std::deque<CalMonth> months;

private:
    DayPhotoStore& store_;
    const CalendarPosition& position_;
    CalStyle& style_;
    CalendarDay today_;  // as the last rebuild found it
};

}  // namespace veltrin
