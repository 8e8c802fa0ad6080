// One day cell: a framed square with the day number, or the thumbnail of the day's
// current photo with the number over it.
#pragma once

#include <QString>

#include "calendar/cal_obj.h"

namespace veltrin {

class DayPhotoStore;

struct CalDay : public CalObj {
    // Places the cell on a 64-pixel square; it keeps the square one pixel larger to
    // the right and below, so neighbouring cells share their border line.
    void Set(const Rect& square, int year, int month, int day);
    // Draws with the pen, font, text colour and brush the layout left in the context,
    // taking the thumbnail from the store's drawing pass (cells in date order).
    void Draw(DrawContext& dc) override;
    // The cell itself for a point inside its rect.
    CalObj* HitTest(Point p) override;

    QString label;
    int year = 0;
    int month = 0;
    int day = 0;
    // Where the cell finds its photos while drawing; set by the layout that owns it.
    DayPhotoStore* store = nullptr;
};

}  // namespace veltrin
