// Photos shown where they are, and the last drop taken back: the program with its real
// window, menu, folder chooser and keys on the offscreen platform, real camera files
// in a temporary folder, and exiftool as the judge of the days the files carry.
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/hint_bar.h"
#include "app/main_frame.h"
#include "app/veltrin_app.h"
#include "control/photo_controller.h"
#include "calendar/cal_day.h"
#include "calendar/cal_style.h"
#include "core/dates.h"
#include "core/settings.h"
#include "filesafety/drop_record.h"
#include "filesafety/stamp_pipeline.h"
#include "filesafety/undo_journal.h"
#include "formats/format_registry.h"
#include "photos/photo_date.h"
#include "photos/photo_files.h"
#include "photos/placeholder_thumbnail.h"
#include "photos/thumbnail_maker.h"
#include "support/batch_wait.h"
#include "support/exiftool.h"
#include "support/format_samples.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "views/date_time_dialog.h"
#include "views/view_events.h"
#include "views/x_view.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::DragLoopScope;
using testing::DropOnDay;
using testing::EnvVarGuard;
using testing::ReadBytes;
using testing::TempDir;

// A file's modification time to the nanosecond.
struct FileTime {
    // Taken from st_mtim. The defaulted comparison looks at the seconds and the nanoseconds
    // together, so a restore that rounds the time to a whole second counts as a difference.
    std::time_t seconds;
    long nanoseconds;
    bool operator==(const FileTime&) const = default;
};

// A missing file is reported as a non-fatal failure, because a function that returns a value
// cannot use ASSERT. The zeroed struct then gives a time of 0 s and 0 ns, and the test goes on.
FileTime Modified(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) ADD_FAILURE() << "no file " << file;
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Sets the modification time to a local time of day, with nanoseconds.
void SetModified(const fs::path& file, int year, int month, int day, long nanoseconds) {
    // Counts years from 1900 and months from 0, as std::tm does: 6 May 2003 becomes 103, 4 and 6.
    // Noon keeps the time well away from either edge of the day.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // A negative value lets mktime work out whether summer time was in force on that day. With 0,
    // a summer day would come out an hour off in zones that have it.
    local.tm_isdst = -1;
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[2] = {{std::mktime(&local), nanoseconds}, {std::mktime(&local), nanoseconds}};
    // A failed ASSERT leaves this helper alone, so the calling test carries on with the failure
    // already recorded.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// "YYYY-M-D" of an exiftool date ("YYYY:MM:DD hh:mm:ss..."), when it names a day of the calendar.
std::optional<std::string> CalendarDay(const std::string& value) {
    // The widths stop each number at its own field, and whatever follows the day is ignored.
    // "2001:06:09 10:00:00" gives 2001, 6 and 9, while the "-" exiftool prints for a missing tag
    // gives no number and so no day.
    int year = 0, month = 0, day = 0;
    if (std::sscanf(value.c_str(), "%4d:%2d:%2d", &year, &month, &day) != 3) return std::nullopt;
    // An empty date such as "0000:00:00" does parse as three numbers, so the ranges are checked
    // too. The month is tested before DaysInMonth is asked, which therefore sees just 1 to 12.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    // Written without leading zeros, in the same form as DayOf, so that the two strings can be
    // compared directly.
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

// The day exiftool reads in each photo, by file name: DateTimeOriginal, else DateTime
// (exiftool's ModifyDate), else the file's modification time in local time.
std::map<std::string, std::string> DaysByExiftool(const std::vector<fs::path>& photos) {
    // -T prints one row for each file with tabs between the values and "-" for a missing tag. The
    // order of the tags after the name is the order of preference that the loop below relies on.
    std::vector<std::string> args = {"-T", "-FileName", "-ExifIFD:DateTimeOriginal", "-IFD0:ModifyDate",
                                     "-FileModifyDate"};
    for (const auto& photo : photos) args.push_back(photo.string());
    std::map<std::string, std::string> days;
    std::istringstream out(testing::ExifTool(args));
    for (std::string line; std::getline(out, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
        // Field 0 is the file name. The first later field that names a real day wins, so a broken
        // DateTimeOriginal falls through to ModifyDate and then to the file time. A file with no
        // such field gets no entry, which callers can detect by comparing sizes.
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (const auto day = CalendarDay(fields[i])) {
                days[fields[0]] = *day;
                break;
            }
        }
    }
    return days;
}

std::vector<std::string> Names(const std::vector<DateFieldDay>& fields) {
    std::vector<std::string> names;
    for (const DateFieldDay& f : fields) names.push_back(f.name);
    return names;
}

// Asks the store, not the file, so it tells where the calendar has the photo at this moment.
// "none" stands for a photo that is on no day.
std::string DayOf(DayPhotoStore& store, const fs::path& photo) {
    const DayPhotos* day = store.FindDayOfPhoto(photo);
    return day ? std::to_string(day->year) + "-" + std::to_string(day->month) + "-" + std::to_string(day->day)
               : "none";
}

// How many colours the middle of a day's cell shows: a photo's thumbnail has many,
// an empty day a few.
int ColoursInCell(CXView& view, int year, int month, int day) {
    // Takes a square of 24 by 24 pixels that starts 12 left of and 6 above the centre, so it
    // reaches further down than up. Distinct pixel values are counted; the tests take more than 30
    // as a picture and fewer than 8 as an empty day.
    const QPoint centre = testing::CentreOfDay(view, year, month, day);
    const QImage shown = testing::Grab(view).copy(QRect(centre - QPoint(12, 6), QSize(24, 24)));
    std::set<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) colours.insert(shown.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

// Matches the whole text, dots included. Since a null result is possible after the recorded
// failure, callers assert on it before they trigger the item.
QAction* MenuItem(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

// The program as it starts for a user whose settings show March 2007 in a tall window,
// with its settings and its undo journal in the test's folder.
class AProgramWithPhotos : public ::testing::Test {
protected:
    // Both variables are set before any program is started, because the settings path and the undo
    // folder are looked up after this. Had they been set later, a test could reach the settings
    // and the cache of the user who runs it.
    AProgramWithPhotos() {
        config_.Set((dir_ / "config").string());
        cache_.Set((dir_ / "cache").string());
        fs::create_directories(dir_ / "photos");
    }

    // Can be called again within a test to play a restart: the settings file is written anew,
    // while the cache folder with the undo journal stays as it was. The extra settings are
    // appended after the [interface] section, so they bring their own header, as in
    // "[config]\nbackup=false\n".
    CMainFrame& Start(const std::string& settings = "") {
        // The old program has to be gone before the new one is built. make_unique alone would
        // construct the second while the first still held its window, and the old one would be
        // destroyed after the settings had been rewritten.
        app_.reset();
        fs::create_directories(dir_ / "config" / "veltrin");
        testing::WriteText(dir_ / "config" / "veltrin" / "veltrin.ini",
                           "[interface]\nyear=2007\nmonth=3\nday=1\nheight=640\n" + settings);
        app_ = std::make_unique<CVeltrinApp>(DefaultSettingsPath());
        EXPECT_TRUE(app_->InitInstance());
        // Lets events queued during the start run, then has the view painted, so that tests begin
        // with a window that has been drawn.
        QApplication::processEvents();
        app_->mainFrame()->ActiveView().repaint();
        return *app_->mainFrame();
    }
    CMainFrame& Frame() { return *app_->mainFrame(); }
    CXView& View() { return Frame().ActiveView(); }
    DayPhotoStore& Store() { return app_->store(); }
    std::string Line() { return Frame().Hints().Text().toStdString(); }
    // Lets the event loop run until the batch in hand has ended.
    void Wait() { ASSERT_TRUE(testing::WaitForBatchEnd(app_->controller())); }

    // copy_file throws when the target exists, so a test that loops needs a new folder for each
    // round. The parent folders are made as needed.
    fs::path Copy(const std::string& corpusName, const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy_file(testing::CorpusDir() / corpusName, to);
        return to;
    }

    // Chooses "Show photos from a folder..." in the options menu and the folder in the
    // chooser, as a user would.
    void ShowFolderThroughTheMenu(const fs::path& folder) {
        // Written by the timer's callback and read after trigger(), so it also proves that the
        // chooser really was opened and found.
        bool chosen = false;
        // Queued before the item is triggered, because trigger() does not return until the chooser
        // is closed. The timer fires inside the chooser's own event loop; started afterwards it
        // would never be reached. The captured references stay valid for the same reason.
        QTimer::singleShot(0, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* chooser = qobject_cast<QFileDialog*>(widget);
                if (!chooser || !chooser->isVisible()) continue;
                // decodeName turns the path's bytes into a QString by the file name encoding,
                // which matters for the folder whose name is not plain ASCII.
                chooser->setDirectory(QFile::decodeName(folder.c_str()));
                chosen = true;
                // Its "Choose" button.
                QMetaObject::invokeMethod(chooser, "accept");
                return;
            }
            ADD_FAILURE() << "no folder chooser";
        });
        // Built afresh for each use, so its items show the state of this moment.
        std::unique_ptr<QMenu> menu(Frame().BuildOptionsMenu());
        QAction* item = MenuItem(*menu, QStringLiteral("Show photos from a folder..."));
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_TRUE(chosen);
        Wait();
    }

    // The menu's Undo item as the menu shows it, named after the operation it gives back.
    QAction* UndoAction() {
        // Callers read the action after this temporary menu has been destroyed, so
        // BuildOptionsMenu must put in an action that is not owned by the menu itself. The search
        // goes by the start of the text because the rest names the operation.
        std::unique_ptr<QMenu> menu(Frame().BuildOptionsMenu());
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QStringLiteral("Undo"))) return action;
        }
        ADD_FAILURE() << "no Undo item";
        return nullptr;
    }
    // Gives an empty string when the item is missing, with the failure already recorded by
    // UndoAction.
    std::string UndoItem() {
        const QAction* undo = UndoAction();
        return undo ? undo->text().toStdString() : std::string();
    }
    // The item is expected in the menu even when there is nothing to undo; it is then greyed, and
    // this returns false. A menu without the item is a failure, not a "no".
    bool UndoOffered() {
        const QAction* undo = UndoAction();
        return undo && undo->isEnabled();
    }

    // Double-clicks the day's photo and sets its exact time in the dialog that opens.
    void SetExactTime(int year, int month, int day, QTime time) {
        // Has the view painted with the result of the last batch before the place of the day is
        // looked up in it.
        View().repaint();
        // Queued ahead of the double-click, since the dialog it opens is modal and holds up the
        // click until it is closed. The time is captured by value; the dialog is found as the
        // active modal widget.
        QTimer::singleShot(0, [time] {
            auto* dialog = qobject_cast<DateTimeDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            // Chosen explicitly, so that the result does not depend on whether the dialog opened
            // with the time known or unknown.
            dialog->known->setChecked(true);
            dialog->timeEdit->setTime(time);
            dialog->accept();
        });
        const QPoint at = testing::CentreOfDay(View(), year, month, day);
        QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, at);
        Wait();
    }

    // Pressed in the window, which a closed dialog has given back the focus to.
    void CtrlZ() {
        // The key goes to the frame, not to the view. Tests also press it with nothing to undo, so
        // Wait() has to succeed when no batch was started.
        Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(&Frame(), Qt::Key_Z, Qt::ControlModifier);
        Wait();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // program ends while the variables and the folder still exist, then the variables are given
    // back, and the folder goes last.
    TempDir dir_;
    EnvVarGuard config_{"XDG_CONFIG_HOME"};
    EnvVarGuard cache_{"XDG_CACHE_HOME"};
    std::unique_ptr<CVeltrinApp> app_;
};

// The expected days, the bytes and the file times are all collected before the program starts, so
// nothing it does can colour what it is measured against.
TEST_F(AProgramWithPhotos, showsEachPhotoOfAChosenFolderOnTheDayExiftoolReadsInItWithoutTouchingIt) {
    // A folder whose name is not plain ASCII, with every camera file of the repository.
    const fs::path folder = dir_ / "photos" / "Fotos fr\xC3\xA5n \xC3\x85lesund";
    std::vector<fs::path> photos;
    // Counts the copied photos and serves as the day in July. It has room for 31: mktime would
    // turn a 32nd into 1 August, and the "2012-7-" prefix looked for below would miss it.
    int n = 0;
    for (const auto& entry : fs::directory_iterator(testing::CorpusDir())) {
        if (entry.path().extension() != ".jpg") continue;
        photos.push_back(Copy(entry.path().filename().string(), folder / entry.path().filename()));
        // Each its own day of July 2012, the day of the photos that carry none.
        SetModified(photos.back(), 2012, 7, ++n, 0);
    }
    // Keeps the loops below from passing on an empty or thin set of photos.
    ASSERT_GE(photos.size(), 18u);
    // Text under a photo's name, then a BMP under a photo's name and under its own. The "2
    // unreadable" expected below matches the two that end in .jpg; the .bmp is not shown and not
    // counted.
    testing::WriteText(folder / "notes.jpg", "no photo\n");
    QImage bmp(40, 30, QImage::Format_RGB32);
    bmp.fill(Qt::darkGreen);
    ASSERT_TRUE(bmp.save(QString::fromStdString((folder / "drawing.jpg").string()), "BMP"));
    ASSERT_TRUE(bmp.save(QString::fromStdString((folder / "drawing.bmp").string()), "BMP"));
    // A real photo one folder further down. It is left out of the list, so the count in the line
    // would be wrong by one if subfolders were read as well.
    Copy("canon-ixus.jpg", folder / "deeper" / "not-shown.jpg");
    std::map<fs::path, std::vector<std::uint8_t>> bytes;
    std::map<fs::path, FileTime> times;
    for (const auto& photo : photos) {
        bytes[photo] = ReadBytes(photo);
        times[photo] = Modified(photo);
    }
    // Keyed by bare file name, which is unique because the photos share one folder. Equal sizes
    // mean that no photo was left without a day and that the lookups with at() below cannot throw.
    const std::map<std::string, std::string> expected = DaysByExiftool(photos);
    ASSERT_EQ(expected.size(), photos.size()) << "exiftool names a day for every file";

    Start();
    ShowFolderThroughTheMenu(folder);

    // The line expected next uses the plural; for a single photo the program says "1 photo shown".
    ASSERT_GT(photos.size(), 1u);
    EXPECT_EQ(Line(), std::to_string(photos.size()) + " photos shown, 2 unreadable.");
    // Counts the photos placed by their modification time, which SetModified put in July 2012.
    // Without the check on this count, the last fallback might go untested.
    int onTheirModificationDay = 0;
    for (const auto& photo : photos) {
        const std::string day = expected.at(photo.filename().string());
        EXPECT_EQ(DayOf(Store(), photo), day) << photo.filename();
        // rfind with position 0 can match at the start alone, so this asks whether the day begins
        // with that text.
        if (day.rfind("2012-7-", 0) == 0) ++onTheirModificationDay;
        EXPECT_EQ(ReadBytes(photo), bytes[photo]) << photo.filename();
        EXPECT_EQ(Modified(photo), times[photo]) << photo.filename();
    }
    EXPECT_GE(onTheirModificationDay, 2) << "the camera files without a date are among them";
    for (const char* left : {"notes.jpg", "drawing.jpg", "drawing.bmp"}) {
        EXPECT_EQ(DayOf(Store(), folder / left), "none") << left;
    }
    EXPECT_EQ(DayOf(Store(), folder / "deeper" / "not-shown.jpg"), "none");

    // The earliest photo, sanyo-vpcg250.jpg of 1 January 1998, at the top of the calendar.
    EXPECT_EQ(expected.at("sanyo-vpcg250.jpg"), "1998-1-1");
    // Start() wrote March 2007 into the settings, so 1998 here comes from showing the photos: the
    // calendar has moved its start to the earliest of them.
    const Settings& s = app_->settings();
    EXPECT_EQ((std::array{s.calendar.year, s.calendar.month, s.calendar.day}), (std::array{1998, 1, 1}));
    View().repaint();
    EXPECT_EQ(View().scrollOffset(), 0);
    const CalDay* first = View().FirstVisibleDay();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((std::array{first->year, first->month, first->day}), (std::array{1998, 1, 1}));
    EXPECT_GT(ColoursInCell(View(), 1998, 1, 1), 30) << "the photo's thumbnail";
    EXPECT_LT(ColoursInCell(View(), 1998, 1, 2), 8) << "an empty day";
}

// Takes the photo through two rounds of change and undo, a drag and then an exact time, and
// compares it with the same saved bytes and time after each. A round that restored it almost right
// would fail here.
TEST_F(AProgramWithPhotos, takesBackEachGestureOnAShownPhotoWithCtrlZOneBatchAtATime) {
    const fs::path photo = Copy("sony-d700.jpg", dir_ / "photos" / "sony.jpg");  // taken on 1 December 1998
    // Neither the day of the photo nor a whole second, so the checks after an undo would notice a
    // file time that was rounded or replaced by the date taken.
    SetModified(photo, 2003, 5, 6, 123456789);
    const auto original = ReadBytes(photo);
    const FileTime originalTime = Modified(photo);
    Start();
    EXPECT_FALSE(UndoOffered());
    // An undo with an empty journal has to end quietly with a message, not start a batch.
    CtrlZ();
    EXPECT_EQ(Line(), "Nothing to undo.");

    // Named on its own, as the command line names it.
    ASSERT_TRUE(Frame().ShowPhotos({photo}));
    Wait();
    EXPECT_EQ(Line(), "1 photo shown, 0 unreadable.");
    EXPECT_EQ(DayOf(Store(), photo), "1998-12-1");
    EXPECT_FALSE(UndoOffered()) << "showing photos changes no file";
    View().repaint();

    // Its thumbnail dragged to the 20th re-dates it.
    const DragLoopScope loop([this](QDrag& drag, Qt::DropActions) {
        const auto answer = DropOnDay(View(), *drag.mimeData(), 1998, 12, 20);
        return answer.accepted ? answer.action : Qt::IgnoreAction;
    });
    // The move is exactly the distance at which Qt counts a press as a drag; a shorter one would
    // leave this a plain click. The drop has already happened inside the move, so the release just
    // ends the gesture.
    const QPoint from = testing::CentreOfDay(View(), 1998, 12, 1);
    QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&View(), from + QPoint(QApplication::startDragDistance(), 0));
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, from);
    Wait();
    ASSERT_EQ(DayOf(Store(), photo), "1998-12-20");
    // Compares the date part alone, the first ten characters; the time of day is not the subject
    // here.
    EXPECT_EQ(testing::ExifToolTag(photo, "ExifIFD:DateTimeOriginal").substr(0, 10), "1998:12:20");
    EXPECT_TRUE(UndoOffered());

    CtrlZ();
    EXPECT_EQ(Line(), "1 file restored.");
    EXPECT_EQ(ReadBytes(photo), original);
    EXPECT_EQ(Modified(photo), originalTime);
    EXPECT_EQ(DayOf(Store(), photo), "1998-12-1") << "back on the day it was on";
    EXPECT_FALSE(UndoOffered());

    // The exact time set with a double-click is a batch of its own.
    SetExactTime(1998, 12, 1, QTime(8, 30, 0));
    // Unlike after the drag, the whole value is compared, since the time is what was set.
    ASSERT_EQ(testing::ExifToolTag(photo, "ExifIFD:DateTimeOriginal"), "1998:12:01 08:30:00");

    CtrlZ();
    EXPECT_EQ(Line(), "1 file restored.");
    EXPECT_EQ(ReadBytes(photo), original);
    EXPECT_EQ(Modified(photo), originalTime);
    EXPECT_EQ(DayOf(Store(), photo), "1998-12-1");
    // An undo leaves nothing to undo in its turn: with both batches taken back, the next Ctrl+Z
    // finds the journal empty and must leave the file as it is.
    CtrlZ();
    EXPECT_EQ(Line(), "Nothing to undo.");
    EXPECT_EQ(ReadBytes(photo), original);
}

// Performs a drop, a drag and an exact time, saves the state ahead of each, then walks back
// through the saved states from the last to the first.
TEST_F(AProgramWithPhotos, takesBackThreeOperationsInTurnWithCtrlZAndDoesTheFirstAgainWithCtrlShiftZ) {
    const fs::path a = Copy("canon-ixus.jpg", dir_ / "photos" / "a.jpg");
    const fs::path b = Copy("nikon-e950.jpg", dir_ / "photos" / "b.jpg");
    Start();
    using Bytes = std::vector<std::uint8_t>;
    // What each photo held and where the calendar showed it before each operation.
    struct Before {
        Bytes a, b;
        std::string dayOfA, dayOfB;
    };
    std::vector<Before> before;
    // Must be called ahead of each operation, so that before[i] is the state to which undoing
    // operation i + 1 has to return. Both photos are saved even when just one is about to change,
    // which shows that the undo leaves the other alone.
    const auto remember = [&] { before.push_back({ReadBytes(a), ReadBytes(b), DayOf(Store(), a), DayOf(Store(), b)}); };

    // Both dropped on the 15th: b, dropped last, is the day's current photo.
    remember();
    DropOnDay(View(), {a, b}, 2007, 3, 15);
    Wait();
    ASSERT_EQ(Line(), "2 files updated.");
    EXPECT_EQ(UndoItem(), "Undo drop of 2 photos on 15 March 2007");

    // b's thumbnail dragged to the 16th.
    remember();
    View().repaint();
    {
        // Confined to this block, so the replacement for the drag loop is gone before the exact
        // time is set.
        const DragLoopScope loop([this](QDrag& drag, Qt::DropActions) {
            const auto answer = DropOnDay(View(), *drag.mimeData(), 2007, 3, 16);
            return answer.accepted ? answer.action : Qt::IgnoreAction;
        });
        // The drag takes the day's current photo, which is b, so a stays behind on the 15th.
        const QPoint from = testing::CentreOfDay(View(), 2007, 3, 15);
        QTest::mousePress(&View(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&View(), from + QPoint(QApplication::startDragDistance(), 0));
        QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, from);
        Wait();
    }
    ASSERT_EQ(DayOf(Store(), b), "2007-3-16");
    EXPECT_EQ(UndoItem(), "Undo move of b.jpg to 16 March 2007");

    // a, alone on the 15th now, gets an exact time.
    remember();
    SetExactTime(2007, 3, 15, QTime(8, 30, 0));
    ASSERT_EQ(testing::ExifToolTag(a, "ExifIFD:DateTimeOriginal"), "2007:03:15 08:30:00");
    EXPECT_EQ(UndoItem(), "Undo exact time of a.jpg");

    // What the menu offers once a later operation has been undone: after step 2 it is next[1], the
    // move; after step 1 it is next[0], the drop. After step 0 nothing is left.
    const char* next[] = {"Undo drop of 2 photos on 15 March 2007", "Undo move of b.jpg to 16 March 2007"};
    // Runs backwards as the journal does. Step 2 takes back the exact time of a, step 1 the move
    // of b, and step 0 the drop of both, which is why just the last reports two files.
    for (int step = 2; step >= 0; --step) {
        SCOPED_TRACE("undoing operation " + std::to_string(step + 1));
        CtrlZ();
        EXPECT_EQ(Line(), step == 0 ? "2 files restored." : "1 file restored.");
        EXPECT_EQ(ReadBytes(a), before[step].a);
        EXPECT_EQ(ReadBytes(b), before[step].b);
        EXPECT_EQ(DayOf(Store(), a), before[step].dayOfA);
        EXPECT_EQ(DayOf(Store(), b), before[step].dayOfB);
        if (step > 0) {
            EXPECT_EQ(UndoItem(), next[step - 1]);
        }
    }
    EXPECT_FALSE(UndoOffered());
    View().repaint();
    EXPECT_LT(ColoursInCell(View(), 2007, 3, 15), 8) << "an empty day";
    EXPECT_LT(ColoursInCell(View(), 2007, 3, 16), 8) << "an empty day";

    // With all three undone, the operation taken back last is the first one, the drop, so that is
    // what Ctrl+Shift+Z repeats. It runs as a batch that updates files and can itself be undone,
    // as the menu item below shows.
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    QTest::keyClick(&Frame(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Wait();
    EXPECT_EQ(Line(), "2 files updated.");
    EXPECT_EQ(DayOf(Store(), a), "2007-3-15");
    EXPECT_EQ(DayOf(Store(), b), "2007-3-15");
    EXPECT_EQ(testing::ExifToolTag(a, "ExifIFD:DateTimeOriginal").substr(0, 10), "2007:03:15");
    EXPECT_EQ(testing::ExifToolTag(b, "ExifIFD:DateTimeOriginal").substr(0, 10), "2007:03:15");
    EXPECT_EQ(UndoItem(), "Undo drop of 2 photos on 15 March 2007");
    View().repaint();
    EXPECT_GT(ColoursInCell(View(), 2007, 3, 15), 30) << "the photo's thumbnail";
}

// Each case opens the dialog from the photo's menu and accepts it untouched. The time shown must
// come from the same tag that chose the day, and pressing OK must leave that tag's value standing.
TEST_F(AProgramWithPhotos, opensTheExactTimeAtTheTimeOfTheDateThatPutThePhotoOnItsDayWhichOKKeeps) {
    // Each photo's dates as another program left them: DateTime, the last change, is
    // hours and a day away from when the photo was taken.
    struct Case {
        const char* name;
        std::vector<std::string> dates;  // exiftool's assignments
        std::string day;                 // where the calendar puts it
        const char* placedBy;            // the tag that put it there, as exiftool names it
        const char* time;                // what the dialog opens at
    };
    // Each case takes away the sources that rank above the one it tests; an assignment with
    // nothing after "=" makes exiftool delete the tag. ModifyDate stays at 11:51:40 on 10 June
    // throughout, so a dialog that read it by mistake would show the wrong time in the first three
    // cases.
    const Case cases[] = {
        {"DateTimeOriginal",
         {"-ExifIFD:DateTimeOriginal=2001:06:09 10:00:00", "-IFD0:ModifyDate=2001:06:10 11:51:40"},
         "2001-6-9", "ExifIFD:DateTimeOriginal", "10:00:00"},
        {"XMP's date taken",
         {"-ExifIFD:DateTimeOriginal=", "-XMP-exif:DateTimeOriginal=2001:06:09 10:00:00",
          "-IFD0:ModifyDate=2001:06:10 11:51:40"},
         "2001-6-9", "XMP-exif:DateTimeOriginal", "10:00:00"},
        {"IPTC's date taken",
         {"-ExifIFD:DateTimeOriginal=", "-IPTC:DateCreated=2001:06:09", "-IPTC:TimeCreated=10:00:00+00:00",
          "-IFD0:ModifyDate=2001:06:10 11:51:40"},
         "2001-6-9", "IPTC:TimeCreated", "10:00:00"},
        {"DateTime, where nothing else gives a day",
         {"-ExifIFD:DateTimeOriginal=", "-IFD0:ModifyDate=2001:06:10 11:51:40"}, "2001-6-10", "IFD0:ModifyDate",
         "11:51:40"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path photo = Copy("sony-d700.jpg", dir_ / "photos" / std::to_string(++round) / "photo.jpg");
        // Without -overwrite_original exiftool would leave a second copy of the photo beside it.
        std::vector<std::string> args = {"-q", "-overwrite_original"};
        args.insert(args.end(), c.dates.begin(), c.dates.end());
        args.push_back(photo.string());
        testing::ExifTool(args);
        // Read back before the program starts, in exiftool's own form, to be compared with the
        // same tag after OK.
        const std::string taken = testing::ExifToolTag(photo, c.placedBy);
        Start("[config]\nbackup=false\n");
        ASSERT_TRUE(Frame().ShowPhotos({photo}));
        Wait();
        ASSERT_EQ(DayOf(Store(), photo), c.day);

        QString opened;
        bool known = false;
        // Reads the dialog and accepts it without a change. It is queued before the trigger,
        // because the item does not return until the modal dialog has closed.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<DateTimeDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            known = dialog->known->isChecked();
            opened = dialog->timeEdit->time().toString("HH:mm:ss");
            dialog->accept();
        });
        // Not null here: the assertion on the day above would have ended the test for a photo on
        // no day.
        const DayPhotos* on = Store().FindDayOfPhoto(photo);
        std::unique_ptr<QMenu> menu(Frame().BuildPhotoMenu({on->year, on->month, on->day}, photo));
        QAction* item = MenuItem(*menu, QStringLiteral("Set exact time..."));
        ASSERT_NE(item, nullptr);
        item->trigger();
        Wait();
        EXPECT_TRUE(known);
        EXPECT_EQ(opened.toStdString(), c.time);
        EXPECT_EQ(Line(), "1 file updated.");
        // OK alone gave the photo back the time it was taken, not another date's (a
        // copy without a zone gets the local one).
        EXPECT_EQ(testing::ExifToolTag(photo, c.placedBy).substr(0, taken.size()), taken);
        EXPECT_EQ(DayOf(Store(), photo), c.day);
        menu.reset();
    }
}

// The last fallback of the dialog: no Exif date is left, so the day and the time of day both have
// to come from the file's modification time.
TEST_F(AProgramWithPhotos, opensTheExactTimeOfAPhotoWithoutDatesAtItsFileTime) {
    const fs::path photo = Copy("sony-d700.jpg", dir_ / "photos" / "photo.jpg");
    // CreateDate is removed as well, so that none of the three usual Exif dates can supply the
    // time.
    testing::ExifTool({"-q", "-overwrite_original", "-ExifIFD:DateTimeOriginal=", "-ExifIFD:CreateDate=",
                       "-IFD0:ModifyDate=", photo.string()});
    // Built here and not with SetModified, which sets noon: the odd time 14:25:36 can be
    // recognised in the dialog.
    std::tm local{};
    local.tm_year = 2003 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 6;
    local.tm_hour = 14;
    local.tm_min = 25;
    local.tm_sec = 36;
    local.tm_isdst = -1;
    const std::time_t modified = std::mktime(&local);
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
    Start("[config]\nbackup=false\n");
    ASSERT_TRUE(Frame().ShowPhotos({photo}));
    Wait();
    ASSERT_EQ(DayOf(Store(), photo), "2003-5-6");
    QString opened;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<DateTimeDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        // "unknown" fails the comparison below with a readable message if the dialog opens without
        // a known time.
        opened = dialog->known->isChecked() ? dialog->timeEdit->time().toString("HH:mm:ss") : "unknown";
        dialog->accept();
    });
    const QPoint at = testing::CentreOfDay(View(), 2003, 5, 6);
    QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(&View(), Qt::LeftButton, Qt::NoModifier, at);
    Wait();
    EXPECT_EQ(opened.toStdString(), "14:25:36");
    // OK rewrites the photo to add the date, which by itself would set the file time to now. The
    // time must be put back, to the second.
    EXPECT_EQ(Modified(photo).seconds, modified) << "the file keeps its time of day";
    EXPECT_EQ(testing::ExifToolTag(photo, "ExifIFD:DateTimeOriginal"), "2003:05:06 14:25:36");
}

// Two drops share photo a, so the undo of the second has to return it to the state after the
// first, not to the original. The three rounds differ in backups and in whether c is rewritten
// between the drop and the undo.
TEST_F(AProgramWithPhotos, undoesADropOfThreeFilesWithOrWithoutBackupsAndLeavesAFileChangedSinceAlone) {
    struct Case {
        const char* name;
        bool backup;
        bool oneChangedSince;
    };
    const Case cases[] = {
        {"backup off", false, false},
        {"backup on", true, false},
        {"a file changed after the drop", true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / "photos" / std::to_string(++round);
        const std::vector<fs::path> photos = {Copy("canon-ixus.jpg", folder / "a.jpg"),
                                              Copy("nikon-e950.jpg", folder / "b.jpg"),
                                              Copy("fujifilm-finepix40i.jpg", folder / "c.jpg")};
        // Gives the files different times, so one restored with another's time is noticed: 6 May
        // with 100000007 ns, 7 May with 200000007 and 8 May with 300000007. The final 7 would be
        // lost in any rounding to microseconds.
        for (int i = 0; i < 3; ++i) SetModified(photos[i], 2003, 5, 6 + i, 100000000L * (i + 1) + 7);
        Start(std::string("[config]\nbackup=") + (c.backup ? "true" : "false") + "\n");
        // What a held before both drops, kept apart from before[0], which is saved between them.
        const auto aOriginal = ReadBytes(photos[0]);

        // a lies on 10 March from an earlier drop; b and c come from the file manager.
        DropOnDay(View(), {photos[0]}, 2007, 3, 10);
        Wait();
        ASSERT_EQ(DayOf(Store(), photos[0]), "2007-3-10");
        // Saved after the first drop and before the second: for a this already includes the date
        // of 10 March.
        std::vector<std::vector<std::uint8_t>> before;
        std::vector<FileTime> timesBefore;
        for (const auto& photo : photos) {
            before.push_back(ReadBytes(photo));
            timesBefore.push_back(Modified(photo));
        }

        DropOnDay(View(), photos, 2007, 3, 15);
        Wait();
        ASSERT_EQ(Line(), "3 files updated.");
        for (const auto& photo : photos) ASSERT_EQ(DayOf(Store(), photo), "2007-3-15");
        // Looks at b, which no earlier drop has touched, so a backup beside it can come from this
        // drop alone.
        EXPECT_EQ(fs::exists(photos[1].string() + ".1"), c.backup);
        std::vector<std::uint8_t> changed;
        if (c.oneChangedSince) {
            // Another program rewrites c in place.
            changed = ReadBytes(testing::CorpusDir() / "sony-d700.jpg");
            testing::WriteBytes(photos[2], changed);
        }

        CtrlZ();

        // Photo c is the last in the list, so a count of 2 makes the loop below check a and b and
        // leave out the changed file.
        const std::size_t restored = c.oneChangedSince ? 2 : 3;
        EXPECT_EQ(Line(), c.oneChangedSince ? "2 files restored, 1 not restored - click for details"
                                            : "3 files restored.");
        for (std::size_t i = 0; i < restored; ++i) {
            EXPECT_EQ(ReadBytes(photos[i]), before[i]) << photos[i].filename();
            EXPECT_EQ(Modified(photos[i]), timesBefore[i]) << photos[i].filename();
        }
        EXPECT_EQ(DayOf(Store(), photos[0]), "2007-3-10") << "back on its old day";
        EXPECT_EQ(DayOf(Store(), photos[1]), "none") << "off the calendar, where it came from";
        if (c.oneChangedSince) {
            EXPECT_EQ(ReadBytes(photos[2]), changed) << "left alone";
            // The calendar agrees with the file: since c was not restored, it is not moved off the
            // 15th either.
            EXPECT_EQ(DayOf(Store(), photos[2]), "2007-3-15");
        } else {
            EXPECT_EQ(DayOf(Store(), photos[2]), "none");
        }
        EXPECT_EQ(ReadBytes(photos[0]), before[0]) << "the earlier drop stays";
        // The earlier drop is next, and gives a back what it held before either.
        EXPECT_EQ(UndoItem(), "Undo drop of 1 photo on 10 March 2007");
        // The refused file does not hold up the journal: the second drop counts as undone, and
        // this key press reaches the first.
        CtrlZ();
        EXPECT_EQ(Line(), "1 file restored.");
        EXPECT_EQ(ReadBytes(photos[0]), aOriginal);
        EXPECT_EQ(DayOf(Store(), photos[0]), "none");
        EXPECT_FALSE(UndoOffered());
        CtrlZ();
        EXPECT_EQ(Line(), "Nothing to undo.");
    }
}


// A child process runs the drop and is killed in the middle. The window is then started on what
// the child left, the offer is answered in one of three ways, and a further start checks that
// nothing lingers.
TEST_F(AProgramWithPhotos, offersAtTheNextStartToUndoThePartOfADropThatAKilledWindowDid) {
    // The offer answered, or overtaken by another drop, after which Ctrl+Z reaches the
    // killed drop in turn.
    for (const std::string answer : {"undone", "kept", "another drop first"}) {
        SCOPED_TRACE(answer);
        const bool undo = answer == "undone";
        const fs::path folder = dir_ / "photos" / answer;
        const std::vector<fs::path> photos = {Copy("canon-ixus.jpg", folder / "a.jpg"),
                                              Copy("nikon-e950.jpg", folder / "b.jpg"),
                                              Copy("fujifilm-finepix40i.jpg", folder / "c.jpg")};
        std::vector<std::vector<std::uint8_t>> before;
        for (const auto& photo : photos) before.push_back(ReadBytes(photo));
        // The drop as the window runs it, its record and journal in the cache, killed once
        // the second photo's new content is written: the first has its new date, the
        // other two their old one.
        const int status = testing::InChild([&] {
            // The child inherits the test's XDG_CACHE_HOME, so this is the folder in which the
            // window started later looks for its journal.
            const fs::path cache = DefaultUndoFolder();
            int written = 0;
            SaveHooks hooks;
            // The count runs across photos. For a, TempWritten makes it 1 and the save goes on to
            // its end; for b it becomes 2 and the process dies with the new content written but
            // not yet in place. Returning 0 lets a step go ahead. SIGKILL cannot be caught, so no
            // destructor tidies up.
            hooks.reached = [&](SaveStep step) {
                if (step == SaveStep::TempWritten && ++written == 2) ::raise(SIGKILL);
                return 0;
            };
            // The journal and the record of all three photos have to exist before the first is
            // stamped. The record lets the next start say that 2 of them kept their old date.
            UndoJournal journal(cache);
            journal.BeginBatch();
            DropRecord record(cache, photos);
            StampOptions options;
            options.backup = false;
            StampPipeline pipeline(SaveContext{nullptr, &journal, &hooks}, PipelineWindow{1}, &record);
            for (const auto& photo : photos) pipeline.Stamp(photo, StampDate{2007, 3, 15}, options, {});
            // Reached just when the kill did not happen; the child then returns 0 and the check of
            // its status fails.
            pipeline.Finish();
            return 0;
        });
        // A status of 128 plus the signal's number shows that the child was killed by the hook and
        // did not end some other way. The check after it makes sure that a had been changed by
        // then.
        ASSERT_EQ(status, 128 + SIGKILL);
        ASSERT_NE(ReadBytes(photos[0]), before[0]);

        Start("[config]\nbackup=false\n");
        // Start() has returned with the box on the screen, so the offer does not block the window,
        // and it is found as a child of the frame.
        auto* box = Frame().findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), "The last drop was interrupted: 2 photos kept their old date.");
        EXPECT_EQ(box->informativeText(),
                  "1 photo got the new date before it stopped. Undo gives it back its old date.");
        EXPECT_TRUE(UndoOffered());
        if (answer == "another drop first") {
            // The box may be deleted when the offer is withdrawn. QPointer then turns null, so the
            // check below accepts a deleted box as well as a hidden one without touching freed
            // memory.
            const QPointer<QMessageBox> offer(box);
            DropOnDay(View(), {photos[1]}, 2007, 3, 20);
            Wait();
            QApplication::processEvents();
            EXPECT_TRUE(!offer || !offer->isVisible()) << "the offer goes with the next operation";
            EXPECT_EQ(UndoItem(), "Undo drop of 1 photo on 20 March 2007");
            // The newest batch goes first: this takes back the drop on the 20th, and the next
            // Ctrl+Z reaches the interrupted one, which changed just a.
            CtrlZ();
            EXPECT_EQ(ReadBytes(photos[1]), before[1]);
            EXPECT_EQ(UndoItem(), "Undo interrupted drop");
            CtrlZ();
            EXPECT_EQ(Line(), "1 file restored.");
            for (std::size_t i = 0; i < photos.size(); ++i) EXPECT_EQ(ReadBytes(photos[i]), before[i]) << i;
            EXPECT_FALSE(UndoOffered());
        } else {
            // Picked by its full text, with the "&" that marks the shortcut letter.
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == (undo ? "&Undo" : "&Keep the new date")) chosen = button;
            }
            ASSERT_NE(chosen, nullptr);
            chosen->click();
            if (undo) {
                Wait();
                EXPECT_EQ(Line(), "1 file restored.");
                for (std::size_t i = 0; i < photos.size(); ++i) EXPECT_EQ(ReadBytes(photos[i]), before[i]) << i;
                EXPECT_FALSE(UndoOffered());
            } else {
                // Keeping the new date closes the offer but does not discard the batch, which can
                // still be undone while this window runs.
                EXPECT_NE(ReadBytes(photos[0]), before[0]);
                EXPECT_EQ(ReadBytes(photos[1]), before[1]);
                EXPECT_TRUE(UndoOffered()) << "Ctrl+Z still gives it back";
            }
        }

        // Told once; nothing of the killed drop is left.
        Start();
        QApplication::processEvents();
        EXPECT_EQ(Frame().findChild<QMessageBox*>(), nullptr);
        // Holds for the "kept" answer too: what Ctrl+Z could take back in the previous window is
        // no longer offered after a restart, and the undo folder is empty.
        EXPECT_FALSE(UndoOffered());
        // The child died with b's temporary content already written, so a hidden file left among
        // the photos would show up here.
        for (const auto& e : fs::directory_iterator(folder)) {
            EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
        }
        EXPECT_TRUE(fs::is_empty(DefaultUndoFolder()));
    }
}

// Pixels of the date mark's colour in a day's cell, as the window shows it now.
int MarkPixels(CXView& view, int year, int month, int day) {
    // Painted first, so that a mark that has just appeared or gone is counted as it is now. The
    // square of 64 by 64 around the centre is wider than the one in ColoursInCell, and a pixel
    // counts when it has exactly the mark's colour.
    view.repaint();
    const QPoint centre = testing::CentreOfDay(view, year, month, day);
    const QImage shown = testing::Grab(view).copy(QRect(centre - QPoint(32, 32), QSize(64, 64)));
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) count += shown.pixel(x, y) == kDateMarkColor.Argb();
    }
    return count;
}

// A right click with the keys on the day, and what the menu it opens holds: each item
// with "+" when enabled, "-" when greyed. The item chosen, if any, is taken with Return
// as a user would; else the menu is closed with Esc.
std::vector<std::string> PhotoMenuOf(CXView& view, int year, int month, int day, Qt::KeyboardModifiers keys,
                                     const QString& choose = {}) {
    // Filled by the callback while the menu is open. The right click does not return until the
    // menu has closed, so the list is complete when it is handed back.
    std::vector<std::string> items;
    // Has to be queued before the click, which is held up by the open menu. If no menu appears,
    // the failure is recorded inside the callback and the list stays empty.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            ADD_FAILURE() << "no menu";
            return;
        }
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            items.push_back((a->isEnabled() ? "+" : "-") + a->text().toStdString());
            if (a->text() == choose) chosen = a;
        }
        // Return triggers the active item, so the chosen one is made active first. With nothing
        // chosen, Esc closes the menu, which must happen in either case for the click to return.
        if (chosen) menu->setActiveAction(chosen);
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    QTest::mouseClick(&view, Qt::RightButton, keys, testing::CentreOfDay(view, year, month, day));
    return items;
}

TEST_F(AProgramWithPhotos, marksAPhotoWhoseDatesDisagreeAndMakesThemAgreeFromItsMenuUntilCtrlZ) {
    // Two copies of a photo taken on 9 June 2001: one as other programs left it, with a
    // stale XMP date and an old file time, one whose dates all say its day.
    const fs::path stale = Copy("canon-ixus.jpg", dir_ / "photos" / "stale.jpg");
    // The file time is set in the same call that writes the XMP date, since a later write would
    // replace it with the present.
    testing::ExifTool({"-q", "-overwrite_original", "-XMP-xmp:CreateDate=2003:01:02 10:00:00",
                       "-FileModifyDate=2011:02:03 12:00:00", stale.string()});
    const fs::path agreeing = Copy("canon-ixus.jpg", dir_ / "photos" / "agreeing.jpg");
    // The file time is a date that can disagree too, so it is put on the day the photo was taken.
    SetModified(agreeing, 2001, 6, 9, 0);
    const auto staleBytes = ReadBytes(stale);
    const FileTime staleTime = Modified(stale);
    Start();
    ASSERT_TRUE(Frame().ShowPhotos({stale, agreeing}));
    Wait();
    ASSERT_EQ(DayOf(Store(), stale), "2001-6-9");
    // The photo shown last is the day's current one, so the view begins with the photo that has no
    // mark.
    ASSERT_EQ(Store().FindDay(2001, 6, 9)->photos.front(), agreeing);

    EXPECT_EQ(MarkPixels(View(), 2001, 6, 9), 0);
    // The menu is about the current photo, whose dates agree, so the second item is greyed.
    EXPECT_EQ(PhotoMenuOf(View(), 2001, 6, 9, Qt::ControlModifier),
              (std::vector<std::string>{"+Set exact time...", "-Make its dates agree"}));
    QTest::mouseClick(&View(), Qt::RightButton, Qt::NoModifier, testing::CentreOfDay(View(), 2001, 6, 9));
    ASSERT_EQ(Store().FindDay(2001, 6, 9)->photos.front(), stale) << "a plain right click still cycles";
    EXPECT_GT(MarkPixels(View(), 2001, 6, 9), 40);

    EXPECT_EQ(PhotoMenuOf(View(), 2001, 6, 9, Qt::ControlModifier, QStringLiteral("Make its dates agree")),
              (std::vector<std::string>{"+Set exact time...", "+Make its dates agree"}));
    Wait();
    EXPECT_EQ(Line(), "1 file updated.");
    // Read afresh from the file, so this does not depend on what the store remembers.
    EXPECT_EQ(Names(ReadPhotoDates(stale)->Disagreeing()), std::vector<std::string>{});
    // The day moves and the time of day stays: 2003:01:02 10:00:00 becomes 2001:06:09 10:00:00.
    EXPECT_EQ(testing::ExifToolTag(stale, "XMP-xmp:CreateDate").substr(0, 19), "2001:06:09 10:00:00");
    EXPECT_EQ(DayOf(Store(), stale), "2001-6-9");
    EXPECT_EQ(MarkPixels(View(), 2001, 6, 9), 0) << "read again after the save";

    CtrlZ();
    EXPECT_EQ(Line(), "1 file restored.");
    EXPECT_EQ(ReadBytes(stale), staleBytes);
    EXPECT_EQ(Modified(stale), staleTime);
    EXPECT_GT(MarkPixels(View(), 2001, 6, 9), 40) << "the stale dates came back";
}

// One file of every kind among the samples of every format, each dropped on a day of its
// own: each lies on that day with a thumbnail of its picture, a video's with its strip
// of film. The test knows no format: the registry names the video decoder.
TEST_F(AProgramWithPhotos, showsOneFileOfEveryKindDroppedOnADayWithAThumbnailOfItsPicture) {
    Start();
    // emplace keeps the first sample of each kind and ignores the rest. The map is sorted by kind,
    // so the days are handed out in the same order on each run with the same samples.
    std::map<std::string, fs::path> oneOfEachKind;
    for (const fs::path& sample : testing::FormatSamples()) oneOfEachKind.emplace(testing::SampleKind(sample), sample);
    ASSERT_FALSE(oneOfEachKind.empty()) << "no samples in " << testing::FormatSamplesDir();
    // One day of March 2007 for each kind, which leaves room for 31 of them.
    int day = 0;
    for (const auto& [kind, sample] : oneOfEachKind) {
        SCOPED_TRACE(sample.filename().string());
        ++day;
        const fs::path photo = dir_ / "photos" / sample.filename();
        fs::copy_file(sample, photo);
        // FormatOf gets just the opening bytes, so the format is recognised by content, not by
        // file name. The min keeps a file shorter than that from being padded with zeros.
        std::vector<std::uint8_t> first = ReadBytes(photo);
        first.resize(std::min(first.size(), PhotoFormat::kSniffBytes));
        const PhotoFormat* format = FormatOf(first);
        ASSERT_NE(format, nullptr) << "no format recognises it; its format is not in the registry (not merged yet?)";

        DropOnDay(View(), {photo}, 2007, 3, day);
        Wait();
        EXPECT_EQ(DayOf(Store(), photo), "2007-3-" + std::to_string(day)) << Line();
        const DayPhotos* shown = Store().FindDayOfPhoto(photo);
        ASSERT_NE(shown, nullptr);
        ASSERT_FALSE(shown->thumbnail.isNull());
        // A photo whose picture could not be made still gets a thumbnail, the placeholder, so a
        // check for null alone would not be enough.
        EXPECT_FALSE(IsPlaceholder(shown->thumbnail)) << "no picture made of it";
        const QImage square = shown->thumbnail.scaled(kThumbnailSide, kThumbnailSide);
        // Compared as equal, so it fails both ways: for a video without the strip and for a still
        // picture that has one.
        EXPECT_EQ(testing::CarriesFilmMark(square), format->DecoderName() == "video");
    }
}

}  // namespace
}  // namespace veltrin
