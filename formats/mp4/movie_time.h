// The two ways a movie writes a date: a count of seconds since 1904-01-01 00:00 UTC
// in its header boxes (mvhd, tkhd, mdhd), and ISO 8601 text in its metadata
// ("2019-04-12T15:30:12+0200"), which is local wall-clock time with its zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrin {

// A date and time of day on a wall clock, in no zone of its own.
struct WallClock {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const WallClock&) const = default;
};

// The instant a wall-clock time names in a zone (minutes east of UTC), in seconds
// since 1904; nothing before 1904.
std::optional<std::uint64_t> Since1904(const WallClock& clock, int zoneMinutes);

// The local wall-clock time of an instant counted since 1904, in the process's zone
// (TZ); nothing for 0, which a movie writes for a date it does not know.
std::optional<WallClock> LocalClockOf(std::uint64_t since1904);

// How a text date is laid out, so that a new value takes exactly its old place.
struct TextDateShape {
    char dateSeparator = '-';
    bool hasTime = true;
    char timeSeparator = 'T';  // between the date and the time: 'T' or ' '
    int fractionDigits = 0;    // ".000" behind the seconds
    enum class Zone { None, Utc, Compact, Colon } zone = Zone::Compact;  // "", "Z", "+0200", "+02:00"
};

// A text date as read: its wall-clock time, its zone where it names one, its shape.
struct TextDate {
    WallClock clock;
    std::optional<int> zone;
    TextDateShape shape;
};

// "YYYY-MM-DD", with "THH:MM:SS" (or " HH:MM:SS"), fractions of a second and a zone
// ("Z", "+HHMM", "+HH:MM") where it has them; ':' between the date's numbers too.
// Nothing for any other text (a year alone).
std::optional<TextDate> ParseTextDate(std::string_view text);

// The wall-clock time in `zoneMinutes`, laid out in `shape`: a shape of UTC gets the
// same instant in UTC, a shape without a zone the wall-clock time as given.
std::string FormatTextDate(const WallClock& clock, int zoneMinutes, const TextDateShape& shape);

}  // namespace veltrin
