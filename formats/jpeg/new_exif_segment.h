// The Exif segment a file without one gets: its dates, and the tags Exif makes
// mandatory, with what the file's other segments say of the picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veltrin {

// What the new segment says of the picture besides its dates.
struct PictureFacts {
    std::uint32_t xResolution = 72;   // pixels per unit: JFIF's density, else 72 dpi
    std::uint32_t yResolution = 72;
    std::uint16_t resolutionUnit = 2;  // 2 inch, 3 centimetre
    bool iccProfile = false;           // an ICC profile is embedded: the colour space is not sRGB
    std::uint32_t width = 0;           // of the frame; 0 when no frame header precedes the picture data
    std::uint32_t height = 0;
};

// Read from the segments in front of the picture data: JFIF's APP0 density, an APP2
// ICC profile, the frame header (SOF). What cannot be read keeps its default.
PictureFacts ReadPictureFacts(std::span<const std::uint8_t> jpeg);

// The whole segment, APP1 marker and length included, little-endian, with both date
// fields set to `date` (19 characters and a zero byte) and, when `zone` ("+01:00") is
// given, OffsetTime and OffsetTimeOriginal set to it.
std::vector<std::uint8_t> NewExifSegment(const std::array<char, 20>& date, const std::optional<std::string>& zone,
                                         const PictureFacts& facts);

}  // namespace veltrin
