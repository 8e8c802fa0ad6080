// A second image format, added as any format is: its own classes and one registration.
// The format is made up for the test ("VLTN", its date taken as text, then its picture)
// and registered at run time; everything else is the program's own: the registry's
// choice by content, the head reading, the pipeline's save with backup and journal,
// the undo, the reading of the day and the intake of a drop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filesafety/folder_sync_list.h"
#include "filesafety/undo_journal.h"
#include "formats/format_registry.h"
#include "photos/path_intake.h"
#include "photos/photo_date.h"
#include "support/stamp_one.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;

//   "VLTN" | "YYYY:MM:DD HH:MM:SS" | "\n" | the picture
constexpr std::size_t kDateAt = 4;
// 4 + 19 + 1 = 24, so the newline sits at index 23 and the picture starts at index 24.
constexpr std::size_t kHeadLength = kDateAt + 19 + 1;

// Holds the head in memory and rewrites the date inside it without changing its length, so the
// picture behind it keeps its place.
class VltnFile : public DatedFile {
public:
    VltnFile(std::vector<std::uint8_t> head, const StampOptions& options) : head_(std::move(head)), options_(options) {
        // `head` has been moved from by now, so the checks read head_. The length is tested first,
        // which keeps index 23 inside the vector; the readers below rely on that length too.
        if (head_.size() < kHeadLength || head_[kHeadLength - 1] != '\n') {
            throw FormatFailure{FormatError::DamagedMetadata};
        }
    }

    std::optional<MetadataDay> DayOf(DateKind kind) const override {
        if (kind != DateKind::Taken) return std::nullopt;
        // Offsets count from the start of the date text: in "1999:12:31 23:58:57" the year is at
        // 0, the month at 5 and the day at 8.
        return MetadataDay{Number(0, 4), Number(5, 2), Number(8, 2)};
    }
    std::optional<MetadataClock> OwnTime(DateKind kind) const override {
        if (kind != DateKind::Taken) return std::nullopt;
        return MetadataClock{Number(11, 2), Number(14, 2), Number(17, 2)};
    }
    std::vector<MetadataDateField> DateFields() const override { return {{"VLTN taken", DayOf(DateKind::Taken)}}; }

    // The switch is tested before anything is written, so a refusal leaves head_ and fileTime_ as
    // they were.
    DateUpdate UpdateDates(const StampDate& date) override {
        if (!options_.update_datetime_original) throw FormatFailure{FormatError::NoFieldSelected};
        // Must be read before the copy below overwrites the old text. Any choice but Exact keeps
        // the head's own time; OwnTime has a value for Taken, so it can be dereferenced.
        const MetadataClock clock = date.time == TimeChoice::Exact ? MetadataClock{date.hour, date.minute, date.second}
                                                                   : *OwnTime(DateKind::Taken);
        // Room for 19 characters and the terminating zero.
        char text[20];
        std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", date.year, date.month, date.day,
                      clock.hour, clock.minute, clock.second);
        // The terminating zero is left out, so the newline at index 23 survives.
        std::copy(text, text + 19, head_.begin() + kDateAt);
        // Exact even when the clock came from the head, so the file time matches the text just
        // written. It stays empty until an update succeeds.
        fileTime_ = StampDate{date.year, date.month, date.day, TimeChoice::Exact, clock.hour, clock.minute,
                              clock.second};
        return DateUpdate::DatesWritten;
    }
    // A view into head_, valid while this object lives; UpdateDates overwrites bytes in place and
    // so does not invalidate it.
    std::span<const std::uint8_t> Head() const override { return head_; }
    std::optional<StampDate> FileTime() const override { return fileTime_; }

private:
    // `at` counts from the start of the date, not of the head; at + digits must stay within 19.
    int Number(std::size_t at, std::size_t digits) const {
        return std::stoi(std::string(head_.begin() + kDateAt + at, head_.begin() + kDateAt + at + digits));
    }

    std::vector<std::uint8_t> head_;
    StampOptions options_;
    std::optional<StampDate> fileTime_;
};

class VltnFormat : public PhotoFormat {
public:
    std::string_view Name() const override { return "VLTN"; }
    std::vector<std::string> Extensions() const override { return {".vltn"}; }
    bool Recognises(std::span<const std::uint8_t> first) const override {
        // The size test comes first because taking four bytes from a shorter span would run past
        // its end.
        return first.size() >= 4 && std::string(first.begin(), first.begin() + 4) == "VLTN";
    }
    HeadExtent HeadIn(std::span<const std::uint8_t> bytes) const override {
        // Fewer than 24 bytes give a default HeadExtent. With enough of them the length is fixed,
        // and the newline is left for VltnFile's constructor to check.
        if (bytes.size() < kHeadLength) return {};
        return {true, kHeadLength};
    }
    std::unique_ptr<DatedFile> Open(std::vector<std::uint8_t> head, const StampOptions& options) const override {
        return std::make_unique<VltnFile>(std::move(head), options);
    }
    std::string_view DecoderName() const override { return "vltn"; }
};

// The one registration line, here made at run time, once for every test.
const bool kRegistered = [] {
    // Static, so the format outlives this lambda and is still there when the tests look it up.
    static const VltnFormat format;
    AddPhotoFormat(format);
    return true;
}();

// The date's length is not checked, which lets a test build a damaged head from a date one
// character short.
std::vector<std::uint8_t> Vltn(const std::string& date, const std::string& picture) {
    const std::string text = "VLTN" + date + "\n" + picture;
    return {text.begin(), text.end()};
}

StampOptions DateTakenOnly(bool backup) {
    StampOptions options;
    options.update_datetime = false;
    // The one field switch VltnFile looks at; turning it off leads to NoFieldSelected.
    options.update_datetime_original = true;
    options.update_datetime_digitized = false;
    options.update_file_timestamp = true;
    options.backup = backup;
    return options;
}

class ASecondFormat : public ::testing::Test {
protected:
    testing::TempDir dir;
    // No name a format knows: the content decides.
    fs::path photo = dir / "scan-0001";
    // A picture larger than the first read of a head: it is copied, never held.
    const std::string picture = std::string(200 * 1024, 'p') + "end";
    // Declared after `picture` because members are initialised in order of declaration. It holds
    // 24 + 204 800 + 3 = 204 827 bytes.
    const std::vector<std::uint8_t> before = Vltn("1999:12:31 23:58:57", picture);

    void SetUp() override {
        ASSERT_TRUE(kRegistered);
        testing::WriteBytes(photo, before);
    }
};

TEST_F(ASecondFormat, isChosenByItsFirstBytesAndTakenByNameOrContent) {
    const PhotoFormat* format = FormatOf(before);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Name(), "VLTN");
    EXPECT_EQ(FormatOf(std::vector<std::uint8_t>{'V', 'L', 'T'}), nullptr);
    EXPECT_TRUE(IsPhotoItem(photo));
    // No such file exists, so there is no content to go by; the upper-case ending must match the
    // registered ".vltn".
    EXPECT_TRUE(IsPhotoItem(dir / "missing.VLTN")) << "its name alone";
    EXPECT_FALSE(IsPhotoItem(dir / "missing"));
}

TEST_F(ASecondFormat, isStampedKeptAndGivenBackThroughThePipelineAndTheJournal) {
    // Each round writes the file anew, stamps it inside a journal batch, reads it back and undoes
    // it, so both backup settings start from the same bytes.
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "backup on" : "backup off");
        testing::WriteBytes(photo, before);
        UndoJournal journal(dir / "cache" / "veltrin");
        journal.BeginBatch();
        FolderSyncList folders;
        // No time is given, so the head's 23:58:57 is expected to stay.
        const StampDate date{2007, 3, 15};
        const StampResult result =
            testing::StampOne(photo, date, DateTakenOnly(backup), SaveContext{&folders, &journal});
        folders.SyncAll();
        journal.EndBatch();
        // The streamed text is evaluated only when the assertion fails, so `failure` is not
        // touched after a success.
        ASSERT_TRUE(result.updated) << result.failure->Text();
        EXPECT_FALSE(result.fileTimeOnly);
        // Its own time of day stays; the picture behind the head is as it was.
        EXPECT_EQ(testing::ReadBytes(photo), Vltn("2007:03:15 23:58:57", picture));
        if (backup) {
            EXPECT_EQ(testing::ReadBytes(fs::path(photo.native() + ".1")), before);
        }

        const std::optional<PhotoDates> dates = ReadPhotoDates(photo);
        ASSERT_TRUE(dates);
        EXPECT_EQ(dates->on.year, 2007);
        EXPECT_EQ(dates->on.month, 3);
        EXPECT_EQ(dates->on.day, 15);
        EXPECT_EQ(dates->on.source, PhotoDate::Source::DateTimeOriginal);
        // One field comes from VltnFile::DateFields; the day of the file's own time has to agree
        // with it.
        ASSERT_EQ(dates->fields.size(), 2u);
        EXPECT_EQ(dates->fields[0].name, "VLTN taken");
        EXPECT_TRUE(dates->Disagreeing().empty()) << "the file time got the same day";
        const std::optional<ClockOfDay> clock = ReadPlacingClock(photo);
        ASSERT_TRUE(clock);
        // Folds the clock into one number: 23 * 10000 + 58 * 100 + 57 = 235857.
        EXPECT_EQ(clock->hour * 10000 + clock->minute * 100 + clock->second, 235857);

        // Runs with the backup off as well, so the old bytes must come back without a ".1" copy
        // having been asked for.
        const UndoJournal::Outcome undone = journal.RestoreLastBatch();
        EXPECT_EQ(undone.restored, std::vector<fs::path>{photo});
        EXPECT_EQ(testing::ReadBytes(photo), before);
        // Clears the copy for a clean end of the round; removing a file that does not exist is no
        // error here.
        fs::remove(fs::path(photo.native() + ".1"));
    }
}

TEST_F(ASecondFormat, isRefusedInItsOwnTermsAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        StampOptions options;
        SaveError error;
    };
    StampOptions none = DateTakenOnly(false);
    none.update_datetime_original = false;
    // The first date has 18 characters, so the whole file is 4 + 18 + 1 = 23 bytes, one short of a
    // head. The second file is sound and fails on its options alone.
    const Case cases[] = {
        {"damaged head", Vltn("1999:12:31 23:58:5", ""), DateTakenOnly(false), SaveError::InvalidExif},
        {"no field selected", before, none, SaveError::NothingToDo},
    };
    for (const Case& c : cases) {
        testing::WriteBytes(photo, c.bytes);
        const StampResult result = testing::StampOne(photo, StampDate{2007, 3, 15}, c.options);
        EXPECT_FALSE(result.updated) << c.name;
        ASSERT_TRUE(result.failure) << c.name;
        EXPECT_EQ(result.failure->code, c.error) << c.name;
        // Compared with what was written this round: a refusal must not leave a half-changed file.
        EXPECT_EQ(testing::ReadBytes(photo), c.bytes) << c.name;
    }
}

}  // namespace
}  // namespace veltrin
