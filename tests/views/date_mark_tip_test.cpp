// The words of a marked thumbnail's tooltip for the dates a photo can carry.
#include "views/date_mark_tip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "photos/day_photo_store.h"

namespace veltrin {
namespace {

using Source = PhotoDate::Source;

// Builds one field's entry for the cases below. Every dated field gets Source::DateTime, even
// "file time", yet the expected lines show the name passed here, so a field's label in the tip has
// to come from its name and not from its source.
DateFieldDay Field(const char* name, std::optional<CalendarDay> day) {
    // A field without a day stays in the list with an empty date; the tip then says "no day" for
    // it, as for IPTC DateCreated in the first case.
    if (!day) return {name, std::nullopt};
    return {name, PhotoDate{day->year, day->month, day->day, Source::DateTime}};
}

TEST(ADateMarkTip, namesTheFieldsOffTheShownDayThenTheDayTheFieldsThatAgreeAndTheWayToTheMenu) {
    constexpr CalendarDay kJune9{2001, 6, 9}, kMarch15{2007, 3, 15};
    struct Case {
        const char* name;
        // The date that decides the photo's day; its source gives the words after "by", such as
        // "by file time".
        PhotoDate on;
        std::vector<DateFieldDay> fields;
        // Written out by hand, not worked out from fields: a new case must list here, in the same
        // order, each field whose day is missing or differs from shownOn.
        std::vector<DateFieldDay> disagreeing;
        // Differs from the day in `on` only in the second case, 2007-03-15 against 2001-06-09,
        // which brings the longer line naming both days.
        CalendarDay shownOn;
        // Picks the last line's wording: 1 expects "Right-click", 3 expects "Ctrl+right-click".
        std::size_t photosOnDay;
        const char* tip;
    };
    // The "as well" line holds the fields left once the disagreeing ones are taken out; in the
    // third case none are left, so the line is absent.
    const Case cases[] = {
        {"a copy and the file time elsewhere, a field on none",
         {2001, 6, 9, Source::DateTimeOriginal},
         {Field("DateTime", kJune9), Field("DateTimeOriginal", kJune9), Field("XMP xmp:CreateDate", CalendarDay{2003, 1, 2}),
          Field("IPTC DateCreated", std::nullopt), Field("file time", CalendarDay{2011, 2, 3})},
         {Field("XMP xmp:CreateDate", CalendarDay{2003, 1, 2}), Field("IPTC DateCreated", std::nullopt),
          Field("file time", CalendarDay{2011, 2, 3})},
         kJune9,
         1,
         "Its dates disagree:\n"
         "XMP xmp:CreateDate: 2003-01-02\n"
         "IPTC DateCreated: no day\n"
         "file time: 2011-02-03\n"
         "(the photo is on 2001-06-09 by DateTimeOriginal)\n"
         "On 2001-06-09 as well: DateTime, DateTimeOriginal\n"
         "Right-click it or press the menu key to make them agree."},
        {"dropped on a day its DateTimeOriginal does not say, among other photos",
         {2001, 6, 9, Source::DateTimeOriginal},
         {Field("DateTime", kMarch15), Field("DateTimeOriginal", kJune9), Field("file time", kMarch15)},
         {Field("DateTimeOriginal", kJune9)},
         kMarch15,
         3,
         "Its dates disagree:\n"
         "DateTimeOriginal: 2001-06-09\n"
         "(the calendar shows it on 2007-03-15; by DateTimeOriginal it is on 2001-06-09)\n"
         "On 2007-03-15 as well: DateTime, file time\n"
         "Ctrl+right-click it or press the menu key to make them agree."},
        {"on its day by an XMP copy, nothing else agreeing",
         {2005, 5, 5, Source::XmpOrIptc},
         {Field("DateTime", std::nullopt), Field("file time", kMarch15)},
         {Field("DateTime", std::nullopt), Field("file time", kMarch15)},
         {2005, 5, 5},
         1,
         "Its dates disagree:\n"
         "DateTime: no day\n"
         "file time: 2007-03-15\n"
         "(the photo is on 2005-05-05 by its XMP or IPTC date taken)\n"
         "Right-click it or press the menu key to make them agree."},
        {"on its day by its file time",
         {2007, 3, 15, Source::FileTime},
         {Field("DateTime", std::nullopt), Field("file time", kMarch15)},
         {Field("DateTime", std::nullopt)},
         kMarch15,
         1,
         "Its dates disagree:\n"
         "DateTime: no day\n"
         "(the photo is on 2007-03-15 by file time)\n"
         "On 2007-03-15 as well: file time\n"
         "Right-click it or press the menu key to make them agree."},
    };
    for (const Case& c : cases) {
        const PhotoDateCheck check{PhotoDates{c.on, c.fields}, c.disagreeing};
        // EXPECT_EQ lets the remaining cases run after a mismatch, and the case's name tells which
        // one failed.
        EXPECT_EQ(DateMarkTip(check, c.shownOn, c.photosOnDay).toStdString(), c.tip) << c.name;
    }
}

}  // namespace
}  // namespace veltrin
