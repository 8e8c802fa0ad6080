/*
 * Dates metadata blocks by packing them as segments into a small in-memory JPEG, letting
 * JpegExifFile do the work there, and unpacking the result. EnvelopeOf and BlocksOf are the two
 * directions of that packing. BlocksDatedFile keeps an engine over the current envelope and
 * forwards its date queries to it. An update runs engine, BlocksOf and Rebuild in that order, and
 * only then replaces the stored blocks and the engine. XMP and Photoshop blocks too large for a
 * segment stay beside the envelope, readable but out of the engine's reach.
 */
#include "formats/metadata_blocks.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "exif/exif_layout.h"
#include "exif/xmp_dates.h"
#include "formats/jpeg/jpeg_exif_file.h"
#include "formats/jpeg/jpeg_segments.h"

namespace veltrin {

namespace {

constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp13 = 0xED;
// The explicit length keeps the closing zero byte, which a plain literal would lose.
constexpr std::string_view kPhotoshop{"Photoshop 3.0\0", 14};
// The 2-byte length field tops out at 65535 and counts its own two bytes.
constexpr std::size_t kLargestPayload = 65533;

// Largest Photoshop block that passes: 65533 - 14 = 65519 bytes. The subtraction is unsigned, so
// an identifier must never be longer than kLargestPayload.
bool Fits(std::string_view identifier, std::size_t length) { return length <= kLargestPayload - identifier.size(); }

// Callers must have checked the size first: a length above 65535 would lose its high bits here and
// the walk would end the segment too soon. A 6-byte identifier with 292 payload bytes gives length
// 300, written 01 2C.
void PutSegment(std::vector<std::uint8_t>& out, std::uint8_t code, std::string_view identifier,
                std::span<const std::uint8_t> payload) {
    const std::size_t length = 2 + identifier.size() + payload.size();
    out.insert(out.end(), {0xFF, code, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    out.insert(out.end(), identifier.begin(), identifier.end());
    out.insert(out.end(), payload.begin(), payload.end());
}

std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::vector<std::uint8_t> EnvelopeOf(const MetadataBlocks& blocks) {
    std::vector<std::uint8_t> out{0xFF, 0xD8};
    const std::string_view exifId(reinterpret_cast<const char*>(kExifIdentifier.data()), kExifIdentifier.size());
    if (blocks.exif) PutSegment(out, kApp1, exifId, *blocks.exif);
    if (blocks.xmp) PutSegment(out, kApp1, kXmpIdentifier, BytesOf(*blocks.xmp));
    if (blocks.iptc) PutSegment(out, kApp13, kPhotoshop, *blocks.iptc);
    // An empty start of scan makes the walk end with StartOfScan; a missing block simply has no
    // segment before it.
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x02});
    return out;
}

// The first segment of each kind wins; later ones and unknown segments are passed over.
MetadataBlocks BlocksOf(std::span<const std::uint8_t> envelope) {
    const std::string_view exifId(reinterpret_cast<const char*>(kExifIdentifier.data()), kExifIdentifier.size());
    MetadataBlocks blocks;
    SegmentWalk walk(envelope, 2);
    while (walk.FindMarker() == SegmentWalk::Step::Marker) {
        const std::size_t start = walk.CodeAt() + 3;  // behind the code and the length
        const std::uint8_t code = walk.Code();
        // Stepping over the segment first proves that it ends within the envelope. A length of at
        // least 2 also puts Position() at or behind start, so the subtraction below cannot wrap.
        if (walk.SkipSegment() != SegmentWalk::Step::Marker) break;
        const auto payload = envelope.subspan(start, walk.Position() - start);
        if (code == kApp1 && !blocks.exif && StartsWith(payload, exifId)) {
            const auto tiff = payload.subspan(exifId.size());
            blocks.exif.emplace(tiff.begin(), tiff.end());
        } else if (code == kApp1 && !blocks.xmp && StartsWith(payload, kXmpIdentifier)) {
            const auto packet = payload.subspan(kXmpIdentifier.size());
            blocks.xmp.emplace(packet.begin(), packet.end());
        } else if (code == kApp13 && !blocks.iptc && StartsWith(payload, kPhotoshop)) {
            const auto resources = payload.subspan(kPhotoshop.size());
            blocks.iptc.emplace(resources.begin(), resources.end());
        }
    }
    return blocks;
}

BlocksDatedFile::BlocksDatedFile(const MetadataBlocks& blocks, const StampOptions& options)
    : blocks_(blocks), options_(options) {
    // The sizes are settled before EnvelopeOf runs, since PutSegment does not check them. An
    // oversized Exif block is refused outright, while the other two move to outside_ and leave
    // their place in blocks_ empty.
    if (blocks_.exif && blocks_.exif->size() > kLargestExifBlock) throw FormatFailure{FormatError::TooLarge};
    if (blocks_.xmp && !Fits(kXmpIdentifier, blocks_.xmp->size())) outside_.xmp = std::exchange(blocks_.xmp, {});
    if (blocks_.iptc && !Fits(kPhotoshop, blocks_.iptc->size())) outside_.iptc = std::exchange(blocks_.iptc, {});
    engine_ = std::make_unique<JpegExifFile>(EnvelopeOf(blocks_), options);
}

BlocksDatedFile::~BlocksDatedFile() = default;

std::optional<MetadataDay> BlocksDatedFile::DayOf(DateKind kind) const { return engine_->DayOf(kind); }
std::optional<MetadataClock> BlocksDatedFile::OwnTime(DateKind kind) const { return engine_->OwnTime(kind); }
std::optional<MetadataDay> BlocksDatedFile::DateTakenFromCopies() const { return engine_->DateTakenFromCopies(); }
std::optional<MetadataClock> BlocksDatedFile::TimeTakenFromCopies() const { return engine_->TimeTakenFromCopies(); }
std::vector<MetadataDateField> BlocksDatedFile::DateFields() const { return engine_->DateFields(); }
// Empty until an update has succeeded; a failed one leaves the earlier value.
std::optional<StampDate> BlocksDatedFile::FileTime() const { return fileTime_; }

// A packet the constructor set aside can still be read from here.
std::optional<std::string> BlocksDatedFile::XmpPacket() const { return blocks_.xmp ? blocks_.xmp : outside_.xmp; }

std::optional<std::vector<std::uint8_t>> BlocksDatedFile::IptcBlock() const {
    // The readers of the IPTC record take the block as a JPEG carries it.
    const auto& resources = blocks_.iptc ? blocks_.iptc : outside_.iptc;
    if (!resources) return std::nullopt;
    // The identifier goes back in front because the stored blocks are kept without it.
    std::vector<std::uint8_t> block(kPhotoshop.begin(), kPhotoshop.end());
    block.insert(block.end(), resources->begin(), resources->end());
    return block;
}

std::vector<FormatNote> BlocksDatedFile::Notes() const { return notes_; }

DatedFile::DateUpdate BlocksDatedFile::UpdateDates(const StampDate& date) {
    const DateUpdate update = engine_->UpdateDates(date);
    // A block the engine added appears here although `before` lacks it.
    MetadataBlocks after = BlocksOf(engine_->Head());
    const MetadataBlocks before = blocks_;
    // Rebuild may fail with head_ half changed, so a copy is kept to restore from.
    const std::vector<std::uint8_t> head = head_;
    try {
        // Called even when the update left the blocks equal.
        Rebuild(before, after);
    } catch (...) {
        head_ = head;
        // The engine already carries the new dates, so it is built again from the old blocks;
        // blocks_, notes_ and fileTime_ have not been touched yet.
        engine_ = std::make_unique<JpegExifFile>(EnvelopeOf(before), options_);
        throw;
    }
    blocks_ = std::move(after);
    // Notes and file time belong to the engine that did the update and must be taken before it is
    // replaced below.
    notes_ = engine_->Notes();
    // The engine never saw the oversized packet, so the note that it was left alone has to be
    // added here.
    if (outside_.xmp && options_.update_xmp_iptc) notes_.push_back(FormatNote::XmpNoRoom);
    fileTime_ = engine_->FileTime();
    // Read again, so that what is read after the update is what the container wrote.
    engine_ = std::make_unique<JpegExifFile>(EnvelopeOf(blocks_), options_);
    return update;
}

}  // namespace veltrin
