// Writing dates in memory: in place, by insertion, and as a new Exif segment.
#include <gtest/gtest.h>

#include <functional>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"
#include "jpeg_fixture.h"

namespace veltrin {
namespace {

using testing::Bytes;
using testing::Directory;
using testing::Field;
using testing::Tiff;

constexpr const char* kBlank = "2007:10:23   :  :  ";

std::string ValueOf(const JpegExifFile& f, int key) {
    return testing::Text(*f.data, *f.tagIndex.at(key).value, 19);
}

void SetDropDay(JpegExifFile& f) {
    f.year = 2007;
    f.month = 10;
    f.day = 23;
}

struct DateCase {
    const char* name;
    std::string fileDateTime;
    std::function<void(Options&)> options;
    const char* dateTime;
    const char* original;
    const char* digitized;
};

class AJpegExifFileUpdate : public ::testing::TestWithParam<DateCase> {};

TEST_P(AJpegExifFileUpdate, writesTheSelectedFieldsInPlace) {
    const DateCase& c = GetParam();
    Options options;
    c.options(options);
    const Bytes before = testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false, c.fileDateTime))});
    JpegExifFile file("x.jpg", before, options);
    SetDropDay(file);
    ASSERT_TRUE(file.UpdateDates());
    EXPECT_EQ(file.data->size(), before.size());
    EXPECT_EQ(ValueOf(file, 0x0132), c.dateTime);
    EXPECT_EQ(ValueOf(file, 0x9003), c.original);
    EXPECT_EQ(ValueOf(file, 0x9004), c.digitized);
    EXPECT_EQ(file.data->at(*file.tagIndex.at(0x9003).value + 19), 0);
}

const DateCase kDateCases[] = {
    {"DefaultsBlankTheTime", "2005:06:07 08:09:10", [](Options&) {}, kBlank, kBlank, "2003:01:02 03:04:05"},
    {"RetainTimeKeepsAKnownTime", "2005:06:07 08:09:10", [](Options& o) { o.retain_time = true; },
     "2007:10:23 08:09:10", "2007:10:23 08:09:10", "2003:01:02 03:04:05"},
    {"RetainTimeWithABlankTime", "2005:06:07   :  :  ", [](Options& o) { o.retain_time = true; }, kBlank, kBlank,
     "2003:01:02 03:04:05"},
    {"RetainTimeWithATimeOffTheClock", "2005:06:07 08:60:10", [](Options& o) { o.retain_time = true; }, kBlank, kBlank,
     "2003:01:02 03:04:05"},
    {"DigitizedOnly", "2005:06:07 08:09:10",
     [](Options& o) {
         o.update_datetime = o.update_datetime_original = false;
         o.update_datetime_digitized = true;
     },
     "2005:06:07 08:09:10", "2004:01:02 03:04:05", kBlank},
    {"AllThree", "2005:06:07 08:09:10", [](Options& o) { o.update_datetime_digitized = true; }, kBlank, kBlank, kBlank},
};

INSTANTIATE_TEST_SUITE_P(Cases, AJpegExifFileUpdate, ::testing::ValuesIn(kDateCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AJpegExifFile, formatsEveryDateInNineteenCharacters) {
    const Bytes bytes = testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))});
    Options retain;
    retain.retain_time = true;
    JpegExifFile file("x.jpg", bytes, retain);
    SetDropDay(file);
    EXPECT_EQ(std::string(file.FormatExifDate().data()), "2007:10:23 08:09:10");
    file.timeKnown = false;
    EXPECT_EQ(std::string(file.FormatExifDate().data()), kBlank);
    // Values no calendar day has are held to what fits, never written past the string.
    file.timeKnown = true;
    file.year = 123456;
    file.month = -50;
    file.hour = 1000;
    const auto date = file.FormatExifDate();
    EXPECT_EQ(date[19], '\0');
    EXPECT_EQ(std::string(date.data()).size(), 19u);
}

TEST(AJpegExifFile, savesAFileWithOnlyDateTimeDigitizedUnchanged) {
    Tiff t;
    t.directories = {Directory{{Field::Pointer(0x8769, 1)}}, Directory{{Field::Ascii(0x9004, "2003:01:02 03:04:05")}}};
    const Bytes before = testing::Jpeg({testing::ExifSegment(t)});
    JpegExifFile file("x.jpg", before, Options{});
    SetDropDay(file);
    EXPECT_TRUE(file.UpdateDates());
    EXPECT_EQ(*file.data, before);
}

TEST(AJpegExifFile, reportsThatNothingIsSelected) {
    Options none;
    none.update_datetime = none.update_datetime_original = false;
    TheErrorReport().Take();
    JpegExifFile file("x.jpg", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))}), none);
    EXPECT_FALSE(file.UpdateDates());
    EXPECT_EQ(TheErrorReport().Take(), MessageText(144));
}

TEST(AJpegExifFile, writesAShortDateFieldOnlyUpToItsCount) {
    // 18 characters, directly followed by another value.
    Tiff t;
    t.directories = {Directory{{Field::Ascii(0x0132, "2005:06:07 08:09:10", 18), Field::Ascii(0x010F, "ZZZZZZ")}}};
    const Bytes before = testing::Jpeg({testing::ExifSegment(t)});
    JpegExifFile file("x.jpg", before, Options{});
    SetDropDay(file);
    ASSERT_TRUE(file.UpdateDates());
    const std::size_t value = *file.tagIndex.at(0x0132).value;
    EXPECT_EQ(testing::Text(*file.data, value, 18), std::string(kBlank, 18));
    EXPECT_EQ(testing::Text(*file.data, value + 18, 7), std::string("ZZZZZZ\0", 7));
}

// IFD0 {Make, DateTime, Exif pointer, GPS pointer} -> IFD1 {XResolution, thumbnail offset, length};
// an Exif IFD with 5 entries and no DateTimeOriginal, a GPS IFD, the thumbnail last.
// IFD1 lies behind the GPS IFD as cameras write it, or right behind IFD0.
Tiff InsertionTiff(bool bigEndian, bool withExifIfd, bool withIfd1, bool ifd1First = false) {
    const int exif = ifd1First ? 2 : 1, gps = exif + 1, ifd1 = ifd1First ? 1 : 3;
    std::vector<Field> ifd0 = {Field::Ascii(0x010F, "Maker"), Field::Ascii(0x0132, "2005:06:07 08:09:10")};
    if (withExifIfd) ifd0.push_back(Field::Pointer(0x8769, exif));
    ifd0.push_back(Field::Pointer(0x8825, gps));
    Tiff t;
    t.bigEndian = bigEndian;
    t.directories.resize(4);
    t.directories[0] = Directory{ifd0, withIfd1 ? ifd1 : -1};
    t.directories[static_cast<std::size_t>(ifd1)] = Directory{
        {Field::Rational(0x011A, 72, 1, bigEndian), Field::BlobOffset(0x0201, 0), Field::Long(0x0202, 9, bigEndian)}};
    t.directories[static_cast<std::size_t>(exif)] = Directory{
        {Field::Rational(0x829A, 1, 60, bigEndian), Field::Rational(0x829D, 28, 10, bigEndian),
         Field::Raw(0x9000, 7, 4, {'0', '2', '2', '0'}), Field::Ascii(0x9004, "2003:01:02 03:04:05"),
         Field::Raw(0xA002, 3, 1, {0, 0})}};
    t.directories[static_cast<std::size_t>(gps)] =
        Directory{{Field::Raw(0x0000, 1, 4, {2, 2, 0, 0}), Field::Rational(0x0002, 48, 1, bigEndian)}};
    t.blobs = {Bytes{0xFF, 0xD8, 'T', 'H', 'U', 'M', 'B', 0xFF, 0xD9}};
    return t;
}

Options InsertOptions() {
    Options o;
    o.insert_datetime_original = true;
    return o;
}

struct InsertCase {
    const char* name;
    bool bigEndian;
    bool withExifIfd;
    bool withIfd1;
    bool ifd1First;
};

class AJpegExifFileInsertion : public ::testing::TestWithParam<InsertCase> {};

TEST_P(AJpegExifFileInsertion, addsDateTimeOriginalAndKeepsEveryOffsetValid) {
    const InsertCase& c = GetParam();
    const Bytes before = testing::Jpeg({testing::ExifSegment(InsertionTiff(c.bigEndian, c.withExifIfd, c.withIfd1, c.ifd1First))});
    JpegExifFile old("x.jpg", before, InsertOptions());
    ASSERT_FALSE(old.tagIndex.contains(0x9003));
    const std::size_t directory = c.withExifIfd ? *old.tagIndex.at(0x8769).value : old.tagIndex.at(225).entry;
    const std::uint32_t entries = old.Read16(directory);
    const std::size_t point = directory + 2 + 12 * entries;
    const std::uint32_t grows = c.withExifIfd ? 32 : 50;

    JpegExifFile file("x.jpg", before, InsertOptions());
    SetDropDay(file);
    ASSERT_TRUE(file.UpdateDates());
    const Bytes& after = *file.data;
    ASSERT_EQ(after.size(), before.size() + grows);
    EXPECT_EQ(file.size, static_cast<std::int32_t>(after.size()));
    EXPECT_EQ(file.app1Length, old.app1Length + static_cast<std::int32_t>(grows));
    EXPECT_EQ(testing::Get16(after, 4, true), static_cast<std::uint32_t>(old.app1Length) + grows);
    EXPECT_EQ(testing::Get16(after, directory, c.bigEndian), entries + 1);

    // The new last entry of the extended directory, in the file's byte order.
    const std::size_t rel = point - old.tiff;
    if (c.withExifIfd) {
        EXPECT_EQ(testing::Get16(after, point, c.bigEndian), 0x9003u);
        EXPECT_EQ(testing::Get16(after, point + 2, c.bigEndian), 2u);
        EXPECT_EQ(testing::Get32(after, point + 4, c.bigEndian), 20u);
        EXPECT_EQ(testing::Get32(after, point + 8, c.bigEndian), rel + 16);
        EXPECT_EQ(testing::Text(after, point + 16, 20), std::string(kBlank) + '\0');
        if (c.bigEndian) {
            EXPECT_EQ(Bytes(after.begin() + static_cast<std::ptrdiff_t>(point), after.begin() + static_cast<std::ptrdiff_t>(point + 8)),
                      (Bytes{0x90, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x14}));
        }
    } else {
        EXPECT_EQ(testing::Get16(after, point, c.bigEndian), 0x8769u);
        EXPECT_EQ(testing::Get32(after, point + 8, c.bigEndian), rel + 16);
        EXPECT_EQ(testing::Get16(after, point + 16, c.bigEndian), 1u);
        EXPECT_EQ(testing::Get16(after, point + 18, c.bigEndian), 0x9003u);
        EXPECT_EQ(testing::Get32(after, point + 26, c.bigEndian), rel + 34);
        EXPECT_EQ(testing::Get32(after, point + 30, c.bigEndian), 0u);
    }
    // A link of 0 stays 0; a link to a directory behind the insertion moves with it.
    const std::uint32_t oldLink = testing::Get32(before, point, c.bigEndian);
    EXPECT_EQ(testing::Get32(after, point + 12, c.bigEndian), oldLink == 0 ? 0 : oldLink + grows);

    // Read again from the new bytes: every offset the walk meets leads to the same
    // bytes as before, the new field included, and the thumbnail is where its offset says.
    JpegExifFile again("x.jpg", after, InsertOptions());
    EXPECT_EQ(ValueOf(again, 0x9003), kBlank);
    EXPECT_EQ(ValueOf(again, 0x0132), kBlank);
    if (c.withExifIfd) {
        EXPECT_EQ(ValueOf(again, 0x9004), "2003:01:02 03:04:05");
    }
    EXPECT_TRUE(again.tagIndex.contains(0x8825));
    EXPECT_EQ(again.Read16(*again.tagIndex.at(0x8825).value), 2u);
    // Pairs in walk order, leaving out the rewritten and the new date values.
    std::vector<std::size_t> oldTargets, newTargets;
    for (const auto& f : old.offsetFixups) {
        if (f.target != old.tagIndex.at(0x0132).value) oldTargets.push_back(f.target);
    }
    for (const auto& f : again.offsetFixups) {
        if (f.target != again.tagIndex.at(0x0132).value && f.target != again.tagIndex.at(0x9003).value) {
            newTargets.push_back(f.target);
        }
    }
    ASSERT_EQ(newTargets.size(), oldTargets.size());
    for (std::size_t i = 0; i < oldTargets.size(); ++i) {
        EXPECT_EQ(testing::Text(after, newTargets[i], 8), testing::Text(before, oldTargets[i], 8)) << i;
    }
    if (c.withIfd1) {
        const Bytes thumb = {0xFF, 0xD8, 'T', 'H', 'U', 'M', 'B', 0xFF, 0xD9};
        std::size_t thumbField = 0;
        for (std::size_t p = 0; p + 12 < after.size(); ++p) {
            if (testing::Get16(after, p, c.bigEndian) == 0x0201 && testing::Get16(after, p + 2, c.bigEndian) == 4) thumbField = p + 8;
        }
        ASSERT_NE(thumbField, 0u);
        EXPECT_EQ(testing::Text(after, again.tiff + testing::Get32(after, thumbField, c.bigEndian), thumb.size()),
                  testing::Text(thumb, 0, thumb.size()));
    }
    // Nothing from the start of scan on moves.
    EXPECT_EQ(testing::Text(after, after.size() - testing::ScanData().size(), testing::ScanData().size()),
              testing::Text(testing::ScanData(), 0, testing::ScanData().size()));
}

const InsertCase kInsertCases[] = {
    {"LittleEndianExifIfd", false, true, true, false},
    {"BigEndianExifIfd", true, true, true, false},
    {"ExifIfdBehindIfd1", false, true, true, true},
    {"LittleEndianExifIfdWithoutIfd1", false, true, false, false},
    {"LittleEndianIfd0", false, false, true, false},
    {"BigEndianIfd0WithIfd1First", true, false, true, true},
    {"BigEndianIfd0WithoutIfd1", true, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, AJpegExifFileInsertion, ::testing::ValuesIn(kInsertCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AJpegExifFile, insertsNothingWhenDateTimeOriginalIsNotSelected) {
    Options o = InsertOptions();
    o.update_datetime_original = false;
    const Bytes before = testing::Jpeg({testing::ExifSegment(InsertionTiff(false, true, true))});
    JpegExifFile file("x.jpg", before, o);
    SetDropDay(file);
    ASSERT_TRUE(file.UpdateDates());
    EXPECT_EQ(file.data->size(), before.size());
}

TEST(AJpegExifFile, refusesAnInsertionTheSegmentLengthCannotCount) {
    Tiff t = InsertionTiff(false, true, true);
    const std::size_t room = 0xFFFF - 8 - t.Build().size();
    t.blobs.push_back(Bytes(room - 31, 0));  // app1Length ends 31 below the limit: 32 more do not fit
    const Bytes before = testing::Jpeg({testing::ExifSegment(t)});
    JpegExifFile file("x.jpg", before, InsertOptions());
    ASSERT_EQ(file.app1Length, 0xFFFF - 31);
    SetDropDay(file);
    TheErrorReport().Take();
    EXPECT_FALSE(file.UpdateDates());
    EXPECT_EQ(TheErrorReport().Take(), "Invalid EXIF header.");
    EXPECT_EQ(*file.data, before);

    t.blobs.back().pop_back();  // exactly at the limit
    JpegExifFile fits("x.jpg", testing::Jpeg({testing::ExifSegment(t)}), InsertOptions());
    SetDropDay(fits);
    EXPECT_TRUE(fits.UpdateDates());
    EXPECT_EQ(fits.app1Length, 0xFFFF);
}

TEST(AJpegExifFile, refusesToInsertIntoADirectoryCutOffBeforeItsLink) {
    Tiff t;
    t.directories = {Directory{{Field::Ascii(0x010F, "Maker"), Field::Pointer(0x8769, 1)}},
                     Directory{{Field::Raw(0xA002, 3, 1, {0, 0})}}};
    t.directories[1].cutAtLink = true;
    const Bytes before = testing::Jpeg({testing::ExifSegment(t)});
    JpegExifFile file("x.jpg", before, InsertOptions());
    SetDropDay(file);
    TheErrorReport().Take();
    EXPECT_FALSE(file.UpdateDates());
    EXPECT_EQ(TheErrorReport().Take(), "Invalid EXIF header.");
    EXPECT_EQ(*file.data, before);
}

Bytes NewSegment(const std::string& date) {
    Bytes s = {0xFF, 0xE1, 0x00, 0x80, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
               2, 0, 0x32, 0x01, 2, 0, 20, 0, 0, 0, 38, 0, 0, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 58, 0, 0, 0, 0, 0, 0, 0};
    s.insert(s.end(), date.begin(), date.end());
    s.push_back(0);
    const Bytes exifIfd = {3, 0, 0x03, 0x90, 2, 0, 20, 0, 0, 0, 100, 0, 0, 0, 0x01, 0x02, 4, 0, 1, 0, 0, 0, 120, 0, 0, 0,
                           0x02, 0x02, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    s.insert(s.end(), exifIfd.begin(), exifIfd.end());
    s.insert(s.end(), date.begin(), date.end());
    s.push_back(0);
    return s;
}

struct NewSegmentCase {
    const char* name;
    Bytes file;
    Bytes kept;  // what follows the new segment
};

class AJpegExifFileWithoutExif : public ::testing::TestWithParam<NewSegmentCase> {};

TEST_P(AJpegExifFileWithoutExif, getsTheNewSegmentRightAfterTheStartMarker) {
    const NewSegmentCase& c = GetParam();
    Options retain;
    retain.retain_time = true;  // plays no part without a DateTime to read from
    JpegExifFile file("x.jpg", c.file, retain);
    SetDropDay(file);
    ASSERT_TRUE(file.UpdateDates());
    Bytes expected = {0xFF, 0xD8};
    const Bytes segment = NewSegment(kBlank);
    ASSERT_EQ(segment.size(), 130u);
    expected.insert(expected.end(), segment.begin(), segment.end());
    expected.insert(expected.end(), c.kept.begin(), c.kept.end());
    EXPECT_EQ(*file.data, expected);
    EXPECT_EQ(file.size, static_cast<std::int32_t>(expected.size()));

    JpegExifFile again("x.jpg", *file.data, Options{});
    EXPECT_EQ(ValueOf(again, 0x0132), kBlank);
    EXPECT_EQ(ValueOf(again, 0x9003), kBlank);
}

Bytes After(const Bytes& b, std::size_t from) { return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.end()); }

const NewSegmentCase kNewSegmentCases[] = {
    {"JfifOnly", testing::Jpeg({testing::JfifSegment()}), testing::ScanData()},
    {"XmpFirst", testing::Jpeg({testing::XmpSegment(), testing::ExifSegment(testing::TypicalTiff(false))}),
     After(testing::Jpeg({testing::XmpSegment(), testing::ExifSegment(testing::TypicalTiff(false))}), 2)},
    {"NoMetadata", testing::Jpeg({}), testing::ScanData()},
};

INSTANTIATE_TEST_SUITE_P(Cases, AJpegExifFileWithoutExif, ::testing::ValuesIn(kNewSegmentCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace veltrin
