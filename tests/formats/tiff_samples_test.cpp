// Every TIFF and DNG sample stamped through the real pipeline and read back by the
// programs that know the format: the dates, the pictures, libtiff's and exiftool's
// checks, and the bytes every strip and tile offset leads to.
//
// The samples (tests/data/formats) were made with ImageMagick and exiftool:
//   G="-size 40x24 gradient:#c03010-#1040e0 -depth 8 -density 72 -units PixelsPerInch"
//   convert $G -define tiff:endian=lsb|msb [-define tiff:rows-per-strip=8 | -define
//     tiff:tile-geometry=16x16] -compress none|lzw; two pages: a second image
//     (plasma:fractal) behind the first;
//   exiftool -ModifyDate= -DateTimeOriginal= -ExifIFD:CreateDate= -OffsetTimeOriginal=
//     -XMP-xmp:CreateDate= -IPTC:DateCreated= -IPTC:TimeCreated= ... and, in a second
//     run, -IPTCDigest=new;
// dng-subifd.dng by tests/formats/make_dng.py.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/format_registry.h"
#include "support/stamp_one.h"
#include "support/temp_dir.h"
#include "tiff_oracles.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;

struct Sample {
    const char* file;
    const char* shows;
};

constexpr Sample kSamples[] = {
    {"tiff-le-strips-exif.tif", "little-endian strips, an Exif IFD with one zone"},
    {"tiff-be-strips-no-exif-ifd.tif", "big-endian LZW strips, DateTime alone: an Exif IFD is made"},
    {"tiff-le-tiles-xmp.tif", "little-endian tiles, an XMP packet that grows"},
    {"tiff-be-tiles-iptc.tif", "big-endian tiles, an IPTC record as LONGs with its digest kept elsewhere"},
    {"tiff-le-no-dates.tif", "no dates at all"},
    {"tiff-le-two-pages.tif", "two pages: the second keeps its place"},
    {"tiff-le-two-pages-no-exif-ifd.tif", "two pages, no dates: IFD0's copy must lead on to the second"},
    {"dng-subifd.dng", "DNG: a preview in IFD0, the raw image in a SubIFD"},
};

StampOptions EveryField() {
    StampOptions options;
    options.update_datetime = true;
    options.update_datetime_original = true;
    options.insert_datetime_original = true;
    options.update_datetime_digitized = true;
    options.update_xmp_iptc = true;
    options.backup = false;
    return options;
}

// 10:20:30 in a zone an hour east of UTC, whatever the machine's.
StampDate At(int year, int month, int day) { return StampDate{year, month, day, TimeChoice::Exact, 10, 20, 30, 60}; }

// A date exiftool reads from the file itself: "YYYY:MM:DD", whatever follows.
bool IsDate(const testing::Tag& t) {
    const auto digits = [&](std::size_t from, std::size_t n) {
        return t.value.size() >= from + n &&
               std::all_of(t.value.begin() + static_cast<std::ptrdiff_t>(from),
                           t.value.begin() + static_cast<std::ptrdiff_t>(from + n), [](char c) { return c >= '0' && c <= '9'; });
    };
    const bool own = t.group != "System" && t.group != "Composite" && t.group != "ExifTool" && t.group != "File";
    return own && digits(0, 4) && t.value[4] == ':' && digits(5, 2) && t.value[7] == ':' && digits(8, 2);
}

// What the readers of the file say of it.
struct Reading {
    std::vector<testing::Tag> tags;
    std::string pixels, complaints;
    std::map<std::string, std::string> pictureData;
};

Reading Read(const fs::path& photo) {
    Reading r{testing::TiffTags(photo), testing::TiffPixels(photo), testing::TiffInfoComplaints(photo), {}};
    r.pictureData = testing::PictureData(photo, r.tags);
    return r;
}

class TiffSamples : public ::testing::TestWithParam<Sample> {
protected:
    testing::TempDir dir;
};

TEST_P(TiffSamples, areDatedWithEveryOtherByteAndReaderLeftAsTheyWere) {
    VELTRIN_NEED_TOOLS("exiftool", "convert", "tiffinfo", "exiv2");
    const fs::path photo = dir / GetParam().file;
    fs::copy_file(testing::FormatSample(GetParam().file), photo);
    const std::vector<std::uint8_t> original = testing::ReadBytes(photo);
    const Reading before = Read(photo);
    ASSERT_FALSE(before.pictureData.empty()) << "the sample has strips or tiles";
    ASSERT_TRUE(testing::ValueOf(before.tags, "File", "FileType"));

    const StampResult result = testing::StampOne(photo, At(2007, 3, 15), EveryField());
    ASSERT_TRUE(result.updated) << result.failure->Text();
    EXPECT_TRUE(result.notes.empty());
    const Reading after = Read(photo);

    // Every date the file held reads the new day, none other is left, and the Exif
    // fields are there, zoned.
    for (const testing::Tag& date : before.tags) {
        if (!IsDate(date)) continue;
        const auto now = testing::ValueOf(after.tags, date.group, date.name);
        ASSERT_TRUE(now) << date.Line() << " was lost";
        EXPECT_EQ(now->substr(0, 10), "2007:03:15") << date.Line();
    }
    for (const testing::Tag& date : after.tags) {
        if (IsDate(date)) {
            EXPECT_EQ(date.value.substr(0, 10), "2007:03:15") << date.Line();
        }
    }
    EXPECT_EQ(testing::ValueOf(after.tags, "ExifIFD", "DateTimeOriginal"), "2007:03:15 10:20:30");
    EXPECT_EQ(testing::ValueOf(after.tags, "ExifIFD", "OffsetTimeOriginal"), "+01:00");
    EXPECT_EQ(testing::Exiv2Value(photo, "Exif.Photo.DateTimeOriginal"), "2007:03:15 10:20:30");

    // Nothing else changed for the readers of the file.
    const std::set<std::string> warnings = testing::ValidationWarnings(before.tags);
    for (const std::string& warning : testing::ValidationWarnings(after.tags)) {
        EXPECT_TRUE(warnings.contains(warning)) << "new: " << warning;
    }
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_EQ(after.pictureData, before.pictureData);
    EXPECT_EQ(after.complaints, before.complaints);
    EXPECT_EQ(testing::ValueOf(after.tags, "File", "FileType"), testing::ValueOf(before.tags, "File", "FileType"));
    const std::vector<std::uint8_t> stamped = testing::ReadBytes(photo);
    ASSERT_GE(stamped.size(), original.size()) << "what grows goes behind the end";

    // Stamped again, every field is there: the dates change where they stand.
    const StampResult again = testing::StampOne(photo, At(2008, 4, 16), EveryField());
    ASSERT_TRUE(again.updated) << again.failure->Text();
    EXPECT_EQ(testing::ReadBytes(photo).size(), stamped.size());
    EXPECT_EQ(testing::ExifToolTag(photo, "DateTimeOriginal"), "2008:04:16 10:20:30");
}

INSTANTIATE_TEST_SUITE_P(Samples, TiffSamples, ::testing::ValuesIn(kSamples), [](const auto& sample) {
    std::string name = sample.param.file;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

TEST(TiffSampleFolder, areTakenByTheRegistryAsTiffByNameAndContent) {
    for (const Sample& sample : kSamples) {
        const PhotoFormat* format = FormatOf(testing::ReadBytes(testing::FormatSample(sample.file)));
        ASSERT_NE(format, nullptr) << sample.file;
        EXPECT_EQ(format->DecoderName(), "tiff") << sample.file;
        EXPECT_TRUE(NamedLikeAPhoto(sample.file)) << sample.file;
    }
}

}  // namespace
}  // namespace veltrin
