// One day cell: a framed square with the day number, or the thumbnail of the day's
// current photo with the number over it, and the mark where that photo's date fields
// disagree.
#pragma once

#include <QString>

#include <optional>

#include "calendar/cal_obj.h"
#include "core/dates.h"

namespace veltrin {

class DayPhotoStore;

struct CalDay : public CalObj {
    // Places the cell on a 64-pixel square; it keeps the square one pixel larger to
    // the right and below, so neighbouring cells share their border line. The cell is
    // unmarked until the layout marks it.
    void Set(const Rect& square, int year, int month, int day);
    // Draws with the pen, font, text colour and brush the layout left in the context,
    // taking the thumbnail from the store's drawing pass (cells in date order).
    void Draw(DrawContext& dc) override;
    // The cell itself for a point inside its rect.
    CalObj* HitTest(Point p) override;

    QString label;
    // Today's cell draws its number in this colour, over a thumbnail too; any other
    // cell in the text colour the layout left in the context.
    std::optional<Color> mark;
    int year = 0;
    int month = 0;
    int day = 0;
    // Where the cell finds its photos while drawing; set by the layout that owns it.
    DayPhotoStore* store = nullptr;
};

// The user's local date now: the day a layout marks.
CalendarDay Today();

}  // namespace veltrin
