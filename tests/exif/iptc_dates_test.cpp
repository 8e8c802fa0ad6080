// Rewriting the IPTC copies of the Exif dates: each block is spliced back into a
// photo as its APP13 segment and read by exiftool, which must see the new day, a
// digest that matches, and nothing else changed.
#include "exif/iptc_dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "exif/md5.h"
#include "exif/jpeg_fixture.h"
#include "exif/metadata_oracle.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::Bytes;
using testing::All;
using testing::At;
using testing::Day;
using testing::KeepOwn;
using Time = MetadataDate::Time;

// One IIM dataset: 1C, record, number, 2 bytes length, the value.
struct Dataset {
    // One byte each, as in the dataset's header. The dates under test are in record 2; the tests
    // also put 55 and 62 into records 1 and 3, where they must not be taken for dates.
    std::uint8_t record, number;
    // Raw bytes, so a value with a zero byte in it has to be built with an explicit length, as
    // kVersion is. Iim writes the length in 16 bits whose top bit marks the extended form, so a
    // value here must stay below 32768 bytes.
    std::string value;
};

// Lays the datasets end to end in the order given, without padding or an end mark, so that order
// is part of what the tests compare. DateCreated("20040102") becomes 1C 02 37 00 08 and eight
// digits: 13 bytes.
Bytes Iim(const std::vector<Dataset>& datasets) {
    Bytes out;
    for (const Dataset& d : datasets) {
        out.insert(out.end(), {0x1C, d.record, d.number, static_cast<std::uint8_t>(d.value.size() >> 8),
                               static_cast<std::uint8_t>(d.value.size())});
        out.insert(out.end(), d.value.begin(), d.value.end());
    }
    return out;
}

// "8BIM", 2 bytes id, the name as a Pascal string padded to an even length, 4 bytes
// size, the data padded to an even length (unless `padded` is false).
Bytes Resource(std::uint16_t id, const Bytes& data, const std::string& name = "", bool padded = true) {
    // These six bytes are an even number, so the parity of the whole buffer further down is that
    // of the length byte and the name together. An empty name gives 7 bytes and takes a pad byte;
    // "abc" gives 10 and takes none.
    Bytes out = {'8', 'B', 'I', 'M', static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    if (out.size() % 2) out.push_back(0);
    // The size is big-endian and counts the data without its pad byte. A reader has to round an
    // odd size up to find the next resource, which is why the tests use data of odd length in
    // several places.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(data.size() >> shift));
    out.insert(out.end(), data.begin(), data.end());
    // The header before the data is even by now, so the parity of the data alone decides. Leaving
    // the pad byte out makes sense just for the last resource of a block; in front of another one
    // it would put that one out of step.
    if (padded && data.size() % 2) out.push_back(0);
    return out;
}

// The MD5 of the record exactly as it stands in its resource: 16 bytes, without the pad byte or
// the resource's header. Any change to a dataset therefore calls for a new digest.
Bytes Digest(const Bytes& iim) {
    const auto digest = Md5(iim);
    return Bytes(digest.begin(), digest.end());
}

// Lower-case digits, two to a byte, because the result is compared as text with what exiftool
// prints for a digest. The buffer holds the two digits and the terminating zero that snprintf
// adds.
std::string Hex(const Bytes& bytes) {
    std::string out;
    char two[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// "Photoshop 3.0" 00 and the resources.
Bytes Block(const std::vector<Bytes>& resources) {
    // The length is given because the zero byte belongs to the identifier: built from the literal
    // alone, the string would stop in front of it at 13 bytes and the resources would start one
    // byte early.
    const std::string identifier("Photoshop 3.0\0", 14);
    Bytes out(identifier.begin(), identifier.end());
    for (const Bytes& r : resources) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Resolution info (16 bytes) in front, the IPTC record, its digest when asked for,
// and a named resource of odd size behind.
Bytes TypicalBlock(const Bytes& iim, bool digest) {
    // With an empty name this resource takes 12 bytes of header and 16 of data. The IPTC resource
    // therefore starts at byte 14 + 28 = 42 of the block, an offset the test of damaged blocks
    // counts on.
    std::vector<Bytes> resources = {Resource(0x03ED, Bytes{0, 72, 0, 0, 0, 1, 0, 1, 0, 72, 0, 0, 0, 1, 0, 1}),
                                    Resource(0x0404, iim)};
    // Computed from the record passed in, so a block built from the expected record also carries
    // the digest expected after the rewrite, and one comparison of bytes covers both.
    if (digest) resources.push_back(Resource(0x0425, Digest(iim)));
    resources.push_back(Resource(0x0421, Bytes{0, 0, 0, 1, 1, 0, 0, 0, 1, 'V', 0, 0, 0}, "abc"));
    return Block(resources);
}

// A photo with Exif dates of its own and the block as its APP13 segment.
Bytes Photo(const Bytes& block) {
    // The Exif segment is built the same way for the photo before and after, so a difference that
    // exiftool reports between the two comes from the IPTC block.
    return testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false)), testing::Segment(0xED, block)});
}

const Dataset kCharset{1, 90, "\x1B%G"};
// The explicit length keeps the leading zero byte; without it the value would be empty.
const Dataset kVersion{2, 0, std::string("\0\4", 2)};
const Dataset kByline{2, 80, "Jane Doe"};
const Dataset kCaption{2, 120, "On the beach"};

// A request whose time is written in a zone, minutes east of UTC.
MetadataDate InZone(MetadataDate d, int zone) {
    // Setting zone to 0 is not the same as leaving it unset. Given 0, a time that had +0200 is
    // written with +0000; unset, it keeps +0200. Minutes become hours and minutes in the record:
    // 345 gives +0545 and -330 gives -0530.
    d.zone = zone;
    return d;
}

// A request whose time only stands in for an unknown one.
MetadataDate StandingIn(MetadataDate d) {
    // The mark changes what the record gets, not just how it is written. An exact time so marked
    // removes the times the record holds and adds none; with KeepOwn it merely stops the fallback
    // from being added, and the record's own times stay.
    d.standIn = true;
    return d;
}

// Dates and times go in pairs: 55 with 60, and 62 with 63. A time is rewritten, added or removed
// along with the date of its pair, not by itself.
Dataset DateCreated(const std::string& v) { return {2, 55, v}; }
Dataset TimeCreated(const std::string& v) { return {2, 60, v}; }
Dataset DigitalDate(const std::string& v) { return {2, 62, v}; }
Dataset DigitalTime(const std::string& v) { return {2, 63, v}; }

struct IptcCase {
    const char* name;
    std::vector<Dataset> before;
    // Filled by position: DateTime, DateTimeOriginal, DateTimeDigitized. The first has no
    // counterpart in the record, the second governs 55 and 60, the third 62 and 63. An empty one
    // leaves its pair as it was.
    MetadataDates dates;
    // Compared byte for byte, so the order counts: a time that is added belongs right behind its
    // date, and the datasets around it keep their places.
    std::vector<Dataset> after;
    // The Composite tags have to be listed too, since exiftool forms them from a date and its
    // time: they appear, change or go missing with the pair. "(missing)" stands for a tag that is
    // gone. The digests are left out here because the test adds them itself.
    std::map<std::string, std::string> shown;  // the tags that change, as exiftool shows them afterwards
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of a
// dump of the struct's bytes.
void PrintTo(const IptcCase& c, std::ostream* os) { *os << c.name; }

class AnIptcRewrite : public ::testing::TestWithParam<IptcCase> {
protected:
    // GoogleTest makes a new fixture for each case, but the two passes of the loop, with and
    // without a digest, share this directory.
    testing::TempDir dir;
};

// Runs the case twice because the digest is optional: one that is there must follow the record,
// and a block that had none must not gain one. The bytes are checked against a block built from
// scratch, then exiftool judges the same payload inside a photo.
TEST_P(AnIptcRewrite, writesTheNewDayIntoTheDatesTheRecordHolds) {
    const IptcCase& c = GetParam();
    for (const bool digest : {false, true}) {
        SCOPED_TRACE(digest ? "with a digest" : "without a digest");
        const Bytes before = TypicalBlock(Iim(c.before), digest);
        const IptcRewrite r = RewriteIptcDates(before, c.dates);
        // Ends the test on any other outcome, as an unchanged or unreadable block comes back with
        // an empty payload and there would be nothing to compare.
        ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
        // Comparing the whole block also covers what exiftool does not show: the size field of the
        // IPTC resource, its pad byte when the record's length turns odd or even, and the
        // resources on both sides.
        EXPECT_EQ(r.payload, TypicalBlock(Iim(c.after), digest));
        // exiftool's own digest of the new record, and the one the block holds, are ours.
        std::map<std::string, std::string> shown = c.shown;
        // exiftool works this one out from the record, so it changes in both passes. The digest
        // stored in the block is expected just where the block has one.
        shown["File:CurrentIPTCDigest"] = Hex(Digest(Iim(c.after)));
        if (digest) shown["Photoshop:IPTCDigest"] = Hex(Digest(Iim(c.after)));
        testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.payload), shown);
    }
}

// The zone of a written time is the one given, else the old time's, else zero: 17:05:09 over
// "030405-0530" gives "170509-0530", over "030405" gives "170509+0000", and with zone 60 over
// "030405+0200" gives "170509+0100". A date alone removes the time of its pair. KeepOwn leaves a
// time that is there and writes its fallback, if it has one, where none is: 12:00:00 with zone
// -300 becomes "120000-0500". A date is replaced without being parsed, so even "2004" gets the new
// day.
const IptcCase kCases[] = {
    {"DatesWithoutTimesGetTheDateAlone",
     {kCharset, kVersion, DateCreated("20040102"), kByline, DigitalDate("20030102"), kCaption}, All(Day()),
     {kCharset, kVersion, DateCreated("20070315"), kByline, DigitalDate("20070315"), kCaption},
     {{"IPTC:DateCreated", "2007:03:15"}, {"IPTC:DigitalCreationDate", "2007:03:15"}}},
    {"DateOnlyRemovesTheTimes",
     {kCharset, kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102"),
      DigitalTime("030405-0500"), kCaption},
     All(Day()), {kCharset, kVersion, DateCreated("20070315"), DigitalDate("20070315"), kCaption},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "(missing)"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "(missing)"},
      {"Composite:DateTimeCreated", "(missing)"},
      {"Composite:DigitalCreationDateTime", "(missing)"}}},
    {"ExactTimeKeepsTheOldZone",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102"),
      DigitalTime("030405-0530")},
     All(At(17, 5, 9)),
     {kVersion, DateCreated("20070315"), TimeCreated("170509+0200"), DigitalDate("20070315"),
      DigitalTime("170509-0530")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "17:05:09+02:00"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "17:05:09-05:30"},
      {"Composite:DateTimeCreated", "2007:03:15 17:05:09+02:00"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 17:05:09-05:30"}}},
    {"ExactTimeWithoutAnOldZoneGetsZoneZero", {kVersion, DateCreated("20040102"), TimeCreated("030405")},
     MetadataDates{std::nullopt, At(17, 5, 9), std::nullopt},
     {kVersion, DateCreated("20070315"), TimeCreated("170509+0000")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "17:05:09+00:00"},
      {"Composite:DateTimeCreated", "2007:03:15 17:05:09+00:00"}}},
    {"ExactTimeAddsTheTimeRightBehindItsDate",
     {kVersion, DigitalDate("20030102"), kByline, DateCreated("20040102"), kCaption}, All(At(17, 5, 9)),
     {kVersion, DigitalDate("20070315"), DigitalTime("170509+0000"), kByline, DateCreated("20070315"),
      TimeCreated("170509+0000"), kCaption},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "17:05:09+00:00"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "17:05:09+00:00"},
      {"Composite:DateTimeCreated", "2007:03:15 17:05:09+00:00"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 17:05:09+00:00"}}},
    {"KeepOwnTimeLeavesTheTimesOrAddsTheFallback",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102")},
     All(KeepOwn(std::array{12, 0, 0})),
     {kVersion, DateCreated("20070315"), TimeCreated("030405+0200"), DigitalDate("20070315"),
      DigitalTime("120000+0000")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "12:00:00+00:00"},
      {"Composite:DateTimeCreated", "2007:03:15 03:04:05+02:00"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 12:00:00+00:00"}}},
    {"KeepOwnTimeWithoutFallbackAddsNoTime",
     {kVersion, DateCreated("20040102"), DigitalDate("20030102"), DigitalTime("030405+0200")}, All(KeepOwn()),
     {kVersion, DateCreated("20070315"), DigitalDate("20070315"), DigitalTime("030405+0200")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 03:04:05+02:00"}}},
    {"DigitizedDatesStayWhenDigitizedWasNotWritten",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102"),
      DigitalTime("030405+0200")},
     MetadataDates{Day(), Day(), std::nullopt},
     {kVersion, DateCreated("20070315"), DigitalDate("20030102"), DigitalTime("030405+0200")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "(missing)"},
      {"Composite:DateTimeCreated", "(missing)"}}},
    {"OnlyTheDigitizedDates",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102"),
      DigitalTime("030405+0200")},
     MetadataDates{std::nullopt, std::nullopt, At(23, 59, 58)},
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20070315"),
      DigitalTime("235958+0200")},
     {{"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "23:59:58+02:00"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 23:59:58+02:00"}}},
    {"ExactTimeGetsTheZoneGivenNotTheOldOne",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102"), DigitalTime("030405")},
     All(InZone(At(17, 5, 9), 60)),
     {kVersion, DateCreated("20070315"), TimeCreated("170509+0100"), DigitalDate("20070315"),
      DigitalTime("170509+0100")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "17:05:09+01:00"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "17:05:09+01:00"},
      {"Composite:DateTimeCreated", "2007:03:15 17:05:09+01:00"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 17:05:09+01:00"}}},
    {"ZonesOfZeroAndOfQuarterHoursAsGiven",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102"),
      DigitalTime("030405-0800")},
     MetadataDates{std::nullopt, InZone(At(17, 5, 9), 0), InZone(At(17, 5, 9), 345)},
     {kVersion, DateCreated("20070315"), TimeCreated("170509+0000"), DigitalDate("20070315"),
      DigitalTime("170509+0545")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "17:05:09+00:00"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "17:05:09+05:45"},
      {"Composite:DateTimeCreated", "2007:03:15 17:05:09+00:00"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 17:05:09+05:45"}}},
    {"ExactTimeAddedGetsTheZoneGiven", {kVersion, DigitalDate("20030102"), kByline, DateCreated("20040102")},
     All(InZone(At(17, 5, 9), -330)),
     {kVersion, DigitalDate("20070315"), DigitalTime("170509-0530"), kByline, DateCreated("20070315"),
      TimeCreated("170509-0530")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "17:05:09-05:30"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "17:05:09-05:30"},
      {"Composite:DateTimeCreated", "2007:03:15 17:05:09-05:30"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 17:05:09-05:30"}}},
    {"AStandInTimeRemovesTheTimes",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102"),
      DigitalTime("030405+0200"), kCaption},
     All(StandingIn(InZone(At(12, 0, 0), 60))),
     {kVersion, DateCreated("20070315"), DigitalDate("20070315"), kCaption},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:TimeCreated", "(missing)"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "(missing)"},
      {"Composite:DateTimeCreated", "(missing)"},
      {"Composite:DigitalCreationDateTime", "(missing)"}}},
    {"AStandInTimeAddsNoTime", {kVersion, DateCreated("20040102"), DigitalDate("20030102")},
     All(StandingIn(At(12, 0, 0))), {kVersion, DateCreated("20070315"), DigitalDate("20070315")},
     {{"IPTC:DateCreated", "2007:03:15"}, {"IPTC:DigitalCreationDate", "2007:03:15"}}},
    {"KeepOwnTimeFallbackGetsTheZoneGiven",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102")},
     All(InZone(KeepOwn(std::array{12, 0, 0}), -300)),
     {kVersion, DateCreated("20070315"), TimeCreated("030405+0200"), DigitalDate("20070315"),
      DigitalTime("120000-0500")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"IPTC:DigitalCreationTime", "12:00:00-05:00"},
      {"Composite:DateTimeCreated", "2007:03:15 03:04:05+02:00"},
      {"Composite:DigitalCreationDateTime", "2007:03:15 12:00:00-05:00"}}},
    {"KeepOwnTimeStandInFallbackAddsNoTimeButOwnTimesStay",
     {kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102")},
     All(StandingIn(InZone(KeepOwn(std::array{12, 0, 0}), 60))),
     {kVersion, DateCreated("20070315"), TimeCreated("030405+0200"), DigitalDate("20070315")},
     {{"IPTC:DateCreated", "2007:03:15"},
      {"IPTC:DigitalCreationDate", "2007:03:15"},
      {"Composite:DateTimeCreated", "2007:03:15 03:04:05+02:00"}}},
    {"ADateThatIsNoDateGetsTheNewOne", {kVersion, DateCreated("2004"), kByline}, All(Day()),
     {kVersion, DateCreated("20070315"), kByline}, {{"IPTC:DateCreated", "2007:03:15"}}},
};

// The case names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AnIptcRewrite, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Three kinds of reason end in Unchanged: the record has no date to rewrite, the request covers
// none of the dates it has, or the new bytes would equal the old ones. A time whose date is
// missing counts as the first kind and is left alone.
TEST(AnIptcBlock, staysUnchangedWhereNoDateDiffers) {
    const Bytes withDates =
        Iim({kVersion, DateCreated("20040102"), TimeCreated("030405+0200"), DigitalDate("20030102")});
    // In "the same values", 17:05:09 comes without a zone, so the old +0200 is kept and the result
    // is "170509+0200" again; KeepOwn without a fallback adds no time behind the digital date.
    // Both dates already name the requested day, so nothing is left to write.
    const struct {
        const char* name;
        Bytes block;
        MetadataDates dates;
    } cases[] = {
        {"no IPTC record", Block({Resource(0x03ED, Bytes(16, 0))}), All(Day())},
        {"no resource at all", Block({}), All(Day())},
        {"a record without dates", TypicalBlock(Iim({kVersion, kByline, kCaption}), true), All(At(1, 2, 3))},
        {"times without their dates", TypicalBlock(Iim({kVersion, TimeCreated("030405+0200"), DigitalTime("030405")}),
                                                   false), All(At(1, 2, 3))},
        {"dates of another record", TypicalBlock(Iim({kVersion, {1, 55, "20040102"}, {3, 62, "20040102"}}), false),
         All(Day())},
        {"nothing written", TypicalBlock(withDates, true), MetadataDates{}},
        {"only DateTime written", TypicalBlock(withDates, true), MetadataDates{Day(), std::nullopt, std::nullopt}},
        {"the same values", TypicalBlock(Iim({DateCreated("20070315"), TimeCreated("170509+0200"),
                                              DigitalDate("20070315")}), true),
         MetadataDates{std::nullopt, At(17, 5, 9), KeepOwn()}},
        {"the same time in the zone given",
         TypicalBlock(Iim({DateCreated("20070315"), TimeCreated("170509-0530")}), true),
         MetadataDates{std::nullopt, InZone(At(17, 5, 9), -330), std::nullopt}},
        {"a stand-in time where the date already stands alone", TypicalBlock(Iim({DateCreated("20070315")}), true),
         MetadataDates{std::nullopt, StandingIn(InZone(At(12, 0, 0), 60)), std::nullopt}},
    };
    for (const auto& c : cases) {
        const IptcRewrite r = RewriteIptcDates(c.block, c.dates);
        EXPECT_EQ(r.outcome, MetadataRewrite::Unchanged) << c.name;
        // An empty payload goes with Unchanged, so a caller has to look at the outcome and keep
        // its own block rather than store what comes back.
        EXPECT_TRUE(r.payload.empty()) << c.name;
    }
}

// 1C, record, number, 80 04, 4 bytes length, the value: the extended form of a length.
Bytes Extended(std::uint8_t record, std::uint8_t number, const std::string& value) {
    // The set top bit marks the extended form and the 4 is the number of length bytes that follow.
    // The upper two of those are fixed at zero, so values up to 65535 bytes fit. The header takes
    // 9 bytes where the usual form takes 5.
    Bytes out = {0x1C, record, number, 0x80, 0x04, 0, 0, static_cast<std::uint8_t>(value.size() >> 8),
                 static_cast<std::uint8_t>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// Puts together records that Iim alone cannot express: extended lengths, zero bytes behind the
// datasets, or damage at a chosen place.
Bytes Joined(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(AnIptcBlock, keepsEveryOtherResourceAndDatasetByteForByte) {
    // Names of every parity, odd sizes, the IPTC record between others and longer
    // than 255 bytes, datasets in the extended length form, zero bytes behind the
    // last dataset, and a last resource that lacks its pad byte.
    const std::string longCaption(300, 'c');

    // The input and the expected block both come from this lambda, so they differ in the record,
    // its size and its digest and in nothing else. The names "a", "IPTC", "" and "abc" cover a
    // name field with and without a pad byte.
    const auto block = [&](const Bytes& record) {
        return Block({Resource(0x03ED, Bytes(16, 1), "a"), Resource(0x0404, record, "IPTC"),
                      Resource(0x0425, Digest(record), ""), Resource(0x0BB7, Bytes{'x', 'y', 'z'}, "Clip"),
                      Resource(0x0421, Bytes{0, 0, 0, 1, 1}, "abc", false)});
    };
    // This record is 377 bytes long. The date and the time each lose 4 bytes of header when they
    // change to the usual form, so the new one has 369. Both lengths are odd and above 255, so the
    // size needs its second byte and the data its pad byte before and after.
    const Bytes before = block(Joined({Iim({kCharset, kVersion}), Extended(2, 120, longCaption),
                                       Extended(2, 55, "20040102"), Extended(2, 60, "030405+0200"), Iim({kByline}),
                                       Bytes(3, 0)}));
    const IptcRewrite r = RewriteIptcDates(before, All(At(17, 5, 9)));
    ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
    // The date and its time take the usual form of a length; nothing else moves.
    const Bytes record = Joined({Iim({kCharset, kVersion}), Extended(2, 120, longCaption),
                                 Iim({DateCreated("20070315"), TimeCreated("170509+0200")}), Iim({kByline}),
                                 Bytes(3, 0)});
    EXPECT_EQ(r.payload, block(record));

    testing::TempDir dir;
    testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.payload),
                               {{"IPTC:DateCreated", "2007:03:15"},
                                {"IPTC:TimeCreated", "17:05:09+02:00"},
                                {"Composite:DateTimeCreated", "2007:03:15 17:05:09+02:00"},
                                {"File:CurrentIPTCDigest", Hex(Digest(record))},
                                {"Photoshop:IPTCDigest", Hex(Digest(record))}});
}

// Damage anywhere in the block must stop the rewrite, even behind the dates, because a block that
// cannot be followed to its end cannot be put together again with certainty. A second IPTC record
// or a second digest counts as damage too, as does a digest that is not 16 bytes long.
TEST(AnIptcBlock, thatIsDamagedIsUnreadable) {
    const Bytes record = Iim({kVersion, DateCreated("20040102"), TimeCreated("030405+0200")});
    const Bytes valid = TypicalBlock(record, true);
    // Overwrites bytes of the intact block in place, at an offset from its start. The length stays
    // the same, so a case fails for the bytes it names and not for a missing end.
    const auto changed = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes b = valid;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // Leaves the digest out, so that the damage inside the record is the one thing wrong with the
    // block.
    const auto withRecord = [](const Bytes& iim) { return TypicalBlock(iim, false); };
    // 14 bytes of identifier, then 12 of header and 16 of data: the first "8BIM" is at 14, the
    // second at 42.
    const std::size_t first = 14, second = first + 12 + 16;  // the resources' "8BIM"
    // In a resource without a name the size is at offsets 8 to 11. second + 8 therefore replaces
    // the whole size of the IPTC resource with 4096, far past the end, and first + 11 turns the
    // low byte of 16 into 18, so the next resource is looked for at byte 44 instead of 42.
    const std::pair<const char*, Bytes> cases[] = {
        {"another identifier", changed(0, {'p'})},
        {"the identifier cut short", Bytes(valid.begin(), valid.begin() + 10)},
        {"a resource without 8BIM", changed(second, {'8', 'B', 'I', 'X'})},
        {"a resource header cut short", Bytes(valid.begin(), valid.begin() + second + 9)},
        {"a name running past the end", Block({Joined({Bytes{'8', 'B', 'I', 'M', 4, 4, 200}, Bytes(20, 'n')})})},
        {"a size running past the end", changed(second + 8, {0, 0, 0x10, 0})},
        {"a size two long, so the next resource is out of step", changed(first + 11, {18})},
        {"bytes behind the last resource", Joined({valid, Bytes{'8', 'B'}})},
        {"a dataset running past its resource", withRecord(Joined({record, Bytes{0x1C, 2, 80, 0, 9, 'x'}}))},
        {"a dataset header cut short", withRecord(Joined({record, Bytes{0x1C, 2, 80, 0}}))},
        {"a stray byte between datasets",
         withRecord(Joined({Iim({kVersion}), Bytes{0x1D}, Iim({DateCreated("20040102")})}))},
        {"a stray byte behind the zeros", withRecord(Joined({record, Bytes{0, 0, 7}}))},
        {"an extended length of no bytes", withRecord(Joined({record, Bytes{0x1C, 2, 120, 0x80, 0}}))},
        {"an extended length past the end",
         withRecord(Joined({record, Bytes{0x1C, 2, 120, 0x80, 2, 0xFF, 0xFF, 'x'}}))},
        {"an extended length of many bytes past the end",
         withRecord(Joined({record, Bytes{0x1C, 2, 120, 0x80, 9, 0, 0, 0, 0, 0, 0, 0, 0, 1}}))},
        {"a digest of 15 bytes", Block({Resource(0x0404, record), Resource(0x0425, Bytes(15, 0))})},
        {"two IPTC records", Block({Resource(0x0404, record), Resource(0x0404, record)})},
        {"two digests",
         Block({Resource(0x0404, record), Resource(0x0425, Digest(record)), Resource(0x0425, Digest(record))})},
    };
    // The counterpart to the cases: the same block without damage is rewritten, so their failures
    // come from the damage.
    EXPECT_EQ(RewriteIptcDates(valid, All(Day())).outcome, MetadataRewrite::Rewritten);
    // Pins the two offsets to the start of a resource. Were TypicalBlock to change its first
    // resource, the cases would otherwise damage other bytes than their names say and might still
    // pass.
    ASSERT_EQ(valid[first], '8');
    ASSERT_EQ(valid[second], '8');
    for (const auto& [name, block] : cases) {
        const IptcRewrite r = RewriteIptcDates(block, All(Day()));
        EXPECT_EQ(r.outcome, MetadataRewrite::Unreadable) << name;
        EXPECT_TRUE(r.payload.empty()) << name;
        // Reading the date is as strict as rewriting it: no day comes back even where a whole
        // DateCreated stands in front of the damage.
        EXPECT_EQ(IptcDateCreated(block), std::nullopt) << name;
    }
}

TEST(AnIptcBlock, thatOutgrowsOneSegmentComesBackWhole) {
    // A filler resource at the end, without a pad byte, brings the block to `size`
    // bytes; two added times make it 32 bytes longer. 65533 bytes of payload is all
    // a segment holds; a larger block is spread over several segments, as Photoshop
    // stores one, so the rewrite no longer refuses it as NoRoom (as it did while the
    // block had to fit one segment): it hands back the whole block, which the caller
    // spreads, and it reads blocks already larger than a segment.
    const Bytes record = Iim({kVersion, DateCreated("20040102"), DigitalDate("20030102")});
    const auto filled = [&](std::size_t size) {
        // The block with an empty filler is 72 bytes long, pad byte of the 33-byte record
        // included. The filler gets the rest, and since it has no pad byte itself, odd sizes are
        // met exactly too.
        const std::size_t small = Block({Resource(0x0404, record), Resource(0x0FA0, {})}).size();
        return Block({Resource(0x0404, record), Resource(0x0FA0, Bytes(size - small, 'f'), "", false)});
    };
    // 65500 + 32 stays one byte below the limit of a segment and 65501 + 32 meets it. In the loop
    // below, 65502 passes it by one byte, and 200000 is beyond it before anything is added.
    EXPECT_EQ(RewriteIptcDates(filled(65500), All(At(12, 0, 0))).payload.size(), 65532u);
    EXPECT_EQ(RewriteIptcDates(filled(65501), All(At(12, 0, 0))).payload.size(), 65533u);
    for (const std::size_t size : {std::size_t{65502}, std::size_t{200000}}) {
        const IptcRewrite r = RewriteIptcDates(filled(size), All(At(12, 0, 0)));
        EXPECT_EQ(r.outcome, MetadataRewrite::Rewritten) << size;
        EXPECT_EQ(r.payload.size(), size + 32);
        const Bytes newRecord = Iim({kVersion, DateCreated("20070315"), TimeCreated("120000+0000"),
                                     DigitalDate("20070315"), DigitalTime("120000+0000")});
        const std::size_t small = Block({Resource(0x0404, newRecord), Resource(0x0FA0, {})}).size();
        // The filler must come through whole: its length is size - 72 in the input and size + 32 -
        // 104 here, the same number. The missing pad byte at the end must not be added either.
        EXPECT_EQ(r.payload, Block({Resource(0x0404, newRecord),
                                    Resource(0x0FA0, Bytes(size + 32 - small, 'f'), "", false)}));
    }
}

TEST(AnIptcBlock, listsTheDatesItHoldsWithTheirDays) {
    using Fields = std::vector<std::pair<std::string, std::optional<MetadataDay>>>;
    const auto block = [](const std::vector<Dataset>& datasets) { return TypicalBlock(Iim(datasets), true); };
    // A date that names no day is still listed, with an empty day, and repeated dates keep their
    // places. Damage is different: the list is then empty, even if a readable date stands ahead of
    // it. 2004 is a leap year, so "20040229" is a day and "20050229" is not.
    const struct {
        const char* name;
        Bytes block;
        Fields fields;
    } cases[] = {
        {"both dates, in the record's order",
         block({kVersion, DigitalDate("20030102"), DigitalTime("030405+0200"), DateCreated("20040229"),
                TimeCreated("030405")}),
         {{"DigitalCreationDate", MetadataDay{2003, 1, 2}}, {"DateCreated", MetadataDay{2004, 2, 29}}}},
        {"dates that name no day",
         block({DateCreated("20050229"), DigitalDate("2004"), DateCreated("20040100"), DigitalDate("2004-1-2")}),
         {{"DateCreated", std::nullopt},
          {"DigitalCreationDate", std::nullopt},
          {"DateCreated", std::nullopt},
          {"DigitalCreationDate", std::nullopt}}},
        {"in the extended form", TypicalBlock(Extended(2, 62, "20040102"), false),
         {{"DigitalCreationDate", MetadataDay{2004, 1, 2}}}},
        {"times and other datasets are no dates", block({kCharset, kVersion, TimeCreated("030405"), kByline}), {}},
        {"another record's 55 and 62", block({{1, 55, "20040102"}, {3, 62, "20040102"}}), {}},
        {"no IPTC record", Block({Resource(0x03ED, Bytes(16, 0))}), {}},
        {"a damaged record", TypicalBlock(Joined({Iim({DateCreated("20040102")}), Bytes{0x1C, 2, 80, 0, 9}}), false),
         {}},
        {"a damaged block", [&] {
             Bytes b = block({DateCreated("20040102")});
             // Takes the pad byte and two bytes of data, so the last resource's size runs past the
             // end although the IPTC record in front of it is whole.
             b.resize(b.size() - 3);  // into the last resource's data
             return b;
         }(), {}},
    };
    for (const auto& c : cases) {
        Fields fields;
        for (const MetadataDateField& f : IptcDateFields(c.block)) fields.emplace_back(f.name, f.day);
        EXPECT_EQ(fields, c.fields) << c.name;
    }
}

TEST(AnIptcDateCreated, isTheDayDateCreatedNames) {
    const auto block = [](const std::vector<Dataset>& datasets) { return TypicalBlock(Iim(datasets), true); };
    // Eight characters are not enough: "2004-1-2" has eight as well but is not all digits. The
    // digits must also name a day of the calendar, and no other date stands in when DateCreated
    // has none, not even a valid digital one.
    const struct {
        const char* name;
        Bytes block;
        std::optional<MetadataDay> day;
    } cases[] = {
        {"a date", block({kVersion, DateCreated("20040102"), TimeCreated("030405+0200")}), MetadataDay{2004, 1, 2}},
        {"a leap day", block({DateCreated("20040229")}), MetadataDay{2004, 2, 29}},
        {"the date, not the digital one", block({DigitalDate("20030102"), DateCreated("20040102")}),
         MetadataDay{2004, 1, 2}},
        {"in the extended form", TypicalBlock(Extended(2, 55, "20040102"), false), MetadataDay{2004, 1, 2}},
        {"no real day", block({DateCreated("20050229")}), std::nullopt},
        {"a day of zero, as for an unknown day", block({DateCreated("20040100")}), std::nullopt},
        {"no digits", block({DateCreated("2004-1-2")}), std::nullopt},
        {"too short", block({DateCreated("2004")}), std::nullopt},
        {"only the digital date", block({DigitalDate("20030102")}), std::nullopt},
        {"another record's 55", block({{1, 55, "20040102"}}), std::nullopt},
        {"no IPTC record", Block({Resource(0x03ED, Bytes(16, 0))}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IptcDateCreated(c.block), c.day) << c.name;
}

TEST(AnIptcTimeCreated, isTheTimeThatGoesWithDateCreated) {
    const auto block = [](const std::vector<Dataset>& datasets) { return TypicalBlock(Iim(datasets), true); };
    // The time comes back as written, without its zone and without conversion: "100000+0200" is
    // 10:00:00, not 08:00:00. It counts only together with a DateCreated that names a real day,
    // and hour 25 is refused although it consists of digits.
    const struct {
        const char* name;
        Bytes block;
        std::optional<MetadataClock> clock;
    } cases[] = {
        {"with its zone", block({kVersion, DateCreated("20040102"), TimeCreated("100000+0200")}),
         MetadataClock{10, 0, 0}},
        {"without a zone", block({DateCreated("20040102"), TimeCreated("235958")}), MetadataClock{23, 59, 58}},
        {"not the digital one",
         block({DigitalDate("20030102"), DigitalTime("115140+0000"), DateCreated("20040102"),
                TimeCreated("030405+0000")}),
         MetadataClock{3, 4, 5}},
        {"a date without its time", block({DateCreated("20040102"), DigitalTime("115140+0000")}), std::nullopt},
        {"a time without a day", block({DateCreated("20050229"), TimeCreated("100000+0000")}), std::nullopt},
        {"no clock time", block({DateCreated("20040102"), TimeCreated("250000+0000")}), std::nullopt},
        {"no digits", block({DateCreated("20040102"), TimeCreated("10:00:00")}), std::nullopt},
        {"too short", block({DateCreated("20040102"), TimeCreated("1000")}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IptcTimeCreated(c.block), c.clock) << c.name;
}

TEST(AnIptcBlock, cutShortOrDamagedAnywhereIsUnreadableOrRewrittenWhole) {
    // Whatever comes back as rewritten must read again, with nothing left to change.
    const MetadataDates dates = MetadataDates{Day(), KeepOwn(std::array{12, 0, 0}), At(17, 5, 9)};
    // Rewriting the result once more with the same request has to find nothing to do. That shows
    // that the payload can be parsed to its end and that its dates and times already hold what was
    // asked. The outcome of the first run goes back to be counted.
    const auto check = [&](const Bytes& block) {
        const IptcRewrite r = RewriteIptcDates(block, dates);
        if (r.outcome == MetadataRewrite::Rewritten) {
            EXPECT_EQ(RewriteIptcDates(r.payload, dates).outcome, MetadataRewrite::Unchanged)
                << ::testing::PrintToString(block);
        }
        return r.outcome;
    };
    // The identifier ends at byte 14 and the first resource at 42. The record is 73 bytes long, so
    // its resource ends at 127, or 128 with the pad byte, and the digest's resource ends the block
    // at 156.
    const Bytes whole = Block({Resource(0x03ED, Bytes(16, 1), "a"),
                               Resource(0x0404, Joined({Iim({kCharset, kVersion, DateCreated("20040102"),
                                                             TimeCreated("030405+0200"), DigitalDate("20030102")}),
                                                        Extended(2, 120, "caption")})),
                               Resource(0x0425, Bytes(16, 0))});
    std::map<MetadataRewrite, int> outcomes;
    // The bound is inclusive, so the uncut block is tried as well: 157 lengths in all, from 0 to
    // 156.
    for (std::size_t n = 0; n <= whole.size(); ++n) ++outcomes[check(Bytes(whole.begin(), whole.begin() + n))];
    // The whole block, and the block cut right behind the record or in front of its
    // pad byte, hold whole resources and the record; cut anywhere else, it is damaged.
    EXPECT_EQ(outcomes[MetadataRewrite::Rewritten], 3);
    // Cut behind the identifier or the first resource, it holds no record.
    EXPECT_EQ(outcomes[MetadataRewrite::Unchanged], 2);

    std::map<MetadataRewrite, int> damagedOutcomes;
    // The fixed seed makes the generator repeat its numbers from run to run. How a distribution
    // maps them to a range is up to the standard library, so the counts can differ between
    // platforms and the limits below are kept loose.
    std::mt19937 random(20070315);
    for (int i = 0; i < 3000; ++i) {
        Bytes damaged = whole;
        for (int k = std::uniform_int_distribution<int>(1, 3)(random); k > 0; --k) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(random);
            // The new value can equal the old one, and two picks can hit the same byte, so some
            // copies are damaged less than the count suggests or not at all. The distribution runs
            // over int because the standard does not allow it for 8-bit types.
            damaged[at] = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        ++damagedOutcomes[check(damaged)];
    }
    // Lower limits that keep the loop meaningful: without enough rewritten blocks the second run
    // inside check would hardly be exercised, and without enough unreadable ones the changes would
    // not be reaching the structure.
    EXPECT_GT(damagedOutcomes[MetadataRewrite::Rewritten], 100);
    EXPECT_GT(damagedOutcomes[MetadataRewrite::Unreadable], 100);
}

}  // namespace
}  // namespace veltrin
