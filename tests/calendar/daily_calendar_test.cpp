/*
 * Lays out the one-row calendar for chosen dates and sizes, then checks the geometry, the drawn
 * pixels and the hit tests against numbers worked out by hand. The Linear helper bundles position,
 * photo store and calendar, rebuilds the layout when constructed and renders it into a bitmap on
 * request. Most positions follow from a few sizes: a strip 118 pixels high, centred in the window,
 * and cells that repeat every 64 pixels. Further tests cover the end of the calendar on 31
 * December 3000 and the weekday strip, whose copies must line up with the cells.
 */
#include "calendar/daily_calendar.h"

#include <gtest/gtest.h>

#include "calendar/cal_style.h"
#include "calendar/weekday_strip.h"
#include "core/dates.h"
#include "calendar/calendar_position.h"
#include "photos/day_photo_store.h"
#include "render_checks.h"
#include "support/qt_environment.h"

namespace veltrin {
namespace {

using testing::InkBox;
using testing::PixelAt;

constexpr Color kGrey = Rgb(225, 225, 225);
// Months alternate by their number: even ones such as February use this pair, odd ones such as
// March the next. The fill colours the band and the ink writes the month's name on it.
constexpr Color kEvenFill = Rgb(255, 220, 255);
constexpr Color kEvenInk = Rgb(255, 192, 240);
constexpr Color kOddFill = Rgb(255, 255, 189);
constexpr Color kOddInk = Rgb(235, 236, 168);

// A linear layout of a client size over an area of the given width, at a position.
struct Linear {
    Linear(int year, int month, int day, int clientWidth, int clientHeight, int areaWidth) {
        // The position has to be set before Rebuild, which lays the row out from it.
        settings.year = year;
        settings.month = month;
        settings.day = day;
        calendar.Rebuild({0, 0, clientWidth, clientHeight}, {0, 0, areaWidth, clientHeight});
    }
    // Through the layouts' common operation, as a view draws whichever it shows.
    QImage Render(const QImage& strip) {
        QImage image = MakeBitmap(calendar.area.right, calendar.area.bottom);
        DrawContext dc(image);
        // The calendar is given just the strip's address, so the image has to live until Draw
        // returns; a temporary passed to Render does.
        calendar.weekdayStrip = &strip;
        Calendar& layout = calendar;
        layout.Draw(dc);
        return image;
    }

    CalendarPosition settings;
    DayPhotoStore store;
    // Declared after the settings and the store because its constructor takes both.
    DailyCalendar calendar{store, settings, testing::TestStyle()};
};

// An expected title: x is the edge it is aligned to, y its baseline. The layout keeps them as the
// right and bottom of a rectangle that starts at 0, 0.
struct Title {
    int x, y;
    HAlign align;
    const char* text;
};

TEST(ADailyCalendar, laysOutTheRowFrom28February2007AsTheWorkedExample) {
    Linear l(2007, 2, 28, 600, 200, 1200);
    const DailyCalendar& cal = l.calendar;
    CalStyle& style = testing::TestStyle();
    EXPECT_EQ(cal.area, (Rect{0, 0, 1200, 200}));
    // The strip is 118 pixels high and centred in the window: (200 - 118) / 2 = 41, and 41 + 118 =
    // 159.
    EXPECT_EQ(cal.rect, (Rect{0, 41, 1200, 159}));
    // 28 February 2007 is a Wednesday, column 2 when Monday is column 0.
    EXPECT_EQ(cal.firstColumn, 2);
    // 1200 / 64 is 18.75, and the partly visible cell counts, which makes 19.
    ASSERT_EQ(cal.days.size(), 19u);
    for (int i = 0; i < 19; ++i) {
        const CalDay& cell = cal.days[static_cast<std::size_t>(i)];
        // Cells are 65 wide but start every 64 pixels, so each shares its border column with the
        // next one.
        EXPECT_EQ(cell.rect, (Rect{64 * i, 83, 64 * i + 65, 148})) << i;
        EXPECT_EQ(cell.month, i == 0 ? 2 : 3) << i;
        EXPECT_EQ(cell.day, i == 0 ? 28 : i) << i;
    }

    ASSERT_EQ(cal.bands.size(), 2u);
    EXPECT_EQ(cal.bands[0].rect, (Rect{0, 83, 64, 148}));
    EXPECT_EQ(cal.bands[0].firstDay, &cal.days[0]);
    EXPECT_EQ(cal.bands[0].text, QStringLiteral("February 2007"));
    // A band covers its month to the end even where the area stops: 64 + 31 * 64 = 2048, well past
    // 1200. The name can then sit in the middle of the month.
    EXPECT_EQ(cal.bands[1].rect, (Rect{64, 83, 2048, 148}));
    EXPECT_EQ(cal.bands[1].firstDay, &cal.days[1]);
    EXPECT_EQ(cal.bands[1].text, QStringLiteral("March 2007"));

    // March starts at x = 64, so its title stands 10 pixels after that and February's ends 9
    // before it. The other two stand 10 pixels into the weeks that begin at 320 and 768. The
    // baseline is 41 + 21 = 62.
    const Title titles[] = {
        {74, 62, HAlign::Left, "March 2007"},
        {55, 62, HAlign::Right, "February 2007"},
        {330, 62, HAlign::Left, "March 2007"},
        {778, 62, HAlign::Left, "March 2007"},
    };
    ASSERT_EQ(cal.titles.size(), std::size(titles));
    for (std::size_t i = 0; i < std::size(titles); ++i) {
        EXPECT_EQ(cal.titles[i].rect, (Rect{0, 0, titles[i].x, titles[i].y})) << i;
        EXPECT_EQ(cal.titles[i].align, titles[i].align) << i;
        EXPECT_EQ(cal.titles[i].text, QString::fromLatin1(titles[i].text)) << i;
    }

    // Children are drawn in this order, each over the ones before it and in the state they left.
    // The bands therefore come first, the font and text colour precede the titles, and the cells'
    // font precedes the cells.
    std::vector<CalObj*> children = {const_cast<LinFancy*>(&cal.bands[0]), const_cast<LinFancy*>(&cal.bands[1]),
                                     &style.fonts[0], &style.textColor};
    for (const LinTitle& t : cal.titles) children.push_back(const_cast<LinTitle*>(&t));
    children.push_back(&style.fonts[2]);
    for (const CalDay& d : cal.days) children.push_back(const_cast<CalDay*>(&d));
    EXPECT_EQ(cal.children, children);
}

TEST(ADailyCalendar, rendersStripCopiesBandsLinesMarginsCellsAndThumbnails) {
    ::veltrin::testing::TempDir dir;
    Linear l(2007, 2, 28, 600, 200, 1200);
    // 20 February lies before the row: the drawing pass must pass over it.
    testing::PutPhotos(l.store, dir, {{2007, 2, 20, "canon-ixus.jpg"}, {2007, 3, 2, "nikon-e950.jpg"}});
    const QImage strip = MakeWeekdayStrip(testing::TestStyle());
    const QImage image = l.Render(strip);

    // The strip's columns line up with the cells: copies at -128, 320 and 768. Rows
    // from 66 down are clear of the titles' descenders.
    for (int y = 66; y < 83; ++y) {
        for (int x = 0; x < 1200; ++x) {
            // The row opens in column 2, so the first copy starts at -2 * 64 = -128 and the next
            // ones 448 pixels apart. A strip is 460 wide, so neighbours overlap by 12 pixels and
            // the later copy must win there.
            const int copy = x < 320 ? -128 : x < 768 ? 320 : 768;
            ASSERT_EQ(image.pixel(x, y), strip.pixel(x - copy, y - 62)) << "at (" << x << ", " << y << ")";
        }
    }
    // Samples both ends and the middle, to show that the lines and margins run across the full
    // width.
    for (int x : {0, 600, 1199}) {
        EXPECT_EQ(PixelAt(image, x, 0), kGrey);
        EXPECT_EQ(PixelAt(image, x, 40), kGrey);
        EXPECT_EQ(PixelAt(image, x, 41), kBlack) << "top line";
        EXPECT_EQ(PixelAt(image, x, 42), kWhite);
        EXPECT_EQ(PixelAt(image, x, 158), kWhite);
        EXPECT_EQ(PixelAt(image, x, 159), kBlack) << "bottom line";
        EXPECT_EQ(PixelAt(image, x, 160), kGrey);
        EXPECT_EQ(PixelAt(image, x, 199), kGrey);
    }

    // Titles: March's starts at 74, February's ends at 55, both on baseline 62.
    const Rect march = InkBox(image, {64, 42, 320, 62}, kBlack);
    // A letter's ink may begin slightly right of its drawing position, hence the few pixels
    // allowed here and at February's end.
    EXPECT_GE(march.left, 74);
    EXPECT_LE(march.left, 77);
    // The searched box stops at row 62, so this says that the letters reach down to the baseline.
    EXPECT_EQ(march.bottom, 62);
    const Rect february = InkBox(image, {0, 42, 64, 62}, kBlack);
    EXPECT_LE(february.right, 55);
    EXPECT_GE(february.right, 52);

    // Bands: each month's fill with its name in the darker colour over it; February's
    // name lies in the middle of February, before the row.
    const Rect inFebruary = {1, 84, 64, 147};
    const Rect inMarch = {65, 84, 1199, 147};
    EXPECT_FALSE(InkBox(image, inFebruary, kEvenFill).IsEmpty());
    EXPECT_TRUE(InkBox(image, inFebruary, kEvenInk).IsEmpty());
    EXPECT_TRUE(InkBox(image, inFebruary, kOddFill).IsEmpty());
    EXPECT_FALSE(InkBox(image, inMarch, kOddFill).IsEmpty());
    EXPECT_FALSE(InkBox(image, inMarch, kOddInk).IsEmpty());
    EXPECT_TRUE(InkBox(image, inMarch, kEvenFill).IsEmpty());

    testing::ExpectPlainCell(image, l.calendar.days[0]);
    testing::ExpectPlainCell(image, l.calendar.days[1]);
    // Cell 0 is 28 February, so cell 2 is 2 March, the day in the row that has a photo.
    testing::ExpectPhotoCell(image, l.calendar.days[2], l.store.FindDay(2007, 3, 2)->thumbnail, kBlack);
    testing::ExpectPlainCell(image, l.calendar.days[17]);
}

TEST(ADailyCalendar, drawsEachMonthsNameOnceInTheMiddleOfItsMonthWellApartFromTheNext) {
    // From 1 January 1970, where copies spread over each month ran together into
    // "January 1970January 1970".
    const struct {
        const char* name;
        int year, month;
        Color ink;
        const char* names[2];
    } cases[] = {
        {"1970", 1970, 1, kOddInk, {"January 1970", "February 1970"}},
        {"2007", 2007, 11, kOddInk, {"November 2007", "December 2007"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the area exactly two months wide, so both bands are fully visible: for January and
        // February 1970, 31 * 64 + 28 * 64 = 3776. The month + 1 does not wrap into the next year,
        // so a case may start in November at the latest.
        const int first = DaysInMonth(c.year, c.month) * 64, second = DaysInMonth(c.year, c.month + 1) * 64;
        Linear l(c.year, c.month, 1, 600, 200, first + second);
        ASSERT_EQ(l.calendar.bands.size(), 2u);
        ASSERT_EQ(l.calendar.days.front().day, 1);
        const QImage image = l.Render(MakeWeekdayStrip(testing::TestStyle()));
        // The name's width in the band's font, as the band draws it.
        QImage scratch = MakeBitmap(1, 1);
        // Measures on a scratch bitmap, since the width must come from the same font and spacing
        // as the band for the comparison below to hold.
        DrawContext dc(scratch);
        testing::TestStyle().fonts[3].Draw(dc);
        dc.SetTextCharacterExtra(-7);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(c.names[i]);
            const LinFancy& band = l.calendar.bands[static_cast<std::size_t>(i)];
            EXPECT_EQ(band.text, QString::fromLatin1(c.names[i]));
            // The second month has the other parity and so the other ink.
            const Color ink = i == 0 ? c.ink : (c.ink == kOddInk ? kEvenInk : kOddInk);
            // The columns of the band that hold its ink, in runs with gaps no wider
            // than a letter's.
            std::vector<std::pair<int, int>> runs;
            for (int x = band.rect.left; x < band.rect.right; ++x) {
                // Looks at one column at a time and leaves out the band's top and bottom rows. A
                // column without the ink neither starts nor extends a run.
                if (InkBox(image, {x, band.rect.top + 1, x + 1, band.rect.bottom - 1}, ink).IsEmpty()) continue;
                // A gap of up to 40 columns still belongs to the same name, which bridges the
                // space between month and year; a wider one starts a new run.
                if (!runs.empty() && x - runs.back().second <= 40) {
                    runs.back().second = x;
                } else {
                    runs.push_back({x, x});
                }
            }
            ASSERT_EQ(runs.size(), 1u) << "the name once";
            const int width = dc.TextWidth(band.text);
            EXPECT_LE(runs[0].second - runs[0].first, width) << "one copy, not several run together";
            // The lower bound catches a name that is cut short or partly covered.
            EXPECT_GE(runs[0].second - runs[0].first, width * 3 / 4);
            const int middle = (band.rect.left + band.rect.right) / 2;
            EXPECT_NEAR((runs[0].first + runs[0].second) / 2, middle, 24) << "in the middle of its month";
            // With 500 pixels free on both sides, the names of neighbouring months stay at least
            // 1000 pixels apart.
            EXPECT_GE(runs[0].first - band.rect.left, 500) << "well apart from the month before";
            EXPECT_GE(band.rect.right - runs[0].second, 500) << "well apart from the month after";
        }
    }
}

TEST(ADailyCalendar, answersHitTestsWithTheEarlierDayInsideTheStripOnly) {
    Linear l(2007, 2, 28, 600, 200, 1200);
    // Cells cover rows 83 to 147. Column 64 lies in both of the first two cells and goes to the
    // earlier day, 28 February. Rows with month and day 0 expect no day at all.
    testing::ExpectHits(l.calendar, {
        {"first cell's corner", {0, 83}, 2, 28},
        {"border of 28 February and 1 March", {64, 100}, 2, 28},
        {"past the border", {65, 100}, 3, 1},
        {"last cell", {1199, 147}, 3, 18},
        {"title band", {100, 60}, 0, 0},
        {"weekday strip", {100, 70}, 0, 0},
        {"below the cells", {100, 148}, 0, 0},
        {"grey margin", {100, 20}, 0, 0},
    });
}

TEST(ADailyCalendar, buildsRowsForEveryShapeAndPosition) {
    struct Case {
        const char* name;
        int year, month, day, clientHeight, areaWidth;
        int top, cells, bands, titles;
        int firstMonth, firstDay;
    };
    // The strip's top follows from the client height: (118 - 118) / 2 = 0 and (200 - 118) / 2 =
    // 41. The number of cells is the area's width over 64, rounded up, so 30 gives 1 and 640 gives
    // 10, unless the calendar ends first. A day the month lacks becomes its last one.
    const Case cases[] = {
        {"a low window puts the strip at the top", 2007, 2, 28, 118, 1200, 0, 19, 2, 4, 2, 28},
        {"an area narrower than a cell gets one", 2007, 2, 28, 200, 30, 41, 1, 1, 0, 2, 28},
        {"an area without width gets nothing", 2007, 2, 28, 200, 0, 41, 0, 0, 0, 0, 0},
        {"a row from the 1st opens with its title only", 2007, 3, 1, 200, 640, 41, 10, 1, 2, 3, 1},
        {"31 February shows the month's last day", 2007, 2, 31, 200, 1200, 41, 19, 2, 4, 2, 28},
        {"30 February of a leap year", 2008, 2, 30, 200, 128, 41, 2, 2, 2, 2, 29},
        {"31 April", 2007, 4, 31, 200, 128, 41, 2, 2, 2, 4, 30},
        {"31 December 3000 ends the row, its month's name closing it", 3000, 12, 31, 200, 1200, 41, 1, 1, 1, 12, 31},
    };
    for (const Case& c : cases) {
        // The client width stays at 600 in every case, so the changing cell counts come from the
        // area's width.
        Linear l(c.year, c.month, c.day, 600, c.clientHeight, c.areaWidth);
        const DailyCalendar& cal = l.calendar;
        EXPECT_EQ(cal.rect.top, c.top) << c.name;
        ASSERT_EQ(cal.days.size(), static_cast<std::size_t>(c.cells)) << c.name;
        EXPECT_EQ(cal.bands.size(), static_cast<std::size_t>(c.bands)) << c.name;
        EXPECT_EQ(cal.titles.size(), static_cast<std::size_t>(c.titles)) << c.name;
        // The case without width has no first cell to look at; its zeros for month and day are
        // fillers.
        if (c.cells > 0) {
            EXPECT_EQ(cal.days[0].month, c.firstMonth) << c.name;
            EXPECT_EQ(cal.days[0].day, c.firstDay) << c.name;
            EXPECT_EQ(cal.firstColumn, WeekdayColumn(c.year, c.firstMonth, c.firstDay)) << c.name;
        }
    }
}

TEST(ADailyCalendar, endsTheRowWith31December3000AndDrawsNothingRightOfIt) {
    Linear l(3000, 12, 25, 600, 200, 1200);
    const DailyCalendar& cal = l.calendar;
    // 25 to 31 December makes seven cells, although the area has room for 19.
    ASSERT_EQ(cal.days.size(), 7u);
    EXPECT_EQ(cal.days.back().day, 31);
    // Seven cells of 64 pixels plus the closing border column of the last one: 449.
    const int end = 7 * 64 + 1;
    EXPECT_EQ(cal.lastDayEnd, end);
    EXPECT_EQ(cal.rect, (Rect{0, 41, end, 159}));
    // The band stops at 448, without that border column, while the strip's rectangle includes it.
    EXPECT_EQ(cal.bands[0].rect, (Rect{0, 83, 448, 148}));
    // Column 448 is the last cell's own right border and still hits it; one pixel further there is
    // no day, though the area goes on to 1200.
    testing::ExpectHits(l.calendar, {
        {"31 December 3000", {448, 100}, 12, 31},
        {"right of its border", {end, 100}, 0, 0},
        {"where the row went on", {1199, 100}, 0, 0},
    });

    const QImage image = l.Render(MakeWeekdayStrip(testing::TestStyle()));
    EXPECT_EQ(PixelAt(image, end - 1, 20), kGrey);
    EXPECT_EQ(PixelAt(image, end - 1, 41), kBlack) << "the strip's top line";
    EXPECT_EQ(InkBox(image, {end, 0, 1200, 200}, kWhite), (Rect{end, 0, 1200, 200})) << "only the background";
    testing::ExpectPlainCell(image, cal.days.back());
    // The month's name closes the row, right-aligned 10 pixels inside its end.
    const Rect title = InkBox(image, {0, 42, end, 62}, kBlack);
    // The title's ink has to end within the last cell's width, which a left-aligned title or one
    // placed at the row's start would miss.
    EXPECT_GT(title.right, end - 64);
    EXPECT_LE(title.right, end - 10);
}

TEST(AWeekdayStrip, namesTheDaysFromTheFirstWeekdayCutToThreeLetters) {
    struct Case {
        const char* name;
        int firstDayOfWeek;
        const char* monday;  // the locale's abbreviation for Monday
        std::array<const char*, 7> shown;
    };
    // firstDayOfWeek counts from Sunday = 0, so 6 opens the strip with Saturday. Cutting to three
    // letters turns Monday into Mon but leaves the two letters of Mo as they are.
    const Case cases[] = {
        {"Monday first", 1, "Mon", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
        {"Sunday first", 0, "Mon", {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
        {"a long name is cut", 1, "Monday", {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
        {"a short name is whole", 6, "Mo", {"Sat", "Sun", "Mo", "Tue", "Wed", "Thu", "Fri"}},
    };
    LocaleNames& names = Locale();
    // The loop writes into the locale's shared names, so the full set is saved here and put back
    // when the test ends, even if an assertion leaves early.
    const testing::RestoreOnExit<LocaleNames> keepNames(names);
    for (const Case& c : cases) {
        names.firstDayOfWeek = c.firstDayOfWeek;
        names.shortDayNames[1] = c.monday;
        // Made after the names are changed, because the strip takes its texts from the locale when
        // it is drawn.
        const QImage strip = MakeWeekdayStrip(testing::TestStyle());
        // Seven columns of 64 pixels are 448; the other 12 are what the next copy overlaps when
        // the calendar repeats the strip.
        ASSERT_EQ(strip.size(), QSize(460, 21));
        QImage expected = MakeBitmap(460, 21);
        {
            // The inner block ends the context's life, so drawing is finished before the two
            // images are compared.
            DrawContext dc(expected);
            dc.Select(*testing::TestStyle().fonts[1].handle);
            dc.SetTextAlign(HAlign::Left, VAlign::Bottom);
            // Each name starts 10 pixels into its column, so the seventh stands at 10 + 6 * 64 =
            // 394, with its bottom at row 19.
            for (int i = 0; i < 7; ++i) dc.TextOut(10 + 64 * i, 19, QString::fromLatin1(c.shown[static_cast<std::size_t>(i)]));
        }
        EXPECT_EQ(strip, expected) << c.name;
        // Checks the first column's ink directly as well, since the image comparison depends on
        // the same drawing calls on both sides.
        const Rect ink = InkBox(strip, {0, 0, 64, 21}, kBlack);
        EXPECT_GE(ink.left, 10) << c.name;
        EXPECT_LE(ink.bottom, 19) << c.name;
    }
}

}  // namespace
}  // namespace veltrin
