#include "formats/heif/heif_format.h"

#include <algorithm>
#include <array>

#include "formats/heif/heif_file.h"

namespace veltrin {

namespace {

// Brands of still pictures and picture sequences of HEVC and AV1.
constexpr std::array<std::string_view, 9> kPictureBrands = {"heic", "heix", "hevc", "heim", "heis",
                                                             "mif1", "msf1", "avif", "avis"};
// Major brands of videos, which may list a picture brand among the compatible ones
// but are read as videos.
constexpr std::array<std::string_view, 6> kVideoBrandStarts = {"iso", "mp4", "qt", "3g", "M4", "avc"};

std::string_view BrandAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return {reinterpret_cast<const char*>(bytes.data()) + at, 4};
}

bool PictureBrand(std::string_view brand) {
    return std::find(kPictureBrands.begin(), kPictureBrands.end(), brand) != kPictureBrands.end();
}

}  // namespace

bool HeifFormat::Recognises(std::span<const std::uint8_t> first) const {
    //   size (u32) | "ftyp" | major brand | minor version | compatible brands ...
    if (first.size() < 12 || BrandAt(first, 4) != "ftyp") return false;
    const std::uint64_t size = std::uint64_t{first[0]} << 24 | first[1] << 16 | first[2] << 8 | first[3];
    if (size < 16) return false;
    const std::string_view major = BrandAt(first, 8);
    if (PictureBrand(major)) return true;
    for (const std::string_view video : kVideoBrandStarts) {
        if (major.starts_with(video)) return false;
    }
    const std::size_t end = std::min<std::uint64_t>(size, first.size());
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        if (PictureBrand(BrandAt(first, at))) return true;
    }
    return false;
}

HeadExtent HeifFormat::HeadIn(std::span<const std::uint8_t> bytes) const {
    // Exif and XMP items may lie anywhere, behind the pictures as often as before them.
    (void)bytes;
    return {};
}

std::unique_ptr<DatedFile> HeifFormat::Open(std::vector<std::uint8_t> head, const StampOptions& options) const {
    return std::make_unique<HeifFile>(std::move(head), options);
}

std::optional<std::vector<std::uint8_t>> HeifFormat::ExifData(std::span<const std::uint8_t> head) const {
    try {
        return ReadHeifBlocks(head).blocks.exif;
    } catch (const FormatFailure&) {
        return std::nullopt;
    }
}

}  // namespace veltrin
