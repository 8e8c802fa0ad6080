// One JPEG file held in memory with an index of the Exif fields the date writer needs.
#pragma once

#include <array>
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

// The engine works on bytes in memory only; reading a photo under its lock and
// writing it back safely belong to the file-safety layer (filesafety/). It throws
// FormatFailure.
class JpegExifFile : public DatedFile {
public:
    // Positions are indices into the bytes.
    struct TagRef {
        std::size_t entry = 0;                 // 12-byte directory entry; for key 225 the position of IFD0
        std::optional<std::size_t> value;      // value of a date field, or the sub-directory of a pointer
    };

    struct OffsetFixup {
        std::size_t field;   // where a 4-byte offset is stored
        std::size_t target;  // where it points (tiff + offset)
    };

    // Keys of the tag index.
    static constexpr int kExifSegment = 225;
    static constexpr int kDateTime = 0x0132;
    static constexpr int kDateTimeOriginal = 0x9003;
    static constexpr int kDateTimeDigitized = 0x9004;
    // The zone each date field's time of day was recorded in: "+HH:MM" and a zero byte.
    static constexpr int kOffsetTime = 0x9010;
    static constexpr int kOffsetTimeOriginal = 0x9011;
    static constexpr int kOffsetTimeDigitized = 0x9012;
    static constexpr int kExifIfdPointer = 0x8769;
    static constexpr int kGpsIfdPointer = 0x8825;
    static constexpr int kInteropIfdPointer = 0xA005;

    // Takes the bytes of a JPEG file's head (or the whole file) and, when a date option
    // is on, parses its Exif block. Throws NotAPhoto, DamagedMetadata (a damaged Exif
    // block) or TooLarge (too large to be held).
    JpegExifFile(std::vector<std::uint8_t> bytes, const StampOptions& options);

    JpegExifFile(const JpegExifFile&) = delete;
    JpegExifFile& operator=(const JpegExifFile&) = delete;

    // Byte-order aware reads of the TIFF data; throw DamagedMetadata past the end.
    std::uint32_t Read16(std::size_t pos) const;
    std::uint32_t Read32(std::size_t pos) const;

    // The calendar day a date field (DateTime, DateTimeOriginal, DateTimeDigitized)
    // holds: the numbers at bytes 0, 5 and 8 of its value, "YYYY:MM:DD", as they
    // stand, unchecked. Nothing when the file has no such field.
    using FieldDay = MetadataDay;
    std::optional<FieldDay> DayOf(int key) const;

    // The time of day a date field holds, "HH:MM:SS" behind its day; nothing for a
    // blank time, a value too short to hold one, or no such field.
    using ClockTime = MetadataClock;
    std::optional<ClockTime> OwnTime(int key) const;

    // The 19 characters of one new date value and a zero byte. `ownTime` is the
    // time the field being written holds now, if it holds a valid one.
    std::array<char, 20> FormatExifDate(const StampDate& date, std::optional<ClockTime> ownTime = {}) const;

    // Writes the date into the selected fields in memory, and creates the fields
    // the options ask for. Each field given a time of day gets its zone in its offset
    // field (OffsetTime, OffsetTimeOriginal, OffsetTimeDigitized), added where missing
    // while the segment has room; a field given a blank time gets a blank zone where
    // it has one. A field that keeps its own time keeps its own zone. With
    // update_xmp_iptc, the XMP and IPTC copies of the selected fields follow where the
    // file has them. Throws NoFieldSelected when no date field is selected, and
    // DamagedMetadata when the file refuses the change; the bytes are then as they
    // were. A copy that cannot be rewritten stays as it was, with a note.
    DateUpdate UpdateDates(const StampDate& date) override;

    // The day the photo was taken as the XMP packet (exif:DateTimeOriginal, else
    // photoshop:DateCreated) or else the IPTC record (DateCreated) says; nothing
    // when neither has a whole calendar day.
    std::optional<FieldDay> DateTakenFromCopies() const override;
    // The time of day of the copy DateTakenFromCopies takes the day from; nothing when
    // that copy gives none, or no copy gives a day.
    std::optional<ClockTime> TimeTakenFromCopies() const override;

    // The copies of the dates as the file holds them, for a reader of their dates: the
    // packet of the first standard XMP segment, and the first Photoshop resource block
    // ("Photoshop 3.0" 00 and its resources, joined where consecutive APP13 segments
    // carry it between them), as exif/xmp_dates.h and exif/iptc_dates.h read them.
    // Nothing where the file has none.
    std::optional<std::string> XmpPacket() const override;
    std::optional<std::vector<std::uint8_t>> IptcBlock() const override;

    // The date fields by what they say, as DatedFile reads them.
    std::optional<MetadataDay> DayOf(DateKind kind) const override { return DayOf(KeyOf(kind)); }
    std::optional<MetadataClock> OwnTime(DateKind kind) const override { return OwnTime(KeyOf(kind)); }
    // DateTime, DateTimeOriginal, DateTimeDigitized where the file has them, then the
    // dates of the XMP packet and the IPTC block.
    std::vector<MetadataDateField> DateFields() const override;

    // The modification time the file is to get when the options ask for one, in local
    // time: the date written, at the time chosen for it (an exact time, or 12:00:00
    // for an unknown one), else at the clock time the file's DateTime held, else at
    // noon. None before an update.
    std::optional<StampDate> FileTime() const override { return fileDate_; }

    // The bytes as they stand: the new ones after an update.
    std::span<const std::uint8_t> Head() const override { return data_; }
    const std::vector<std::uint8_t>& Bytes() const { return data_; }
    // Messages about this file that did not stop it from being dated (a copy of the
    // dates that could not be rewritten), in the order they arose.
    std::vector<FormatNote> Notes() const override { return notes_; }

    // --- what the walk over the Exif block found, for the tests of the walk ---
    bool BigEndian() const { return bigEndian_; }
    std::size_t Tiff() const { return tiff_; }
    std::int32_t App1Length() const { return app1Length_; }
    const std::map<std::int32_t, TagRef>& Tags() const { return tagIndex_; }
    const std::vector<OffsetFixup>& OffsetFixups() const { return offsetFixups_; }
    // The date and time read from the file's DateTime, with 12:00:00 for an unknown time.
    struct DateTimeRead {
        std::int32_t year = 0, month = 0, day = 0;
        std::int32_t hour = 12, minute = 0, second = 0;
        bool timeKnown = false;
    };
    const DateTimeRead& DateTimeAsRead() const { return dateTime_; }

    static int KeyOf(DateKind kind);

private:
    void Load(std::vector<std::uint8_t> bytes);
    void ParseExif();
    void WalkIfd(std::size_t pos, int depth);
    void ReadDateTime(std::size_t value);
    // The time of day DateTime held, where it held a valid one.
    std::optional<ClockTime> DateTimeClock() const;
    std::optional<ClockTime> TimeFor(const StampDate& date, std::optional<ClockTime> ownTime) const;
    bool HoldsZone(int offsetKey) const;
    std::optional<std::pair<std::size_t, std::size_t>> ValueWriteRange(int key, std::size_t most) const;
    struct ValueWrite;
    struct NewEntry;
    std::optional<ValueWrite> VersionForZones() const;
    void CheckWrites(const std::vector<ValueWrite>& writes) const;
    struct Insertion;
    Insertion PlanInsertion(std::vector<NewEntry> entries) const;
    void BuildExifSegment(const std::array<char, 20>& date, const std::optional<std::string>& zone);
    void InsertEntries(const Insertion& plan);
    void ShiftOffsets(std::size_t insertionPoint, std::uint32_t inserted);
    // The XMP and IPTC copies of the selected fields (jpeg_exif_copies.cpp).
    struct CopySegments;
    CopySegments FindCopySegments() const;
    void UpdateCopies(const StampDate& date);
    void ReplaceBytes(std::size_t from, std::size_t to, std::span<const std::uint8_t> bytes);
    void ShiftPositions(std::size_t from, std::ptrdiff_t by);

    std::vector<std::uint8_t> data_;            // the head, or the whole file; a save writes it whole
    bool bigEndian_ = true;                     // the TIFF data's byte order
    std::int32_t app1Length_ = 0;               // the Exif segment's length field
    std::size_t tiff_ = 0;                      // where the TIFF header starts
    DateTimeRead dateTime_;                     // the date and time DateTime held when read
    std::map<std::int32_t, TagRef> tagIndex_;   // the date, zone and pointer fields, by tag
    std::vector<OffsetFixup> offsetFixups_;     // offsets to values and directories, to follow a move
    std::vector<FormatNote> notes_;             // what the update could not do, in the order it arose
    StampOptions options_;
    std::size_t newSegmentAt_ = 2;              // where a new Exif segment goes: behind the leading APP0 segments
    std::uint64_t tiffLength_ = 0;              // bytes of TIFF data the APP1 segment declares
    std::uint64_t entriesWalked_ = 0;           // directory entries met so far, to refuse overlapping directories
    std::vector<OffsetFixup> inlineOffsets_;    // 4-byte values that are offsets: sub-directory pointers, thumbnail
    std::optional<std::size_t> exifPointerField_;  // the value of the Exif IFD pointer that tagIndex records
    std::optional<std::size_t> exifVersion_;    // the 4 digits of the first ExifVersion met
    bool brokenExifPointer_ = false;            // an Exif IFD pointer that is no single LONG: none can be added
    std::set<std::size_t> walked_;              // the directories met, to refuse a loop
    std::vector<std::pair<std::size_t, std::size_t>> structure_;  // [begin, end) of the header and each directory
    std::optional<StampDate> fileDate_;         // the file time chosen by the update, in local time
};

}  // namespace veltrin
