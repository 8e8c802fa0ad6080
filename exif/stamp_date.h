// The date a photo is given: a calendar day and how its time of day is chosen.
#pragma once

#include <optional>

namespace veltrin {

// How the time of day of the new date is chosen.
enum class TimeChoice {
    FromFile,  // with retain_time each date field keeps its own time; else unknown
    Exact,     // the given hour, minute and second
    Unknown,   // no time of day (blank, or 12:00:00 with noon_for_unknown_time)
};

struct StampDate {
    int year = 0, month = 0, day = 0;
    TimeChoice time = TimeChoice::FromFile;
    int hour = 12, minute = 0, second = 0;  // used with TimeChoice::Exact
    // The zone every time of day written is in, minutes east of UTC; none: the local
    // zone's offset on that day, summer time included.
    std::optional<int> zone = std::nullopt;
};

}  // namespace veltrin
