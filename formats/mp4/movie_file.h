// One movie (MP4, MOV, M4V, 3GP) seen through a window: only its index (the moov
// box) and a top-level XMP box are read into memory; the picture and sound data,
// however large, stay in the file and are copied file to file by the save.
//
//   | ftyp | moov (dates: mvhd, tkhd, mdhd, meta/keys, udta) | mdat ... | uuid (XMP) |
//
// Which date field stands for which of a photo's dates:
//   Taken      Keys CreationDate (com.apple.quicktime.creationdate), udta ©day, and
//              else the movie's creation time (mvhd)
//   Digitized  the creation times of the movie, its tracks and their media
//   Modified   their modification times
// A stamp of Taken or Digitized writes every creation time, one of Taken the text
// dates too, and one of Modified every modification time; the XMP packet's dates
// follow as in a photo. A header time of 0 (unknown) is written like any other.
// Every value changes where it stands in its own width; only the XMP packet may
// grow or shrink, and then the chunk offsets that point behind it follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/stamp_options.h"
#include "formats/mp4/movie_time.h"
#include "formats/photo_format.h"

namespace veltrin {

class MovieFile : public DatedFile {
public:
    // Reads the top-level boxes, the moov box and a top-level XMP box. Throws
    // NotAPhoto, DamagedMetadata (a box that does not fit, no moov or mvhd) or
    // TooLarge (a moov box too large to hold).
    MovieFile(const FileWindow& file, const StampOptions& options);

    std::optional<MetadataDay> DayOf(DateKind kind) const override;
    std::optional<MetadataClock> OwnTime(DateKind kind) const override;
    std::optional<MetadataDay> DateTakenFromCopies() const override;
    std::optional<MetadataClock> TimeTakenFromCopies() const override;
    std::vector<MetadataDateField> DateFields() const override;
    std::optional<std::string> XmpPacket() const override;

    DateUpdate UpdateDates(const StampDate& date) override;
    // The moov box as it stands.
    std::span<const std::uint8_t> Head() const override { return regions_.front().bytes; }
    std::vector<ContentPiece> NewContent(std::uint64_t headLength, std::uint64_t fileSize) const override;
    std::optional<StampDate> FileTime() const override { return fileTime_; }
    std::vector<FormatNote> Notes() const override { return notes_; }

private:
    // A part of the file held in memory, and where it stood.
    struct Region {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::vector<std::uint8_t> bytes;
        bool changed = false;
    };
    // A time in a header box: 4 bytes (version 0) or 8 (version 1) at `at` of the moov.
    struct HeaderTime {
        std::size_t at;
        bool wide;
        bool creation;
        const char* name;
    };
    // A text date at `at` of the moov, `length` bytes.
    struct TextField {
        std::size_t at;
        std::size_t length;
        const char* name;
    };
    // Where an XMP packet stands: in which region, and the boxes around it (offsets in
    // that region, outermost first) whose sizes follow its length.
    struct XmpPlace {
        std::size_t region;
        std::size_t at;
        std::size_t length;
        std::vector<std::size_t> boxes;
    };
    // What the walk over the moov finds.
    struct Index {
        std::vector<HeaderTime> times;
        std::vector<TextField> texts;
        std::optional<XmpPlace> xmp;
        std::vector<std::size_t> chunkTables;  // stco and co64 boxes
    };

    Index WalkMoov() const;
    std::uint64_t TimeAt(const HeaderTime& field) const;
    std::optional<TextDate> TextAt(const TextField& field) const;
    std::optional<WallClock> Clock(DateKind kind) const;
    std::optional<XmpPlace> XmpWhere() const;
    void WriteXmp(const MetadataDates& dates);
    bool ShiftChunkOffsets();

    std::vector<Region> regions_;  // the moov first, then a top-level XMP box
    Index index_;
    bool fragmented_ = false;      // top-level boxes that count offsets of their own
    StampOptions options_;
    std::optional<StampDate> fileTime_;
    std::vector<FormatNote> notes_;
};

}  // namespace veltrin
