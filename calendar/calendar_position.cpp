/*
 * Takes today's local date, then lets any number in the settings file replace its own part: a file
 * with only a year gives that year with today's month and day.
 */
#include "calendar/calendar_position.h"

#include <ctime>

#include "core/settings.h"

namespace veltrin {

CalendarPosition CalendarPosition::Read(const SettingsFile& file) {
    CalendarPosition p;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 mean January 2026.
        p.year = local.tm_year + 1900;
        p.month = local.tm_mon + 1;
        p.day = local.tm_mday;
    }
    p.year = file.Number(kIniYear).value_or(p.year);
    p.month = file.Number(kIniMonth).value_or(p.month);
    p.day = file.Number(kIniDay).value_or(p.day);
    p.offset = file.Number(kIniOffset).value_or(p.offset);
    return p;
}

void CalendarPosition::Write(SettingsFile& file) const {
    file.SetNumber(kIniYear, year);
    file.SetNumber(kIniMonth, month);
    file.SetNumber(kIniDay, day);
    file.SetNumber(kIniOffset, offset);
}

}  // namespace veltrin
