// Writing dates in memory: in place, by insertion, and as a new Exif segment.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "formats/jpeg/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "support/blank_time_options.h"
#include "support/time_zone.h"

namespace veltrin {
namespace {

using testing::Bytes;
using testing::Directory;
using testing::Field;
using testing::Tiff;
using DateUpdate = JpegExifFile::DateUpdate;
// These tests pin the blank time, the in-place writes and the layouts without zones,
// which the defaults no longer give: they start from the switches that did. The
// defaults' noon, zones and insertions have tests of their own below.
using testing::BlankTimeOptions;

constexpr const char* kBlank = "2007:10:23   :  :  ";
constexpr StampDate kDropDay{2007, 10, 23};
// Berlin's zone: on 23 October 2007 still on summer time, +02:00; in December +01:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// The update is refused for the reason, and the bytes stay as they were.
void ExpectRefused(JpegExifFile& file, FormatError reason) {
    const Bytes before = file.Bytes();
    try {
        file.UpdateDates(kDropDay);
        ADD_FAILURE() << "updated; expected error " << static_cast<int>(reason);
    } catch (const FormatFailure& e) {
        EXPECT_EQ(e.error, reason);
    }
    EXPECT_EQ(file.Bytes(), before);
}

std::string ValueOf(const JpegExifFile& f, int key) {
    return testing::Text(f.Bytes(), *f.Tags().at(key).value, 19);
}

StampDate At(TimeChoice choice, int hour = 12, int minute = 0, int second = 0) {
    StampDate date = kDropDay;
    date.time = choice;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    return date;
}

// IFD0 {Make, DateTime?, Exif pointer} and an Exif IFD {ExposureTime, DateTimeOriginal?,
// DateTimeDigitized?, OffsetTime?, OffsetTimeOriginal?, OffsetTimeDigitized?}, each date
// field present when it has a value, and the three zones when `zone` is given.
Bytes DatedFile(const std::optional<std::string>& dateTime, const std::optional<std::string>& original,
                const std::optional<std::string>& digitized, const std::optional<std::string>& zone = {}) {
    std::vector<Field> ifd0 = {Field::Ascii(0x010F, "Maker")};
    if (dateTime) ifd0.push_back(Field::Ascii(0x0132, *dateTime));
    ifd0.push_back(Field::Pointer(0x8769, 1));
    std::vector<Field> exif = {Field::Rational(0x829A, 1, 60, false)};
    if (original) exif.push_back(Field::Ascii(0x9003, *original));
    if (digitized) exif.push_back(Field::Ascii(0x9004, *digitized));
    if (zone) {
        for (const std::uint16_t tag : {std::uint16_t{0x9010}, std::uint16_t{0x9011}, std::uint16_t{0x9012}}) exif.push_back(Field::Ascii(tag, *zone));
    }
    Tiff t;
    t.directories = {Directory{ifd0}, Directory{exif}};
    return testing::Jpeg({testing::ExifSegment(t)});
}

struct DateCase {
    const char* name;
    std::optional<std::string> dateTime, original, digitized;  // in the file
    std::function<void(StampOptions&)> options;
    StampDate date;
    std::optional<std::string> newDateTime, newOriginal, newDigitized;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class AJpegExifFileUpdate : public ::testing::TestWithParam<DateCase> {};

TEST_P(AJpegExifFileUpdate, writesTheSelectedFieldsInPlace) {
    const DateCase& c = GetParam();
    StampOptions options = BlankTimeOptions();
    c.options(options);
    // With its zones in place, a field given a time gets its zone where it stands too.
    const Bytes before = DatedFile(c.dateTime, c.original, c.digitized, "+09:00");
    JpegExifFile file(before, options);
    ASSERT_EQ(file.UpdateDates(c.date), DateUpdate::DatesWritten);
    EXPECT_EQ(file.Bytes().size(), before.size());
    const auto check = [&](int key, const std::optional<std::string>& expected) {
        ASSERT_EQ(file.Tags().contains(key), expected.has_value()) << key;
        if (!expected) return;
        EXPECT_EQ(ValueOf(file, key), *expected) << key;
        EXPECT_EQ(file.Bytes().at(*file.Tags().at(key).value + 19), 0) << key;
    };
    check(0x0132, c.newDateTime);
    check(0x9003, c.newOriginal);
    check(0x9004, c.newDigitized);
}

const auto kDefaults = [](StampOptions&) {};
const auto kRetain = [](StampOptions& o) { o.retain_time = true; };
const auto kRetainAllThree = [](StampOptions& o) {
    o.retain_time = true;
    o.update_datetime_digitized = true;
};
const auto kNoon = [](StampOptions& o) { o.noon_for_unknown_time = true; };
const auto kAllThree = [](StampOptions& o) { o.update_datetime_digitized = true; };

const DateCase kDateCases[] = {
    {"DefaultsBlankTheTime", "2005:06:07 08:09:10", "2004:01:02 03:04:05", "2003:01:02 03:04:05", kDefaults,
     kDropDay, kBlank, kBlank, "2003:01:02 03:04:05"},
    {"RetainTimeKeepsEachFieldsOwnTime", "2005:06:07 20:14:38", "2004:01:02 10:41:43", "2003:01:02 10:41:44",
     kRetainAllThree, kDropDay, "2007:10:23 20:14:38", "2007:10:23 10:41:43", "2007:10:23 10:41:44"},
    {"RetainTimeWithoutDateTimeKeepsTheOthers", std::nullopt, "2004:01:02 10:41:43", "2003:01:02 09:00:01",
     kRetainAllThree, kDropDay, std::nullopt, "2007:10:23 10:41:43", "2007:10:23 09:00:01"},
    {"RetainTimeFieldWithoutOwnTimeTakesDateTimes", "2005:06:07 08:09:10", "2004:01:02   :  :  ",
     "2003:01:02 25:00:00", kRetainAllThree, kDropDay, "2007:10:23 08:09:10", "2007:10:23 08:09:10",
     "2007:10:23 08:09:10"},
    {"RetainTimeWithBlankTimesEverywhere", "2005:06:07   :  :  ", "2004:01:02   :  :  ", std::nullopt, kRetain,
     kDropDay, kBlank, kBlank, std::nullopt},
    {"RetainTimeWithATimeOffTheClock", "2005:06:07 08:60:10", "2004:01:02 24:00:00", std::nullopt, kRetain, kDropDay,
     kBlank, kBlank, std::nullopt},
    {"NoonForAnUnknownTime", "2005:06:07 08:09:10", "2004:01:02 03:04:05", std::nullopt, kNoon, kDropDay,
     "2007:10:23 12:00:00", "2007:10:23 12:00:00", std::nullopt},
    {"NoonWhereRetainTimeFindsNone", "2005:06:07   :  :  ", "2004:01:02 03:04:05", std::nullopt,
     [](StampOptions& o) { o.retain_time = o.noon_for_unknown_time = true; }, kDropDay, "2007:10:23 12:00:00",
     "2007:10:23 03:04:05", std::nullopt},
    {"ExactTimeInEverySelectedField", "2005:06:07 08:09:10", "2004:01:02 03:04:05", "2003:01:02 03:04:05",
     kRetainAllThree, At(TimeChoice::Exact, 17, 5, 9), "2007:10:23 17:05:09", "2007:10:23 17:05:09",
     "2007:10:23 17:05:09"},
    {"UnknownTimeDespiteRetainTime", "2005:06:07 08:09:10", "2004:01:02 03:04:05", std::nullopt, kRetain,
     At(TimeChoice::Unknown), kBlank, kBlank, std::nullopt},
    {"DigitizedOnly", "2005:06:07 08:09:10", "2004:01:02 03:04:05", "2003:01:02 03:04:05",
     [](StampOptions& o) {
         o.update_datetime = o.update_datetime_original = false;
         o.update_datetime_digitized = true;
     },
     kDropDay, "2005:06:07 08:09:10", "2004:01:02 03:04:05", kBlank},
    {"AllThree", "2005:06:07 08:09:10", "2004:01:02 03:04:05", "2003:01:02 03:04:05", kAllThree, kDropDay, kBlank,
     kBlank, kBlank},
};

INSTANTIATE_TEST_SUITE_P(Cases, AJpegExifFileUpdate, ::testing::ValuesIn(kDateCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The zones a file holds after an update, read back by a fresh parse: OffsetTime,
// OffsetTimeOriginal, OffsetTimeDigitized, each its six characters or none.
using Zones = std::array<std::optional<std::string>, 3>;
Zones ZonesOf(const Bytes& jpeg) {
    const JpegExifFile file(jpeg, StampOptions{});
    Zones zones;
    const int keys[] = {JpegExifFile::kOffsetTime, JpegExifFile::kOffsetTimeOriginal, JpegExifFile::kOffsetTimeDigitized};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto it = file.Tags().find(keys[i]);
        if (it != file.Tags().end()) zones[i] = testing::Text(file.Bytes(), *it->second.value, 6);
    }
    return zones;
}

struct ZoneCase {
    const char* name;
    std::optional<std::string> zonesBefore;  // all three, or none at all
    std::function<void(StampOptions&)> options;   // from the defaults
    StampDate date;
    Zones expected;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class AZoneOfTheTimeWritten : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(AZoneOfTheTimeWritten, goesIntoTheOffsetFieldOfEachFieldGivenATime) {
    const ZoneCase& c = GetParam();
    const testing::ScopedTimeZone berlin(kBerlin);
    StampOptions options;
    c.options(options);
    const Bytes before =
        DatedFile("2005:06:07 08:09:10", "2004:01:02 03:04:05", "2003:01:02 03:04:05", c.zonesBefore);
    JpegExifFile file(before, options);
    ASSERT_EQ(file.UpdateDates(c.date), DateUpdate::DatesWritten);
    EXPECT_EQ(ZonesOf(file.Bytes()), c.expected);
    // Zones already there are written where they stand.
    if (c.zonesBefore) {
        EXPECT_EQ(file.Bytes().size(), before.size());
    }
}

StampDate OnDay(int year, int month, int day, std::optional<int> zone = {}) {
    StampDate date{year, month, day};
    date.zone = zone;
    return date;
}

const auto kAsTheyCome = [](StampOptions&) {};
const auto kBlankTime = [](StampOptions& o) { o = BlankTimeOptions(); };
const auto kKeepTime = [](StampOptions& o) { o.retain_time = true; };
constexpr const char* kSummer = "+02:00";
constexpr const char* kBlankZone = "   :  ";

const ZoneCase kZoneCases[] = {
    {"NoonGetsTheLocalZoneOfItsDayAdded", std::nullopt, kAsTheyCome, kDropDay, {kSummer, kSummer, kSummer}},
    {"AWinterDayGetsTheWinterZone", std::nullopt, kAsTheyCome, OnDay(2007, 12, 1), {"+01:00", "+01:00", "+01:00"}},
    {"AChosenZoneWinsOverTheLocalOne", std::nullopt, kAsTheyCome, OnDay(2007, 10, 23, -(5 * 60 + 30)),
     {"-05:30", "-05:30", "-05:30"}},
    {"ZonesThereAreRewrittenInPlace", "+09:00", kAsTheyCome, kDropDay, {kSummer, kSummer, kSummer}},
    {"OnlyTheSelectedFieldsGetOne", std::nullopt, [](StampOptions& o) { o.update_datetime_original = false; }, kDropDay,
     {kSummer, std::nullopt, kSummer}},
    {"ABlankTimeAddsNone", std::nullopt, kBlankTime, kDropDay, {std::nullopt, std::nullopt, std::nullopt}},
    {"ABlankTimeBlanksTheZoneOfItsField", "+09:00", kBlankTime, kDropDay, {kBlankZone, kBlankZone, "+09:00"}},
    {"AKeptTimeKeepsItsOwnZone", "+09:00", kKeepTime, kDropDay, {"+09:00", "+09:00", "+09:00"}},
    {"AKeptTimeWithoutAZoneGetsTheLocalOne", std::nullopt, kKeepTime, kDropDay, {kSummer, kSummer, kSummer}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AZoneOfTheTimeWritten, ::testing::ValuesIn(kZoneCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AJpegExifFile, formatsEveryDateInNineteenCharacters) {
    const Bytes bytes = testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))});
    StampOptions retain = BlankTimeOptions();
    retain.retain_time = true;
    JpegExifFile file(bytes, retain);
    EXPECT_EQ(std::string(file.FormatExifDate(kDropDay).data()), "2007:10:23 08:09:10");
    EXPECT_EQ(std::string(file.FormatExifDate(kDropDay, JpegExifFile::ClockTime{1, 2, 3}).data()),
              "2007:10:23 01:02:03");
    EXPECT_EQ(std::string(file.FormatExifDate(At(TimeChoice::Unknown)).data()), kBlank);
    // Values no calendar day has are held to what fits, never written past the string.
    StampDate odd = At(TimeChoice::Exact, 1000, -50, 7);
    odd.year = 123456;
    odd.month = -50;
    const auto date = file.FormatExifDate(odd);
    EXPECT_EQ(date[19], '\0');
    EXPECT_EQ(std::string(date.data()).size(), 19u);
}

TEST(AJpegExifFile, setsOnlyTheFileTimeOfAFileWithoutTheSelectedFields) {
    const Bytes before = DatedFile(std::nullopt, std::nullopt, "2003:01:02 03:04:05");
    JpegExifFile file(before, BlankTimeOptions());
    EXPECT_EQ(file.UpdateDates(kDropDay), DateUpdate::FileTimeOnly);
    EXPECT_EQ(file.Bytes(), before);
}

TEST(AJpegExifFile, leavesADateFieldThatIsNotAsciiAlone) {
    // A DateTime of type UNDEFINED with a date's 20 bytes, and a proper DateTimeOriginal.
    const std::string text = std::string("2005:06:07 08:09:10") + '\0';
    for (const bool withOriginal : {false, true}) {
        SCOPED_TRACE(withOriginal);
        Tiff t;
        t.directories = {Directory{{Field::Raw(0x0132, 7, 20, Bytes(text.begin(), text.end())), Field::Pointer(0x8769, 1)}},
                         Directory{{Field::Rational(0x829A, 1, 60, false)}}};
        if (withOriginal) t.directories[1].fields.push_back(Field::Ascii(0x9003, "2004:01:02 03:04:05"));
        JpegExifFile file(testing::Jpeg({testing::ExifSegment(t)}), BlankTimeOptions());
        EXPECT_EQ(file.UpdateDates(kDropDay), withOriginal ? DateUpdate::DatesWritten : DateUpdate::FileTimeOnly);
        EXPECT_EQ(ValueOf(file, 0x0132), "2005:06:07 08:09:10");
        if (withOriginal) {
            EXPECT_EQ(ValueOf(file, 0x9003), kBlank);
        }
    }
}

TEST(AJpegExifFile, reportsThatNothingIsSelected) {
    StampOptions none = BlankTimeOptions();
    none.update_datetime = none.update_datetime_original = false;
    JpegExifFile file(testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))}), none);
    ExpectRefused(file, FormatError::NoFieldSelected);
}

TEST(AJpegExifFile, writesAShortDateFieldOnlyUpToItsCount) {
    // 18 characters, directly followed by another value.
    Tiff t;
    t.directories = {Directory{{Field::Ascii(0x0132, "2005:06:07 08:09:10", 18), Field::Ascii(0x010F, "ZZZZZZ")}}};
    const Bytes before = testing::Jpeg({testing::ExifSegment(t)});
    JpegExifFile file(before, BlankTimeOptions());
    ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    const std::size_t value = *file.Tags().at(0x0132).value;
    EXPECT_EQ(testing::Text(file.Bytes(), value, 18), std::string(kBlank, 18));
    EXPECT_EQ(testing::Text(file.Bytes(), value + 18, 7), std::string("ZZZZZZ\0", 7));
}

TEST(AJpegExifFile, refusesADateWhoseValueLiesOverTheHeaderOrADirectory) {
    // DateTime's value offset at the TIFF header, at IFD0 itself, and inside the
    // Exif IFD (which begins at 38): writing there would cut the way to the
    // photo's own directories.
    for (const std::uint32_t offset : {0u, 8u, 40u}) {
        SCOPED_TRACE(offset);
        Field dateTime = Field::Ascii(0x0132, "2005:06:07 08:09:10");
        dateTime.offset = offset;
        Tiff t;
        t.directories = {Directory{{dateTime, Field::Pointer(0x8769, 1)}},
                         Directory{{Field::Ascii(0x9003, "2004:01:02 03:04:05")}}};
        JpegExifFile file(testing::Jpeg({testing::ExifSegment(t)}), BlankTimeOptions());
        ExpectRefused(file, FormatError::DamagedMetadata);

        // Left out of the selection, the same field stands in no one's way.
        StampOptions originalOnly = BlankTimeOptions();
        originalOnly.update_datetime = false;
        JpegExifFile other(testing::Jpeg({testing::ExifSegment(t)}), originalOnly);
        EXPECT_EQ(other.UpdateDates(kDropDay), DateUpdate::DatesWritten);
        EXPECT_EQ(ValueOf(other, 0x9003), kBlank);
    }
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

StampOptions InsertOptions() {
    StampOptions o = BlankTimeOptions();
    o.insert_datetime_original = true;
    return o;
}

TEST(AJpegExifFile, redatesTheFieldsThatExistBehindAnExifPointerThatLeadsNowhere) {
    // The pointer is stored as a text: there is no Exif IFD to insert into, and a
    // second pointer beside it would contradict it.
    Tiff t;
    t.directories = {Directory{{Field::Ascii(0x0132, "2005:06:07 08:09:10"), Field::Ascii(0x8769, "1234567")}}};
    const Bytes before = testing::Jpeg({testing::ExifSegment(t)});
    JpegExifFile file(before, InsertOptions());
    ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    EXPECT_EQ(file.Bytes().size(), before.size()) << "nothing inserted";
    EXPECT_EQ(ValueOf(file, 0x0132), kBlank);
    EXPECT_FALSE(JpegExifFile(file.Bytes(), BlankTimeOptions()).Tags().contains(0x9003));
}

struct InsertCase {
    const char* name;
    bool bigEndian;
    bool withExifIfd;
    bool withIfd1;
    bool ifd1First;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class AJpegExifFileInsertion : public ::testing::TestWithParam<InsertCase> {};

// The entries of the directory at pos: tag and the 12 bytes of each.
std::vector<std::pair<std::uint32_t, std::string>> Entries(const Bytes& b, std::size_t pos, bool bigEndian) {
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    const std::uint32_t n = testing::Get16(b, pos, bigEndian);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = pos + 2 + 12 * i;
        entries.emplace_back(testing::Get16(b, e, bigEndian), testing::Text(b, e, 12));
    }
    return entries;
}

TEST_P(AJpegExifFileInsertion, addsDateTimeOriginalInTagOrderAndKeepsEveryOffsetValid) {
    const InsertCase& c = GetParam();
    const Bytes before =
        testing::Jpeg({testing::ExifSegment(InsertionTiff(c.bigEndian, c.withExifIfd, c.withIfd1, c.ifd1First))});
    JpegExifFile old(before, InsertOptions());
    ASSERT_FALSE(old.Tags().contains(0x9003));
    const std::size_t segmentEnd = 4 + old.App1Length();

    JpegExifFile file(before, InsertOptions());
    ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    const Bytes& after = file.Bytes();
    const std::size_t grows = after.size() - before.size();
    EXPECT_EQ(file.App1Length(), old.App1Length() + static_cast<std::int32_t>(grows));
    EXPECT_EQ(testing::Get16(after, 4, true), static_cast<std::uint32_t>(old.App1Length() + grows));
    // Nothing from the end of the segment on changes.
    EXPECT_EQ(testing::Text(after, segmentEnd + grows, before.size() - segmentEnd),
              testing::Text(before, segmentEnd, before.size() - segmentEnd));

    // Read again from the new bytes: the new field is there, in a directory in tag order.
    JpegExifFile again(after, InsertOptions());
    ASSERT_TRUE(again.Tags().contains(0x9003));
    EXPECT_EQ(ValueOf(again, 0x9003), kBlank);
    EXPECT_EQ(ValueOf(again, 0x0132), kBlank);
    const auto newExif = Entries(after, *again.Tags().at(0x8769).value, c.bigEndian);
    for (std::size_t i = 1; i < newExif.size(); ++i) EXPECT_LT(newExif[i - 1].first, newExif[i].first) << i;
    EXPECT_EQ(again.Read32(again.Tags().at(0x9003).entry + 4), 20u);
    EXPECT_EQ((*again.Tags().at(0x8769).value - again.Tiff()) % 2, 0u);  // on a word boundary
    if (c.bigEndian) {
        const std::size_t e = again.Tags().at(0x9003).entry;
        EXPECT_EQ(Bytes(after.begin() + static_cast<std::ptrdiff_t>(e), after.begin() + static_cast<std::ptrdiff_t>(e + 8)),
                  (Bytes{0x90, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x14}));
    }

    if (c.withExifIfd) {
        // The Exif IFD is copied with the new entry among its own, unchanged ones,
        // and no byte of the TIFF data moves: apart from the date written in place,
        // the Exif IFD pointer and the segment length, the old bytes are all there.
        auto oldExif = Entries(before, *old.Tags().at(0x8769).value, c.bigEndian);
        auto withoutNew = newExif;
        std::erase_if(withoutNew, [](const auto& e) { return e.first == 0x9003; });
        EXPECT_EQ(withoutNew, oldExif);
        Bytes expected = before;
        const std::size_t dateTime = *old.Tags().at(0x0132).value;
        for (std::size_t i = 0; i < 19; ++i) expected[dateTime + i] = static_cast<std::uint8_t>(kBlank[i]);
        const std::size_t pointer = old.Tags().at(0x8769).entry + 8;
        for (const std::size_t at : {std::size_t{4}, std::size_t{5}, pointer, pointer + 1, pointer + 2, pointer + 3}) {
            expected[at] = after[at];
        }
        EXPECT_EQ(testing::Text(after, 0, segmentEnd), testing::Text(expected, 0, segmentEnd));
    } else {
        // IFD0 gets the pointer in tag order, before the GPS pointer; the new Exif
        // IFD holds its version, the date, and the other tags the standard requires of
        // an Exif IFD (so that exiftool's check of the standard finds none missing).
        const auto ifd0 = Entries(after, again.Tags().at(225).entry, c.bigEndian);
        ASSERT_EQ(ifd0.size(), 4u);
        EXPECT_EQ(ifd0[2].first, 0x8769u);
        EXPECT_EQ(ifd0[3].first, 0x8825u);
        std::vector<std::uint32_t> tags;
        for (const auto& e : newExif) tags.push_back(e.first);
        EXPECT_EQ(tags, (std::vector<std::uint32_t>{0x9000, 0x9003, 0x9101, 0xA000, 0xA001, 0xA002, 0xA003}));
        EXPECT_EQ(newExif[0].second.substr(8), "0232");
        EXPECT_EQ(newExif[2].second.substr(8), std::string("\x01\x02\x03\x00", 4));
    }

    // Every offset the walk meets leads to the same bytes as before, and the
    // thumbnail is where its offset says.
    EXPECT_TRUE(again.Tags().contains(0x8825));
    EXPECT_EQ(again.Read16(*again.Tags().at(0x8825).value), 2u);
    const auto isDate = [](const JpegExifFile& f, std::size_t target) {
        for (const int key : {0x0132, 0x9003, 0x9004}) {
            if (f.Tags().contains(key) && f.Tags().at(key).value == target) return true;
        }
        return false;
    };
    std::vector<std::size_t> oldTargets, newTargets;
    for (const auto& f : old.OffsetFixups()) {
        if (!isDate(old, f.target)) oldTargets.push_back(f.target);
    }
    for (const auto& f : again.OffsetFixups()) {
        if (!isDate(again, f.target)) newTargets.push_back(f.target);
    }
    ASSERT_EQ(newTargets.size(), oldTargets.size());
    for (std::size_t i = 0; i < oldTargets.size(); ++i) {
        EXPECT_EQ(testing::Text(after, newTargets[i], 8), testing::Text(before, oldTargets[i], 8)) << i;
    }
    EXPECT_EQ(ValueOf(again, 0x9003), kBlank);
    if (c.withExifIfd) {
        EXPECT_EQ(ValueOf(again, 0x9004), "2003:01:02 03:04:05");
    }
    if (c.withIfd1) {
        const Bytes thumb = {0xFF, 0xD8, 'T', 'H', 'U', 'M', 'B', 0xFF, 0xD9};
        const std::size_t ifd0 = again.Tags().at(225).entry;
        const std::size_t ifd1 = again.Tiff() + again.Read32(ifd0 + 2 + 12 * again.Read16(ifd0));
        const std::size_t thumbField = ifd1 + 2 + 12 + 8;
        ASSERT_EQ(again.Read16(thumbField - 8), 0x0201u);
        EXPECT_EQ(testing::Text(after, again.Tiff() + again.Read32(thumbField), thumb.size()),
                  testing::Text(thumb, 0, thumb.size()));
    }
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

TEST(AJpegExifFile, endsALinkPastTheDataBeforeItCanLeadIntoTheInsertion) {
    // IFD1's link points 10 bytes past the end of the TIFF data: the end of the
    // chain for the walk, and there the new Exif IFD would lie.
    for (const bool withExifIfd : {true, false}) {
        SCOPED_TRACE(withExifIfd);
        Tiff t = InsertionTiff(false, withExifIfd, true);
        t.blobs.clear();
        t.directories[3].fields.pop_back();
        t.directories[3].fields.pop_back();
        const std::size_t end = t.Build().size();
        t.directories[3].rawLink = static_cast<std::uint32_t>(end + 10);
        JpegExifFile file(testing::Jpeg({testing::ExifSegment(t)}), InsertOptions());
        const std::size_t link = file.OffsetFixups().back().field;
        ASSERT_EQ(file.OffsetFixups().back().target, file.Tiff() + end + 10);
        ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
        JpegExifFile again(file.Bytes(), InsertOptions());
        EXPECT_EQ(again.Read32(link + (withExifIfd ? 0 : 12)), 0u);
        EXPECT_EQ(ValueOf(again, 0x9003), kBlank);
    }
}

TEST(AJpegExifFile, insertsNothingWhenDateTimeOriginalIsNotSelected) {
    StampOptions o = InsertOptions();
    o.update_datetime_original = false;
    const Bytes before = testing::Jpeg({testing::ExifSegment(InsertionTiff(false, true, true))});
    JpegExifFile file(before, o);
    ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    EXPECT_EQ(file.Bytes().size(), before.size());
}

TEST(AJpegExifFile, refusesAnInsertionTheSegmentLengthCannotCount) {
    // A copy of the 5-entry Exif IFD with 6 entries and its date take 98 bytes.
    Tiff t = InsertionTiff(false, true, true);
    const std::size_t tiffLength = 0xFFFF - 97 - 8;  // even: the new directory needs no padding
    t.blobs.push_back(Bytes(tiffLength - t.Build().size(), 0));
    const Bytes before = testing::Jpeg({testing::ExifSegment(t)});
    JpegExifFile file(before, InsertOptions());
    ASSERT_EQ(file.App1Length(), 0xFFFF - 97);
    ExpectRefused(file, FormatError::DamagedMetadata);
    EXPECT_EQ(file.Bytes(), before);

    t.blobs.back().erase(t.blobs.back().end() - 2, t.blobs.back().end());  // 2 bytes less: it fits
    JpegExifFile fits(testing::Jpeg({testing::ExifSegment(t)}), InsertOptions());
    EXPECT_EQ(fits.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    EXPECT_EQ(fits.App1Length(), 0xFFFF - 1);
}

TEST(AJpegExifFile, leavesTheZonesOutWhereOnlyDateTimeOriginalFitsTheSegment) {
    // A copy of the 5-entry Exif IFD with DateTimeOriginal takes 98 bytes, which fit;
    // with the zones of the fields given noon it would take 40 more, which do not.
    Tiff t = InsertionTiff(false, true, true);
    const std::size_t tiffLength = 0xFFFF - 99 - 8;
    t.blobs.push_back(Bytes(tiffLength - t.Build().size(), 0));
    StampOptions o = InsertOptions();
    o.noon_for_unknown_time = true;
    JpegExifFile file(testing::Jpeg({testing::ExifSegment(t)}), o);
    ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    EXPECT_EQ(file.App1Length(), 0xFFFF - 1);
    const JpegExifFile again(file.Bytes(), o);
    EXPECT_EQ(testing::Text(again.Bytes(), *again.Tags().at(0x9003).value, 19), "2007:10:23 12:00:00");
    EXPECT_EQ(ZonesOf(again.Bytes()), (Zones{}));
}

TEST(AJpegExifFile, refusesToGrowIfd0WhenAnotherDirectoryLiesAcrossIt) {
    // IFD0 at 10 holds no entries and links to 8, where a second empty directory
    // reads its link from IFD0's own bytes 10 to 13: the new pointer entry would go
    // right into that link.
    Tiff t;
    t.bigEndian = true;
    t.ifd0Offset = 10;
    t.directories = {Directory{{}}};
    t.directories[0].rawLink = 8;
    JpegExifFile file(testing::Jpeg({testing::ExifSegment(t)}), InsertOptions());
    ExpectRefused(file, FormatError::DamagedMetadata);
}

TEST(AJpegExifFile, refusesToInsertIntoADirectoryCutOffBeforeItsLink) {
    Tiff t;
    t.directories = {Directory{{Field::Ascii(0x010F, "Maker"), Field::Pointer(0x8769, 1)}},
                     Directory{{Field::Raw(0xA002, 3, 1, {0, 0})}}};
    t.directories[1].cutAtLink = true;
    const Bytes before = testing::Jpeg({testing::ExifSegment(t)});
    JpegExifFile file(before, InsertOptions());
    ExpectRefused(file, FormatError::DamagedMetadata);
    EXPECT_EQ(file.Bytes(), before);
}

// What the file says of its picture, as the new segment repeats it.
struct Picture {
    std::uint8_t xDensity = 72, yDensity = 72;
    std::uint8_t unit = 2;            // inches
    std::uint16_t colourSpace = 1;    // sRGB
    std::uint16_t width = 0, height = 0;
};

// The 242-byte segment a file without Exif gets, little-endian, each directory in tag
// order: IFD0 {XResolution, YResolution, ResolutionUnit, DateTime, YCbCrPositioning,
// Exif pointer}, Exif IFD {ExifVersion, DateTimeOriginal, ComponentsConfiguration,
// FlashpixVersion, ColorSpace, PixelXDimension, PixelYDimension}.
// With a zone the Exif IFD also holds OffsetTime and OffsetTimeOriginal, and their
// values follow DateTimeOriginal's.
Bytes NewSegment(const std::string& date, const Picture& p = {}, const std::optional<std::string>& zone = {}) {
    const auto lo = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
    const auto hi = [](unsigned v) { return static_cast<std::uint8_t>(v >> 8); };
    const std::uint8_t length = zone ? 0x18 : 0xF0;  // 280 or 240, high byte 1 or 0
    Bytes s = {0xFF, 0xE1, static_cast<std::uint8_t>(zone ? 1 : 0), length, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
               6, 0,
               0x1A, 0x01, 5, 0, 1, 0, 0, 0, 86, 0, 0, 0,
               0x1B, 0x01, 5, 0, 1, 0, 0, 0, 94, 0, 0, 0,
               0x28, 0x01, 3, 0, 1, 0, 0, 0, p.unit, 0, 0, 0,
               0x32, 0x01, 2, 0, 20, 0, 0, 0, 102, 0, 0, 0,
               0x13, 0x02, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,
               0x69, 0x87, 4, 0, 1, 0, 0, 0, 122, 0, 0, 0,
               0, 0, 0, 0,
               p.xDensity, 0, 0, 0, 1, 0, 0, 0,
               p.yDensity, 0, 0, 0, 1, 0, 0, 0};
    s.insert(s.end(), date.begin(), date.end());
    s.push_back(0);
    Bytes exifIfd = {static_cast<std::uint8_t>(zone ? 9 : 7), 0,
                     0x00, 0x90, 7, 0, 4, 0, 0, 0, '0', '2', '3', '2',
                     0x03, 0x90, 2, 0, 20, 0, 0, 0, static_cast<std::uint8_t>(zone ? 236 : 212), 0, 0, 0};
    if (zone) {
        const Bytes offsets = {0x10, 0x90, 2, 0, 7, 0, 0, 0, 0, 1, 0, 0,   // TIFF 256
                               0x11, 0x90, 2, 0, 7, 0, 0, 0, 8, 1, 0, 0};  // TIFF 264
        exifIfd.insert(exifIfd.end(), offsets.begin(), offsets.end());
    }
    const Bytes rest = {0x01, 0x91, 7, 0, 4, 0, 0, 0, 1, 2, 3, 0,
                        0x00, 0xA0, 7, 0, 4, 0, 0, 0, '0', '1', '0', '0',
                        0x01, 0xA0, 3, 0, 1, 0, 0, 0, lo(p.colourSpace), hi(p.colourSpace), 0, 0,
                        0x02, 0xA0, 4, 0, 1, 0, 0, 0, lo(p.width), hi(p.width), 0, 0,
                        0x03, 0xA0, 4, 0, 1, 0, 0, 0, lo(p.height), hi(p.height), 0, 0,
                        0, 0, 0, 0};
    exifIfd.insert(exifIfd.end(), rest.begin(), rest.end());
    s.insert(s.end(), exifIfd.begin(), exifIfd.end());
    s.insert(s.end(), date.begin(), date.end());
    s.push_back(0);
    if (zone) {
        for (int i = 0; i < 2; ++i) {
            s.insert(s.end(), zone->begin(), zone->end());
            s.insert(s.end(), {0, 0});  // its zero byte, and a pad byte to a word boundary
        }
    }
    return s;
}

struct NewSegmentCase {
    const char* name;
    std::vector<Bytes> leading;    // segments that stay in front of the new one
    std::vector<Bytes> following;  // segments that follow it
};

void PrintTo(const NewSegmentCase& c, std::ostream* os) { *os << c.name; }

class AJpegExifFileWithoutExif : public ::testing::TestWithParam<NewSegmentCase> {};

TEST_P(AJpegExifFileWithoutExif, getsTheNewSegmentBehindItsLeadingApp0Segments) {
    const NewSegmentCase& c = GetParam();
    std::vector<Bytes> segments = c.leading;
    segments.insert(segments.end(), c.following.begin(), c.following.end());
    StampOptions retain = BlankTimeOptions();
    retain.retain_time = true;  // plays no part without a DateTime to read from
    JpegExifFile file(testing::Jpeg(segments), retain);
    ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    std::vector<Bytes> expected = c.leading;
    expected.push_back(NewSegment(kBlank));
    expected.insert(expected.end(), c.following.begin(), c.following.end());
    EXPECT_EQ(file.Bytes(), testing::Jpeg(expected));

    JpegExifFile again(file.Bytes(), BlankTimeOptions());
    EXPECT_EQ(ValueOf(again, 0x0132), kBlank);
    EXPECT_EQ(ValueOf(again, 0x9003), kBlank);
}

Bytes JfxxSegment() { return testing::Segment(0xE0, {'J', 'F', 'X', 'X', 0, 0x10, 0xFF, 0xD8, 0xFF, 0xD9}); }

const NewSegmentCase kNewSegmentCases[] = {
    {"JfifOnly", {testing::JfifSegment()}, {}},
    {"JfifAndJfxx", {testing::JfifSegment(), JfxxSegment()}, {testing::Segment(0xDB, Bytes(65, 1))}},
    {"XmpFirst", {}, {testing::XmpSegment()}},
    {"JfifThenXmp", {testing::JfifSegment()}, {testing::XmpSegment()}},
    {"NoMetadata", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AJpegExifFileWithoutExif, ::testing::ValuesIn(kNewSegmentCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AJpegExifFile, givesANewSegmentNoonOrTheExactTimeWhenAskedWithItsZone) {
    // A time of day now comes with its zone, so the segment holds OffsetTime and
    // OffsetTimeOriginal besides the dates.
    const testing::ScopedTimeZone berlin(kBerlin);
    StampOptions noon = BlankTimeOptions();
    noon.noon_for_unknown_time = true;
    JpegExifFile file(testing::Jpeg({testing::JfifSegment()}), noon);
    ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    EXPECT_EQ(file.Bytes(), testing::Jpeg({testing::JfifSegment(), NewSegment("2007:10:23 12:00:00", {}, "+02:00")}));

    JpegExifFile exact(testing::Jpeg({}), BlankTimeOptions());
    StampDate at = At(TimeChoice::Exact, 6, 7, 8);
    at.zone = -(3 * 60 + 30);
    ASSERT_EQ(exact.UpdateDates(at), DateUpdate::DatesWritten);
    EXPECT_EQ(exact.Bytes(), testing::Jpeg({NewSegment("2007:10:23 06:07:08", {}, "-03:30")}));
}

TEST(AJpegExifFile, givesANewSegmentTheResolutionColourSpaceAndSizeTheFileDeclares) {
    // A scan at 59 dots per centimetre (150 dpi) with an embedded profile, 1200 x 800.
    const Bytes jfif = testing::Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 2, 0, 59, 0, 59, 0, 0});
    Bytes icc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    icc.resize(40, 0);
    const Bytes frame = testing::Segment(0xC0, {8, 0x03, 0x20, 0x04, 0xB0, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    JpegExifFile file(testing::Jpeg({jfif, testing::Segment(0xE2, icc), frame}), BlankTimeOptions());
    ASSERT_EQ(file.UpdateDates(kDropDay), DateUpdate::DatesWritten);
    Picture scan;
    scan.xDensity = scan.yDensity = 59;
    scan.unit = 3;
    scan.colourSpace = 0xFFFF;
    scan.width = 1200;
    scan.height = 800;
    EXPECT_EQ(file.Bytes(), testing::Jpeg({jfif, NewSegment(kBlank, scan), testing::Segment(0xE2, icc), frame}));
}

}  // namespace
}  // namespace veltrin
