// Pictures of both layouts for a person to look at, in the build folder's artifacts.
#include <gtest/gtest.h>

#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekday_strip.h"
#include "core/settings.h"
#include "photos/day_photo_store.h"
#include "render_checks.h"
#include "qt_environment.h"

namespace veltrin {
namespace {

const std::vector<testing::DatedPhoto> kPhotos = {
    {2007, 2, 28, "fujifilm-dx10.jpg"},  {2007, 3, 1, "canon-ixus.jpg"},    {2007, 3, 2, "nikon-e950.jpg"},
    {2007, 3, 7, "olympus-c960.jpg"},    {2007, 3, 13, "sony-d700.jpg"},    {2007, 3, 22, "gps-DSCN0010.jpg"},
    {2007, 3, 31, "kodak-dc240.jpg"},    {2007, 4, 1, "ricoh-rdc5300.jpg"}, {2007, 4, 16, "sanyo-vpcg250.jpg"},
};

TEST(TheCalendarPictures, showBothLayoutsWithThumbnails) {
    ::veltrin::testing::TempDir dir;
    DayPhotoStore store;
    testing::PutPhotos(store, dir, kPhotos);
    Settings settings;
    settings.year = 2007;
    settings.month = 3;
    settings.day = 1;

    // A tall window of 600 by 400: its monthly surface is twice as tall.
    MonthlyCalendar monthly(store, settings, testing::TestStyle());
    monthly.Rebuild({0, 0, 600, 400}, {0, 0, 600, 800});
    QImage tall = MakeBitmap(600, 800);
    {
        DrawContext dc(tall);
        monthly.Draw(dc);
    }
    testing::SavePng(tall, "monthly-march-2007.png");

    // A flat window of 600 by 200: its linear surface is twice as wide.
    settings.month = 2;
    settings.day = 28;
    DailyCalendar linear(store, settings, testing::TestStyle());
    linear.Rebuild({0, 0, 600, 200}, {0, 0, 1200, 200});
    QImage flat = MakeBitmap(1200, 200);
    {
        DrawContext dc(flat);
        const QImage strip = MakeWeekdayStrip(testing::TestStyle());
        linear.weekdayStrip = &strip;
        linear.Draw(dc);
    }
    testing::SavePng(flat, "linear-from-28-february-2007.png");
    testing::SavePng(MakeWeekdayStrip(testing::TestStyle()), "weekday-strip.png");
}

}  // namespace
}  // namespace veltrin
