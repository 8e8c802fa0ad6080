// The chunks a PNG file is made of, read from bytes held in memory, and the text
// chunks that carry its metadata. Every length is checked against the bytes: a chunk
// that claims more throws a damaged block (FormatError::DamagedMetadata).
//
//   89 'P' 'N' 'G' 0D 0A 1A 0A                     the signature
//   | length (u32, big-endian) | type (4 letters) | data (length bytes) | CRC-32 of type and data |
//   ...                                            IHDR first, IEND last; bytes behind IEND stay
//
//   tEXt:  keyword 00 text (Latin-1)
//   zTXt:  keyword 00 method(0) zlib data of the text
//   iTXt:  keyword 00 compressed(0/1) method(0) language 00 translated keyword 00 text (UTF-8,
//          zlib data when compressed)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrin {

inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct PngChunk {
    std::size_t offset = 0;  // of its length field
    std::uint32_t length = 0;
    std::array<char, 4> type{};

    std::size_t DataOffset() const { return offset + 8; }
    std::size_t End() const { return offset + 12 + length; }
    bool Is(std::string_view four) const { return std::string_view(type.data(), 4) == four; }
};

// The chunks from the signature up to IEND, which ends the list. Throws when a chunk
// does not fit, the first is not IHDR, or the bytes end before IEND.
std::vector<PngChunk> ReadPngChunks(std::span<const std::uint8_t> png);

// Whether the chunk's CRC matches its type and data.
bool CrcHolds(std::span<const std::uint8_t> png, const PngChunk& chunk);

// A whole chunk: length, type, data and CRC.
std::vector<std::uint8_t> MakePngChunk(std::string_view type, std::span<const std::uint8_t> data);

// One text chunk as read, with what it takes to write it again in the same form.
struct PngText {
    enum class Kind { Plain, Compressed, International };  // tEXt, zTXt, iTXt
    Kind kind = Kind::Plain;
    std::string keyword;
    std::string text;          // uncompressed
    bool compressed = false;   // zTXt always; iTXt by its flag
    std::string language;      // iTXt only
    std::string translated;    // iTXt only
};

// The keyword of a text chunk, read without its text; nothing for any other chunk or
// a keyword without its zero byte.
std::optional<std::string> PngTextKeyword(std::span<const std::uint8_t> png, const PngChunk& chunk);
// The whole text chunk. Throws DamagedMetadata for a damaged one (a compressed text
// that does not inflate), TooLarge for one that inflates beyond what a photo's
// metadata holds.
PngText ReadPngText(std::span<const std::uint8_t> png, const PngChunk& chunk);
// The chunk that holds `text` in its form (its type follows `kind`).
std::vector<std::uint8_t> MakePngTextChunk(const PngText& text);

// A "Raw profile type ..." text as other programs write one: a line feed, the profile's
// name, a line feed, its length in bytes (right-aligned in 8 characters), a line feed,
// and the bytes in hexadecimal, 72 digits to a line. Nothing when the text does not
// follow that form or its digits do not give that many bytes.
std::optional<std::vector<std::uint8_t>> DecodeRawProfile(std::string_view text);
std::string EncodeRawProfile(std::string_view name, std::span<const std::uint8_t> bytes);
// The name a raw profile text gives itself ("exif", "iptc"); empty for none.
std::string RawProfileName(std::string_view text);

}  // namespace veltrin
