// The scrolling arithmetic of both views, driven without a window: the worked
// examples of the monthly column and the row of days, their bounds in January 1970
// and December 3000, and the day each view carries over to the other.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "calendar/cal_day.h"
#include "view_world.h"
#include "views/linear_scroll.h"
#include "views/monthly_scroll.h"

namespace veltrin {
namespace {

using testing::TestStyle;
using testing::ViewWorld;

struct Date {
    int year;
    int month;
    int day;
    friend bool operator==(const Date&, const Date&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Date& d) {
        return os << d.year << '-' << d.month << '-' << d.day;
    }
};

// Names each instance of a table after its case.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& c) {
    return c.param.name;
}

// ... and prints a case by its name rather than as raw bytes.
template <class Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

Date PositionOf(const CalendarPosition& s) { return {s.year, s.month, s.day}; }
Date DateOf(const CalDay* cell) { return cell ? Date{cell->year, cell->month, cell->day} : Date{0, 0, 0}; }

// --- The monthly column: client 460 x 400, so the image is 800 high and the limit 400.
// With weeks from Monday, March 2007 starts on a Thursday and its block is 342 high,
// February 2007 the same.

class AMonthlyScroll : public ::testing::Test {
protected:
    void Paint(int year, int month, int offset) {
        world.position.year = year;
        world.position.month = month;
        scroll.Resize(460, 400);
        scroll.RefreshBuffer();
        scroll.scrollOffset = offset;
    }

    ViewWorld world;
    MonthlyScroll scroll{world.position, world.store, TestStyle()};
};

TEST_F(AMonthlyScroll, takesItsLimitFromTheFirstPaintAndDrawsOnlyWhenStale) {
    EXPECT_EQ(scroll.scrollLimit, 0);
    Paint(2007, 3, 0);
    EXPECT_EQ(scroll.bufferRect, (Rect{0, 0, 460, 800}));
    EXPECT_EQ(scroll.scrollLimit, 400);
    EXPECT_EQ(scroll.calendar.WeekHeight(), 65);
    EXPECT_EQ(scroll.calendar.FirstMonthHeight(), 342);
    EXPECT_FALSE(scroll.RefreshBuffer()) << "nothing made the image stale";
}

struct WeekStepCase {
    std::string name;
    int year, month, offset;
    bool forward;
    int wantYear, wantMonth, wantOffset;
};

class AMonthlyWeekStep : public AMonthlyScroll, public ::testing::WithParamInterface<WeekStepCase> {};

TEST_P(AMonthlyWeekStep, movesByARowAndByMonthsAtTheEdgesOfTheImage) {
    const WeekStepCase& c = GetParam();
    Paint(c.year, c.month, c.offset);
    c.forward ? scroll.WeekForward() : scroll.WeekBack();
    scroll.RefreshBuffer();  // the paint resolves a negative offset
    EXPECT_EQ(world.position.year, c.wantYear);
    EXPECT_EQ(world.position.month, c.wantMonth);
    EXPECT_EQ(scroll.scrollOffset, c.wantOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AMonthlyWeekStep,
    ::testing::Values(WeekStepCase{"forwardWithinTheImage", 2007, 3, 0, true, 2007, 3, 65},
                      // 390 + 65 = 455 passes 400: March's 342 rows scroll out.
                      WeekStepCase{"forwardPastTheLimit", 2007, 3, 390, true, 2007, 4, 113},
                      // The paint brings December 3000 to the window's bottom: November at
                      // the top, 342 + 342 - 379 = 305 down; a step on stays there.
                      WeekStepCase{"forwardPastTheLimitInDecember3000", 3000, 12, 300, true, 3000, 11, 305},
                      WeekStepCase{"backWithinTheImage", 2007, 3, 100, false, 2007, 3, 35},
                      // 30 - 65 = -35; the paint adds February's 342.
                      WeekStepCase{"backFrom30", 2007, 3, 30, false, 2007, 2, 307},
                      WeekStepCase{"backInJanuary1970", 1970, 1, 0, false, 1970, 1, 0}),
    CaseName<WeekStepCase>);

struct WheelCase {
    std::string name;
    int year, month, delta;
    bool shift, ctrl;
    int wantYear, wantMonth;
};

class AMonthlyWheelWithKeys : public AMonthlyScroll, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(AMonthlyWheelWithKeys, movesTheMonthOrYearAndKeepsTheOffset) {
    const WheelCase& c = GetParam();
    Paint(c.year, c.month, 50);
    scroll.Wheel(c.delta, c.shift, c.ctrl);
    EXPECT_EQ(world.position.year, c.wantYear);
    EXPECT_EQ(world.position.month, c.wantMonth);
    EXPECT_EQ(scroll.scrollOffset, 50);
}

INSTANTIATE_TEST_SUITE_P(Cases, AMonthlyWheelWithKeys,
                         ::testing::Values(WheelCase{"ctrlTowardsTheUser", 2006, 12, -120, false, true, 2007, 1},
                                           WheelCase{"ctrlAway", 2007, 1, 120, false, true, 2006, 12},
                                           WheelCase{"shiftTowardsTheUser", 2006, 12, -120, true, false, 2007, 12},
                                           WheelCase{"shiftWinsOverCtrl", 2006, 12, -120, true, true, 2007, 12},
                                           WheelCase{"ctrlBackInJanuary1970", 1970, 1, 120, false, true, 1970, 1},
                                           WheelCase{"shiftForwardIn3000", 3000, 5, -1, true, false, 3000, 5}),
                         CaseName<WheelCase>);

TEST_F(AMonthlyScroll, dragsByPixelsAndByMonthsPastEitherEnd) {
    Paint(2007, 3, 100);
    scroll.StartDrag(300);
    scroll.DragTo(250);  // the mouse up: later days
    EXPECT_EQ(scroll.scrollOffset, 150);

    scroll.DragTo(-10);  // 410 passes the limit: a month on, less March's block
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 4, 1}));
    EXPECT_EQ(scroll.scrollOffset, 410 - 342);

    scroll.DragTo(300);  // 68 - 310 = -242: resolved at the paint by March's block
    EXPECT_FALSE(scroll.bufferValid);
    scroll.RefreshBuffer();
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 3, 1}));
    EXPECT_EQ(scroll.scrollOffset, 100);
}

TEST_F(AMonthlyScroll, findsTheDayUnderAWindowPointBelowTheHeader) {
    Paint(2007, 3, 0);
    // 1 March is in column 3 of the first row: layout (198, 21), window y + 21.
    EXPECT_EQ(DateOf(scroll.DayAt({200, 42})), (Date{2007, 3, 1}));
    EXPECT_EQ(scroll.DayAt({200, 20}), nullptr);  // the header row
    EXPECT_EQ(scroll.DayAt({3, 100}), nullptr);   // the inset beside the grid
    scroll.scrollOffset = 85;  // the second row's top at the top of the calendar area
    EXPECT_EQ(scroll.ToWindow({198, 85, 263, 150}), (Rect{198, 21, 263, 86}));
    EXPECT_EQ(DateOf(scroll.DayAt({200, 21})), (Date{2007, 3, 1}));  // the shared border: the earlier day
    EXPECT_EQ(DateOf(scroll.DayAt({200, 22})), (Date{2007, 3, 8}));
}

TEST_F(AMonthlyScroll, firstVisibleDayIsTheFirstCellAtMost8PixelsAboveTheTop) {
    Paint(2007, 3, 0);
    // Rows of March start at layout 21, 85, 149; April's block starts at 342.
    const struct {
        int offset;
        Date want;
    } cases[] = {{0, {2007, 3, 1}},   {29, {2007, 3, 1}},  {30, {2007, 3, 5}},
                 {93, {2007, 3, 5}},  {94, {2007, 3, 12}}, {350, {2007, 4, 1}}};
    for (const auto& c : cases) {
        scroll.scrollOffset = c.offset;
        EXPECT_EQ(DateOf(scroll.FirstVisibleDay()), c.want) << "offset " << c.offset;
    }
}

// Whichever way it was reached, the column's end: 31 December 3000's row at the
// window's bottom, no day after it, and no step further.
void ExpectMonthlyEnd(MonthlyScroll& scroll) {
    // The 460-wide column starts at 0: 31 December, a Wednesday, spans x 134 to 199.
    const CalDay* last = scroll.DayAt({150, 398});
    ASSERT_EQ(DateOf(last), (Date{3000, 12, 31}));
    EXPECT_EQ(scroll.ToWindow(last->rect).bottom, 400);
    EXPECT_EQ(scroll.DayAt({250, 398}), nullptr) << "the cell after the last day";
    EXPECT_EQ(scroll.scrollLimit, scroll.scrollOffset);
    const int offset = scroll.scrollOffset;
    for (int i = 0; i < 3; ++i) {
        scroll.WeekForward();
        scroll.RefreshBuffer();
    }
    EXPECT_EQ(scroll.scrollOffset, offset);
    EXPECT_EQ(DateOf(scroll.DayAt({150, 398})), (Date{3000, 12, 31}));
}

TEST_F(AMonthlyScroll, endsWithDecember3000AtTheWindowsBottomAtThePaint) {
    world.position.year = 3000;
    world.position.month = 12;
    scroll.Resize(460, 400);
    scroll.RefreshBuffer();
    EXPECT_EQ(PositionOf(world.position), (Date{3000, 11, 1}));
    EXPECT_EQ(scroll.scrollOffset, 305);
    ExpectMonthlyEnd(scroll);
}

TEST_F(AMonthlyScroll, endsWithDecember3000AtTheWindowsBottomHoweverItIsReached) {
    {
        SCOPED_TRACE("a year forward from December 2999");
        Paint(2999, 12, 0);
        scroll.YearForward();
        scroll.RefreshBuffer();
        ExpectMonthlyEnd(scroll);
    }
    {
        SCOPED_TRACE("week after week from October 3000");
        Paint(3000, 10, 0);
        for (int i = 0; i < 20; ++i) {
            scroll.WeekForward();
            scroll.RefreshBuffer();
        }
        ExpectMonthlyEnd(scroll);
    }
    {
        SCOPED_TRACE("drags far down");
        Paint(3000, 9, 0);
        for (int i = 0; i < 20; ++i) {
            scroll.StartDrag(400);
            scroll.DragTo(0);
            scroll.RefreshBuffer();
        }
        ExpectMonthlyEnd(scroll);
    }
}

TEST_F(AMonthlyScroll, clampsAStoredOffsetBeyondTheImageToTheLimitAtTheFirstPaint) {
    world.position.year = 2007;
    world.position.month = 3;
    scroll.scrollOffset = 1000;  // a hand-edited settings file: 600 rows below the image's end
    scroll.Resize(460, 400);
    scroll.RefreshBuffer();
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 3, 1}));
    EXPECT_EQ(scroll.scrollOffset, 400);
    EXPECT_EQ(scroll.scrollLimit, 400);
}

TEST_F(AMonthlyScroll, asksForTheLinearViewOnlyOnceItHasPainted) {
    EXPECT_EQ(scroll.Resize(460, 235), SizeChange::Relaid);
    scroll.RefreshBuffer();
    EXPECT_EQ(scroll.Resize(460, 236), SizeChange::Relaid);
    EXPECT_EQ(scroll.Resize(460, 235), SizeChange::OtherView);
    EXPECT_EQ(scroll.clientRect, (Rect{0, 0, 460, 236}));
}

TEST_F(AMonthlyScroll, correctsAnOffsetBeyondTheLastLimitWhenResized) {
    Paint(2007, 3, 450);
    EXPECT_EQ(scroll.Resize(460, 500), SizeChange::Relaid);
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 4, 1}));
    EXPECT_EQ(scroll.scrollOffset, 450 - 342);
}

TEST_F(AMonthlyScroll, keepsWhatShowAtSetWhenResizedToTheSameSize) {
    Paint(2007, 3, 0);  // painted at 400: limit 400
    world.position.month = 6;
    scroll.ShowAt({0, 0, 460, 700}, 450);
    EXPECT_EQ(scroll.Resize(460, 700), SizeChange::None);
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 6, 1}));
    EXPECT_EQ(scroll.scrollOffset, 450);
    EXPECT_EQ(scroll.bufferRect, (Rect{0, 0, 460, 1400}));
}

// --- The row of days: client 600 x 200, so the image is 1200 wide and the limit 600.

class ALinearScroll : public ::testing::Test {
protected:
    void Paint(Date position, int offset, int width = 600) {
        world.position.year = position.year;
        world.position.month = position.month;
        world.position.day = position.day;
        scroll.Resize(width, 200);
        scroll.RefreshBuffer();
        scroll.scrollOffset = offset;
    }

    ViewWorld world;
    LinearScroll scroll{world.position, world.store, TestStyle()};
};

struct DayStepCase {
    std::string name;
    Date start;
    int offset;
    bool forward;
    Date want;
    int wantOffset;
};

class ALinearDayStep : public ALinearScroll, public ::testing::WithParamInterface<DayStepCase> {};

TEST_P(ALinearDayStep, movesByADayAndByWeeksAtTheEdgesOfTheImage) {
    const DayStepCase& c = GetParam();
    Paint(c.start, c.offset);
    c.forward ? scroll.DayForward() : scroll.DayBack();
    scroll.RefreshBuffer();
    EXPECT_EQ(PositionOf(world.position), c.want);
    EXPECT_EQ(scroll.scrollOffset, c.wantOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ALinearDayStep,
    ::testing::Values(DayStepCase{"forwardWithinTheImage", {2007, 3, 1}, 0, true, {2007, 3, 1}, 64},
                      // 580 + 64 = 644 passes 600: a week on, 644 - 448.
                      DayStepCase{"forwardPastTheLimit", {2007, 3, 1}, 580, true, {2007, 3, 8}, 196},
                      // The paint ends the row at the window's right edge: from 18 December,
                      // 14 cells make 897 pixels, 297 of them left of the window.
                      DayStepCase{"forwardAtTheEndOf3000", {3000, 12, 25}, 290, true, {3000, 12, 18}, 297},
                      // 20 - 64 = -44: the paint steps a week back, -44 + 448.
                      DayStepCase{"backBelowZero", {2007, 3, 1}, 20, false, {2007, 2, 22}, 404},
                      DayStepCase{"backInTheFirstWeekOf1970", {1970, 1, 5}, 20, false, {1970, 1, 5}, 0}),
    CaseName<DayStepCase>);

struct LinearWheelCase {
    std::string name;
    Date start;
    int delta;
    bool shift, ctrl;
    Date want;
};

class ALinearWheelWithKeys : public ALinearScroll, public ::testing::WithParamInterface<LinearWheelCase> {};

TEST_P(ALinearWheelWithKeys, movesTheWeekOrMonthAndKeepsTheOffset) {
    const LinearWheelCase& c = GetParam();
    Paint(c.start, 100);
    scroll.Wheel(c.delta, c.shift, c.ctrl);
    EXPECT_EQ(PositionOf(world.position), c.want);
    EXPECT_EQ(scroll.scrollOffset, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ALinearWheelWithKeys,
    ::testing::Values(LinearWheelCase{"ctrlForward", {2007, 3, 1}, -120, false, true, {2007, 3, 8}},
                      LinearWheelCase{"ctrlBack", {2007, 3, 1}, 120, false, true, {2007, 2, 22}},
                      LinearWheelCase{"ctrlBackInTheFirstWeekOf1970", {1970, 1, 3}, 120, false, true, {1970, 1, 3}},
                      LinearWheelCase{"shiftForward", {2007, 3, 15}, -120, true, false, {2007, 4, 15}},
                      LinearWheelCase{"shiftWinsOverCtrl", {2007, 3, 15}, -120, true, true, {2007, 4, 15}},
                      // The day is kept within the new month.
                      LinearWheelCase{"shiftForwardOntoAShorterMonth", {2007, 1, 31}, -120, true, false, {2007, 2, 28}},
                      LinearWheelCase{"shiftBackOntoAShorterMonth", {2008, 3, 31}, 120, true, false, {2008, 2, 29}},
                      LinearWheelCase{"shiftForwardInDecember3000", {3000, 12, 5}, -120, true, false, {3000, 12, 5}},
                      LinearWheelCase{"shiftBackInJanuary1970", {1970, 1, 20}, 120, true, false, {1970, 1, 20}}),
    CaseName<LinearWheelCase>);

TEST_F(ALinearScroll, weekStepsAfterAMonthStepStartFromARealDay) {
    Paint({2007, 3, 31}, 0);
    scroll.MonthForward();  // 30 April, not "31 April"
    scroll.WeekForward();
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 5, 7}));
    EXPECT_EQ(DateOf(&scroll.calendar.days.front()), (Date{2007, 5, 7}));
}

TEST_F(ALinearScroll, dragsByPixelsAndByWeeksPastEitherEnd) {
    Paint({2007, 3, 1}, 100);
    scroll.StartDrag(300);
    scroll.DragTo(200);  // the mouse to the left: later days
    EXPECT_EQ(scroll.scrollOffset, 200);
    scroll.DragTo(-250);  // 650 past the limit: a week on
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 3, 8}));
    EXPECT_EQ(scroll.scrollOffset, 650 - 448);
    scroll.DragTo(100);  // 202 - 350 = -148: a week back at the paint
    scroll.RefreshBuffer();
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 3, 1}));
    EXPECT_EQ(scroll.scrollOffset, 300);
}

TEST_F(ALinearScroll, firstVisibleDayIsTheFirstCellAtMost10PixelsLeftOfTheWindow) {
    Paint({2007, 3, 1}, 0);
    const struct {
        int offset;
        Date want;
    } cases[] = {{0, {2007, 3, 1}}, {74, {2007, 3, 2}}, {75, {2007, 3, 3}}};
    for (const auto& c : cases) {
        scroll.scrollOffset = c.offset;
        EXPECT_EQ(DateOf(scroll.FirstVisibleDay()), c.want) << "offset " << c.offset;
    }
}

TEST_F(ALinearScroll, keepsABufferAtLeast896Wide) {
    Paint({2007, 3, 1}, 0, 300);
    EXPECT_EQ(scroll.bufferRect, (Rect{0, 0, 896, 200}));
    EXPECT_EQ(scroll.scrollLimit, 596);
}

// Whichever way it was reached, the row's end: 31 December 3000 at the window's right
// edge, and no step further.
void ExpectLinearEnd(LinearScroll& scroll) {
    const CalDay* last = scroll.DayAt({599, 100});
    ASSERT_EQ(DateOf(last), (Date{3000, 12, 31}));
    EXPECT_EQ(scroll.ToWindow(last->rect).right, 600);
    EXPECT_EQ(scroll.scrollLimit, scroll.scrollOffset);
    const int offset = scroll.scrollOffset;
    for (int i = 0; i < 3; ++i) {
        scroll.DayForward();
        scroll.RefreshBuffer();
    }
    EXPECT_EQ(scroll.scrollOffset, offset);
    EXPECT_EQ(DateOf(scroll.DayAt({599, 100})), (Date{3000, 12, 31}));
}

TEST_F(ALinearScroll, endsWith31December3000AtTheWindowsRightEdgeHoweverItIsReached) {
    {
        SCOPED_TRACE("a paint at the last day");
        world.position.year = 3000;
        world.position.month = 12;
        world.position.day = 31;
        scroll.Resize(600, 200);
        scroll.RefreshBuffer();
        // From 17 December, 15 cells make 961 pixels, 361 of them left of the window.
        EXPECT_EQ(PositionOf(world.position), (Date{3000, 12, 17}));
        EXPECT_EQ(scroll.scrollOffset, 361);
        ExpectLinearEnd(scroll);
    }
    {
        SCOPED_TRACE("day after day from 1 December");
        Paint({3000, 12, 1}, 0);
        for (int i = 0; i < 40; ++i) {
            scroll.DayForward();
            scroll.RefreshBuffer();
        }
        ExpectLinearEnd(scroll);
    }
    {
        SCOPED_TRACE("a month forward from 31 December 2999 and drags far left");
        Paint({2999, 12, 31}, 0);
        scroll.MonthForward();
        scroll.RefreshBuffer();
        for (int i = 0; i < 60; ++i) {
            scroll.StartDrag(600);
            scroll.DragTo(0);
            scroll.RefreshBuffer();
        }
        ExpectLinearEnd(scroll);
    }
}

TEST_F(ALinearScroll, asksForTheMonthlyViewOnlyOnceItHasPainted) {
    EXPECT_EQ(scroll.Resize(600, 296), SizeChange::Relaid);
    scroll.RefreshBuffer();
    EXPECT_EQ(scroll.Resize(600, 295), SizeChange::Relaid);
    EXPECT_EQ(scroll.Resize(600, 296), SizeChange::OtherView);
    EXPECT_EQ(scroll.Resize(600, 295), SizeChange::None);
}

TEST_F(ALinearScroll, correctsAnOffsetBeyondTheLastLimitWhenResized) {
    Paint({2007, 3, 1}, 650);
    EXPECT_EQ(scroll.Resize(700, 200), SizeChange::Relaid);
    EXPECT_EQ(PositionOf(world.position), (Date{2007, 3, 8}));
    EXPECT_EQ(scroll.scrollOffset, 650 - 448);
}

TEST_F(ALinearScroll, showAtStartsTheRowAtThePositionWithOffsetZero) {
    Paint({2007, 3, 1}, 300);
    world.position.day = 20;
    scroll.ShowAt({0, 0, 500, 150});
    EXPECT_EQ(scroll.scrollOffset, 0);
    EXPECT_EQ(DateOf(scroll.FirstVisibleDay()), (Date{2007, 3, 20}));
    EXPECT_EQ(scroll.Resize(500, 150), SizeChange::None);
}

}  // namespace
}  // namespace veltrin
