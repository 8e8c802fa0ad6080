#include "formats/tiff/tiff_format.h"

#include "formats/tiff/tiff_file.h"

namespace veltrin {

bool TiffFormat::Recognises(std::span<const std::uint8_t> first) const {
    // "II" and 42 or 43 little-endian, "MM" and 42 or 43 big-endian.
    if (first.size() < 4) return false;
    const bool little = first[0] == 'I' && first[1] == 'I' && first[3] == 0 && (first[2] == 42 || first[2] == 43);
    const bool big = first[0] == 'M' && first[1] == 'M' && first[2] == 0 && (first[3] == 42 || first[3] == 43);
    return little || big;
}

HeadExtent TiffFormat::HeadIn(std::span<const std::uint8_t> bytes) const {
    // Directories and values may stand anywhere, the end of the file included, where a
    // stamp puts what grows.
    (void)bytes;
    return {};
}

std::unique_ptr<DatedFile> TiffFormat::Open(std::vector<std::uint8_t> head, const StampOptions& options) const {
    return std::make_unique<TiffFile>(std::move(head), options);
}

std::optional<std::vector<std::uint8_t>> TiffFormat::ExifData(std::span<const std::uint8_t> head) const {
    if (head.size() < 8 || !Recognises(head) || head[2] == 43 || head[3] == 43) return std::nullopt;
    return std::vector<std::uint8_t>(head.begin(), head.end());
}

}  // namespace veltrin
