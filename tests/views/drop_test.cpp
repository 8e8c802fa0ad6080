// Files dropped on a day, a day's photo dragged to another, and the right button,
// on real views with real drag events and real camera files in a temporary folder.
#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "calendar/cal_day.h"
#include "formats/jpeg/jpeg_exif_file.h"
#include "filesafety/safe_replace.h"
#include "photos/path_intake.h"
#include "res/commands.h"
#include "support/temp_dir.h"
#include "view_events.h"
#include "view_world.h"
#include "views/calendar_view.h"
#include "views/drop_files.h"
#include "views/linear_view.h"

namespace veltrin {
namespace {

using testing::CopyCameraFiles;
using testing::DragAnswer;
using testing::DragLoopScope;
using testing::DropOnDay;
using testing::FileDrag;
using testing::Grab;
using testing::ReadBytes;
using testing::TempDir;
using testing::TestFrame;
using testing::ViewWorld;



// Rebuilds the colour from red, green and blue, so the alpha of the QRgb plays no part when tests
// compare with constants such as Rgb(204, 51, 51). The coordinates are image pixels, counted from
// the top left.
Color PixelAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return Rgb(qRed(p), qGreen(p), qBlue(p));
}

// The date in a photo's DateTime field, as the engine reads it.
std::string DateOnFile(const std::filesystem::path& photo) {
    // Parses the bytes on disk afresh, so the answer shows what was really saved and not what the
    // store believes. The parts are joined without leading zeros: 15 March 2007 reads "2007-3-15",
    // and expected strings must be written that way.
    const JpegExifFile file(ReadBytes(photo), StampOptions{});
    const JpegExifFile::DateTimeRead& read = file.DateTimeAsRead();
    return std::to_string(read.year) + "-" + std::to_string(read.month) + "-" + std::to_string(read.day);
}

// Whether the view's window, painted now, shows the day's current thumbnail: the part
// of the cell's picture away from the day's number.
bool WindowShowsThumbnail(CXView& view, DayPhotoStore& store, int year, int month, int day) {
    const DayPhotos* photos = store.FindDay(year, month, day);
    const CalDay* cell = view.DayAt(testing::ToPoint(testing::CentreOfDay(view, year, month, day)));
    // A day without photos and a point without a cell both give false, so a failure of this check
    // does not always mean wrong pixels.
    if (!photos || !cell) return false;
    const QImage window = Grab(view);
    // The thumbnail's first 49 x 49 pixels fill the outline 7 pixels inside the cell.
    const Rect inner = view.Scroll().ToWindow(cell->rect).Shrunk(8);
    // Starting 25 pixels in leaves out the strip with the day's number. With 49 pixels a side,
    // offsets 25 to 48 remain, a square of 24 x 24 pixels.
    for (int y = inner.top + 25; y < inner.bottom; ++y) {
        for (int x = inner.left + 25; x < inner.right; ++x) {
            // The conversion to RGB32 makes the thumbnail's alpha opaque, so whole QRgb values can
            // be compared. Subtracting inner's corner turns a window position into the thumbnail's
            // own: the first pixel compared is (25, 25) in the thumbnail.
            if (window.pixel(x, y) != photos->thumbnail.convertToFormat(QImage::Format_RGB32).pixel(x - inner.left, y - inner.top)) {
                return false;
            }
        }
    }
    return true;
}

// Copies the day's photos in the store's order, the current one first. A day the store does not
// know gives an empty list, so tests can compare whole lists without a null check.
std::vector<std::filesystem::path> PhotosOn(DayPhotoStore& store, int year, int month, int day) {
    const DayPhotos* photos = store.FindDay(year, month, day);
    return photos ? std::vector<std::filesystem::path>(photos->photos.begin(), photos->photos.end())
                  : std::vector<std::filesystem::path>{};
}

// A monthly view of March 2007, 460 x 500, shown and painted.
class AMonthlyViewWithPhotos : public ::testing::Test {
protected:
    void SetUp() override {
        // Wiring comes before any event is sent, as it connects the view's signals to the world's
        // controller; a drop would otherwise start no batch.
        world.Wire(*view);
        frame.Show(*view, 460, 500);
        Grab(*view);
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // frame goes before the world whose context the view was given, and the folder goes last,
    // after everything that may still use its files.
    TempDir dir;
    ViewWorld world{2007, 3};
    TestFrame frame;
    // Made with the frame's widget as its parent, so Qt deletes it along with that widget and the
    // test must not. It needs world and frame to be constructed already, and so stands below them.
    CCalendarView* view = new CCalendarView(world.context, &frame.widget);
};

TEST_F(AMonthlyViewWithPhotos, datesThreeDroppedFilesAndShowsProgressThenTheCount) {
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg", "nikon-e950.jpg", "fujifilm-finepix40i.jpg"});
    // Kept to prove later that each file was really rewritten; the date alone would not show that
    // if a camera file already carried it.
    std::vector<std::vector<std::uint8_t>> before;
    for (const auto& photo : photos) before.push_back(ReadBytes(photo));

    const auto data = FileDrag(photos);
    const QPoint at = testing::CentreOfDay(*view, 2007, 3, 15);
    // A file manager offers to copy, move or link and proposes a move.
    EXPECT_TRUE(testing::SendDragEnter(*view, at, *data).accepted);
    // The list is taken at the enter event, in the order of the drag, before any day is under the
    // pointer.
    EXPECT_EQ(view->droppedPaths, photos);
    const DragAnswer over = testing::SendDragMove(*view, at, *data);
    EXPECT_TRUE(over.accepted);
    EXPECT_EQ(over.action, Qt::CopyAction);
    const DragAnswer drop = testing::SendDrop(*view, at, *data);
    EXPECT_TRUE(drop.accepted);
    EXPECT_EQ(drop.action, Qt::CopyAction);
    // The drop event returns before the files are dated, so everything below, from the messages to
    // the files' bytes, may be checked only after this wait.
    ASSERT_TRUE(world.WaitForBatch());

    EXPECT_EQ(world.host.messages, std::vector<std::string>{"3 files updated."});
    ASSERT_FALSE(world.host.progress.empty());
    // Progress is a pair of files done and files in all. It starts at 0 of 3, before the first
    // file is finished, and must end at 3 of 3; the steps between are not checked.
    EXPECT_EQ(world.host.progress.front(), (std::pair{0, 3}));
    EXPECT_EQ(world.host.progress.back(), (std::pair{3, 3}));
    EXPECT_TRUE(world.host.Retired(kHintDrop));
    // Each dated photo goes to the front of its day, so the list is the drag's order reversed:
    // photos[2], dated last, becomes the current one.
    EXPECT_EQ(PhotosOn(world.store, 2007, 3, 15), (std::vector<std::filesystem::path>{photos[2], photos[1], photos[0]}));
    for (std::size_t i = 0; i < photos.size(); ++i) {
        EXPECT_NE(ReadBytes(photos[i]), before[i]) << photos[i];
        EXPECT_EQ(DateOnFile(photos[i]), "2007-3-15") << photos[i];
    }
    // Once dropped, the view must hold neither the paths nor a target day, or the next drag would
    // begin with leftovers of this one.
    EXPECT_TRUE(view->droppedPaths.empty());
    EXPECT_EQ(view->dropTarget, nullptr);
    EXPECT_TRUE(WindowShowsThumbnail(*view, world.store, 2007, 3, 15)) << "the day is drawn again with its thumbnail";
}

// Proves that dating runs off the interface's thread. The hook below spins until this very thread
// sets released, so a drop handler that saved the file itself would never come back and the test
// would hang.
TEST_F(AMonthlyViewWithPhotos, returnsFromTheDropAtOnceAndShowsThePhotoWhenItsFileIsDone) {
    // The save of each file is held until the test lets it go: the drop handler must
    // have returned long before, and the window paint meanwhile.
    std::atomic<int> released{0};
    // Declared, like released, before the controller that uses it, so both outlive the controller
    // when the test ends.
    SaveHooks slow;
    slow.reached = [&](SaveStep step) {
        if (step == SaveStep::TempCreated) {
            while (released.load() == 0) std::this_thread::yield();
        }
        return 0;
    };
    PhotoController controller(PhotoController::Context{world.options, world.store, nullptr, &slow});
    // The world's controller is cut off from the view first; with both connected, one drop would
    // be handled twice, by the ordinary controller and by the slow one.
    QObject::disconnect(view, nullptr, &world.controller, nullptr);
    QObject::connect(view, &CXView::photosDropped, &controller, &PhotoController::DropPhotos);
    // The controller made here is not wired by the world, so its changes need their own route to
    // the view. The buffer is invalidated before the update, as a repaint from the old buffer
    // would not show the new thumbnail.
    QObject::connect(&controller, &PhotoController::photosChanged, view, [this] {
        view->InvalidateBuffer();
        view->update();
    });
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"});

    EXPECT_TRUE(DropOnDay(*view, photos, 2007, 3, 15).accepted);
    // These checks use EXPECT and not ASSERT on purpose: leaving the test here would skip the
    // release below, and the save would go on spinning.
    EXPECT_TRUE(controller.Busy()) << "the drop returned while the file is in hand";
    // The store learns of the photo after its file is saved, so while the save is held the day
    // must still be empty.
    EXPECT_TRUE(PhotosOn(world.store, 2007, 3, 15).empty());
    released = 1;
    // Waiting with qWaitFor keeps the event loop running, which lets results from the other thread
    // be delivered here; it gives up after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.Busy(); }, 20000));
    EXPECT_EQ(PhotosOn(world.store, 2007, 3, 15), photos);
    EXPECT_TRUE(WindowShowsThumbnail(*view, world.store, 2007, 3, 15));
}

TEST_F(AMonthlyViewWithPhotos, reportsAPictureThatIsNoJpegAndKeepsTheOtherFileDated) {
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"});
    const auto fake = dir / "drawing.jpg";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // A BMP under a .jpg name. The drop takes it by its extension, and it fails later, when the
    // file itself is read for dating.
    ASSERT_TRUE(picture.save(QString::fromStdString(fake.string()), "BMP"));
    const auto fakeBefore = ReadBytes(fake);

    DropOnDay(*view, {photos[0], fake}, 2007, 3, 20);
    ASSERT_TRUE(world.WaitForBatch());

    // One bad file does not stop the batch: both outcomes are counted in a single message, and the
    // checks below show the good photo dated and the other left byte for byte as it was.
    EXPECT_EQ(world.host.messages, std::vector<std::string>{"1 file updated, 1 failed - click for details"});
    EXPECT_EQ(PhotosOn(world.store, 2007, 3, 20), std::vector<std::filesystem::path>{photos[0]});
    EXPECT_EQ(DateOnFile(photos[0]), "2007-3-20");
    EXPECT_EQ(ReadBytes(fake), fakeBefore);
}

TEST_F(AMonthlyViewWithPhotos, refusesDragsWithoutALocalJpegFile) {
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"});
    testing::WriteText(dir / "notes.txt", "not a photo");
    const QPoint at = testing::CentreOfDay(*view, 2007, 3, 15);

    QMimeData text;
    // The path of a real JPEG, but as plain text. What is refused is the form of the offer, not
    // the file.
    text.setText(QString::fromStdString(photos[0].string()));
    QMimeData remote;
    remote.setUrls({QUrl("http://example.com/canon-ixus.jpg")});
    QMimeData otherHost;
    // The path after the host is that of an existing photo, so the foreign host name is the one
    // reason left to refuse it.
    otherHost.setData(kUriListMime, QByteArray("file://elsewhere.example") + photos[0].c_str() + "\r\n");
    const auto notJpeg = FileDrag({dir / "notes.txt"});
    // The table holds references, as QMimeData cannot be copied, so the four objects above must
    // live as long as the table.
    const struct {
        const char* name;
        const QMimeData& data;
    } drags[] = {{"text", text}, {"remote URL", remote}, {"file of another host", otherHost}, {"text file", *notJpeg}};

    for (const auto& drag : drags) {
        // Left behind by a file drag that was abandoned over the view.
        const auto earlier = FileDrag(photos);
        // A good drag goes first in each round, so the empty paths and null target checked below
        // show that old state is cleared, and not merely that none was ever set.
        testing::SendDragEnter(*view, at, *earlier);
        testing::SendDragMove(*view, at, *earlier);
        testing::SendDragLeave(*view);

        EXPECT_FALSE(testing::SendDragEnter(*view, at, drag.data).accepted) << drag.name;
        EXPECT_TRUE(view->droppedPaths.empty()) << drag.name;
        EXPECT_FALSE(testing::SendDragMove(*view, at, drag.data).accepted) << drag.name;
        EXPECT_EQ(view->dropTarget, nullptr) << drag.name;
    }
    // None of the four refused drags, nor the abandoned ones before them, may have started a
    // batch, as a batch ends with a message.
    EXPECT_TRUE(world.host.messages.empty());
}

// The view answers with an action the source allows. With copy, move and link on offer it says
// copy; with move and link it says link and passes over the move.
TEST_F(AMonthlyViewWithPhotos, answersACopyWhereTheSourceAllowsOneElseALink) {
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"});
    const auto data = FileDrag(photos);
    const QPoint at = testing::CentreOfDay(*view, 2007, 3, 15);
    const struct {
        Qt::DropActions allowed;
        Qt::DropAction answer;
    } cases[] = {{Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction},
                 {Qt::CopyAction, Qt::CopyAction},
                 {Qt::MoveAction | Qt::LinkAction, Qt::LinkAction}};
    for (const auto& c : cases) {
        // Enter and move events each carry their own answer, so both are asked; a view that chose
        // well at the enter could still name another action on the way.
        EXPECT_EQ(testing::SendDragEnter(*view, at, *data, c.allowed).action, c.answer);
        EXPECT_EQ(testing::SendDragMove(*view, at, *data, c.allowed).action, c.answer);
    }
}

TEST_F(AMonthlyViewWithPhotos, framesTheDayUnderADragAndNothingOnceItLeaves) {
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"});
    const auto data = FileDrag(photos);
    // Enters near the corner, away from the day under test, so that the target and frame checked
    // next come from the move event.
    testing::SendDragEnter(*view, {5, 5}, *data);

    const QPoint at = testing::CentreOfDay(*view, 2007, 3, 14);
    EXPECT_TRUE(testing::SendDragMove(*view, at, *data).accepted);
    ASSERT_NE(view->dropTarget, nullptr);
    // The target's rectangle is in layout coordinates; pixels can be looked up only after the
    // scroll position has been taken into account.
    const Rect cell = view->Scroll().ToWindow(view->dropTarget->rect);
    QImage window = Grab(*view);
    // One pixel inside the cell's own frame, all round.
    const Rect frameRect = cell.Shrunk(1);
    // One point on each side, 20 pixels along from a corner. Right and bottom are exclusive, hence
    // the minus one: a cell from x 128 to 193 shrinks to 129 to 192, and its frame's right edge is
    // at 191.
    for (const auto& [x, y] : {std::pair{frameRect.left, frameRect.top + 20}, std::pair{frameRect.right - 1, frameRect.top + 20},
                               std::pair{frameRect.left + 20, frameRect.top}, std::pair{frameRect.left + 20, frameRect.bottom - 1}}) {
        EXPECT_EQ(PixelAt(window, x, y), Rgb(204, 51, 51)) << x << ',' << y;
    }
    EXPECT_EQ(PixelAt(window, cell.left, cell.top + 20), kBlack);  // the cell's own frame stays
    // The next pixel inwards must have another colour, so the frame is one pixel thick.
    EXPECT_NE(PixelAt(window, frameRect.left + 1, frameRect.top + 20), Rgb(204, 51, 51));

    // Over the header row there is no day: the frame goes.
    EXPECT_FALSE(testing::SendDragMove(*view, {at.x(), 10}, *data).accepted);
    EXPECT_EQ(view->dropTarget, nullptr);
    window = Grab(*view);
    EXPECT_NE(PixelAt(window, frameRect.left, frameRect.top + 20), Rgb(204, 51, 51));

    // Goes back over the day so that the frame exists again; otherwise the leave event would have
    // nothing to clear and the checks below would prove nothing.
    testing::SendDragMove(*view, at, *data);
    testing::SendDragLeave(*view);
    EXPECT_EQ(view->dropTarget, nullptr);
    window = Grab(*view);
    EXPECT_NE(PixelAt(window, frameRect.left, frameRect.top + 20), Rgb(204, 51, 51));
}

TEST_F(AMonthlyViewWithPhotos, keepsTheFrameOfAPartlyHiddenDayBelowTheHeader) {
    const auto data = FileDrag(CopyCameraFiles(dir.path(), {"canon-ixus.jpg"}));
    view->OnCommand(kCmdWeekForward);  // offset 65: the first row's top lies above the calendar area
    Grab(*view);
    const QPoint at{200, 22};  // 1 March, partly hidden under the header
    testing::SendDragEnter(*view, at, *data);
    testing::SendDragMove(*view, at, *data);
    // Asserted, not expected, since the next line reads through the pointer.
    ASSERT_NE(view->dropTarget, nullptr);
    ASSERT_EQ(view->dropTarget->day, 1);
    const QImage window = Grab(*view);
    EXPECT_EQ(PixelAt(window, 230, 20), Rgb(126, 114, 98));  // the header's line is untouched
    EXPECT_EQ(PixelAt(window, 230, 21), Rgb(204, 51, 51));   // the frame's top raised to the area's top
}

// The thumbnail drag: the offscreen platform has no drag loop, so the tests' loop
// delivers the drag's own data to the view at a chosen day, as the real one would.
class AThumbnailDrag : public AMonthlyViewWithPhotos {
protected:
    // The photo goes straight into the store and not through a drop, so no batch message or
    // retired hint is on record when a test starts. The buffer is then invalidated and painted by
    // hand, to put the thumbnail on screen.
    void SetUp() override {
        AMonthlyViewWithPhotos::SetUp();
        photo = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"})[0];
        ASSERT_TRUE(world.store.AddPhoto(2007, 3, 5, photo));
        view->InvalidateBuffer();
        Grab(*view);
    }

    // Drops the dragged data on a day and answers as the real loop does.
    DragLoopScope DropOn(int year, int month, int day) {
        // The handler captures the date by value, as it runs long after this function has
        // returned. Tests keep the returned scope in a variable for their whole length, so the
        // loop is in place when the drag starts.
        return DragLoopScope([this, year, month, day](QDrag& drag, Qt::DropActions allowed) {
            ++loops;
            offered = allowed;
            // The offer is copied into strings here, during the drag, because the checks come
            // after the drag and its data may be gone.
            uriList = drag.mimeData()->data(kUriListMime).toStdString();
            text = drag.mimeData()->text().toStdString();
            sourceDuringDrag = view->dragSource.has_value();
            const DragAnswer answer = DropOnDay(*view, *drag.mimeData(), year, month, day);
            // A refused drop must be reported to the drag's source as no action at all, whatever
            // action the event still names.
            return answer.accepted ? answer.action : Qt::IgnoreAction;
        });
    }

    std::filesystem::path photo;
    int loops = 0;
    Qt::DropActions offered;
    std::string uriList;
    std::string text;
    bool sourceDuringDrag = false;
};

TEST_F(AThumbnailDrag, movesThePhotoToTheDayItIsDroppedOn) {
    const auto scope = DropOn(2007, 3, 21);
    const QPoint from = testing::CentreOfDay(*view, 2007, 3, 5);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_EQ(view->cursor, Qt::ArrowCursor);  // no scroll-drag
    // Moves by exactly the platform's start distance, the least that has to count as a drag.
    QTest::mouseMove(view, from + QPoint(QApplication::startDragDistance(), 0));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from);  // the loop took the real one
    ASSERT_TRUE(world.WaitForBatch());

    EXPECT_EQ(loops, 1);
    // Never a move: a file manager would take the photo out of its folder.
    EXPECT_EQ(offered, Qt::CopyAction | Qt::LinkAction);
    EXPECT_EQ(PathsFromUriList(uriList), std::vector<std::filesystem::path>{photo});
    EXPECT_EQ(text, photo.string());
    // The source day is known while the drag runs and forgotten once it is over.
    EXPECT_TRUE(sourceDuringDrag);
    EXPECT_FALSE(view->dragSource.has_value());

    // Dropping on another day moves the photo: it leaves 5 March, appears on 21 March, and its
    // file carries the new date.
    EXPECT_TRUE(PhotosOn(world.store, 2007, 3, 5).empty());
    EXPECT_EQ(PhotosOn(world.store, 2007, 3, 21), std::vector<std::filesystem::path>{photo});
    EXPECT_EQ(DateOnFile(photo), "2007-3-21");
    EXPECT_EQ(world.host.messages.back(), "1 file updated.");
    EXPECT_TRUE(world.host.Retired(kHintDragPhoto));
    EXPECT_EQ(view->scrollOffset(), 0);
}

// The drop is accepted and a batch does run, but it finds nothing to do: the message counts 0
// files, the file's bytes stay the same and the day does not list the photo twice.
TEST_F(AThumbnailDrag, droppedBackOnItsOwnDayChangesNothing) {
    const auto scope = DropOn(2007, 3, 5);
    const auto before = ReadBytes(photo);
    const QPoint from = testing::CentreOfDay(*view, 2007, 3, 5);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view, from + QPoint(0, QApplication::startDragDistance()));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_TRUE(world.WaitForBatch());

    EXPECT_EQ(loops, 1);
    EXPECT_EQ(world.host.messages, std::vector<std::string>{"0 files updated."});
    EXPECT_TRUE(world.host.retired.empty());  // "Drop photos on a chosen date." stays
    EXPECT_EQ(ReadBytes(photo), before);
    EXPECT_EQ(PhotosOn(world.store, 2007, 3, 5), std::vector<std::filesystem::path>{photo});
    EXPECT_TRUE(view->droppedPaths.empty());
}

TEST_F(AThumbnailDrag, startsWhenTheButtonIsHeldLongEnoughAndNotOnAQuickClick) {
    const auto scope = DropOn(2007, 3, 5);
    const QPoint from = testing::CentreOfDay(*view, 2007, 3, 5);
    // Press and release at one spot. The release has to call off the start by time, which the wait
    // after it checks by outlasting the start time by 100 milliseconds.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, from);
    // Nothing may happen, even once the time a held button takes has passed.
    QTest::qWait(QApplication::startDragTime() + 100);
    EXPECT_EQ(loops, 0);
    EXPECT_TRUE(world.host.messages.empty());

    // Pressed without any movement, so time alone can start the drag; the wait that follows runs
    // the event loop, without which no timer would fire.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_TRUE(QTest::qWaitFor([&] { return loops == 1; }, 5000)) << "held, it starts the drag";
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(world.host.messages, std::vector<std::string>{"0 files updated."});
}

TEST_F(AMonthlyViewWithPhotos, cyclesADaysPhotosWithTheRightButtonAndShiftTheOtherWay) {
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg", "nikon-e950.jpg", "fujifilm-finepix40i.jpg"});
    for (const auto& photo : photos) ASSERT_TRUE(world.store.AddPhoto(2007, 3, 9, photo));
    // Added photos go to the front, so the day starts with photos[2] as the current one. A right
    // click brings up photos[1], and one with Shift returns to photos[2].
    ASSERT_EQ(PhotosOn(world.store, 2007, 3, 9).front(), photos[2]);
    const QPoint at = testing::CentreOfDay(*view, 2007, 3, 9);

    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(PhotosOn(world.store, 2007, 3, 9).front(), photos[1]);
    QTest::mouseClick(view, Qt::RightButton, Qt::ShiftModifier, at);
    EXPECT_EQ(PhotosOn(world.store, 2007, 3, 9).front(), photos[2]);
    EXPECT_EQ(world.host.retired, (std::vector<int>{kHintCycle, kHintCycle}));
    // On a day with several photos the plain right click is used up by the cycling, so neither
    // menu may open.
    EXPECT_TRUE(world.host.menus.empty());
    EXPECT_TRUE(world.host.photoMenus.empty());
    EXPECT_TRUE(WindowShowsThumbnail(*view, world.store, 2007, 3, 9)) << "the current photo's picture";
}

TEST_F(AMonthlyViewWithPhotos, showsTheOptionsMenuOffAnyPhotoAndThePhotosMenuOnADayWithOne) {
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"});
    ASSERT_TRUE(world.store.AddPhoto(2007, 3, 9, photos[0]));
    const QPoint onePhoto = testing::CentreOfDay(*view, 2007, 3, 9);
    const QPoint emptyDay = testing::CentreOfDay(*view, 2007, 3, 10);
    const QPoint header{100, 10};

    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, onePhoto);
    EXPECT_TRUE(world.host.menus.empty());
    EXPECT_TRUE(world.host.retired.empty());
    // A day with a single photo has nothing to cycle, so the click opens the photo's menu, told
    // the day, the file and the place in screen coordinates.
    EXPECT_EQ(world.host.photoMenus, (std::vector<testing::RecordingHost::PhotoMenu>{
                                         {{2007, 3, 9}, photos[0], view->mapToGlobal(onePhoto)}}));

    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, emptyDay);
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, header);
    // An empty day and the header, where there is no day, both lead to the options menu, in the
    // order clicked and each at its own point on the screen.
    EXPECT_EQ(world.host.menus, (std::vector<QPoint>{view->mapToGlobal(emptyDay), view->mapToGlobal(header)}));
    EXPECT_EQ(world.host.retired, (std::vector<int>{kHintSettings, kHintSettings}));
}

TEST(ALinearViewWithPhotos, takesDropsAndFramesTheDayUnderTheDrag) {
    TempDir dir;
    ViewWorld world{2007, 3, 1};
    TestFrame frame;
    auto* view = new CLinearView(world.context, &frame.widget);
    world.Wire(*view);
    frame.Show(*view, 600, 200);
    view->OnCommand(kCmdDayForward);  // offset 64
    Grab(*view);

    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"});
    const auto data = FileDrag(photos);
    // Asked for after the scroll by 64 pixels, because the answer is a window position: the same
    // day would have stood 64 pixels further right before it.
    const QPoint at = testing::CentreOfDay(*view, 2007, 3, 4);
    testing::SendDragEnter(*view, at, *data);
    testing::SendDragMove(*view, at, *data);
    const QImage window = Grab(*view);
    // 4 March sits at layout x 192, window x 128; the frame one pixel inside it.
    EXPECT_EQ(PixelAt(window, 129, 110), Rgb(204, 51, 51));
    // Cells are 64 pixels apart but 65 wide, sharing their border lines: this one spans 128 to 192
    // inclusive, which puts the drag's frame at 129 and 191.
    EXPECT_EQ(PixelAt(window, 191, 110), Rgb(204, 51, 51));
    EXPECT_EQ(PixelAt(window, 128, 110), kBlack);  // the cells' own frames
    EXPECT_EQ(PixelAt(window, 192, 110), kBlack);

    EXPECT_TRUE(testing::SendDrop(*view, at, *data).accepted);
    ASSERT_TRUE(world.WaitForBatch());
    EXPECT_EQ(PhotosOn(world.store, 2007, 3, 4), photos);
    EXPECT_EQ(world.host.messages.back(), "1 file updated.");
}

}  // namespace
}  // namespace veltrin
