// The window as a whole: the application object and the main frame with their real
// views, hint bar and menu, driven by real key and mouse events on the offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "app/app_settings.h"
#include "app/hint_bar.h"
#include "app/main_frame.h"
#include "app/veltrin_app.h"
#include "calendar/cal_day.h"
#include "calendar/cal_style.h"
#include "control/photo_controller.h"
#include "core/dates.h"
#include "core/ini_file.h"
#include "core/hints.h"
#include "core/settings.h"
#include "core/switches.h"
#include "formats/jpeg/jpeg_exif_file.h"
#include "filesafety/safe_replace.h"
#include "filesafety/undo_journal.h"
#include "photos/day_photo_store.h"
#include "res/commands.h"
#include "support/batch_wait.h"
#include "support/temp_dir.h"
#include "views/calendar_view.h"
#include "views/go_to_date_dialog.h"
#include "views/linear_view.h"
#include "views/view_events.h"

namespace veltrin {
namespace {

// The menu's item of that text, or none.
QAction* ActionNamed(const QMenu& menu, const QString& text) {
    // The match is exact and includes the mnemonic ampersand, so a caller asks for "Create
    // &backup" and not "Create backup". If two items had the same text, the first in menu order
    // would win.
    for (QAction* a : menu.actions()) {
        if (a->text() == text) return a;
    }
    return nullptr;
}

using testing::EnvVarGuard;
using testing::TempDir;

// Hints are compared as std::string and not as QString, so that a failed expectation prints
// readable text.
std::string Hint(int id) { return HintRotation::HintText(id).toStdString(); }

// Answers every modal window that shows while it lives, then closes it as accepted.
class ModalAnswer {
public:
    // The caller makes one of these before the call that opens the window. A modal window blocks
    // that call in its own event loop, and this timer keeps firing inside that loop.
    explicit ModalAnswer(std::function<void(QWidget&)> answer) {
        // The slot captures this, so it must not outlive the object. The timer is a member and
        // takes the connection with it when it is destroyed.
        QObject::connect(&timer_, &QTimer::timeout, [this, answer = std::move(answer)] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Most ticks find no modal dialog and do nothing. The timer keeps repeating, so a
            // window that opens late, or a second one after the first, is still answered.
            if (!modal) return;
            // The count goes up before the answer runs and covers dialogs of every kind, including
            // those the answer itself ignores. Tests rely on it to show that exactly one window
            // came up.
            ++answered;
            answer(*modal);
            modal->accept();
        });
        timer_.start(10);
    }

    int answered = 0;

private:
    QTimer timer_;
};

// Answers the question box that shows next with one of its buttons, once the event
// loop runs; what it asked, or "(none)" when no box showed.
std::shared_ptr<QString> AnswerNextQuestion(QMessageBox::StandardButton answer) {
    // The text is shared because the timer's slot runs after this function has returned. The
    // caller reads it through the same pointer once the box has closed.
    auto asked = std::make_shared<QString>(QStringLiteral("(none)"));
    // This fires once, at the next turn of an event loop. Call it directly before the action that
    // asks the question, so that the question's own loop is the one that delivers it; run any
    // earlier, it finds no box and the text stays "(none)".
    QTimer::singleShot(0, [asked, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box without the wanted button is left alone and its text is not recorded, so a test
        // expecting a certain question sees "(none)" instead.
        if (!box || !box->button(answer)) return;
        *asked = box->text();
        box->button(answer)->click();
    });
    return asked;
}

// The frame's keys reach it only while it is the active window, which a closed modal
// window leaves it not to be.
bool Activate(QWidget& window) {
    // activateWindow only asks for activation, which arrives later as an event. The result has to
    // be checked, because keys sent to an inactive frame would make a test fail for the wrong
    // reason.
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The day's cell in the view's window: pixels of the colour inside it.
int PixelsOfColourInDay(CXView& view, const CalendarDay& day, Color colour) {
    const QPoint centre = testing::CentreOfDay(view, day.year, day.month, day.day);
    const CalDay* cell = view.DayAt(testing::ToPoint(centre));
    // A day that has no cell at its point counts as 0 pixels, so a caller's "more than" check
    // fails and nothing is dereferenced.
    if (!cell) return 0;
    // The cell's rectangle is in the coordinates of the scrolled content, while the grabbed image
    // is in window coordinates, so it is moved by the scroll position first.
    const Rect r = view.Scroll().ToWindow(cell->rect);
    const QImage window = testing::Grab(view);
    int count = 0;
    // A cell can be partly scrolled out of the window. Clamping to the image keeps pixel() within
    // its valid range; right and bottom are exclusive.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, window.height()); ++y) {
        for (int x = std::max(r.left, 0); x < std::min(r.right, window.width()); ++x) {
            const QRgb p = window.pixel(x, y);
            // The pixel is rebuilt from its three channels, which drops the alpha that a QRgb
            // carries and makes it comparable with the program's Color.
            count += Rgb(qRed(p), qGreen(p), qBlue(p)) == colour;
        }
    }
    return count;
}

// Whether some point of the view's window lies on a day cell.
bool ShowsADay(CXView& view) {
    // Probing every 16 pixels is enough here: any cell at least 16 pixels wide and high inside the
    // window is hit by some point of the grid.
    for (int y = 0; y < view.height(); y += 16) {
        for (int x = 0; x < view.width(); x += 16) {
            if (view.DayAt({x, y})) return true;
        }
    }
    return false;
}

// A settings folder of its own, so that the program's settings file is the test's.
class AProgram : public ::testing::Test {
protected:
    // The variable has to point into the temporary folder before a test asks for
    // DefaultSettingsPath(), which is why this happens in the fixture's constructor and not in the
    // tests.
    AProgram() { config_.Set(dir_.path().string()); }
    // This must stay the same path that DefaultSettingsPath() gives under XDG_CONFIG_HOME. The
    // tests write here what the program is to load and read here what it has saved.
    std::filesystem::path Ini() const { return dir_ / "veltrin" / "veltrin.ini"; }
    void WriteIni(const std::string& text) const {
        // A new temporary folder has no "veltrin" folder in it yet. For one that exists the call
        // does nothing, so tests can write the file again and again in a loop.
        std::filesystem::create_directories(Ini().parent_path());
        testing::WriteText(Ini(), text);
    }
    // Lets the event loop run, and run dry, until what the idle hook's moment brings
    // has come; a generous wait for a busy machine. The check that follows says what
    // did not come.
    static void IdleUntil(const std::function<bool()>& come) { static_cast<void>(QTest::qWaitFor(come, 20000)); }

    // The folder is declared before the variable that names it, so it is created first and removed
    // last.
    TempDir dir_;
    EnvVarGuard config_{"XDG_CONFIG_HOME"};
};

TEST_F(AProgram, opensForANewUserAtTheTopLeftWithTodaysMonthAndItsFirstHintAtTheFirstIdleMoment) {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    {
        // The inner block ends the application's life before the ini file is read back, so
        // anything written on closing or on destruction is on disk by then. No ini file exists
        // beforehand, which is what makes this a new user.
        CVeltrinApp app(DefaultSettingsPath());
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.mainFrame();
        EXPECT_EQ(frame.frameGeometry(), QRect(0, 0, 468, 472));
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("Veltrin"));
        EXPECT_EQ(&frame.ActiveView(), static_cast<CXView*>(&frame.MonthlyView()));
        EXPECT_TRUE(frame.MonthlyView().isVisible());
        EXPECT_FALSE(frame.LinearView().isVisible());
        // tm_mon counts from 0 and tm_year from 1900: in March 2007 they hold 2 and 107, and the
        // expected settings are 3 and 2007.
        EXPECT_EQ(app.settings().calendar.month, today.tm_mon + 1);
        EXPECT_EQ(app.settings().calendar.year, today.tm_year + 1900);
        EXPECT_EQ(frame.Hints().Text(), QString()) << "nothing before the first idle moment";
        // The wait only gives the hint time to come. The expectation after it does the judging, so
        // a timeout shows up there with the text that was found.
        IdleUntil([&] { return frame.Hints().Text().toStdString() == Hint(138); });
        EXPECT_EQ(frame.Hints().Text().toStdString(), Hint(138));
        frame.close();
    }
    const IniFile ini = IniFile::Load(Ini());
    // Only the presence of each key is checked, not its value: a first run has to leave a complete
    // [config] section behind, even though nothing was changed.
    for (const char* key : {"update_datetime", "update_datetime_original", "insert_datetime_original",
                            "update_datetime_digitized", "update_file_timestamp", "on_top", "backup",
                            "retain_time", "noon_for_unknown_time", "update_xmp_iptc"}) {
        EXPECT_TRUE(ini.Get("config", key).has_value()) << key;
    }
    EXPECT_EQ(ini.Get("interface", "width"), "468");
    EXPECT_EQ(ini.Get("interface", "height"), "472");
    EXPECT_EQ(ini.Get("interface", "offset"), "0");
    EXPECT_EQ(ini.Get("interface", "month"), std::to_string(today.tm_mon + 1));
}

TEST_F(AProgram, choosesItsFirstViewByTheStoredHeight) {
    struct Case {
        int height;
        bool monthly;
    };
    // The two heights sit on either side of the limit: 295 is the greatest stored height that
    // starts with the row of days, 296 the least that starts with the month view.
    for (const Case c : {Case{295, false}, Case{296, true}}) {
        WriteIni("[interface]\nheight=" + std::to_string(c.height) + "\n");
        CVeltrinApp app(DefaultSettingsPath());
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.mainFrame();
        // Comparing with c.monthly covers both cases in one line. The visibility checks below add
        // that the other view is hidden, not merely inactive.
        EXPECT_EQ(&frame.ActiveView() == static_cast<CXView*>(&frame.MonthlyView()), c.monthly) << c.height;
        EXPECT_EQ(frame.MonthlyView().isVisible(), c.monthly) << c.height;
        EXPECT_EQ(frame.LinearView().isVisible(), !c.monthly) << c.height;
    }
}

TEST_F(AProgram, storesItsSizeAndTheVisibleViewsOffsetWhenClosedAndStartsThereAgain) {
    WriteIni("[interface]\nyear=2007\nmonth=3\nday=1\n");
    {
        CVeltrinApp app(DefaultSettingsPath());
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.mainFrame();
        // The outer size is what is stored: the frame around the inside counts.
        frame.resize(QSize(520, 560) - (frame.frameGeometry().size() - frame.size()));
        // The resize has to be worked through before the keys are sent, because the scroll offset
        // checked below belongs to the new size.
        QApplication::processEvents();
        QTest::keyClick(&frame, Qt::Key_Down);
        QTest::keyClick(&frame, Qt::Key_Down);
        // Two presses from offset 0 give 130, so one press of Down scrolls the month view by 65.
        EXPECT_EQ(frame.ActiveView().scrollOffset(), 130);
        // Closing is what copies the size and offset into the settings, so the expectations on
        // app.settings() have to come after it.
        frame.close();
        EXPECT_EQ(app.settings().window.width, 520);
        EXPECT_EQ(app.settings().window.height, 560);
        EXPECT_EQ(app.settings().calendar.offset, 130);
    }
    // InitInstance is not called on this second application: constructing it is enough to load the
    // settings, and no window is needed to check them.
    CVeltrinApp again(DefaultSettingsPath());
    EXPECT_EQ(again.settings().window.width, 520);
    EXPECT_EQ(again.settings().window.height, 560);
    EXPECT_EQ(again.settings().calendar.offset, 130);
    EXPECT_EQ(again.settings().calendar.year, 2007);
    EXPECT_EQ(again.settings().calendar.month, 3);
}

TEST_F(AProgram, fillsATallViewToItsBottomWhateverOffsetItsSettingsFileHolds) {
    // An offset of 100000 lies far beyond what one view can scroll to. The view has to bring it
    // back to its scroll limit, or the lower part of a window this tall would stay empty.
    WriteIni("[interface]\nyear=2007\nmonth=3\nday=1\nheight=2000\noffset=100000\n");
    CVeltrinApp app(DefaultSettingsPath());
    ASSERT_TRUE(app.InitInstance());
    CMainFrame& frame = *app.mainFrame();
    QApplication::processEvents();
    ASSERT_EQ(&frame.ActiveView(), static_cast<CXView*>(&frame.MonthlyView()));
    CCalendarView& view = frame.MonthlyView();
    const QImage window = testing::Grab(view);
    // The column's edge lines run down to the window's last row, and days lie near it.
    const int left = view.Monthly().calendar.rect.left;
    EXPECT_EQ(window.pixel(left, view.height() - 1), qRgb(0, 0, 0));
    bool dayNearTheBottom = false;
    // Only the last 100 rows are searched, every 4 pixels down and 16 across. One hit is enough,
    // and after it the || no longer asks the view.
    for (int y = view.height() - 100; y < view.height(); y += 4) {
        for (int x = 0; x < view.width(); x += 16) dayNearTheBottom = dayNearTheBottom || view.DayAt({x, y});
    }
    EXPECT_TRUE(dayNearTheBottom);
    EXPECT_LE(view.scrollOffset(), view.Scroll().scrollLimit);
}

TEST_F(AProgram, saysAtCloseWhyItsSettingsCouldNotBeSavedAndStillCloses) {
    // A folder where the settings file should be.
    std::filesystem::create_directories(Ini());
    // Both results live outside the block, because they are checked after the application and the
    // answering object are gone.
    QString said;
    int boxes = 0;
    {
        CVeltrinApp app(DefaultSettingsPath());
        ASSERT_TRUE(app.InitInstance());
        CMainFrame& frame = *app.mainFrame();
        // The answerer must exist before close() is called. The message box blocks inside close(),
        // and without something to accept it the test would never get past that line.
        ModalAnswer answer([&](QWidget& modal) {
            if (auto* box = qobject_cast<QMessageBox*>(&modal)) said = box->text();
        });
        frame.close();
        EXPECT_FALSE(frame.isVisible());
        // The count is copied while the answerer still exists. It covers what close() showed and
        // nothing from the application's destruction.
        boxes = answer.answered;
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(said.contains(QString::fromStdString(Ini().string()))) << said.toStdString();
    // The box has to give the system's own reason. A folder in the file's place makes the write
    // fail with EISDIR, and strerror returns that text in the local encoding.
    EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(EISDIR)))) << said.toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(Ini()));
    // A failed save must leave nothing behind, neither inside the folder that blocks it nor, as
    // the loop below checks, next to it.
    EXPECT_TRUE(std::filesystem::is_empty(Ini()));
    for (const auto& entry : std::filesystem::directory_iterator(Ini().parent_path()))
        EXPECT_EQ(entry.path(), Ini()) << "left behind";
}

TEST_F(AProgram, opensOnARealDayWhateverItsSettingsFileHolds) {
    struct Case {
        const char* name;
        const char* ini;
        int year, month, day;
    };
    // Each part of the date is brought into range by itself: month 13 becomes 12, year 0 becomes
    // 1970, year 99999 becomes 3000. The day is limited last, by the resulting month: 31 February
    // 3000 becomes the 28th, since 3000 is divisible by 100 but not by 400 and so is no leap year.
    const Case cases[] = {
        {"month 13", "[interface]\nyear=2007\nmonth=13\nday=5\n", 2007, 12, 5},
        {"year 0 and day 0", "[interface]\nyear=0\nmonth=2\nday=0\n", 1970, 2, 1},
        {"year past the end, day past the month", "[interface]\nyear=99999\nmonth=2\nday=31\n", 3000, 2, 28},
        {"negative everything", "[interface]\nyear=-5\nmonth=-5\nday=-5\nwidth=-5\nheight=-5\noffset=-77777\n",
         1970, 1, 1},
        {"huge size and offset", "[interface]\nyear=2007\nmonth=3\nday=1\nwidth=99999\nheight=99999\noffset=2147483647\n",
         2007, 3, 1},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        CVeltrinApp app(DefaultSettingsPath());
        ASSERT_TRUE(app.InitInstance()) << c.name;
        CMainFrame& frame = *app.mainFrame();
        QApplication::processEvents();
        // repaint() paints at once instead of queueing a paint, so the view has drawn itself from
        // these settings before ShowsADay probes it for cells.
        frame.ActiveView().repaint();
        EXPECT_EQ(app.settings().calendar.year, c.year) << c.name;
        EXPECT_EQ(app.settings().calendar.month, c.month) << c.name;
        EXPECT_EQ(app.settings().calendar.day, c.day) << c.name;
        EXPECT_GE(frame.width(), frame.minimumWidth()) << c.name;
        EXPECT_GE(frame.height(), frame.minimumHeight()) << c.name;
        // A stored width and height of 99999 must be cut down to the screen, and -5 raised to the
        // window's minimum, which the two checks above cover.
        EXPECT_TRUE(frame.screen()->availableGeometry().contains(frame.frameGeometry())) << c.name;
        EXPECT_TRUE(ShowsADay(frame.ActiveView())) << c.name;
    }
}

// The frame with its views over objects of the test's own, and a clock the test moves.
class AFrame : public ::testing::Test {
protected:
    // A fixed date makes expected weeks and scroll positions the same on every run, whatever today
    // is.
    AFrame() {
        settings_.calendar.year = 2007;
        settings_.calendar.month = 3;
        settings_.calendar.day = 14;
    }
    // The hint goes into the stored height of the whole window, so the view itself comes out
    // lower; use SetViewHeight for an exact view height. 0 leaves the stored height as it is. A
    // second call builds a new frame and destroys the previous one, so references from the earlier
    // call must not be used again.
    CMainFrame& Open(int viewHeightHint = 0) {
        if (viewHeightHint) settings_.window.height = viewHeightHint;
        frame_ = std::make_unique<CMainFrame>(
            CMainFrame::Context{settings_, store_, style_, lastMousePoint_, controller_, [this] { return now_; }});
        // Showing, handling events and painting, in that order, leave the view laid out, so that
        // tests can ask it for days and offsets straight away.
        frame_->show();
        QApplication::processEvents();
        frame_->ActiveView().repaint();
        return *frame_;
    }
    // Resizes the window so that the visible view's client is this high.
    void SetViewHeight(int height) {
        // The extra is what the frame needs besides the view. If that is 30, a wanted view height
        // of 236 resizes the frame to 266. It is measured on each call, because the resize may
        // bring up the other view.
        const int extra = frame_->height() - frame_->ActiveView().height();
        frame_->resize(frame_->width(), height + extra);
        QApplication::processEvents();
        frame_->ActiveView().repaint();
    }
    // Both pointers are brought to the common base class before they are compared, since
    // ActiveView() returns the base.
    bool MonthlyShown() const { return &frame_->ActiveView() == static_cast<CXView*>(&frame_->MonthlyView()); }

    Settings settings_;
    DayPhotoStore store_;
    CalStyle style_;
    Point lastMousePoint_;
    // The controller works on the fixture's own stamp settings and store, so these are declared
    // above it and are constructed first.
    PhotoController controller_{PhotoController::Context{settings_.stamp, store_}};
    // The frame reads its time through a function that returns this value, so a test moves the
    // clock by adding to it and never has to sleep. The unit is milliseconds.
    std::int32_t now_ = 1000;
    // Declared last so that it is destroyed first, while the settings, store, style and controller
    // it was given still exist.
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(AFrame, switchesToTheRowOfDaysBelow236PixelsAndBackAbove295KeepingTheFirstVisibleWeek) {
    CMainFrame& frame = Open(600);
    ASSERT_TRUE(MonthlyShown());
    QTest::keyClick(&frame, Qt::Key_Down);  // the second week row of March 2007 at the top
    QApplication::processEvents();
    frame.ActiveView().repaint();

    // The two limits differ on purpose of stability: the month view gives way below 236 and
    // returns above 295. Between them the frame keeps whichever view it has, so small resizes do
    // not make it flip back and forth.
    SetViewHeight(236);
    EXPECT_TRUE(MonthlyShown()) << "236 is still tall";
    SetViewHeight(235);
    ASSERT_FALSE(MonthlyShown());
    EXPECT_TRUE(frame.LinearView().isVisible());
    EXPECT_FALSE(frame.MonthlyView().isVisible());
    // Monday first: 1 March 2007 is a Thursday, so the second row starts on 5 March.
    const int firstColumn = WeekdayColumn(2007, 3, 1);
    // Columns count from Monday as 0, so Thursday 1 March is in column 3 and the first Monday
    // after it is 8 - 3 = 5 March.
    const int secondRowDay = 8 - firstColumn;
    EXPECT_EQ(settings_.calendar.month, 3);
    EXPECT_EQ(settings_.calendar.day, secondRowDay);
    EXPECT_EQ(frame.ActiveView().scrollOffset(), 0);

    SetViewHeight(295);
    EXPECT_FALSE(MonthlyShown()) << "295 is still flat";
    // This moves the start of the row from 5 to 6 March, in the middle of a week. The month view
    // can only begin with a whole week, so it has to go back to the 5th.
    QTest::keyClick(&frame, Qt::Key_Right);  // one day on
    SetViewHeight(296);
    ASSERT_TRUE(MonthlyShown());
    // In the month view the settings hold the month, with day 1; the week at the top is kept by
    // the scroll position, which is why it is checked through FirstVisibleDay below.
    EXPECT_EQ(settings_.calendar.month, 3);
    EXPECT_EQ(settings_.calendar.day, 1);
    // The row of days began one day into the second week: that week is at the top again.
    const CalDay* first = frame.ActiveView().FirstVisibleDay();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((std::array{first->year, first->month, first->day}), (std::array{2007, 3, secondRowDay}));
}

TEST_F(AFrame, sendsEachViewOnlyItsOwnDirectionKeys) {
    CMainFrame& frame = Open(600);
    QTest::keyClick(&frame, Qt::Key_Right);
    QTest::keyClick(&frame, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(frame.ActiveView().scrollOffset(), 0);
    EXPECT_EQ(settings_.calendar.month, 3) << "Left and Right are the row's keys";
    // Control moves by a month and Shift by a year: March 2007 goes to April 2007, and Shift with
    // Up then goes back to 2006.
    QTest::keyClick(&frame, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(settings_.calendar.month, 4);
    QTest::keyClick(&frame, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(settings_.calendar.year, 2006);

    SetViewHeight(200);
    ASSERT_FALSE(MonthlyShown());
    // The position is copied after the switch of views, because the switch itself may change the
    // stored date. Only what the ignored keys do is to be compared.
    const int year = settings_.calendar.year, month = settings_.calendar.month, day = settings_.calendar.day;
    QTest::keyClick(&frame, Qt::Key_Down);
    QTest::keyClick(&frame, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(frame.ActiveView().scrollOffset(), 0);
    const CalendarPosition& now = settings_.calendar;
    EXPECT_EQ((std::array{now.year, now.month, now.day}), (std::array{year, month, day}));
    // The row's own key still works after the ignored ones and moves the row by 64, so the zero
    // offset above was not just a view that cannot scroll.
    QTest::keyClick(&frame, Qt::Key_Right);
    EXPECT_EQ(frame.ActiveView().scrollOffset(), 64);
}

TEST_F(AFrame, showsTheSwitchesInItsMenuAndFlipsTheOneChosen) {
    CMainFrame& frame = Open();
    // The switches are changed after the frame is open but before the menu is built: the items
    // have to take their marks from the settings at that moment.
    settings_.stamp.update_datetime_original = false;
    settings_.stamp.insert_datetime_original = true;
    settings_.stamp.backup = false;
    // BuildOptionsMenu hands over a menu that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(frame.BuildOptionsMenu());
    std::map<QString, QAction*> items;
    QStringList texts;
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // Separators are left out of the map, as they have no text of their own to be looked up
        // by. The list above keeps them as "-", so that the grouping of the menu is checked as
        // well.
        if (!a->isSeparator()) items[a->text()] = a;
    }
    EXPECT_EQ(texts, (QStringList{"&Help", "&About", "Show photos from a folder...", "Undo", "Redo", "Last report...",
                                  "Show today", "Go to date...", "-",
                                  "update DATETIME", "update DATETIME_ORIGINAL",
                                  " -> insert DATETIME_ORIGINAL", "update DATETIME_DIGITIZED",
                                  "update file's TIMESTAMP", "update XMP and IPTC dates", "-",
                                  "Use existing Exif time (hh:mm:ss)",
                                  "Write 12:00:00 for an unknown time", "-", "Always on &top", "Create &backup"}));
    EXPECT_TRUE(items["update DATETIME"]->isChecked());
    EXPECT_FALSE(items["update DATETIME_ORIGINAL"]->isChecked());
    QAction* insert = items[" -> insert DATETIME_ORIGINAL"];
    EXPECT_FALSE(insert->isEnabled()) << "creating the field is part of writing it";
    EXPECT_TRUE(insert->isChecked()) << "but it keeps its mark";
    EXPECT_FALSE(items["Create &backup"]->isChecked());
    EXPECT_FALSE(items["&Help"]->isCheckable());
    for (const auto& [text, action] : items) {
        EXPECT_FALSE(action->statusTip().isEmpty()) << text.toStdString() << " has a prompt";
    }

    // Noon is on by default: choosing it turns it off.
    items["update DATETIME"]->trigger();
    items["Write 12:00:00 for an unknown time"]->trigger();
    EXPECT_FALSE(settings_.stamp.update_datetime);
    EXPECT_FALSE(settings_.stamp.noon_for_unknown_time);
    // The menu is built a second time to show that the changed value, and not only the old item's
    // mark, is what a new menu displays.
    std::unique_ptr<QMenu> again(frame.BuildOptionsMenu());
    for (QAction* a : again->actions()) {
        if (a->text() == "update DATETIME") {
            EXPECT_FALSE(a->isChecked());
        }
    }
}

// A row of the switch table is all a switch needs: its item is in the menu under the
// row's command, and choosing it flips the row's member and nothing else.
TEST_F(AFrame, givesEverySwitchRowAnItemThatFlipsItsOwnValueAlone) {
    CMainFrame& frame = Open();
    const auto values = [this] {
        std::vector<bool> all;
        for (const SwitchRow& row : Switches()) {
            // A row without a member pointer stands for the always-on-top switch, whose value is
            // kept with the window settings and not with the stamp settings.
            all.push_back(row.member ? settings_.stamp.*row.member : settings_.window.on_top);
        }
        return all;
    };
    std::unique_ptr<QMenu> menu(frame.BuildOptionsMenu());
    // The index runs along with the rows. It fits the vector only because values() walks through
    // Switches() in the same order.
    std::size_t index = 0;
    for (const SwitchRow& row : Switches()) {
        SCOPED_TRACE(row.iniKey);
        QAction* item = frame.Action(CommandOfSwitch(row));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(menu->actions().contains(item));
        EXPECT_EQ(item->text(), QString::fromUtf8(row.menuText));
        // The expectation is a copy of all values with a single one flipped. Comparing whole
        // vectors catches a row whose command also changes, or changes instead, a neighbour's
        // value.
        std::vector<bool> expected = values();
        EXPECT_EQ(item->isChecked(), expected[index]);
        expected[index] = !expected[index];
        item->trigger();
        EXPECT_EQ(values(), expected);
        EXPECT_EQ(item->isChecked(), expected[index]);
        // The second trigger puts the value back, so each row starts from the same state and the
        // on-top switch does not stay set for the rows after it.
        item->trigger();
        ++index;
    }
}

TEST_F(AFrame, showsAMenuItemsPromptWhileItIsHighlightedWithoutHoldingTheLine) {
    CMainFrame& frame = Open();
    frame.UpdateHintContext({0, 0});
    ASSERT_EQ(frame.Hints().Text().toStdString(), Hint(138));
    // The first hint came at 1000, so at 1600 its hold of 500 ms is over and cannot be the cause
    // of what follows.
    now_ += 600;
    std::unique_ptr<QMenu> menu(frame.BuildOptionsMenu());
    QAction* backup = ActionNamed(*menu, "Create &backup");
    ASSERT_NE(backup, nullptr);
    menu->popup(QPoint(10, 10));
    menu->setActiveAction(backup);
    EXPECT_EQ(frame.Hints().Text(), QStringLiteral("Make backup copies of original images."));
    menu->hide();
    // The highlighted item's prompt goes away with the menu and leaves the line empty; the earlier
    // hint is not put back by itself.
    EXPECT_EQ(frame.Hints().Text(), QString());
    // The prompt did not start a hold: the hint that follows comes at once.
    now_ += 1;
    // At 1601 only 1 ms has passed since the prompt. Had the prompt started a hold, the line would
    // stay empty here instead of showing a hint again.
    EXPECT_TRUE(frame.Hints().RetireHint(142));
    EXPECT_EQ(frame.Hints().Text().toStdString(), Hint(138));
}

TEST_F(AFrame, choosesTheHintOfWhatTheMouseIsOverAtIdleTimeAfterAMessagesHold) {
    CMainFrame& frame = Open(600);
    TempDir dir;
    const auto photo = dir / "photo.jpg";
    std::filesystem::copy_file(testing::CorpusDir() / "canon-ixus.jpg", photo);
    ASSERT_TRUE(store_.AddPhoto(2007, 3, 14, photo));
    // The photo was put into the store behind the view's back. The view keeps a drawn buffer,
    // which has to be discarded before the repaint can take the new photo in.
    frame.ActiveView().InvalidateBuffer();
    frame.ActiveView().repaint();
    Point over14{};
    bool found = false;
    for (int y = 30; y < 400 && !found; y += 8) {
        for (int x = 0; x < frame.ActiveView().width() && !found; x += 8) {
            const CalDay* d = frame.ActiveView().DayAt({x, y});
            // The month is checked too, because a 14th of a neighbouring month may be in the
            // window and would have no photo.
            if (d && d->day == 14 && d->month == 3) {
                over14 = {x, y};
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);

    // The clock through this test: hint at 1000, refused at 1100, shown at 1501, unchanged at
    // 2002. The message comes at 2002, still holds the line at 2012, and has given it up by 2512.
    frame.UpdateHintContext({0, 0});
    EXPECT_EQ(frame.Hints().Text().toStdString(), Hint(138));
    now_ += 100;
    frame.UpdateHintContext(over14);
    EXPECT_EQ(frame.Hints().Text().toStdString(), Hint(138)) << "within 500 ms of the last text";
    now_ += 401;
    frame.UpdateHintContext(over14);
    EXPECT_EQ(frame.Hints().Text().toStdString(), Hint(139)) << "a day with one photo, tried again";
    now_ += 501;
    frame.UpdateHintContext(over14);
    EXPECT_EQ(frame.Hints().Text().toStdString(), Hint(139)) << "the same context shows nothing new";
    frame.Hints().ShowMessage(QStringLiteral("3 files updated."));
    now_ += 10;
    frame.UpdateHintContext({0, 0});
    EXPECT_EQ(frame.Hints().Text(), QStringLiteral("3 files updated.")) << "a message holds the line";
    now_ += 500;
    frame.UpdateHintContext({0, 0});
    EXPECT_EQ(frame.Hints().Text().toStdString(), Hint(138));
}

TEST_F(AFrame, opensTheHelpPageWithF1AndTheMenusHelpItem) {
    TempDir data;
    std::filesystem::create_directories(data / "veltrin");
    testing::WriteText(data / "veltrin" / "veltrin.html", "<html></html>");
    EnvVarGuard dataDirs("XDG_DATA_DIRS");
    // The page is offered only in the test's data folder. XDG_DATA_HOME is pointed at a folder
    // that does not exist, so a help page installed for the user running the test cannot be found
    // instead.
    dataDirs.Set(data.path().string());
    EnvVarGuard dataHome("XDG_DATA_HOME");
    dataHome.Set((data / "home").string());
    std::vector<QString> opened;
    // The opener is static and so shared by all frames, and this one refers to a local variable.
    // It has to be taken out again before the test ends.
    CMainFrame::SetHelpOpener([&](const QString& page) {
        opened.push_back(page);
        return true;
    });
    CMainFrame& frame = Open();
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_TRUE(frame.RouteCommand(kCmdHelp));
    // The reset comes before the first ASSERT, which would otherwise leave the test early with the
    // opener still referring to a vector that is gone.
    CMainFrame::SetHelpOpener({});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/veltrin.html"))) << opened[0].toStdString();
    EXPECT_TRUE(std::filesystem::path(opened[0].toStdString()).is_absolute());
}

TEST_F(AFrame, givesTheHelpPagesPathWhenNoProgramOpensWebPages) {
    // No opener anywhere: an empty PATH and no desktop named.
    TempDir data, emptyBin;
    std::filesystem::create_directories(data / "veltrin");
    const auto page = data / "veltrin" / "veltrin.html";
    testing::WriteText(page, "<html></html>");
    EnvVarGuard dataDirs("XDG_DATA_DIRS"), dataHome("XDG_DATA_HOME"), path("PATH");
    std::vector<std::unique_ptr<EnvVarGuard>> desktop;
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "BROWSER"}) {
        // The guards are kept in the vector until the end of the test, because the variables have
        // to stay unset for every key press in the loop below.
        desktop.push_back(std::make_unique<EnvVarGuard>(name));
        desktop.back()->Unset();
    }
    dataHome.Set((data / "home").string());
    path.Set(emptyBin.path().string());
    CMainFrame::SetHelpOpener({});
    CMainFrame& frame = Open();

    struct Case {
        const char* name;
        std::filesystem::path dataDir;
        QString says;
    };
    const Case cases[] = {
        {"the page found", data.path(), QString::fromStdString(page.string())},
        {"no page anywhere", emptyBin.path(), QStringLiteral("The help page (veltrin.html) was found neither beside the program nor in the data folders.")},
    };
    for (const Case& c : cases) {
        // The data folder changes while the frame stays open, so the page has to be looked up at
        // each request and not once at the start.
        dataDirs.Set(c.dataDir.string());
        QString said;
        ModalAnswer answer([&](QWidget& modal) {
            if (auto* box = qobject_cast<QMessageBox*>(&modal)) said = box->text();
        });
        // The box closed in the previous round took the activation with it, so the frame is made
        // active again before each F1.
        ASSERT_TRUE(Activate(frame));
        QTest::keyClick(&frame, Qt::Key_F1);
        EXPECT_EQ(answer.answered, 1) << c.name;
        EXPECT_TRUE(said.contains(c.says)) << c.name << ": " << said.toStdString();
    }
}

TEST_F(AFrame, showsTodayWithHomeInEitherViewItsNumberInTheHighlightColour) {
    CMainFrame& frame = Open(600);
    const CalendarDay today = Today();
    // The pixel count below proves something only if the highlight differs from black, the colour
    // in which the view also draws its lines.
    ASSERT_NE(style_.todayColor, kBlack);
    for (const bool monthly : {true, false}) {
        SCOPED_TRACE(monthly ? "monthly" : "linear");
        if (!monthly) SetViewHeight(200);
        ASSERT_EQ(MonthlyShown(), monthly);
        CXView& view = frame.ActiveView();
        // Far enough to put today out of sight: with Shift a press moves a year, so the month view
        // goes from 2007 to 2037. Without this, Home could pass the test by doing nothing.
        for (int i = 0; i < 30; ++i) QTest::keyClick(&frame, monthly ? Qt::Key_Down : Qt::Key_Right, Qt::ShiftModifier);
        view.repaint();
        const CalDay* far = view.FirstVisibleDay();
        ASSERT_NE(far, nullptr);
        EXPECT_GT(far->year, today.year) << "scrolled away from today";

        QTest::keyClick(&frame, Qt::Key_Home);
        view.repaint();
        // A threshold is used and not an exact count, since the number of pixels in a digit
        // depends on the font and its smoothing.
        EXPECT_GT(PixelsOfColourInDay(view, today, style_.todayColor), 10);
    }
}

TEST_F(AFrame, goesToTheDayChosenWithCtrlGWithinTheCalendarsDays) {
    CMainFrame& frame = Open(600);
    // The dates include both ends of the calendar, 1 January 1970 and 31 December 3000, where a
    // view cannot scroll on to put the day at its top. Heights of 500 and 200 select the month
    // view and the row of days.
    const struct {
        int viewHeight;
        CalendarDay chosen;
    } cases[] = {{500, {1970, 1, 1}}, {500, {2999, 7, 14}}, {500, {3000, 12, 31}},
                 {200, {1985, 12, 24}}, {200, {3000, 12, 31}}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.chosen.year) + "-" + std::to_string(c.chosen.month) + "-" +
                                 std::to_string(c.chosen.day) + " at " + std::to_string(c.viewHeight);
        SCOPED_TRACE(name);
        SetViewHeight(c.viewHeight);
        const CalDay* first = frame.ActiveView().FirstVisibleDay();
        ASSERT_NE(first, nullptr);
        // Read before the dialog opens. All cases use the same frame, so from the second one on
        // this depends on where the previous case went.
        const QDate shown(first->year, first->month, first->day);
        QDate offered, earliest, latest;
        ModalAnswer answer([&](QWidget& modal) {
            auto* dialog = qobject_cast<GoToDateDialog*>(&modal);
            if (!dialog) return;
            // The offered date has to be read before the typing below changes the text of that
            // line.
            offered = QDate::fromString(dialog->dateText->text(), "yyyy-MM-dd");
            earliest = dialog->calendar->minimumDate();
            latest = dialog->calendar->maximumDate();
            QTest::keyClicks(dialog->dateText, QDate(c.chosen.year, c.chosen.month, c.chosen.day).toString("yyyy-MM-dd"));
        });
        ASSERT_TRUE(Activate(frame));
        QTest::keyClick(&frame, Qt::Key_G, Qt::ControlModifier);
        ASSERT_EQ(answer.answered, 1);
        EXPECT_EQ(offered, shown) << "the dialog starts at the first day shown";
        EXPECT_EQ(earliest, QDate(1970, 1, 1));
        EXPECT_EQ(latest, QDate(3000, 12, 31));
        frame.ActiveView().repaint();
        testing::CentreOfDay(frame.ActiveView(), c.chosen.year, c.chosen.month, c.chosen.day);
    }
}

TEST_F(AFrame, opensTheMenuOfARightClickWithItsCornerAtThePointer) {
    TempDir dir;
    const std::filesystem::path photo = dir / "photo.jpg";
    std::filesystem::copy_file(testing::CorpusDir() / "canon-ixus.jpg", photo);
    // The photo is in the store before the frame opens, so the first painting already includes it
    // and no buffer has to be discarded.
    ASSERT_TRUE(store_.AddPhoto(2007, 3, 7, photo));
    CMainFrame& frame = Open(600);
    CXView& view = frame.ActiveView();
    const struct {
        const char* name;
        CalendarDay day;
        const char* firstItem;
    } cases[] = {
        {"the options menu, on a day without photos", {2007, 3, 6}, "&Help"},
        {"the photo's menu, on a day with one", {2007, 3, 7}, "Set exact time..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = testing::CentreOfDay(view, c.day.year, c.day.month, c.day.day);
        QPoint opened;
        QString first;
        // The click below does not return while the menu is open, so the menu is examined from a
        // timer running in the menu's own event loop. Capturing locals by reference works because
        // the click returns before they go out of scope.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                ADD_FAILURE() << "no menu";
                return;
            }
            opened = menu->geometry().topLeft();
            first = menu->actions().front()->text();
            // Escape closes the menu without choosing anything, which lets mouseClick return.
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, at);
        EXPECT_EQ(first.toStdString(), c.firstItem);
        const QPoint pointer = view.mapToGlobal(at);
        // Comparing pairs of numbers makes a failure print both positions.
        EXPECT_EQ(std::pair(opened.x(), opened.y()), std::pair(pointer.x(), pointer.y()))
            << "not centred on it, nor anywhere else";
    }
}

TEST(AFrameClosedDuringABatch, waitsForTheFileInHandThenClosesWithEveryFileOldOrNew) {
    TempDir dir;
    std::vector<std::filesystem::path> photos;
    // The bytes from before the drop are what tells an untouched file from a rewritten one at the
    // end.
    std::vector<std::vector<std::uint8_t>> before;
    for (const char* name : {"canon-ixus.jpg", "nikon-e950.jpg", "sony-cybershot.jpg"}) {
        photos.push_back(dir / name);
        std::filesystem::copy_file(testing::CorpusDir() / name, photos.back());
        before.push_back(testing::ReadBytes(photos.back()));
    }
    // The first save is held until the window has been asked to close.
    std::atomic<bool> release{false}, arrived{false};
    SaveHooks held;
    held.reached = [&](SaveStep step) {
        // exchange returns the old value, so only the first save to create its temporary file sees
        // false and waits. Later saves pass straight through. The flags are atomic because the
        // save runs on another thread than the one closing the window.
        if (step == SaveStep::TempCreated && !arrived.exchange(true)) {
            while (!release.load()) std::this_thread::yield();
        }
        return 0;
    };
    Settings settings;
    settings.calendar.year = 2007;
    settings.calendar.month = 3;
    DayPhotoStore store;
    CalStyle style;
    Point mouse;
    // The hooks are passed by pointer and so are declared before the controller. The null pointer
    // is the place of the undo journal, which this test does without.
    PhotoController controller(PhotoController::Context{settings.stamp, store, nullptr, &held});
    CMainFrame frame(CMainFrame::Context{settings, store, style, mouse, controller});
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    ASSERT_TRUE(controller.DropPhotos({2007, 3, 15}, photos));
    // The window must not be asked to close before a save is really under way, or there would be
    // no file in hand to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.load(); }, 10000));
    // Prepared before close(), because close() asks its question and waits for the reply inside
    // that call.
    const auto asked = AnswerNextQuestion(QMessageBox::Yes);
    frame.close();
    EXPECT_EQ(*asked, "A drop is running. Stop after the photos in hand and close?");
    EXPECT_TRUE(frame.isVisible()) << "the window waits for the file in hand";
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 20000)) << "the window closes once it has stopped";
    EXPECT_FALSE(controller.Busy());
    EXPECT_EQ(settings.window.width, frame.frameGeometry().width()) << "the close handler ran";
    int renewed = 0;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const auto now = testing::ReadBytes(photos[i]);
        // A file is either byte for byte the old one, and skipped here, or it has to be a complete
        // JPEG that can be read and carries the new year. Nothing between the two passes.
        if (now == before[i]) continue;
        ++renewed;
        const JpegExifFile dated(now, StampOptions{});
        EXPECT_EQ(dated.DateTimeAsRead().year, 2007) << photos[i];
    }
    // Of the three photos the held one is completed after the release, and the other two are never
    // started.
    EXPECT_EQ(renewed, 1) << "only the file in hand was finished";
}

TEST(AFrameClosedDuringADrop, asksWhetherToStopAndThenLeavesTheUndoToTheNextStartAsAKillWould) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "Yes: stopped" : "No: left to run");
        TempDir dir;
        std::vector<std::filesystem::path> photos;
        std::vector<std::vector<std::uint8_t>> before;
        for (const char* name : {"canon-ixus.jpg", "nikon-e950.jpg", "sony-cybershot.jpg", "kodak-dc240.jpg"}) {
            photos.push_back(dir / name);
            std::filesystem::copy_file(testing::CorpusDir() / name, photos.back());
            before.push_back(testing::ReadBytes(photos.back()));
        }
        // The second save is held until the window has been asked to close: the first
        // photo is written and in flight, the second in hand, the other two not begun.
        std::atomic<int> arrived{0};
        std::atomic<bool> release{false};
        SaveHooks held;
        held.reached = [&](SaveStep step) {
            // The first save raises the count to 1 and goes through, the second raises it to 2 and
            // waits. When the drop is left to run, the third and fourth find 3 and 4 and are not
            // held.
            if (step == SaveStep::TempCreated && ++arrived == 2) {
                while (!release.load()) std::this_thread::yield();
            }
            return 0;
        };
        Settings settings;
        settings.calendar.year = 2007;
        settings.calendar.month = 3;
        settings.stamp.backup = false;
        DayPhotoStore store;
        CalStyle style;
        Point mouse;
        // The journal and the drop's record where the window keeps them, in the cache.
        const std::filesystem::path cache = dir / "cache";
        UndoJournal journal(cache);
        PhotoController::Context work{settings.stamp, store, &journal, &held};
        // The records folder is set on the context before the controller is made from it. The
        // journal uses the same folder, and that folder is all the second start below shares with
        // this one.
        work.dropRecords = cache;
        PhotoController controller(work);
        CMainFrame frame(CMainFrame::Context{settings, store, style, mouse, controller});
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

        ASSERT_TRUE(controller.DropPhotos({2007, 3, 15}, photos));
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.load() >= 2; }, 10000));
        const auto asked = AnswerNextQuestion(stop ? QMessageBox::Yes : QMessageBox::No);
        frame.close();
        EXPECT_EQ(*asked, "A drop is running. Stop after the photos in hand and close?");
        EXPECT_TRUE(frame.isVisible());
        EXPECT_TRUE(controller.Busy());
        release = true;
        ASSERT_TRUE(testing::WaitForBatchEnd(controller));
        std::vector<bool> renewed;
        // One flag for each photo, in the order they were dropped, so the expectations say which
        // photos changed and not only how many.
        for (std::size_t i = 0; i < photos.size(); ++i) renewed.push_back(testing::ReadBytes(photos[i]) != before[i]);
        if (!stop) {
            EXPECT_TRUE(frame.isVisible()) << "the window stays";
            EXPECT_EQ(frame.Hints().Text(), "4 files updated.");
            EXPECT_EQ(renewed, std::vector<bool>(4, true));
            EXPECT_TRUE(controller.CanUndo());
            // With "No" the drop runs to its end and nothing was cut short, so the part about the
            // next start does not apply.
            continue;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 20000)) << "closed once stopped";
        EXPECT_EQ(frame.Hints().Text(), "Stopped: 2 updated, 2 left as they were.");
        EXPECT_EQ(renewed, (std::vector<bool>{true, true, false, false})) << "the photos in hand were finished";

        // The next start tells the drop as one cut short and offers to give back what it did.
        Settings nextSettings;
        nextSettings.calendar.year = 2007;
        nextSettings.calendar.month = 3;
        DayPhotoStore nextStore;
        // Settings, store, journal and controller are all new here, as in a fresh process. What
        // the program knows of the earlier drop can only come from the cache folder.
        UndoJournal nextJournal(cache);
        PhotoController::Context nextWork{nextSettings.stamp, nextStore, &nextJournal};
        nextWork.dropRecords = cache;
        PhotoController next(nextWork);
        CMainFrame nextFrame(CMainFrame::Context{nextSettings, nextStore, style, mouse, next});
        nextFrame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&nextFrame));
        EXPECT_EQ(next.TellInterruptedDrop(), 2);
        // The box is looked up as a child of the frame: TellInterruptedDrop has already returned
        // while it is still open, so no modal answerer is needed.
        auto* box = nextFrame.findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "The last drop was interrupted: 2 photos kept their old date.");
        EXPECT_EQ(box->informativeText(),
                  "2 photos got the new date before it stopped. Undo gives them back their old date.");
        QAbstractButton* undo = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "&Undo") undo = button;
        }
        ASSERT_NE(undo, nullptr);
        // Undo runs as a batch of its own, which has to be waited for before the files are read.
        // Afterwards all four must equal their first bytes, the two restored ones as well as the
        // two never begun.
        undo->click();
        ASSERT_TRUE(testing::WaitForBatchEnd(next));
        EXPECT_EQ(nextFrame.Hints().Text(), "2 files restored.");
        for (std::size_t i = 0; i < photos.size(); ++i) EXPECT_EQ(testing::ReadBytes(photos[i]), before[i]) << i;
    }
}

TEST_F(AFrame, keepsABatchsResultInItsLineThroughHintsAndMenuPromptsUntilTheNextBatchOrAClickOnIt) {
    CMainFrame& frame = Open();
    TempDir dir;
    const auto photo = dir / "photo.jpg";
    std::filesystem::copy_file(testing::CorpusDir() / "canon-ixus.jpg", photo);
    frame.UpdateHintContext({0, 0});
    ASSERT_EQ(frame.Hints().Text().toStdString(), Hint(kHintScroll));
    ASSERT_TRUE(controller_.DropPhotos({2007, 3, 14}, {photo}));
    ASSERT_TRUE(testing::WaitForBatchEnd(controller_));
    const QString result = QStringLiteral("1 file updated.");
    ASSERT_EQ(frame.Hints().Text(), result);

    // Long after: hints of other places, a hint retired.
    now_ += 60000;
    // A minute is far beyond the 500 ms for which an ordinary message holds the line. A batch's
    // result is kept without a time limit.
    frame.UpdateHintContext({0, 0});
    // The return value says whether the hint was shown, and here it is refused. Retiring a hint on
    // the next line succeeds, but does not disturb the result either.
    EXPECT_FALSE(frame.Hints().ShowContextHint(kHintContextSeveralPhotos));
    EXPECT_TRUE(frame.Hints().RetireHint(kHintResize));
    EXPECT_EQ(frame.Hints().Text(), result);

    // A menu's item shows its prompt while highlighted; the result is back as it closes.
    std::unique_ptr<QMenu> menu(frame.BuildOptionsMenu());
    QAction* backup = ActionNamed(*menu, "Create &backup");
    ASSERT_NE(backup, nullptr);
    menu->popup(QPoint(10, 10));
    menu->setActiveAction(backup);
    EXPECT_EQ(frame.Hints().Text(), QStringLiteral("Make backup copies of original images."));
    // The item is hovered once more just before the menu closes, so that a late prompt has the
    // chance to overwrite the result.
    backup->hover();
    menu->hide();
    EXPECT_EQ(frame.Hints().Text(), result);
    frame.UpdateHintContext({0, 0});
    EXPECT_EQ(frame.Hints().Text(), result) << "and no hint takes its place afterwards";

    // Status tips of actions outside a menu, however they come.
    frame.Action(kCmdHelp)->hover();
    // Status tips normally travel from a widget up to its window, so one is sent to the hint bar,
    // to the view and to the frame itself. A new event is made for each, as delivery changes an
    // event's accepted state.
    for (QWidget* receiver : std::initializer_list<QWidget*>{&frame.Hints(), &frame.ActiveView(), &frame}) {
        QStatusTipEvent tip(QStringLiteral("Open program help."));
        QApplication::sendEvent(receiver, &tip);
    }
    QApplication::processEvents();
    EXPECT_EQ(frame.Hints().Text(), result);

    // A click on it takes it away: the hint of the place under the mouse follows.
    QTest::mouseClick(&frame.Hints(), Qt::LeftButton, Qt::NoModifier, frame.Hints().rect().center());
    // The clock has not moved since the result was last shown, so the click itself ends the hold
    // and lets the hint in.
    EXPECT_EQ(frame.Hints().Text().toStdString(), Hint(kHintScroll));

    // The next batch's progress replaces a result at once.
    ASSERT_TRUE(controller_.DropPhotos({2007, 3, 16}, {photo}));
    ASSERT_TRUE(testing::WaitForBatchEnd(controller_));
    ASSERT_EQ(frame.Hints().Text(), result);
    // The first argument counts the files already done, so 0 of 2 reads as "file 1 of 2".
    frame.Hints().ShowProgress(0, 2);
    EXPECT_EQ(frame.Hints().Text(), QStringLiteral("Processing file 1 of 2."));
    now_ += 60000;
    // Progress replaces the result but does not inherit its unlimited hold: after a minute a
    // context hint is accepted again.
    EXPECT_TRUE(frame.Hints().ShowContextHint(kHintContextNoPhoto));
}

TEST_F(AFrame, keepsItsPlaceAndSizeWhenPutOnTopAndBack) {
    CMainFrame& frame = Open();
    // Qt hides a window when its flags are changed and may place it anew when it is shown again.
    // The frame has to undo both, hence the checks of geometry and visibility after each switch.
    const QRect before = frame.geometry();
    EXPECT_TRUE(frame.RouteCommand(CommandOfSwitch(OnTopSwitch())));
    QApplication::processEvents();
    EXPECT_TRUE(settings_.window.on_top);
    EXPECT_TRUE(frame.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frame.geometry(), before);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.RouteCommand(CommandOfSwitch(OnTopSwitch())));
    QApplication::processEvents();
    EXPECT_FALSE(frame.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frame.geometry(), before);

    // Here the setting is on before the frame exists, as after loading it from the settings file.
    // Open() destroys the first frame, so only onTop may be used from here on.
    settings_.window.on_top = true;
    CMainFrame& onTop = Open();
    EXPECT_TRUE(settings_.window.on_top) << "set off and on again at creation";
    EXPECT_TRUE(onTop.windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
}  // namespace veltrin
