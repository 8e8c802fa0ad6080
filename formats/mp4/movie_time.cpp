#include "formats/mp4/movie_time.h"

#include <cstdio>
#include <ctime>
#include <algorithm>

namespace veltrin {

namespace {

// Seconds from 1904-01-01 to 1970-01-01, both at 00:00 UTC: 66 years, 17 of them leap.
constexpr std::int64_t kUnixFrom1904 = 2082844800;

// Days from 1970-01-01 to a day of the Gregorian calendar (negative before it).
std::int64_t DaysFromEpoch(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

WallClock ClockOf(std::int64_t unix) {
    std::int64_t days = unix / 86400;
    std::int64_t rest = unix % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // The day of a count of days since 1970 (the inverse of DaysFromEpoch).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return WallClock{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
                     static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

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

std::optional<std::uint64_t> Since1904(const WallClock& clock, int zoneMinutes) {
    const std::int64_t unix = DaysFromEpoch(clock.year, static_cast<unsigned>(clock.month),
                                            static_cast<unsigned>(clock.day)) *
                                  86400 +
                              clock.hour * 3600 + clock.minute * 60 + clock.second - zoneMinutes * 60;
    if (unix + kUnixFrom1904 < 0) return std::nullopt;
    return static_cast<std::uint64_t>(unix + kUnixFrom1904);
}

std::optional<WallClock> LocalClockOf(std::uint64_t since1904) {
    // Past any year a calendar shows: nothing to place a movie by.
    if (since1904 == 0 || since1904 > (std::uint64_t{1} << 40)) return std::nullopt;
    const auto unix = static_cast<std::time_t>(static_cast<std::int64_t>(since1904) - kUnixFrom1904);
    struct tm local {};
    if (!::localtime_r(&unix, &local)) return std::nullopt;
    return WallClock{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::optional<TextDate> ParseTextDate(std::string_view text) {
    TextDate date;
    WallClock& c = date.clock;
    TextDateShape& shape = date.shape;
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
        if ((shape.timeSeparator != 'T' && shape.timeSeparator != ' ') || !Digits(text, at + 1, 2, c.hour) ||
            text.size() < at + 9 || text[at + 3] != ':' || !Digits(text, at + 4, 2, c.minute) ||
            text[at + 6] != ':' || !Digits(text, at + 7, 2, c.second)) {
            return std::nullopt;
        }
        at += 9;
        if (at < text.size() && text[at] == '.') {
            ++at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                ++at;
                ++shape.fractionDigits;
            }
            if (shape.fractionDigits == 0) return std::nullopt;
        }
    }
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
    std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", c.year % 10000, s, c.month % 100, s, c.day % 100);
    std::string out = text;
    if (!shape.hasTime) return out;
    std::snprintf(text, sizeof text, "%c%02d:%02d:%02d", shape.timeSeparator, c.hour % 100, c.minute % 100,
                  c.second % 100);
    out += text;
    if (shape.fractionDigits > 0) out += "." + std::string(static_cast<std::size_t>(shape.fractionDigits), '0');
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
