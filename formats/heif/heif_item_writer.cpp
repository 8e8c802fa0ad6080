#include "formats/heif/heif_item_writer.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "formats/format_error.h"

namespace veltrin {

namespace {

[[noreturn]] void CannotFollow() { throw FormatFailure{FormatError::OffsetsOverflow}; }

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void AppendType(Bytes& out, FourCc type) {
    for (const char c : type) out.push_back(static_cast<std::uint8_t>(c));
}

// A box with an 8-byte header, or the 16-byte one of a large size where the box it
// replaces had one.
Bytes Boxed(FourCc type, std::span<const std::uint8_t> content, bool largeSize = false) {
    Bytes out;
    if (largeSize) {
        PutField(out, 1, 4);
        AppendType(out, type);
        PutField(out, content.size() + 16, 8);
    } else {
        PutField(out, content.size() + 8, 4);
        AppendType(out, type);
    }
    Append(out, content);
    return out;
}

std::span<const std::uint8_t> ContentOf(std::span<const std::uint8_t> file, const Box& box) {
    return file.subspan(box.ContentOffset(), box.ContentSize());
}

unsigned IdSize(std::uint8_t version) { return version == 0 ? 2 : 4; }

// The iinf box with infe boxes added behind its own, and its count raised.
Bytes WithInfos(std::span<const std::uint8_t> file, const Box& iinf, const std::vector<ItemInfo>& added) {
    const auto content = ContentOf(file, iinf);
    if (content.empty()) throw FormatFailure{FormatError::DamagedMetadata};
    const unsigned countSize = IdSize(content[0]);
    if (content.size() < 4 + countSize) throw FormatFailure{FormatError::DamagedMetadata};
    std::uint64_t count = 0;
    for (unsigned i = 0; i < countSize; ++i) count = count << 8 | content[4 + i];
    Bytes out(content.begin(), content.begin() + 4);
    PutField(out, count + added.size(), countSize);
    Append(out, content.subspan(4 + countSize));
    for (const ItemInfo& info : added) {
        // Version 2 names items of 16-bit IDs, version 3 those of 32 bits.
        const std::uint8_t infeVersion = info.id > 0xFFFF ? 3 : 2;
        Bytes infe{infeVersion, 0, 0, 0};
        PutField(infe, info.id, infeVersion == 2 ? 2 : 4);
        PutField(infe, 0, 2);  // not protected
        AppendType(infe, info.type);
        infe.push_back(0);  // no name
        if (!info.contentType.empty()) {
            infe.insert(infe.end(), info.contentType.begin(), info.contentType.end());
            infe.push_back(0);
        }
        Append(out, Boxed(Fcc("infe"), infe));
    }
    return Boxed(iinf.type, out);
}

Bytes ReferenceBox(std::uint8_t version, std::uint32_t from, std::uint32_t to) {
    Bytes content;
    PutField(content, from, IdSize(version));
    PutField(content, 1, 2);
    PutField(content, to, IdSize(version));
    return Boxed(Fcc("cdsc"), content);
}

// The iref box with "cdsc" references from the new items to the primary picture;
// a new iref box where the file has none.
Bytes WithReferences(std::span<const std::uint8_t> file, const std::optional<Box>& iref,
                     const std::vector<ItemInfo>& added, std::uint32_t primary) {
    Bytes out;
    std::uint8_t version = 0;
    if (iref) {
        Append(out, ContentOf(file, *iref));
        if (out.empty()) throw FormatFailure{FormatError::DamagedMetadata};
        version = out[0];
    } else {
        std::uint32_t largest = primary;
        for (const ItemInfo& info : added) largest = std::max(largest, info.id);
        version = largest > 0xFFFF ? 1 : 0;
        out = {version, 0, 0, 0};
    }
    for (const ItemInfo& info : added) Append(out, ReferenceBox(version, info.id, primary));
    return Boxed(Fcc("iref"), out);
}

std::uint64_t Shifted(std::uint64_t value, std::int64_t by) {
    // Offsets behind the meta box are at least its end, so a shrinking one cannot take
    // them below zero; a growing one may take them past 64 bits only in a damaged file.
    if (by >= 0 && value > std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(by)) CannotFollow();
    return value + static_cast<std::uint64_t>(by);
}

// Moves every file offset of the iloc table that points behind the old meta box by
// `by` bytes, except those of the items written anew.
void FollowMeta(ItemLocations& table, const Box& meta, std::int64_t by, const std::vector<std::uint32_t>& placed) {
    for (ItemLocation& item : table.items) {
        const bool fileOffsets = item.Method() == static_cast<unsigned>(Construction::FileOffset);
        if (!fileOffsets || item.dataReference != 0) continue;
        if (std::find(placed.begin(), placed.end(), item.id) != placed.end()) continue;
        if (table.baseOffsetSize > 0 && item.baseOffset >= meta.End()) {
            item.baseOffset = Shifted(item.baseOffset, by);
            continue;
        }
        for (ItemExtent& extent : item.extents) {
            if (extent.offset > std::numeric_limits<std::uint64_t>::max() - item.baseOffset) continue;  // nowhere
            const std::uint64_t at = item.baseOffset + extent.offset;
            if (at >= meta.End()) {
                extent.offset = Shifted(extent.offset, by);
            } else if (at >= meta.offset) {
                CannotFollow();  // bytes inside the meta box, which is being rebuilt
            }
        }
    }
}

// The whole meta box with the new tables in place of the old.
Bytes MetaBox(std::span<const std::uint8_t> file, const HeifItems& items, const ItemLocations& table,
              const std::vector<ItemInfo>& added) {
    Bytes content(file.begin() + static_cast<std::ptrdiff_t>(items.meta.ContentOffset()),
                  file.begin() + static_cast<std::ptrdiff_t>(items.meta.ContentOffset() + 4));
    const auto iref = items.Child("iref");
    for (const Box& child : items.children) {
        if (child.Is("iloc")) {
            Append(content, table.Write());
        } else if (child.Is("iinf") && !added.empty()) {
            Append(content, WithInfos(file, child, added));
            if (!iref) Append(content, WithReferences(file, std::nullopt, added, items.primary));
        } else if (child.Is("iref") && !added.empty()) {
            Append(content, WithReferences(file, child, added, items.primary));
        } else {
            Append(content, file.subspan(child.offset, child.size));
        }
    }
    return Boxed(items.meta.type, content, items.meta.headerSize == 16);
}

void Spread(Bytes& out, const std::vector<ByteRange>& ranges, std::span<const std::uint8_t> data) {
    std::size_t from = 0;
    for (const ByteRange& range : ranges) {
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), range.Size(),
                    out.begin() + static_cast<std::ptrdiff_t>(range.begin));
        from += range.Size();
    }
}

}  // namespace

void WriteItems(std::vector<std::uint8_t>& out, const HeifItems& items, const std::vector<ItemWrite>& writes) {
    const std::uint64_t fileSize = out.size();
    ItemLocations table = items.locations;
    std::vector<ItemInfo> added;
    std::vector<std::uint32_t> placed;
    std::vector<const ItemWrite*> placedWrites;
    std::uint32_t largestId = items.LargestId();
    for (const ItemWrite& write : writes) {
        if (write.id) {
            const std::vector<ByteRange> ranges = items.RangesOf(*write.id, fileSize);
            std::uint64_t length = 0;
            for (const ByteRange& range : ranges) length += range.Size();
            if (length == write.data.size()) {
                Spread(out, ranges, write.data);
                continue;
            }
            placed.push_back(*write.id);
        } else {
            if (largestId == std::numeric_limits<std::uint32_t>::max()) CannotFollow();
            const std::uint32_t id = ++largestId;
            added.push_back({id, write.type, write.contentType, {}});
            table.items.push_back({id, 0, 0, 0, {}});
            placed.push_back(id);
        }
        placedWrites.push_back(&write);
    }
    if (placed.empty()) return;

    // The items placed anew: one extent each, at a file offset in the new mdat box.
    if (table.offsetSize == 0 && table.baseOffsetSize == 0) table.offsetSize = 4;
    if (table.lengthSize == 0) table.lengthSize = 4;
    for (const std::uint32_t id : placed) {
        ItemLocation& item = *table.Find(id);
        item.methodField &= 0xFFF0;
        item.dataReference = 0;
        item.baseOffset = 0;
        item.extents.assign(1, ItemExtent{});
    }
    // The tables' fields have fixed widths: the meta box's new size is known before
    // the offsets that depend on it.
    const std::int64_t growth = static_cast<std::int64_t>(MetaBox(out, items, table, added).size()) -
                                static_cast<std::int64_t>(items.meta.size);
    if (growth != 0) {
        // A movie's chunk offsets point into the mdat box as well, and would not follow.
        if (FindBox(items.top, "moov") || FindBox(items.top, "moof")) CannotFollow();
        FollowMeta(table, items.meta, growth, placed);
    }
    const std::uint64_t mdatAt = Shifted(fileSize, growth);
    std::uint64_t at = mdatAt + 8;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        ItemLocation& item = *table.Find(placed[i]);
        const std::uint64_t length = placedWrites[i]->data.size();
        if (table.offsetSize > 0) {
            item.extents[0].offset = at;
        } else {
            item.baseOffset = at;
        }
        item.extents[0].length = length;
        at += length;
    }
    const Bytes meta = MetaBox(out, items, table, added);
    if (static_cast<std::int64_t>(meta.size()) - static_cast<std::int64_t>(items.meta.size) != growth) {
        throw FormatFailure{FormatError::DamagedMetadata};
    }

    // The last box may reach to the file's end by a size of 0; the new mdat box
    // behind it needs its size written.
    const Box& last = items.top.back();
    if (!last.Is("meta") && out[last.offset] == 0 && out[last.offset + 1] == 0 && out[last.offset + 2] == 0 &&
        out[last.offset + 3] == 0) {
        Bytes size;
        PutField(size, last.size, 4);
        std::copy(size.begin(), size.end(), out.begin() + static_cast<std::ptrdiff_t>(last.offset));
    }

    Bytes data;
    for (const ItemWrite* write : placedWrites) Append(data, write->data);
    const Bytes mdat = Boxed(Fcc("mdat"), data);
    if (growth == 0) {
        std::copy(meta.begin(), meta.end(), out.begin() + static_cast<std::ptrdiff_t>(items.meta.offset));
        out.reserve(out.size() + mdat.size());
        Append(out, mdat);
        return;
    }
    Bytes result;
    result.reserve(mdatAt + mdat.size());
    result.insert(result.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(items.meta.offset));
    Append(result, meta);
    Append(result, std::span(out).subspan(items.meta.End()));
    Append(result, mdat);
    out = std::move(result);
}

}  // namespace veltrin
