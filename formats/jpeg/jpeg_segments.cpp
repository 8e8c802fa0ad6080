#include "formats/jpeg/jpeg_segments.h"

#include <algorithm>

#include "exif/byte_reader.h"
#include "exif/exif_layout.h"

namespace veltrin {

namespace {

constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;
// The marker's own FF and up to five fill bytes.
constexpr int kMaxFfRun = 6;
// A length that is wrong leaves the walk at most one segment's length (65535 bytes)
// off the next marker; more stray bytes than that are no JPEG's segments.
constexpr std::uint64_t kMaxStrayBytes = 0xFFFF;

// Codes that follow FF in the bytes but begin no segment: a stuffed zero byte, the
// temporary marker and the restart markers of entropy-coded data. Stray bytes may
// hold them; the walk skips them with the rest.
bool BeginsNoSegment(std::uint8_t code) { return code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

}  // namespace

SegmentWalk::Step SegmentWalk::FindMarker() {
    // [stray bytes] FF [FF ...] code: a marker is a run of at most six FF and the first
    // byte behind it. Bytes in front of the run, or a run whose code begins no segment,
    // are stray and skipped, so that a segment behind a wrong length is still found.
    const ByteReader jpeg(bytes_, /*bigEndian=*/true);
    std::uint64_t pos = pos_;
    // A length one byte too long ends the segment on the next marker's FF: the byte
    // the walk stands on is that marker's code. Taken so, the segments behind it are
    // still found, where skipping to the next FF would lose that whole segment (an
    // Exif segment among them, which a stamp would then add a second time).
    if (pos > 0 && jpeg.fits(pos, 1) && jpeg.u8(pos - 1) == 0xFF && jpeg.u8(pos) != 0xFF &&
        !BeginsNoSegment(jpeg.u8(pos))) {
        codeAt_ = static_cast<std::size_t>(pos);
        return jpeg.u8(pos) == kStartOfScan ? Step::StartOfScan : Step::Marker;
    }
    for (;;) {
        if (pos - pos_ > kMaxStrayBytes) return Step::Broken;
        if (!jpeg.fits(pos, 1)) return Step::CutShort;
        if (jpeg.u8(pos) != 0xFF) {
            ++pos;
            continue;
        }
        int run = 0;
        for (; jpeg.fits(pos, 1) && jpeg.u8(pos) == 0xFF; ++pos) {
            if (++run > kMaxFfRun) return Step::Broken;
        }
        if (!jpeg.fits(pos, 1)) return Step::CutShort;
        const std::uint8_t code = jpeg.u8(pos);
        if (BeginsNoSegment(code)) {
            ++pos;
            continue;
        }
        codeAt_ = static_cast<std::size_t>(pos);
        return code == kStartOfScan ? Step::StartOfScan : Step::Marker;
    }
}

std::uint8_t SegmentWalk::Code() const { return ByteReader(bytes_, /*bigEndian=*/true).u8(codeAt_); }

SegmentWalk::Step SegmentWalk::SkipSegment() {
    // code, 2 bytes length L (big-endian, counting itself), L - 2 bytes payload
    const ByteReader jpeg(bytes_, /*bigEndian=*/true);
    if (!jpeg.fits(codeAt_ + 1, 2)) return Step::CutShort;
    const std::uint64_t length = jpeg.u16(codeAt_ + 1);
    if (length < 2) return Step::Broken;
    const std::uint64_t next = codeAt_ + 1 + length;
    if (next > jpeg.size()) return Step::CutShort;
    pos_ = next;
    return Step::Marker;
}

bool SegmentWalk::AtExifSegment() const {
    // E1, 2 bytes length, "Exif" 00 00, TIFF data
    const ByteReader jpeg(bytes_, /*bigEndian=*/true);
    return jpeg.fits(codeAt_, 1) && jpeg.u8(codeAt_) == kApp1 && jpeg.fits(codeAt_ + 3, kExifIdentifier.size()) &&
           std::ranges::equal(jpeg.bytes(codeAt_ + 3, kExifIdentifier.size()), kExifIdentifier);
}

}  // namespace veltrin
