// The XMP and IPTC copies of the Exif dates. Many photo libraries read those first, so
// a re-dated photo must carry the new day there too; only copies the file already has
// change, and a block that cannot be rewritten stays as it was, with a note.
#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "exif/byte_reader.h"
#include "exif/exif_date_choice.h"
#include "exif/iptc_dates.h"
#include "formats/jpeg/jpeg_exif_file.h"
#include "formats/jpeg/jpeg_segments.h"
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

    std::size_t End() const { return code + 3 + payload.size(); }
};

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text) {
    return bytes.size() >= text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin(), [](char a, std::uint8_t b) {
               return static_cast<std::uint8_t>(a) == b;
           });
}

// The Photoshop resource block that consecutive APP13 segments carry between them: the
// first one's payload, then each further one's behind its identifier.
std::vector<std::uint8_t> JoinedBlock(const std::vector<Segment>& run) {
    std::vector<std::uint8_t> block(run.front().payload.begin(), run.front().payload.end());
    for (std::size_t k = 1; k < run.size(); ++k) {
        const std::span<const std::uint8_t> rest = run[k].payload.subspan(kPhotoshop.size());
        block.insert(block.end(), rest.begin(), rest.end());
    }
    return block;
}

// The block spread over segment payloads of at most kMaxSegmentPayload bytes, each
// beginning with the identifier, filled in order: at least `count` of them, those
// beyond the block's end holding the identifier alone.
std::vector<std::vector<std::uint8_t>> SplitBlock(std::span<const std::uint8_t> block, std::size_t count) {
    constexpr std::size_t kRoom = kMaxSegmentPayload - kPhotoshop.size();
    std::span<const std::uint8_t> rest = block.subspan(kPhotoshop.size());
    std::vector<std::vector<std::uint8_t>> payloads;
    while (!rest.empty() || payloads.size() < count) {
        const std::span<const std::uint8_t> part = rest.first(std::min(kRoom, rest.size()));
        rest = rest.subspan(part.size());
        std::vector<std::uint8_t>& payload = payloads.emplace_back(kPhotoshop.begin(), kPhotoshop.end());
        payload.insert(payload.end(), part.begin(), part.end());
    }
    return payloads;
}

// A segment's length field, 2 bytes counting itself, and its payload.
void AppendSegmentBody(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload) {
    if (payload.size() > kMaxSegmentPayload) throw FormatFailure{FormatError::DamagedMetadata};
    const std::size_t length = payload.size() + 2;
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), payload.begin(), payload.end());
}

// What replaces a run of APP13 segments from behind the first one's code byte to the
// end of the last one: the new block in as many segments as it needs. The bytes
// between two old segments (fill bytes, stray bytes and the marker's FF) stay between
// the same two new ones; where such bytes are more than the FF, the run keeps enough
// segments to hold them in place.
std::vector<std::uint8_t> RunReplacement(std::span<const std::uint8_t> jpeg, const std::vector<Segment>& run,
                                         std::span<const std::uint8_t> block) {
    // ... segment k - 1's payload | [stray bytes] [fill FF] FF | ED  2 bytes length  segment k's payload ...
    //                              gaps[k - 1]
    const ByteReader in(jpeg, /*bigEndian=*/true);
    std::vector<std::span<const std::uint8_t>> gaps;
    std::size_t atLeast = 1;
    for (std::size_t k = 1; k < run.size(); ++k) {
        gaps.push_back(in.bytes(run[k - 1].End(), run[k].code - run[k - 1].End()));
        if (gaps.back().size() > 1) atLeast = k + 1;
    }
    constexpr std::uint8_t kMarkerFf[] = {0xFF};
    std::vector<std::uint8_t> out;
    const auto payloads = SplitBlock(block, atLeast);
    for (std::size_t k = 0; k < payloads.size(); ++k) {
        if (k > 0) {
            const std::span<const std::uint8_t> gap = k - 1 < gaps.size() ? gaps[k - 1] : kMarkerFf;
            out.insert(out.end(), gap.begin(), gap.end());
            out.push_back(kApp13);
        }
        AppendSegmentBody(out, payloads[k]);
    }
    return out;
}

}  // namespace

struct JpegExifFile::CopySegments {
    std::optional<Segment> xmp;  // the first standard XMP packet; extended XMP segments stay
    // The first Photoshop resource block: its APP13 segment and the APP13 segments right
    // behind it that begin with the identifier too, which carry the rest of a large block.
    std::vector<Segment> iptc;
};

JpegExifFile::CopySegments JpegExifFile::FindCopySegments() const {
    CopySegments found;
    const ByteReader jpeg(data_, /*bigEndian=*/true);
    SegmentWalk walk(data_, 2);
    bool iptcGoesOn = false;
    while (walk.FindMarker() == SegmentWalk::Step::Marker) {
        const std::size_t code = walk.CodeAt();
        const std::uint8_t kind = walk.Code();
        if (walk.SkipSegment() != SegmentWalk::Step::Marker) break;
        // code, 2 bytes length L (counting itself), L - 2 bytes payload
        const std::uint64_t length = jpeg.u16(code + 1);
        const std::span<const std::uint8_t> payload = jpeg.bytes(code + 3, length - 2);
        if (kind == kApp1 && !found.xmp && StartsWith(payload, kXmpIdentifier)) found.xmp = Segment{code, payload};
        iptcGoesOn = kind == kApp13 && StartsWith(payload, kPhotoshop) && (found.iptc.empty() || iptcGoesOn);
        if (iptcGoesOn) found.iptc.push_back(Segment{code, payload});
    }
    return found;
}

void JpegExifFile::UpdateCopies(const StampDate& date) {
    // What each selected field's copies get: the date written into the field, with
    // its time and zone (exif/exif_date_choice.h).
    const auto copy = [&](int key) { return CopyDateOf(date, options_, OwnTime(key), DateTimeClock()); };
    MetadataDates dates;
    if (options_.update_datetime) dates.dateTime = copy(kDateTime);
    if (options_.update_datetime_original) dates.dateTimeOriginal = copy(kDateTimeOriginal);
    if (options_.update_datetime_digitized) dates.dateTimeDigitized = copy(kDateTimeDigitized);

    const CopySegments found = FindCopySegments();
    // The later bytes first, so that replacing them moves nothing the other change needs.
    struct Change {
        std::size_t from, to;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Change> changes;
    if (found.xmp) {
        const std::span<const std::uint8_t> bytes = found.xmp->payload.subspan(kXmpIdentifier.size());
        const std::string_view packet(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        XmpRewrite rewrite = RewriteXmpDates(packet, dates);
        if (rewrite.outcome == MetadataRewrite::Rewritten) {
            std::vector<std::uint8_t> payload(kXmpIdentifier.begin(), kXmpIdentifier.end());
            payload.insert(payload.end(), rewrite.packet.begin(), rewrite.packet.end());
            std::vector<std::uint8_t> body;
            AppendSegmentBody(body, payload);
            changes.push_back({found.xmp->code + 1, found.xmp->End(), std::move(body)});
        } else if (rewrite.outcome == MetadataRewrite::Unreadable) {
            notes_.push_back(FormatNote::XmpUnreadable);
        } else if (rewrite.outcome == MetadataRewrite::NoRoom) {
            notes_.push_back(FormatNote::XmpNoRoom);
        }
    }
    if (!found.iptc.empty()) {
        const IptcRewrite rewrite = RewriteIptcDates(JoinedBlock(found.iptc), dates);
        if (rewrite.outcome == MetadataRewrite::Rewritten) {
            changes.push_back({found.iptc.front().code + 1, found.iptc.back().End(),
                               RunReplacement(data_, found.iptc, rewrite.payload)});
        } else if (rewrite.outcome == MetadataRewrite::Unreadable) {
            notes_.push_back(FormatNote::IptcUnreadable);
        }
    }
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.from > b.from; });
    for (const Change& change : changes) ReplaceBytes(change.from, change.to, change.bytes);
}

void JpegExifFile::ReplaceBytes(std::size_t from, std::size_t to, std::span<const std::uint8_t> bytes) {
    // The file must stay within the size the engine can hold (its `size` is 32 bits).
    constexpr auto kMaxFile = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (to < from || to > data_.size() || bytes.size() > kMaxFile || data_.size() - (to - from) > kMaxFile - bytes.size()) {
        throw FormatFailure{FormatError::DamagedMetadata};
    }
    const std::size_t removed = to - from;
    std::vector<std::uint8_t> out;
    out.reserve(data_.size() - removed + bytes.size());
    const auto at = [&](std::size_t pos) { return data_.begin() + static_cast<std::ptrdiff_t>(pos); };
    out.insert(out.end(), data_.begin(), at(from));
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), at(to), data_.end());
    data_ = std::move(out);
    ShiftPositions(to, static_cast<std::ptrdiff_t>(bytes.size()) - static_cast<std::ptrdiff_t>(removed));
}

void JpegExifFile::ShiftPositions(std::size_t from, std::ptrdiff_t by) {
    // Everything recorded behind the replaced segment moved with the bytes.
    const auto shift = [&](std::size_t& pos) {
        if (pos >= from) pos = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pos) + by);
    };
    if (by == 0) return;
    shift(tiff_);
    shift(newSegmentAt_);
    for (auto& [key, ref] : tagIndex_) {
        shift(ref.entry);
        if (ref.value) shift(*ref.value);
    }
    for (auto* list : {&offsetFixups_, &inlineOffsets_}) {
        for (OffsetFixup& fixup : *list) {
            shift(fixup.field);
            shift(fixup.target);
        }
    }
    if (exifPointerField_) shift(*exifPointerField_);
}

std::optional<std::string> JpegExifFile::XmpPacket() const {
    const CopySegments found = FindCopySegments();
    if (!found.xmp) return std::nullopt;
    const std::span<const std::uint8_t> packet = found.xmp->payload.subspan(kXmpIdentifier.size());
    return std::string(packet.begin(), packet.end());
}

std::optional<std::vector<std::uint8_t>> JpegExifFile::IptcBlock() const {
    const CopySegments found = FindCopySegments();
    if (found.iptc.empty()) return std::nullopt;
    return JoinedBlock(found.iptc);
}

std::optional<JpegExifFile::FieldDay> JpegExifFile::DateTakenFromCopies() const {
    std::optional<MetadataDay> taken;
    if (const std::optional<std::string> packet = XmpPacket()) taken = XmpDateTaken(*packet);
    if (!taken) {
        if (const std::optional<std::vector<std::uint8_t>> block = IptcBlock()) taken = IptcDateCreated(*block);
    }
    if (!taken) return std::nullopt;
    return FieldDay{taken->year, taken->month, taken->day};
}

std::optional<JpegExifFile::ClockTime> JpegExifFile::TimeTakenFromCopies() const {
    // From the block that gave the day, never from the other one.
    std::optional<MetadataClock> clock;
    if (const std::optional<std::string> packet = XmpPacket(); packet && XmpDateTaken(*packet)) {
        clock = XmpTimeTaken(*packet);
    } else if (const std::optional<std::vector<std::uint8_t>> block = IptcBlock()) {
        clock = IptcTimeCreated(*block);
    }
    if (!clock) return std::nullopt;
    return ClockTime{clock->hour, clock->minute, clock->second};
}

}  // namespace veltrin
