// The items of a HEIF or AVIF file, as its top-level meta box lists them: what each
// item is (iinf), where its bytes lie (iloc, in the file or in the meta box's own
// idat), which item is the picture shown (pitm) and which items describe which
// (iref). The pictures, their tiles and thumbnails are items; so are the Exif and XMP
// blocks that carry the dates.
//
//   ftyp | meta: hdlr pitm iloc iinf(infe...) iref iprp [idat] | mdat: the items' bytes
//
// Every count, size and offset read is checked against the box it stands in; a
// damaged table throws FormatFailure{DamagedMetadata}. Offsets of items that are not
// read here (the pictures) are kept as they stand, unchecked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/isobmff/box.h"

namespace veltrin {

// How an item's bytes are found: at offsets in the file, or in the meta box's idat.
enum class Construction : std::uint8_t { FileOffset = 0, IdatOffset = 1 };

struct ItemExtent {
    std::uint64_t index = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: to the end of where the bytes lie
};

// One entry of the iloc box.
struct ItemLocation {
    std::uint32_t id = 0;
    std::uint16_t methodField = 0;  // 12 reserved bits, kept, and the construction method
    std::uint16_t dataReference = 0;
    std::uint64_t baseOffset = 0;
    std::vector<ItemExtent> extents;

    unsigned Method() const { return methodField & 0xFu; }
};

// The iloc box, read whole so that it can be written again with entries changed.
struct ItemLocations {
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    unsigned offsetSize = 0, lengthSize = 0, baseOffsetSize = 0, indexSize = 0;  // bytes: 0, 4 or 8
    unsigned reservedNibble = 0;  // where version 0 has no index size
    std::vector<ItemLocation> items;
    std::vector<std::uint8_t> tail;  // whatever stood behind the last entry

    static ItemLocations Read(std::span<const std::uint8_t> bytes, const Box& box);
    // The box again, header and all. Throws OffsetsOverflow for a value too large for
    // the width of its field, or an item count or ID its version cannot hold.
    std::vector<std::uint8_t> Write() const;
    ItemLocation* Find(std::uint32_t id);
    const ItemLocation* Find(std::uint32_t id) const;
};

// One infe box of version 2 or 3; older ones name no item type and are listed
// with an empty one.
struct ItemInfo {
    std::uint32_t id = 0;
    FourCc type{};
    std::string contentType;      // of a "mime" item
    std::string contentEncoding;  // of a "mime" item; empty for bytes as they are
};

struct ItemReference {
    FourCc type{};
    std::uint32_t from = 0;
    std::vector<std::uint32_t> to;
};

// A run of a file's bytes that holds part of an item.
struct ByteRange {
    std::uint64_t begin = 0, end = 0;
    std::uint64_t Size() const { return end - begin; }
};

struct HeifItems {
    std::vector<Box> top;        // the file's top-level boxes
    Box meta;
    std::vector<Box> children;   // of the meta box, in their order
    std::uint32_t primary = 0;
    std::vector<ItemInfo> infos;
    ItemLocations locations;
    std::vector<ItemReference> references;

    // Throws DamagedMetadata when the file has no meta box, or when its pitm, iinf,
    // iloc or iref do not parse.
    static HeifItems Read(std::span<const std::uint8_t> bytes);

    std::optional<Box> Child(std::string_view type) const { return FindBox(children, type); }
    // The bytes an item lies in, in their order. Throws DamagedMetadata for an item
    // without a location, in another file or built from other items, or whose bytes
    // reach outside where they lie.
    std::vector<ByteRange> RangesOf(std::uint32_t id, std::uint64_t fileSize) const;
    // The first item of the type that describes the primary picture (a "cdsc"
    // reference), else the first of that type at all; a "mime" item must also have
    // this content type and no content encoding.
    std::optional<std::uint32_t> MetadataItem(FourCc type, std::string_view contentType = {}) const;
    std::uint32_t LargestId() const;
};

// Appends a big-endian field of `size` bytes (1 to 8); throws OffsetsOverflow for a
// value too large for it.
void PutField(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned size);

}  // namespace veltrin
