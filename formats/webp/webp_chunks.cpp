/*
 * Turns a WebP file held in memory into a list of chunk positions, and builds new chunks in the
 * same layout. ReadWebpChunks records offsets and sizes instead of copying data, so its result
 * fits only the bytes it was read from. CanvasOf decodes the picture's dimensions from one of
 * those chunks, and MakeVp8x packs them into a chunk through MakeRiffChunk.
 */
#include "formats/webp/webp_chunks.h"

#include <algorithm>

#include "exif/byte_reader.h"

namespace veltrin {

namespace {

bool Says(std::span<const std::uint8_t> bytes, std::string_view text) {
    return bytes.size() == text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

void Append(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void AppendLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

WebpChunks ReadWebpChunks(std::span<const std::uint8_t> webp) {
    const ByteReader in(webp, false);
    if (!in.fits(0, 12) || !Says(in.bytes(0, 4), "RIFF") || !Says(in.bytes(8, 4), "WEBP")) {
        throw FormatFailure{FormatError::NotAPhoto};
    }
    WebpChunks result;
    result.riffEnd = std::size_t{8} + in.u32(4);
    // Below 12 the RIFF data would end before "WEBP" does. A size field of 4 gives exactly 12: it
    // passes here and is refused after the loop for holding no chunk.
    if (result.riffEnd > webp.size() || result.riffEnd < 12) throw FormatFailure{FormatError::DamagedMetadata};
    for (std::size_t at = 12; at < result.riffEnd;) {
        RiffChunk chunk;
        chunk.offset = at;
        if (!in.fits(at, 8) || at + 8 > result.riffEnd) throw FormatFailure{FormatError::DamagedMetadata};
        const auto fourcc = in.bytes(at, 4);
        std::copy(fourcc.begin(), fourcc.end(), chunk.fourcc.begin());
        chunk.size = in.u32(at + 4);
        // The check above keeps at + 8 within riffEnd, so this subtraction cannot wrap.
        if (chunk.size > result.riffEnd - chunk.DataOffset()) throw FormatFailure{FormatError::DamagedMetadata};
        // A chunk at 12 with size 5 has its data from 20 to 25 and ends at 26, or at 25 where the
        // RIFF data stops without the pad. The end lies at least 8 beyond the start, so even empty
        // chunks move the loop on.
        chunk.end = std::min(chunk.DataOffset() + chunk.size + (chunk.size & 1), result.riffEnd);
        result.chunks.push_back(chunk);
        at = chunk.end;
    }
    if (result.chunks.empty()) throw FormatFailure{FormatError::DamagedMetadata};
    return result;
}

WebpCanvas CanvasOf(std::span<const std::uint8_t> webp, const RiffChunk& picture) {
    const ByteReader in(ByteReader(webp, false).bytes(picture.DataOffset(), picture.size), false);
    WebpCanvas canvas;
    if (picture.Is("VP8 ")) {
        // A key frame: 3 bytes frame tag (bit 0 clear), the start code 9D 01 2A, then
        // 14 bits of width and 14 of height, each with 2 bits of scale.
        if ((in.u8(0) & 1) != 0 || in.u8(3) != 0x9D || in.u8(4) != 0x01 || in.u8(5) != 0x2A) {
            throw FormatFailure{FormatError::DamagedMetadata};
        }
        // The mask drops the two scale bits: 0x4280 gives a width of 640.
        canvas.width = in.u16(6) & 0x3FFFu;
        canvas.height = in.u16(8) & 0x3FFFu;
    } else if (picture.Is("VP8L")) {
        // The signature 2F, then 14 bits width - 1, 14 bits height - 1, the alpha bit,
        // 3 bits of version (0).
        if (in.u8(0) != 0x2F) throw FormatFailure{FormatError::DamagedMetadata};
        const std::uint32_t bits = in.u32(1);
        if (bits >> 29 != 0) throw FormatFailure{FormatError::DamagedMetadata};
        canvas.width = (bits & 0x3FFFu) + 1;
        canvas.height = (bits >> 14 & 0x3FFFu) + 1;
        canvas.alpha = (bits >> 28 & 1) != 0;
    } else {
        throw FormatFailure{FormatError::DamagedMetadata};
    }
    // Only VP8 can reach this with a zero, since VP8L adds one. MakeVp8x subtracts one from each
    // side, and a zero would wrap there.
    if (canvas.width == 0 || canvas.height == 0) throw FormatFailure{FormatError::DamagedMetadata};
    return canvas;
}

std::vector<std::uint8_t> MakeVp8x(std::uint8_t flags, const WebpCanvas& canvas) {
    std::vector<std::uint8_t> data{flags, 0, 0, 0};
    AppendLe(data, canvas.width - 1, 3);
    AppendLe(data, canvas.height - 1, 3);
    return MakeRiffChunk("VP8X", data);
}

std::vector<std::uint8_t> MakeRiffChunk(std::string_view fourcc, std::span<const std::uint8_t> data) {
    if (data.size() > 0xFFFFFFFEu) throw FormatFailure{FormatError::TooLarge};
    std::vector<std::uint8_t> out;
    Append(out, fourcc.substr(0, 4));
    AppendLe(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
    return out;
}

}  // namespace veltrin
