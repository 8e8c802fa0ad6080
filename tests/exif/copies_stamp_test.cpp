// A stamp's new day in the XMP and IPTC copies of the dates, through the engine as a
// drop and the command line use it, with exiftool as the judge: the counterparts of
// the selected fields carry the day, every other tag stays, no warning is new.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "formats/jpeg/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "exif/md5.h"
#include "exif/metadata_oracle.h"
#include "support/blank_time_options.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace veltrin {
namespace {

using testing::Bytes;

constexpr StampDate kDropDay{2007, 3, 15};

// Exif with all three dates, XMP repeating them (and photoshop:DateCreated), IPTC
// with DateCreated and TimeCreated and the digest of its record.
Bytes PhotoWithCopies(const std::string& xmpProperties = "") {
    const std::string properties = xmpProperties.empty()
                                       ? "xmp:ModifyDate='2006-01-02T03:04:05+02:00' "
                                         "tiff:DateTime='2006-01-02T03:04:05+02:00' "
                                         "exif:DateTimeOriginal='2004-01-02T03:04:05+02:00' "
                                         "photoshop:DateCreated='2004-01-02T03:04:05+02:00' "
                                         "xmp:CreateDate='2003-01-02T03:04:05+02:00' "
                                         "exif:DateTimeDigitized='2003-01-02T03:04:05+02:00'"
                                       : xmpProperties;
    const std::vector<std::pair<std::uint8_t, std::string>> record = {
        {55, "20040102"}, {60, "030405+0200"}, {62, "20030102"}};
    return testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false)), testing::XmpSegmentWith(properties),
                          testing::IptcSegment(record, Md5(testing::IptcRecord(record)))});
}

Bytes Stamped(const Bytes& photo, const StampOptions& options, const StampDate& date = kDropDay,
              std::vector<FormatNote>* notes = nullptr) {
    JpegExifFile image(photo, options);
    image.UpdateDates(date);
    if (notes) *notes = image.Notes();
    return image.Bytes();
}

struct CopyCase {
    const char* name;
    std::function<void(StampOptions&)> options;
    StampDate date;
    std::map<std::string, std::string> changed;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

// What the switches of the blank time give: the date alone in every copy.
const std::map<std::string, std::string> kBlankTime = {
    {"IFD0:ModifyDate", "2007:03:15   :  :"},
    {"ExifIFD:DateTimeOriginal", "2007:03:15   :  :"},
    {"XMP-xmp:ModifyDate", "2007:03:15"},
    {"XMP-tiff:DateTime", "2007:03:15"},
    {"XMP-exif:DateTimeOriginal", "2007:03:15"},
    {"XMP-photoshop:DateCreated", "2007:03:15"},
    {"IPTC:DateCreated", "2007:03:15"},
    {"IPTC:TimeCreated", "(missing)"},
};

std::map<std::string, std::string> With(std::map<std::string, std::string> base,
                                        const std::map<std::string, std::string>& more) {
    for (const auto& [key, value] : more) base[key] = value;
    return base;
}

class ACopyOfTheDates : public ::testing::TestWithParam<CopyCase> {};

// Readings exiftool puts together from others, and the digest that follows the
// record (checked against the record itself below).
const std::set<std::string> kDerived = {"Composite:", "File:CurrentIPTCDigest", "Photoshop:IPTCDigest"};
// A date written with a blank time, as Exif allows it, is one exiftool warns of.
const std::set<std::string> kBlankTimeWarnings = {"[minor] Invalid date/time format for EXIF:"};

TEST_P(ACopyOfTheDates, followsTheSelectedFieldsAndNothingElseChanges) {
    const CopyCase& c = GetParam();
    // Berlin's zone: +01:00 on the drop day.
    const testing::ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    StampOptions options = testing::BlankTimeOptions();
    c.options(options);
    const Bytes before = PhotoWithCopies();
    testing::TempDir dir;
    const Bytes after = Stamped(before, options, c.date);
    testing::ExpectOnlyChanges(dir, before, after, c.changed, kDerived, kBlankTimeWarnings);
    const testing::ExifToolReading now = testing::ReadWithExifTool(dir / "after.jpg");
    EXPECT_EQ(now.tags.at("Photoshop:IPTCDigest"), now.tags.at("File:CurrentIPTCDigest"))
        << "readers go on trusting the IPTC record";
}

const CopyCase kCopyCases[] = {
    {"BlankTimeGivesTheDateAlone", [](StampOptions&) {}, kDropDay, kBlankTime},
    {"DigitizedOnlyWhenSelected", [](StampOptions& o) { o.update_datetime_digitized = true; }, kDropDay,
     With(kBlankTime, {{"ExifIFD:CreateDate", "2007:03:15   :  :"},
                      {"XMP-xmp:CreateDate", "2007:03:15"},
                      {"XMP-exif:DateTimeDigitized", "2007:03:15"},
                      {"IPTC:DigitalCreationDate", "2007:03:15"}})},
    // Noon stands in for an unknown time: the copies that readers take as "time unknown"
    // when they hold a date alone (photoshop:DateCreated, IPTC DateCreated without its
    // time) say so; every other copy gets noon in the zone of that day, as readers of
    // XMP want a zone, and each Exif field its zone.
    {"NoonAsWritten", [](StampOptions& o) { o.noon_for_unknown_time = true; }, kDropDay,
     With(kBlankTime, {{"IFD0:ModifyDate", "2007:03:15 12:00:00"},
                       {"ExifIFD:DateTimeOriginal", "2007:03:15 12:00:00"},
                       {"ExifIFD:OffsetTime", "+01:00"},
                       {"ExifIFD:OffsetTimeOriginal", "+01:00"},
                       {"XMP-xmp:ModifyDate", "2007:03:15 12:00:00+01:00"},
                       {"XMP-tiff:DateTime", "2007:03:15 12:00:00+01:00"},
                       {"XMP-exif:DateTimeOriginal", "2007:03:15 12:00:00+01:00"},
                       {"XMP-photoshop:DateCreated", "2007:03:15"},
                       {"IPTC:TimeCreated", "(missing)"}})},
    {"TheDefaultsGiveEveryFieldAndCopyTheDayAtNoonInItsZone", [](StampOptions& o) { o = StampOptions{}; }, kDropDay,
     {{"IFD0:ModifyDate", "2007:03:15 12:00:00"},
      {"ExifIFD:DateTimeOriginal", "2007:03:15 12:00:00"},
      {"ExifIFD:CreateDate", "2007:03:15 12:00:00"},
      {"ExifIFD:OffsetTime", "+01:00"},
      {"ExifIFD:OffsetTimeOriginal", "+01:00"},
      {"ExifIFD:OffsetTimeDigitized", "+01:00"},
      {"XMP-xmp:ModifyDate", "2007:03:15 12:00:00+01:00"},
      {"XMP-tiff:DateTime", "2007:03:15 12:00:00+01:00"},
      {"XMP-exif:DateTimeOriginal", "2007:03:15 12:00:00+01:00"},
      {"XMP-photoshop:DateCreated", "2007:03:15"},
      {"XMP-xmp:CreateDate", "2007:03:15 12:00:00+01:00"},
      {"XMP-exif:DateTimeDigitized", "2007:03:15 12:00:00+01:00"},
      {"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "(missing)"},
      {"IPTC:DigitalCreationDate", "2007:03:15"}}},
    {"AnExactTimeGoesIntoEveryCopyWithTheChosenZone", [](StampOptions& o) { o = StampOptions{}; },
     [] {
         StampDate d = kDropDay;
         d.time = TimeChoice::Exact;
         d.hour = 14;
         d.minute = 30;
         d.zone = -(5 * 60 + 30);
         return d;
     }(),
     {{"IFD0:ModifyDate", "2007:03:15 14:30:00"},
      {"ExifIFD:DateTimeOriginal", "2007:03:15 14:30:00"},
      {"ExifIFD:CreateDate", "2007:03:15 14:30:00"},
      {"ExifIFD:OffsetTime", "-05:30"},
      {"ExifIFD:OffsetTimeOriginal", "-05:30"},
      {"ExifIFD:OffsetTimeDigitized", "-05:30"},
      {"XMP-xmp:ModifyDate", "2007:03:15 14:30:00-05:30"},
      {"XMP-tiff:DateTime", "2007:03:15 14:30:00-05:30"},
      {"XMP-exif:DateTimeOriginal", "2007:03:15 14:30:00-05:30"},
      {"XMP-photoshop:DateCreated", "2007:03:15 14:30:00-05:30"},
      {"XMP-xmp:CreateDate", "2007:03:15 14:30:00-05:30"},
      {"XMP-exif:DateTimeDigitized", "2007:03:15 14:30:00-05:30"},
      {"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "14:30:00-05:30"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "14:30:00-05:30"}}},
    {"KeepingTheTimeOfDayKeepsEachCopysTimeAndZone", [](StampOptions& o) { o.retain_time = true; }, kDropDay,
     {{"IFD0:ModifyDate", "2007:03:15 08:09:10"},
      {"ExifIFD:DateTimeOriginal", "2007:03:15 03:04:05"},
      {"ExifIFD:OffsetTime", "+01:00"},
      {"ExifIFD:OffsetTimeOriginal", "+01:00"},
      {"XMP-xmp:ModifyDate", "2007:03:15 03:04:05+02:00"},
      {"XMP-tiff:DateTime", "2007:03:15 03:04:05+02:00"},
      {"XMP-exif:DateTimeOriginal", "2007:03:15 03:04:05+02:00"},
      {"XMP-photoshop:DateCreated", "2007:03:15 03:04:05+02:00"},
      {"IPTC:DateCreated", "2007:03:15"}}},
    {"SwitchedOffOnlyExifChanges", [](StampOptions& o) { o.update_xmp_iptc = false; }, kDropDay,
     {{"IFD0:ModifyDate", "2007:03:15   :  :"}, {"ExifIFD:DateTimeOriginal", "2007:03:15   :  :"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ACopyOfTheDates, ::testing::ValuesIn(kCopyCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ACopyOfTheDates, switchedOffLeavesTheXmpAndIptcSegmentsByteForByte) {
    const Bytes before = PhotoWithCopies();
    StampOptions off = testing::BlankTimeOptions();
    off.update_xmp_iptc = false;
    const Bytes after = Stamped(before, off);
    ASSERT_EQ(after.size(), before.size());
    // Only bytes of the Exif segment (the first one, from byte 2) differ.
    const std::size_t exifEnd = 4 + (std::size_t{before[4]} << 8 | before[5]);
    for (std::size_t i = exifEnd; i < before.size(); ++i) ASSERT_EQ(after[i], before[i]) << i;
}

TEST(ACopyOfTheDates, thatCannotBeReadIsLeftAsItWasWithANoteAndThePhotoIsDatedAllTheSame) {
    const Bytes before = PhotoWithCopies("exif:DateTimeOriginal='2004-01-02' <broken");
    std::vector<FormatNote> notes;
    const Bytes after = Stamped(before, testing::BlankTimeOptions(), kDropDay, &notes);
    EXPECT_EQ(notes, std::vector<FormatNote>{FormatNote::XmpUnreadable});
    testing::TempDir dir;
    testing::ExpectOnlyChanges(dir, before, after,
                               {{"IFD0:ModifyDate", "2007:03:15   :  :"},
                                {"ExifIFD:DateTimeOriginal", "2007:03:15   :  :"},
                                {"IPTC:DateCreated", "2007:03:15"},
                                {"IPTC:TimeCreated", "(missing)"}},
                               kDerived, kBlankTimeWarnings);
}

// A Photoshop resource block larger than one segment, spread over two APP13 segments.

using Record = std::vector<std::pair<std::uint8_t, std::string>>;

// "8BIM", 2 bytes id, an empty name padded to 2 bytes, 4 bytes size, the data padded
// to an even length: 12 bytes besides the data and its pad byte.
Bytes Resource(std::uint16_t id, const Bytes& data) {
    Bytes out = {'8', 'B', 'I', 'M', static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0};
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back(0);
    return out;
}

// A resource of `size` bytes of data that readers pass over, in front of the IPTC
// record and its digest.
Bytes Resources(std::size_t size, const Record& record) {
    const Bytes iim = testing::IptcRecord(record);
    const auto digest = Md5(iim);
    Bytes out = Resource(0x0FA0, Bytes(size, 'f'));
    for (const Bytes& r : {Resource(0x0404, iim), Resource(0x0425, Bytes(digest.begin(), digest.end()))}) {
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

const std::string kPhotoshop("Photoshop 3.0\0", 14);

// APP13 segments, each "Photoshop 3.0" 00 and the next part of the resources: the
// first 65519 bytes (a full segment) in the first, the rest in a second, `stray` bytes
// between the two.
Bytes SpreadOverSegments(const Bytes& resources, const Bytes& stray = {}) {
    constexpr std::size_t kFirst = 65533 - 14;
    Bytes out;
    for (const auto& [from, to] : {std::pair{std::size_t{0}, std::min(kFirst, resources.size())},
                                   std::pair{std::min(kFirst, resources.size()), resources.size()}}) {
        if (from == to) continue;
        if (from > 0) out.insert(out.end(), stray.begin(), stray.end());
        Bytes payload(kPhotoshop.begin(), kPhotoshop.end());
        payload.insert(payload.end(), resources.begin() + static_cast<std::ptrdiff_t>(from),
                       resources.begin() + static_cast<std::ptrdiff_t>(to));
        const Bytes segment = testing::Segment(0xED, payload);
        out.insert(out.end(), segment.begin(), segment.end());
    }
    return out;
}

Bytes PhotoWithSpreadIptc(const Bytes& resources, const Bytes& stray = {}) {
    return testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false)), SpreadOverSegments(resources, stray)});
}

// The payload sizes of the APP13 segments, as exiftool lists them.
std::vector<std::size_t> App13Sizes(const std::filesystem::path& file) {
    std::vector<std::size_t> sizes;
    std::istringstream lines(testing::ExifTool({"-v1", file.string()}));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("JPEG APP13 (")) sizes.push_back(std::stoul(line.substr(12)));
    }
    return sizes;
}

// The record across the two segments: 12 bytes of the filler's header and 65486 of
// its data, then the record's resource from byte 65498 on, its datasets from 65510.
const Record kAcross = {{55, "20040102"}, {60, "030405+0200"}, {120, "On the beach"}};
const Bytes kAcrossTheBoundary = Resources(65486, kAcross);
// 65530 bytes: removing TimeCreated (16 bytes) makes them fit one segment.
const Bytes kJustTooLarge = Resources(65448, {{55, "20040102"}, {60, "030405+0200"}});
const Bytes kStray = {'z', 'z'};

struct SpreadCase {
    const char* name;
    Bytes photo;
    std::map<std::string, std::string> changed;
    std::vector<std::size_t> sizes;  // of the APP13 segments afterwards
    Bytes kept;                      // stray bytes that must stay in front of an APP13 marker
};

void PrintTo(const SpreadCase& c, std::ostream* os) { *os << c.name; }

const std::map<std::string, std::string> kExifDates = {{"IFD0:ModifyDate", "2007:03:15   :  :"},
                                                       {"ExifIFD:DateTimeOriginal", "2007:03:15   :  :"}};
const std::map<std::string, std::string> kNewDateAlone =
    With(kExifDates, {{"IPTC:DateCreated", "2007:03:15"}, {"IPTC:TimeCreated", "(missing)"}});

class AnIptcBlockOverSeveralSegments : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(AnIptcBlockOverSeveralSegments, isRewrittenWholeAndSpreadAgain) {
    const SpreadCase& c = GetParam();
    testing::TempDir dir;
    const Bytes after = Stamped(c.photo, testing::BlankTimeOptions());
    testing::ExpectOnlyChanges(dir, c.photo, after, c.changed, kDerived, kBlankTimeWarnings);
    const testing::ExifToolReading now = testing::ReadWithExifTool(dir / "after.jpg");
    EXPECT_EQ(now.tags.at("Photoshop:IPTCDigest"), now.tags.at("File:CurrentIPTCDigest"));
    EXPECT_EQ(App13Sizes(dir / "after.jpg"), c.sizes);
    Bytes kept = c.kept;
    kept.insert(kept.end(), {0xFF, 0xED});
    if (!c.kept.empty()) {
        EXPECT_NE(std::search(after.begin(), after.end(), kept.begin(), kept.end()), after.end());
    }
}

const SpreadCase kSpreadCases[] = {
    {"ARecordAcrossTheBoundary", PhotoWithSpreadIptc(kAcrossTheBoundary), kNewDateAlone, {65533, 63}, {}},
    {"GrowingPastOneSegment",
     testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false)),
                    SpreadOverSegments(Resources(65456, {{55, "2004"}}))}),
     With(kExifDates, {{"IPTC:DateCreated", "2007:03:15"}}), {65533, 17}, {}},
    {"ShrinkingIntoOneSegment", PhotoWithSpreadIptc(kJustTooLarge), kNewDateAlone, {65528}, {}},
    {"StrayBytesBetweenTheSegmentsStayBetweenThem", PhotoWithSpreadIptc(kAcrossTheBoundary, kStray), kNewDateAlone,
     {65533, 63}, kStray},
    {"StrayBytesKeepTheSegmentBehindThemWhereTheBlockShrinks", PhotoWithSpreadIptc(kJustTooLarge, kStray),
     kNewDateAlone, {65528, 14}, kStray},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnIptcBlockOverSeveralSegments, ::testing::ValuesIn(kSpreadCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AnIptcBlockOverSeveralSegments, whoseRestDoesNotFollowIsLeftAsItWasWithANote) {
    // The second segment lacks the identifier: it carries no part of the block (exiftool
    // does not join it either), and the first part alone does not parse.
    Bytes run = SpreadOverSegments(kAcrossTheBoundary);
    const std::size_t second = 4 + 65533;  // behind FF ED, the length and the first payload
    ASSERT_EQ(testing::Text(run, second + 4, 9), "Photoshop");
    run[second + 4] = 'p';
    const Bytes photo = testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false)), run});
    std::vector<FormatNote> notes;
    const Bytes after = Stamped(photo, testing::BlankTimeOptions(), kDropDay, &notes);
    EXPECT_EQ(notes, std::vector<FormatNote>{FormatNote::IptcUnreadable});
    testing::TempDir dir;
    testing::ExpectOnlyChanges(dir, photo, after, kExifDates, kDerived, kBlankTimeWarnings);
    EXPECT_NE(std::search(after.begin(), after.end(), run.begin(), run.end()), after.end())
        << "both APP13 segments stay byte for byte";
}

TEST(AnIptcBlockOverSeveralSegments, isReadWholeForTheDayThePhotoWasTaken) {
    const struct {
        const char* name;
        Bytes photo;
        Bytes resources;
    } cases[] = {
        {"the record across the boundary", PhotoWithSpreadIptc(kAcrossTheBoundary), kAcrossTheBoundary},
        {"stray bytes between the segments", PhotoWithSpreadIptc(kAcrossTheBoundary, kStray), kAcrossTheBoundary},
        {"the digest alone in the second segment", PhotoWithSpreadIptc(kJustTooLarge), kJustTooLarge},
    };
    for (const auto& c : cases) {
        StampOptions none;
        none.update_datetime = none.update_datetime_original = none.update_datetime_digitized = false;
        const JpegExifFile image(c.photo, none);
        Bytes block(kPhotoshop.begin(), kPhotoshop.end());
        block.insert(block.end(), c.resources.begin(), c.resources.end());
        EXPECT_EQ(image.IptcBlock(), block) << c.name;
        EXPECT_FALSE(image.XmpPacket()) << c.name;
        const auto day = image.DateTakenFromCopies();
        ASSERT_TRUE(day) << c.name;
        EXPECT_EQ((std::array{day->year, day->month, day->day}), (std::array{2004, 1, 2})) << c.name;
    }
}

TEST(ACopyOfTheDates, isHandedOutAsTheFileHoldsIt) {
    const std::string properties = "exif:DateTimeOriginal='2004-01-02T03:04:05+02:00'";
    const Record record = {{55, "20040102"}};
    const JpegExifFile image(
        testing::Jpeg({testing::XmpSegmentWith(properties), testing::IptcSegment(record), testing::XmpSegment()}),
        StampOptions{});
    const std::optional<std::string> packet = image.XmpPacket();
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->starts_with("<?xpacket begin=")) << *packet;
    EXPECT_NE(packet->find(properties), std::string::npos);
    const Bytes segment = testing::IptcSegment(record);
    EXPECT_EQ(image.IptcBlock(), Bytes(segment.begin() + 4, segment.end()));
}

}  // namespace
}  // namespace veltrin
