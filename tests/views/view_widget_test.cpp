// The real view widgets on the offscreen platform, driven by real events: the keys'
// commands, the wheel, scroll-drags, resizes, and what a paint puts on the window.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "calendar/cal_day.h"
#include "core/switches.h"
#include "res/commands.h"
#include "support/temp_dir.h"
#include "view_events.h"
#include "view_world.h"
#include "views/calendar_view.h"
#include "views/linear_view.h"

namespace veltrin {
namespace {

using testing::Grab;
using testing::TestFrame;
using testing::ViewWorld;


// Drops the alpha, so that a pixel of any image format compares directly with Rgb() values and
// with kBlack or kWhite.
Color PixelAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return Rgb(qRed(p), qGreen(p), qBlue(p));
}

// The turn is given as an angle only and the pixel delta stays empty, as with a classic wheel.
// sendEvent runs the handler before it returns, so a test can read the offset on its next line.
void SendWheel(QWidget& view, QPoint at, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&view, &event);
}

// The event names neither a changed nor a held button, so the view cannot take it for a part of a
// scroll-drag.
void SendHover(QWidget& view, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// A monthly view of 460 x 400 in a shown frame, painted once: its limit is 400.
class AMonthlyView : public ::testing::Test {
protected:
    // The signals are connected before the frame shows, so the host misses nothing the view emits
    // from then on. The grab forces the first paint, which sets the scroll limit: until then it is
    // 0, and a resize asks for no other view.
    void SetUp() override {
        world.Wire(*view);
        frame.Show(*view, 460, 400);
        Grab(*view);
    }

    ViewWorld world{2007, 3};
    TestFrame frame;
    // The frame's widget is the parent and deletes the view. Members are destroyed in reverse
    // order, so this happens while world, whose context the view works with, still lives; world
    // must stay declared above frame.
    CCalendarView* view = new CCalendarView(world.context, &frame.widget);
};

// A linear view of 600 x 200 in a shown frame, painted once: its limit is 600.
class ALinearView : public ::testing::Test {
protected:
    void SetUp() override {
        world.Wire(*view);
        frame.Show(*view, 600, 200);
        Grab(*view);
    }

    ViewWorld world{2007, 3, 1};
    TestFrame frame;
    // Deleted by the frame's widget, before world goes, as in AMonthlyView.
    CLinearView* view = new CLinearView(world.context, &frame.widget);
};

// Both views report to one host, so its list counts the commands of either: six taken by the
// monthly view and six by the linear one make 12 hints, and a refused command must add none.
TEST(TheViews, takeOnlyTheirOwnDirectionCommands) {
    ViewWorld world;
    CCalendarView monthly(world.context);
    CLinearView linear(world.context);
    world.Wire(monthly);
    world.Wire(linear);
    const int monthlyCommands[] = {kCmdWeekBack,  kCmdWeekForward, kCmdMonthBack,
                                   kCmdMonthForward, kCmdYearBack, kCmdYearForward};
    const int linearCommands[] = {kCmdDayBack,         kCmdDayForward,       kCmdLinearWeekBack,
                                  kCmdLinearWeekForward, kCmdLinearMonthBack, kCmdLinearMonthForward};
    for (const int command : monthlyCommands) {
        EXPECT_TRUE(monthly.OnCommand(command)) << command;
        EXPECT_FALSE(linear.OnCommand(command)) << command;
    }
    for (const int command : linearCommands) {
        EXPECT_FALSE(monthly.OnCommand(command)) << command;
        EXPECT_TRUE(linear.OnCommand(command)) << command;
    }
    // Commands of the frame and of a switch belong to neither view: both must answer false, so
    // that the caller can pass them on. The braces turn the constants into int, because a braced
    // list in a range-for needs one element type.
    for (const int command : {int{kCmdHelpKey}, int{kCmdAbout}, CommandOfSwitch(*SwitchOfKey("backup"))}) {
        EXPECT_FALSE(monthly.OnCommand(command)) << command;
        EXPECT_FALSE(linear.OnCommand(command)) << command;
    }
    EXPECT_EQ(world.host.retired.size(), 12u);  // hint 138 for each command taken
}

// Each step starts where the one before it ended. A week moves the offset by one row of 65 pixels
// and leaves the month alone; a month or a year changes the position and keeps the offset, here
// 65.
TEST_F(AMonthlyView, stepsByWeeksMonthsAndYearsWithTheKeysCommands) {
    const struct {
        int command;
        int wantYear, wantMonth, wantOffset;
    } steps[] = {
        {kCmdWeekForward, 2007, 3, 65},  {kCmdWeekForward, 2007, 3, 130}, {kCmdWeekBack, 2007, 3, 65},
        {kCmdMonthForward, 2007, 4, 65}, {kCmdYearForward, 2008, 4, 65},  {kCmdYearBack, 2007, 4, 65},
        {kCmdMonthBack, 2007, 3, 65},
    };
    for (const auto& step : steps) {
        // Cleared for each step, so that the comparison below shows exactly one hint per command
        // and not a running total.
        world.host.retired.clear();
        ASSERT_TRUE(view->OnCommand(step.command));
        Grab(*view);
        EXPECT_EQ(world.position.year, step.wantYear) << step.command;
        EXPECT_EQ(world.position.month, step.wantMonth) << step.command;
        EXPECT_EQ(view->scrollOffset(), step.wantOffset) << step.command;
        EXPECT_EQ(world.host.retired, std::vector<int>{kHintScroll}) << step.command;
    }
}

// Shift outranks Ctrl: with both held, April 2008 becomes April 2009 and not May 2008. A negative
// delta goes forward in time. The turns build on each other, as the offset of 65 kept through the
// month and year turns shows.
TEST_F(AMonthlyView, turnsTheWheelByAWeekOrWithKeysByAMonthOrYear) {
    const struct {
        int delta;
        Qt::KeyboardModifiers modifiers;
        int wantYear, wantMonth, wantOffset;
    } turns[] = {
        {-120, Qt::NoModifier, 2007, 3, 65},      {-120, Qt::NoModifier, 2007, 3, 130},
        {120, Qt::NoModifier, 2007, 3, 65},       {-120, Qt::ControlModifier, 2007, 4, 65},
        {-120, Qt::ShiftModifier, 2008, 4, 65},   {-120, Qt::ShiftModifier | Qt::ControlModifier, 2009, 4, 65},
        {120, Qt::ControlModifier, 2009, 3, 65},
    };
    for (const auto& turn : turns) {
        SendWheel(*view, {100, 100}, {0, turn.delta}, turn.modifiers);
        EXPECT_EQ(world.position.year, turn.wantYear);
        EXPECT_EQ(world.position.month, turn.wantMonth);
        EXPECT_EQ(view->scrollOffset(), turn.wantOffset);
    }
    // The round brackets matter: they make a vector of as many hints as there are turns, while
    // braces would make one of two numbers.
    EXPECT_EQ(world.host.retired, std::vector<int>(std::size(turns), kHintScroll));
}

// Deltas are summed and only whole multiples of 120 scroll: 12 x -10 is -120 and gives one row of
// 65, while 11 x -10 stops at -110 and gives none. One event may hold several steps, as -360 gives
// 3 x 65 = 195. Pixel deltas are summed in the same way: 6 x -40 is -240, two rows or 130.
TEST_F(AMonthlyView, addsUpTheSmallDeltasOfATouchpadToWholeSteps) {
    // A touchpad or a fine wheel sends many small deltas per gesture; each 120 of them
    // make one week row, as one notch of a classic wheel does.
    struct Gesture {
        const char* name;
        std::vector<QPoint> angles;   // angle deltas, one event each
        std::vector<QPoint> pixels;   // pixel deltas of events without an angle
        int wantOffset;
    };
    const Gesture gestures[] = {
        {"twelve tenths of a notch", std::vector<QPoint>(12, {0, -10}), {}, 65},
        {"eleven tenths", std::vector<QPoint>(11, {0, -10}), {}, 0},
        {"three notches at once", {{0, -360}}, {}, 195},
        {"forward, then back again", {{0, -100}, {0, 100}}, {}, 0},
        {"pixels only", {}, std::vector<QPoint>(6, {0, -40}), 130},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        view->ShowAt({0, 0, 460, 400}, 0);
        // The remainder outlives a gesture: eleven tenths end with 110 of the 120 collected. Each
        // gesture has to start from nothing, or its result would depend on the one before.
        view->Scroll().wheelRemainder = 0;
        Grab(*view);
        for (const QPoint& a : g.angles) SendWheel(*view, {100, 100}, a);
        for (const QPoint& p : g.pixels) {
            // Built by hand, since SendWheel sends an angle and leaves the pixels empty, the
            // reverse of what is needed here.
            QWheelEvent event({100, 100}, view->mapToGlobal(QPoint(100, 100)), p, QPoint(), Qt::NoButton,
                              Qt::NoModifier, Qt::ScrollUpdate, false);
            QApplication::sendEvent(view, &event);
        }
        EXPECT_EQ(view->scrollOffset(), g.wantOffset);
    }
}

// A zero delta must not count as a turn in either direction: the offset stays, and the scroll hint
// is not retired for it.
TEST_F(AMonthlyView, takesAWheelEventWithoutATurnAsNoStep) {
    SendWheel(*view, {100, 100}, {0, 0});
    EXPECT_EQ(view->scrollOffset(), 0);
    EXPECT_TRUE(world.host.retired.empty());
}

TEST_F(AMonthlyView, scrollsWithAMouseDragAndShowsTheResizeCursorWhileItRuns) {
    // Days of March 2007 hold no photos: a press anywhere starts a scroll-drag.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, {200, 300});
    EXPECT_EQ(view->cursor, Qt::SizeVerCursor);
    // The content follows the pointer: 50 pixels up, from 300 to 250, add 50 to the offset.
    QTest::mouseMove(view, {200, 250});
    EXPECT_EQ(view->scrollOffset(), 50);
    QTest::mouseMove(view, {200, 400});  // 50 - 150: back into February at the paint
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, {200, 400});
    EXPECT_EQ(view->cursor, Qt::ArrowCursor);
    Grab(*view);
    EXPECT_EQ(world.position.month, 2);
    // The offset may be negative between a move and the next paint. That paint steps back one
    // month and adds 342 to the -100, so the same place stays in the window at 242.
    EXPECT_EQ(view->scrollOffset(), -100 + 342);
    EXPECT_EQ(world.host.retired, (std::vector<int>{kHintScroll, kHintScroll}));

    SendHover(*view, {30, 40});  // no button: only the hint choice's point moves
    // The pointer is now far from where the button was released. An unchanged offset below shows
    // that the release ended the drag.
    EXPECT_EQ(world.host.lastMousePoint, (Point{30, 40}));
    EXPECT_EQ(view->scrollOffset(), 242);
}

TEST_F(AMonthlyView, paintsTheBufferBelowTheHeaderRowAndRedrawsItOnlyWhenStale) {
    // Moves the offset to 65, so that the comparison below would notice a paint that copies the
    // buffer from its top.
    view->OnCommand(kCmdWeekForward);
    const QImage window = Grab(*view);
    const CalendarScroll& scroll = view->Scroll();
    // A step within the image copies another part of it.
    EXPECT_EQ(window.copy(0, 21, 460, 379), scroll.buffer.copy(0, 65, 460, 379).convertToFormat(QImage::Format_RGB32));
    // The weekday names over the column, the line of pen 2 beneath them.
    EXPECT_EQ(window.copy(0, 0, 460, 20), view->weekdayHeader.copy(0, 0, 460, 20).convertToFormat(QImage::Format_RGB32));
    for (const int x : {0, 230, 459}) EXPECT_EQ(PixelAt(window, x, 20), Rgb(126, 114, 98)) << x;

    // A photo put on a shown day appears only once the image is stale.
    testing::TempDir dir;
    const auto photo = testing::CopyCameraFiles(dir.path(), {"canon-ixus.jpg"})[0];
    // The photo goes straight into the store and past the controller, so no photosChanged signal
    // arrives and the view's buffer keeps its old content.
    ASSERT_TRUE(world.store.AddPhoto(2007, 3, 14, photo));
    EXPECT_EQ(Grab(*view), window) << "the image was drawn again although nothing made it stale";
    view->InvalidateBuffer();
    EXPECT_NE(Grab(*view), window);
}

// The limit is exact: 236 rows stay monthly and 235 ask for the other view. The scroll limit of 0
// marks a view not painted yet, whose early sizes come from the window being laid out and must not
// switch views.
TEST_F(AMonthlyView, asksForTheLinearViewBelow236RowsOnlyAfterItsFirstPaint) {
    ViewWorld fresh;
    TestFrame unpainted;
    auto* other = new CCalendarView(fresh.context, &unpainted.widget);
    fresh.Wire(*other);
    other->setGeometry(0, 0, 460, 400);
    unpainted.widget.show();  // resized, not yet painted
    // Makes sure that show() has not painted already; otherwise the silence checked below would
    // prove nothing.
    ASSERT_EQ(other->Scroll().scrollLimit, 0);
    other->resize(460, 235);
    EXPECT_TRUE(fresh.host.switches.empty());

    view->resize(460, 236);
    EXPECT_TRUE(world.host.switches.empty());
    view->resize(460, 235);
    // One entry only, with the new width and height, so the frame can give the other view the same
    // size.
    EXPECT_EQ(world.host.switches, (std::vector<std::pair<int, int>>{{460, 235}}));
}

TEST_F(AMonthlyView, keepsThePositionThatShowAtSetWhenQtDeliversTheSameSize) {
    world.position.month = 6;
    // The paint of March left a limit of 400. Cutting 450 down to it would show a wrong place in
    // June, whose own limit is known only after its paint.
    view->ShowAt({0, 0, 460, 700}, 450);  // beyond the limit of the last paint
    view->resize(460, 700);
    EXPECT_EQ(world.position.month, 6);
    EXPECT_EQ(view->scrollOffset(), 450);
}

// Every day cell the window answers for, in the order of the points' rows and columns.
std::vector<const CalDay*> CellsShown(CXView& view, int step) {
    // Samples a grid of points, so the step must be smaller than a cell's sides or a cell could
    // slip through. A cell hit by many points is entered once, by its address; two cells for the
    // same date therefore stay two entries, which ExpectNothingAfterTheLastDay relies on.
    std::vector<const CalDay*> cells;
    for (int y = 0; y < view.height(); y += step) {
        for (int x = 0; x < view.width(); x += step) {
            const CalDay* cell = view.DayAt({x, y});
            if (cell && std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
        }
    }
    return cells;
}

// No cell the window shows lies after 31 December 3000, and that day has one cell.
void ExpectNothingAfterTheLastDay(CXView& view) {
    int lastDays = 0;
    for (const CalDay* cell : CellsShown(view, 8)) {
        EXPECT_LE((CalendarDay{cell->year, cell->month, cell->day}), (CalendarDay{3000, 12, 31}));
        lastDays += cell->year == 3000 && cell->month == 12 && cell->day == 31;
    }
    // Fails both when the last day is not in the window and when a second cell stands for it.
    EXPECT_EQ(lastDays, 1);
}

TEST_F(AMonthlyView, stopsWithDecember3000AtItsBottomAndTakesNoDropPastTheLastDay) {
    view->ShowDay({2999, 6, 1});
    // Three years from June 2999 would lead to 3002, past the calendar's end. The command still
    // counts as taken when there is no more way to go.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(view->OnCommand(kCmdYearForward));
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(view->OnCommand(kCmdWeekForward));
        // Painted after each step, because an offset that runs out of a month is turned into
        // another month only by the paint.
        Grab(*view);
    }
    const QImage window = Grab(*view);
    ExpectNothingAfterTheLastDay(*view);
    // The last row at the window's bottom: 31 December's lower border is its last row.
    const QPoint last = testing::CentreOfDay(*view, 3000, 12, 31);
    // A rect's bottom is exclusive: 400 here means that row 399 is the cell's last, the one whose
    // colour is checked next.
    EXPECT_EQ(view->Scroll().ToWindow(view->DayAt(testing::ToPoint(last))->rect).bottom, 400);
    EXPECT_EQ(PixelAt(window, last.x(), 399), kBlack);
    // The cell after it is empty, and a drop there is refused.
    const QPoint after(last.x() + 64, last.y());
    EXPECT_EQ(view->DayAt(testing::ToPoint(after)), nullptr);
    EXPECT_EQ(PixelAt(window, after.x(), after.y()), kWhite);
    testing::TempDir dir;
    const auto photo = testing::CopyCameraFiles(dir.path(), {"canon-ixus.jpg"})[0];
    const auto before = testing::ReadBytes(photo);
    const auto files = testing::FileDrag({photo});
    // Entering judges only what is dragged, so it is accepted even over a spot without a day.
    // Moving and dropping judge the place as well and refuse it. The drop is sent in spite of the
    // refused move, to show that it checks for itself.
    EXPECT_TRUE(testing::SendDragEnter(*view, after, *files).accepted) << "a JPEG file is welcome";
    EXPECT_FALSE(testing::SendDragMove(*view, after, *files).accepted);
    EXPECT_FALSE(testing::SendDrop(*view, after, *files).accepted);
    // No batch may have started: a refused drop must leave the photo's bytes as they were.
    EXPECT_FALSE(world.controller.Busy());
    EXPECT_EQ(testing::ReadBytes(photo), before);
}

TEST_F(ALinearView, stopsWith31December3000AtItsRightEdgeClosedByItsMonthsName) {
    view->ShowDay({3000, 11, 20});
    // Sixty days from 20 November would lead to 19 January 3001, so the last steps push against
    // the calendar's end.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(view->OnCommand(kCmdDayForward));
        Grab(*view);
    }
    const QImage window = Grab(*view);
    ExpectNothingAfterTheLastDay(*view);
    // Column 599 is the last of a window 600 wide; the cell found there must be the last day, with
    // its exclusive right edge at 600.
    const CalDay* last = view->DayAt({599, 100});
    ASSERT_NE(last, nullptr);
    EXPECT_EQ((CalendarDay{last->year, last->month, last->day}), (CalendarDay{3000, 12, 31}));
    EXPECT_EQ(view->Scroll().ToWindow(last->rect).right, 600);
    for (const int y : {83, 100, 147}) EXPECT_EQ(PixelAt(window, 599, y), kBlack) << "its right border at " << y;
    // "December 3000" ends the title band 10 pixels inside the window's edge.
    bool titleNearTheEnd = false;
    // The shapes of the letters depend on the font, so this looks for one black pixel anywhere in
    // the band's last columns instead of comparing an image.
    for (int x = 560; x < 590; ++x) {
        for (int y = 42; y < 62; ++y) titleNearTheEnd = titleNearTheEnd || PixelAt(window, x, y) == kBlack;
    }
    EXPECT_TRUE(titleNearTheEnd);
}

// A day moves the offset by 64, while a week or a month moves the position itself. The last step
// goes from offset 0 to -64; the paint then sets the position a week back, to 22 February, and
// adds 7 x 64 = 448. The result, 384, is six days on: 28 February at the left edge.
TEST_F(ALinearView, stepsByDaysWeeksAndMonthsWithTheKeysCommands) {
    const struct {
        int command;
        int wantMonth, wantDay, wantOffset;
    } steps[] = {
        {kCmdDayForward, 3, 1, 64},         {kCmdDayBack, 3, 1, 0},
        {kCmdLinearWeekForward, 3, 8, 0},   {kCmdLinearMonthForward, 4, 8, 0},
        {kCmdLinearMonthBack, 3, 8, 0},     {kCmdLinearWeekBack, 3, 1, 0},
        {kCmdDayBack, 2, 22, -64 + 448},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(view->OnCommand(step.command));
        Grab(*view);
        EXPECT_EQ(world.position.month, step.wantMonth) << step.command;
        EXPECT_EQ(world.position.day, step.wantDay) << step.command;
        EXPECT_EQ(view->scrollOffset(), step.wantOffset) << step.command;
    }
    EXPECT_EQ(world.host.retired, std::vector<int>(std::size(steps), kHintScroll));
}

// Ctrl turns by a week and Shift by a month. Both keep the offset of 64, so the last plain turn
// ends at 128.
TEST_F(ALinearView, turnsTheWheelByADayOrWithKeysByAWeekOrMonth) {
    SendWheel(*view, {100, 100}, {0, -120});
    EXPECT_EQ(view->scrollOffset(), 64);
    SendWheel(*view, {100, 100}, {0, -120}, Qt::ControlModifier);
    EXPECT_EQ(world.position.day, 8);
    SendWheel(*view, {100, 100}, {0, -120}, Qt::ShiftModifier);
    EXPECT_EQ(world.position.month, 4);
    SendWheel(*view, {100, 100}, {-120, 0});  // a horizontal wheel turns the same way
    EXPECT_EQ(view->scrollOffset(), 128);
}

TEST_F(ALinearView, scrollsWithAMouseDragAndPaintsTheBufferAtItsOffset) {
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, {300, 10});
    EXPECT_EQ(view->cursor, Qt::SizeHorCursor);
    QTest::mouseMove(view, {200, 10});
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, {200, 10});
    EXPECT_EQ(view->scrollOffset(), 100);
    const QImage window = Grab(*view);
    // Unlike the monthly view, this one keeps no header row apart: the whole window is a piece of
    // the buffer, starting 100 pixels in.
    EXPECT_EQ(window, view->Scroll().buffer.copy(100, 0, 600, 200).convertToFormat(QImage::Format_RGB32));
}

TEST_F(ALinearView, asksForTheMonthlyViewAbove295RowsOnlyAfterItsFirstPaint) {
    ViewWorld fresh;
    TestFrame unpainted;
    auto* other = new CLinearView(fresh.context, &unpainted.widget);
    fresh.Wire(*other);
    other->setGeometry(0, 0, 600, 200);
    unpainted.widget.show();
    ASSERT_EQ(other->Scroll().scrollLimit, 0);
    other->resize(600, 296);
    EXPECT_TRUE(fresh.host.switches.empty());

    // The monthly view gives way only below 236 rows, so at heights from 236 to 295 neither view
    // asks for the other and the two cannot send the frame back and forth.
    view->resize(600, 295);
    EXPECT_TRUE(world.host.switches.empty());
    view->resize(600, 296);
    EXPECT_EQ(world.host.switches, (std::vector<std::pair<int, int>>{{600, 296}}));
}

// Every warning Qt's log receives while it lives.
class CapturedWarnings {
public:
    // Qt takes a plain function as handler, which cannot carry an object; the texts are therefore
    // static, and each new instance empties them. Use one instance at a time.
    CapturedWarnings() : previous_(qInstallMessageHandler(&Capture)) { Texts().clear(); }
    ~CapturedWarnings() { qInstallMessageHandler(previous_); }
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static void Capture(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Messages of other types are dropped, not handed to the previous handler.
        if (type == QtWarningMsg) Texts().push_back(text.toStdString());
    }
    QtMessageHandler previous_;
};

// A failure inside a handler must end as a warning in Qt's log and leave a view that works again
// once its position is valid.
TEST(AView, staysUsableAfterAHandlerFails) {
    ViewWorld world;
    TestFrame frame;
    auto* view = new CLinearView(world.context, &frame.widget);
    frame.Show(*view, 600, 200);
    {
        const CapturedWarnings warnings;
        world.position.year = 1800;  // outside every date operation's range
        view->OnCommand(kCmdLinearWeekForward);
        Grab(*view);
        // Without a warning the failure never happened and the rest would pass for nothing.
        // Stopping here also keeps front() below from reading an empty list.
        ASSERT_FALSE(CapturedWarnings::Texts().empty()) << "the handler did not fail: the test shows nothing";
        EXPECT_TRUE(CapturedWarnings::Texts().front().starts_with("Veltrin calendar view: "))
            << CapturedWarnings::Texts().front();
    }
    world.position.year = 2007;
    world.position.day = 1;
    // Only the year and the day are put right, then the view is shown anew. The next command has
    // to step from 1 to 8 and the paint has to bring back cells that DayAt can find.
    view->ShowAt({0, 0, 600, 200});
    view->OnCommand(kCmdLinearWeekForward);
    Grab(*view);
    EXPECT_EQ(world.position.day, 8);
    EXPECT_NE(view->DayAt({10, 120}), nullptr);
}

}  // namespace
}  // namespace veltrin
