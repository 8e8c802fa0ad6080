// One HEIF or AVIF file held in memory whole: its Exif and XMP items found through
// the meta box, dated by the blocks engine (formats/metadata_blocks.h), and written
// back by heif_item_writer.h.
//
//   Exif item:  | offset of the TIFF data (u32, big-endian) | ["Exif" 00 00] | TIFF data |
//   XMP item:   a "mime" item of type application/rdf+xml, the packet as it is
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/heif/heif_items.h"
#include "formats/metadata_blocks.h"

namespace veltrin {

// The blocks of a file and the items they came from.
struct HeifBlocks {
    HeifItems items;
    MetadataBlocks blocks;
    std::optional<std::uint32_t> exifItem, xmpItem;
    std::vector<std::uint8_t> exifPrefix;  // the Exif item's bytes in front of its TIFF data
};

// Throws DamagedMetadata for a damaged meta box, or an Exif item whose TIFF data
// cannot be found.
HeifBlocks ReadHeifBlocks(std::span<const std::uint8_t> bytes);

class HeifFile : public BlocksDatedFile {
public:
    // Throws FormatFailure as ReadHeifBlocks and the blocks engine do.
    HeifFile(std::vector<std::uint8_t> bytes, const StampOptions& options);

private:
    struct Parts {
        std::vector<std::uint8_t> bytes;
        HeifBlocks found;
    };
    HeifFile(Parts parts, const StampOptions& options);
    static Parts Read(std::vector<std::uint8_t> bytes);

    void Rebuild(const MetadataBlocks& before, const MetadataBlocks& after) override;

    HeifBlocks found_;  // as head_ stands
};

}  // namespace veltrin
