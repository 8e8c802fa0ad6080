// Loading and parsing: what the engine accepts, what it rejects, and what it records.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::Bytes;
using testing::Directory;
using testing::Field;
using testing::Tiff;

constexpr std::uint16_t kDateTimeTag = 0x0132;

Tiff Chain(int directories) {
    Tiff t;
    for (int i = 0; i < directories; ++i) {
        Directory d{{Field::Raw(0x0100, 3, 1, {1, 0})}};
        if (i + 1 < directories) d.next = i + 1;
        t.directories.push_back(d);
    }
    return t;
}

Tiff WithField(Field f) {
    Tiff t;
    t.directories = {Directory{{f}}};
    return t;
}

Tiff WithLink(std::uint32_t pastEnd) {
    Tiff t = WithField(Field::Raw(0x0100, 3, 1, {1, 0}));
    // TIFF data: 8 header + 2 + 12 + 4 = 26 bytes
    t.directories[0].rawLink = 26 + pastEnd;
    return t;
}

struct ParseCase {
    const char* name;
    Bytes file;
    int error;  // 0: loads
    std::function<void(const JpegExifFile&)> check;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class AJpegExifFileLoad : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AJpegExifFileLoad, acceptsOrRejectsAsTheFileDeserves) {
    const ParseCase& c = GetParam();
    if (c.error != 0) {
        try {
            JpegExifFile file(c.file, StampOptions{});
            FAIL() << "loaded; expected error " << c.error;
        } catch (const JpegExifFile::Error& e) {
            EXPECT_EQ(e.messageId, c.error);
            EXPECT_EQ(e.systemError, 0);
        }
        return;
    }
    JpegExifFile file(c.file, StampOptions{});
    ASSERT_TRUE(file.data);
    EXPECT_EQ(static_cast<std::size_t>(file.size), file.data->size());
    if (c.check) c.check(file);
}

Bytes Le() { return testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))}); }

const ParseCase kParseCases[] = {
    {"LittleEndianDatesAndTime", Le(), 0,
     [](const JpegExifFile& f) {
         EXPECT_FALSE(f.bigEndian);
         EXPECT_EQ(f.tiff, 2u + 10u);
         EXPECT_EQ(f.year, 2005);
         EXPECT_EQ(f.month, 6);
         EXPECT_EQ(f.day, 7);
         EXPECT_EQ(f.hour, 8);
         EXPECT_EQ(f.minute, 9);
         EXPECT_EQ(f.second, 10);
         EXPECT_TRUE(f.timeKnown);
         for (int key : {225, 0x0132, 0x8769, 0x9003, 0x9004}) EXPECT_TRUE(f.tagIndex.contains(key)) << key;
         EXPECT_EQ(f.tagIndex.at(225).entry, f.tiff + 8);
         EXPECT_EQ(testing::Text(*f.data, *f.tagIndex.at(0x9003).value, 19), "2004:01:02 03:04:05");
         EXPECT_EQ(f.Read16(f.tagIndex.at(0x0132).entry), 0x0132u);
     }},
    {"BigEndianDates", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(true))}), 0,
     [](const JpegExifFile& f) {
         EXPECT_TRUE(f.bigEndian);
         EXPECT_EQ(f.Read16(f.tagIndex.at(0x9004).entry), 0x9004u);
         EXPECT_EQ(testing::Text(*f.data, *f.tagIndex.at(0x9004).value, 19), "2003:01:02 03:04:05");
     }},
    {"BlankTimeIsUnknown", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false, "2005:06:07   :  :  "))}), 0,
     [](const JpegExifFile& f) {
         EXPECT_EQ(f.year, 2005);
         EXPECT_FALSE(f.timeKnown);
         EXPECT_EQ(f.hour, 12);
         EXPECT_EQ(f.minute, 0);
     }},
    {"HourOutsideTheClockIsUnknown", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false, "2005:06:07 24:09:10"))}), 0,
     [](const JpegExifFile& f) {
         EXPECT_FALSE(f.timeKnown);
         EXPECT_EQ(f.hour, 12);
         EXPECT_EQ(f.second, 0);
     }},
    {"NegativeMinuteIsUnknown", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false, "2005:06:07 08:-9:10"))}), 0,
     [](const JpegExifFile& f) { EXPECT_FALSE(f.timeKnown); }},
    {"JfifOnlyKeepsItsApp0", testing::Jpeg({testing::JfifSegment()}), 0,
     [](const JpegExifFile& f) {
         EXPECT_TRUE(f.tagIndex.empty());
         EXPECT_EQ(*f.data, testing::Jpeg({testing::JfifSegment()}));
     }},
    {"JfifBeforeExifIsKept", testing::Jpeg({testing::JfifSegment(), testing::ExifSegment(testing::TypicalTiff(false))}), 0,
     [](const JpegExifFile& f) {
         EXPECT_EQ(f.data->at(3), 0xE0);
         EXPECT_TRUE(f.tagIndex.contains(0x9003));
     }},
    {"ExifBehindXmpIsFound", testing::Jpeg({testing::XmpSegment(), testing::ExifSegment(testing::TypicalTiff(false))}), 0,
     [](const JpegExifFile& f) {
         EXPECT_EQ(f.tagIndex.at(225).entry, f.tiff + 8);
         EXPECT_EQ(testing::Text(*f.data, *f.tagIndex.at(0x9003).value, 19), "2004:01:02 03:04:05");
     }},
    {"ExifBehindJfifXmpAndTables",
     testing::Jpeg({testing::JfifSegment(), testing::XmpSegment(), testing::Segment(0xDB, Bytes(65, 1)),
                    testing::ExifSegment(testing::TypicalTiff(true))}),
     0, [](const JpegExifFile& f) { EXPECT_TRUE(f.tagIndex.contains(0x9004)); }},
    {"XmpOnlyCountsAsNoExif", testing::Jpeg({testing::JfifSegment(), testing::XmpSegment()}), 0,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.tagIndex.empty()); }},
    {"NoMetadataAtAllCountsAsNoExif", testing::Jpeg({testing::Segment(0xDB, Bytes(65, 1))}), 0,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.tagIndex.empty()); }},
    {"NoExifIfd", testing::Jpeg({testing::ExifSegment(WithField(Field::Ascii(kDateTimeTag, "2005:06:07 08:09:10")))}), 0,
     [](const JpegExifFile& f) {
         EXPECT_TRUE(f.tagIndex.contains(0x0132));
         EXPECT_FALSE(f.tagIndex.contains(0x8769));
     }},
    {"FiveDirectoriesInAChain", testing::Jpeg({testing::ExifSegment(Chain(5))}), 0,
     [](const JpegExifFile& f) { EXPECT_EQ(f.offsetFixups.size(), 4u); }},
    // Other writers read and write such files; a flaw away from the dates refuses none.
    {"SixDirectoriesInAChain", testing::Jpeg({testing::ExifSegment(Chain(6))}), 0,
     [](const JpegExifFile& f) { EXPECT_EQ(f.offsetFixups.size(), 5u); }},
    {"TypeZero", testing::Jpeg({testing::ExifSegment(WithField(Field::Raw(0x0100, 0, 1000)))}), 0, {}},
    {"TypeThirteen", testing::Jpeg({testing::ExifSegment(WithField(Field::Raw(0x0100, 13, 1)))}), 135, {}},
    {"Count65536", testing::Jpeg({testing::ExifSegment(WithField(Field::Raw(0x0100, 0, 65536)))}), 0, {}},
    {"Count65537", testing::Jpeg({testing::ExifSegment(WithField(Field::Raw(0x0100, 0, 65537)))}), 135, {}},
    {"LinkTenBytesPastTheEnd", testing::Jpeg({testing::ExifSegment(WithLink(10))}), 0, {}},
    {"LinkTwentyBytesPastTheEnd", testing::Jpeg({testing::ExifSegment(WithLink(20))}), 135, {}},
    {"Ifd0AtOffset8", testing::Jpeg({testing::ExifSegment(Chain(1))}), 0, {}},
    {"Ifd0AtOffset18", testing::Jpeg({testing::ExifSegment([] { Tiff t = Chain(1); t.ifd0Offset = 18; return t; }())}), 0,
     [](const JpegExifFile& f) { EXPECT_EQ(f.tagIndex.at(225).entry, f.tiff + 18); }},
    {"Ifd0BeyondTheData", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b[16] = 0x40; return b; }(), 135, {}},
    {"SixFillBytes", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b.insert(b.begin() + 2, 5, 0xFF); return b; }(), 0,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.tagIndex.contains(225)); }},
    {"SevenFillBytes", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b.insert(b.begin() + 2, 6, 0xFF); return b; }(), 134, {}},
    {"DashesInDateTimeOriginal", testing::Jpeg({testing::ExifSegment(WithField(Field::Ascii(0x9003, "2005-06-07 08:09:10")))}), 0,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.tagIndex.contains(0x9003)); }},
    {"EmptyDateTimeDigitized", testing::Jpeg({testing::ExifSegment(WithField(Field::Ascii(0x9004, "")))}), 0,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.tagIndex.contains(0x9004)); }},
    {"ExifPointerStoredAsText",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t;
         t.directories = {Directory{{Field::Ascii(kDateTimeTag, "2005:06:07 08:09:10"), Field::Ascii(0x8769, "1234567")}}};
         return t;
     }())}),
     0,
     [](const JpegExifFile& f) {
         EXPECT_FALSE(f.tagIndex.contains(0x8769)) << "a pointer that leads nowhere is absent";
         EXPECT_TRUE(f.tagIndex.contains(0x0132));
     }},
    {"ThumbnailOfLengthZeroAndExifTagsInIfd0",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t;
         t.directories = {Directory{{Field::Ascii(0x010F, "Maker"), Field::Ascii(kDateTimeTag, "2005:06:07 08:09:10"),
                                     Field::Rational(0x829A, 1, 100, false), Field::Ascii(0x9003, "2005:06:07 08:09:10")},
                                    1},
                          Directory{{Field::Raw(0x0103, 3, 1, {6, 0}), Field::Long(0x0201, 9000, false),
                                     Field::Long(0x0202, 0, false)}}};
         return t;
     }())}),
     0, [](const JpegExifFile& f) { EXPECT_TRUE(f.tagIndex.contains(0x9003)); }},
    {"DateTimeInIfd0AndIfd1",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t;
         t.directories = {Directory{{Field::Ascii(kDateTimeTag, "2005:06:07 08:09:10")}, 1},
                          Directory{{Field::Ascii(kDateTimeTag, "1999:01:01 01:01:01")}}};
         return t;
     }())}),
     0,
     [](const JpegExifFile& f) {
         EXPECT_EQ(f.tagIndex.at(0x0132).entry, f.tiff + 8 + 2);
         EXPECT_EQ(f.year, 2005);
     }},
    {"DirectoryEndingWhereItsLinkBegins",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t = Chain(1);
         t.directories[0].cutAtLink = true;
         return t;
     }())}),
     0, [](const JpegExifFile& f) { EXPECT_TRUE(f.offsetFixups.empty()); }},
    {"ExifIfdPointingAtItself",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t;
         t.directories = {Directory{{Field::Pointer(0x8769, 0)}}};
         return t;
     }())}),
     135, {}},
    {"SubDirectoryBeyondTheData",
     testing::Jpeg({testing::ExifSegment(WithField(Field::Long(0x8825, 5000, false)))}), 135, {}},
    {"ValueBeyondTheData", testing::Jpeg({testing::ExifSegment([] {
         Field f = Field::Ascii(0x010F, "a long maker name");
         f.offset = 20;
         return WithField(f);
     }())}),
     135, {}},
    {"SegmentClaimingMoreThanTheFileHolds", [] {
         Tiff t = testing::TypicalTiff(false);
         t.extraLength = 4000;
         Bytes b = testing::Jpeg({testing::ExifSegment(t)});
         b.resize(b.size() - testing::ScanData().size());
         return b;
     }(), 0, {}},
    {"ShortSegmentLength", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b[4] = 0; b[5] = 1; return b; }(), 135, {}},
    {"ByteOrderMarkOtherThanIIOrMM", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b[12] = 'X'; return b; }(), 135, {}},
    {"MagicOtherThan42", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b[14] = 43; return b; }(), 135, {}},
    {"NotAJpeg", Bytes{'G', 'I', 'F', '8', '9', 'a'}, 134, {}},
    {"EmptyFile", Bytes{}, 134, {}},
    {"OnlyTheStartMarker", Bytes{0xFF, 0xD8}, 134, {}},
    {"CutInsideTheExifHeader", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x', 'i', 'f', 0, 0, 'I'}, 135, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AJpegExifFileLoad, ::testing::ValuesIn(kParseCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AJpegExifFile, loadsDamagedExifUnexaminedWhenNoDateOptionIsOn) {
    StampOptions options;
    options.update_datetime = options.update_datetime_original = options.update_datetime_digitized = false;
    options.insert_datetime_original = true;
    const Bytes damaged = testing::Jpeg({testing::ExifSegment(Chain(6))});
    JpegExifFile file(damaged, options);
    EXPECT_EQ(*file.data, damaged);
    EXPECT_TRUE(file.tagIndex.empty());
}

TEST(AJpegExifFile, readsPastTheEndAsAnError) {
    const Bytes bytes = Le();
    JpegExifFile file(bytes, StampOptions{});
    EXPECT_THROW(file.Read16(bytes.size() - 1), JpegExifFile::Error);
    EXPECT_THROW(file.Read32(bytes.size() - 3), JpegExifFile::Error);
    EXPECT_THROW(file.Read32(static_cast<std::size_t>(-2)), JpegExifFile::Error);
    EXPECT_NO_THROW(file.Read32(bytes.size() - 4));
}

TEST(AJpegExifFile, findsMarkersUpToTheStartOfScanOnly) {
    const Bytes bytes = testing::Jpeg({testing::JfifSegment(), testing::ExifSegment(Chain(1))});
    StampOptions none;
    none.update_datetime = none.update_datetime_original = false;
    JpegExifFile file(bytes, none);
    EXPECT_EQ(file.FindMarker(2, 0xE0), 3u);
    EXPECT_EQ(file.FindMarker(2, 0xE1), 3u + 1 + 16 + 1);  // behind the 16-byte APP0 and its FF
    EXPECT_EQ(file.FindMarker(2, 0xDA), bytes.size() - testing::ScanData().size() + 1);
    EXPECT_FALSE(file.FindMarker(2, 0xD9));  // behind the scan
    EXPECT_FALSE(file.FindMarker(bytes.size(), 0xE0));
}

}  // namespace
}  // namespace veltrin
