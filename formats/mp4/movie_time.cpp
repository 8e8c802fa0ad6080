/*
 * Converts a wall-clock time to and from the two forms a movie stores. Binary dates pass through
 * Unix time: Since1904 takes off the zone and shifts the epoch, while LocalClockOf shifts it back
 * and lets the system apply the local zone. Text dates pass through a shape: ParseTextDate records
 * the layout beside the values, and FormatTextDate writes a new clock into that layout, so a
 * change to one usually needs the same change in the other. For a shape in UTC, FormatTextDate
 * goes by way of Since1904 and ClockOf.
 */
#include "formats/mp4/movie_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace veltrin {

namespace {

// Seconds from 1904-01-01 to 1970-01-01, both at 00:00 UTC: 66 years, 17 of them leap.
constexpr std::int64_t kUnixFrom1904 = 2082844800;

// Days from 1970-01-01 to a day of the Gregorian calendar (negative before it).
std::int64_t DaysFromEpoch(int y, int m, int d) {
    using namespace std::chrono;
    // The month must be 1 to 12. A day past the month's end runs on into the next month:
    // 2019-02-30 counts as 2 March.
    return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
        .time_since_epoch()
        .count();
}

// The UTC wall clock of an instant counted in seconds since 1970.
WallClock ClockOf(std::int64_t unix) {
    using namespace std::chrono;
    const sys_seconds instant{seconds{unix}};
    // Rounding down, not toward zero, keeps the time of day from going negative before 1970: -1
    // second is day -1 plus 23:59:59, so 1969-12-31 23:59:59.
    const sys_days date = floor<days>(instant);
    const year_month_day ymd{date};
    const hh_mm_ss time{instant - date};
    return WallClock{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(time.hours().count()),
                     static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

// Takes exactly `count` decimal digits, no sign or blank, and checks the bounds itself, so a
// caller may ask past the text's end. After a false, `value` may hold part of a number.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

// Clocks east of UTC run ahead, so the zone is subtracted: 15:30:12 at 120 minutes is 13:30:12
// UTC.
std::optional<std::uint64_t> Since1904(const WallClock& clock, int zoneMinutes) {
    const std::int64_t unix = DaysFromEpoch(clock.year, clock.month, clock.day) * 86400 +
                              clock.hour * 3600 + clock.minute * 60 + clock.second - zoneMinutes * 60;
    // 1904-01-01 00:30 at 60 minutes lies 1800 seconds before the epoch, which the unsigned result
    // cannot hold.
    if (unix + kUnixFrom1904 < 0) return std::nullopt;
    return static_cast<std::uint64_t>(unix + kUnixFrom1904);
}

std::optional<WallClock> LocalClockOf(std::uint64_t since1904) {
    // Past any year a calendar shows: nothing to place a movie by.
    if (since1904 == 0 || since1904 > (std::uint64_t{1} << 40)) return std::nullopt;
    // Subtracted as signed numbers, because an instant before 1970 gives a negative Unix time.
    const auto unix = static_cast<std::time_t>(static_cast<std::int64_t>(since1904) - kUnixFrom1904);
    struct tm local {};
    if (!::localtime_r(&unix, &local)) return std::nullopt;
    // The system counts years from 1900 and months from 0: April 2019 arrives as 119 and 3.
    return WallClock{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::optional<TextDate> ParseTextDate(std::string_view text) {
    TextDate date;
    WallClock& c = date.clock;
    TextDateShape& shape = date.shape;
    // Once this passes, at least ten characters are there, so the separators at 4 and 7 can be
    // read without another check.
    if (!Digits(text, 0, 4, c.year) || text.size() < 10 || !Digits(text, 5, 2, c.month) ||
        !Digits(text, 8, 2, c.day)) {
        return std::nullopt;
    }
    shape.dateSeparator = text[4];
    if ((shape.dateSeparator != '-' && shape.dateSeparator != ':') || text[7] != shape.dateSeparator) {
        return std::nullopt;
    }
    std::size_t at = 10;
    shape.hasTime = text.size() > at;
    if (shape.hasTime) {
        shape.timeSeparator = text[at];
        // With `at` at 10, the hour stands at 11, the minute at 14 and the second at 17. The size
        // test must come before the colons at 13 and 16 are read.
        if ((shape.timeSeparator != 'T' && shape.timeSeparator != ' ') || !Digits(text, at + 1, 2, c.hour) ||
            text.size() < at + 9 || text[at + 3] != ':' || !Digits(text, at + 4, 2, c.minute) ||
            text[at + 6] != ':' || !Digits(text, at + 7, 2, c.second)) {
            return std::nullopt;
        }
        at += 9;
        if (at < text.size() && text[at] == '.') {
            ++at;
            // The digits are counted but their value is dropped: ".345" is kept as 3, and
            // FormatTextDate writes ".000" in its place.
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                ++at;
                ++shape.fractionDigits;
            }
            if (shape.fractionDigits == 0) return std::nullopt;
        }
    }
    // A fresh shape says Compact, so a text that ends here must have that replaced.
    shape.zone = TextDateShape::Zone::None;
    if (at < text.size()) {
        int hours = 0;
        int minutes = 0;
        const std::string_view zone = text.substr(at);
        if (zone == "Z") {
            shape.zone = TextDateShape::Zone::Utc;
            date.zone = 0;
        } else if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 5 && Digits(zone, 1, 2, hours) &&
                   Digits(zone, 3, 2, minutes)) {
            shape.zone = TextDateShape::Zone::Compact;
        } else if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 6 && zone[3] == ':' &&
                   Digits(zone, 1, 2, hours) && Digits(zone, 4, 2, minutes)) {
            shape.zone = TextDateShape::Zone::Colon;
        } else {
            return std::nullopt;
        }
        // The sign covers the whole sum: "-0130" is -(60 + 30) = -90 minutes, not -60 + 30.
        if (shape.zone != TextDateShape::Zone::Utc) date.zone = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    }
    return date;
}

std::string FormatTextDate(const WallClock& clock, int zoneMinutes, const TextDateShape& shape) {
    WallClock c = clock;
    if (shape.zone == TextDateShape::Zone::Utc) {
        if (const auto since = Since1904(clock, zoneMinutes)) c = ClockOf(static_cast<std::int64_t>(*since) - kUnixFrom1904);
    }
    const char s = shape.dateSeparator;
    char text[64];
    // The remainders hold the numbers to four and two digits, so the text keeps the length of the
    // one the shape came from.
    std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", c.year % 10000, s, c.month % 100, s, c.day % 100);
    std::string out = text;
    // A date alone ends here, whatever zone its shape names.
    if (!shape.hasTime) return out;
    std::snprintf(text, sizeof text, "%c%02d:%02d:%02d", shape.timeSeparator, c.hour % 100, c.minute % 100,
                  c.second % 100);
    out += text;
    if (shape.fractionDigits > 0) out += "." + std::string(static_cast<std::size_t>(shape.fractionDigits), '0');
    // Split without its sign, -90 gives 01 and 30 behind a '-'. The cap of 99:59 keeps the hours
    // to two digits.
    const int magnitude = std::min(zoneMinutes < 0 ? -zoneMinutes : zoneMinutes, 99 * 60 + 59);
    const char sign = zoneMinutes < 0 ? '-' : '+';
    switch (shape.zone) {
    case TextDateShape::Zone::None:
        break;
    case TextDateShape::Zone::Utc:
        out += "Z";
        break;
    case TextDateShape::Zone::Compact:
        std::snprintf(text, sizeof text, "%c%02d%02d", sign, magnitude / 60, magnitude % 60);
        out += text;
        break;
    case TextDateShape::Zone::Colon:
        std::snprintf(text, sizeof text, "%c%02d:%02d", sign, magnitude / 60, magnitude % 60);
        out += text;
        break;
    }
    return out;
}

}  // namespace veltrin
