// The day a photo carries, read without touching the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrin {

struct PhotoDate {
    enum class Source { DateTimeOriginal, XmpOrIptc, DateTime, FileTime };
    int year = 0;
    int month = 0;
    int day = 0;
    Source source = Source::FileTime;
};

// DateTimeOriginal, else the date taken that the XMP packet or the IPTC record holds,
// else DateTime, else the file's modification time in local time.
// Reads only the head of the file, through its format's checked reader. Nothing when
// the file cannot be read or no format recognises it; a photo whose metadata
// is damaged or holds no usable date falls back to the modification time. A date
// outside 1970 to 3000 counts as no date; a file whose modification time lies
// outside them too gives nothing, since the calendar has no day for it. The file is
// neither locked nor kept open, and never written.
std::optional<PhotoDate> ReadPhotoDate(const std::filesystem::path& path);

// The time of day of the date that put the photo on its day, read the same way and in
// ReadPhotoDate's order: DateTimeOriginal's, else that of the copy that gave the date
// taken, else DateTime's, else the modification time's in local time. None when that
// date records no time of day (a blank time) or the file cannot be read: never the
// time of another date, which may be hours or days away from when the photo was taken.
struct ClockOfDay {
    int hour = 12;
    int minute = 0;
    int second = 0;
};
std::optional<ClockOfDay> ReadPlacingClock(const std::filesystem::path& path);

// One of the dates a photo carries, as a photo program reading that field would take it.
struct DateFieldDay {
    std::string name;  // "DateTimeOriginal", "XMP exif:DateTimeOriginal", "IPTC DateCreated", "file time"
    std::optional<PhotoDate> day;  // none: the field holds no calendar day
};

// Every date a photo carries and the day it is on (ReadPhotoDate's).
struct PhotoDates {
    PhotoDate on;
    // The Exif fields (DateTime, DateTimeOriginal, DateTimeDigitized), the XMP copies and
    // dc:date, the IPTC dates, each where the photo has it, then the file's modification
    // time, in local time.
    std::vector<DateFieldDay> fields;

    // The fields that would show the photo on another day, or on none: another tool left
    // them stale.
    std::vector<DateFieldDay> Disagreeing() const;
};

// Read as ReadPhotoDate reads, from the head of the file; nothing where it gives nothing.
std::optional<PhotoDates> ReadPhotoDates(const std::filesystem::path& path);

}  // namespace veltrin
