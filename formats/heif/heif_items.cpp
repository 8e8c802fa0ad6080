/*
 * Parses the meta box of a HEIF file into tables of items, locations and references, and turns an
 * item's ID into the byte ranges that hold it. HeifItems::Read splits the file into boxes and
 * hands the ones it needs to a reader each, which walks its box through FieldReader. MetadataItem
 * picks the item to use and RangesOf locates it, both from the tables alone, without the file's
 * bytes. ItemLocations::Write turns the location table back into a box with the field widths it
 * holds, so offsets can be changed between Read and Write without altering the layout.
 */
#include "formats/heif/heif_items.h"

#include <algorithm>
#include <limits>

#include "exif/byte_reader.h"
#include "formats/format_error.h"

namespace veltrin {

namespace {

[[noreturn]] void Damaged() { throw FormatFailure{FormatError::DamagedMetadata}; }

// Reads the fields of a box's content one after the other, never past the box.
class FieldReader {
public:
    // The span starts at the file's first byte and not at the box, so At() gives a file offset
    // that ReadBoxes can take as it is.
    FieldReader(std::span<const std::uint8_t> bytes, const Box& box)
        : in_(bytes.first(box.End()), true), at_(box.ContentOffset()) {}

    std::uint64_t At() const { return at_; }
    std::uint8_t U8() { return in_.u8(Advance(1)); }
    std::uint16_t U16() { return in_.u16(Advance(2)); }
    std::uint32_t U32() { return in_.u32(Advance(4)); }
    // A full box's version, then its 24 bits of flags.
    std::uint8_t Version() { return U8(); }
    std::uint32_t Flags() {
        // The two reads stand in separate statements because C++ leaves the order of the operands
        // of | open. Bytes 00 01 02 give high = 0x0001 and the result 0x000102.
        const std::uint32_t high = U16();
        return high << 8 | U8();
    }
    // A field of 0, 2, 4 or 8 bytes; one of 0 bytes reads as 0.
    std::uint64_t Sized(unsigned size) {
        switch (size) {
        case 0: return 0;
        case 2: return U16();
        case 4: return U32();
        case 8: {
            // The high half is read in a statement of its own for the same reason as in Flags: in
            // one expression the halves could be swapped.
            const std::uint64_t high = U32();
            return high << 32 | U32();
        }
        }
        Damaged();
    }
    FourCc Fcc() {
        const auto four = in_.bytes(Advance(4), 4);
        return {static_cast<char>(four[0]), static_cast<char>(four[1]), static_cast<char>(four[2]),
                static_cast<char>(four[3])};
    }
    // A string ended by a zero byte, or by the box's end.
    std::string Text() {
        std::string text;
        // The end is tested before each byte, so a string that is missing altogether reads as
        // empty instead of failing. An infe box that stops behind its content type thus gets an
        // empty encoding.
        while (at_ < in_.size()) {
            const std::uint8_t c = U8();
            if (c == 0) break;
            text.push_back(static_cast<char>(c));
        }
        return text;
    }
    std::vector<std::uint8_t> Rest() {
        const auto rest = in_.bytes(at_, in_.size() - at_);
        at_ = in_.size();
        return {rest.begin(), rest.end()};
    }

private:
    std::uint64_t Advance(std::uint64_t n) {
        const std::uint64_t at = at_;
        at_ += n;
        return at;
    }

    ByteReader in_;
    std::uint64_t at_;
};

// Widths the iloc box may declare for its fields. Sized also reads 2 bytes, but that is for item
// IDs, and as a declared width 2 is refused.
bool ValidSize(unsigned size) { return size == 0 || size == 4 || size == 8; }

std::uint32_t ReadPrimary(std::span<const std::uint8_t> bytes, const Box& box) {
    FieldReader in(bytes, box);
    const std::uint8_t version = in.Version();
    in.Flags();
    return version == 0 ? in.U16() : in.U32();
}

std::vector<ItemInfo> ReadInfos(std::span<const std::uint8_t> bytes, const Box& box) {
    FieldReader in(bytes, box);
    const std::uint8_t version = in.Version();
    in.Flags();
    // The entry count is taken as a hint: the infe boxes present are the items.
    if (version == 0) {
        // The count is read though unused, since At() must stand on the first infe box for
        // ReadBoxes below.
        in.U16();
    } else {
        in.U32();
    }
    std::vector<ItemInfo> infos;
    for (const Box& entry : ReadBoxes(bytes, in.At(), box.End())) {
        if (!entry.Is("infe")) continue;
        FieldReader field(bytes, entry);
        const std::uint8_t infeVersion = field.Version();
        field.Flags();
        if (infeVersion < 2) continue;  // no item type: no block of dates
        ItemInfo info;
        info.id = infeVersion == 2 ? field.U16() : field.U32();
        field.U16();  // protection index
        info.type = field.Fcc();
        // The name is dropped, but has to be read to reach the content type behind it.
        field.Text();  // item name
        if (info.type == veltrin::Fcc("mime")) {
            info.contentType = field.Text();
            info.contentEncoding = field.Text();
        }
        infos.push_back(std::move(info));
    }
    return infos;
}

// Each child box is one reference: its box type is the kind of reference, followed by the source
// ID, a count and that many target IDs. The version of the outer box sets the ID width for all
// children, which have no version of their own.
std::vector<ItemReference> ReadReferences(std::span<const std::uint8_t> bytes, const Box& box) {
    FieldReader in(bytes, box);
    const std::uint8_t version = in.Version();
    in.Flags();
    const unsigned idSize = version == 0 ? 2 : 4;
    std::vector<ItemReference> references;
    for (const Box& child : ReadBoxes(bytes, in.At(), box.End())) {
        FieldReader field(bytes, child);
        ItemReference reference{child.type, static_cast<std::uint32_t>(field.Sized(idSize)), {}};
        const std::uint16_t count = field.U16();
        for (std::uint16_t i = 0; i < count; ++i) {
            reference.to.push_back(static_cast<std::uint32_t>(field.Sized(idSize)));
        }
        references.push_back(std::move(reference));
    }
    return references;
}

// Adds without wrapping round: the test subtracts b from the maximum instead of adding first. On
// false, sum is left as it was.
bool AddWithin(std::uint64_t a, std::uint64_t b, std::uint64_t& sum) {
    if (a > std::numeric_limits<std::uint64_t>::max() - b) return false;
    sum = a + b;
    return true;
}

}  // namespace

// Writes the low `size` bytes of value, highest first: 0x1234 in 2 bytes gives 12 34, while
// 0x10000 in 2 bytes throws. A size of 0 accepts only the value 0 and writes nothing. The test for
// size < 8 comes first because shifting a 64-bit value by 64 is undefined.
void PutField(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned size) {
    if (size < 8 && value >> (8 * size) != 0) throw FormatFailure{FormatError::OffsetsOverflow};
    for (unsigned i = size; i-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

ItemLocations ItemLocations::Read(std::span<const std::uint8_t> bytes, const Box& box) {
    FieldReader in(bytes, box);
    ItemLocations table;
    table.version = in.Version();
    table.flags = in.Flags();
    if (table.version > 2) Damaged();
    // Each byte packs two widths, one in each half: 0x44 in the first means 4-byte offsets and
    // 4-byte lengths.
    const std::uint8_t sizes = in.U8(), more = in.U8();
    table.offsetSize = sizes >> 4;
    table.lengthSize = sizes & 0xFu;
    table.baseOffsetSize = more >> 4u;
    // From version 1 on the low half of the second byte is the width of the extent index. In
    // version 0 it has no meaning here, and is kept only so that Write can put it back.
    const bool hasMethod = table.version >= 1;
    (hasMethod ? table.indexSize : table.reservedNibble) = more & 0xFu;
    if (!ValidSize(table.offsetSize) || !ValidSize(table.lengthSize) || !ValidSize(table.baseOffsetSize) ||
        !ValidSize(table.indexSize)) {
        Damaged();
    }
    const unsigned idSize = table.version < 2 ? 2 : 4;
    const std::uint32_t count = table.version < 2 ? in.U16() : in.U32();
    // With a sum of 0 the extent loop would take no input, so the extent count would not be
    // bounded by the box's size; hence the check below.
    const unsigned extentBytes = table.offsetSize + table.lengthSize + table.indexSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        ItemLocation item;
        item.id = static_cast<std::uint32_t>(in.Sized(idSize));
        if (hasMethod) item.methodField = in.U16();
        item.dataReference = in.U16();
        item.baseOffset = in.Sized(table.baseOffsetSize);
        const std::uint16_t extents = in.U16();
        // Extents of no bytes at all can only be one: the whole of where the item lies.
        if (extentBytes == 0 && extents > 1) Damaged();
        for (std::uint16_t e = 0; e < extents; ++e) {
            ItemExtent extent;
            extent.index = in.Sized(table.indexSize);
            extent.offset = in.Sized(table.offsetSize);
            extent.length = in.Sized(table.lengthSize);
            item.extents.push_back(extent);
        }
        table.items.push_back(std::move(item));
    }
    // Bytes behind the last entry are kept, and Write appends them again.
    table.tail = in.Rest();
    return table;
}

std::vector<std::uint8_t> ItemLocations::Write() const {
    // The first four bytes hold the place of the box size, which is filled in at the end. The
    // result's length depends on widths and counts, not on the offsets, so WriteItems can measure
    // the meta box before it knows them.
    std::vector<std::uint8_t> out{0, 0, 0, 0, 'i', 'l', 'o', 'c'};
    PutField(out, version, 1);
    PutField(out, flags, 3);
    PutField(out, offsetSize << 4 | lengthSize, 1);
    PutField(out, baseOffsetSize << 4 | (version >= 1 ? indexSize : reservedNibble), 1);
    const unsigned idSize = version < 2 ? 2 : 4;
    // Before version 2 the count and the IDs have 16 bits, so a 65536th item or an ID above 0xFFFF
    // throws OffsetsOverflow.
    PutField(out, items.size(), idSize);
    for (const ItemLocation& item : items) {
        PutField(out, item.id, idSize);
        if (version >= 1) PutField(out, item.methodField, 2);
        PutField(out, item.dataReference, 2);
        PutField(out, item.baseOffset, baseOffsetSize);
        PutField(out, item.extents.size(), 2);
        for (const ItemExtent& extent : item.extents) {
            PutField(out, extent.index, indexSize);
            PutField(out, extent.offset, offsetSize);
            PutField(out, extent.length, lengthSize);
        }
    }
    out.insert(out.end(), tail.begin(), tail.end());
    std::vector<std::uint8_t> size;
    PutField(size, out.size(), 4);
    std::copy(size.begin(), size.end(), out.begin());
    return out;
}

// Returns the first entry of that ID, or null. The pointer goes into the items vector, so adding
// an item may invalidate it; WriteItems adds all its entries before it looks them up.
ItemLocation* ItemLocations::Find(std::uint32_t id) {
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const ItemLocation& item) { return item.id == id; });
    return found == items.end() ? nullptr : &*found;
}

const ItemLocation* ItemLocations::Find(std::uint32_t id) const { return const_cast<ItemLocations*>(this)->Find(id); }

HeifItems HeifItems::Read(std::span<const std::uint8_t> bytes) {
    HeifItems items;
    items.top = ReadBoxes(bytes, 0, bytes.size());
    const auto meta = FindBox(items.top, "meta");
    // The meta box's content opens with 4 bytes of version and flags, and its children start
    // behind them.
    if (!meta || meta->ContentSize() < 4) Damaged();
    items.meta = *meta;
    items.children = ReadBoxes(bytes, meta->ContentOffset() + 4, meta->End());
    const auto pitm = items.Child("pitm");
    const auto iinf = items.Child("iinf");
    const auto iloc = items.Child("iloc");
    if (!pitm || !iinf || !iloc) Damaged();
    items.primary = ReadPrimary(bytes, *pitm);
    items.infos = ReadInfos(bytes, *iinf);
    items.locations = ItemLocations::Read(bytes, *iloc);
    // A file without an iref box is accepted; its references stay empty and MetadataItem falls
    // back on the first match.
    if (const auto iref = items.Child("iref")) items.references = ReadReferences(bytes, *iref);
    return items;
}

// Gives the ranges in the order of the extents, which is the order of the item's bytes when they
// are joined or written back. The result has at least one range: an item that is unknown, has no
// extents or lies in another data source throws.
std::vector<ByteRange> HeifItems::RangesOf(std::uint32_t id, std::uint64_t fileSize) const {
    const ItemLocation* item = locations.Find(id);
    if (!item || item->dataReference != 0 || item->extents.empty()) Damaged();
    // The area offsets count from and must stay within: the whole file, or the content of the idat
    // box.
    ByteRange source{0, fileSize};
    if (item->Method() == static_cast<unsigned>(Construction::IdatOffset)) {
        const auto idat = Child("idat");
        if (!idat) Damaged();
        source = {idat->ContentOffset(), idat->End()};
    } else if (item->Method() != static_cast<unsigned>(Construction::FileOffset)) {
        Damaged();
    }
    std::vector<ByteRange> ranges;
    for (const ItemExtent& extent : item->extents) {
        // For an idat content at 1000 to 1200, a base offset of 20 and an extent at 30 of length
        // 50, relative is 50, begin is 1050 and the range ends at 1100.
        std::uint64_t relative = 0, begin = 0;
        if (!AddWithin(item->baseOffset, extent.offset, relative) || !AddWithin(source.begin, relative, begin) ||
            begin > source.end) {
            Damaged();
        }
        // A length of 0 means up to the end of the source, 1200 in that example. The subtraction
        // cannot wrap, as begin > source.end was refused above.
        const std::uint64_t length = extent.length == 0 ? source.end - begin : extent.length;
        if (length > source.end - begin) Damaged();
        ranges.push_back({begin, begin + length});
    }
    return ranges;
}

// Prefers an item with a "cdsc" reference to the primary picture. If items 5 and 7 both match and
// only 7 has one, 7 is returned; if neither has, 5, the first in the iinf box. None matching gives
// an empty result.
std::optional<std::uint32_t> HeifItems::MetadataItem(FourCc type, std::string_view contentType) const {
    std::optional<std::uint32_t> first;
    for (const ItemInfo& info : infos) {
        // An item with a content encoding is passed over, since its stored bytes would not be the
        // plain data.
        if (info.type != type || info.contentType != contentType || !info.contentEncoding.empty()) continue;
        for (const ItemReference& reference : references) {
            const bool describesPrimary =
                std::find(reference.to.begin(), reference.to.end(), primary) != reference.to.end();
            if (reference.type == Fcc("cdsc") && reference.from == info.id && describesPrimary) return info.id;
        }
        if (!first) first = info.id;
    }
    return first;
}

std::uint32_t HeifItems::LargestId() const {
    // The infos alone are not enough: ReadInfos skips old infe versions, whose items may still
    // have an iloc entry. WriteItems numbers new items upwards from this value, so an ID
    // overlooked here could be given out twice.
    std::uint32_t largest = primary;
    for (const ItemInfo& info : infos) largest = std::max(largest, info.id);
    for (const ItemLocation& item : locations.items) largest = std::max(largest, item.id);
    return largest;
}

}  // namespace veltrin
