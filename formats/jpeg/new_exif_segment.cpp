#include "formats/jpeg/new_exif_segment.h"

#include <algorithm>
#include <string_view>

#include "exif/byte_reader.h"
#include "exif/exif_layout.h"
#include "formats/jpeg/jpeg_segments.h"

namespace veltrin {

namespace {

constexpr std::uint32_t kTypeRational = 5;

// The segment, offsets on the left counting from its first byte; TIFF offsets inside
// count from the "II" at 10. Each directory in tag order. n is 7, or 9 with a zone.
//
//     0  FF E1, length                           APP1
//     4  "Exif" 00 00
//    10  "II" 2A 00, IFD0 at 8                   little-endian TIFF header
//    18  IFD0: 6 entries                         XResolution, YResolution, ResolutionUnit,
//                                                DateTime, YCbCrPositioning, Exif IFD pointer
//    92  next directory: none
//    96  XResolution value (RATIONAL)            TIFF 86
//   104  YResolution value (RATIONAL)            TIFF 94
//   112  DateTime value (20 bytes)               TIFF 102
//   132  Exif IFD: n entries                     TIFF 122: ExifVersion, DateTimeOriginal,
//                                                [OffsetTime, OffsetTimeOriginal,]
//                                                ComponentsConfiguration, FlashpixVersion,
//                                                ColorSpace, PixelXDimension, PixelYDimension
//   134 + 12n  next directory: none
//   138 + 12n  DateTimeOriginal value (20 bytes)
//   158 + 12n  [OffsetTime value (7 bytes, 1 pad byte), OffsetTimeOriginal value (likewise)]
//   end: 242 without a zone, 282 with one
constexpr std::size_t kTiff = 10;
constexpr std::uint32_t kIfd0 = 8;
constexpr std::uint32_t kXResolution = 86;
constexpr std::uint32_t kYResolution = 94;
constexpr std::uint32_t kDateTime = 102;
constexpr std::uint32_t kExifIfd = 122;
constexpr std::uint32_t kZoneSize = 7;
constexpr std::uint32_t kZoneSlot = 8;

bool IsFrameHeader(std::uint8_t code) {
    // SOF0 to SOF15; C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding) are no frames.
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool Starts(const ByteReader& in, std::uint64_t at, std::string_view text) {
    if (!in.fits(at, text.size())) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (in.u8(at + i) != static_cast<std::uint8_t>(text[i])) return false;
    }
    return true;
}

}  // namespace

PictureFacts ReadPictureFacts(std::span<const std::uint8_t> jpeg) {
    PictureFacts facts;
    const ByteReader in(jpeg, /*bigEndian=*/true);
    SegmentWalk walk(jpeg, 2);
    bool jfifSeen = false;
    while (walk.FindMarker() == SegmentWalk::Step::Marker) {
        const std::size_t code = walk.CodeAt();
        const std::uint8_t kind = walk.Code();
        const std::uint64_t payload = code + 3;
        if (kind == 0xE0 && !jfifSeen && Starts(in, payload, std::string_view("JFIF\0", 5)) && in.fits(payload, 12)) {
            // "JFIF" 00, 2 bytes version, 1 byte units (0 aspect ratio only, 1 per inch,
            // 2 per centimetre), 2 bytes X density, 2 bytes Y density
            jfifSeen = true;
            const std::uint8_t units = in.u8(payload + 7);
            const std::uint32_t x = in.u16(payload + 8), y = in.u16(payload + 10);
            if ((units == 1 || units == 2) && x > 0 && y > 0) {
                facts.resolutionUnit = units == 1 ? 2 : 3;
                facts.xResolution = x;
                facts.yResolution = y;
            }
        } else if (kind == 0xE2 && Starts(in, payload, std::string_view("ICC_PROFILE\0", 12))) {
            facts.iccProfile = true;
        } else if (IsFrameHeader(kind) && in.fits(payload, 5)) {
            // 1 byte sample precision, 2 bytes lines (height), 2 bytes samples per line (width)
            facts.height = in.u16(payload + 1);
            facts.width = in.u16(payload + 3);
        }
        if (walk.SkipSegment() != SegmentWalk::Step::Marker) break;
    }
    return facts;
}

std::vector<std::uint8_t> NewExifSegment(const std::array<char, 20>& date, const std::optional<std::string>& zone,
                                         const PictureFacts& facts) {
    const std::uint32_t exifEntries = zone ? 9 : 7;
    const std::uint32_t dateTimeOriginal = kExifIfd + 2 + 12 * exifEntries + 4;
    const std::uint32_t offsetTime = dateTimeOriginal + 20;
    const std::size_t size = kTiff + offsetTime + (zone ? 2 * kZoneSlot : 0);
    std::vector<std::uint8_t> segment(size, 0);
    ByteWriter marker(segment, /*bigEndian=*/true);
    marker.u16(0, 0xFFE1);
    marker.u16(2, static_cast<std::uint32_t>(size - 2));
    marker.bytes(4, kExifIdentifier);

    ByteWriter out(std::span<std::uint8_t>(segment).subspan(kTiff), /*bigEndian=*/false);
    const std::array<std::uint8_t, 2> order = {'I', 'I'};
    out.bytes(0, order);
    out.u16(2, 42);
    out.u32(4, kIfd0);
    const std::span<const std::uint8_t> dateBytes(reinterpret_cast<const std::uint8_t*>(date.data()), date.size());

    out.u16(kIfd0, 6);
    std::size_t e = kIfd0 + 2;
    PutEntry(out, e, 0x011A, kTypeRational, 1, kXResolution);
    PutEntry(out, e += 12, 0x011B, kTypeRational, 1, kYResolution);
    PutEntry(out, e += 12, 0x0128, kTypeShort, 1, facts.resolutionUnit);
    PutEntry(out, e += 12, 0x0132, kTypeAscii, 20, kDateTime);
    PutEntry(out, e += 12, 0x0213, kTypeShort, 1, 1);  // YCbCrPositioning: centred
    PutEntry(out, e += 12, 0x8769, kTypeLong, 1, kExifIfd);
    out.u32(e + 12, 0);
    out.u32(kXResolution, facts.xResolution);
    out.u32(kXResolution + 4, 1);
    out.u32(kYResolution, facts.yResolution);
    out.u32(kYResolution + 4, 1);
    out.bytes(kDateTime, dateBytes);

    out.u16(kExifIfd, exifEntries);
    e = kExifIfd + 2;
    PutEntry(out, e, kExifVersionTag, kTypeUndefined, 4, 0);
    out.bytes(e + 8, kExifVersion);
    PutEntry(out, e += 12, 0x9003, kTypeAscii, 20, dateTimeOriginal);
    if (zone) {
        std::array<std::uint8_t, kZoneSize> zoneBytes{};
        std::copy_n(zone->begin(), std::min<std::size_t>(zone->size(), kZoneSize - 1), zoneBytes.begin());
        PutEntry(out, e += 12, 0x9010, kTypeAscii, kZoneSize, offsetTime);
        PutEntry(out, e += 12, 0x9011, kTypeAscii, kZoneSize, offsetTime + kZoneSlot);
        out.bytes(offsetTime, zoneBytes);
        out.bytes(offsetTime + kZoneSlot, zoneBytes);
    }
    PutEntry(out, e += 12, 0x9101, kTypeUndefined, 4, 0);  // ComponentsConfiguration: Y Cb Cr
    const std::array<std::uint8_t, 4> components = {1, 2, 3, 0};
    out.bytes(e + 8, components);
    PutEntry(out, e += 12, 0xA000, kTypeUndefined, 4, 0);  // FlashpixVersion "0100"
    const std::array<std::uint8_t, 4> flashpix = {'0', '1', '0', '0'};
    out.bytes(e + 8, flashpix);
    // ColorSpace: sRGB, or uncalibrated where an embedded profile says otherwise.
    PutEntry(out, e += 12, 0xA001, kTypeShort, 1, facts.iccProfile ? 0xFFFF : 1);
    PutEntry(out, e += 12, 0xA002, kTypeLong, 1, facts.width);
    PutEntry(out, e += 12, 0xA003, kTypeLong, 1, facts.height);
    out.u32(e + 12, 0);
    out.bytes(dateTimeOriginal, dateBytes);
    return segment;
}

}  // namespace veltrin
