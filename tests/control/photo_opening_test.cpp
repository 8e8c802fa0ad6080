// Photos shown where they are, without a window: which files a list of names stands
// for, and what placing them does to the store and the status line.
#include "photos/photo_opening.h"

#include <utility>

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/photo_controller.h"
#include "core/stamp_options.h"
#include "photos/day_photo_store.h"
#include "recorded_controller.h"
#include "support/temp_dir.h"

#include <unistd.h>

namespace veltrin {
namespace {

using testing::CorpusDir;
using testing::RecordedController;
using testing::ReadBytes;
using testing::TempDir;

// The current folder for one test, put back however the test ends.
class CurrentFolder {
public:
    // The member initialiser reads the old folder before the body changes it. The other way round,
    // the new folder would be saved and the old one lost.
    explicit CurrentFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(saved_); }
    // A copy would put the old folder back a second time, perhaps after another test had moved on,
    // so there is none.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::filesystem::path saved_;
};

// GoogleTest builds a new fixture for each test, so no test sees the files another has placed in
// its dir_.
class NamesToOpen : public ::testing::Test {
protected:
    // The parent folders are made first because copy_file does not create them. It also throws
    // when the target exists, so every target name in a test must be new. The target is returned
    // so that a test can use it as an expected value.
    std::filesystem::path Copy(const std::string& corpusName, const std::filesystem::path& to) {
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(CorpusDir() / corpusName, to);
        return to;
    }

    TempDir dir_;
};

TEST_F(NamesToOpen, standForTheNamedFilesAndTheJpegFilesDirectlyInsideNamedFoldersByName) {
    const auto folder = dir_ / "folder";
    Copy("nikon-e950.jpg", folder / "b.JPEG");
    Copy("canon-ixus.jpg", folder / "a.jpg");
    Copy("sony-d700.jpg", folder / "c.jpg");
    Copy("sony-d700.jpg", folder / "deeper" / "d.jpg");              // not directly inside
    Copy("sony-d700.jpg", folder / "e.jpg.bak");                     // no JPEG by its name
    std::filesystem::create_directory(folder / "f.jpg");             // a folder named like a photo
    std::filesystem::create_symlink(folder / "a.jpg", folder / "g.jpg");  // a link to a photo counts
    const auto named = Copy("kodak-dc210.jpg", dir_ / "single.jpg");

    // Traced from the call below: single.jpg comes first as named, then the folder gives a, b, c
    // and g in name order, then the missing name follows. The later folder/c.jpg and the second
    // single.jpg add nothing, so five names become six paths.
    const std::vector<std::filesystem::path> expected = {named,           folder / "a.jpg", folder / "b.JPEG",
                                                         folder / "c.jpg", folder / "g.jpg", dir_ / "missing.jpg"};
    EXPECT_EQ(PhotosToOpen({named, folder, dir_ / "missing.jpg", folder / "c.jpg", named}), expected)
        << "named ones in order, each once; a name that is nothing stays, to be counted";
}

TEST_F(NamesToOpen, areMadeAbsoluteAgainstTheCurrentFolder) {
    Copy("canon-ixus.jpg", dir_ / "folder" / "a.jpg");
    Copy("canon-ixus.jpg", dir_ / "top.jpg");
    // As a local, this is destroyed before the fixture's dir_, so the process has left the folder
    // by the time dir_ goes.
    const CurrentFolder here(dir_.path());
    // Read back from the system instead of taken from dir_, since the two texts can differ when
    // the way to the temporary folder leads over a link.
    const std::filesystem::path cwd = std::filesystem::current_path();
    struct Case {
        std::filesystem::path name, expected;
    };
    // "." gives top.jpg alone, because folder/a.jpg lies one level deeper. The leading "./", the
    // closing slash and the doubled slash must all vanish from the result.
    for (const Case& c : {Case{"folder/a.jpg", cwd / "folder" / "a.jpg"}, Case{".", cwd / "top.jpg"},
                          Case{"./folder/", cwd / "folder" / "a.jpg"}, Case{"folder//a.jpg", cwd / "folder" / "a.jpg"},
                          // Behind a link ".." leads elsewhere than the text says: kept as it is.
                          Case{"folder/../folder/a.jpg", cwd / "folder" / ".." / "folder" / "a.jpg"}}) {
        const auto opened = PhotosToOpen({c.name});
        ASSERT_EQ(opened.size(), 1u) << c.name;
        // Paths compare element by element, so "folder//a.jpg" would equal "folder/a.jpg". Only
        // the native text shows whether the extra slash is gone.
        EXPECT_EQ(opened[0].native(), c.expected.native()) << c.name;
    }
}

TEST_F(NamesToOpen, arePlacedOnTheirDaysWithProgressAndACountOfShownAndUnreadableFilesUntouched) {
    const auto folder = dir_ / "folder";
    const auto ixus = Copy("canon-ixus.jpg", folder / "a.jpg");    // 2001-06-09
    const auto sony = Copy("sony-d700.jpg", folder / "b.jpg");     // 1998-12-01
    testing::WriteText(folder / "c.jpg", "no photo\n");
    QImage bmp(30, 20, QImage::Format_RGB32);
    bmp.fill(Qt::blue);
    // The format is given outright, since QImage would otherwise choose it by the suffix and write
    // a real JPEG.
    ASSERT_TRUE(bmp.save(QString::fromStdString((folder / "d.jpg").string()), "BMP"));
    ASSERT_TRUE(bmp.save(QString::fromStdString((folder / "e.bmp").string()), "BMP"));
    // Bytes and time are taken before the photos are shown, to be held against the same files at
    // the end.
    const auto ixusBytes = ReadBytes(ixus), sonyBytes = ReadBytes(sony);
    const auto ixusTime = std::filesystem::last_write_time(ixus);

    // The store is declared before the controller that fills it, so it outlives that controller.
    DayPhotoStore store;
    StampOptions settings;
    RecordedController recorded{PhotoController::Context{settings, store}};
    std::vector<std::pair<int, int>> shownMonths;
    QObject::connect(&recorded.controller, &PhotoController::monthToShow,
                     [&](int year, int month) { shownMonths.emplace_back(year, month); });
    ASSERT_TRUE(recorded.controller.ShowPhotos({folder}));
    // The batch goes on in the event loop after ShowPhotos has returned, so the checks below hold
    // only once this wait is over.
    ASSERT_TRUE(recorded.Wait());

    EXPECT_EQ(recorded.lines, std::vector<std::string>{"2 photos shown, 2 unreadable."})
        << "the text and the BMP named .jpg; the .bmp is named like no photo and not counted";
    // b.jpg comes second by name but its day, 1998-12-01, is before 2001-06-09, so its month is
    // the one shown. The single entry also proves that the signal came once.
    EXPECT_EQ(shownMonths, (std::vector<std::pair<int, int>>{{1998, 12}})) << "the month of the earliest";
    ASSERT_FALSE(recorded.progress.empty());
    // The total counts a, b, c and d, the unreadable ones too, so progress ends at 4 of 4 and not
    // at the 2 shown.
    EXPECT_EQ(recorded.progress.back(), (std::pair{4, 4}));
    EXPECT_TRUE(recorded.retired.empty()) << "no drop happened";
    // An ASSERT, because the next line follows the pointer and a missing day would crash the whole
    // run.
    ASSERT_NE(store.FindDay(2001, 6, 9), nullptr);
    EXPECT_EQ(store.FindDay(2001, 6, 9)->photos.front(), ixus);
    ASSERT_NE(store.FindDay(1998, 12, 1), nullptr);
    EXPECT_EQ(store.FindDay(1998, 12, 1)->photos.front(), sony);
    EXPECT_EQ(store.FindDayOfPhoto(folder / "c.jpg"), nullptr);
    EXPECT_EQ(store.FindDayOfPhoto(folder / "d.jpg"), nullptr);
    EXPECT_EQ(ReadBytes(ixus), ixusBytes);
    EXPECT_EQ(ReadBytes(sony), sonyBytes);
    EXPECT_EQ(std::filesystem::last_write_time(ixus), ixusTime);
}

// The empty folder stands for no file and adds nothing to the count. The missing name stays in the
// list and is the 1 unreadable, so the batch still runs and reports.
TEST_F(NamesToOpen, thatHoldNoPhotoShowNothingAndLeaveNoEarliestDay) {
    std::filesystem::create_directory(dir_ / "empty");
    DayPhotoStore store;
    StampOptions settings;
    RecordedController recorded{PhotoController::Context{settings, store}};
    bool monthShown = false;
    QObject::connect(&recorded.controller, &PhotoController::monthToShow, [&] { monthShown = true; });
    ASSERT_TRUE(recorded.controller.ShowPhotos({dir_ / "empty", dir_ / "missing"}));
    ASSERT_TRUE(recorded.Wait());
    EXPECT_EQ(recorded.lines.back(), "0 photos shown, 1 unreadable.");
    EXPECT_FALSE(monthShown) << "no earliest day";
    EXPECT_TRUE(store.Empty());
}

}  // namespace
}  // namespace veltrin
