// HEIF and AVIF pictures (HEIC from phones, AVIF): ISO boxes whose ftyp names a
// still-picture brand. Their dates lie in Exif and XMP items anywhere in the file,
// so the whole file is the head.
#pragma once

#include "formats/photo_format.h"

namespace veltrin {

class HeifFormat : public PhotoFormat {
public:
    std::string_view Name() const override { return "HEIF"; }
    std::vector<std::string> Extensions() const override { return {".heic", ".heif", ".hif", ".avif"}; }
    bool Recognises(std::span<const std::uint8_t> first) const override;
    HeadExtent HeadIn(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<DatedFile> Open(std::vector<std::uint8_t> head, const StampOptions& options) const override;
    std::string_view DecoderName() const override { return "heif"; }
    std::optional<std::vector<std::uint8_t>> ExifData(std::span<const std::uint8_t> head) const override;
};

}  // namespace veltrin
