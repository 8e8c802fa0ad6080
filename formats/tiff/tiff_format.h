// TIFF files and the raw files built on them (DNG: a TIFF whose IFD0 carries a
// DNGVersion): "II*" 00 or "MM" 00 "*" at the start. The whole file is its head, for
// its dates may stand anywhere in it; TiffFile reads and writes them.
#pragma once

#include "formats/photo_format.h"

namespace veltrin {

class TiffFormat : public PhotoFormat {
public:
    std::string_view Name() const override { return "TIFF"; }
    std::vector<std::string> Extensions() const override { return {".tif", ".tiff", ".dng"}; }
    // BigTIFF ("II+" 00, "MM" 00 "+") too, so that it is refused with its own reason.
    bool Recognises(std::span<const std::uint8_t> first) const override;
    HeadExtent HeadIn(std::span<const std::uint8_t> bytes) const override;
    std::unique_ptr<DatedFile> Open(std::vector<std::uint8_t> head, const StampOptions& options) const override;
    std::string_view DecoderName() const override { return "tiff"; }
    // The file itself: its TIFF data is its Exif block.
    std::optional<std::vector<std::uint8_t>> ExifData(std::span<const std::uint8_t> head) const override;
};

}  // namespace veltrin
