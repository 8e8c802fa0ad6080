// Calendar arithmetic for 1970..3000 and the user's calendar names.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrin {

// year << 16 | month << 8 | day: numeric order is date order.
using DayKey = std::uint32_t;

constexpr int kFirstYear = 1970;
constexpr int kLastYear = 3000;

DayKey MakeDayKey(int year, int month, int day);

// One day of the calendar; ordered as the days are.
struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const CalendarDay&) const = default;
};

// Both throw std::invalid_argument, this layer's one error, outside their domain
// (year < 1900 etc.): a caller's mistake, never the user's.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Column 0..6 of the date in a week that starts on the locale's first day.
// A day past the month's end counts on into the next month.
int WeekdayColumn(int year, int month, int day);

// Steps move a calendar position in place; false (and no change) at the range ends.
bool StepWeekBack(int& year, int& month, int& day);
bool StepWeekForward(int& year, int& month, int& day);
bool StepMonthBack(int& year, int& month);
bool StepMonthForward(int& year, int& month);
bool StepYearBack(int& year);
bool StepYearForward(int& year);

// Brings a position read from anywhere into 1970..3000, month 1..12 and day 1..the
// month's length, each part to its nearest end; a position inside is left as it is.
void ClampCalendarPosition(int& year, int& month, int& day);

struct LocaleNames {
    int firstDayOfWeek = 1;                      // 0 = Sunday .. 6 = Saturday
    std::array<std::string, 7> shortDayNames;    // UTF-8, index 0 = Sunday
    std::array<std::string, 12> monthNames;      // UTF-8, index 0 = January
    std::string longestMonthName;                // most UTF-16 code units; first wins a tie
};

// The process-wide names; English with Monday first until LoadLocaleNames runs.
LocaleNames& Locale();

// Fills Locale() from the user's LC_TIME.
void LoadLocaleNames();

// Names of a named locale ("de_DE.UTF-8"); "" means the user's LC_TIME.
// Falls back to English names and Monday when the locale cannot be opened.
LocaleNames ReadLocaleNames(const std::string& localeName);

// The local zone's offset from UTC, in minutes east, at a wall-clock time of that day:
// summer time counts where the zone has it. A time the clocks skip takes the offset
// the system gives it.
int LocalUtcOffsetMinutes(int year, int month, int day, int hour, int minute, int second);

// "+HH:MM" or "-HH:MM" for an offset in minutes east of UTC ("+00:00" for UTC).
std::string UtcOffsetText(int minutes);

// A time of day as the user gives it.
struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// What the user types, read the one way every caller reads it; nothing for a text
// that is not one, or not a real one.
// "YYYY-MM-DD", a day of 1970-01-01 to 3000-12-31.
std::optional<CalendarDay> ParseIsoDay(std::string_view text);
// "HH:MM:SS", 00:00:00 to 23:59:59.
std::optional<TimeOfDay> ParseClockTime(std::string_view text);
// "+HH:MM" or "-HH:MM", an offset from UTC as zones have them (-12:00 to +14:00), in
// minutes east.
std::optional<int> ParseUtcOffset(std::string_view text);

// Length of a UTF-8 text in UTF-16 code units (invalid bytes count one each).
std::size_t Utf16Length(const std::string& utf8);

}  // namespace veltrin
