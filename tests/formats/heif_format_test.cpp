// The HEIF format's own judgement: which files are its own by their first bytes,
// what the thumbnail maker gets of them, and the files it refuses, left byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/format_registry.h"
#include "formats/heif/heif_format.h"
#include "support/stamp_one.h"
#include "support/format_samples.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Sample(const std::string& name) { return testing::ReadBytes(testing::FormatSample(name)); }

Bytes Ftyp(std::uint32_t size, const std::string& brands) {
    std::string text{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                     static_cast<char>(size)};
    text += "ftyp" + brands;
    return {text.begin(), text.end()};
}

// Stamped as a file through the pipeline, with DateTimeOriginal to be inserted: the
// file is refused for `error` and stays byte for byte.
void ExpectRefusedByteForByte(const Bytes& bytes, SaveError error, const char* name) {
    StampOptions options;
    options.backup = false;
    options.insert_datetime_original = true;
    testing::TempDir dir;
    const fs::path photo = dir / "photo.heic";
    testing::WriteBytes(photo, bytes);
    const StampResult result = testing::StampOne(photo, StampDate{2007, 3, 15}, options);
    EXPECT_FALSE(result.updated) << name;
    ASSERT_TRUE(result.failure) << name;
    EXPECT_EQ(result.failure->code, error) << name;
    EXPECT_EQ(testing::ReadBytes(photo), bytes) << name;
}

TEST(HeifFormat, OwnsFilesOfPictureBrandsAndLeavesVideosToTheirs) {
    struct Case {
        const char* name;
        Bytes first;
        bool heif;
    };
    const Case cases[] = {
        {"HEIC from a phone", Ftyp(24, std::string("heic\0\0\0\0mif1heic", 16)), true},
        {"major brand mif1", Ftyp(16, std::string("mif1\0\0\0\0", 8)), true},
        {"AVIF", Ftyp(28, std::string("avif\0\0\0\0avifmif1miaf", 20)), true},
        {"AVIF sequence", Ftyp(20, std::string("avis\0\0\0\0avis", 12)), true},
        {"unknown major, a picture brand compatible", Ftyp(24, std::string("abcd\0\0\0\0zzzzheix", 16)), true},
        {"MP4 naming a picture brand", Ftyp(24, std::string("mp42\0\0\0\0isommif1", 16)), false},
        {"MP4", Ftyp(24, std::string("isom\0\0\0\2isomiso2", 16)), false},
        {"QuickTime", Ftyp(20, std::string("qt  \0\0\0\0qt  ", 12)), false},
        {"3GP naming a picture brand", Ftyp(24, std::string("3gp4\0\0\0\0heic3gp4", 16)), false},
        {"picture brand behind the end of ftyp", Ftyp(16, std::string("abcd\0\0\0\0heic", 12)), false},
        {"ftyp too small for its brands", Ftyp(12, std::string("heic\0\0\0\0", 8)), false},
        {"cut short", Ftyp(24, "hei"), false},
        {"no ftyp", Bytes{0, 0, 0, 16, 'm', 'o', 'o', 'v', 'h', 'e', 'i', 'c'}, false},
        {"JPEG", Bytes{0xFF, 0xD8, 0xFF, 0xE1}, false},
    };
    for (const Case& c : cases) {
        const PhotoFormat* format = FormatOf(c.first);
        EXPECT_EQ(format != nullptr && format->Name() == "HEIF", c.heif) << c.name;
    }
    for (const char* name : {"a.heic", "b.HEIF", "c.hif", "d.avif"}) EXPECT_TRUE(NamedLikeAPhoto(name)) << name;
}

TEST(HeifFormat, GivesTheThumbnailMakerTheExifDataAndItsDecoder) {
    const HeifFormat format;
    EXPECT_EQ(format.DecoderName(), "heif");
    for (const char* name : {"heic-exif.heic", "heic-exif-xmp.heic", "heic-exif-idat.heic",
                             "heic-exif-extents.heic", "avif-exif-xmp.avif"}) {
        const auto tiff = format.ExifData(Sample(name));
        ASSERT_TRUE(tiff) << name;
        ASSERT_GE(tiff->size(), 8u) << name;
        const bool motorola = std::memcmp(tiff->data(), "MM\0*", 4) == 0;
        const bool intel = std::memcmp(tiff->data(), "II*\0", 4) == 0;
        EXPECT_TRUE(motorola || intel) << name << ": starts at the byte order mark";
    }
    EXPECT_FALSE(format.ExifData(Sample("heic-none.heic")));
    Bytes cut = Sample("heic-exif.heic");
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(format.ExifData(cut)) << "a damaged file has none";
}

// Where a 4-character box or field type first stands in the file.
std::size_t Find(const Bytes& bytes, const std::string& text) {
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(at, bytes.end()) << text;
    return static_cast<std::size_t>(at - bytes.begin());
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

// heic-exif-xmp.heic, as exiftool wrote it: iloc version 0, fields of 4 bytes, items
// 1 (the picture), 2 (Exif), 3 (XMP), each of one extent:
//   "iloc" | version, flags | sizes 44 40 | count | id, ref, base, 1, offset, length | ...
constexpr std::size_t kEntries = 4 + 4 + 2 + 2;  // behind "iloc"
constexpr std::size_t kEntry = 2 + 2 + 4 + 2 + 4 + 4;
std::size_t ExifEntry(const Bytes& file) { return Find(file, "iloc") + kEntries + kEntry; }

TEST(HeifFormat, RefusesDamagedFilesAndLeavesThemAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        SaveError error;
    };
    const auto exifAt = [](const Bytes& f) {
        const std::size_t entry = ExifEntry(f);
        return static_cast<std::size_t>(Get32(f, entry + 4) + Get32(f, entry + 10));
    };
    const Case cases[] = {
        {"cut short inside its mdat", [](Bytes& f) { f.resize(f.size() - 100); }, SaveError::InvalidExif},
        {"no meta box", [](Bytes& f) { std::memcpy(&f[Find(f, "meta")], "meat", 4); }, SaveError::InvalidExif},
        {"no iloc box", [](Bytes& f) { std::memcpy(&f[Find(f, "iloc")], "ilox", 4); }, SaveError::InvalidExif},
        {"iloc of an unknown version", [](Bytes& f) { f[Find(f, "iloc") + 4] = 3; }, SaveError::InvalidExif},
        {"iloc with offsets of 3 bytes", [](Bytes& f) { f[Find(f, "iloc") + 8] = 0x34; }, SaveError::InvalidExif},
        {"iloc entries cut short", [](Bytes& f) { f[Find(f, "iloc") + 11] = 200; }, SaveError::InvalidExif},
        {"Exif item longer than the file",
         [](Bytes& f) { Put32(f, ExifEntry(f) + 14, static_cast<std::uint32_t>(f.size())); }, SaveError::InvalidExif},
        {"Exif item starting past the end",
         [](Bytes& f) { Put32(f, ExifEntry(f) + 10, static_cast<std::uint32_t>(f.size() + 10)); },
         SaveError::InvalidExif},
        {"Exif item in another file", [](Bytes& f) { f[ExifEntry(f) + 3] = 1; }, SaveError::InvalidExif},
        {"TIFF offset past the Exif item", [&](Bytes& f) { Put32(f, exifAt(f), 0x7FFF); }, SaveError::InvalidExif},
        {"no TIFF data in the Exif item", [&](Bytes& f) { f[exifAt(f) + 10] = 'X'; }, SaveError::InvalidExif},
        {"damaged Exif directory", [&](Bytes& f) { Put32(f, exifAt(f) + 14, 0xFFFFFF); }, SaveError::InvalidExif},
    };
    for (const Case& c : cases) {
        Bytes bytes = Sample("heic-exif-xmp.heic");
        c.damage(bytes);
        ExpectRefusedByteForByte(bytes, c.error, c.name);
    }
}

// A file without an Exif item gets one, so its meta box grows and every offset behind
// it follows; an offset that cannot follow refuses the file whole.
TEST(HeifFormat, RefusesToGrowWhereOffsetsCannotFollow) {
    // heic-none.heic as libheif wrote it: iloc version 1, fields of 4 bytes, item 1 (a
    // tile) in mdat, item 2 (the grid) in idat:
    //   "iloc" | version, flags | sizes 44 40 | count | id, method, ref, base, 1, offset, length | ...
    const auto tileBase = [](const Bytes& f) { return Find(f, "iloc") + 4 + 4 + 2 + 2 + 2 + 2 + 2; };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
    };
    const Case cases[] = {
        {"a 32-bit offset that would pass 4 GB", [&](Bytes& f) { Put32(f, tileBase(f), 0xFFFFFFF0u); }},
        {"a movie's chunk offsets beside the items", [](Bytes& f) {
             const Bytes moov{0, 0, 0, 8, 'm', 'o', 'o', 'v'};
             f.insert(f.end(), moov.begin(), moov.end());
         }},
        {"an item addressed inside the meta box", [&](Bytes& f) {
             Put32(f, tileBase(f), static_cast<std::uint32_t>(Find(f, "meta")));
         }},
    };
    const Bytes sample = Sample("heic-none.heic");
    ASSERT_EQ(Get32(sample, tileBase(sample)), Find(sample, "mdat") + 4) << "the tile lies in mdat";
    for (const Case& c : cases) {
        Bytes bytes = sample;
        c.change(bytes);
        ExpectRefusedByteForByte(bytes, SaveError::OffsetsOverflow, c.name);
    }
}

}  // namespace
}  // namespace veltrin
