#include "formats/heif/heif_file.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "exif/exif_layout.h"
#include "formats/heif/heif_item_writer.h"

namespace veltrin {

namespace {

constexpr std::string_view kXmpType = "application/rdf+xml";
// A new Exif item counts its offset to the TIFF data behind "Exif" 00 00, as phones write it.
constexpr std::array<std::uint8_t, 10> kNewExifPrefix = {0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0};

[[noreturn]] void Damaged() { throw FormatFailure{FormatError::DamagedMetadata}; }

std::vector<std::uint8_t> ItemBytes(const HeifItems& items, std::uint32_t id, std::span<const std::uint8_t> file) {
    std::vector<std::uint8_t> data;
    for (const ByteRange& range : items.RangesOf(id, file.size())) {
        const auto part = file.subspan(range.begin, range.Size());
        data.insert(data.end(), part.begin(), part.end());
    }
    return data;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool TiffAt(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kIntel[] = {'I', 'I', 42, 0}, kMotorola[] = {'M', 'M', 0, 42};
    return StartsWith(bytes, kIntel) || StartsWith(bytes, kMotorola);
}

}  // namespace

HeifBlocks ReadHeifBlocks(std::span<const std::uint8_t> bytes) {
    HeifBlocks found{HeifItems::Read(bytes), {}, {}, {}, {}};
    found.exifItem = found.items.MetadataItem(Fcc("Exif"));
    found.xmpItem = found.items.MetadataItem(Fcc("mime"), kXmpType);
    if (found.exifItem) {
        const std::vector<std::uint8_t> data = ItemBytes(found.items, *found.exifItem, bytes);
        if (data.size() < 4) Damaged();
        const std::uint64_t offset = std::uint64_t{data[0]} << 24 | data[1] << 16 | data[2] << 8 | data[3];
        if (offset > data.size() - 4) Damaged();
        auto tiff = std::span(data).subspan(4 + offset);
        // Writers that count the offset to "Exif" 00 00 and those that count it to
        // the TIFF data behind it are both met.
        if (!TiffAt(tiff) && StartsWith(tiff, kExifIdentifier)) tiff = tiff.subspan(kExifIdentifier.size());
        if (!TiffAt(tiff)) Damaged();
        found.exifPrefix.assign(data.begin(), data.end() - static_cast<std::ptrdiff_t>(tiff.size()));
        found.blocks.exif.emplace(tiff.begin(), tiff.end());
    }
    if (found.xmpItem) {
        const std::vector<std::uint8_t> data = ItemBytes(found.items, *found.xmpItem, bytes);
        found.blocks.xmp.emplace(data.begin(), data.end());
    }
    return found;
}

HeifFile::Parts HeifFile::Read(std::vector<std::uint8_t> bytes) {
    HeifBlocks found = ReadHeifBlocks(bytes);
    return {std::move(bytes), std::move(found)};
}

HeifFile::HeifFile(std::vector<std::uint8_t> bytes, const StampOptions& options)
    : HeifFile(Read(std::move(bytes)), options) {}

HeifFile::HeifFile(Parts parts, const StampOptions& options)
    : BlocksDatedFile(parts.found.blocks, options), found_(std::move(parts.found)) {
    head_ = std::move(parts.bytes);
}

void HeifFile::Rebuild(const MetadataBlocks& before, const MetadataBlocks& after) {
    // Only what the update changed is written; a block the file lacked is added
    // as its writers add it.
    std::vector<ItemWrite> writes;
    if (after.exif && after.exif != before.exif) {
        ItemWrite write;
        if (found_.exifItem) {
            write.id = found_.exifItem;
            write.data = found_.exifPrefix;
        } else {
            write.type = Fcc("Exif");
            write.data.assign(kNewExifPrefix.begin(), kNewExifPrefix.end());
        }
        write.data.insert(write.data.end(), after.exif->begin(), after.exif->end());
        writes.push_back(std::move(write));
    }
    if (after.xmp && after.xmp != before.xmp) {
        ItemWrite write;
        write.id = found_.xmpItem;
        write.type = Fcc("mime");
        write.contentType = kXmpType;
        write.data.assign(after.xmp->begin(), after.xmp->end());
        writes.push_back(std::move(write));
    }
    if (writes.empty()) return;
    // A throw leaves head_ to the blocks engine, which puts it back.
    WriteItems(head_, found_.items, writes);
    // What was written must read again, to the blocks the update made.
    HeifBlocks again = ReadHeifBlocks(head_);
    if ((after.exif && again.blocks.exif != after.exif) || (after.xmp && again.blocks.xmp != after.xmp)) Damaged();
    found_ = std::move(again);
}

}  // namespace veltrin
