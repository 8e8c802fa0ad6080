// HEIF and AVIF samples stamped through the real pipeline, and read back by the
// program itself and by the readers people use: exiftool (every date, and nothing it
// finds wrong that it did not before), libheif (heif-info still reads the file,
// heif-convert gives the same pixels) and the photo programs of which_day.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/format_registry.h"
#include "photos/photo_date.h"
#include "support/exiftool.h"
#include "support/process.h"
#include "support/stamp_one.h"
#include "support/format_samples.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;


// The picture as libheif decodes it, as raw RGBA.
std::string Pixels(const fs::path& file, const testing::TempDir& dir) {
    const fs::path png = dir / "pixels.png";
    const testing::ProcessResult decoded = testing::Spawn({"heif-convert", file.string(), png.string()});
    EXPECT_EQ(decoded.status, 0) << file << ": " << decoded.err;
    const testing::ProcessResult raw = testing::Spawn({"convert", png.string(), "rgba:-"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_FALSE(raw.out.empty());
    return raw.out;
}

std::set<std::string> Warnings(const fs::path& file) {
    std::set<std::string> warnings;
    for (const testing::Tag& tag : testing::ReadTags(file, {"-validate", "-warning"})) {
        if (tag.name == "Warning") warnings.insert(tag.value);
    }
    return warnings;
}

struct Sample {
    const char* name;
    bool exif;          // the file has an Exif item
    bool xmp;           // and an XMP item
    bool exifToolReads; // exiftool reads its Exif item (not one in the idat box)
};

// Every layout the samples stand for: Exif at the end of mdat and counted from the
// TIFF data (libheif), with "Exif" 00 00 and XMP ahead of the picture (exiftool), in
// the meta box's idat, in two extents stored in reverse order, none at all.
const Sample kSamples[] = {
    {"heic-exif.heic", true, false, true},          {"heic-exif-xmp.heic", true, true, true},
    {"heic-exif-idat.heic", true, false, false},    {"heic-exif-extents.heic", true, false, true},
    {"heic-none.heic", false, false, true},         {"avif-exif-xmp.avif", true, true, true},
    {"avif-none.avif", false, false, true},
};

StampOptions Options(bool insertOriginal, bool noon) {
    StampOptions options;
    options.update_datetime = true;
    options.update_datetime_original = true;
    options.insert_datetime_original = insertOriginal;
    options.update_datetime_digitized = true;
    options.update_file_timestamp = true;
    options.noon_for_unknown_time = noon;
    options.retain_time = false;
    options.update_xmp_iptc = true;
    options.backup = false;
    return options;
}

TEST(HeifSamples, AreReadOnTheDayTheirWritersGaveThem) {
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        const auto file = OpenDatedFile(testing::ReadBytes(testing::FormatSample(sample.name)), Options(false, true));
        const std::optional<MetadataDay> taken = file->DayOf(DateKind::Taken);
        ASSERT_EQ(taken.has_value(), sample.exif);
        if (sample.exif) {
            EXPECT_EQ(taken->year * 10000 + taken->month * 100 + taken->day, 20010609);
            const std::optional<MetadataClock> clock = file->OwnTime(DateKind::Taken);
            ASSERT_TRUE(clock);
            EXPECT_EQ(clock->hour * 10000 + clock->minute * 100 + clock->second, 151732);
        }
        EXPECT_EQ(file->XmpPacket().has_value(), sample.xmp);
        // The dates of the XMP item are read as well.
        bool xmpDay = false;
        for (const MetadataDateField& field : file->DateFields()) {
            if (!field.name.starts_with("XMP ")) continue;
            ASSERT_TRUE(field.day) << field.name;
            xmpDay = field.day->year * 10000 + field.day->month * 100 + field.day->day == 20010609;
        }
        EXPECT_EQ(xmpDay, sample.xmp);
    }
}

// Each sample is stamped twice over: an exact time makes the Exif block grow (its
// zones are added) or be made, so the item moves to a new mdat box and the meta box
// may grow; a blank time keeps its length, so it is written where it stands.
TEST(HeifSamples, AreStampedThroughThePipelineAndReadByEveryReader) {
    VELTRIN_NEED_TOOLS("exiftool", "heif-info", "heif-convert", "convert");
    struct Way {
        const char* name;
        StampOptions options;
        StampDate date;
        const char* exifValue;  // DateTimeOriginal as exiftool prints it
        bool growsWithExif;     // where the file has an Exif block already
        const char* warned;     // what exiftool may find wrong with what was written
    };
    StampDate exact{2007, 3, 15};
    exact.time = TimeChoice::Exact;
    exact.hour = 10, exact.minute = 11, exact.second = 12;
    exact.zone = 60;
    const Way ways[] = {
        {"exact time, DateTimeOriginal made where missing", Options(true, false), exact, "2007:03:15 10:11:12", true,
         nullptr},
        {"blank time", Options(false, false), StampDate{2007, 3, 15}, "2007:03:15   :  :", false,
         "[minor] Invalid date/time format"},
    };
    for (const Way& way : ways) {
        for (const Sample& sample : kSamples) {
            // A blank time is never written into a field that is missing.
            if (!sample.exif && !way.options.insert_datetime_original) continue;
            SCOPED_TRACE(std::string(sample.name) + ", " + way.name);
            testing::TempDir dir;
            const fs::path photo = dir / sample.name;
            fs::copy_file(testing::FormatSample(sample.name), photo);
            const auto before = testing::ReadBytes(photo);
            const std::string pixels = Pixels(photo, dir);
            const std::set<std::string> warnings = Warnings(photo);

            const StampResult result = testing::StampOne(photo, way.date, way.options);
            ASSERT_TRUE(result.updated) << result.failure->Text();
            EXPECT_FALSE(result.fileTimeOnly);
            EXPECT_TRUE(result.notes.empty());
            const auto after = testing::ReadBytes(photo);
            if (!sample.exif || way.growsWithExif) {
                EXPECT_GT(after.size(), before.size());
            } else {
                EXPECT_EQ(after.size(), before.size()) << "written where it stood";
            }

            // The program reads its own day back.
            const std::optional<PhotoDates> dates = ReadPhotoDates(photo);
            ASSERT_TRUE(dates);
            EXPECT_EQ(dates->on.year * 10000 + dates->on.month * 100 + dates->on.day, 20070315);
            EXPECT_EQ(dates->on.source, PhotoDate::Source::DateTimeOriginal);

            const auto tags = testing::ReadTags(photo);
            if (sample.exifToolReads) {
                EXPECT_EQ(testing::ValueOf(tags, "ExifIFD", "DateTimeOriginal"), way.exifValue);
                EXPECT_EQ(testing::ValueOf(tags, "IFD0", "ModifyDate"), way.exifValue);
                if (sample.exif) {
                    EXPECT_EQ(testing::ValueOf(tags, "ExifIFD", "CreateDate"), way.exifValue);
                }
            }
            if (sample.xmp) {
                const auto xmpDate = testing::ValueOf(tags, "XMP-xmp", "CreateDate");
                ASSERT_TRUE(xmpDate);
                EXPECT_TRUE(xmpDate->starts_with("2007:03:15")) << *xmpDate;
            }
            for (const std::string& warning : Warnings(photo)) {
                const bool expected = way.warned && warning.starts_with(way.warned);
                EXPECT_TRUE(warnings.contains(warning) || expected) << "new warning: " << warning;
            }
            const testing::ProcessResult info = testing::Spawn({"heif-info", photo.string()});
            EXPECT_EQ(info.status, 0) << info.err;
            EXPECT_NE(info.out.find("Exif: "), std::string::npos) << info.out;
            EXPECT_EQ(info.out.find("XMP: ") != std::string::npos, sample.xmp) << info.out;
            EXPECT_EQ(Pixels(photo, dir), pixels) << "the picture is as it was";
        }
    }
}

// A block that grew once is written where it stands the next time: files do not
// grow with every stamp, and the block moved is the one read.
TEST(HeifSamples, StampedAgainKeepTheirLength) {
    StampDate exact{2007, 3, 15};
    exact.time = TimeChoice::Exact;
    exact.hour = 10, exact.minute = 11, exact.second = 12;
    StampDate later = exact;
    later.year = 2009;
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        testing::TempDir dir;
        const fs::path photo = dir / sample.name;
        fs::copy_file(testing::FormatSample(sample.name), photo);
        ASSERT_TRUE(testing::StampOne(photo, exact, Options(true, false)).updated);
        const auto once = testing::ReadBytes(photo);
        ASSERT_TRUE(testing::StampOne(photo, later, Options(true, false)).updated);
        const auto twice = testing::ReadBytes(photo);
        EXPECT_EQ(twice.size(), once.size());
        // 2007 became 2009 in every date field and copy, and nothing else changed.
        for (std::size_t i = 0; i < std::min(once.size(), twice.size()); ++i) {
            if (once[i] != twice[i]) {
                EXPECT_TRUE(once[i] == '7' && twice[i] == '9') << "byte " << i;
            }
        }
        const std::optional<PhotoDates> dates = ReadPhotoDates(photo);
        ASSERT_TRUE(dates);
        EXPECT_EQ(dates->on.year, 2009);
    }
}

// The photo programs of which_day.py file every stamped sample exiftool reads under
// the new day.
TEST(HeifSamples, AreFiledByThePhotoProgramsOnTheNewDay) {
    VELTRIN_NEED_TOOLS("python3", "exiftool");
    testing::TempDir dir;
    std::vector<std::string> argv = {"python3", VELTRIN_WHICH_DAY, "--no-tracker", "--expect", "2007-03-15"};
    StampDate exact{2007, 3, 15};
    exact.time = TimeChoice::Exact;
    exact.hour = 10, exact.minute = 11, exact.second = 12;
    for (const Sample& sample : kSamples) {
        if (!sample.exifToolReads) continue;
        const fs::path photo = dir / sample.name;
        fs::copy_file(testing::FormatSample(sample.name), photo);
        ASSERT_TRUE(testing::StampOne(photo, exact, Options(true, false)).updated) << sample.name;
        argv.push_back(photo.string());
    }
    const testing::ProcessResult told = testing::Spawn(argv);
    ASSERT_EQ(told.status, 0) << told.err;
    std::istringstream lines(told.out);
    int answers = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("==") || line.find(": ") == std::string::npos) continue;
        ++answers;
        EXPECT_NE(line.find("NEW"), std::string::npos) << line;
    }
    EXPECT_GT(answers, 0) << told.out;
}

}  // namespace
}  // namespace veltrin
