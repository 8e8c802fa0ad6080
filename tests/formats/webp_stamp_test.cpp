// WebP files stamped through the real pipeline (backup and all), from samples made by
// cwebp and webpmux (tests/formats/make_png_webp_samples.sh), judged by exiftool,
// exiv2, webpinfo and dwebp's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "formats/webp/webp_format.h"
#include "support/temp_dir.h"
#include "tests/formats/container_oracles.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Pixels;

const std::string kStamped = "2007:03:15 12:34:56";
const std::string kStampedZoned = "2007:03:15 12:34:56+01:00";

struct WebpCase {
    const char* sample;
    std::map<std::string, std::string> expected;  // exiftool's reading afterwards
    bool alpha, xmp;                               // the VP8X flags afterwards, beside EXIF's
};

void PrintTo(const WebpCase& c, std::ostream* os) { *os << c.sample; }

class WebpStamp : public ::testing::TestWithParam<WebpCase> {};

TEST_P(WebpStamp, writesEveryDateKeepsThePixelsAndReadsBackEverywhere) {
    const WebpCase& c = GetParam();
    testing::TempDir dir;
    const fs::path photo = dir / "photo.webp";
    fs::copy_file(testing::FormatSample(c.sample), photo);
    const std::vector<std::uint8_t> original = testing::ReadBytes(photo);
    const testing::DateReading before = testing::ReadDates(photo);
    const std::optional<std::string> pixels = Pixels(photo);

    testing::JournaledStamp batch(dir);
    const StampResult result = batch.Stamp(photo);
    ASSERT_TRUE(result.updated) << result.failure->Text();
    EXPECT_FALSE(result.fileTimeOnly);
    EXPECT_EQ(testing::ReadBytes(fs::path(photo.native() + ".1")), original) << "the backup";
    testing::ExpectDates(before, testing::ReadDates(photo), c.expected, testing::kZoneTags);

    // The RIFF size counts every byte behind it; VP8X leads, EXIF follows the picture.
    const std::vector<std::uint8_t> stamped = testing::ReadBytes(photo);
    const WebpMetadata metadata = WebpMetadata::Of(stamped);
    EXPECT_EQ(metadata.riff.riffEnd, stamped.size());
    ASSERT_TRUE(metadata.vp8x && metadata.exif);
    EXPECT_GT(*metadata.exif, metadata.lastPicture);
    if (metadata.xmp) {
        EXPECT_LT(*metadata.exif, *metadata.xmp);
    }

    // The thumbnail maker finds the new Exif block; undo gives the file back.
    const std::optional<std::vector<std::uint8_t>> exif = WebpFormat().ExifData(stamped);
    ASSERT_TRUE(exif);
    EXPECT_TRUE(exif->size() > 8 && ((*exif)[0] == 'I' || (*exif)[0] == 'M'));
    const std::filesystem::path stampedCopy = dir / ("stamped" + photo.extension().string());
    fs::copy_file(photo, stampedCopy);
    EXPECT_EQ(batch.journal.RestoreLastBatch().restored, std::vector<fs::path>{photo});
    EXPECT_EQ(testing::ReadBytes(photo), original) << "undone";
    fs::rename(stampedCopy, photo);

    if (!pixels) {
        if (testing::OraclesRequired()) FAIL() << "dwebp is not installed";
        GTEST_SKIP() << "dwebp is not installed";
    }
    EXPECT_EQ(Pixels(photo), pixels) << "the picture changed";
    EXPECT_EQ(testing::Exiv2Value(photo, "Exif.Photo.DateTimeOriginal"), kStamped);
    VELTRIN_TOOL_OR_SKIP(info, (std::vector<std::string>{"webpinfo", photo.string()}));
    EXPECT_EQ(info->status, 0) << info->out;
    EXPECT_NE(info->out.find("No error detected."), std::string::npos) << info->out;
    for (const std::string& line : {std::string("Alpha: ") + (c.alpha ? "1" : "0"), std::string("EXIF: 1"),
                                    std::string("XMP: ") + (c.xmp ? "1" : "0"), std::string("Canvas size 24 x 16")}) {
        EXPECT_NE(info->out.find("  " + line + "\n"), std::string::npos) << line << " in\n" << info->out;
    }
}

// A new EXIF chunk has the fields a new Exif segment gets: DateTime and DateTimeOriginal.
const std::map<std::string, std::string> kNewExifDates = {{"IFD0:ModifyDate", kStamped},
                                                          {"ExifIFD:DateTimeOriginal", kStamped}};

INSTANTIATE_TEST_SUITE_P(
    Samples, WebpStamp,
    ::testing::Values(
        // Simple files: each gains a VP8X chunk with its picture's canvas, alpha where
        // the lossless picture says it has some.
        WebpCase{"webp-lossy.webp", kNewExifDates, false, false},
        WebpCase{"webp-lossless.webp", kNewExifDates, false, false},
        WebpCase{"webp-lossless-alpha.webp", kNewExifDates, true, false},
        // Extended already (ALPH in front of VP8): its VP8X gains the EXIF flag alone.
        WebpCase{"webp-alpha.webp", kNewExifDates, true, false},
        // Big-endian EXIF and the XMP copies, rewritten where they stand.
        WebpCase{"webp-exif-xmp.webp",
                 {{"IFD0:ModifyDate", kStamped},
                  {"ExifIFD:DateTimeOriginal", kStamped},
                  {"ExifIFD:CreateDate", kStamped},
                  {"XMP-exif:DateTimeOriginal", kStampedZoned},
                  {"XMP-xmp:CreateDate", kStampedZoned},
                  {"XMP-xmp:ModifyDate", kStampedZoned}},
                 false,
                 true}),
    testing::SampleTestName<WebpCase>);

std::vector<std::uint8_t> WithU32(std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::size_t ChunkAt(const std::vector<std::uint8_t>& webp, const std::string& fourcc) {
    const auto found = std::search(webp.begin() + 12, webp.end(), fourcc.begin(), fourcc.end());
    EXPECT_NE(found, webp.end()) << fourcc;
    return static_cast<std::size_t>(found - webp.begin());
}

TEST(WebpRefusal, damagedFilesAreRefusedAndStayAsTheyWere) {
    testing::TempDir dir;
    const std::vector<std::uint8_t> full = testing::ReadBytes(testing::FormatSample("webp-exif-xmp.webp"));
    const std::vector<std::uint8_t> lossy = testing::ReadBytes(testing::FormatSample("webp-lossy.webp"));
    const std::size_t exif = ChunkAt(full, "EXIF"), vp8 = ChunkAt(lossy, "VP8 ");
    std::vector<std::uint8_t> notTiff = full;
    notTiff[exif + 8] = 'X';
    std::vector<std::uint8_t> noStartCode = lossy;
    noStartCode[vp8 + 8 + 3] = 0;
    std::vector<std::uint8_t> noPicture = lossy;
    std::copy_n("JUNK", 4, noPicture.begin() + static_cast<std::ptrdiff_t>(vp8));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"riff-beyond-the-file.webp", WithU32(full, 4, static_cast<std::uint32_t>(full.size()))},
        {"chunk-beyond-the-riff.webp", WithU32(full, exif + 4, static_cast<std::uint32_t>(full.size()))},
        {"exif-not-tiff.webp", notTiff},
        // A simple file must gain VP8X, whose canvas comes from the picture's header.
        {"vp8-without-start-code.webp", noStartCode},
        {"no-picture.webp", noPicture},
        {"cut-short.webp", std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(exif + 20))},
    };
    for (const Case& c : cases) testing::ExpectRefused(dir, c.name, c.bytes);
}

}  // namespace
}  // namespace veltrin
