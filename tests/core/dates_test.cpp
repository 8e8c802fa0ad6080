/*
 * Checks the calendar arithmetic that the rest of the program rests on: stepping and clamping
 * dates between 1970-01-01 and 3000-12-31, month lengths, day keys, zone offsets, weekday columns,
 * locale names and the reading of typed dates. Most tests walk a table of cases and name the
 * failing case in the message. The step and clamp functions change their arguments in place, so
 * those tests work on a copy and compare the whole date afterwards. The time zone and the names
 * behind Locale() are shared by the process, so tests that change them do it through scoped
 * objects.
 */
#include "core/dates.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <stdexcept>

#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace veltrin {
namespace {

struct Date {
    int year, month, day;
    bool operator==(const Date&) const = default;
};

// GoogleTest finds this operator through the namespace of Date and prints a failed date as
// 2007-3-15 instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Date& d) {
    return os << d.year << '-' << d.month << '-' << d.day;
}

// Lets one table cover six functions with different parameter lists; Apply turns each value into
// its call.
enum class Step { WeekBack, WeekForward, MonthBack, MonthForward, YearBack, YearForward };

struct StepCase {
    const char* name;
    Step step;
    Date from;
    // When this is false, the expected date must equal the starting one, since a refused step
    // leaves the date alone.
    bool moved;
    Date to;
};

// Hands the parts of d over to be changed in place and returns whether the step was taken.
bool Apply(Step step, Date& d) {
    switch (step) {
        case Step::WeekBack: return StepWeekBack(d.year, d.month, d.day);
        case Step::WeekForward: return StepWeekForward(d.year, d.month, d.day);
        // Month and year steps never see the day, so it stays as it was even where the new month
        // is shorter. Whoever steps from 31 January to February has to fit the day afterwards.
        case Step::MonthBack: return StepMonthBack(d.year, d.month);
        case Step::MonthForward: return StepMonthForward(d.year, d.month);
        case Step::YearBack: return StepYearBack(d.year);
        case Step::YearForward: return StepYearForward(d.year);
    }
    // Reached only by a value outside the enum, as every named step returns above.
    return false;
}

TEST(CalendarSteps, moveInsideTheRangeAndStopAtItsEnds) {
    // Around February the leap day decides: from 5 March, five days back is 29 February in 2008
    // but 28 February in 2007, so the full week ends on the 27th and the 26th. At the upper end,
    // 24 December 3000 plus seven is just the 31st, while the 25th would land in 3001 and is
    // refused.
    const StepCase cases[] = {
        {"week back refused in the first days of 1970", Step::WeekBack, {1970, 1, 3}, false, {1970, 1, 3}},
        {"week back inside January 1970", Step::WeekBack, {1970, 1, 8}, true, {1970, 1, 1}},
        {"week back into a leap February", Step::WeekBack, {2008, 3, 5}, true, {2008, 2, 27}},
        {"week back into a common February", Step::WeekBack, {2007, 3, 5}, true, {2007, 2, 26}},
        {"week back over the year end", Step::WeekBack, {2007, 1, 2}, true, {2006, 12, 26}},
        {"week forward over a month end", Step::WeekForward, {2007, 1, 25}, true, {2007, 2, 1}},
        {"week forward to the last day", Step::WeekForward, {3000, 12, 24}, true, {3000, 12, 31}},
        {"week forward refused at the end", Step::WeekForward, {3000, 12, 25}, false, {3000, 12, 25}},
        {"week forward to 29 February", Step::WeekForward, {2008, 2, 22}, true, {2008, 2, 29}},
        {"week forward over 29 February", Step::WeekForward, {2008, 2, 23}, true, {2008, 3, 1}},
        {"week forward over the year end", Step::WeekForward, {2006, 12, 28}, true, {2007, 1, 4}},
        {"month forward refused in December 3000", Step::MonthForward, {3000, 12, 5}, false, {3000, 12, 5}},
        {"month back refused in January 1970", Step::MonthBack, {1970, 1, 5}, false, {1970, 1, 5}},
        {"month forward keeps the day", Step::MonthForward, {2006, 12, 31}, true, {2007, 1, 31}},
        {"month back over the year start", Step::MonthBack, {2007, 1, 9}, true, {2006, 12, 9}},
        {"year forward refused in 3000", Step::YearForward, {3000, 6, 1}, false, {3000, 6, 1}},
        {"year back refused in 1970", Step::YearBack, {1970, 6, 1}, false, {1970, 6, 1}},
        {"year forward", Step::YearForward, {2999, 2, 28}, true, {3000, 2, 28}},
    };
    for (const auto& c : cases) {
        Date d = c.from;
        EXPECT_EQ(Apply(c.step, d), c.moved) << c.name;
        // Compared after refused steps too, which catches a function that returns false but has
        // already changed a part.
        EXPECT_EQ(d, c.to) << c.name;
    }
}

TEST(ACalendarPosition, isBroughtIntoTheSupportedRangePartByPart) {
    // The day has to be fitted last, because its limit depends on the final month and year. With
    // {2007, 14, 31} the month first becomes 12, and then 31 is a valid day and stays.
    const struct {
        const char* name;
        Date from, to;
    } cases[] = {
        {"a valid position stays", {2007, 3, 15}, {2007, 3, 15}},
        {"the first and last days stay", {1970, 1, 1}, {1970, 1, 1}},
        {"the last day stays", {3000, 12, 31}, {3000, 12, 31}},
        {"month 13 becomes December", {2007, 13, 15}, {2007, 12, 15}},
        {"month 0 becomes January", {2007, 0, 15}, {2007, 1, 15}},
        {"day 0 becomes the 1st", {2007, 3, 0}, {2007, 3, 1}},
        {"a day past the month's end becomes its last day", {2007, 4, 31}, {2007, 4, 30}},
        {"31 February of a common year", {2007, 2, 31}, {2007, 2, 28}},
        {"31 February of a leap year", {2008, 2, 31}, {2008, 2, 29}},
        {"a year before 1970", {-12, 6, 1}, {1970, 6, 1}},
        {"a year after 3000", {5000, 6, 1}, {3000, 6, 1}},
        {"the day fits the month and year it was brought to", {5000, 2, 29}, {3000, 2, 28}},
        {"the day fits the month it was brought to", {2007, 14, 31}, {2007, 12, 31}},
        {"the smallest numbers", {INT_MIN, INT_MIN, INT_MIN}, {1970, 1, 1}},
        {"the largest numbers", {INT_MAX, INT_MAX, INT_MAX}, {3000, 12, 31}},
    };
    for (const auto& c : cases) {
        Date d = c.from;
        ClampCalendarPosition(d.year, d.month, d.day);
        EXPECT_EQ(d, c.to) << c.name;
    }
}

// Century years are common unless 400 divides them: 2000 has a 29 February, while 1900, 2100 and
// 3000 have none. The year 1900 is answered although the calendar starts in 1970; 1899 throws.
TEST(CalendarDates, knowTheGregorianMonthLengths) {
    const struct {
        int year, month, days;
    } cases[] = {
        {2000, 2, 29}, {2100, 2, 28}, {1900, 2, 28}, {2008, 2, 29}, {2007, 2, 28},
        {2007, 1, 31}, {2007, 4, 30}, {2007, 9, 30}, {2007, 12, 31}, {3000, 2, 28},
    };
    for (const auto& c : cases) EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
    EXPECT_THROW(IsLeapYear(1899), std::invalid_argument);
}

TEST(CalendarDates, keysCompareInDateOrder) {
    // The year sits above the low 16 bits, the month in the next byte and the day in the lowest.
    // Month and day stay below 256, so neither spills into the part above, and comparing two keys
    // compares year, month and day in that order.
    EXPECT_EQ(MakeDayKey(2007, 3, 15), 2007u * 65536 + 3 * 256 + 15);
    EXPECT_LT(MakeDayKey(2006, 12, 31), MakeDayKey(2007, 1, 1));
    EXPECT_LT(MakeDayKey(2007, 2, 28), MakeDayKey(2007, 3, 1));
}

TEST(ALocalZone, givesTheOffsetOfEachDayWithItsSummerTime) {
    // In a POSIX zone text the sign is reversed: CET-1 lies one hour east of UTC. The rules name
    // the last Sundays of March and October.
    const testing::ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // Summer time began on 25 March 2007 at 02:00 and ended on 28 October at 03:00.
    const struct {
        // The hour matters on the day of change: on 25 March, 01:00 is still at 60 minutes and
        // 12:00 already at 120.
        int month, day, hour;
        int minutes;
    } cases[] = {{1, 15, 12, 60}, {7, 15, 12, 120}, {3, 25, 1, 60}, {3, 25, 12, 120}, {10, 28, 12, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(LocalUtcOffsetMinutes(2007, c.month, c.day, c.hour, 0, 0), c.minutes) << c.month << "-" << c.day;
    }
    const testing::ScopedTimeZone india("IST-5:30");
    EXPECT_EQ(LocalUtcOffsetMinutes(2007, 3, 15, 12, 0, 0), 330);
}

TEST(AZoneOffset, isWrittenWithItsSignHoursAndMinutes) {
    // The sign is written apart from the size, so -330 gives 5 hours and 30 minutes behind a
    // minus. 845 is 14 times 60 plus 5, which needs the padded zero. 100000 minutes would need
    // more than two digits for the hours and stops at +99:59.
    const std::pair<int, const char*> cases[] = {{0, "+00:00"}, {60, "+01:00"}, {-330, "-05:30"}, {845, "+14:05"},
                                                 {-720, "-12:00"}, {100000, "+99:59"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(UtcOffsetText(minutes), text) << minutes;
}

TEST(WeekdayColumnTest, followsTheLocalesFirstDay) {
    // Taken before the first change to the shared names, so that the tests after this one find
    // them as they were.
    const testing::RestoreOnExit<LocaleNames> keepNames(Locale());
    Locale().firstDayOfWeek = 1;  // Monday
    // The column counts days from the locale's first weekday, with Sunday as 0. This Monday is in
    // column 0 when weeks start on Monday and in column 1 when they start on Sunday.
    EXPECT_EQ(WeekdayColumn(2007, 1, 1), 0);    // a Monday
    EXPECT_EQ(WeekdayColumn(2007, 3, 1), 3);    // a Thursday
    EXPECT_EQ(WeekdayColumn(1970, 1, 1), 3);
    EXPECT_EQ(WeekdayColumn(2007, 2, 31), WeekdayColumn(2007, 3, 3));  // counts on into March
    Locale().firstDayOfWeek = 0;  // Sunday
    EXPECT_EQ(WeekdayColumn(2007, 1, 1), 1);
    EXPECT_EQ(WeekdayColumn(2007, 1, 7), 0);
    EXPECT_EQ(WeekdayColumn(3000, 12, 31), 3);  // a Wednesday
    EXPECT_THROW(WeekdayColumn(2007, 13, 1), std::invalid_argument);
    // Days up to 31 are taken in every month, as 31 February above shows; only 32 is refused.
    EXPECT_THROW(WeekdayColumn(2007, 1, 32), std::invalid_argument);
    EXPECT_THROW(WeekdayColumn(1899, 1, 1), std::invalid_argument);
}

TEST(LocaleNamesTest, readsFirstWeekdayAndNamesFromTheSystemLocale) {
    // Both locales are looked for before anything is read, so the test is skipped as a whole and
    // never half checked.
    for (const char* name : {"en_US.UTF-8", "de_DE.UTF-8"}) {
        if (!testing::LocaleInstalled(name))
            GTEST_SKIP() << "the locale " << name << " is not installed here; './build.sh test' generates it";
    }
    const LocaleNames us = ReadLocaleNames("en_US.UTF-8");
    EXPECT_EQ(us.firstDayOfWeek, 0);
    EXPECT_EQ(us.shortDayNames[0], "Sun");
    EXPECT_EQ(us.shortDayNames[1], "Mon");
    EXPECT_EQ(us.monthNames[2], "March");
    EXPECT_EQ(us.longestMonthName, "September");

    const LocaleNames de = ReadLocaleNames("de_DE.UTF-8");
    EXPECT_EQ(de.firstDayOfWeek, 1);
    EXPECT_EQ(de.monthNames[2], "März");
    // Index 0 is Sunday here as well, though German weeks start on Monday: the first weekday does
    // not shift the list of names.
    EXPECT_EQ(de.shortDayNames[0], "So");
    EXPECT_EQ(de.longestMonthName, "September");
}

// An unknown name is no error: the caller gets a complete set of names without having to catch
// anything.
TEST(LocaleNamesTest, fallsBackToEnglishAndMondayForAnUnknownLocale) {
    const LocaleNames n = ReadLocaleNames("xx_NOWHERE.UTF-8");
    EXPECT_EQ(n.firstDayOfWeek, 1);
    EXPECT_EQ(n.monthNames[0], "January");
    EXPECT_EQ(n.longestMonthName, "September");
}

TEST(LocaleNamesTest, countsNameLengthsInUtf16Units) {
    // Five bytes in UTF-8 but four UTF-16 units, so a count of bytes would fail here.
    EXPECT_EQ(Utf16Length("März"), 4u);
    EXPECT_EQ(Utf16Length("\xF0\x9F\x93\xB7"), 2u);  // one character outside the BMP
    EXPECT_EQ(Utf16Length("\xC3"), 1u);              // a cut sequence counts once
}

TEST(TypedDates, areReadInTheirOneFormOnly) {
    // The text must match to its last character, so the closing blank is refused. "+007-03-10"
    // fills all ten places, but a sign is no digit. Bad text gives an empty optional, not an
    // exception.
    const struct {
        const char* text;
        std::optional<CalendarDay> day;
    } days[] = {
        {"2007-03-15", CalendarDay{2007, 3, 15}},
        {"1970-01-01", CalendarDay{1970, 1, 1}},
        {"3000-12-31", CalendarDay{3000, 12, 31}},
        {"2008-02-29", CalendarDay{2008, 2, 29}},
        {"2007-02-29", std::nullopt},  // no such day
        {"1969-12-31", std::nullopt},  // before the calendar
        {"3001-01-01", std::nullopt},  // after it
        {"2007-13-01", std::nullopt},
        {"2007-00-10", std::nullopt},
        {"2007-3-15", std::nullopt},   // every number its full width
        {"2007-03-1x", std::nullopt},
        {"+007-03-10", std::nullopt},
        {"2007/03/15", std::nullopt},
        {"2007-03-15 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : days) EXPECT_EQ(ParseIsoDay(c.text), c.day) << c.text;

    // The last second of the day is 23:59:59; neither 24:00:00 nor a sixtieth second is read.
    const struct {
        const char* text;
        std::optional<TimeOfDay> time;
    } times[] = {
        {"08:30:00", TimeOfDay{8, 30, 0}}, {"00:00:00", TimeOfDay{0, 0, 0}}, {"23:59:59", TimeOfDay{23, 59, 59}},
        {"24:00:00", std::nullopt},        {"08:60:00", std::nullopt},       {"08:30:60", std::nullopt},
        {"8:30:00", std::nullopt},         {"08:30", std::nullopt},          {"08-30-00", std::nullopt},
        {"0a:30:00", std::nullopt},
    };
    for (const auto& c : times) EXPECT_EQ(ParseClockTime(c.text), c.time) << c.text;

    // The sign covers the minutes too, so "-05:30" is -(5 * 60 + 30). The ends are 840 and -720:
    // "+14:01" is one minute too far, and "-12:30" would be -750. UtcOffsetText writes a wider
    // range than this reads, so the round trip at the end keeps to offsets inside these ends.
    const struct {
        const char* text;
        std::optional<int> minutes;
    } zones[] = {
        {"+01:00", 60},          {"-05:30", -330},        {"+14:00", 840},         {"-12:00", -720},
        {"+00:00", 0},           {"+14:01", std::nullopt}, {"-12:30", std::nullopt}, {"+01:60", std::nullopt},
        {"01:00", std::nullopt}, {"+1:00", std::nullopt}, {"+0100", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& c : zones) EXPECT_EQ(ParseUtcOffset(c.text), c.minutes) << c.text;
    // What UtcOffsetText writes reads back as the same offset.
    for (const int minutes : {-720, -330, 0, 60, 840}) EXPECT_EQ(ParseUtcOffset(UtcOffsetText(minutes)), minutes);
}

}  // namespace
}  // namespace veltrin
