// Whether a photo's date fields agree, as the controller reads it wherever it places a
// photo, on camera files that exiftool left with stale copies of their dates.
#include "control/photo_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "filesafety/undo_journal.h"
#include "photos/day_photo_store.h"
#include "photos/photo_date.h"
#include "recorded_controller.h"
#include "support/exiftool.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::CorpusDir;
using testing::ReadBytes;
using testing::RecordedController;
using testing::TempDir;

std::vector<std::string> Names(const std::vector<DateFieldDay>& fields) {
    std::vector<std::string> names;
    for (const DateFieldDay& f : fields) names.push_back(f.name);
    return names;
}

class APhotosDates : public ::testing::Test {
protected:
    // canon-ixus, whose three Exif fields say 9 June 2001 at 15:17:32, as other programs
    // may leave it: an XMP copy that agrees, one that does not, an IPTC date of another
    // day, and an old file time.
    std::filesystem::path StalePhoto(const std::string& name = "photo.jpg") {
        const auto photo = dir_ / name;
        std::filesystem::copy_file(CorpusDir() / "canon-ixus.jpg", photo);
        testing::ExifTool({"-q", "-overwrite_original", "-XMP-exif:DateTimeOriginal=2001:06:09 15:17:32",
                           "-XMP-xmp:CreateDate=2003:01:02 10:00:00", "-IPTC:DateCreated=2002:05:04",
                           "-IPTC:TimeCreated=08:09:10", "-FileModifyDate=2011:02:03 12:00:00", photo.string()});
        return photo;
    }
    // Opens the photos as "Show photos from a folder..." does.
    void Show(const std::vector<std::filesystem::path>& photos) {
        ASSERT_TRUE(recorded_.controller.ShowPhotos(photos));
        ASSERT_TRUE(recorded_.Wait());
    }
    std::vector<std::string> Disagreeing(const std::filesystem::path& photo) const {
        const PhotoDateCheck* check = store_.DatesOf(photo);
        return check ? Names(check->disagreeing) : std::vector<std::string>{"(not read)"};
    }

    TempDir dir_;
    TempDir cache_;
    UndoJournal journal_{cache_ / "veltrin"};
    DayPhotoStore store_;
    Settings settings_;
    RecordedController recorded_{PhotoController::Context{settings_, store_, &journal_}};
};

TEST_F(APhotosDates, areReadWheneverThePhotoIsPlacedAndHeldAgainstItsDay) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> switches;
        // The gesture that dates the photo, once it is shown on 9 June 2001.
        std::function<bool(PhotoController&, const std::filesystem::path&)> gesture;
        std::vector<std::string> disagreeing;
    };
    const auto drop = [](PhotoController& c, const std::filesystem::path& p) { return c.DropPhotos({2007, 3, 15}, {p}); };
    const auto move = [](PhotoController& c, const std::filesystem::path& p) {
        return c.MovePhoto({2001, 6, 9}, {2007, 3, 15}, p);
    };
    const auto exactTime = [](PhotoController& c, const std::filesystem::path& p) {
        return c.SetExactTime({2007, 3, 15}, p, ChosenTime{true, 8, 30, 0});
    };
    const auto keep = [](Settings&) {};
    const Case cases[] = {
        {"a drop with the defaults", keep, drop, {}},
        {"a move with the defaults", keep, move, {}},
        {"an exact time with the defaults", keep, exactTime, {}},
        {"a drop that leaves the file time", [](Settings& s) { s.update_file_timestamp = false; }, drop, {"file time"}},
        {"a move that leaves the copies",
         [](Settings& s) { s.update_xmp_iptc = false; },
         move,
         {"XMP exif:DateTimeOriginal", "XMP xmp:CreateDate", "IPTC DateCreated"}},
        // The calendar keeps the day the photo was given; the field left names the old one.
        {"an exact time that leaves DateTimeOriginal",
         [](Settings& s) { s.update_datetime_original = false; },
         exactTime,
         {"DateTimeOriginal", "XMP exif:DateTimeOriginal", "IPTC DateCreated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_ = Settings{};
        c.switches(settings_);
        const auto photo = StalePhoto(std::string(c.name) + ".jpg");
        Show({photo});
        EXPECT_EQ(Disagreeing(photo),
                  (std::vector<std::string>{"XMP xmp:CreateDate", "IPTC DateCreated", "file time"}))
            << "as it was opened";

        ASSERT_TRUE(c.gesture(recorded_.controller, photo));
        ASSERT_TRUE(recorded_.Wait());
        ASSERT_NE(store_.FindDay(2007, 3, 15), nullptr);
        EXPECT_EQ(Disagreeing(photo), c.disagreeing) << "as it was saved";

        ASSERT_TRUE(recorded_.controller.UndoLastDrop());
        ASSERT_TRUE(recorded_.Wait());
        EXPECT_EQ(Disagreeing(photo), (std::vector<std::string>{"XMP xmp:CreateDate", "IPTC DateCreated", "file time"}))
            << "as the undo gave it back";
    }
}

}  // namespace
}  // namespace veltrin
