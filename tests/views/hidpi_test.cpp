// The calendar on a high-density screen (run with QT_SCALE_FACTOR=2, as a desktop at
// 200% starts programs): its image is made of the screen's pixels, so text and
// thumbnails are sharp, while the layout keeps its logical geometry.
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "calendar/cal_day.h"
#include "calendar/cal_style.h"
#include "support/temp_dir.h"
#include "view_events.h"
#include "view_world.h"
#include "views/calendar_view.h"

namespace veltrin {
namespace {

using testing::CopyCameraFiles;
using testing::TempDir;
using testing::TestFrame;
using testing::ViewWorld;

// How many of the aligned 2 x 2 blocks of device pixels in the rectangle are not of one
// colour: none where a picture drawn at half the resolution was merely doubled.
int MixedBlocks(const QImage& image, const QRect& devicePixels) {
    int mixed = 0;
    for (int y = devicePixels.top() & ~1; y + 1 <= devicePixels.bottom(); y += 2) {
        for (int x = devicePixels.left() & ~1; x + 1 <= devicePixels.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            mixed += image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p;
        }
    }
    return mixed;
}

TEST(ACalendarAtTwiceTheScreensDensity, drawsItsTextAndThumbnailsAtDevicePixelsInTheSameLayout) {
    const double ratio = qApp->devicePixelRatio();
    if (ratio < 2) GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2 (the device pixel ratio is " << ratio << ")";
    TempDir dir;
    ViewWorld world{2007, 3};
    world.store.SetThumbnailRatio(ratio);
    const auto photo = CopyCameraFiles(dir.path(), {"canon-ixus.jpg"})[0];
    ASSERT_TRUE(world.store.AddPhoto(2007, 3, 14, photo));
    TestFrame frame;
    auto* view = new CCalendarView(world.context, &frame.widget);
    frame.Show(*view, 460, 500);

    // The layout in logical pixels, as at the ordinary density.
    const CalDay* fifteenth = view->DayAt(testing::ToPoint(testing::CentreOfDay(*view, 2007, 3, 15)));
    ASSERT_NE(fifteenth, nullptr);
    EXPECT_EQ(fifteenth->rect.Width(), 65);
    const QImage window = view->grab().toImage();
    EXPECT_EQ(window.width(), qRound(460 * ratio));

    // The 15th's number: black strokes on white, not doubled pixels.
    const Rect cell = view->Scroll().ToWindow(fifteenth->rect);
    const QRect number(qRound((cell.left + 8) * ratio), qRound((cell.top + 6) * ratio), qRound(24 * ratio),
                       qRound(20 * ratio));
    EXPECT_GT(MixedBlocks(window, number), 4) << "the number is drawn at half the screen's resolution";

    // The 14th's thumbnail: 100 pixels a side, shown whole.
    EXPECT_EQ(world.store.FindDay(2007, 3, 14)->thumbnail.width(), qRound(50 * ratio));
    const Rect thumbCell = view->Scroll().ToWindow(
        view->DayAt(testing::ToPoint(testing::CentreOfDay(*view, 2007, 3, 14)))->rect.Shrunk(8));
    const QRect picture(qRound((thumbCell.left + 20) * ratio), qRound((thumbCell.top + 24) * ratio),
                        qRound(24 * ratio), qRound(20 * ratio));
    EXPECT_GT(MixedBlocks(window, picture), 20) << "the thumbnail is drawn at half the screen's resolution";
    window.save(QString::fromStdString((testing::ArtifactDir() / "hidpi-monthly.png").string()));
}

TEST(ACalendarAtTwiceTheScreensDensity, drawsTheDateMarkOverTheThumbnailsCornerAtDevicePixels) {
    const double ratio = qApp->devicePixelRatio();
    if (ratio < 2) GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2 (the device pixel ratio is " << ratio << ")";
    TempDir dir;
    ViewWorld world{2007, 3};
    world.store.SetThumbnailRatio(ratio);
    const auto photos = CopyCameraFiles(dir.path(), {"canon-ixus.jpg", "nikon-e950.jpg"});
    ASSERT_TRUE(world.store.AddPhoto(2007, 3, 15, photos[1]));
    const QImage thumbnail = world.store.FindDay(2007, 3, 15)->thumbnail;
    world.store.PlacePhoto({2007, 3, 14}, photos[0], thumbnail,
                           PhotoDates{PhotoDate{2007, 3, 14, PhotoDate::Source::DateTime},
                                      {{"DateTime", PhotoDate{2007, 3, 14, PhotoDate::Source::DateTime}},
                                       {"file time", PhotoDate{2011, 2, 3, PhotoDate::Source::FileTime}}}});
    TestFrame frame;
    auto* view = new CCalendarView(world.context, &frame.widget);
    frame.Show(*view, 460, 500);
    const QImage window = view->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The 14th's thumbnail corner in the mark's colour, the 15th's none; at least the
    // triangle's area at the ordinary density, four times over.
    const auto markPixels = [&](int day) {
        const Rect cell =
            view->Scroll().ToWindow(view->DayAt(testing::ToPoint(testing::CentreOfDay(*view, 2007, 3, day)))->rect);
        int count = 0;
        for (int y = qRound(cell.top * ratio); y < qRound(cell.bottom * ratio); ++y) {
            for (int x = qRound(cell.left * ratio); x < qRound(cell.right * ratio); ++x) {
                count += window.pixel(x, y) == kDateMarkColor.Argb();
            }
        }
        return count;
    };
    EXPECT_GE(markPixels(14), 4 * kDateMarkSize * (kDateMarkSize + 1) / 2);
    EXPECT_EQ(markPixels(15), 0);
    const Rect inner = view->Scroll().ToWindow(
        view->DayAt(testing::ToPoint(testing::CentreOfDay(*view, 2007, 3, 14)))->rect.Shrunk(7));
    const QRect corner(qRound((inner.right - 1 - kDateMarkSize) * ratio), qRound((inner.top + 1) * ratio),
                       qRound(kDateMarkSize * ratio), qRound(kDateMarkSize * ratio));
    EXPECT_EQ(window.pixel(corner.right(), corner.top()), kDateMarkColor.Argb()) << "in the top right corner";
    window.save(QString::fromStdString((testing::ArtifactDir() / "hidpi-date-mark.png").string()));
}

}  // namespace
}  // namespace veltrin
