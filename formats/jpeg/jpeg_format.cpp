#include "formats/jpeg/jpeg_format.h"

#include "exif/exif_layout.h"
#include "formats/jpeg/jpeg_exif_file.h"
#include "formats/jpeg/jpeg_segments.h"

namespace veltrin {

namespace {

constexpr std::uint8_t kApp1 = 0xE1;

}  // namespace

bool JpegFormat::Recognises(std::span<const std::uint8_t> first) const {
    // FF D8: start of image. What follows is for the reader to judge: a JPEG whose
    // segments break off at once is refused there, with its own reason.
    return first.size() >= 2 && first[0] == 0xFF && first[1] == 0xD8;
}

HeadExtent JpegFormat::HeadIn(std::span<const std::uint8_t> bytes) const {
    // The head ends at the start of scan, where the segments break off (reading further
    // cannot mend them), or where the Exif reader stops at a damaged Exif segment; the
    // XMP and IPTC copies of the dates may stand behind the Exif segment.
    if (bytes.size() < 2) return {};
    SegmentWalk walk(bytes, 2);
    for (;;) {
        switch (walk.FindMarker()) {
        case SegmentWalk::Step::StartOfScan:
            return {true, walk.CodeAt() + 1};
        case SegmentWalk::Step::Broken:
            return {true, bytes.size()};
        case SegmentWalk::Step::CutShort:
            return {};
        case SegmentWalk::Step::Marker:
            break;
        }
        // E1, 2 bytes length, "Exif" 00 00: the reader looks at the identifier even
        // where a damaged length ends the segment sooner.
        const std::size_t identifierEnd = walk.CodeAt() + 3 + kExifIdentifier.size();
        if (walk.Code() == kApp1 && identifierEnd > bytes.size()) return {};
        switch (walk.SkipSegment()) {
        case SegmentWalk::Step::Marker:
            break;
        case SegmentWalk::Step::CutShort:
            return {};
        default:
            return {true, bytes.size()};
        }
    }
}

std::unique_ptr<DatedFile> JpegFormat::Open(std::vector<std::uint8_t> head, const StampOptions& options) const {
    return std::make_unique<JpegExifFile>(std::move(head), options);
}

std::optional<std::vector<std::uint8_t>> JpegFormat::ExifData(std::span<const std::uint8_t> head) const {
    // The first APP1 segment that begins "Exif" 00 00, whole; other APP1 segments (XMP)
    // are passed over.
    if (!Recognises(head)) return std::nullopt;
    SegmentWalk walk(head, 2);
    while (walk.FindMarker() == SegmentWalk::Step::Marker) {
        if (walk.AtExifSegment()) {
            const std::size_t code = walk.CodeAt();
            if (walk.SkipSegment() != SegmentWalk::Step::Marker) return std::nullopt;
            // code, 2 bytes length, the identifier, the TIFF data up to the segment's end
            const std::size_t tiff = code + 3 + kExifIdentifier.size();
            const auto end = static_cast<std::size_t>(walk.Position());
            if (end < tiff) return std::nullopt;
            return std::vector<std::uint8_t>(head.begin() + static_cast<std::ptrdiff_t>(tiff),
                                             head.begin() + static_cast<std::ptrdiff_t>(end));
        }
        if (walk.SkipSegment() != SegmentWalk::Step::Marker) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace veltrin
