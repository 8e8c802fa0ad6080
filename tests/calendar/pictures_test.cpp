// Both layouts with camera photos on days of three months, drawn as a view draws
// them: every visible day shows its own thumbnail or its plain number, today's in the
// highlight colour. The pictures are kept in the build folder's artifacts for a person
// to look at.
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include "calendar/cal_style.h"
#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekday_strip.h"
#include "calendar/calendar_position.h"
#include "photos/day_photo_store.h"
#include "render_checks.h"
#include "support/qt_environment.h"

namespace veltrin {
namespace {

const std::vector<testing::DatedPhoto> kPhotos = {
    {2007, 2, 28, "fujifilm-dx10.jpg"},  {2007, 3, 1, "canon-ixus.jpg"},    {2007, 3, 2, "nikon-e950.jpg"},
    {2007, 3, 7, "olympus-c960.jpg"},    {2007, 3, 13, "sony-d700.jpg"},    {2007, 3, 22, "gps-DSCN0010.jpg"},
    {2007, 3, 31, "kodak-dc240.jpg"},    {2007, 4, 1, "ricoh-rdc5300.jpg"}, {2007, 4, 16, "sanyo-vpcg250.jpg"},
};

bool Inside(const Rect& r, const QImage& image) {
    return r.left >= 0 && r.top >= 0 && r.right <= image.width() && r.bottom <= image.height();
}

// Checks every cell that lies wholly in the picture; returns how many showed a photo.
int ExpectCellsShowTheirPhotos(const QImage& image, const std::vector<const CalDay*>& cells, DayPhotoStore& store,
                               bool monthlyPens) {
    int photoCells = 0;
    for (const CalDay* cell : cells) {
        if (!Inside(cell->rect, image)) continue;
        SCOPED_TRACE(std::to_string(cell->year) + "-" + std::to_string(cell->month) + "-" + std::to_string(cell->day));
        if (const DayPhotos* photos = store.FindDay(cell->year, cell->month, cell->day)) {
            // The monthly layout outlines a thumbnail in its month's colour, the linear one in black.
            const Color pen = monthlyPens ? MonthColors[static_cast<std::size_t>(cell->month % 2)] : kBlack;
            testing::ExpectPhotoCell(image, *cell, photos->thumbnail, pen);
            ++photoCells;
        } else {
            testing::ExpectPlainCell(image, *cell);
        }
    }
    return photoCells;
}

TEST(TheCalendarPictures, showEveryDatedPhotoInItsOwnCellInBothLayouts) {
    ::veltrin::testing::TempDir dir;
    DayPhotoStore store;
    testing::PutPhotos(store, dir, kPhotos);
    CalendarPosition settings;
    settings.year = 2007;
    settings.month = 3;
    settings.day = 1;

    // A tall window of 600 by 400: its monthly surface is twice as tall and shows
    // March and April whole. February's photo lies before it.
    MonthlyCalendar monthly(store, settings, testing::TestStyle());
    monthly.Rebuild({0, 0, 600, 400}, {0, 0, 600, 800});
    QImage tall = MakeBitmap(600, 800);
    {
        DrawContext dc(tall);
        Calendar& layout = monthly;
        layout.Draw(dc);
    }
    testing::SavePng(tall, "monthly-march-2007.png");
    std::vector<const CalDay*> monthlyCells;
    for (const CalMonth& block : monthly.months)
        for (int d = 0; d < block.length; ++d) monthlyCells.push_back(&block.cells[static_cast<std::size_t>(d)]);
    EXPECT_EQ(ExpectCellsShowTheirPhotos(tall, monthlyCells, store, true), 8);

    // A flat window of 600 by 200: its linear surface is twice as wide and runs
    // from 28 February to 18 March.
    settings.month = 2;
    settings.day = 28;
    DailyCalendar linear(store, settings, testing::TestStyle());
    linear.Rebuild({0, 0, 600, 200}, {0, 0, 1200, 200});
    const QImage strip = MakeWeekdayStrip(testing::TestStyle());
    QImage flat = MakeBitmap(1200, 200);
    {
        DrawContext dc(flat);
        linear.weekdayStrip = &strip;
        Calendar& layout = linear;
        layout.Draw(dc);
    }
    testing::SavePng(flat, "linear-from-28-february-2007.png");
    testing::SavePng(strip, "weekday-strip.png");
    std::vector<const CalDay*> linearCells;
    for (const CalDay& cell : linear.days) linearCells.push_back(&cell);
    EXPECT_EQ(ExpectCellsShowTheirPhotos(flat, linearCells, store, false), 5);
}

// Every pixel of the cell's number is in the colour; returns how many there are.
int MarkedPixels(const QImage& image, const CalDay& cell, Color mark) {
    const QImage mask = testing::LabelMask(cell, image.size());
    int marked = 0;
    for (int y = cell.rect.top; y < cell.rect.bottom; ++y) {
        for (int x = cell.rect.left; x < cell.rect.right; ++x) {
            if (testing::PixelAt(mask, x, y) != kWhite) continue;
            EXPECT_EQ(testing::PixelAt(image, x, y), mark) << "at (" << x << ", " << y << ")";
            ++marked;
        }
    }
    return marked;
}

TEST(TheCalendarPictures, markTodaysNumberInTheHighlightColourInBothLayouts) {
    const CalendarDay today = Today();
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    const Color mark = testing::TestStyle().todayColor;
    ASSERT_EQ(mark, Rgb(highlight.red(), highlight.green(), highlight.blue()));
    ASSERT_NE(mark, kBlack) << "a mark in the text colour could not be seen";

    ::veltrin::testing::TempDir dir;
    DayPhotoStore store;
    CalendarPosition settings;
    settings.year = today.year;
    settings.month = today.month;
    settings.day = today.day;
    MonthlyCalendar monthly(store, settings, testing::TestStyle());
    monthly.Rebuild({0, 0, 600, 400}, {0, 0, 600, 800});
    DailyCalendar linear(store, settings, testing::TestStyle());
    linear.Rebuild({0, 0, 600, 200}, {0, 0, 1200, 200});
    const CalMonth& month = monthly.months.front();
    const struct {
        const char* name;
        Calendar& layout;
        const CalDay& today;
        const CalDay& otherDay;
    } layouts[] = {
        {"monthly", monthly, month.cells[static_cast<std::size_t>(today.day - 1)],
         month.cells[today.day == 1 ? 1 : 0]},
        {"linear", linear, linear.days[0], linear.days[1]},
    };
    const auto render = [](Calendar& layout) {
        QImage image = MakeBitmap(layout.area.right, layout.area.bottom);
        DrawContext dc(image);
        layout.Draw(dc);
        return image;
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        ASSERT_EQ((CalendarDay{l.today.year, l.today.month, l.today.day}), today);
        const QImage plain = render(l.layout);
        EXPECT_GT(MarkedPixels(plain, l.today, mark), 10);
        EXPECT_TRUE(testing::InkBox(plain, l.today.rect.Shrunk(1), kBlack).IsEmpty()) << "no black number";
        testing::ExpectPlainCell(plain, l.otherDay);
    }
    testing::PutPhotos(store, dir, {{today.year, today.month, today.day, "canon-ixus.jpg"}});
    for (const auto& l : layouts) {
        SCOPED_TRACE(std::string(l.name) + " with a photo today");
        EXPECT_GT(MarkedPixels(render(l.layout), l.today, mark), 10) << "over the thumbnail too";
    }
}

}  // namespace
}  // namespace veltrin
