/*
 * Stacks month blocks down a centred column and paints them. Rebuild starts at the calendar
 * position and hands BuildMonth a running rectangle, whose bottom after one block becomes the top
 * of the next. The child lists hold pens, fonts and the text colour ahead of the titles and cells,
 * so the order of the push_back calls matters. Draw works from the rectangles the last Rebuild
 * left, so a changed position or area needs a Rebuild first.
 */
#include "calendar/monthly_calendar.h"

#include "calendar/cal_style.h"
#include "core/dates.h"
#include "calendar/calendar_position.h"
#include "photos/day_photo_store.h"

namespace veltrin {
namespace {

constexpr int kGridInset = 6;
constexpr int kTitleBand = 21;
constexpr int kCell = kCellPitch;
constexpr int kTitleInset = 4;

}  // namespace

void CalTitle::Draw(DrawContext& dc) {
    style->fonts[0].Draw(dc);
    const int width = dc.TextWidth(text);
    // A 100-pixel title in a 60-pixel band that ends at 454 starts at 354. The band is then
    // exactly as wide as the text, so later draws leave it alone.
    if (width > rect.Width()) rect.left = rect.right - width;
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextAlign(HAlign::Left, VAlign::Baseline);
    dc.TextOut(rect.left, rect.bottom - 1, text);
}

void CalFancy::Draw(DrawContext& dc) {
    const Color fill = MonthColors[static_cast<std::size_t>(colorIndex)];
    // A fill's ink lies two entries after it: March has index 1 and takes colours 1 and 3.
    const Color ink = MonthColors[static_cast<std::size_t>(colorIndex + 2)];
    // Three pieces, because the month's outline is stepped: the first week from day 1 on, the full
    // weeks between, and the last week up to the last day.
    dc.FillRect({firstCell.left, firstCell.top, rect.right, firstCell.bottom}, fill);
    dc.FillRect({rect.left, firstCell.bottom, rect.right, lastCell.top}, fill);
    dc.FillRect({rect.left, lastCell.top, lastCell.right, lastCell.bottom}, fill);

    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextAlign(HAlign::Left, VAlign::Baseline);
    style->fonts[3].Draw(dc);
    const int oldExtra = dc.SetTextCharacterExtra(style->monthNameSpacing);
    dc.SetTextColor(ink);
    dc.TextOut(rect.left, rect.top - 3, text);

    // Over the empty cells before day 1 the name shows in the light fill colour.
    dc.SetClip({rect.left, firstCell.top, firstCell.left, firstCell.bottom});
    dc.SetTextColor(fill);
    // The same text at the same point as before, so the letters match where the clip cuts them.
    dc.TextOut(rect.left, rect.top - 3, text);
    dc.RemoveClip();
    dc.SetTextCharacterExtra(oldExtra);
}

MonthlyCalendar::MonthlyCalendar(DayPhotoStore& store, const CalendarPosition& position, CalStyle& style)
    : store_(store), position_(position), style_(style) {}

void MonthlyCalendar::Rebuild(const Rect& client, const Rect& newArea) {
    children.clear();
    // The child list points into these blocks, so both are emptied together.
    months.clear();
    area = newArea;
    int y = position_.year;
    int m = position_.month;
    const int w = client.Width();
    const int left = w > kColumnWidth ? (w - kColumnWidth) / 2 : 0;
    rect = {left, 0, left + kColumnWidth, area.bottom};
    Rect r{left + kGridInset, 0, left + kColumnWidth - kGridInset, area.bottom};

    // Set again only if this layout reaches the last month; a value from an earlier layout must
    // not linger.
    lastDayEnd.reset();
    today_ = Today();
    // Only a block's top is tested, so the last one may reach past the area.
    for (int i = 0; r.top < area.bottom - area.top; ++i) {
        CalMonth& block = months.emplace_back();
        BuildMonth(block, y, m, r);
        r.top = r.bottom;
        // Counting on past December keeps the parity of the month, as 12 is even: from November, i
        // = 2 gives 13, odd like January.
        children.push_back((position_.month + i) % 2 != 0 ? &style_.pens[1] : &style_.pens[0]);
        children.push_back(&block);
        // December 3000 is the last month: the column ends with it.
        if (m == 12 && y == kLastYear) {
            lastDayEnd = block.rect.bottom;
            rect.bottom = block.rect.bottom;
            break;
        }
        if (m != 12) {
            m += 1;
        } else {
            y += 1;
            m = 1;
        }
    }
}

void MonthlyCalendar::BuildMonth(CalMonth& block, int y, int m, Rect& r) {
    CalStyle& style = style_;
    block.children.clear();
    block.year = y;
    block.month = m;
    block.length = DaysInMonth(y, m);
    // Kept for the title, since r.top now moves down to the grid.
    const int bandTop = r.top;
    r.top += kTitleBand;
    block.children.push_back(&block.fancy);
    block.children.push_back(&style.textColor);
    block.children.push_back(&block.title);
    block.children.push_back(&style.fonts[2]);

    const int column = WeekdayColumn(y, m, 1);
    for (int d = 1; d <= block.length; ++d) {
        // Cells are counted from the first column of day 1's week: with day 1 in column 3, day 5
        // has k = 7 and opens the second row.
        const int k = column + d - 1;
        const int left = r.left + (k % 7) * kCell;
        const int top = r.top + (k / 7) * kCell;
        CalDay& cell = block.cells[static_cast<std::size_t>(d - 1)];
        cell.Set({left, top, left + kCell, top + kCell}, y, m, d);
        cell.store = &store_;
        if (CalendarDay{y, m, d} == today_) cell.mark = style.todayColor;
        block.children.push_back(&cell);
    }
    const CalDay& first = block.cells.front();
    const CalDay& last = block.cells[static_cast<std::size_t>(block.length - 1)];
    r.bottom = last.rect.bottom;

    block.title.style = &style_;
    block.fancy.style = &style_;
    block.title.text = MonthTitle(y, m);
    block.title.rect = {first.rect.left + kTitleInset, bandTop, r.right, bandTop + kTitleBand};
    block.fancy.text = MonthName(m);
    // Starts at the second row, so the large name, drawn 3 pixels above this top, stands in the
    // first.
    block.fancy.rect = {r.left, r.top + kCell, r.right, r.bottom};
    block.fancy.colorIndex = m % 2;
    block.fancy.firstCell = first.rect;
    block.fancy.lastCell = last.rect;
    block.rect = {r.left, r.top, r.right, r.bottom};
}

void MonthlyCalendar::Draw(DrawContext& dc) {
    if (!months.empty()) store_.SeekMonth(months.front().year, months.front().month);
    CalObj::Draw(dc);
    dc.SelectPen(*style_.pens[3].handle);
    dc.Line({rect.left, 0}, {rect.left, rect.bottom});
    dc.Line({rect.right, 0}, {rect.right, rect.bottom});
    // Past the last month the surface keeps the window's background.
    dc.FillRect({0, 0, rect.left, rect.bottom}, kMarginGrey);
    // One pixel further right, or the margin would cover the line just drawn at rect.right.
    dc.FillRect({rect.right + 1, 0, area.right, rect.bottom}, kMarginGrey);
}

int MonthlyCalendar::FirstMonthHeight() const {
    // The first block starts at 0, so its bottom edge is also its height.
    return months.empty() ? 0 : months.front().rect.bottom;
}

int MonthlyCalendar::WeekHeight() const {
    return months.empty() ? 0 : months.front().cells.front().rect.Height();
}

}  // namespace veltrin
