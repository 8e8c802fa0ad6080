// Small JPEG files built byte by byte, with Exif directories laid out as a test needs them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrin::testing {

using Bytes = std::vector<std::uint8_t>;

// One directory entry. Its value is stored inline when it has 4 bytes or fewer,
// else behind the directory; pointer and offset entries get their value at layout.
struct Field {
    Field(std::uint16_t t, std::uint16_t ty, std::uint32_t n, Bytes v) : tag(t), type(ty), count(n), value(std::move(v)) {}

    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    Bytes value;                          // already in the file's byte order
    int pointsToDirectory = -1;           // LONG value: TIFF offset of directory n
    int pointsToBlob = -1;                // LONG value: TIFF offset of blob n
    std::optional<std::uint32_t> offset;  // out-of-line value stored at this offset instead

    static Field Ascii(std::uint16_t tag, const std::string& text, std::optional<std::uint32_t> count = {});
    static Field Long(std::uint16_t tag, std::uint32_t value, bool bigEndian);
    static Field Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den, bool bigEndian);
    static Field Pointer(std::uint16_t tag, int directory);
    static Field BlobOffset(std::uint16_t tag, int blob);
    static Field Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value = {});
};

struct Directory {
    Directory() = default;
    Directory(std::vector<Field> f, int n = -1) : fields(std::move(f)), next(n) {}

    std::vector<Field> fields;
    int next = -1;                          // directory the link points to; -1: link 0
    std::optional<std::uint32_t> rawLink;   // link value given as is
    bool cutAtLink = false;                 // the TIFF data ends where the link begins
};

// TIFF data: header, the directories in order each followed by its values, then the blobs.
struct Tiff {
    bool bigEndian = false;
    std::uint32_t ifd0Offset = 8;
    std::vector<Directory> directories;
    std::vector<Bytes> blobs;
    std::uint32_t extraLength = 0;          // added to the APP1 length field as is (to claim more data)

    Bytes Build() const;
};

// FF <code> <length> <payload>
Bytes Segment(std::uint8_t code, const Bytes& payload);
Bytes ExifSegment(const Tiff& tiff);
Bytes JfifSegment();
Bytes XmpSegment();
// An XMP segment whose one rdf:Description holds the properties given as its
// attributes ("exif:DateTimeOriginal='2003-04-05'"), with the exif, xmp, tiff and
// photoshop prefixes bound, and 200 bytes of padding.
Bytes XmpSegmentWith(const std::string& properties);
// An APP13 "Photoshop 3.0" segment with one IPTC resource (0x0404) holding the
// datasets of record 2 given by number, in order, and the digest of them (resource
// 0x0425, 16 bytes) when one is given.
Bytes IptcSegment(const std::vector<std::pair<std::uint8_t, std::string>>& record2,
                  const std::optional<std::array<std::uint8_t, 16>>& digest = std::nullopt);
// The datasets of record 2 as IptcSegment lays them out, for a digest of them.
Bytes IptcRecord(const std::vector<std::pair<std::uint8_t, std::string>>& record2);

// SOI, the segments, a short scan (FF DA ... FF D9).
Bytes Jpeg(const std::vector<Bytes>& segments);
// The bytes from the first start-of-scan marker on.
Bytes ScanData();

// A Tiff with IFD0 {DateTime, Exif pointer} and an Exif IFD {DateTimeOriginal, DateTimeDigitized}.
Tiff TypicalTiff(bool bigEndian, const std::string& dateTime = "2005:06:07 08:09:10");

std::uint32_t Get16(const Bytes& b, std::size_t pos, bool bigEndian);
std::uint32_t Get32(const Bytes& b, std::size_t pos, bool bigEndian);
std::string Text(const Bytes& b, std::size_t pos, std::size_t n);

}  // namespace veltrin::testing
