// The XMP and IPTC copies of the Exif dates in IFD0: the XMP packet (tag 700), the
// IPTC record (tag 33723, the datasets themselves) and the Photoshop resources (tag
// 34377, without the identifier a JPEG puts in front). The shared readers take a
// Photoshop resource block, so the record is wrapped into one and unwrapped again.
#include <algorithm>
#include <string_view>

#include "exif/byte_reader.h"
#include "exif/exif_date_choice.h"
#include "exif/exif_layout.h"
#include "exif/iptc_dates.h"
#include "exif/xmp_dates.h"
#include "formats/tiff/tiff_file.h"
#include "formats/tiff/tiff_patch.h"

namespace veltrin {

namespace {

constexpr std::string_view kPhotoshopIdentifier{"Photoshop 3.0\0", 14};
constexpr std::uint32_t kIptcResource = 0x0404;
constexpr std::uint32_t kDigestResource = 0x0425;

// One resource of a block: its id and where its data stands.
struct Resource {
    std::uint32_t id;
    std::size_t data, size;
};

// The resources from `at` on: 4 bytes "8BIM", 2 bytes id, a name (1 byte length and
// the name, padded to an even size), 4 bytes size, the data padded to an even size.
// Nothing where they do not parse.
std::optional<std::vector<Resource>> Resources(std::span<const std::uint8_t> block, std::size_t at) {
    const ByteReader in(block, /*bigEndian=*/true);
    std::vector<Resource> found;
    try {
        while (at < block.size()) {
            const auto signature = in.bytes(at, 4);
            if (!std::ranges::equal(signature, std::string_view("8BIM"))) return std::nullopt;
            const std::uint32_t id = in.u16(at + 4);
            const std::size_t name = 1 + in.u8(at + 6);
            const std::size_t sizeAt = at + 6 + name + name % 2;
            const std::size_t size = in.u32(sizeAt);
            in.bytes(sizeAt + 4, size);
            found.push_back({id, sizeAt + 4, size});
            at = sizeAt + 4 + size + size % 2;
        }
    } catch (const FormatFailure&) {
        return std::nullopt;
    }
    return found;
}

void AppendResource(std::vector<std::uint8_t>& block, std::uint32_t id, std::span<const std::uint8_t> data) {
    const std::uint8_t head[] = {'8', 'B', 'I', 'M', static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0,
                                 static_cast<std::uint8_t>(data.size() >> 24), static_cast<std::uint8_t>(data.size() >> 16),
                                 static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size())};
    block.insert(block.end(), std::begin(head), std::end(head));
    block.insert(block.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) block.push_back(0);
}

std::span<const std::uint8_t> ValueOf(std::span<const std::uint8_t> file, const TiffFile::Field& f) {
    return ByteReader(file, false).bytes(f.value, f.size);
}

// Bytes a field of this type counts as one, for a block held as BYTE, UNDEFINED or LONG.
std::size_t UnitOf(const TiffFile::Field& f) { return f.type == kTypeLong ? 4 : 1; }

bool HoldsBytes(const TiffFile::Field& f) {
    return f.size > 4 && (f.type == 1 || f.type == kTypeAscii || f.type == kTypeUndefined || f.type == kTypeLong);
}

}  // namespace

std::optional<std::string> TiffFile::XmpPacket() const {
    const std::optional<Field> f = FieldOf(kXmp);
    if (!f || !HoldsBytes(*f)) return std::nullopt;
    const auto bytes = ValueOf(data_, *f);
    return std::string(bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> TiffFile::IptcBlock() const {
    std::vector<std::uint8_t> block(kPhotoshopIdentifier.begin(), kPhotoshopIdentifier.end());
    const std::optional<Field> iptc = FieldOf(kIptc);
    const std::optional<Field> photoshop = FieldOf(kPhotoshop);
    if (iptc && HoldsBytes(*iptc)) {
        AppendResource(block, kIptcResource, ValueOf(data_, *iptc));
        // The digest of the record, where the Photoshop resources keep one, follows it.
        if (photoshop && HoldsBytes(*photoshop)) {
            const auto resources = ValueOf(data_, *photoshop);
            for (const Resource& r : Resources(resources, 0).value_or(std::vector<Resource>{})) {
                if (r.id == kDigestResource) AppendResource(block, r.id, resources.subspan(r.data, r.size));
            }
        }
        return block;
    }
    if (photoshop && HoldsBytes(*photoshop)) {
        const auto resources = ValueOf(data_, *photoshop);
        block.insert(block.end(), resources.begin(), resources.end());
        return block;
    }
    return std::nullopt;
}

void TiffFile::PlanCopies(Patch& patch, const StampDate& date) {
    MetadataDates dates;
    const std::optional<MetadataClock> clock = DateTimeClock();
    if (options_.update_datetime) dates.dateTime = CopyDateOf(date, options_, OwnTime(DateKind::Modified), clock);
    if (options_.update_datetime_original) {
        dates.dateTimeOriginal = CopyDateOf(date, options_, OwnTime(DateKind::Taken), clock);
    }
    if (options_.update_datetime_digitized) {
        dates.dateTimeDigitized = CopyDateOf(date, options_, OwnTime(DateKind::Digitized), clock);
    }
    // A block laid over a directory cannot be rewritten where it stands.
    const auto placeable = [&](const Field& f) { return !Overlaps(f.value, f.value + static_cast<std::size_t>(f.size)); };

    if (const std::optional<Field> xmp = FieldOf(kXmp); xmp && HoldsBytes(*xmp)) {
        const XmpRewrite rewrite = RewriteXmpDates(*XmpPacket(), dates);
        if (rewrite.outcome == MetadataRewrite::Rewritten && placeable(*xmp) && xmp->type != kTypeLong) {
            patch.Place(*xmp, {rewrite.packet.begin(), rewrite.packet.end()},
                        static_cast<std::uint32_t>(rewrite.packet.size()));
        } else if (rewrite.outcome == MetadataRewrite::NoRoom) {
            notes_.push_back(FormatNote::XmpNoRoom);
        } else if (rewrite.outcome != MetadataRewrite::Unchanged) {
            notes_.push_back(FormatNote::XmpUnreadable);
        }
    }

    const std::optional<std::vector<std::uint8_t>> block = IptcBlock();
    if (!block) return;
    const IptcRewrite rewrite = RewriteIptcDates(*block, dates);
    if (rewrite.outcome == MetadataRewrite::Unchanged) return;
    const auto resources = rewrite.outcome == MetadataRewrite::Rewritten
                               ? Resources(rewrite.payload, kPhotoshopIdentifier.size())
                               : std::nullopt;
    const std::optional<Field> iptc = FieldOf(kIptc);
    const std::optional<Field> photoshop = FieldOf(kPhotoshop);
    const bool inIptc = iptc && HoldsBytes(*iptc);
    const Field& target = inIptc ? *iptc : *photoshop;
    if (!resources || !placeable(target)) {
        notes_.push_back(FormatNote::IptcUnreadable);
        return;
    }
    const std::span<const std::uint8_t> payload = rewrite.payload;
    std::vector<std::uint8_t> value;
    if (inIptc) {
        for (const Resource& r : *resources) {
            const auto data = payload.subspan(r.data, r.size);
            if (r.id == kIptcResource) value.assign(data.begin(), data.end());
            // The digest is rewritten where the Photoshop resources keep it: 16 bytes, in place.
            if (r.id != kDigestResource || !photoshop || !placeable(*photoshop)) continue;
            const auto old = Resources(ValueOf(data_, *photoshop), 0).value_or(std::vector<Resource>{});
            for (const Resource& o : old) {
                if (o.id == kDigestResource && o.size == r.size) patch.Put(photoshop->value + o.data, {data.begin(), data.end()});
            }
        }
    } else {
        value.assign(payload.begin() + static_cast<std::ptrdiff_t>(kPhotoshopIdentifier.size()), payload.end());
    }
    // A LONG field counts whole words: the record is padded with zero bytes, as readers allow.
    const std::size_t unit = UnitOf(target);
    value.resize((value.size() + unit - 1) / unit * unit);
    const auto count = static_cast<std::uint32_t>(value.size() / unit);
    patch.Place(target, std::move(value), count);
}

}  // namespace veltrin
