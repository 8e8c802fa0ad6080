// A stamp's new day in the XMP and IPTC copies of the dates, through the engine as a
// drop and the command line use it, with exiftool as the judge: the counterparts of
// the selected fields carry the day, every other tag stays, no warning is new.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "exif/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "exif/md5.h"
#include "exif/metadata_oracle.h"
#include "support/temp_dir.h"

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

Bytes Stamped(const Bytes& photo, const Options& options, const StampDate& date = kDropDay,
              std::vector<int>* notes = nullptr) {
    JpegExifFile image(photo, options);
    image.UpdateDates(date);
    if (notes) *notes = image.notes;
    return *image.data;
}

struct CopyCase {
    const char* name;
    std::function<void(Options&)> options;
    StampDate date;
    std::map<std::string, std::string> changed;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

const std::map<std::string, std::string> kDefaults = {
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
    Options options;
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
    {"BlankTimeGivesTheDateAlone", [](Options&) {}, kDropDay, kDefaults},
    {"DigitizedOnlyWhenSelected", [](Options& o) { o.update_datetime_digitized = true; }, kDropDay,
     With(kDefaults, {{"ExifIFD:CreateDate", "2007:03:15   :  :"},
                      {"XMP-xmp:CreateDate", "2007:03:15"},
                      {"XMP-exif:DateTimeDigitized", "2007:03:15"},
                      {"IPTC:DigitalCreationDate", "2007:03:15"}})},
    {"NoonAsWritten", [](Options& o) { o.noon_for_unknown_time = true; }, kDropDay,
     With(kDefaults, {{"IFD0:ModifyDate", "2007:03:15 12:00:00"},
                      {"ExifIFD:DateTimeOriginal", "2007:03:15 12:00:00"},
                      {"XMP-xmp:ModifyDate", "2007:03:15 12:00:00"},
                      {"XMP-tiff:DateTime", "2007:03:15 12:00:00"},
                      {"XMP-exif:DateTimeOriginal", "2007:03:15 12:00:00"},
                      {"XMP-photoshop:DateCreated", "2007:03:15 12:00:00"},
                      {"IPTC:TimeCreated", "12:00:00+02:00"}})},
    {"KeepingTheTimeOfDayKeepsEachCopysTimeAndZone", [](Options& o) { o.retain_time = true; }, kDropDay,
     {{"IFD0:ModifyDate", "2007:03:15 08:09:10"},
      {"ExifIFD:DateTimeOriginal", "2007:03:15 03:04:05"},
      {"XMP-xmp:ModifyDate", "2007:03:15 03:04:05+02:00"},
      {"XMP-tiff:DateTime", "2007:03:15 03:04:05+02:00"},
      {"XMP-exif:DateTimeOriginal", "2007:03:15 03:04:05+02:00"},
      {"XMP-photoshop:DateCreated", "2007:03:15 03:04:05+02:00"},
      {"IPTC:DateCreated", "2007:03:15"}}},
    {"SwitchedOffOnlyExifChanges", [](Options& o) { o.update_xmp_iptc = false; }, kDropDay,
     {{"IFD0:ModifyDate", "2007:03:15   :  :"}, {"ExifIFD:DateTimeOriginal", "2007:03:15   :  :"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ACopyOfTheDates, ::testing::ValuesIn(kCopyCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ACopyOfTheDates, switchedOffLeavesTheXmpAndIptcSegmentsByteForByte) {
    const Bytes before = PhotoWithCopies();
    Options off;
    off.update_xmp_iptc = false;
    const Bytes after = Stamped(before, off);
    ASSERT_EQ(after.size(), before.size());
    // Only bytes of the Exif segment (the first one, from byte 2) differ.
    const std::size_t exifEnd = 4 + (std::size_t{before[4]} << 8 | before[5]);
    for (std::size_t i = exifEnd; i < before.size(); ++i) ASSERT_EQ(after[i], before[i]) << i;
}

TEST(ACopyOfTheDates, thatCannotBeReadIsLeftAsItWasWithANoteAndThePhotoIsDatedAllTheSame) {
    const Bytes before = PhotoWithCopies("exif:DateTimeOriginal='2004-01-02' <broken");
    std::vector<int> notes;
    const Bytes after = Stamped(before, Options{}, kDropDay, &notes);
    EXPECT_EQ(notes, std::vector<int>{kMsgXmpUnreadable});
    testing::TempDir dir;
    testing::ExpectOnlyChanges(dir, before, after,
                               {{"IFD0:ModifyDate", "2007:03:15   :  :"},
                                {"ExifIFD:DateTimeOriginal", "2007:03:15   :  :"},
                                {"IPTC:DateCreated", "2007:03:15"},
                                {"IPTC:TimeCreated", "(missing)"}},
                               kDerived, kBlankTimeWarnings);
}

}  // namespace
}  // namespace veltrin
