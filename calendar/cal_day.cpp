#include "calendar/cal_day.h"

#include <QDate>

#include "calendar/cal_style.h"
#include "photos/day_photo_store.h"

namespace veltrin {
namespace {

// The day number over a thumbnail: white, or the mark, over a black shadow one pixel
// down and right.
void DrawShadowedLabel(DrawContext& dc, int x, int y, const QString& label, Color ink) {
    const BkMode oldMode = dc.SetBkMode(BkMode::Transparent);
    const Color oldColor = dc.SetTextColor(kBlack);
    dc.TextOut(x + 1, y + 1, label);
    dc.SetTextColor(ink);
    dc.TextOut(x, y, label);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
}

// The thumbnail fills the inside of the 51-pixel inner rectangle: its last row
// and column stay hidden.
constexpr int kShownThumbnail = 49;

// A staircase of whole pixels, as everything of the calendar is drawn: its rows narrow
// from the thumbnail's top edge down to its right edge, each with a black pixel in front.
void DrawDateMark(DrawContext& dc, const Rect& inner) {
    const int right = inner.left + 1 + kShownThumbnail;
    const int top = inner.top + 1;
    for (int row = 0; row < kDateMarkSize; ++row) {
        const int left = right - (kDateMarkSize - row);
        dc.FillRect({left - 1, top + row, left, top + row + 1}, kBlack);
        dc.FillRect({left, top + row, right, top + row + 1}, kDateMarkColor);
    }
}

}  // namespace

void CalDay::Set(const Rect& square, int y, int m, int d) {
    label = QString::number(d);
    year = y;
    month = m;
    day = d;
    mark.reset();
    rect = {square.left, square.top, square.right + 1, square.bottom + 1};
}

void CalDay::Draw(DrawContext& dc) {
    const Rect inner = rect.Shrunk(7);
    const int x = inner.left + 4;
    const int y = inner.top + 2;
    dc.SetTextAlign(HAlign::Left, VAlign::Top);
    dc.FrameRect(rect, kBlack);
    const DayPhotos* photos = store ? store->NextDrawnDay(year, month, day) : nullptr;
    if (photos) {
        dc.Rectangle(inner);
        dc.BitBlt(inner.left + 1, inner.top + 1, kShownThumbnail, kShownThumbnail, photos->thumbnail, 0, 0);
        if (store->DatesDisagree(photos->photos.front())) DrawDateMark(dc, inner);
        DrawShadowedLabel(dc, x, y, label, mark.value_or(kWhite));
    } else if (mark) {
        const Color oldColor = dc.SetTextColor(*mark);
        dc.TextOut(x, y, label);
        dc.SetTextColor(oldColor);
    } else {
        dc.TextOut(x, y, label);
    }
}

CalObj* CalDay::HitTest(Point p) {
    return rect.Contains(p) ? this : nullptr;
}

CalendarDay Today() {
    const QDate now = QDate::currentDate();
    return {now.year(), now.month(), now.day()};
}

}  // namespace veltrin
