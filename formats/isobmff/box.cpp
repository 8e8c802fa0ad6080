/*
 * Turns box headers into Box records holding positions and sizes only. HeaderAt decodes the fields
 * and FitsIn judges the size, a pair that both ReadBoxAt and BoxFromHeader run in that order.
 * ReadBoxes chains ReadBoxAt from one box's end to the next; a bad box throws there, while
 * BoxFromHeader returns nothing.
 */
#include "formats/isobmff/box.h"

#include <algorithm>

#include "exif/byte_reader.h"

namespace veltrin {

namespace {

// The header of the box at `offset` of `in`; its size unchecked but for a size of 0,
// which reaches to `end`.
Box HeaderAt(const ByteReader& in, std::uint64_t offset, std::uint64_t end) {
    Box box;
    box.offset = offset;
    const std::uint32_t size32 = in.u32(offset);
    const auto type = in.bytes(offset + 4, 4);
    std::copy(type.begin(), type.end(), box.type.begin());
    box.headerSize = 8;
    box.size = size32;
    if (size32 == 1) {
        // Widened before the shift, since shifting a 32-bit value by 32 is undefined; words 1 and
        // 0 give 4294967296 bytes.
        box.size = std::uint64_t{in.u32(offset + 8)} << 32 | in.u32(offset + 12);
        box.headerSize = 16;
    } else if (size32 == 0) {
        box.size = end >= offset ? end - offset : 0;
    }
    if (box.Is("uuid")) {
        const auto user = in.bytes(offset + box.headerSize, 16);
        std::copy(user.begin(), user.end(), box.userType.begin());
        box.headerSize += 16;
    }
    return box;
}

// Subtracts only once offset <= end holds, so a huge 64-bit size cannot wrap as offset + size
// could. The headerSize bound keeps ContentSize() from wrapping.
bool FitsIn(const Box& box, std::uint64_t end) {
    return box.size >= box.headerSize && box.offset <= end && box.size <= end - box.offset;
}

}  // namespace

Box ReadBoxAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t limit) {
    limit = std::min<std::uint64_t>(limit, bytes.size());
    const ByteReader in(bytes.first(limit), true);
    const Box box = HeaderAt(in, offset, limit);
    if (!FitsIn(box, limit)) throw FormatFailure{FormatError::DamagedMetadata};
    return box;
}

std::vector<Box> ReadBoxes(std::span<const std::uint8_t> bytes, std::uint64_t begin, std::uint64_t end) {
    std::vector<Box> boxes;
    for (std::uint64_t at = begin; at < end;) {
        boxes.push_back(ReadBoxAt(bytes, at, end));
        // Moves at least 8 bytes on, as FitsIn refuses sizes below the header, so the loop ends.
        at = boxes.back().End();
    }
    return boxes;
}

std::optional<Box> FindBox(const std::vector<Box>& boxes, std::string_view type) {
    const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const Box& box) { return box.Is(type); });
    if (found == boxes.end()) return std::nullopt;
    return *found;
}

std::optional<Box> BoxFromHeader(std::span<const std::uint8_t> header, std::uint64_t offset, std::uint64_t fileSize) {
    try {
        const ByteReader in(header, true);
        // The window starts at the header, so `end` is the distance left: at offset 100 of 1000, a
        // size of 0 becomes 900.
        Box box = HeaderAt(in, 0, fileSize >= offset ? fileSize - offset : 0);
        box.offset = offset;
        if (!FitsIn(box, fileSize)) return std::nullopt;
        return box;
    } catch (const FormatFailure&) {
        return std::nullopt;  // the header itself is cut short
    }
}

}  // namespace veltrin
