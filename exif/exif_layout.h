// Constants of the Exif and TIFF layouts shared by the reader and the writer.
#pragma once

#include <array>
#include <cstdint>

#include "exif/byte_reader.h"

namespace veltrin {

// "Exif" and two zero bytes: the identifier at the start of an Exif APP1 payload.
inline constexpr std::array<std::uint8_t, 6> kExifIdentifier = {'E', 'x', 'i', 'f', 0, 0};

// Byte size of one element of each TIFF field type 0 to 12 (type 0 is taken as empty).
inline constexpr std::array<std::uint64_t, 13> kTypeSize = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

inline constexpr std::uint32_t kTypeAscii = 2;
inline constexpr std::uint32_t kTypeShort = 3;
inline constexpr std::uint32_t kTypeLong = 4;
inline constexpr std::uint32_t kTypeUndefined = 7;

// ExifVersion: 4 bytes "0232", the version of the Exif standard a directory follows.
inline constexpr std::uint32_t kExifVersionTag = 0x9000;
inline constexpr std::array<std::uint8_t, 4> kExifVersion = {'0', '2', '3', '2'};

// JPEGInterchangeFormat: the TIFF offset of IFD1's embedded thumbnail.
inline constexpr std::uint32_t kThumbnailOffsetTag = 0x0201;
inline constexpr std::uint32_t kThumbnailLengthTag = 0x0202;

// One directory entry: 2 bytes tag, 2 bytes type, 4 bytes count, 4 bytes value or
// offset of the value.
inline void PutEntry(ByteWriter& out, std::uint64_t at, std::uint32_t tag, std::uint32_t type, std::uint32_t count,
                     std::uint32_t value) {
    out.u16(at, tag);
    out.u16(at + 2, type);
    out.u32(at + 4, count);
    out.u32(at + 8, value);
}

}  // namespace veltrin
