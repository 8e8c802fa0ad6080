/*
 * Does the calendar arithmetic on plain year, month and day numbers, reads the user's weekday and
 * month names from the C library, and turns dates, clock times and UTC offsets from text into
 * checked values. The weekday sums rest on one count of days since 1970, used both for a date's
 * column and for finding the first day of a locale's week. The names live in a single process-wide
 * object that starts in English, is replaced when the locale is loaded, and is read again at each
 * column lookup. The text readers share one strict layout matcher, then apply their own range
 * checks.
 */
#include "core/dates.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace veltrin {

namespace {

// Indexed by the month itself, so entry 0 only fills the place. February stands at 28 and
// DaysInMonth adds the leap day.
constexpr std::array<int, 13> kMonthLength{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days since 1 January 1970 (a Thursday) in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the year's end, where it shifts no
    // later month. January and February therefore belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, so that yoe stays within 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 January gives (153 * 10 + 2) / 5 + 0 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 to 1 January 1970. That date
    // gives era 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

LocaleNames EnglishNames() {
    LocaleNames n;
    n.firstDayOfWeek = 1;
    n.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    n.monthNames = {"January", "February", "March",     "April",   "May",      "June",
                    "July",    "August",   "September", "October", "November", "December"};
    // Set by hand, so it has to follow any change to the names above.
    n.longestMonthName = "September";
    return n;
}

void PickLongest(LocaleNames& n) {
    n.longestMonthName.clear();
    std::size_t best = 0;
    for (const auto& name : n.monthNames) {
        const std::size_t len = Utf16Length(name);
        // Strictly greater, so the first of equally long names stays.
        if (len > best) {
            best = len;
            n.longestMonthName = name;
        }
    }
}

// A name is cut at 255 UTF-16 code units, as the names are used in fixed-size places.
std::string Clip(const char* s) {
    // A null name becomes an empty one, which ReadLocaleNames then fills from the English names.
    std::string out = s ? s : "";
    while (Utf16Length(out) > 255) {
        // Drop whole UTF-8 sequences from the end.
        do {
            out.pop_back();
        } while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80);
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    }
    return out;
}

}  // namespace

DayKey MakeDayKey(int year, int month, int day) {
    // Month and day take eight bits each and must fit them, or the order of the keys breaks:
    // 2024-03-05 gives 132644864 + 768 + 5 = 132645637.
    return static_cast<DayKey>(year) << 16 | static_cast<DayKey>(month) << 8 | static_cast<DayKey>(day);
}

bool IsLeapYear(int year) {
    if (year < 1900) throw std::invalid_argument("IsLeapYear: year below 1900");
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    if (month < 1 || month > 12) throw std::invalid_argument("DaysInMonth: month outside 1..12");
    if (month == 2) return 28 + (IsLeapYear(year) ? 1 : 0);
    return kMonthLength[static_cast<std::size_t>(month)];
}

int WeekdayColumn(int year, int month, int day) {
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        throw std::invalid_argument("WeekdayColumn: date outside the supported range");
    // Counts from the first of the month and adds the rest, so that day 31 of a 30-day month lands
    // on the first of the next.
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), 1) + (day - 1);
    // The remainder is negative before 1970, and the added 7 lifts it; the 4 is Thursday with
    // Sunday as 0. 1970-01-01 gives 4, which is column 3 in a week that starts on Monday.
    const int weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    return (weekday - Locale().firstDayOfWeek + 7) % 7;
}

// Like the other steps, tests the range end by equality, so the position must already lie within
// the range, as ClampCalendarPosition leaves it.
bool StepWeekBack(int& year, int& month, int& day) {
    if (day > 7) {
        day -= 7;
        return true;
    }
    if (month == 1) {
        if (year == kFirstYear) return false;
        year -= 1;
        month = 12;
        // December has 31 days, so going back 7 adds 31 - 7 = 24: 3 January becomes 27 December.
        day += 24;
        return true;
    }
    month -= 1;
    // The month is already the earlier one here, and its length counts: 3 March 2023 becomes 3 +
    // 28 - 7 = 24 February.
    day += DaysInMonth(year, month) - 7;
    return true;
}

bool StepWeekForward(int& year, int& month, int& day) {
    const int n = DaysInMonth(year, month);
    if (day <= n - 7) {
        day += 7;
        return true;
    }
    if (month == 12) {
        if (year == kLastYear) return false;
        year += 1;
        month = 1;
        // The reverse of the step back over New Year: 29 December becomes 5 January.
        day -= 24;
        return true;
    }
    month += 1;
    // n is still the length of the month just left: 25 February 2023 becomes 25 + 7 - 28 = 4
    // March.
    day += 7 - n;
    return true;
}

// The day is not passed in, so a caller that holds 31 must fit it to the new month itself.
bool StepMonthForward(int& year, int& month) {
    if (month == 12) {
        if (year == kLastYear) return false;
        year += 1;
        month = 1;
    } else {
        month += 1;
    }
    return true;
}

bool StepMonthBack(int& year, int& month) {
    if (month == 1) {
        if (year == kFirstYear) return false;
        year -= 1;
        month = 12;
    } else {
        month -= 1;
    }
    return true;
}

bool StepYearForward(int& year) {
    if (year == kLastYear) return false;
    year += 1;
    return true;
}

bool StepYearBack(int& year) {
    if (year == kFirstYear) return false;
    year -= 1;
    return true;
}

void ClampCalendarPosition(int& year, int& month, int& day) {
    year = std::clamp(year, kFirstYear, kLastYear);
    month = std::clamp(month, 1, 12);
    // Comes last, because the month's length depends on the year and month already brought into
    // range, and DaysInMonth throws on others.
    day = std::clamp(day, 1, DaysInMonth(year, month));
}

std::size_t Utf16Length(const std::string& utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::size_t len = 1;
        if (c >= 0xF0 && c < 0xF8) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        // A sequence cut short by the end of the text counts its first byte alone, so the index
        // never passes the end.
        if (len > 1 && i + len > utf8.size()) len = 1;
        // Only four-byte sequences lie beyond the 16-bit range and need a surrogate pair, two
        // units.
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

LocaleNames& Locale() {
    static LocaleNames names = EnglishNames();
    return names;
}

LocaleNames ReadLocaleNames(const std::string& localeName) {
    locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr)) return EnglishNames();

    LocaleNames n;
    // glibc keeps the first weekday as an index (1 = the day of _NL_TIME_WEEK_1STDAY)
    // and a reference date YYYYMMDD whose weekday is that day 1.
    const auto firstWeekday = static_cast<int>(static_cast<unsigned char>(*nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc)));
    // The reference date is a number stored in the pointer's place (its low 32 bits).
    const auto ref = static_cast<long>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, loc))));
    int refWeekday = 0;  // Sunday for the usual 19971130
    if (ref > 0) {
        const long long days = DaysFromCivil(ref / 10000, static_cast<unsigned>(ref / 100 % 100), static_cast<unsigned>(ref % 100));
        refWeekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
    }
    // Day 1 is the reference weekday itself, hence the - 1: a Sunday reference with index 2 gives
    // (0 + 2 - 1) % 7 = 1, Monday. The added 7 keeps an index of 0 from giving a negative day.
    n.firstDayOfWeek = ((refWeekday + firstWeekday - 1) % 7 + 7) % 7;

    static constexpr nl_item kDays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
    static constexpr nl_item kMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                            MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    // The strings belong to the locale object, so Clip copies them before freelocale.
    for (std::size_t i = 0; i < 7; ++i) n.shortDayNames[i] = Clip(nl_langinfo_l(kDays[i], loc));
    for (std::size_t i = 0; i < 12; ++i) n.monthNames[i] = Clip(nl_langinfo_l(kMonths[i], loc));
    freelocale(loc);

    const LocaleNames english = EnglishNames();
    // Gaps are filled name by name, and before PickLongest, so that a borrowed English name can be
    // the longest too.
    for (std::size_t i = 0; i < 7; ++i)
        if (n.shortDayNames[i].empty()) n.shortDayNames[i] = english.shortDayNames[i];
    for (std::size_t i = 0; i < 12; ++i)
        if (n.monthNames[i].empty()) n.monthNames[i] = english.monthNames[i];
    PickLongest(n);
    return n;
}

// Assigns into the one shared object, so references taken from Locale() earlier see the new names.
void LoadLocaleNames() { Locale() = ReadLocaleNames(""); }

int LocalUtcOffsetMinutes(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // the zone's rules say whether summer time applies
    // -1 is also the valid time one second before 1970 began in UTC. Only a failed call leaves
    // tm_isdst negative, so both are tested.
    if (std::mktime(&local) == static_cast<std::time_t>(-1) && local.tm_isdst < 0) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

namespace {

// The numbers of a text laid out as `layout`: each run of 'd' there a number of exactly
// as many ASCII digits, every other character itself. Nothing when the text does not
// follow the layout.
std::optional<std::vector<int>> NumbersInLayout(std::string_view text, std::string_view layout) {
    // Equal lengths let one index serve both texts, and the layout alone fixes how many numbers
    // come back, so callers index them unchecked.
    if (text.size() != layout.size()) return std::nullopt;
    std::vector<int> numbers;
    bool inNumber = false;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] != 'd') {
            if (text[i] != layout[i]) return std::nullopt;
            inNumber = false;
            continue;
        }
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // The first digit after a separator opens a new number: "12:05:09" gives 12, 5 and 9.
        if (!inNumber) numbers.push_back(0);
        numbers.back() = numbers.back() * 10 + (text[i] - '0');
        inNumber = true;
    }
    return numbers;
}

}  // namespace

std::optional<CalendarDay> ParseIsoDay(std::string_view text) {
    const auto n = NumbersInLayout(text, "dddd-dd-dd");
    if (!n) return std::nullopt;
    const CalendarDay day{(*n)[0], (*n)[1], (*n)[2]};
    // Year and month are checked before DaysInMonth, which would throw on a bad month instead of
    // refusing the text.
    if (day.year < kFirstYear || day.year > kLastYear || day.month < 1 || day.month > 12) return std::nullopt;
    if (day.day < 1 || day.day > DaysInMonth(day.year, day.month)) return std::nullopt;
    return day;
}

std::optional<TimeOfDay> ParseClockTime(std::string_view text) {
    const auto n = NumbersInLayout(text, "dd:dd:dd");
    if (!n) return std::nullopt;
    const TimeOfDay time{(*n)[0], (*n)[1], (*n)[2]};
    // Upper bounds are enough, since digits without a sign cannot make a negative number.
    if (time.hour > 23 || time.minute > 59 || time.second > 59) return std::nullopt;
    return time;
}

std::optional<int> ParseUtcOffset(std::string_view text) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const auto n = NumbersInLayout(text.substr(1), "dd:dd");
    if (!n || (*n)[1] > 59) return std::nullopt;
    // The sign applies to hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
    const int minutes = ((*n)[0] * 60 + (*n)[1]) * (text[0] == '-' ? -1 : 1);
    if (minutes < -12 * 60 || minutes > 14 * 60) return std::nullopt;
    return minutes;
}

std::string UtcOffsetText(int minutes) {
    // Splitting the magnitude keeps the minutes positive: -330 gives 5 and 30, "-05:30". The cap
    // at 99:59 holds the hours to two digits.
    const int magnitude = std::min(std::abs(minutes), 99 * 60 + 59);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

}  // namespace veltrin
