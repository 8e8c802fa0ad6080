// Dragged file lists in the form file managers exchange: what a thumbnail drag
// offers, and what a drop of files keeps.
#include <QMimeData>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "photos/path_intake.h"
#include "support/temp_dir.h"
#include "view_events.h"
#include "view_world.h"
#include "views/calendar_view.h"
#include "views/drop_files.h"

namespace veltrin {
namespace {

using testing::TempDir;
using testing::ViewWorld;
using Paths = std::vector<std::filesystem::path>;

TEST(AFileUriList, percentEncodesEachPathsBytesSoTheyComeBackExactly) {
    EXPECT_EQ(FileUriList({"/tmp/a b.jpg", "/x/~y_z-1.JPG"}), "file:///tmp/a%20b.jpg\r\nfile:///x/~y_z-1.JPG\r\n");
    const Paths awkward = {"/tmp/caf\xE9.jpg",                 // Latin-1 bytes, not valid UTF-8
                           "/tmp/\xC3\xBCnicode photo.jpeg",   // UTF-8
                           "/tmp/100%/a#b?c;d&e=f+g.jpg",      // characters a URL gives meaning to
                           "/tmp/line\nbreak.jpg"};
    EXPECT_EQ(PathsFromUriList(FileUriList(awkward)), awkward);
}

TEST(AThumbnailDragsOffer, isTheUriListAndThePathAsText) {
    const auto data = BuildDropFiles({"/tmp/caf\xE9.jpg"});
    EXPECT_EQ(data->data(kUriListMime).toStdString(), "file:///tmp/caf%E9.jpg\r\n");
    EXPECT_TRUE(data->hasText());
    EXPECT_EQ(DroppedJpegPaths(*data), Paths{"/tmp/caf\xE9.jpg"});
}

TEST(ADroppedList, keepsTheJpegFilesInOrderWithRepeatsAndSkipsTheRest) {
    TempDir dir;
    QMimeData data;
    data.setData(kUriListMime, QByteArray("# a comment line\r\n"
                                          "file:///photos/b.JPG\r\n"
                                          "file:///photos/notes.txt\r\n"
                                          "http://example.com/c.jpg\r\n"
                                          "file://localhost/photos/a.jpeg\r\n"
                                          "file:///photos/b.JPG\r\n"));
    EXPECT_EQ(DroppedJpegPaths(data), (Paths{"/photos/b.JPG", "/photos/a.jpeg", "/photos/b.JPG"}));

    QMimeData text;
    text.setText("/photos/b.jpg");
    EXPECT_TRUE(DroppedJpegPaths(text).empty());
}

// A calendar view on March 2007 in a window, wired to a store and a controller, and a
// folder for the photos dropped on it.
class ADropOnTheCalendar : public ::testing::Test {
  protected:
    ADropOnTheCalendar() {
        view_ = new CCalendarView(world_.context, &frame_.widget);
        world_.Wire(*view_);
        frame_.Show(*view_, 460, 500);
    }

    // Drops the list on 8 March and checks that the batch dated `photo` alone and put it
    // on that day.
    void ExpectDatedOnTheDay(const QMimeData& data, const std::filesystem::path& photo) {
        EXPECT_TRUE(testing::DropOnDay(*view_, data, 2007, 3, 8).accepted);
        ASSERT_TRUE(world_.WaitForBatch());
        EXPECT_EQ(world_.host.messages.back(), "1 file updated.");
        const DayPhotos* photos = world_.store.FindDay(2007, 3, 8);
        ASSERT_NE(photos, nullptr);
        EXPECT_EQ(photos->photos.front(), photo);
    }

    TempDir dir_;
    ViewWorld world_{2007, 3};
    testing::TestFrame frame_;
    CCalendarView* view_ = nullptr;
};

TEST_F(ADropOnTheCalendar, ofAFileWhoseNameIsNotUtf8DatesItAndPutsItOnTheDay) {
    const std::filesystem::path photo = dir_.path() / "caf\xE9.jpg";
    std::filesystem::copy_file(testing::CorpusDir() / "canon-ixus.jpg", photo);

    // Written as a file manager writes it: the name's bytes percent-encoded.
    QMimeData data;
    data.setData(kUriListMime, QByteArray("file://") + dir_.path().c_str() + "/caf%E9.jpg\r\n");
    ExpectDatedOnTheDay(data, photo);
}

// A photo saved without a name a format knows is taken by what it holds.
TEST_F(ADropOnTheCalendar, ofAPhotoWithoutAnExtensionDatesItAndPutsItOnTheDay) {
    const std::filesystem::path photo = dir_.path() / "scan-0001";
    std::filesystem::copy_file(testing::CorpusDir() / "canon-ixus.jpg", photo);
    testing::WriteText(dir_.path() / "notes", "not a photo");

    QMimeData data;
    data.setData(kUriListMime, QByteArray("file://") + dir_.path().c_str() + "/notes\r\nfile://" +
                                   dir_.path().c_str() + "/scan-0001\r\n");
    EXPECT_EQ(DroppedJpegPaths(data), Paths{photo});
    ExpectDatedOnTheDay(data, photo);
}

}  // namespace
}  // namespace veltrin
