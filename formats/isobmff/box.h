// The boxes that ISO base media files are made of (HEIF and AVIF pictures, MP4, MOV,
// M4V and 3GP videos), read from bytes held in memory. Every size and offset read is
// checked against the bytes the box lies in: a box that claims more throws a damaged
// block (FormatError::DamagedMetadata) instead of reaching outside.
//
//   box:  | size (u32, big-endian) | type (4 chars) | [largesize (u64) if size == 1] |
//         | [user type (16 bytes) if type == "uuid"] | the box's content |
//   size 0: the box reaches to the end of what holds it (the file, at the top level).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrin {

using FourCc = std::array<char, 4>;

constexpr FourCc Fcc(std::string_view four) { return {four[0], four[1], four[2], four[3]}; }

struct Box {
    FourCc type{};
    std::uint64_t offset = 0;      // of its first byte, in the bytes it was read from
    std::uint64_t headerSize = 0;  // 8, 16 with a large size, + 16 for a uuid box
    std::uint64_t size = 0;        // the whole box, header included
    std::array<std::uint8_t, 16> userType{};  // a uuid box's own type; zeros else

    std::uint64_t ContentOffset() const { return offset + headerSize; }
    std::uint64_t ContentSize() const { return size - headerSize; }
    std::uint64_t End() const { return offset + size; }
    bool Is(std::string_view four) const { return type == Fcc(four); }
};

// The box whose header starts at `offset` of `bytes`, within the first `limit` bytes
// (the end of the box that holds it). Throws when its header or its size does not fit.
Box ReadBoxAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t limit);

// The boxes that follow one another from `begin` to `end` of `bytes` (a box's content,
// or the whole file). Throws when one of them does not fit.
std::vector<Box> ReadBoxes(std::span<const std::uint8_t> bytes, std::uint64_t begin, std::uint64_t end);

// The first box of that type among `boxes`; none without one.
std::optional<Box> FindBox(const std::vector<Box>& boxes, std::string_view type);

// A header of `headerBytes` (8 or 16) read in pieces, for a reader that sees a file
// through a window (ReadBoxAt needs the box's header in memory, not its content).
// `fileSize` is where a size of 0 reaches to. Nothing when the header is damaged.
std::optional<Box> BoxFromHeader(std::span<const std::uint8_t> header, std::uint64_t offset, std::uint64_t fileSize);

}  // namespace veltrin
