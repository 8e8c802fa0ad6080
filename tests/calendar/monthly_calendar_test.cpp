/*
 * Lays out, hit-tests and draws the month column through a Monthly fixture, which fills in the
 * position and then rebuilds the calendar over an area twice as high as the window. The expected
 * numbers come from one geometry: a 460-pixel column centred in the area, a 21-pixel title band
 * and cells 65 pixels square on a 64-pixel pitch, so neighbours share a border line. A block is
 * therefore 21 + 64 * rows + 1 high: 278, 342 or 406 for four, five or six week rows. Some tests
 * read the built objects, others probe HitTest or a rendered image.
 */
#include "calendar/monthly_calendar.h"

#include <gtest/gtest.h>

#include "calendar/cal_style.h"
#include "calendar/calendar_position.h"
#include "photos/day_photo_store.h"
#include "render_checks.h"
#include "support/qt_environment.h"

namespace veltrin {
namespace {

using testing::InkBox;
using testing::PixelAt;

constexpr Color kGrey = Rgb(225, 225, 225);
// March's day band, and also the large month name where it runs over the white empty cells;
// kOddInk is the name over the band.
constexpr Color kOddFill = Rgb(255, 255, 189);
constexpr Color kOddInk = Rgb(235, 236, 168);

// A monthly layout over a window of the given size, at a calendar position.
struct Monthly {
    Monthly(int year, int month, int width, int height) {
        settings.year = year;
        settings.month = month;
        settings.day = 1;
        // Rebuild reads settings, which calendar was handed before they were filled in, so the
        // three assignments must come first.
        calendar.Rebuild({0, 0, width, height}, {0, 0, width, 2 * height});
    }
    QImage Render() {
        QImage image = MakeBitmap(calendar.area.right, calendar.area.bottom);
        DrawContext dc(image);
        calendar.Draw(dc);
        return image;
    }
    const CalDay& Cell(std::size_t block, int day) const { return calendar.months[block].cells[static_cast<std::size_t>(day - 1)]; }

    CalendarPosition settings;
    DayPhotoStore store;
    MonthlyCalendar calendar{store, settings, testing::TestStyle()};
};

TEST(AMonthlyCalendar, laysOutMarch2007AsTheWorkedExample) {
    Monthly m(2007, 3, 600, 400);
    const MonthlyCalendar& cal = m.calendar;
    CalStyle& style = testing::TestStyle();
    EXPECT_EQ(cal.area, (Rect{0, 0, 600, 800}));
    EXPECT_EQ(cal.rect, (Rect{70, 0, 530, 800}));
    ASSERT_EQ(cal.months.size(), 3u) << "March 342, April 406, May from 748";

    const CalMonth& march = cal.months[0];
    EXPECT_EQ(march.length, 31);
    EXPECT_EQ(march.title.text, QStringLiteral("March 2007"));
    EXPECT_EQ(march.title.rect, (Rect{272, 0, 524, 21}));
    // 1 March is a Thursday, column 3 of a week starting on Monday: 76 + 3 * 64 = 268.
    EXPECT_EQ(m.Cell(0, 1).rect, (Rect{268, 21, 333, 86}));
    EXPECT_EQ(m.Cell(0, 31).rect, (Rect{396, 277, 461, 342}));
    EXPECT_EQ(march.rect, (Rect{76, 21, 524, 342}));
    EXPECT_EQ(march.fancy.text, QStringLiteral("March"));
    EXPECT_EQ(march.fancy.rect, (Rect{76, 85, 524, 342}));
    EXPECT_EQ(march.fancy.colorIndex, 1);
    EXPECT_EQ(march.fancy.firstCell, m.Cell(0, 1).rect);
    EXPECT_EQ(march.fancy.lastCell, m.Cell(0, 31).rect);
    EXPECT_EQ(cal.FirstMonthHeight(), 342);
    EXPECT_EQ(cal.WeekHeight(), 65);
    EXPECT_EQ(cal.months[1].title.rect.top, 342);
    EXPECT_EQ(cal.months[1].month, 4);
    EXPECT_EQ(cal.months[2].month, 5);

    ASSERT_EQ(march.children.size(), 4u + 31u);
    EXPECT_EQ(march.children[0], &march.fancy);
    EXPECT_EQ(march.children[1], &style.textColor);
    EXPECT_EQ(march.children[2], &march.title);
    EXPECT_EQ(march.children[3], &style.fonts[2]);
    EXPECT_EQ(march.children[4], &march.cells[0]);
    // The pens alternate 1, 0, 1 from block to block. The casts drop the const that comes from
    // cal, as this vector holds plain CalObj pointers.
    const std::vector<CalObj*> top = {&style.pens[1], (CalObj*)&cal.months[0], &style.pens[0],
                                      (CalObj*)&cal.months[1], &style.pens[1], (CalObj*)&cal.months[2]};
    EXPECT_EQ(cal.children, top);
}

TEST(AMonthlyCalendar, sizesBlocksByTheirWeekRowsAndCentresTheColumn) {
    struct Case {
        const char* name;
        int year, month, width;
        int columnLeft, firstHeight;
    };
    // The left edge is half the spare width in whole pixels and not below 0: 600 gives 140 / 2 =
    // 70, 461 gives 1 / 2 = 0, and 300 stays at 0, not -80.
    const Case cases[] = {
        {"common February from column 0: 4 rows", 2010, 2, 600, 70, 278},
        {"30 days from column 6: 6 rows", 2007, 4, 600, 70, 406},
        {"31 days from column 5: 6 rows", 2009, 8, 600, 70, 406},
        {"a window as wide as the column", 2007, 3, 460, 0, 342},
        {"one pixel wider still starts at 0", 2007, 3, 461, 0, 342},
        {"two pixels wider moves it by one", 2007, 3, 462, 1, 342},
        {"a narrower window", 2007, 3, 300, 0, 342},
    };
    for (const Case& c : cases) {
        Monthly m(c.year, c.month, c.width, 400);
        EXPECT_EQ(m.calendar.rect.left, c.columnLeft) << c.name;
        EXPECT_EQ(m.calendar.FirstMonthHeight(), c.firstHeight) << c.name;
    }
}

TEST(AMonthlyCalendar, endsWithDecember3000AndDrawsNothingBelowIt) {
    Monthly m(3000, 11, 600, 700);
    const MonthlyCalendar& cal = m.calendar;
    ASSERT_EQ(cal.months.size(), 2u);
    EXPECT_EQ(cal.months[1].month, 12);
    // November from a Saturday and December from a Monday: five rows each, 342 high.
    const int end = 2 * 342;
    EXPECT_EQ(cal.lastDayEnd, end);
    // The column stops at 684 although the area runs to 1400, because no month follows December
    // 3000.
    EXPECT_EQ(cal.rect, (Rect{70, 0, 530, end}));
    EXPECT_EQ(m.Cell(1, 31).rect, (Rect{204, 619, 269, end}));
    testing::ExpectHits(m.calendar, {
        {"31 December 3000, a Wednesday", {230, 650}, 12, 31},
        {"the empty cells after it", {300, 650}, 0, 0},
        {"where another month would start", {300, end + 30}, 0, 0},
        {"below the title band's place", {230, end + 21 + 30}, 0, 0},
    });

    const QImage image = m.Render();
    EXPECT_EQ(PixelAt(image, 0, end - 1), kGrey);
    EXPECT_EQ(PixelAt(image, 70, end - 1), kBlack) << "left edge line";
    // The search spans the full width, so the grey margins have to stop at the last day as well.
    EXPECT_EQ(InkBox(image, {0, end, 600, 1400}, kWhite), (Rect{0, end, 600, 1400})) << "only the background below";
    testing::ExpectPlainCell(image, m.Cell(1, 31));

    // The area is 600 high and November ends at 684, so December is not reached and there is no
    // end to record.
    const Monthly before(3000, 10, 600, 300);
    EXPECT_EQ(before.calendar.lastDayEnd, std::nullopt) << "the calendar goes on past the area";
}

TEST(AMonthlyCalendar, keepsBuiltBlocksInPlaceHoweverTallTheWindow) {
    Monthly m(2007, 3, 600, 10000);  // an area of 20000 pixels: about 60 blocks
    MonthlyCalendar& cal = m.calendar;
    ASSERT_GT(cal.months.size(), 30u);
    for (std::size_t i = 0; i < cal.months.size(); ++i) {
        // children holds raw pointers into months and into each block, so blocks that moved while
        // later ones were added would leave them dangling. Each block follows its pen, hence index
        // 2 * i + 1.
        const CalMonth& block = cal.months[i];
        ASSERT_EQ(cal.children[2 * i + 1], &block) << i;
        ASSERT_EQ(block.children[0], &block.fancy) << i;
        ASSERT_EQ(block.children.back(), &block.cells[static_cast<std::size_t>(block.length - 1)]) << i;
    }
    const CalDay& last = cal.months.back().cells[0];
    EXPECT_EQ(cal.HitTest({last.rect.left + 1, last.rect.top + 1}), &last);
}

TEST(AMonthlyCalendar, buildsNoBlockForAnAreaOfZeroHeight) {
    Monthly m(2007, 3, 600, 0);
    EXPECT_TRUE(m.calendar.months.empty());
    EXPECT_EQ(m.calendar.FirstMonthHeight(), 0);
    EXPECT_EQ(m.calendar.WeekHeight(), 0);
    EXPECT_EQ(m.calendar.HitTest({300, 0}), nullptr);
    QImage image = MakeBitmap(600, 1);
    DrawContext dc(image);
    // Nothing is checked after this: drawing without blocks only has to get through.
    m.calendar.Draw(dc);
}

TEST(AMonthlyCalendar, answersHitTestsWithTheEarlierDayAndNothingOutsideTheCells) {
    Monthly m(2007, 3, 600, 400);
    // Cells overlap by one pixel: 1 March covers columns 268 to 332 and 2 March starts at 332, so
    // that column goes to the earlier day. Column 524 has no later neighbour, yet it misses
    // because the block's rect ends there.
    testing::ExpectHits(m.calendar, {
        {"top-left corner of 1 March", {268, 21}, 3, 1},
        {"border column of 1 and 2 March", {332, 50}, 3, 1},
        {"border row of 1 and 8 March", {300, 85}, 3, 1},
        {"just past the border", {333, 50}, 3, 2},
        {"last pixel of 31 March", {460, 341}, 3, 31},
        {"title band", {300, 10}, 0, 0},
        {"left inset", {72, 100}, 0, 0},
        {"right inset, on the last column's border", {524, 100}, 0, 0},
        {"empty cells before the 1st", {100, 40}, 0, 0},
        {"empty cells after the 31st", {480, 300}, 0, 0},
        {"April's title band", {396, 342}, 0, 0},
        {"1 April, a Sunday", {470, 370}, 4, 1},
        {"grey margin", {20, 100}, 0, 0},
    });
}

TEST(AMonthlyCalendar, rendersMarginsEdgesFillsCellsAndThumbnails) {
    ::veltrin::testing::TempDir dir;
    Monthly m(2007, 3, 600, 400);
    // The February photo falls before the first block, and 7 April has none, so its plain cell
    // below shows that photos are matched by full date.
    testing::PutPhotos(m.store, dir, {{2007, 2, 20, "canon-ixus.jpg"}, {2007, 3, 7, "nikon-e950.jpg"}});
    const QImage image = m.Render();

    for (int y : {0, 400, 799}) {
        EXPECT_EQ(PixelAt(image, 0, y), kGrey);
        EXPECT_EQ(PixelAt(image, 69, y), kGrey);
        EXPECT_EQ(PixelAt(image, 70, y), kBlack) << "left edge line";
        EXPECT_EQ(PixelAt(image, 530, y), kBlack) << "right edge line";
        EXPECT_EQ(PixelAt(image, 531, y), kGrey);
        EXPECT_EQ(PixelAt(image, 599, y), kGrey);
    }
    EXPECT_EQ(PixelAt(image, 73, 300), kWhite) << "inset";
    EXPECT_EQ(PixelAt(image, 420, 330), kOddFill) << "last row up to the last day";
    EXPECT_EQ(PixelAt(image, 480, 300), kWhite) << "last row after the last day";
    EXPECT_EQ(PixelAt(image, 100, 200), kOddFill) << "the rows between";

    // The large name starts in the empty cells before the 1st, light there and
    // darker over the band.
    EXPECT_FALSE(InkBox(image, {77, 22, 268, 85}, kOddFill).IsEmpty());
    EXPECT_TRUE(InkBox(image, {77, 22, 268, 85}, kOddInk).IsEmpty());
    EXPECT_FALSE(InkBox(image, {269, 22, 332, 85}, kOddInk).IsEmpty());
    // Starts at 71 and stops before 530 to keep the two black edge lines out of the title's ink.
    const Rect title = InkBox(image, {71, 0, 530, 21}, kBlack);
    EXPECT_GE(title.left, 272);
    EXPECT_EQ(title.bottom, 20) << "title baseline one above the band's bottom";

    for (int day : {1, 2, 15, 31}) testing::ExpectPlainCell(image, m.Cell(0, day));
    testing::ExpectPhotoCell(image, m.Cell(0, 7), m.store.FindDay(2007, 3, 7)->thumbnail, kOddFill);
    testing::ExpectPlainCell(image, m.Cell(1, 7));
}

}  // namespace
}  // namespace veltrin
