// Loading and parsing: what the engine accepts, what it rejects, and what it records.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "formats/jpeg/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::Bytes;
using testing::Directory;
using testing::Field;
using testing::Tiff;

// Hands JPEG images built in memory to the JpegExifFile constructor and checks whether it throws
// or what it recorded. The fixture helpers turn directories and fields into a TIFF block, wrap it
// in an Exif segment and place that in a JPEG; some cases then patch single bytes of the result.
// The table kParseCases feeds one parameterized test, in which an expected error means the
// constructor must throw and an empty one means the file must load and pass the case's own check.
// Two separate tests cover loading with the date updates switched off and reads close to the end
// of the data.
constexpr std::uint16_t kDateTimeTag = 0x0132;

// Builds directories that hold one entry apiece and link to the next by index. The last one gets
// no link, so Chain(5) carries four links and Chain(1) none, which is what the OffsetFixups counts
// below rest on.
Tiff Chain(int directories) {
    Tiff t;
    for (int i = 0; i < directories; ++i) {
        Directory d{{Field::Raw(0x0100, 3, 1, {1, 0})}};
        if (i + 1 < directories) d.next = i + 1;
        t.directories.push_back(d);
    }
    return t;
}

// One directory with one field and no link, so that the field under test is the sole reason for
// the file to load or to be refused.
Tiff WithField(Field f) {
    Tiff t;
    t.directories = {Directory{{f}}};
    return t;
}

// Points the directory's link the given number of bytes behind the end of the TIFF data. With 10
// the link is 36 and the file still loads; with 20 it is 46 and the file is refused as damaged.
Tiff WithLink(std::uint32_t pastEnd) {
    Tiff t = WithField(Field::Raw(0x0100, 3, 1, {1, 0}));
    // TIFF data: 8 header + 2 + 12 + 4 = 26 bytes
    t.directories[0].rawLink = 26 + pastEnd;
    return t;
}

// What becomes of a file: it loads, or is refused for this reason.
using Outcome = std::optional<FormatError>;
// Default construction leaves the optional empty, and an empty Outcome is what the test reads as
// "must load".
constexpr Outcome kLoads;
constexpr Outcome kNotAPhoto = FormatError::NotAPhoto;
constexpr Outcome kDamaged = FormatError::DamagedMetadata;

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores, as GoogleTest demands.
struct ParseCase {
    const char* name;
    Bytes file;
    Outcome error;
    // Runs after a successful load. It may be empty when loading is all the case asks for, and it
    // is not called for a case that expects an error.
    std::function<void(const JpegExifFile&)> check;
};

// GoogleTest finds this overload through the parameter's namespace. Without it a failing case
// would be printed as a dump of the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class AJpegExifFileLoad : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AJpegExifFileLoad, acceptsOrRejectsAsTheFileDeserves) {
    const ParseCase& c = GetParam();
    if (c.error) {
        try {
            JpegExifFile file(c.file, StampOptions{});
            // FAIL returns from the test, so a file that loads against expectation ends here and
            // does not go on to the comparison of errors.
            FAIL() << "loaded; expected error " << static_cast<int>(*c.error);
        } catch (const FormatFailure& e) {
            EXPECT_EQ(e.error, *c.error);
            // Refusing the content is not a failure of the operating system, so no errno value may
            // be attached.
            EXPECT_EQ(e.systemError, 0);
        }
        // Without this return a refused file would be loaded a second time below, outside the try
        // block.
        return;
    }
    JpegExifFile file(c.file, StampOptions{});
    if (c.check) c.check(file);
}

// The plain little-endian photo, shared by the first case and by the test of reads near the end.
Bytes Le() { return testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))}); }

// Several cases pin a limit from both sides: an entry count of 65536 loads and 65537 is refused,
// five added fill bytes load and six do not. The cases that patch bytes rely on the Exif segment
// coming first: b[4] and b[5] hold its length, b[12] starts the byte order mark, b[14] the magic
// number and b[16] the offset of IFD0. If the fixture's layout changes, these indexes must change
// with it.
const ParseCase kParseCases[] = {
    {"LittleEndianDatesAndTime", Le(), kLoads,
     [](const JpegExifFile& f) {
         EXPECT_FALSE(f.BigEndian());
         // The TIFF data starts behind the 2-byte start marker and 10 bytes of segment head:
         // marker 2, length 2 and "Exif" with two zero bytes 6. TIFF offsets count from this
         // position 12.
         EXPECT_EQ(f.Tiff(), 2u + 10u);
         EXPECT_EQ(f.DateTimeAsRead().year, 2005);
         EXPECT_EQ(f.DateTimeAsRead().month, 6);
         EXPECT_EQ(f.DateTimeAsRead().day, 7);
         EXPECT_EQ(f.DateTimeAsRead().hour, 8);
         EXPECT_EQ(f.DateTimeAsRead().minute, 9);
         EXPECT_EQ(f.DateTimeAsRead().second, 10);
         EXPECT_TRUE(f.DateTimeAsRead().timeKnown);
         for (int key : {225, 0x0132, 0x8769, 0x9003, 0x9004}) EXPECT_TRUE(f.Tags().contains(key)) << key;
         // Key 225 is no directory entry like the other keys: its position is the start of IFD0,
         // here 8 bytes into the TIFF data.
         EXPECT_EQ(f.Tags().at(225).entry, f.Tiff() + 8);
         // The recorded value is a position in the whole file, not a TIFF offset, so it indexes
         // Bytes() directly. The text has 19 characters without its closing zero.
         EXPECT_EQ(testing::Text(f.Bytes(), *f.Tags().at(0x9003).value, 19), "2004:01:02 03:04:05");
         // An entry's position is that of its first byte, where the tag number itself is stored.
         // Reading it back proves both the position and the byte order.
         EXPECT_EQ(f.Read16(f.Tags().at(0x0132).entry), 0x0132u);
     }},
    {"BigEndianDates", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(true))}), kLoads,
     [](const JpegExifFile& f) {
         EXPECT_TRUE(f.BigEndian());
         EXPECT_EQ(f.Read16(f.Tags().at(0x9004).entry), 0x9004u);
         EXPECT_EQ(testing::Text(f.Bytes(), *f.Tags().at(0x9004).value, 19), "2003:01:02 03:04:05");
     }},
    {"BlankTimeIsUnknown", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false, "2005:06:07   :  :  "))}), kLoads,
     [](const JpegExifFile& f) {
         EXPECT_EQ(f.DateTimeAsRead().year, 2005);
         EXPECT_FALSE(f.DateTimeAsRead().timeKnown);
         // An unknown time is recorded as noon, 12:00:00, and timeKnown tells it from a real noon.
         EXPECT_EQ(f.DateTimeAsRead().hour, 12);
         EXPECT_EQ(f.DateTimeAsRead().minute, 0);
     }},
    {"HourOutsideTheClockIsUnknown", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false, "2005:06:07 24:09:10"))}), kLoads,
     [](const JpegExifFile& f) {
         EXPECT_FALSE(f.DateTimeAsRead().timeKnown);
         EXPECT_EQ(f.DateTimeAsRead().hour, 12);
         // One part out of range discards the whole time: the file says 24:09:10, yet the second
         // is 0 and not 10.
         EXPECT_EQ(f.DateTimeAsRead().second, 0);
     }},
    {"NegativeMinuteIsUnknown", testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false, "2005:06:07 08:-9:10"))}), kLoads,
     [](const JpegExifFile& f) { EXPECT_FALSE(f.DateTimeAsRead().timeKnown); }},
    {"JfifOnlyKeepsItsApp0", testing::Jpeg({testing::JfifSegment()}), kLoads,
     [](const JpegExifFile& f) {
         EXPECT_TRUE(f.Tags().empty());
         // A file without Exif must come through loading byte for byte.
         EXPECT_EQ(f.Bytes(), testing::Jpeg({testing::JfifSegment()}));
     }},
    {"JfifBeforeExifIsKept", testing::Jpeg({testing::JfifSegment(), testing::ExifSegment(testing::TypicalTiff(false))}), kLoads,
     [](const JpegExifFile& f) {
         // Bytes 0 and 1 are the start marker and 2 and 3 the first segment's marker, so 0xE0 here
         // shows that the JFIF segment still comes first.
         EXPECT_EQ(f.Bytes().at(3), 0xE0);
         EXPECT_TRUE(f.Tags().contains(0x9003));
     }},
    {"ExifBehindXmpIsFound", testing::Jpeg({testing::XmpSegment(), testing::ExifSegment(testing::TypicalTiff(false))}), kLoads,
     [](const JpegExifFile& f) {
         // XMP uses the same APP1 marker as Exif, so the search must go on past an APP1 segment of
         // the other kind. Positions then count from the later TIFF start.
         EXPECT_EQ(f.Tags().at(225).entry, f.Tiff() + 8);
         EXPECT_EQ(testing::Text(f.Bytes(), *f.Tags().at(0x9003).value, 19), "2004:01:02 03:04:05");
     }},
    {"ExifBehindJfifXmpAndTables",
     testing::Jpeg({testing::JfifSegment(), testing::XmpSegment(), testing::Segment(0xDB, Bytes(65, 1)),
                    testing::ExifSegment(testing::TypicalTiff(true))}),
     kLoads, [](const JpegExifFile& f) { EXPECT_TRUE(f.Tags().contains(0x9004)); }},
    {"XmpOnlyCountsAsNoExif", testing::Jpeg({testing::JfifSegment(), testing::XmpSegment()}), kLoads,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.Tags().empty()); }},
    {"NoMetadataAtAllCountsAsNoExif", testing::Jpeg({testing::Segment(0xDB, Bytes(65, 1))}), kLoads,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.Tags().empty()); }},
    {"NoExifIfd", testing::Jpeg({testing::ExifSegment(WithField(Field::Ascii(kDateTimeTag, "2005:06:07 08:09:10")))}), kLoads,
     [](const JpegExifFile& f) {
         EXPECT_TRUE(f.Tags().contains(0x0132));
         // A file that lacks the Exif IFD has no entry for its pointer, so code that uses 0x8769
         // must look it up before relying on it.
         EXPECT_FALSE(f.Tags().contains(0x8769));
     }},
    {"FiveDirectoriesInAChain", testing::Jpeg({testing::ExifSegment(Chain(5))}), kLoads,
     [](const JpegExifFile& f) { EXPECT_EQ(f.OffsetFixups().size(), 4u); }},
    // Other writers read and write such files; a flaw away from the dates refuses none.
    {"SixDirectoriesInAChain", testing::Jpeg({testing::ExifSegment(Chain(6))}), kLoads,
     [](const JpegExifFile& f) { EXPECT_EQ(f.OffsetFixups().size(), 5u); }},
    {"TypeZero", testing::Jpeg({testing::ExifSegment(WithField(Field::Raw(0x0100, 0, 1000)))}), kLoads, {}},
    {"TypeThirteen", testing::Jpeg({testing::ExifSegment(WithField(Field::Raw(0x0100, 13, 1)))}), kDamaged, {}},
    {"Count65536", testing::Jpeg({testing::ExifSegment(WithField(Field::Raw(0x0100, 0, 65536)))}), kLoads, {}},
    {"Count65537", testing::Jpeg({testing::ExifSegment(WithField(Field::Raw(0x0100, 0, 65537)))}), kDamaged, {}},
    {"LinkTenBytesPastTheEnd", testing::Jpeg({testing::ExifSegment(WithLink(10))}), kLoads, {}},
    {"LinkTwentyBytesPastTheEnd", testing::Jpeg({testing::ExifSegment(WithLink(20))}), kDamaged, {}},
    {"Ifd0AtOffset8", testing::Jpeg({testing::ExifSegment(Chain(1))}), kLoads, {}},
    {"Ifd0AtOffset18", testing::Jpeg({testing::ExifSegment([] { Tiff t = Chain(1); t.ifd0Offset = 18; return t; }())}), kLoads,
     [](const JpegExifFile& f) { EXPECT_EQ(f.Tags().at(225).entry, f.Tiff() + 18); }},
    {"Ifd0BeyondTheData", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b[16] = 0x40; return b; }(), kDamaged, {}},
    {"SixFillBytes", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b.insert(b.begin() + 2, 5, 0xFF); return b; }(), kLoads,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.Tags().contains(225)); }},
    {"SevenFillBytes", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b.insert(b.begin() + 2, 6, 0xFF); return b; }(), kNotAPhoto, {}},
    {"DashesInDateTimeOriginal", testing::Jpeg({testing::ExifSegment(WithField(Field::Ascii(0x9003, "2005-06-07 08:09:10")))}), kLoads,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.Tags().contains(0x9003)); }},
    {"EmptyDateTimeDigitized", testing::Jpeg({testing::ExifSegment(WithField(Field::Ascii(0x9004, "")))}), kLoads,
     [](const JpegExifFile& f) { EXPECT_TRUE(f.Tags().contains(0x9004)); }},
    {"ExifPointerStoredAsText",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t;
         // The Exif pointer is given as text instead of an offset. The loader drops this one entry
         // and keeps the date beside it.
         t.directories = {Directory{{Field::Ascii(kDateTimeTag, "2005:06:07 08:09:10"), Field::Ascii(0x8769, "1234567")}}};
         return t;
     }())}),
     kLoads,
     [](const JpegExifFile& f) {
         EXPECT_FALSE(f.Tags().contains(0x8769)) << "a pointer that leads nowhere is absent";
         EXPECT_TRUE(f.Tags().contains(0x0132));
     }},
    {"ThumbnailOfLengthZeroAndExifTagsInIfd0",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t;
         // Exposure time and original date sit directly in IFD0 instead of an Exif IFD, and they
         // must be found there too. IFD1 names a thumbnail at offset 9000, but with length 0 it
         // covers no bytes, so that offset does not condemn the file.
         t.directories = {Directory{{Field::Ascii(0x010F, "Maker"), Field::Ascii(kDateTimeTag, "2005:06:07 08:09:10"),
                                     Field::Rational(0x829A, 1, 100, false), Field::Ascii(0x9003, "2005:06:07 08:09:10")},
                                    1},
                          Directory{{Field::Raw(0x0103, 3, 1, {6, 0}), Field::Long(0x0201, 9000, false),
                                     Field::Long(0x0202, 0, false)}}};
         return t;
     }())}),
     kLoads, [](const JpegExifFile& f) { EXPECT_TRUE(f.Tags().contains(0x9003)); }},
    {"DateTimeInIfd0AndIfd1",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t;
         // The trailing 1 is the index of the next directory, so the second one becomes IFD1 with
         // a DateTime of its own.
         t.directories = {Directory{{Field::Ascii(kDateTimeTag, "2005:06:07 08:09:10")}, 1},
                          Directory{{Field::Ascii(kDateTimeTag, "1999:01:01 01:01:01")}}};
         return t;
     }())}),
     kLoads,
     [](const JpegExifFile& f) {
         // The entry of IFD0 wins. It is the first one there, behind the 8-byte header and the
         // 2-byte entry count; IFD1 must not overwrite it.
         EXPECT_EQ(f.Tags().at(0x0132).entry, f.Tiff() + 8 + 2);
         EXPECT_EQ(f.DateTimeAsRead().year, 2005);
     }},
    {"DirectoryEndingWhereItsLinkBegins",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t = Chain(1);
         // The data stops before the 4-byte link. That counts as the end of the chain, so there is
         // no link to record for a later fixup.
         t.directories[0].cutAtLink = true;
         return t;
     }())}),
     kLoads, [](const JpegExifFile& f) { EXPECT_TRUE(f.OffsetFixups().empty()); }},
    {"ExifIfdPointingAtItself",
     testing::Jpeg({testing::ExifSegment([] {
         Tiff t;
         // Index 0 is this very directory, which makes a loop. The loader must refuse it and not
         // follow the pointer round and round.
         t.directories = {Directory{{Field::Pointer(0x8769, 0)}}};
         return t;
     }())}),
     kDamaged, {}},
    {"SubDirectoryBeyondTheData",
     testing::Jpeg({testing::ExifSegment(WithField(Field::Long(0x8825, 5000, false)))}), kDamaged, {}},
    {"ValueBeyondTheData", testing::Jpeg({testing::ExifSegment([] {
         Field f = Field::Ascii(0x010F, "a long maker name");
         f.offset = 20;
         return WithField(f);
     }())}),
     kDamaged, {}},
    {"SegmentClaimingMoreThanTheFileHolds", [] {
         Tiff t = testing::TypicalTiff(false);
         // The segment's length field claims 4000 bytes more than the segment holds.
         t.extraLength = 4000;
         Bytes b = testing::Jpeg({testing::ExifSegment(t)});
         // Takes the scan data's length off the end, so that those bytes cannot help to fill the
         // claimed length.
         b.resize(b.size() - testing::ScanData().size());
         return b;
     }(), kLoads, {}},
    {"ShortSegmentLength", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b[4] = 0; b[5] = 1; return b; }(), kDamaged, {}},
    {"ByteOrderMarkOtherThanIIOrMM", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b[12] = 'X'; return b; }(), kDamaged, {}},
    {"MagicOtherThan42", [] { Bytes b = testing::Jpeg({testing::ExifSegment(Chain(1))}); b[14] = 43; return b; }(), kDamaged, {}},
    {"NotAJpeg", Bytes{'G', 'I', 'F', '8', '9', 'a'}, kNotAPhoto, {}},
    {"EmptyFile", Bytes{}, kNotAPhoto, {}},
    {"OnlyTheStartMarker", Bytes{0xFF, 0xD8}, kNotAPhoto, {}},
    {"CutInsideTheExifHeader", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x', 'i', 'f', 0, 0, 'I'}, kDamaged, {}},
};

// Uses the row's name in place of a running number, so a single case can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Cases, AJpegExifFileLoad, ::testing::ValuesIn(kParseCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AJpegExifFile, loadsDamagedExifUnexaminedWhenNoDateOptionIsOn) {
    StampOptions options;
    options.update_datetime = options.update_datetime_original = options.update_datetime_digitized = false;
    // Insertion stays on to show that it alone does not make the loader examine the Exif data; the
    // three update switches decide.
    options.insert_datetime_original = true;
    const Bytes damaged = testing::Jpeg({testing::ExifSegment(Chain(6))});
    JpegExifFile file(damaged, options);
    EXPECT_EQ(file.Bytes(), damaged);
    // An empty index means that the directories were not walked at all, as a walk would at least
    // have recorded key 225.
    EXPECT_TRUE(file.Tags().empty());
}

TEST(AJpegExifFile, readsPastTheEndAsAnError) {
    const Bytes bytes = Le();
    JpegExifFile file(bytes, StampOptions{});
    // The offset itself is inside the data, but only one of the two bytes is. In a file of 100
    // bytes, Read16(99) would need byte 100.
    EXPECT_THROW(file.Read16(bytes.size() - 1), FormatFailure);
    EXPECT_THROW(file.Read32(bytes.size() - 3), FormatFailure);
    // A check written as offset + 4 <= size would wrap round here, since -2 + 4 gives 2, and would
    // let the read through.
    EXPECT_THROW(file.Read32(static_cast<std::size_t>(-2)), FormatFailure);
    // The last position at which four bytes still fit, so the bounds check must not be one byte
    // too strict.
    EXPECT_NO_THROW(file.Read32(bytes.size() - 4));
}

}  // namespace
}  // namespace veltrin
