#include "exif/jpeg_segments.h"

#include <algorithm>

#include "exif/byte_reader.h"
#include "exif/exif_layout.h"

namespace veltrin {

namespace {

constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr int kMaxFillBytes = 6;

}  // namespace

SegmentWalk::Step SegmentWalk::FindMarker() {
    // Up to six FF fill bytes, then the code; a seventh FF is no JPEG any more. The
    // first byte that is not FF is the code, whether or not an FF stood before it.
    const ByteReader jpeg(bytes_, /*bigEndian=*/true);
    std::uint64_t pos = pos_;
    for (int fill = 0; jpeg.fits(pos, 1) && jpeg.u8(pos) == 0xFF; ++pos) {
        if (++fill > kMaxFillBytes) return Step::Broken;
    }
    if (!jpeg.fits(pos, 1)) return Step::CutShort;
    codeAt_ = static_cast<std::size_t>(pos);
    return jpeg.u8(pos) == kStartOfScan ? Step::StartOfScan : Step::Marker;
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
