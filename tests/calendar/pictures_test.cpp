// Both layouts with camera photos on days of three months, drawn as a view draws
// them: every visible day shows its own thumbnail or its plain number. The pictures
// are kept in the build folder's artifacts for a person to look at.
#include <gtest/gtest.h>

#include "calendar/cal_style.h"
#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekday_strip.h"
#include "core/settings.h"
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
    Settings settings;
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

}  // namespace
}  // namespace veltrin
