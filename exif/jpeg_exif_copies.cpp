// The XMP and IPTC copies of the Exif dates. Many photo libraries read those first, so
// a re-dated photo must carry the new day there too; only copies the file already has
// change, and a block that cannot be rewritten stays as it was, with a note.
#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "core/messages.h"
#include "exif/byte_reader.h"
#include "exif/iptc_dates.h"
#include "exif/jpeg_exif_file.h"
#include "exif/jpeg_segments.h"
#include "exif/metadata_dates.h"
#include "exif/xmp_dates.h"

namespace veltrin {

namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp13 = 0xED;
constexpr std::string_view kPhotoshop{"Photoshop 3.0\0", 14};

// A segment: the position of its marker's code byte, its payload behind the 2-byte length.
struct Segment {
    std::size_t code = 0;
    std::span<const std::uint8_t> payload;
};

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
    return bytes.size() >= text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin(), [](char a, std::uint8_t b) {
               return static_cast<std::uint8_t>(a) == b;
           });
}

MetadataDate::Time Exact(MetadataDate& date, int hour, int minute, int second) {
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    return MetadataDate::Time::Exact;
}

}  // namespace

struct JpegExifFile::CopySegments {
    std::optional<Segment> xmp;   // the first standard XMP packet; extended XMP segments stay
    std::optional<Segment> iptc;  // the first Photoshop resource block
};

JpegExifFile::CopySegments JpegExifFile::FindCopySegments() const {
    CopySegments found;
    if (!data) return found;
    const ByteReader jpeg(*data, /*bigEndian=*/true);
    SegmentWalk walk(*data, 2);
    while (walk.FindMarker() == SegmentWalk::Step::Marker) {
        const std::size_t code = walk.CodeAt();
        const std::uint8_t kind = walk.Code();
        if (walk.SkipSegment() != SegmentWalk::Step::Marker) break;
        // code, 2 bytes length L (counting itself), L - 2 bytes payload
        const std::uint64_t length = jpeg.u16(code + 1);
        const std::span<const std::uint8_t> payload = jpeg.bytes(code + 3, length - 2);
        if (kind == kApp1 && !found.xmp && StartsWith(payload, kXmpIdentifier)) found.xmp = Segment{code, payload};
        if (kind == kApp13 && !found.iptc && StartsWith(payload, kPhotoshop)) found.iptc = Segment{code, payload};
    }
    return found;
}

void JpegExifFile::UpdateCopies(const StampDate& date) {
    // What each selected field's copies get: the date written into the field, with
    // its time and zone; a time the field was given blank is left out, as XMP and
    // IPTC allow, and one that stands in for an unknown time is marked so.
    const auto copy = [&](int key) {
        MetadataDate m;
        m.year = date.year;
        m.month = date.month;
        m.day = date.day;
        const bool noon = options_.noon_for_unknown_time;
        const auto zoneAt = [&](int h, int mi, int sec) { m.zone = ZoneOf(date, ClockTime{h, mi, sec}); };
        if (date.time == TimeChoice::Exact) {
            m.time = Exact(m, date.hour, date.minute, date.second);
            zoneAt(date.hour, date.minute, date.second);
        } else if (date.time == TimeChoice::FromFile && options_.retain_time) {
            // Each copy keeps its own time; one without gets the time its field got.
            m.time = MetadataDate::Time::KeepOwn;
            if (const auto own = OwnTime(key)) {
                m.fallback = std::array{own->hour, own->minute, own->second};
            } else if (timeKnown) {
                m.fallback = std::array{hour, minute, second};
            } else if (noon) {
                m.fallback = std::array{12, 0, 0};
                m.standIn = true;
            }
            const auto at = m.fallback.value_or(std::array{12, 0, 0});
            zoneAt(at[0], at[1], at[2]);
        } else if (noon) {
            m.time = Exact(m, 12, 0, 0);
            m.standIn = true;
            zoneAt(12, 0, 0);
        }
        return m;
    };
    MetadataDates dates;
    if (options_.update_datetime) dates.dateTime = copy(kDateTime);
    if (options_.update_datetime_original) dates.dateTimeOriginal = copy(kDateTimeOriginal);
    if (options_.update_datetime_digitized) dates.dateTimeDigitized = copy(kDateTimeDigitized);

    const CopySegments found = FindCopySegments();
    // The later segment first, so that replacing it moves nothing the other one needs.
    struct Change {
        std::size_t code;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Change> changes;
    if (found.xmp) {
        const std::span<const std::uint8_t> bytes = found.xmp->payload.subspan(kXmpIdentifier.size());
        const std::string_view packet(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        XmpRewrite rewrite = RewriteXmpDates(packet, dates);
        if (rewrite.outcome == MetadataRewrite::Rewritten) {
            std::vector<std::uint8_t> payload(kXmpIdentifier.begin(), kXmpIdentifier.end());
            payload.insert(payload.end(), rewrite.packet.begin(), rewrite.packet.end());
            changes.push_back({found.xmp->code, std::move(payload)});
        } else if (rewrite.outcome == MetadataRewrite::Unreadable) {
            notes.push_back(kMsgXmpUnreadable);
        } else if (rewrite.outcome == MetadataRewrite::NoRoom) {
            notes.push_back(kMsgXmpNoRoom);
        }
    }
    if (found.iptc) {
        IptcRewrite rewrite = RewriteIptcDates(found.iptc->payload, dates);
        if (rewrite.outcome == MetadataRewrite::Rewritten) {
            changes.push_back({found.iptc->code, std::move(rewrite.payload)});
        } else if (rewrite.outcome == MetadataRewrite::Unreadable) {
            notes.push_back(kMsgIptcUnreadable);
        } else if (rewrite.outcome == MetadataRewrite::NoRoom) {
            notes.push_back(kMsgIptcNoRoom);
        }
    }
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.code > b.code; });
    for (const Change& change : changes) ReplaceSegment(change.code, change.payload);
}

void JpegExifFile::ReplaceSegment(std::size_t code, std::span<const std::uint8_t> payload) {
    // code, 2 bytes length L (counting itself), L - 2 bytes payload
    const ByteReader jpeg(*data, /*bigEndian=*/true);
    const std::size_t oldLength = jpeg.u16(code + 1);
    const std::size_t newLength = payload.size() + 2;
    if (newLength > 0xFFFF || data->size() - oldLength > std::numeric_limits<std::int32_t>::max() - newLength) {
        throw Error{kMsgInvalidExif};
    }
    std::vector<std::uint8_t> out;
    out.reserve(data->size() - oldLength + newLength);
    const auto at = [&](std::size_t pos) { return data->begin() + static_cast<std::ptrdiff_t>(pos); };
    out.insert(out.end(), data->begin(), at(code + 1));
    out.push_back(static_cast<std::uint8_t>(newLength >> 8));
    out.push_back(static_cast<std::uint8_t>(newLength));
    out.insert(out.end(), payload.begin(), payload.end());
    const std::size_t segmentEnd = code + 1 + oldLength;
    out.insert(out.end(), at(segmentEnd), data->end());
    data = std::move(out);
    size = static_cast<std::int32_t>(data->size());
    ShiftPositions(segmentEnd, static_cast<std::ptrdiff_t>(newLength) - static_cast<std::ptrdiff_t>(oldLength));
}

void JpegExifFile::ShiftPositions(std::size_t from, std::ptrdiff_t by) {
    // Everything recorded behind the replaced segment moved with the bytes.
    const auto shift = [&](std::size_t& pos) {
        if (pos >= from) pos = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pos) + by);
    };
    if (by == 0) return;
    shift(tiff);
    shift(newSegmentAt_);
    for (auto& [key, ref] : tagIndex) {
        shift(ref.entry);
        if (ref.value) shift(*ref.value);
    }
    for (auto* list : {&offsetFixups, &inlineOffsets_}) {
        for (OffsetFixup& fixup : *list) {
            shift(fixup.field);
            shift(fixup.target);
        }
    }
    if (exifPointerField_) shift(*exifPointerField_);
}

std::optional<JpegExifFile::FieldDay> JpegExifFile::DateTakenFromCopies() const {
    const CopySegments found = FindCopySegments();
    std::optional<MetadataDay> taken;
    if (found.xmp) {
        const std::span<const std::uint8_t> packet = found.xmp->payload.subspan(kXmpIdentifier.size());
        taken = XmpDateTaken(std::string_view(reinterpret_cast<const char*>(packet.data()), packet.size()));
    }
    if (!taken && found.iptc) taken = IptcDateCreated(found.iptc->payload);
    if (!taken) return std::nullopt;
    return FieldDay{taken->year, taken->month, taken->day};
}

}  // namespace veltrin
