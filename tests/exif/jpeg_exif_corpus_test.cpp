// Real camera files, read back by exiftool after the engine stamped copies of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>

#include "formats/jpeg/jpeg_exif_file.h"
#include "support/stamp_one.h"
#include "exif/jpeg_fixture.h"
#include "support/blank_time_options.h"
#include "support/exiftool.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadTags;
using testing::Tag;
using testing::ValueOf;

constexpr StampDate kDropDay{2007, 10, 23};
constexpr const char* kNewDate = "2007:10:23   :  :";  // as exiftool prints it, trailing blanks dropped
constexpr const char* kNewDateAtNoon = "2007:10:23 12:00:00";
constexpr std::size_t kNewSegmentSize = 242;
// With a time of day the new segment also holds OffsetTime and OffsetTimeOriginal.
constexpr std::size_t kNewSegmentWithZoneSize = 282;
// Berlin's zone, which on 23 October 2007 was still on summer time.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kZoneOnTheDropDay = "+02:00";

// What stamping a camera file does.
enum class Outcome {
    InPlace,       // its date fields are written where they are
    NewSegment,    // it has no Exif segment and gets one
    FileTimeOnly,  // it has none of the selected fields: only its file time is set
};

struct CorpusFile {
    const char* name;
    Outcome withBlankTime;     // DateTime and DateTimeOriginal selected, nothing inserted
    Outcome dateTimeOnly;      // DateTime alone selected
};

void PrintTo(const CorpusFile& f, std::ostream* os) { *os << f.name; }

// Every camera file of the repository, with what it must come to.
const CorpusFile kCorpus[] = {
    {"canon-ixus.jpg", Outcome::InPlace, Outcome::InPlace},
    {"fujifilm-dx10.jpg", Outcome::InPlace, Outcome::InPlace},
    {"fujifilm-finepix40i.jpg", Outcome::InPlace, Outcome::InPlace},
    {"fujifilm-mx1700.jpg", Outcome::InPlace, Outcome::InPlace},
    {"gps-DSCN0010.jpg", Outcome::InPlace, Outcome::InPlace},
    {"invalid-image01088.jpg", Outcome::NewSegment, Outcome::NewSegment},  // JFIF and XMP, no Exif
    {"invalid-image01137.jpg", Outcome::NewSegment, Outcome::NewSegment},  // JFIF and XMP, no Exif
    {"kodak-dc210.jpg", Outcome::InPlace, Outcome::FileTimeOnly},          // DateTimeOriginal only
    {"kodak-dc240.jpg", Outcome::InPlace, Outcome::FileTimeOnly},          // no DateTime
    {"nikon-e950.jpg", Outcome::InPlace, Outcome::InPlace},                // JFIF before its Exif
    {"olympus-c960.jpg", Outcome::InPlace, Outcome::InPlace},
    {"olympus-d320l.jpg", Outcome::NewSegment, Outcome::NewSegment},       // JFIF and JFXX, no Exif
    {"ricoh-rdc5300.jpg", Outcome::InPlace, Outcome::FileTimeOnly},        // no DateTime
    {"sanyo-vpcg250.jpg", Outcome::InPlace, Outcome::InPlace},
    {"sanyo-vpcsx550.jpg", Outcome::InPlace, Outcome::InPlace},
    {"sony-cybershot.jpg", Outcome::InPlace, Outcome::InPlace},
    {"sony-d700.jpg", Outcome::InPlace, Outcome::InPlace},
    {"sony-powershota5.jpg", Outcome::NewSegment, Outcome::NewSegment},    // JFIF, CIFF and JFXX, no Exif
};

// The bytes from the first start-of-scan marker to the end.
Bytes ScanOf(const Bytes& jpeg) {
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        while (pos < jpeg.size() && jpeg[pos] == 0xFF) ++pos;
        if (pos >= jpeg.size() || jpeg[pos] == 0xDA) break;
        pos += 1 + testing::Get16(jpeg, pos + 1, true);
    }
    return pos < jpeg.size() ? Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(pos - 1), jpeg.end()) : Bytes{};
}

// A copy of the JPEG without any APPn segment.
Bytes WithoutMetadata(const Bytes& jpeg) {
    Bytes out = {0xFF, 0xD8};
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        const std::size_t end = pos + 2 + testing::Get16(jpeg, pos + 2, true);
        if (jpeg[pos + 1] < 0xE0 || jpeg[pos + 1] > 0xEF) {
            out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
        }
        pos = end;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.end());
    return out;
}

// Every tag but the file system's view, the values exiftool derives and those
// `skip` names, as sorted lines. Warnings are tags too.
std::vector<std::string> Comparable(const std::vector<Tag>& tags, const std::function<bool(const Tag&)>& skip) {
    std::vector<std::string> lines;
    for (const Tag& t : tags) {
        if (t.group == "System" || t.group == "File" || t.group == "Composite" || t.name == "ExifToolVersion") continue;
        if (skip(t)) continue;
        lines.push_back(t.Line());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The tags a new segment brings besides the dates.
bool IsNewSegmentTag(const Tag& t) {
    static const std::set<std::string> kExifIfd = {"ExifVersion",    "ComponentsConfiguration", "FlashpixVersion",
                                                  "ColorSpace",     "ExifImageWidth",          "ExifImageHeight"};
    static const std::set<std::string> kIfd0 = {"XResolution", "YResolution", "ResolutionUnit", "YCbCrPositioning"};
    return (t.group == "ExifIFD" && kExifIfd.contains(t.name)) || (t.group == "IFD0" && kIfd0.contains(t.name));
}

// Through the stamping service the window and the command line use.
StampResult Stamp(const fs::path& photo, const StampOptions& options) { return testing::StampOne(photo, kDropDay, options); }

class ACorpusFile : public ::testing::TestWithParam<CorpusFile> {
protected:
    testing::TempDir dir;
    fs::path Original() const { return testing::CorpusDir() / GetParam().name; }
    fs::path Copy() {
        const fs::path copy = dir / GetParam().name;
        fs::copy_file(Original(), copy);
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
        return copy;
    }

    // Stamps the photo and holds it against what exiftool read before: the
    // selected dates are new, every other tag and the compressed image are as
    // they were, and no warning is new.
    void CheckStamped(const fs::path& photo, const StampOptions& options, Outcome expected) {
        // A time of day is written (noon for the unknown one) and, with it, its zone.
        const bool timeWritten = options.noon_for_unknown_time;
        const std::string newDate = timeWritten ? kNewDateAtNoon : kNewDate;
        const testing::ScopedTimeZone berlin(kBerlin);
        const Bytes before = testing::ReadBytes(photo);
        // exiftool's checks of the standard are tags too: a new warning is a change.
        const std::vector<std::string> validated = {"-validate", "-warning", "-all"};
        const std::vector<Tag> tagsBefore = ReadTags(photo, validated);
        const StampResult result = Stamp(photo, options);
        ASSERT_TRUE(result.updated) << result.failure->Text();
        EXPECT_EQ(result.fileTimeOnly, expected == Outcome::FileTimeOnly);
        const Bytes after = testing::ReadBytes(photo);
        EXPECT_FALSE(ScanOf(after).empty());
        EXPECT_EQ(ScanOf(after), ScanOf(before));
        const bool newSegment = expected == Outcome::NewSegment;
        if (newSegment) {
            EXPECT_EQ(after.size(), before.size() + (timeWritten ? kNewSegmentWithZoneSize : kNewSegmentSize));
        } else if (expected == Outcome::FileTimeOnly) {
            EXPECT_EQ(after, before);
        } else if (!options.insert_datetime_original && !timeWritten) {
            EXPECT_EQ(after.size(), before.size());
        }

        // A new segment holds both dates, whatever is selected.
        const bool dateTime = newSegment || options.update_datetime;
        const bool original = newSegment || options.update_datetime_original;
        const bool digitized = !newSegment && options.update_datetime_digitized;
        const std::vector<Tag> tagsAfter = ReadTags(photo, validated);
        const bool hadDateTime = ValueOf(tagsBefore, "IFD0", "ModifyDate").has_value();
        const bool hasOriginal = newSegment || (original && (options.insert_datetime_original ||
                                                             ValueOf(tagsBefore, "ExifIFD", "DateTimeOriginal")));
        const bool hadDigitized = ValueOf(tagsBefore, "ExifIFD", "CreateDate").has_value();
        if (dateTime && (newSegment || hadDateTime)) {
            EXPECT_EQ(ValueOf(tagsAfter, "IFD0", "ModifyDate"), newDate);
        }
        if (hasOriginal) {
            EXPECT_EQ(ValueOf(tagsAfter, "ExifIFD", "DateTimeOriginal"), newDate);
        }
        if (digitized && hadDigitized) {
            EXPECT_EQ(ValueOf(tagsAfter, "ExifIFD", "CreateDate"), newDate);
        }
        // Each field given a time holds its zone.
        const std::pair<const char*, bool> zones[] = {{"OffsetTime", dateTime && (newSegment || hadDateTime)},
                                                      {"OffsetTimeOriginal", hasOriginal},
                                                      {"OffsetTimeDigitized", digitized && hadDigitized}};
        for (const auto& [name, given] : zones) {
            const auto zone = ValueOf(tagsAfter, "ExifIFD", name);
            if (timeWritten && given) {
                EXPECT_EQ(zone, kZoneOnTheDropDay) << name;
            } else {
                EXPECT_EQ(zone, ValueOf(tagsBefore, "ExifIFD", name)) << name;
            }
        }
        // The XMP and IPTC copies follow the fields selected, where the file has them.
        const auto isCopy = [&](const Tag& t) {
            return ((options.update_datetime && ((t.group == "XMP-xmp" && t.name == "ModifyDate") ||
                                                 (t.group == "XMP-tiff" && t.name == "DateTime"))) ||
                    (options.update_datetime_original &&
                     ((t.group == "XMP-exif" && t.name == "DateTimeOriginal") ||
                      (t.group == "XMP-photoshop" && t.name == "DateCreated") ||
                      (t.group == "IPTC" && (t.name == "DateCreated" || t.name == "TimeCreated")))) ||
                    (options.update_datetime_digitized &&
                     ((t.group == "XMP-xmp" && t.name == "CreateDate") ||
                      (t.group == "XMP-exif" && t.name == "DateTimeDigitized") ||
                      (t.group == "IPTC" && (t.name == "DigitalCreationDate" || t.name == "DigitalCreationTime")))) ||
                    (t.group == "Photoshop" && t.name == "IPTCDigest"));
        };
        for (const Tag& t : tagsAfter) {
            if (isCopy(t) && t.name.find("Date") != std::string::npos && t.name != "IPTCDigest") {
                EXPECT_EQ(t.value.substr(0, 10), "2007:10:23") << t.Line();
            }
        }
        const auto written = [&](const Tag& t) {
            return (dateTime && t.group == "IFD0" && t.name == "ModifyDate") ||
                   (original && t.group == "ExifIFD" && t.name == "DateTimeOriginal") ||
                   (digitized && t.group == "ExifIFD" && t.name == "CreateDate") ||
                   (t.group == "ExifIFD" && t.name.starts_with("OffsetTime")) ||
                   // The zones came with version 2.31 of the standard, which a file that
                   // gains them declares.
                   (timeWritten && t.group == "ExifIFD" && t.name == "ExifVersion") || isCopy(t);
        };
        // A date written with a blank time, as Exif allows it, is one exiftool warns of.
        const auto blankTimeWarning = [&](const Tag& t) {
            return !timeWritten && t.group == "ExifTool" &&
                   (t.name == "Validate" ||
                    (t.name == "Warning" && t.value.starts_with("[minor] Invalid date/time format for EXIF:")));
        };
        EXPECT_EQ(Comparable(tagsAfter,
                             [&](const Tag& t) {
                                 return written(t) || blankTimeWarning(t) || (newSegment && IsNewSegmentTag(t));
                             }),
                  Comparable(tagsBefore, [&](const Tag& t) { return written(t) || blankTimeWarning(t); }));
    }
};

TEST_P(ACorpusFile, isStampedAsPinnedAndKeepsEveryOtherTag) {
    CheckStamped(Copy(), testing::BlankTimeOptions(), GetParam().withBlankTime);
}

TEST_P(ACorpusFile, isStampedWithTheDefaultsAtNoonInItsZoneInEveryFieldItHasOrLacksDateTimeOriginal) {
    // Every file with Exif gets DateTimeOriginal, inserted where it had none.
    CheckStamped(Copy(), StampOptions{},
                 GetParam().withBlankTime == Outcome::NewSegment ? Outcome::NewSegment : Outcome::InPlace);
}

TEST_P(ACorpusFile, isStampedAsPinnedWithDateTimeAloneSelected) {
    StampOptions options = testing::BlankTimeOptions();
    options.update_datetime_original = false;
    CheckStamped(Copy(), options, GetParam().dateTimeOnly);
}

TEST_P(ACorpusFile, keepsEveryOtherTagAndMakerNoteWhenDateTimeOriginalIsInserted) {
    // exiftool itself makes the variant without DateTimeOriginal.
    const fs::path photo = dir / "stripped.jpg";
    testing::ExifTool({"-q", "-q", "-DateTimeOriginal=", "-o", photo.string(), Original().string()});
    ASSERT_TRUE(fs::exists(photo));
    ASSERT_FALSE(ValueOf(ReadTags(photo), "ExifIFD", "DateTimeOriginal"));
    const std::string thumbnail = testing::ExifTool({"-b", "-ThumbnailImage", photo.string()});
    const std::string preview = testing::ExifTool({"-b", "-PreviewImage", photo.string()});

    StampOptions options = testing::BlankTimeOptions();
    options.insert_datetime_original = true;
    CheckStamped(photo, options, GetParam().withBlankTime);
    EXPECT_EQ(testing::ExifTool({"-b", "-ThumbnailImage", photo.string()}), thumbnail);
    EXPECT_EQ(testing::ExifTool({"-b", "-PreviewImage", photo.string()}), preview);
}

// A JFIF APP0 segment of 150 dots per inch, as a scanner writes it.
Bytes ScannerJfif() { return testing::Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 150, 0, 150, 0, 0}); }

TEST_P(ACorpusFile, givesItsPictureAsAScanAWellFormedSegmentAndKeepsTheJfifResolution) {
    const Bytes bare = WithoutMetadata(testing::ReadBytes(Original()));
    Bytes jfif = {0xFF, 0xD8};
    const Bytes app0 = ScannerJfif();
    jfif.insert(jfif.end(), app0.begin(), app0.end());
    jfif.insert(jfif.end(), bare.begin() + 2, bare.end());
    for (const auto& [name, bytes] : {std::pair{"bare.jpg", bare}, std::pair{"jfif.jpg", jfif}}) {
        for (const bool noon : {false, true}) {
            SCOPED_TRACE(std::string(name) + (noon ? " at noon" : ""));
            const fs::path photo = dir / name;
            testing::WriteBytes(photo, bytes);
            StampOptions options = testing::BlankTimeOptions();
            options.noon_for_unknown_time = noon;
            const StampResult result = Stamp(photo, options);
            ASSERT_TRUE(result.updated && !result.fileTimeOnly) << (result.failure ? result.failure->Text() : "file time only");
            const Bytes after = testing::ReadBytes(photo);
            EXPECT_EQ(after.size(), bytes.size() + (noon ? kNewSegmentWithZoneSize : kNewSegmentSize));
            EXPECT_EQ(ScanOf(after), ScanOf(bytes));

            const std::vector<Tag> tags = ReadTags(photo, {"-validate", "-warning", "-all"});
            const std::string date = noon ? "2007:10:23 12:00:00" : kNewDate;
            EXPECT_EQ(ValueOf(tags, "IFD0", "ModifyDate"), date);
            EXPECT_EQ(ValueOf(tags, "ExifIFD", "DateTimeOriginal"), date);
            EXPECT_EQ(ValueOf(tags, "ExifIFD", "ExifVersion"), "0232");
            if (name == std::string("jfif.jpg")) {
                EXPECT_EQ(ValueOf(tags, "JFIF", "XResolution"), "150");
                EXPECT_EQ(ValueOf(tags, "JFIF", "ResolutionUnit"), "inches");
            }
            // No warning but the blank time's format and the required tags whose
            // values nobody can know from a picture.
            for (const Tag& t : tags) {
                if (t.group != "ExifTool" || t.name != "Warning") continue;
                const bool blankTime = !noon && t.value.starts_with("[minor] Invalid date/time format for EXIF:");
                const bool unknowable = t.value.starts_with("Missing required JPEG ");
                EXPECT_TRUE(blankTime || unknowable) << t.value;
            }
            EXPECT_FALSE(ValueOf(tags, "ExifTool", "Error"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ACorpusFile, ::testing::ValuesIn(kCorpus), [](const auto& test) {
    std::string name = fs::path(test.param.name).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

TEST(TheCorpus, hasAPinnedOutcomeForEveryCameraFile) {
    std::vector<std::string> inFolder, pinned;
    for (const auto& e : fs::directory_iterator(testing::CorpusDir())) {
        if (e.path().extension() == ".jpg") inFolder.push_back(e.path().filename().string());
    }
    for (const CorpusFile& f : kCorpus) pinned.push_back(f.name);
    std::sort(inFolder.begin(), inFolder.end());
    std::sort(pinned.begin(), pinned.end());
    EXPECT_EQ(inFolder, pinned) << testing::CorpusDir();
}

}  // namespace
}  // namespace veltrin
