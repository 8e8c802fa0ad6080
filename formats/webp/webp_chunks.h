// The RIFF chunks a WebP file is made of, read from bytes held in memory, and the
// canvas its picture data gives. Every size is checked against the bytes: a chunk that
// claims more throws a damaged block (FormatError::DamagedMetadata).
//
//   "RIFF" | size (u32, little-endian: the bytes behind it) | "WEBP" |
//   | fourcc | size (u32, little-endian) | data | a zero byte where size is odd | ...
//
//   simple:    VP8 (lossy) or VP8L (lossless), alone
//   extended:  VP8X (flags, canvas) | ICCP | ANIM | the picture (ALPH + VP8, VP8L, ANMF...) |
//              EXIF | XMP | unknown chunks
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrin {

struct RiffChunk {
    std::size_t offset = 0;  // of its fourcc
    std::uint32_t size = 0;  // of its data, padding left out
    std::array<char, 4> fourcc{};
    std::size_t end = 0;     // behind its padding; a last chunk may lack its pad

    std::size_t DataOffset() const { return offset + 8; }
    bool Is(std::string_view four) const { return std::string_view(fourcc.data(), 4) == four; }
};

struct WebpChunks {
    std::vector<RiffChunk> chunks;
    std::size_t riffEnd = 0;  // 8 + the RIFF size; bytes behind it stay as they are
};

// Throws NotAPhoto without "RIFF" ... "WEBP", DamagedMetadata when the RIFF size
// reaches beyond the bytes or a chunk beyond the RIFF data.
WebpChunks ReadWebpChunks(std::span<const std::uint8_t> webp);

// VP8X's flags.
inline constexpr std::uint8_t kVp8xIcc = 0x20;
inline constexpr std::uint8_t kVp8xAlpha = 0x10;
inline constexpr std::uint8_t kVp8xExif = 0x08;
inline constexpr std::uint8_t kVp8xXmp = 0x04;

// The canvas of a simple file's picture, from the header of its bitstream.
struct WebpCanvas {
    std::uint32_t width = 0, height = 0;
    bool alpha = false;  // a lossless picture that says it uses alpha
};
// Throws DamagedMetadata when the chunk is no VP8 key frame or VP8L header.
WebpCanvas CanvasOf(std::span<const std::uint8_t> webp, const RiffChunk& picture);

// The VP8X chunk a simple file gets in front of its picture: size 10, the flags, 3
// reserved bytes, the canvas width and height less one in 24 bits each.
std::vector<std::uint8_t> MakeVp8x(std::uint8_t flags, const WebpCanvas& canvas);
// A whole chunk: fourcc, size, data, and the padding an odd size takes.
std::vector<std::uint8_t> MakeRiffChunk(std::string_view fourcc, std::span<const std::uint8_t> data);

}  // namespace veltrin
