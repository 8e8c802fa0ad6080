#include "calendar/daily_calendar.h"

#include <algorithm>

#include "calendar/cal_style.h"
#include "calendar/weekday_strip.h"
#include "core/dates.h"
#include "calendar/calendar_position.h"
#include "photos/day_photo_store.h"

namespace veltrin {
namespace {

constexpr int kTitleBaseline = 21;
constexpr int kWeekdayTop = 21;
constexpr int kCellTop = 42;
constexpr int kCell = kCellPitch;
constexpr int kWeek = 7 * kCell;
constexpr int kTitleInset = 10;

// A month's cells in the row, from the first one, and how far its band reaches.
struct MonthRun {
    std::size_t firstCell;
    Rect band;
};

}  // namespace

void LinTitle::Draw(DrawContext& dc) {
    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextAlign(align, VAlign::Baseline);
    dc.TextOut(rect.right, rect.bottom, text);
}

void LinFancy::Draw(DrawContext& dc) {
    const std::size_t p = static_cast<std::size_t>(firstDay->month % 2);
    const Color fill = MonthColors[p];
    dc.FillRect(rect, fill);

    dc.SetBkMode(BkMode::Transparent);
    dc.SetTextAlign(HAlign::Left, VAlign::Baseline);
    style->fonts[3].Draw(dc);
    const int oldExtra = dc.SetTextCharacterExtra(-7);
    dc.SetTextColor(MonthColors[p + 2]);

    // Once, in the middle of the whole month from where its day 1 would lie: it keeps
    // its place among the days wherever the row starts, and stands well apart from the
    // next month's, where copies spread over a month ran into each other. A month the
    // row shows only in part may show its name in part, or not at all.
    const int monthLeft = rect.left - (firstDay->day - 1) * kCell;
    const int monthWidth = DaysInMonth(firstDay->year, firstDay->month) * kCell;
    dc.TextOut(monthLeft + (monthWidth - dc.TextWidth(text)) / 2, rect.bottom - 3, text);
    dc.SetTextCharacterExtra(oldExtra);
}

DailyCalendar::DailyCalendar(DayPhotoStore& store, const CalendarPosition& position, CalStyle& style)
    : store_(store), position_(position), style_(style) {}

void DailyCalendar::Rebuild(const Rect& client, const Rect& newArea) {
    area = newArea;
    const int h = client.Height();
    const int b = h > kStripHeight ? (h - kStripHeight) / 2 : 0;
    rect = {0, b, area.right, b + kStripHeight};

    int y = position_.year;
    int m = position_.month;
    // A month step keeps the day, so 31 March can become 31 February: show the
    // month's last day rather than count on past it.
    int d = std::min(position_.day, DaysInMonth(y, m));
    firstColumn = WeekdayColumn(y, m, d);

    children.clear();
    days.clear();
    lastDayEnd.reset();
    const CalendarDay today = Today();
    days.reserve(static_cast<std::size_t>(std::max(0, (area.right - area.left) / kCell + 2)));
    std::vector<MonthRun> runs;
    for (Rect square{0, b + kCellTop, kCell, b + kCellTop + kCell}; square.left < area.right;
         square.left += kCell, square.right += kCell) {
        CalDay& cell = days.emplace_back();
        cell.Set(square, y, m, d);
        cell.store = &store_;
        if (CalendarDay{y, m, d} == today) cell.mark = style_.todayColor;
        if (d == 1 || runs.empty()) {
            Rect band = cell.rect;
            band.right = cell.rect.left + (DaysInMonth(y, m) - d + 1) * kCell;
            runs.push_back({days.size() - 1, band});
        }
        if (d < DaysInMonth(y, m)) {
            d += 1;
        } else if (m == 12 && y == kLastYear) {
            // 31 December 3000 is the last day: the row ends with it.
            lastDayEnd = cell.rect.right;
            rect.right = cell.rect.right;
            break;
        } else {
            d = 1;
            if (m == 12) {
                m = 1;
                y += 1;
            } else {
                m += 1;
            }
        }
    }

    // Band addresses enter the child list as they are made: no growth after reserve.
    bands.clear();
    bands.reserve(runs.size());
    for (const MonthRun& run : runs) {
        LinFancy& band = bands.emplace_back();
        band.firstDay = &days[run.firstCell];
        band.rect = run.band;
        band.text = MonthTitle(band.firstDay->year, band.firstDay->month);
        band.style = &style_;
        children.push_back(&band);
    }

    titles.clear();
    titles.reserve(6 * runs.size() + 5);
    const int baseline = rect.top + kTitleBaseline;
    int column = firstColumn;
    for (std::size_t i = 0; i < days.size(); ++i, ++column) {
        const CalDay& cell = days[i];
        if (cell.day == 1) {
            LinTitle& title = titles.emplace_back();
            title.text = MonthTitle(cell.year, cell.month);
            title.rect = {0, 0, cell.rect.left + kTitleInset, baseline};
            if (i > 0) CloseRun(days[i - 1], baseline);
        } else if (column % 7 == 0 && cell.day > 4 && cell.day < DaysInMonth(cell.year, cell.month) - 3) {
            // Repeated at week starts, except near the month's own or the next month's title.
            LinTitle& title = titles.emplace_back();
            title.text = MonthTitle(cell.year, cell.month);
            title.rect = {0, 0, cell.rect.left + kTitleInset, baseline};
        }
    }
    if (lastDayEnd) CloseRun(days.back(), baseline);

    children.push_back(&style_.fonts[0]);
    children.push_back(&style_.textColor);
    for (LinTitle& title : titles) children.push_back(&title);
    children.push_back(&style_.fonts[2]);
    for (CalDay& cell : days) children.push_back(&cell);
}

void DailyCalendar::CloseRun(const CalDay& lastCell, int baseline) {
    LinTitle& closing = titles.emplace_back();
    closing.text = MonthTitle(lastCell.year, lastCell.month);
    closing.align = HAlign::Right;
    closing.rect = {0, 0, lastCell.rect.right - kTitleInset, baseline};
}

void DailyCalendar::Draw(DrawContext& dc) {
    // The strip's first column is the locale's first weekday, so its copies line
    // up with the cells when the first starts that many columns to the left. Past the
    // last day of 3000 the surface keeps the window's background.
    for (int x = -firstColumn * kCell; weekdayStrip && x < rect.right; x += kWeek) {
        const int width = std::min(kWeekdayStripWidth, rect.right - x);
        dc.BitBlt(x, rect.top + kWeekdayTop, width, kWeekdayStripHeight, *weekdayStrip, 0, 0);
    }
    if (!days.empty()) store_.SeekMonth(days.front().year, days.front().month);
    CalObj::Draw(dc);
    dc.SelectPen(*style_.pens[3].handle);
    dc.Line({0, rect.top}, {rect.right, rect.top});
    dc.Line({0, rect.bottom}, {rect.right, rect.bottom});
    dc.FillRect({0, 0, rect.right, rect.top}, kMarginGrey);
    dc.FillRect({0, rect.bottom + 1, rect.right, area.bottom}, kMarginGrey);
}

}  // namespace veltrin
