// Writes new bytes for some items of a HEIF or AVIF file (its Exif and XMP blocks),
// keeping every other byte. An item whose length stays is written where it stands,
// and nothing else moves. An item that changes length, and a new one, go into an mdat
// box added at the file's end; their iloc entries point there, and a new item gets
// its infe and a "cdsc" reference to the primary picture:
//
//   before:  ftyp | meta | mdat (pictures, old blocks) |
//   after:   ftyp | meta, grown by G | mdat, unchanged | mdat (the blocks written) |
//
// When the meta box grows (or shrinks), every file offset of the iloc box that points
// behind it follows by G. The pictures' bytes are never touched.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/heif/heif_items.h"

namespace veltrin {

struct ItemWrite {
    std::optional<std::uint32_t> id;  // the item rewritten; none: a new item, as below
    FourCc type{};                    // of a new item
    std::string contentType;          // of a new "mime" item
    std::vector<std::uint8_t> data;   // the item's bytes, whole
};

// Writes the items into the file in memory, which `items` was read from; a photo of a
// few megabytes is copied once at most (when its meta box changes size). Throws
// OffsetsOverflow where an offset, length, count or ID would not fit its field, or
// where offsets the iloc box does not hold (a movie's chunk offsets, an item addressed
// inside the meta box) would have to follow a growing meta box; DamagedMetadata where
// an item rewritten cannot be found. After a throw the bytes may be partly written:
// the caller keeps what it needs to put them back.
void WriteItems(std::vector<std::uint8_t>& file, const HeifItems& items, const std::vector<ItemWrite>& writes);

}  // namespace veltrin
