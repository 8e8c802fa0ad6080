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

#include "core/messages.h"
#include "core/stamp_options.h"
#include "exif/stamp_date.h"

namespace veltrin {

// The engine works on bytes in memory only; reading a photo under its lock and
// writing it back safely belong to the file-safety layer (filesafety/).
class JpegExifFile {
public:
    // The engine's one error, thrown by value: the message the user is shown and,
    // where the memory or a system call failed, its errno.
    struct Error {
        int messageId;
        int systemError = 0;
    };

    // Positions are indices into data.
    struct TagRef {
        std::size_t entry = 0;                 // 12-byte directory entry; for key 225 the position of IFD0
        std::optional<std::size_t> value;      // value of a date field, or the sub-directory of a pointer
    };

    struct OffsetFixup {
        std::size_t field;   // where a 4-byte offset is stored
        std::size_t target;  // where it points (tiff + offset)
    };

    // What UpdateDates did.
    enum class DateUpdate {
        FileTimeOnly,  // none of the selected fields exists: the save sets the file time alone
        DatesWritten,  // at least one date field was written or created
    };

    // Keys of tagIndex.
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

    // Takes the bytes of a whole JPEG file and, when a date option is on, parses
    // its Exif block. Throws Error 134 (no JPEG), 135 (a damaged Exif block) or 146
    // (too large to be held).
    JpegExifFile(std::vector<std::uint8_t> bytes, const StampOptions& options);

    JpegExifFile(const JpegExifFile&) = delete;
    JpegExifFile& operator=(const JpegExifFile&) = delete;

    // Byte-order aware reads of the TIFF data; throw Error 135 past the end.
    std::uint32_t Read16(std::size_t pos) const;
    std::uint32_t Read32(std::size_t pos) const;

    // Position of the wanted marker's code byte, or nothing.
    std::optional<std::size_t> FindMarker(std::size_t start, std::uint8_t wanted) const;

    // The calendar day a date field (DateTime, DateTimeOriginal, DateTimeDigitized)
    // holds: the numbers at bytes 0, 5 and 8 of its value, "YYYY:MM:DD", as they
    // stand, unchecked. Nothing when the file has no such field.
    struct FieldDay {
        int year, month, day;
    };
    std::optional<FieldDay> DayOf(int key) const;

    // The time of day a date field holds, "HH:MM:SS" behind its day; nothing for a
    // blank time, a value too short to hold one, or no such field.
    struct ClockTime {
        int hour, minute, second;
    };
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
    // file has them. Throws Error 144 when no date
    // field is selected, and 135 when the file refuses the change; the bytes are then
    // as they were. A copy that cannot be rewritten stays as it was, with a note.
    DateUpdate UpdateDates(const StampDate& date);

    // The day the photo was taken as the XMP packet (exif:DateTimeOriginal, else
    // photoshop:DateCreated) or else the IPTC record (DateCreated) says; nothing
    // when neither has a whole calendar day.
    std::optional<FieldDay> DateTakenFromCopies() const;
    // The time of day of the copy DateTakenFromCopies takes the day from; nothing when
    // that copy gives none, or no copy gives a day.
    std::optional<ClockTime> TimeTakenFromCopies() const;

    // The copies of the dates as the file holds them, for a reader of their dates: the
    // packet of the first standard XMP segment, and the first Photoshop resource block
    // ("Photoshop 3.0" 00 and its resources, joined where consecutive APP13 segments
    // carry it between them), as exif/xmp_dates.h and exif/iptc_dates.h read them.
    // Nothing where the file has none.
    std::optional<std::string> XmpPacket() const;
    std::optional<std::vector<std::uint8_t>> IptcBlock() const;

    // The modification time the file is to get when the options ask for one, in local
    // time: the date written, at the time chosen for it (an exact time, or 12:00:00
    // for an unknown one), else at the clock time the file's DateTime held, else at
    // noon. None before an update.
    std::optional<StampDate> FileTime() const { return fileDate_; }

    // --- state, read and changed directly by the batch and the tests ---
    bool bigEndian = true;
    std::int32_t size = 0;          // bytes in data when it was last changed; a save writes data whole
    std::int32_t app1Length = 0;
    std::optional<std::vector<std::uint8_t>> data;
    std::size_t tiff = 0;
    std::int32_t day = 0;           // the date and time read from the file's DateTime
    std::int32_t month = 0;
    std::int32_t year = 0;
    std::int32_t hour = 12;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    bool timeKnown = false;
    std::map<std::int32_t, TagRef> tagIndex;
    std::vector<OffsetFixup> offsetFixups;
    // Messages about this file that did not stop it from being dated (a copy of the
    // dates that could not be rewritten), in the order they arose.
    std::vector<int> notes;

private:
    enum class ScanEnd { Found, StartOfScan, Broken };
    void Load(std::vector<std::uint8_t> bytes);
    void ParseExif();
    void WalkIfd(std::size_t pos, int depth);
    void ReadDateTime(std::size_t value);
    ScanEnd ScanForMarker(std::size_t start, std::uint8_t wanted, std::size_t& code) const;
    std::optional<ClockTime> TimeFor(const StampDate& date, std::optional<ClockTime> ownTime) const;
    int ZoneOf(const StampDate& date, ClockTime time) const;
    bool HoldsZone(int offsetKey) const;
    std::optional<std::pair<std::size_t, std::size_t>> ValueWriteRange(int key, std::size_t most) const;
    struct ValueWrite;
    struct NewEntry;
    std::optional<ValueWrite> VersionForZones() const;
    void CheckWrites(const std::vector<ValueWrite>& writes) const;
    StampDate FileDate(const StampDate& date) const;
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
