#include "formats/mp4/movie_format.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "formats/mp4/movie_file.h"

namespace veltrin {

namespace {

// Brands of movies with pictures. Those of still images (heic, mif1, avif, ...) and of
// sound alone (M4A , M4B ) are not among them.
constexpr std::array<std::string_view, 31> kMovieBrands = {
    "isom", "iso2", "iso3", "iso4", "iso5", "iso6", "iso7", "iso8", "iso9", "mp41", "mp42",
    "avc1", "M4V ", "M4VH", "M4VP", "qt  ", "3gp4", "3gp5", "3gp6", "3gp7", "3gp8", "3gp9",
    "3g2a", "3g2b", "3g2c", "3ge6", "3gg6", "MSNV", "XAVC", "mmp4", "dash",
};
// Major brands that say a file is something else, whatever it is compatible with.
constexpr std::array<std::string_view, 14> kOtherBrands = {
    "heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis", "M4A ", "M4B ", "M4P ", "crx ",
};

std::string_view FourAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return {reinterpret_cast<const char*>(bytes.data() + at), 4};
}

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& brands, std::string_view brand) {
    return std::ranges::find(brands, brand) != brands.end();
}

// The boxes an old QuickTime file may start with, and what may stand inside a moov.
constexpr std::array<std::string_view, 5> kFirstBoxes = {"moov", "mdat", "wide", "free", "skip"};
constexpr std::array<std::string_view, 6> kIndexBoxes = {"mvhd", "trak", "udta", "meta", "cmov", "prfl"};
constexpr std::array<std::string_view, 6> kTopBoxes = {"moov", "mdat", "wide", "free", "skip", "pnot"};

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// An old QuickTime file: its first box is one only a movie starts with, and what the
// sniff shows behind it fits: a moov's first child, the box behind a short one.
// Four letters at byte 4 alone would claim too many other files.
bool StartsLikeOldQuickTime(std::span<const std::uint8_t> first) {
    if (first.size() < 16) return false;
    const std::string_view type = FourAt(first, 4);
    if (!Among(kFirstBoxes, type)) return false;
    const std::uint32_t size = U32(first, 0);
    if (type == "moov") return size >= 16 && Among(kIndexBoxes, FourAt(first, 12));
    if (type == "mdat" && (size == 0 || size == 1)) return true;  // to the end, or a 64-bit size
    if (size < 8) return false;
    if (size + 8 <= first.size()) return Among(kTopBoxes, FourAt(first, size + 4));
    return type == "mdat";
}

}  // namespace

bool MovieFormat::Recognises(std::span<const std::uint8_t> first) const {
    // size (4), "ftyp", major brand (4), minor version (4), compatible brands (4 each).
    if (first.size() >= 12 && FourAt(first, 4) == "ftyp") {
        const std::string_view major = FourAt(first, 8);
        if (Among(kMovieBrands, major)) return true;
        if (Among(kOtherBrands, major)) return false;
        const std::size_t end = std::min<std::size_t>(first.size(), U32(first, 0));
        for (std::size_t at = 16; at + 4 <= end; at += 4) {
            if (Among(kMovieBrands, FourAt(first, at))) return true;
        }
        return false;
    }
    return StartsLikeOldQuickTime(first);
}

std::unique_ptr<DatedFile> MovieFormat::Open(std::vector<std::uint8_t> head, const StampOptions& options) const {
    return std::make_unique<MovieFile>(BytesWindow(head), options);
}

std::unique_ptr<DatedFile> MovieFormat::OpenFile(std::vector<std::uint8_t> head, const FileWindow& file,
                                                 const StampOptions& options) const {
    (void)head;
    return std::make_unique<MovieFile>(file, options);
}

}  // namespace veltrin
