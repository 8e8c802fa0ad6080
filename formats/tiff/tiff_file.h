// One TIFF file held in memory whole, with an index of the fields the date writer needs.
//
//   header | ... IFD0, the Exif IFD, values, strips, tiles, more pages, in any order ... |
//
// A stamp never moves a byte that is there: a value of the same length is written
// where it stands; anything longer (an XMP packet that grew, a directory that gains
// an entry, a new Exif IFD) is added behind the end of the file, and only the offset
// that leads to it changes. Strips, tiles, SubIFDs, other pages and whatever else
// the file's offsets point at stay valid because none of them moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/stamp_options.h"
#include "exif/stamp_date.h"
#include "formats/photo_format.h"

namespace veltrin {

class TiffFile : public DatedFile {
public:
    // One directory entry as read: where it stands, and where its value does (inside
    // the entry when it takes at most 4 bytes).
    struct Field {
        std::size_t entry = 0;
        std::uint32_t type = 0;
        std::uint32_t count = 0;
        std::size_t value = 0;
        std::uint64_t size = 0;  // bytes of the value; 0 for a type no reader knows
    };

    // Tags of IFD0 and the Exif IFD the writer reads.
    static constexpr std::uint32_t kDateTime = 0x0132;
    static constexpr std::uint32_t kXmp = 700;
    static constexpr std::uint32_t kIptc = 33723;
    static constexpr std::uint32_t kPhotoshop = 34377;
    static constexpr std::uint32_t kExifIfdPointer = 0x8769;
    static constexpr std::uint32_t kDateTimeOriginal = 0x9003;
    static constexpr std::uint32_t kDateTimeDigitized = 0x9004;
    static constexpr std::uint32_t kOffsetTime = 0x9010;
    static constexpr std::uint32_t kOffsetTimeOriginal = 0x9011;
    static constexpr std::uint32_t kOffsetTimeDigitized = 0x9012;

    // Takes the whole file and, when a date option is on, walks its directories.
    // Throws NotAPhoto (no TIFF header), Unsupported (BigTIFF), DamagedMetadata (a
    // directory or value outside the file, a loop of directories) or TooLarge.
    TiffFile(std::vector<std::uint8_t> bytes, const StampOptions& options);

    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    std::optional<MetadataDay> DayOf(DateKind kind) const override;
    std::optional<MetadataClock> OwnTime(DateKind kind) const override;
    std::optional<MetadataDay> DateTakenFromCopies() const override;
    std::optional<MetadataClock> TimeTakenFromCopies() const override;
    // DateTime, DateTimeOriginal, DateTimeDigitized where the file has them, then the
    // dates of the XMP packet and the IPTC record.
    std::vector<MetadataDateField> DateFields() const override;

    // The packet of IFD0's XMP field; the IPTC record of its IPTC field, or else the
    // resources of its Photoshop field, as one Photoshop resource block.
    std::optional<std::string> XmpPacket() const override;
    std::optional<std::vector<std::uint8_t>> IptcBlock() const override;

    // Writes the date into the selected fields, as the JPEG engine does: in place where
    // they stand; a missing DateTimeOriginal (insert_datetime_original) and the zones of
    // the fields given a time (OffsetTime*) as new entries of the Exif IFD, which is
    // copied behind the end of the file with them (or made there, IFD0 then copied
    // with a pointer to it). With update_xmp_iptc the XMP and IPTC copies follow where
    // the file has them. Throws NoFieldSelected, or DamagedMetadata when the file
    // refuses the change; the bytes are then as they were.
    DateUpdate UpdateDates(const StampDate& date) override;

    std::span<const std::uint8_t> Head() const override { return data_; }
    const std::vector<std::uint8_t>& Bytes() const { return data_; }
    std::optional<StampDate> FileTime() const override { return fileDate_; }
    std::vector<FormatNote> Notes() const override { return notes_; }

    bool BigEndian() const { return bigEndian_; }
    // The field of IFD0 (the Exif IFD for the Exif tags) with this tag, as read.
    std::optional<Field> FieldOf(std::uint32_t tag) const;

private:
    struct Directory {
        std::size_t at = 0;
        std::vector<Field> fields;
    };
    struct Patch;
    struct NewEntry;
    void Walk();
    Directory ReadDirectory(std::size_t at, bool checkValues);
    std::optional<std::pair<std::size_t, std::size_t>> AsciiRange(std::uint32_t tag, std::size_t most) const;
    std::optional<MetadataClock> DateTimeClock() const;
    bool HoldsZone(std::uint32_t offsetTag) const;
    bool Overlaps(std::size_t begin, std::size_t end) const;
    void PlanExifEntries(Patch& patch, std::vector<NewEntry> entries) const;
    void PlanCopies(Patch& patch, const StampDate& date);
    std::optional<std::size_t> ExifVersionAt() const;

    std::vector<std::uint8_t> data_;
    StampOptions options_;
    bool bigEndian_ = false;
    Directory ifd0_;
    std::optional<Directory> exifIfd_;
    bool brokenExifPointer_ = false;  // an Exif IFD pointer that leads nowhere: none is added
    std::map<std::size_t, std::size_t> structure_;  // begin to end of the header and each directory
    std::vector<FormatNote> notes_;
    std::optional<StampDate> fileDate_;
};

}  // namespace veltrin
