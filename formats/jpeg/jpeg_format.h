// JPEG files: FF D8 at the start, their dates in the segments in front of the
// picture data (the head, up to the start of scan), read and written by JpegExifFile.
#pragma once

#include "formats/photo_format.h"

namespace veltrin {

class JpegFormat : public PhotoFormat {
public:
    std::string_view Name() const override { return "JPEG"; }
    std::vector<std::string> Extensions() const override { return {".jpg", ".jpeg"}; }
    bool Recognises(std::span<const std::uint8_t> first) const override;
    HeadExtent HeadIn(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<DatedFile> Open(std::vector<std::uint8_t> head, const StampOptions& options) const override;
    std::string_view DecoderName() const override { return "jpeg"; }
    std::optional<std::vector<std::uint8_t>> ExifData(std::span<const std::uint8_t> head) const override;
};

}  // namespace veltrin
