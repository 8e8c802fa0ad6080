/*
 * Splits a PNG held in memory into chunks, reads and rebuilds its text chunks, and converts raw
 * profile texts to bytes and back. ReadPngChunks comes first: the chunks it lists are only offsets
 * into the bytes, so CrcHolds, PngTextKeyword and ReadPngText must be given those same bytes.
 * Writing runs the other way, from MakePngTextChunk through MakePngChunk, which adds length and
 * CRC. Damage found by the chunk readers is thrown as a FormatFailure, while PngTextKeyword and
 * DecodeRawProfile return nothing for a text that does not fit their form.
 */
#include "formats/png/png_chunks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>

#include <zlib.h>

#include "exif/byte_reader.h"

namespace veltrin {

namespace {

// The most a compressed text may inflate to: far more than any photo's metadata, far
// less than a crafted chunk would have the memory hold.
constexpr std::size_t kMostInflated = 16u << 20;
// PNG's lengths stop at 2^31 - 1.
constexpr std::uint32_t kMostChunkLength = 0x7FFFFFFF;

std::uint32_t Crc(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes its lengths in uInt: feed a large span in pieces.
    while (!bytes.empty()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
        // Each call carries on from the last CRC, so the pieces give the same result as one pass
        // over the whole span.
        crc = crc32(crc, bytes.data(), static_cast<uInt>(piece));
        bytes = bytes.subspan(piece);
    }
    return static_cast<std::uint32_t>(crc);
}

std::string Inflate(std::span<const std::uint8_t> deflated) {
    // The zeroed fields make zlib use its own allocator; inflateInit reads them, so they must be
    // set before it.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw FormatFailure{FormatError::TooLarge};
    std::string out;
    std::array<char, 16384> buffer{};
    stream.next_in = const_cast<Bytef*>(deflated.data());
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(deflated.size(), kMostChunkLength));
    int status = Z_OK;
    // Z_OK means there was progress and there may be more. Input that stops short ends the loop
    // too, as zlib then reports that it can go no further, and the status test below turns that
    // into DamagedMetadata.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = buffer.size();
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
        // Tested after each buffer, so `out` passes the limit by at most 16384 bytes. Z_MEM_ERROR
        // serves here as the mark that stops the loop.
        if (out.size() > kMostInflated) status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    // The size is tested again because zlib can report Z_MEM_ERROR itself; only a text past the
    // limit is TooLarge.
    if (status == Z_MEM_ERROR && out.size() > kMostInflated) throw FormatFailure{FormatError::TooLarge};
    if (status != Z_STREAM_END) throw FormatFailure{FormatError::DamagedMetadata};
    return out;
}

std::vector<std::uint8_t> Deflate(std::string_view text) {
    // `length` goes in as the room available, enough for the worst case, and comes back as the
    // bytes used, to which the vector is then cut.
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    std::vector<std::uint8_t> out(length);
    if (compress2(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw FormatFailure{FormatError::TooLarge};
    }
    out.resize(length);
    return out;
}

void Append(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// The text from `from` up to the next zero byte, and where the byte behind it is.
std::pair<std::string, std::size_t> ZeroEnded(std::span<const std::uint8_t> data, std::size_t from) {
    const auto zero = std::find(data.begin() + static_cast<std::ptrdiff_t>(from), data.end(), 0);
    if (zero == data.end()) throw FormatFailure{FormatError::DamagedMetadata};
    // The position returned may equal the data's size when the zero is the last byte; what follows
    // is then empty.
    const auto end = static_cast<std::size_t>(zero - data.begin());
    return {std::string(data.begin() + static_cast<std::ptrdiff_t>(from), zero), end + 1};
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<PngChunk> ReadPngChunks(std::span<const std::uint8_t> png) {
    const ByteReader in(png, true);
    if (!std::ranges::equal(in.bytes(0, kPngSignature.size()), kPngSignature)) {
        throw FormatFailure{FormatError::NotAPhoto};
    }
    std::vector<PngChunk> chunks;
    // Left only at IEND or by a throw. Each round moves on by at least 12 bytes, so it cannot
    // stand still on an empty chunk.
    for (std::size_t at = kPngSignature.size();;) {
        PngChunk chunk;
        chunk.offset = at;
        chunk.length = in.u32(at);
        const auto type = in.bytes(at + 4, 4);
        std::copy(type.begin(), type.end(), chunk.type.begin());
        // The 12 bytes are length, type and CRC, added in 64 bits so the sum cannot wrap. An IHDR
        // at 8 with 13 bytes of data ends at 8 + 12 + 13 = 33, where the next chunk starts.
        if (chunk.length > kMostChunkLength || !in.fits(at, std::uint64_t{12} + chunk.length)) {
            throw FormatFailure{FormatError::DamagedMetadata};
        }
        if (chunks.empty() && !chunk.Is("IHDR")) throw FormatFailure{FormatError::DamagedMetadata};
        chunks.push_back(chunk);
        if (chunk.Is("IEND")) return chunks;
        at = chunk.End();
    }
}

// ReadPngChunks lists a chunk without comparing its CRC, so a caller that cares must ask here. The
// length field is not part of the sum.
bool CrcHolds(std::span<const std::uint8_t> png, const PngChunk& chunk) {
    const ByteReader in(png, true);
    return Crc(in.bytes(chunk.offset + 4, std::uint64_t{4} + chunk.length)) == in.u32(chunk.End() - 4);
}

// `type` must have four letters: longer ones are cut, shorter ones would shift the data.
std::vector<std::uint8_t> MakePngChunk(std::string_view type, std::span<const std::uint8_t> data) {
    if (data.size() > kMostChunkLength) throw FormatFailure{FormatError::TooLarge};
    std::vector<std::uint8_t> out(4);
    ByteWriter(out, true).u32(0, static_cast<std::uint32_t>(data.size()));
    Append(out, type.substr(0, 4));
    out.insert(out.end(), data.begin(), data.end());
    // Taken before the vector grows: the sum must not cover the CRC's own four bytes, and growing
    // may move the bytes a span points to.
    const std::uint32_t crc = Crc(std::span(out).subspan(4));
    out.resize(out.size() + 4);
    ByteWriter(out, true).u32(out.size() - 4, crc);
    return out;
}

std::optional<std::string> PngTextKeyword(std::span<const std::uint8_t> png, const PngChunk& chunk) {
    if (!chunk.Is("tEXt") && !chunk.Is("zTXt") && !chunk.Is("iTXt")) return std::nullopt;
    const auto data = png.subspan(chunk.DataOffset(), chunk.length);
    // Keywords are 1 to 79 characters.
    const auto searched = data.first(std::min<std::size_t>(data.size(), 80));
    const auto zero = std::find(searched.begin(), searched.end(), 0);
    if (zero == searched.end()) return std::nullopt;
    return std::string(searched.begin(), zero);
}

PngText ReadPngText(std::span<const std::uint8_t> png, const PngChunk& chunk) {
    const auto data = ByteReader(png, true).bytes(chunk.DataOffset(), chunk.length);
    PngText text;
    std::size_t at = 0;
    // `at` now stands behind the keyword's zero. For "Comment" that is 8: a tEXt body starts
    // there, a zTXt body at 9 behind the method, and an iTXt body at 12 when language and
    // translated keyword are both empty.
    std::tie(text.keyword, at) = ZeroEnded(data, 0);
    const ByteReader in(data, true);
    if (chunk.Is("tEXt")) {
        text.kind = PngText::Kind::Plain;
    } else if (chunk.Is("zTXt")) {
        text.kind = PngText::Kind::Compressed;
        text.compressed = true;
        if (in.u8(at) != 0) throw FormatFailure{FormatError::DamagedMetadata};
        ++at;
    } else if (chunk.Is("iTXt")) {
        text.kind = PngText::Kind::International;
        const std::uint8_t flag = in.u8(at), method = in.u8(at + 1);
        if (flag > 1 || method != 0) throw FormatFailure{FormatError::DamagedMetadata};
        text.compressed = flag == 1;
        std::tie(text.language, at) = ZeroEnded(data, at + 2);
        std::tie(text.translated, at) = ZeroEnded(data, at);
    } else {
        throw FormatFailure{FormatError::DamagedMetadata};
    }
    const auto body = data.subspan(at);
    text.text = text.compressed ? Inflate(body) : std::string(body.begin(), body.end());
    return text;
}

// `kind` chooses the type and header while `compressed` chooses the body, so the two must agree:
// false for Plain, true for Compressed. Keyword, language and translated keyword must hold no zero
// byte, which would end them early for a reader.
std::vector<std::uint8_t> MakePngTextChunk(const PngText& text) {
    std::vector<std::uint8_t> data;
    Append(data, text.keyword);
    data.push_back(0);
    const char* type = "tEXt";
    switch (text.kind) {
    case PngText::Kind::Plain:
        break;
    case PngText::Kind::Compressed:
        type = "zTXt";
        data.push_back(0);
        break;
    case PngText::Kind::International:
        type = "iTXt";
        data.push_back(text.compressed ? 1 : 0);
        data.push_back(0);
        Append(data, text.language);
        data.push_back(0);
        Append(data, text.translated);
        data.push_back(0);
        break;
    }
    if (text.compressed) {
        const std::vector<std::uint8_t> deflated = Deflate(text.text);
        data.insert(data.end(), deflated.begin(), deflated.end());
    } else {
        Append(data, text.text);
    }
    return MakePngChunk(type, data);
}

std::string RawProfileName(std::string_view text) {
    if (text.empty() || text[0] != '\n') return {};
    const auto end = text.find('\n', 1);
    if (end == std::string_view::npos) return {};
    return std::string(text.substr(1, end - 1));
}

std::optional<std::vector<std::uint8_t>> DecodeRawProfile(std::string_view text) {
    const std::string name = RawProfileName(text);
    if (name.empty()) return std::nullopt;
    // Skips the name and the two line feeds around it: for "exif", 4 + 2 = 6.
    std::size_t at = name.size() + 2;
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t length = 0;
    const std::size_t digits = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        length = length * 10 + static_cast<std::size_t>(text[at] - '0');
        // Checked at every digit, so a long run of digits can neither overflow `length` nor make
        // the reserve below huge.
        if (length > kMostInflated) return std::nullopt;
    }
    if (at == digits || at >= text.size() || text[at] != '\n') return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length);
    int high = -1;
    // White space is skipped wherever it stands, so lines may have any width. Reading stops once
    // `length` bytes are there, and what follows is ignored.
    for (++at; at < text.size() && bytes.size() < length; ++at) {
        const char c = text[at];
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        // `high` holds the first digit of a pair, or -1 between pairs: '4' then '5' gives 4 << 4 |
        // 5 = 0x45.
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // Too few digits end here, as does a last one left without its partner.
    if (bytes.size() != length) return std::nullopt;
    return bytes;
}

// `name` must hold no line feed, or DecodeRawProfile would take its end too early.
std::string EncodeRawProfile(std::string_view name, std::span<const std::uint8_t> bytes) {
    char length[16];
    std::snprintf(length, sizeof length, "%8zu", bytes.size());
    std::string text = "\n" + std::string(name) + "\n" + length + "\n";
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
        // 36 bytes make 72 digits. The last byte also ends its line, but only once when it fills
        // one: 40 bytes break after indexes 35 and 39, 36 bytes only after 35.
        if (i % 36 == 35 || i + 1 == bytes.size()) text += '\n';
    }
    return text;
}

}  // namespace veltrin
