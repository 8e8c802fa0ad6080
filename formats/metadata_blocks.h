// The dates of a container that holds the same three blocks a JPEG file does (an
// Exif TIFF block, an XMP packet, a Photoshop block with the IPTC record), only
// wrapped otherwise: PNG chunks, RIFF chunks, HEIF items. The blocks are dated by the
// one engine that dates JPEG files, set in a JPEG-shaped envelope in memory:
//
//   FF D8 | APP1 "Exif" 00 00 + TIFF | APP1 XMP namespace 00 + packet |
//         | APP13 "Photoshop 3.0" 00 + resources | FF DA 00 02 (end of the blocks)
//
// so that every container gets the same fields, zones, copies, file time and notes.
// A container finds its blocks, and puts the changed ones back (Rebuild).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/photo_format.h"

namespace veltrin {

struct MetadataBlocks {
    std::optional<std::vector<std::uint8_t>> exif;  // TIFF data from its byte order mark ("II*\0", "MM\0*")
    std::optional<std::string> xmp;                 // one XMP packet
    std::optional<std::vector<std::uint8_t>> iptc;  // Photoshop resources ("8BIM" ...), the IPTC record among them

    bool operator==(const MetadataBlocks&) const = default;
};

// The largest block the envelope holds: a JPEG segment's payload, less its identifier.
inline constexpr std::size_t kLargestExifBlock = 65533 - 6;

class BlocksDatedFile : public DatedFile {
public:
    // Throws DamagedMetadata for a damaged Exif block, TooLarge for an Exif block
    // beyond kLargestExifBlock. An XMP packet or Photoshop block too large for the
    // envelope is read by the readers of the copies but not rewritten (a note).
    BlocksDatedFile(const MetadataBlocks& blocks, const StampOptions& options);
    ~BlocksDatedFile() override;

    std::optional<MetadataDay> DayOf(DateKind kind) const override;
    std::optional<MetadataClock> OwnTime(DateKind kind) const override;
    std::optional<MetadataDay> DateTakenFromCopies() const override;
    std::optional<MetadataClock> TimeTakenFromCopies() const override;
    std::vector<MetadataDateField> DateFields() const override;
    std::optional<std::string> XmpPacket() const override;
    std::optional<std::vector<std::uint8_t>> IptcBlock() const override;

    // Dates the blocks, then has the container put them back; a throw from either
    // leaves the head and the blocks as they were.
    DateUpdate UpdateDates(const StampDate& date) override;
    std::span<const std::uint8_t> Head() const override { return head_; }
    std::optional<StampDate> FileTime() const override;
    std::vector<FormatNote> Notes() const override;

protected:
    // The blocks as they stand: the new ones after an update.
    const MetadataBlocks& Blocks() const { return blocks_; }
    // Puts the blocks back into head_. `before` says which the file had: one missing
    // there was made by the update. Throws FormatFailure to refuse the change.
    virtual void Rebuild(const MetadataBlocks& before, const MetadataBlocks& after) = 0;

    std::vector<std::uint8_t> head_;  // the container's bytes, set by the container

private:
    MetadataBlocks blocks_;
    MetadataBlocks outside_;  // blocks too large for the envelope: read, kept as they are
    StampOptions options_;
    std::unique_ptr<DatedFile> engine_;
    std::vector<FormatNote> notes_;         // of the last update
    std::optional<StampDate> fileTime_;     // chosen by the last update
};

// The envelope the blocks are dated in, and the blocks read back out of it: for the
// tests of the envelope.
std::vector<std::uint8_t> EnvelopeOf(const MetadataBlocks& blocks);
MetadataBlocks BlocksOf(std::span<const std::uint8_t> envelope);

}  // namespace veltrin
