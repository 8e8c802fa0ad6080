// Movies of the ISO family and QuickTime's (MP4, MOV, M4V, 3GP): told by the brands of
// their ftyp box, or, in old QuickTime files without one, by a first box that only a
// movie starts with. Their dates are read through a window over the file (its index
// may stand behind gigabytes of picture data): MovieFile.
#pragma once

#include "formats/photo_format.h"

namespace veltrin {

class MovieFormat : public PhotoFormat {
public:
    std::string_view Name() const override { return "MP4"; }
    std::vector<std::string> Extensions() const override { return {".mp4", ".mov", ".m4v", ".3gp", ".3g2"}; }
    bool Recognises(std::span<const std::uint8_t> first) const override;
    // The first bytes read: the dates are read through the window, wherever they stand.
    HeadExtent HeadIn(std::span<const std::uint8_t> bytes) const override { return {true, bytes.size()}; }
    // The head taken as the whole file (a file read whole, a fuzzer's input).
    std::unique_ptr<DatedFile> Open(std::vector<std::uint8_t> head, const StampOptions& options) const override;
    std::unique_ptr<DatedFile> OpenFile(std::vector<std::uint8_t> head, const FileWindow& file,
                                        const StampOptions& options) const override;
    std::string_view DecoderName() const override { return "video"; }
};

}  // namespace veltrin
