// What the XMP and IPTC copies of the Exif dates are to receive, and what their
// rewriters report. The engine fills the request from the stamp it has just made;
// each rewriter changes only the copies the block already holds.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace veltrin {

// The new value of one Exif date field, as XMP and IPTC copies of it are to get it.
struct MetadataDate {
    int year = 0, month = 0, day = 0;
    enum class Time {
        DateOnly,  // the Exif field gets a blank (unknown) time: copies get the date alone
        Exact,     // copies get hour:minute:second as given, in `zone`
        KeepOwn,   // each copy keeps its own time of day and zone; a copy without a time of
                   // its own gets `fallback` (in `zone`) when there is one, else the date alone
    } time = Time::DateOnly;
    int hour = 0, minute = 0, second = 0;        // Exact
    std::optional<std::array<int, 3>> fallback;  // KeepOwn: hour, minute, second
    // Minutes east of UTC of the time written (Exact, and KeepOwn's fallback): "+01:00"
    // in XMP, "+0100" in IPTC. None: the time is written without a zone.
    std::optional<int> zone = std::nullopt;
    // The time written stands in for an unknown one (12:00:00 for a photo whose time is
    // not known). The copies whose standards let a date stand alone and which readers
    // take as "time unknown" say so: photoshop:DateCreated gets the date alone, and an
    // IPTC date loses its time dataset. Every other copy gets the time written.
    bool standIn = false;
};

// Which Exif fields were written in this stamp; a field not written: nothing.
struct MetadataDates {
    std::optional<MetadataDate> dateTime;           // DateTime 0x0132
    std::optional<MetadataDate> dateTimeOriginal;   // 0x9003
    std::optional<MetadataDate> dateTimeDigitized;  // 0x9004
};

enum class MetadataRewrite {
    Unchanged,   // nothing to change (no counterpart present, or values already equal)
    Rewritten,   // the returned bytes replace the old ones
    Unreadable,  // the block does not parse: leave it as it is (the caller notes it per file)
    NoRoom,      // the new block would not fit a JPEG segment (65533 payload bytes): leave it
};

// A calendar day read from a block, for placing a photo on the calendar.
struct MetadataDay {
    int year, month, day;
    bool operator==(const MetadataDay&) const = default;
};

// The time of day a block gives with the day a photo was taken, its zone left aside.
struct MetadataClock {
    int hour, minute, second;
    bool operator==(const MetadataClock&) const = default;
};

// One date a block holds, for telling whether a photo's dates agree: its name as the
// block's standard gives it ("exif:DateTimeOriginal", "dc:date"; "DateCreated" for
// IPTC 2:55) and the day it names, none when it names no calendar day.
struct MetadataDateField {
    std::string name;
    std::optional<MetadataDay> day;
};

// Whether the numbers a block holds name a day of the Gregorian calendar (years
// 0 to 9999, as four digits write them).
inline bool IsCalendarDay(int year, int month, int day) {
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] && (month != 2 || day < 29 || leap);
}

// The most payload one JPEG segment carries: its length field counts itself too.
inline constexpr std::size_t kMaxSegmentPayload = 65533;

}  // namespace veltrin
