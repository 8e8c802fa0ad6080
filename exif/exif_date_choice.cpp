#include "exif/exif_date_choice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dates.h"

namespace veltrin {

std::optional<MetadataClock> ChosenTime(const StampDate& date, const StampOptions& options,
                                        std::optional<MetadataClock> own, std::optional<MetadataClock> dateTime) {
    std::optional<MetadataClock> time;
    switch (date.time) {
    case TimeChoice::Exact:
        time = MetadataClock{date.hour, date.minute, date.second};
        break;
    case TimeChoice::FromFile:
        if (options.retain_time) time = own ? own : dateTime;
        break;
    case TimeChoice::Unknown:
        break;
    }
    // Most photo programs drop a date whose time is blank; all of them read noon.
    if (!time && options.noon_for_unknown_time) time = MetadataClock{12, 0, 0};
    return time;
}

std::array<char, 20> ExifDateText(const StampDate& date, std::optional<MetadataClock> time) {
    const auto fit = [](int value, int lo, int hi) { return std::clamp(value, lo, hi); };
    char text[64] = {};
    if (time) {
        std::snprintf(text, sizeof text, "%4d:%02d:%02d %02d:%02d:%02d", fit(date.year, -999, 9999),
                      fit(date.month, -9, 99), fit(date.day, -9, 99), fit(time->hour, -9, 99),
                      fit(time->minute, -9, 99), fit(time->second, -9, 99));
    } else {
        std::snprintf(text, sizeof text, "%4d:%02d:%02d   :  :  ", fit(date.year, -999, 9999), fit(date.month, -9, 99),
                      fit(date.day, -9, 99));
    }
    std::array<char, 20> out{};
    std::memcpy(out.data(), text, 19);
    return out;
}

std::vector<std::uint8_t> ExifZoneValue(std::optional<int> minutes) {
    if (!minutes) return {' ', ' ', ' ', ':', ' ', ' ', 0};
    const std::string text = UtcOffsetText(*minutes);
    std::vector<std::uint8_t> value(text.begin(), text.end());
    value.push_back(0);
    return value;
}

int ZoneOfTime(const StampDate& date, MetadataClock time) {
    if (date.zone) return *date.zone;
    return LocalUtcOffsetMinutes(date.year, date.month, date.day, time.hour, time.minute, time.second);
}

StampDate FileDateOf(const StampDate& date, const StampOptions& options, std::optional<MetadataClock> dateTime) {
    // A date written without a time of day must not lose the time the file held there too.
    StampDate when = date;
    when.time = TimeChoice::Exact;
    if (date.time == TimeChoice::Exact) return when;
    const bool noonChosen = date.time == TimeChoice::Unknown || (!options.retain_time && options.noon_for_unknown_time);
    const MetadataClock clock = !noonChosen && dateTime ? *dateTime : MetadataClock{12, 0, 0};
    when.hour = clock.hour;
    when.minute = clock.minute;
    when.second = clock.second;
    return when;
}

MetadataDate CopyDateOf(const StampDate& date, const StampOptions& options, std::optional<MetadataClock> own,
                        std::optional<MetadataClock> dateTime) {
    // A time the field was given blank is left out, as XMP and IPTC allow, and one
    // that stands in for an unknown time is marked so.
    MetadataDate m;
    m.year = date.year;
    m.month = date.month;
    m.day = date.day;
    const auto exact = [&](MetadataClock c) {
        m.time = MetadataDate::Time::Exact;
        m.hour = c.hour;
        m.minute = c.minute;
        m.second = c.second;
        m.zone = ZoneOfTime(date, c);
    };
    if (date.time == TimeChoice::Exact) {
        exact({date.hour, date.minute, date.second});
    } else if (date.time == TimeChoice::FromFile && options.retain_time) {
        // Each copy keeps its own time; one without gets the time its field got.
        m.time = MetadataDate::Time::KeepOwn;
        const std::optional<MetadataClock> fallback = own ? own : dateTime;
        if (fallback) {
            m.fallback = std::array{fallback->hour, fallback->minute, fallback->second};
        } else if (options.noon_for_unknown_time) {
            m.fallback = std::array{12, 0, 0};
            m.standIn = true;
        }
        const auto at = m.fallback.value_or(std::array{12, 0, 0});
        m.zone = ZoneOfTime(date, {at[0], at[1], at[2]});
    } else if (options.noon_for_unknown_time) {
        exact({12, 0, 0});
        m.standIn = true;
    }
    return m;
}

}  // namespace veltrin
