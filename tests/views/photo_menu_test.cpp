// The way to a photo's menu from the mouse and the keyboard, and the tooltip of a
// thumbnail whose date fields disagree, on a real view with real camera files.
#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calendar/cal_day.h"
#include "support/exiftool.h"
#include "support/temp_dir.h"
#include "view_events.h"
#include "view_world.h"
#include "views/calendar_view.h"
#include "views/linear_view.h"

namespace veltrin {
namespace {

using testing::CopyCameraFiles;
using testing::RecordingHost;
using testing::TempDir;
using testing::TestFrame;
using testing::ViewWorld;

// A monthly view of March 2007, shown, painted and active, with one photo on the 9th,
// two on the 12th and none on the 10th.
class AViewsPhotoMenu : public ::testing::Test {
protected:
    // Listens before the photos go in and the window is shown, so a cycle request made at any
    // point of the test is recorded. A failed ASSERT here ends the set-up, and GoogleTest then
    // skips the test body.
    void SetUp() override {
        world.Wire(*view);
        QObject::connect(view, &CXView::cycleRequested,
                         [this](const CalendarDay& day, bool backward) { cycles.emplace_back(day, backward); });
        photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg", "nikon-e950.jpg", "sony-d700.jpg"});
        ASSERT_TRUE(world.store.AddPhoto(2007, 3, 9, photos[0]));
        ASSERT_TRUE(world.store.AddPhoto(2007, 3, 12, photos[1]));
        ASSERT_TRUE(world.store.AddPhoto(2007, 3, 12, photos[2]));
        frame.Show(*view, 460, 500);
        // Grabbing renders the widget at once, so the view has painted with its photos before a
        // test looks up a day, without waiting for a paint event.
        testing::Grab(*view);
        // Activation arrives asynchronously from the window system, and keyboard focus takes
        // effect in an active window, hence the wait before setFocus.
        frame.widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame.widget));
        view->setFocus();
    }

    // Members are destroyed in reverse order: the frame goes before the world, whose context the
    // view was built with, and the directory with the photo files goes last.
    TempDir dir;
    ViewWorld world{2007, 3};
    TestFrame frame;
    // Handed to frame.widget as its Qt parent, which deletes it, so the fixture holds a plain
    // pointer and must not delete it.
    CCalendarView* view = new CCalendarView(world.context, &frame.widget);
    std::vector<std::filesystem::path> photos;
    std::vector<std::pair<CalendarDay, bool>> cycles;
};

// The point is in the view's own coordinates; the press and the release both carry the modifiers.
void RightClick(CXView& view, QPoint at, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(&view, Qt::RightButton, modifiers, at);
}

// A key event carries no position, so the pointer has to be on the day before the key is sent.
// QCursor works in screen coordinates, hence the mapping.
void KeyWithPointerAt(CXView& view, QPoint at, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QCursor::setPos(view.mapToGlobal(at));
    QTest::keyClick(&view, key, modifiers);
}

// Makes one gesture per row at the centre of a day, then compares three records with what the
// row's intent predicts: photo menus, options menus and cycle requests. Comparing whole lists also
// shows what did not happen, for example that a plain right click on the 12th cycles and opens
// neither menu.
TEST_F(AViewsPhotoMenu, isAskedForByARightClickOnOnePhotoCtrlOnSeveralOrTheMenuKeyWhileOtherClicksKeepTheirWays) {
    enum class Intent { PhotoMenu, OptionsMenu, CycleForward, CycleBackward, None };
    struct Case {
        const char* name;
        std::function<void(CXView&, QPoint)> gesture;
        // Day of March 2007, which decides the number of photos under the pointer: one on the 9th,
        // none on the 10th, two on the 12th.
        int day;
        Intent intent;
    };
    // Binds the modifiers now and takes view and point later. They are captured by value because
    // the returned function outlives this call.
    const auto click = [](Qt::KeyboardModifiers m) { return [m](CXView& v, QPoint at) { RightClick(v, at, m); }; };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m) {
        return [k, m](CXView& v, QPoint at) { KeyWithPointerAt(v, at, k, m); };
    };
    const Case cases[] = {
        {"right click, one photo", click(Qt::NoModifier), 9, Intent::PhotoMenu},
        {"Ctrl+right click, one photo", click(Qt::ControlModifier), 9, Intent::PhotoMenu},
        {"right click, two photos", click(Qt::NoModifier), 12, Intent::CycleForward},
        {"Shift+right click, two photos", click(Qt::ShiftModifier), 12, Intent::CycleBackward},
        {"Ctrl+right click, two photos", click(Qt::ControlModifier), 12, Intent::PhotoMenu},
        {"Ctrl+Shift+right click, two photos", click(Qt::ControlModifier | Qt::ShiftModifier), 12, Intent::PhotoMenu},
        {"right click, no photo", click(Qt::NoModifier), 10, Intent::OptionsMenu},
        {"Ctrl+right click, no photo", click(Qt::ControlModifier), 10, Intent::OptionsMenu},
        {"menu key, one photo", key(Qt::Key_Menu, Qt::NoModifier), 9, Intent::PhotoMenu},
        {"menu key, two photos", key(Qt::Key_Menu, Qt::NoModifier), 12, Intent::PhotoMenu},
        {"Shift+F10, two photos", key(Qt::Key_F10, Qt::ShiftModifier), 12, Intent::PhotoMenu},
        {"menu key, no photo", key(Qt::Key_Menu, Qt::NoModifier), 10, Intent::OptionsMenu},
        {"F10 without Shift, two photos", key(Qt::Key_F10, Qt::NoModifier), 12, Intent::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one view and store, so the records of the previous row are emptied first;
        // otherwise its menu or cycle would count against this one.
        world.host = RecordingHost{};
        cycles.clear();
        const QPoint at = testing::CentreOfDay(*view, 2007, 3, c.day);
        const DayPhotos* before = world.store.FindDay(2007, 3, c.day);
        // Copied before the gesture, so the expectation names the photo that was in front when the
        // gesture was made. The 10th has no entry to read and leaves the path empty.
        const std::filesystem::path current = before ? before->photos.front() : std::filesystem::path();
        c.gesture(*view, at);

        const CalendarDay day{2007, 3, c.day};
        using PhotoMenus = std::vector<RecordingHost::PhotoMenu>;
        using Cycles = std::vector<std::pair<CalendarDay, bool>>;
        // At most one of the three lists gets an entry, and Intent::None leaves them all empty.
        // Shift+right click on the 12th, for instance, expects no menus and one cycle of
        // 2007-03-12 with backward true.
        PhotoMenus photoMenus;
        std::vector<QPoint> optionsMenus;
        Cycles expectedCycles;
        switch (c.intent) {
        case Intent::PhotoMenu: photoMenus.push_back({day, current, view->mapToGlobal(at)}); break;
        case Intent::OptionsMenu: optionsMenus.push_back(view->mapToGlobal(at)); break;
        case Intent::CycleForward: expectedCycles.emplace_back(day, false); break;
        case Intent::CycleBackward: expectedCycles.emplace_back(day, true); break;
        case Intent::None: break;
        }
        EXPECT_EQ(world.host.photoMenus, photoMenus);
        EXPECT_EQ(world.host.menus, optionsMenus);
        EXPECT_EQ(cycles, expectedCycles);
    }
}

// canon-ixus, dated 9 June 2001 in its three Exif fields, with an XMP date of another day
// and an old file time, as other programs may leave a photo.
std::filesystem::path StaleCanon(const TempDir& dir) {
    const auto photo = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"})[0];
    // Both changes go into one run, so the old file time is what remains after the rewrite; a
    // later write would replace it with the current time. The option -overwrite_original keeps
    // ExifTool from leaving a backup copy beside the photo.
    testing::ExifTool({"-q", "-overwrite_original", "-XMP-xmp:CreateDate=2003:01:02 10:00:00",
                       "-FileModifyDate=2011:02:03 12:00:00", photo.string()});
    return photo;
}

// The tooltip event Qt sends when the pointer rests at the point: the text then shown,
// empty when the view shows none.
QString ToolTipAt(CXView& view, QPoint at) {
    QHelpEvent event(QEvent::ToolTip, at, view.mapToGlobal(at));
    QApplication::sendEvent(&view, &event);
    // A Qt event starts out accepted, so reaching the lines below means that the view ignored it.
    if (event.isAccepted()) return QToolTip::text();
    // Qt hides a tooltip with a delay, so one left by an earlier call may still be visible for a
    // moment. A timeout is reported, and the empty text is returned all the same.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << "an earlier tooltip goes";
    return QString();
}

// Follows one cell through three states: the stale photo alone, another photo in front of it, and
// the stale one in front again.
TEST(AThumbnailsTooltip, saysWhichDateFieldsDisagreeOnlyOverAThumbnailWithTheMark) {
    TempDir dir;
    ViewWorld world{2001, 6};
    TestFrame frame;
    auto* view = new CCalendarView(world.context, &frame.widget);
    world.Wire(*view);
    frame.Show(*view, 460, 500);
    const auto stale = StaleCanon(dir);
    // Goes through the controller rather than the store because opening a photo this way reads its
    // dates. The batch must finish before the store can tell whether they disagree.
    ASSERT_TRUE(world.controller.ShowPhotos({stale}));
    ASSERT_TRUE(world.WaitForBatch());
    ASSERT_TRUE(world.store.DatesDisagree(stale)) << "read as the photo was opened";
    testing::Grab(*view);

    const QPoint thumbnail = testing::CentreOfDay(*view, 2001, 6, 9);
    const CalDay* ninth = view->DayAt(testing::ToPoint(thumbnail));
    ASSERT_NE(ninth, nullptr);
    // The day's rectangle is in layout coordinates, while tooltip events need window coordinates.
    const Rect cell = view->Scroll().ToWindow(ninth->rect);
    EXPECT_EQ(ToolTipAt(*view, thumbnail).toStdString(),
              "Its dates disagree:\n"
              "XMP xmp:CreateDate: 2003-01-02\n"
              "file time: 2011-02-03\n"
              "(the photo is on 2001-06-09 by DateTimeOriginal)\n"
              "On 2001-06-09 as well: DateTime, DateTimeOriginal, DateTimeDigitized\n"
              "Right-click it or press the menu key to make them agree.");
    // Three pixels in from the corner is still inside the cell of the 9th, so the thumbnail
    // decides here and not the day.
    EXPECT_EQ(ToolTipAt(*view, {cell.left + 3, cell.top + 3}), QString()) << "the cell's margin is no thumbnail";
    EXPECT_EQ(ToolTipAt(*view, testing::CentreOfDay(*view, 2001, 6, 10)), QString()) << "a day without photos";

    // Another photo becomes the day's current one: its own dates count.
    const auto other = CopyCameraFiles(dir.path(), {"nikon-e950.jpg"})[0];
    // Added straight to the store, past the controller, so no dates are read for it.
    ASSERT_TRUE(world.store.AddPhoto(2001, 6, 9, other));
    EXPECT_EQ(ToolTipAt(*view, thumbnail), QString()) << "dates never read show no mark";
    // With two photos on the day, one step brings the stale one back to the front.
    world.store.CycleForward(*world.store.FindDay(2001, 6, 9));
    EXPECT_TRUE(ToolTipAt(*view, thumbnail).endsWith("Ctrl+right-click it or press the menu key to make them agree."))
        << "a right click cycles on a day with several photos";
}

}  // namespace
}  // namespace veltrin
