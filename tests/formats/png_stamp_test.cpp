// PNG files stamped through the real pipeline (backup and all), from samples made by
// the tools in tests/formats/make_png_webp_samples.sh, judged by exiftool, exiv2,
// pngcheck and the decoded pixels; damaged ones refused byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/format_registry.h"
#include "formats/png/png_chunks.h"
#include "formats/png/png_format.h"
#include "support/temp_dir.h"
#include "tests/formats/container_oracles.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Pixels;

const std::string kStamped = "2007:03:15 12:34:56";
const std::string kStampedZoned = "2007:03:15 12:34:56+01:00";

// What the Exif block says after the stamp, wherever the file keeps it.
std::map<std::string, std::string> ExifDates(const std::string& suffix = "") {
    return {{"IFD0:ModifyDate" + suffix, kStamped},
            {"ExifIFD:DateTimeOriginal" + suffix, kStamped},
            {"ExifIFD:CreateDate" + suffix, kStamped}};
}

// A block the stamp makes has the fields a new Exif segment gets: DateTime and DateTimeOriginal.
const std::map<std::string, std::string> kNewExifDates = {{"IFD0:ModifyDate", kStamped},
                                                          {"ExifIFD:DateTimeOriginal", kStamped}};

std::map<std::string, std::string> With(std::map<std::string, std::string> base,
                                        const std::map<std::string, std::string>& more) {
    base.insert(more.begin(), more.end());
    return base;
}

struct PngCase {
    const char* sample;
    std::map<std::string, std::string> expected;  // exiftool's reading afterwards
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.sample; }

class PngStamp : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngStamp, writesEveryDateKeepsThePixelsAndReadsBackEverywhere) {
    const PngCase& c = GetParam();
    testing::TempDir dir;
    const fs::path photo = dir / "photo.png";
    fs::copy_file(testing::FormatSample(c.sample), photo);
    const std::vector<std::uint8_t> original = testing::ReadBytes(photo);
    const testing::DateReading before = testing::ReadDates(photo);
    const std::optional<std::string> pixels = Pixels(photo);

    testing::JournaledStamp batch(dir);
    const StampResult result = batch.Stamp(photo);
    ASSERT_TRUE(result.updated) << result.failure->Text();
    EXPECT_FALSE(result.fileTimeOnly);
    EXPECT_EQ(testing::ReadBytes(fs::path(photo.native() + ".1")), original) << "the backup";

    testing::ExpectDates(before, testing::ReadDates(photo), c.expected,
                         testing::kZoneTags);
    // The chunks still follow one another with right CRCs, eXIf in front of IDAT.
    const std::vector<std::uint8_t> stamped = testing::ReadBytes(photo);
    const PngMetadata metadata = PngMetadata::Of(stamped);
    for (const PngChunk& chunk : metadata.chunks) {
        EXPECT_TRUE(CrcHolds(stamped, chunk)) << std::string(chunk.type.data(), 4);
    }
    ASSERT_TRUE(metadata.exif || metadata.rawExif);
    if (metadata.exif) {
        EXPECT_LT(*metadata.exif, metadata.firstImageData);
    }

    // The thumbnail maker finds the new Exif block; undo gives the file back.
    const std::optional<std::vector<std::uint8_t>> exif = PngFormat().ExifData(stamped);
    ASSERT_TRUE(exif);
    EXPECT_TRUE(exif->size() > 8 && ((*exif)[0] == 'I' || (*exif)[0] == 'M'));
    const std::filesystem::path stampedCopy = dir / ("stamped" + photo.extension().string());
    fs::copy_file(photo, stampedCopy);
    EXPECT_EQ(batch.journal.RestoreLastBatch().restored, std::vector<fs::path>{photo});
    EXPECT_EQ(testing::ReadBytes(photo), original) << "undone";
    fs::rename(stampedCopy, photo);

    if (!pixels) {
        if (testing::OraclesRequired()) FAIL() << "convert is not installed";
        GTEST_SKIP() << "convert (ImageMagick) is not installed";
    }
    EXPECT_EQ(Pixels(photo), pixels) << "the picture changed";
    EXPECT_EQ(testing::Exiv2Value(photo, "Exif.Photo.DateTimeOriginal"), kStamped);
    VELTRIN_TOOL_OR_SKIP(check, (std::vector<std::string>{"pngcheck", "-q", photo.string()}));
    EXPECT_EQ(check->status, 0) << check->out << check->err;
}

const std::map<std::string, std::string> kXmpDates = {{"XMP-exif:DateTimeOriginal", kStampedZoned},
                                                      {"XMP-xmp:ModifyDate", kStampedZoned}};

INSTANTIATE_TEST_SUITE_P(
    Samples, PngStamp,
    ::testing::Values(
        // Big-endian eXIf, its XMP copies and PNG's own Creation Time follow.
        PngCase{"png-exif-xmp.png",
                With(ExifDates(), {{"XMP-exif:DateTimeOriginal", kStampedZoned},
                                   {"XMP-xmp:CreateDate", kStampedZoned},
                                   {"XMP-xmp:ModifyDate", kStampedZoned},
                                   {"PNG:CreationTime", kStampedZoned}})},
        // The raw profile alone, little-endian behind "Exif" 00 00, beside a raw IPTC profile.
        PngCase{"png-raw-profiles.png",
                With(ExifDates(), {{"IPTC:DateCreated", "2007:03:15"},
                                   {"IPTC:TimeCreated", "12:34:56+01:00"},
                                   {"Composite:DateTimeCreated", kStampedZoned}})},
        // eXIf and the raw profile both: kept in step.
        PngCase{"png-exif-and-raw.png", With(ExifDates(), ExifDates("#2"))},
        // XMP alone and nothing at all: an eXIf chunk is made.
        PngCase{"png-xmp.png", With(kNewExifDates, kXmpDates)},
        PngCase{"png-plain.png", kNewExifDates}),
    testing::SampleTestName<PngCase>);

// Where the chunk of that type (and, for a text chunk, keyword) starts in a PNG file,
// walked here without the reader under test.
std::size_t ChunkAt(const std::vector<std::uint8_t>& png, const std::string& type, const std::string& keyword = "") {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        const std::string found(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const std::string data(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                               png.begin() + static_cast<std::ptrdiff_t>(std::min(png.size(), at + 8 + length)));
        if (found == type && data.starts_with(keyword)) return at;
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " " << keyword;
    return 0;
}

std::size_t LengthAt(const std::vector<std::uint8_t>& png, std::size_t at) {
    return std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
}

// The file with the chunk at `at` replaced by `chunk`.
std::vector<std::uint8_t> Replaced(std::vector<std::uint8_t> png, std::size_t at, const std::vector<std::uint8_t>& chunk) {
    const auto begin = png.begin() + static_cast<std::ptrdiff_t>(at);
    png.erase(begin, begin + static_cast<std::ptrdiff_t>(12 + LengthAt(png, at)));
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return png;
}

TEST(PngRefusal, damagedChunksTheDatesLieInAreRefusedAndTheFileStaysAsItWas) {
    testing::TempDir dir;
    const std::vector<std::uint8_t> sample = testing::ReadBytes(testing::FormatSample("png-exif-xmp.png"));
    const std::vector<std::uint8_t> raw = testing::ReadBytes(testing::FormatSample("png-exif-and-raw.png"));
    const std::size_t exif = ChunkAt(sample, "eXIf"), xmp = ChunkAt(sample, "iTXt", "XML:com.adobe.xmp");
    const std::size_t creation = ChunkAt(sample, "tEXt", "Creation Time"), idat = ChunkAt(sample, "IDAT");
    const auto flipped = [&](std::vector<std::uint8_t> png, std::size_t at) {
        png[at] ^= 0x20;
        return png;
    };
    const std::vector<std::uint8_t> notTiff{'M', 'X', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
    PngText badHex;
    badHex.kind = PngText::Kind::Compressed;
    badHex.compressed = true;
    badHex.keyword = "Raw profile type exif";
    badHex.text = "\nexif\n       8\n4d4d002a0000zz08\n";
    PngText shortHex = badHex;
    shortHex.text = "\nexif\n      16\n4d4d002a00000008\n";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"crc-exif.png", flipped(sample, exif + 4 + 4 + LengthAt(sample, exif))},
        {"crc-xmp.png", flipped(sample, xmp + 8 + 40)},
        {"crc-creation-time.png", flipped(sample, creation + 8 + 16)},
        {"exif-not-tiff.png", Replaced(sample, exif, MakePngChunk("eXIf", notTiff))},
        {"raw-profile-not-hex.png", Replaced(raw, ChunkAt(raw, "zTXt"), MakePngTextChunk(badHex))},
        {"raw-profile-short.png", Replaced(raw, ChunkAt(raw, "zTXt"), MakePngTextChunk(shortHex))},
        {"cut-in-the-picture.png", std::vector<std::uint8_t>(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(idat + 20))},
        {"no-picture.png", Replaced(sample, idat, {})},
        {"no-header.png", Replaced(sample, 8, MakePngChunk("tEXt", std::vector<std::uint8_t>{'a', 0, 'b'}))},
    };
    for (const Case& c : cases) testing::ExpectRefused(dir, c.name, c.bytes);
}

TEST(PngRefusal, whatTheDatesDoNotDependOnIsKeptAsItStandsAndTheFileDated) {
    testing::TempDir dir;
    std::vector<std::uint8_t> badCrc = testing::ReadBytes(testing::FormatSample("png-exif-xmp.png"));
    const std::size_t idat = ChunkAt(badCrc, "IDAT");
    badCrc[idat + 8 + LengthAt(badCrc, idat)] ^= 0xFF;
    const std::vector<std::uint8_t> raw = testing::ReadBytes(testing::FormatSample("png-raw-profiles.png"));
    const auto iptcSaying = [&](const std::string& text) {
        PngText iptc;
        iptc.kind = PngText::Kind::Compressed;
        iptc.compressed = true;
        iptc.keyword = "Raw profile type iptc";
        iptc.text = text;
        return MakePngTextChunk(iptc);
    };
    // A bare IPTC record, without the Photoshop resource around it: 1C 02 37 ...
    const std::vector<std::uint8_t> bare = iptcSaying("\nIPTC profile\n      12\n1c0237000832303034303130\n");
    const std::vector<std::uint8_t> notHex = iptcSaying("\nIPTC profile\n       4\n3842zz4d\n");
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> kept;  // a chunk found again as it was
    } cases[] = {
        {"a wrong CRC in the picture", badCrc,
         std::vector<std::uint8_t>(badCrc.begin() + static_cast<std::ptrdiff_t>(idat),
                                   badCrc.begin() + static_cast<std::ptrdiff_t>(idat + 12 + LengthAt(badCrc, idat)))},
        {"a bare IPTC record", Replaced(raw, ChunkAt(raw, "zTXt", "Raw profile type iptc"), bare), bare},
        {"an IPTC profile that is no hexadecimal", Replaced(raw, ChunkAt(raw, "zTXt", "Raw profile type iptc"), notHex),
         notHex},
    };
    for (const auto& c : cases) {
        const fs::path photo = dir / "photo.png";
        testing::WriteBytes(photo, c.bytes);
        const StampResult result = testing::StampOne(photo, testing::DropDay(), testing::AllFields());
        ASSERT_TRUE(result.updated) << c.name << ": " << result.failure->Text();
        const std::vector<std::uint8_t> stamped = testing::ReadBytes(photo);
        EXPECT_NE(stamped, c.bytes) << c.name;
        EXPECT_NE(std::search(stamped.begin(), stamped.end(), c.kept.begin(), c.kept.end()), stamped.end()) << c.name;
        fs::remove(photo.native() + ".1");
    }
}

// A PNG without Exif or XMP whose one text chunk, Creation Time, says `text`.
std::vector<std::uint8_t> WithCreationTime(const std::string& text) {
    std::vector<std::uint8_t> png = testing::ReadBytes(testing::FormatSample("png-plain.png"));
    std::vector<std::uint8_t> data{'C', 'r', 'e', 'a', 't', 'i', 'o', 'n', ' ', 'T', 'i', 'm', 'e', 0};
    data.insert(data.end(), text.begin(), text.end());
    const std::vector<std::uint8_t> chunk = MakePngChunk("tEXt", data);
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(ChunkAt(png, "IDAT")), chunk.begin(), chunk.end());
    return png;
}

std::string CreationTimeIn(std::span<const std::uint8_t> png) {
    const PngMetadata metadata = PngMetadata::Of(png);
    if (!metadata.creationTime) return "(missing)";
    return ReadPngText(png, metadata.chunks[*metadata.creationTime]).text;
}

TEST(PngCreationTime, isReadInTheFormsWritersUseAndGivesTheDayTakenWhereNothingElseDoes) {
    const struct {
        const char* text;
        std::optional<MetadataDay> day;
    } cases[] = {
        {"Tue, 2 Jan 2007 03:04:05 +0100", MetadataDay{2007, 1, 2}},
        {"02 Dec 2006 03:04:05 GMT", MetadataDay{2006, 12, 2}},
        {"2005-06-07T03:04:05+02:00", MetadataDay{2005, 6, 7}},
        {"2004:01:02 03:04:05", MetadataDay{2004, 1, 2}},
        {"2008-02-29", MetadataDay{2008, 2, 29}},
        {"2007-02-29", std::nullopt},
        {"Fri, 02 Foo 2004 03:04:05", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        const PngFile file(WithCreationTime(c.text), StampOptions{});
        const std::vector<MetadataDateField> fields = file.DateFields();
        ASSERT_EQ(fields.size(), 1u) << c.text;
        EXPECT_EQ(fields[0].name, "PNG Creation Time") << c.text;
        EXPECT_EQ(fields[0].day, c.day) << c.text;
        EXPECT_EQ(file.DateTakenFromCopies(), c.day) << c.text;
        EXPECT_EQ(file.TimeTakenFromCopies(), std::nullopt) << c.text;
    }
}

TEST(PngCreationTime, followsDateTimeOriginalInTheFormThePngStandardRecommends) {
    StampOptions keepOwn = testing::AllFields();
    keepOwn.retain_time = true;
    StampOptions blank = testing::AllFields();
    blank.noon_for_unknown_time = false;
    StampOptions noon = blank;
    noon.noon_for_unknown_time = true;
    StampOptions notTaken = testing::AllFields();
    notTaken.update_datetime_original = false;
    StampDate west = testing::DropDay();
    west.zone = -(9 * 60 + 30);
    const StampDate unknown{2007, 3, 15, TimeChoice::Unknown, 0, 0, 0, 60};
    const StampDate fromFile{2007, 3, 15, TimeChoice::FromFile, 0, 0, 0, 60};
    const struct {
        const char* name;
        StampOptions options;
        StampDate date;
        std::string written;
    } cases[] = {
        {"exact", testing::AllFields(), testing::DropDay(), "Thu, 15 Mar 2007 12:34:56 +0100"},
        {"exact, west of UTC", testing::AllFields(), west, "Thu, 15 Mar 2007 12:34:56 -0930"},
        {"its own time kept", keepOwn, fromFile, "Thu, 15 Mar 2007 03:04:05 +0100"},
        {"blank time: the date alone", blank, unknown, "2007-03-15"},
        {"noon for an unknown time", noon, unknown, "Thu, 15 Mar 2007 12:00:00 +0100"},
        {"DateTimeOriginal not selected", notTaken, testing::DropDay(), "2004:01:02 03:04:05"},
    };
    const std::vector<std::uint8_t> png = testing::ReadBytes(testing::FormatSample("png-exif-xmp.png"));
    for (const auto& c : cases) {
        PngFile file(png, c.options);
        file.UpdateDates(c.date);
        EXPECT_EQ(CreationTimeIn(file.Head()), c.written) << c.name;
    }
}

}  // namespace
}  // namespace veltrin
