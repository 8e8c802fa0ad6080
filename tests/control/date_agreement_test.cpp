// Whether a photo's date fields agree, as the controller reads it wherever it places a
// photo, and "Make its dates agree" carried out and undone, on camera files that
// exiftool left with stale copies of their dates.
#include "control/photo_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/stamp_options.h"
#include "core/switches.h"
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

// The order of the fields is kept, so the comparisons below check the order of the disagreeing
// fields as well as which ones they are.
std::vector<std::string> Names(const std::vector<DateFieldDay>& fields) {
    std::vector<std::string> names;
    for (const DateFieldDay& f : fields) names.push_back(f.name);
    return names;
}

// Every switch, as "key=value", so that a change to any of them shows.
std::vector<std::string> SwitchValues(const StampOptions& o) {
    std::vector<std::string> all;
    for (const SwitchRow& row : Switches()) {
        // Rows without a member pointer are passed over: they name no value in StampOptions, and
        // following a null member pointer is undefined.
        if (row.member) all.push_back(std::string(row.iniKey) + "=" + (o.*row.member ? "1" : "0"));
    }
    return all;
}

// The members are built from top to bottom and destroyed in reverse, so the journal comes after
// the folder it lives in, and the controller after the settings, store and journal it works on.
// The tests change settings_ between batches and expect the controller to follow.
class APhotosDates : public ::testing::Test {
protected:
    // canon-ixus, whose three Exif fields say 9 June 2001 at 15:17:32, as other programs
    // may leave it: an XMP copy that agrees, one that does not, an IPTC date of another
    // day, and an old file time.
    std::filesystem::path StalePhoto(const std::string& name = "photo.jpg") {
        const auto photo = dir_ / name;
        // copy_file throws when the target exists, so each photo of a test needs a name of its
        // own.
        std::filesystem::copy_file(CorpusDir() / "canon-ixus.jpg", photo);
        // The file time is set in the same exiftool run as the tags, since a later rewrite of the
        // file would move it again.
        testing::ExifTool({"-q", "-overwrite_original", "-XMP-exif:DateTimeOriginal=2001:06:09 15:17:32",
                           "-XMP-xmp:CreateDate=2003:01:02 10:00:00", "-IPTC:DateCreated=2002:05:04",
                           "-IPTC:TimeCreated=08:09:10", "-FileModifyDate=2011:02:03 12:00:00", photo.string()});
        return photo;
    }
    // Opens the photos as "Show photos from a folder..." does.
    void Show(const std::vector<std::filesystem::path>& photos) {
        // A failed ASSERT here returns from Show alone; the test that called it goes on.
        ASSERT_TRUE(recorded_.controller.ShowPhotos(photos));
        ASSERT_TRUE(recorded_.Wait());
    }
    std::vector<std::string> Disagreeing(const std::filesystem::path& photo) const {
        // A photo the store has no check for gives "(not read)", so that it cannot pass for one
        // whose fields all agree, which gives an empty list.
        const PhotoDateCheck* check = store_.DatesOf(photo);
        return check ? Names(check->disagreeing) : std::vector<std::string>{"(not read)"};
    }

    TempDir dir_;
    TempDir cache_;
    UndoJournal journal_{cache_ / "veltrin"};
    DayPhotoStore store_;
    StampOptions settings_;
    RecordedController recorded_{PhotoController::Context{settings_, store_, &journal_}};
};

// Each case opens the photo, dates it and undoes that, comparing the disagreeing fields after each
// step. As opened, its day is 9 June 2001: XMP exif:DateTimeOriginal agrees with it and three
// other fields do not.
TEST_F(APhotosDates, areReadWheneverThePhotoIsPlacedAndHeldAgainstItsDay) {
    struct Case {
        const char* name;
        std::function<void(StampOptions&)> switches;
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
    const auto keep = [](StampOptions&) {};
    // What a switch leaves alone is held against the new day, 15 March 2007. So in the move that
    // leaves the copies, XMP exif:DateTimeOriginal, which agreed on 9 June 2001, joins the list.
    // With update_datetime_original off, XMP exif:DateTimeOriginal and IPTC DateCreated stay
    // behind with the Exif field, while XMP xmp:CreateDate and the file time follow the new day.
    const Case cases[] = {
        {"a drop with the defaults", keep, drop, {}},
        {"a move with the defaults", keep, move, {}},
        {"an exact time with the defaults", keep, exactTime, {}},
        {"a drop that leaves the file time", [](StampOptions& s) { s.update_file_timestamp = false; }, drop, {"file time"}},
        {"a move that leaves the copies",
         [](StampOptions& s) { s.update_xmp_iptc = false; },
         move,
         {"XMP exif:DateTimeOriginal", "XMP xmp:CreateDate", "IPTC DateCreated"}},
        // The calendar keeps the day the photo was given; the field left names the old one.
        {"an exact time that leaves DateTimeOriginal",
         [](StampOptions& s) { s.update_datetime_original = false; },
         exactTime,
         {"DateTimeOriginal", "XMP exif:DateTimeOriginal", "IPTC DateCreated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share settings_, so a switch one of them turned off would otherwise stay off
        // for the next.
        settings_ = StampOptions{};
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

        ASSERT_TRUE(recorded_.controller.Undo());
        ASSERT_TRUE(recorded_.Wait());
        // The undo has to bring the check up to date as well as the file: the list goes back to
        // the three fields of the opening, even where the gesture had emptied it.
        EXPECT_EQ(Disagreeing(photo), (std::vector<std::string>{"XMP xmp:CreateDate", "IPTC DateCreated", "file time"}))
            << "as the undo gave it back";
    }
}

TEST_F(APhotosDates, madeToAgreeGetItsDayInEveryFieldWithEachTimeKeptWhateverTheSwitchesAndAreUndoneByteForByte) {
    struct Case {
        const char* name;
        std::function<void(StampOptions&)> switches;
    };
    // A drop with the three Exif switches off is refused as nothing to do, so the second case
    // shows that this command does not depend on them. retain_time is off there too, yet both
    // cases expect the same times below.
    const Case cases[] = {
        {"the defaults, backups kept", [](StampOptions&) {}},
        {"every date switch off, no backups", [](StampOptions& s) {
             s.update_datetime = s.update_datetime_original = s.update_datetime_digitized = false;
             s.update_file_timestamp = s.update_xmp_iptc = s.retain_time = s.backup = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_ = StampOptions{};
        c.switches(settings_);
        const std::vector<std::string> switchesBefore = SwitchValues(settings_);
        const auto photo = StalePhoto(std::string(c.name) + ".jpg");
        Show({photo});
        ASSERT_TRUE(store_.DatesDisagree(photo));
        // The file time is recorded apart from the bytes, since it is no part of the content and
        // the undo must give back both.
        const auto bytesBefore = ReadBytes(photo);
        const auto timeBefore = std::filesystem::last_write_time(photo);

        ASSERT_TRUE(recorded_.controller.MakeDatesAgree({2001, 6, 9}, photo));
        ASSERT_TRUE(recorded_.Wait());
        EXPECT_EQ(recorded_.lines.back(), "1 file updated.");
        ASSERT_EQ(recorded_.controller.ReportLines().size(), 1u);

        // What `veltrin check` reads, and what exiftool reads.
        const std::optional<PhotoDates> dates = ReadPhotoDates(photo);
        ASSERT_TRUE(dates);
        EXPECT_EQ((std::vector{dates->on.year, dates->on.month, dates->on.day}), (std::vector{2001, 6, 9}));
        EXPECT_EQ(Names(dates->Disagreeing()), std::vector<std::string>{});
        const auto tags = testing::ReadTags(photo, {"-time:all"});
        struct Expected {
            const char* group;
            const char* name;
            const char* starts;  // the day, and the time of day the field had
        };
        // The day is replaced and the time kept: XMP xmp:CreateDate goes from 2003:01:02 10:00:00
        // to 2001:06:09 10:00:00, and IPTC TimeCreated stays 08:09:10. The file time differs: it
        // was 12:00:00 and takes the 15:17:32 of the Exif fields.
        const Expected expected[] = {
            {"IFD0", "ModifyDate", "2001:06:09 15:17:32"},
            {"ExifIFD", "DateTimeOriginal", "2001:06:09 15:17:32"},
            {"ExifIFD", "CreateDate", "2001:06:09 15:17:32"},
            {"XMP-exif", "DateTimeOriginal", "2001:06:09 15:17:32"},
            {"XMP-xmp", "CreateDate", "2001:06:09 10:00:00"},
            {"IPTC", "DateCreated", "2001:06:09"},
            {"IPTC", "TimeCreated", "08:09:10"},
            {"System", "FileModifyDate", "2001:06:09 15:17:32"},
        };
        for (const Expected& e : expected) {
            const std::optional<std::string> read = testing::ValueOf(tags, e.group, e.name);
            ASSERT_TRUE(read) << e.group << ":" << e.name;
            // The start alone is compared, because exiftool adds the zone offset to a file time.
            EXPECT_TRUE(read->starts_with(e.starts)) << e.group << ":" << e.name << " = " << *read;
        }
        // The window's view of it: on its day, without the mark.
        ASSERT_NE(store_.FindDayOfPhoto(photo), nullptr);
        EXPECT_EQ(store_.FindDayOfPhoto(photo)->day, 9);
        EXPECT_FALSE(store_.DatesDisagree(photo));
        EXPECT_EQ(SwitchValues(settings_), switchesBefore) << "the user's switches are left as they were";
        std::filesystem::path backup = photo;
        // += lengthens the file name itself, to "….jpg.1"; /= would name a file inside a folder.
        backup += ".1";
        EXPECT_EQ(std::filesystem::exists(backup), settings_.backup);

        ASSERT_TRUE(recorded_.controller.CanUndo());
        ASSERT_TRUE(recorded_.controller.Undo());
        ASSERT_TRUE(recorded_.Wait());
        EXPECT_EQ(recorded_.lines.back(), "1 file restored.");
        // In the second case there is no backup file, so the old bytes can come back only from
        // what was kept for the undo.
        EXPECT_EQ(ReadBytes(photo), bytesBefore);
        EXPECT_EQ(std::filesystem::last_write_time(photo), timeBefore);
        EXPECT_TRUE(store_.DatesDisagree(photo)) << "the mark comes back with the old dates";
    }
}

}  // namespace
}  // namespace veltrin
