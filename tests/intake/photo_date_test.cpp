// The day a photo is placed on: the camera files against exiftool, the fallbacks, and
// how much of a file is read.
#include "photos/photo_date.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exif/jpeg_fixture.h"
#include "support/exiftool.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace veltrin {

// Compares the source as well as the day, so a right day taken from the wrong field still fails a
// test. It stands in the namespace of PhotoDate so that GoogleTest finds it when EXPECT_EQ
// compares two optionals.
bool operator==(const PhotoDate& a, const PhotoDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.source == b.source;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PhotoDate; without it a failed comparison would print raw bytes.
void PrintTo(const PhotoDate& d, std::ostream* os) {
    // Indexed by the numeric value of the source, so the texts must keep the order of the
    // enumerators, and a new enumerator needs a text here.
    static const char* const kSources[] = {"DateTimeOriginal", "XMP or IPTC", "DateTime", "file time"};
    *os << d.year << "-" << d.month << "-" << d.day << " from " << kSources[static_cast<int>(d.source)];
}

namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using Source = PhotoDate::Source;

// 3 February 2011, noon UTC: the modification time every fixture gets.
constexpr time_t kFileTime = 1296734400;
// The day of kFileTime in UTC. The two constants belong together: if one changes, the other has to
// follow.
constexpr PhotoDate kFileDay{2011, 2, 3, Source::FileTime};

// Must run after the last write to the file, because writing sets a new modification time. The
// call works on the path without opening it, so it also serves for the folder and the FIFO below.
// A failing ASSERT leaves this helper but not the test that called it.
void SetModified(const fs::path& p, time_t when) {
    // The first entry is the access time and the second the modification time; both are set, with
    // no fraction of a second.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// "YYYY:MM:DD ..." as a day, when it is a day of the calendar.
std::optional<PhotoDate> DayOfText(const std::string& text, Source source) {
    // The source is carried through unchanged; sscanf fills in the three numbers.
    PhotoDate d{0, 0, 0, source};
    // A missing tag arrives as "-", which yields no number and so no day. Text after the day is
    // ignored.
    if (std::sscanf(text.c_str(), "%d:%d:%d", &d.year, &d.month, &d.day) != 3) return std::nullopt;
    struct tm parts {};
    parts.tm_year = d.year - 1900;
    parts.tm_mon = d.month - 1;
    parts.tm_mday = d.day;
    parts.tm_hour = 12;
    // timegm does not reject an impossible day but carries it over: 2001:02:29 becomes 1 March
    // 2001. Converting the result back and comparing is what reveals it.
    const time_t t = ::timegm(&parts);
    struct tm back {};
    ::gmtime_r(&t, &back);
    // For 2001:02:29 the day comes back as 1 instead of 29, so it is refused. The year needs no
    // comparison of its own, since a month that runs into another year also comes back changed:
    // month 13 returns as January. The bounds let 1970 and 3000 themselves through.
    const bool real = back.tm_mday == d.day && back.tm_mon == d.month - 1 && d.year >= 1970 && d.year <= 3000;
    return real ? std::optional(d) : std::nullopt;
}

// What exiftool says each photo of the folder must be placed on: its Exif
// DateTimeOriginal, else the date taken its XMP (exif:DateTimeOriginal, else
// photoshop:DateCreated) or IPTC (DateCreated) repeats, else its DateTime
// ("ModifyDate" to exiftool), else its file time.
std::map<std::string, PhotoDate> ExiftoolDays(const fs::path& folder) {
    std::map<std::string, PhotoDate> days;
    // The -p format prints one line per file with the name and five dates between bars. -f prints
    // "-" for a tag the file lacks instead of dropping the line, which keeps each date at its
    // fixed position, and -d reduces the dates to the form DayOfText parses.
    std::istringstream lines(testing::ExifTool(
        {"-q", "-f", "-d", "%Y:%m:%d", "-p",
         "$FileName|$EXIF:DateTimeOriginal|$XMP-exif:DateTimeOriginal|$XMP-photoshop:DateCreated|$IPTC:DateCreated|"
         "$EXIF:ModifyDate",
         folder.string()}));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '|');) fields.push_back(field);
        // A line of another shape is left out here; the caller notices, because it compares the
        // number of entries with the number of camera files.
        if (fields.size() != 6) continue;
        // Position in the line and the source it stands for, in order of precedence. Position 0 is
        // the file name. Three positions share one source because PhotoDate does not tell the XMP
        // and IPTC copies apart.
        const std::pair<int, Source> order[] = {{1, Source::DateTimeOriginal}, {2, Source::XmpOrIptc},
                                                {3, Source::XmpOrIptc},        {4, Source::XmpOrIptc},
                                                {5, Source::DateTime}};
        // Stands when none of the five dates is a real day. It is right only for files stamped
        // with kFileTime, so the caller has to run SetModified on them.
        PhotoDate day = kFileDay;
        for (const auto& [field, source] : order) {
            // The first real day wins. A date that is present but impossible is passed over like a
            // missing one, so the next source gets its turn.
            if (const auto found = DayOfText(fields[static_cast<std::size_t>(field)], source)) {
                day = *found;
                break;
            }
        }
        days[fields[0]] = day;
    }
    return days;
}

class APhotoDate : public ::testing::Test {
protected:
    // Fixes the local zone, so that noon UTC falls on 3 February whatever zone the machine is set
    // to. Tests about local time put a second zone on top of this one.
    testing::ScopedTimeZone utc{"UTC0"};
    testing::TempDir dir;
};

// Builds a folder per variant, stamps its files, asks exiftool for the expected days and holds
// ReadPhotoDate against them file by file. Two independent readers have to agree, so no expected
// dates are written down here.
TEST_F(APhotoDate, isTheDayExiftoolReadsFromEveryCameraFileAndItsVariants) {
    // The camera files as they came, without DateTimeOriginal, and without either date.
    struct Variant {
        const char* name;
        // Arguments that make exiftool delete a tag: a name followed by "=" and no value.
        std::vector<std::string> removed;
    };
    const Variant variants[] = {
        {"as taken", {}},
        {"without DateTimeOriginal", {"-EXIF:DateTimeOriginal="}},
        {"without Exif dates", {"-EXIF:DateTimeOriginal=", "-EXIF:ModifyDate="}},
    };
    std::size_t cameraFiles = 0;
    // Counts names ending in ".jpg" in lower case, the yardstick for the number of entries
    // ExiftoolDays has to return for each variant.
    for (const auto& e : fs::directory_iterator(testing::CorpusDir())) cameraFiles += e.path().extension() == ".jpg";
    std::map<Source, int> sources;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const fs::path folder = dir / v.name;
        if (v.removed.empty()) {
            fs::copy(testing::CorpusDir(), folder);
        } else {
            fs::create_directory(folder);
            std::vector<std::string> args = {"-q", "-q", "-ext", "jpg"};
            args.insert(args.end(), v.removed.begin(), v.removed.end());
            // With -o exiftool writes changed copies and leaves the corpus as it is. The closing
            // slash marks the target as a folder rather than a file name.
            args.insert(args.end(), {"-o", folder.string() + "/", testing::CorpusDir().string()});
            testing::ExifTool(args);
        }
        // Has to follow the copying and rewriting above, both of which leave fresh modification
        // times. Without it the file-time fallback would give today instead of kFileDay.
        for (const auto& e : fs::directory_iterator(folder)) SetModified(e.path(), kFileTime);
        const std::map<std::string, PhotoDate> expected = ExiftoolDays(folder);
        // The loop below runs over the expected entries, so a file that exiftool left out would go
        // unchecked without this count.
        ASSERT_EQ(expected.size(), cameraFiles);
        for (const auto& [name, day] : expected) {
            EXPECT_EQ(ReadPhotoDate(folder / name), std::optional(day)) << name;
            ++sources[day.source];
        }
    }
    // Every source was met, so none of them can be wrong unnoticed.
    EXPECT_GT(sources[Source::DateTimeOriginal], 10);
    // With DateTimeOriginal removed, DateTime decides wherever no XMP or IPTC copy holds a day;
    // with both removed, the file time is what remains after those copies. The counts run over all
    // three variants together.
    EXPECT_GT(sources[Source::DateTime], 5);
    EXPECT_GT(sources[Source::FileTime], 15);
}

// A TIFF with a single directory holding nothing but DateTime, so that an XMP or IPTC date beside
// it is tested against DateTime and not against DateTimeOriginal.
testing::Tiff WithDateTime(const std::string& dateTime) {
    testing::Tiff t;
    t.directories = {testing::Directory{{testing::Field::Ascii(0x0132, dateTime)}}};
    return t;
}

// Overwrites the second field of the second directory with the given DateTimeOriginal, so it
// depends on the layout TypicalTiff builds: if fields move there, this index has to move too.
Bytes WithDates(const std::string& original, const std::string& dateTime) {
    testing::Tiff t = testing::TypicalTiff(false, dateTime);
    t.directories[1].fields[1] = testing::Field::Ascii(0x9003, original);
    return testing::Jpeg({testing::ExifSegment(t)});
}

TEST_F(APhotoDate, fallsBackToTheNextSourceOrGivesNothingAsTheFileDeserves) {
    // The returned maker keeps its own copy of the bytes, so a table row does not depend on
    // temporaries. Rows that need a folder or a FIFO supply a maker of their own with the same
    // signature.
    const auto bytes = [](Bytes b) { return [b](const fs::path& p) { testing::WriteBytes(p, b); }; };
    Bytes damaged = testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))});
    // Offsets count from the start of the file: 2 bytes of SOI, 4 of marker and length, 6 of
    // "Exif" with its two zeros, then the TIFF header at 12, whose IFD0 offset starts at 16. In
    // little-endian order this is the low byte, so the offset becomes at least 240.
    damaged[16] = 0xF0;  // IFD0 beyond the end of the TIFF data
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        time_t modified;
        std::optional<PhotoDate> expected;
    };
    // A JPEG without a usable date falls back to its file time, while something that is no JPEG
    // gives nothing although its file time is valid. The file time has a lower bound as well: 200
    // days before the epoch is 15 June 1969, which gives no day. "2003-04" names no day of the
    // month, so the file time decides there. The FIFO has no writer, so a plain blocking open for
    // reading would hang the test.
    const Case cases[] = {
        {"both dates", bytes(WithDates("2004:01:02 03:04:05", "2005:06:07 08:09:10")), kFileTime,
         PhotoDate{2004, 1, 2, Source::DateTimeOriginal}},
        {"big-endian", bytes(testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(true))})), kFileTime,
         PhotoDate{2004, 1, 2, Source::DateTimeOriginal}},
        {"no real day in DateTimeOriginal", bytes(WithDates("2001:02:29 03:04:05", "2005:06:07 08:09:10")), kFileTime,
         PhotoDate{2005, 6, 7, Source::DateTime}},
        {"blank DateTimeOriginal", bytes(WithDates("    :  :     :  :  ", "2005:06:07 08:09:10")), kFileTime,
         PhotoDate{2005, 6, 7, Source::DateTime}},
        {"dates before 1970 and after 3000", bytes(WithDates("1969:12:31 03:04:05", "3001:01:01 08:09:10")), kFileTime,
         kFileDay},
        {"the last day of 3000", bytes(WithDates("3000:12:31 03:04:05", "1999:01:01 00:00:00")), kFileTime,
         PhotoDate{3000, 12, 31, Source::DateTimeOriginal}},
        {"damaged Exif", bytes(damaged), kFileTime, kFileDay},
        {"a date written with dashes", bytes(WithDates("2004-01-02 03:04:05", "2005:06:07 08:09:10")), kFileTime,
         PhotoDate{2004, 1, 2, Source::DateTimeOriginal}},
        {"a blank time", bytes(WithDates("2004:01:02   :  :  ", "2005:06:07 08:09:10")), kFileTime,
         PhotoDate{2004, 1, 2, Source::DateTimeOriginal}},
        // The date taken that XMP or IPTC repeats counts before DateTime, which is the
        // date the file was last changed.
        {"XMP's date taken behind Exif without DateTimeOriginal",
         bytes(testing::Jpeg({testing::ExifSegment(WithDateTime("2005:06:07 08:09:10")),
                              testing::XmpSegmentWith("exif:DateTimeOriginal='2003-04-05T06:07:08+02:00'")})),
         kFileTime, PhotoDate{2003, 4, 5, Source::XmpOrIptc}},
        {"XMP's photoshop:DateCreated", bytes(testing::Jpeg({testing::XmpSegmentWith("photoshop:DateCreated='2003-04'"),
                                                               testing::XmpSegment()})),
         kFileTime, kFileDay},
        {"IPTC's DateCreated", bytes(testing::Jpeg({testing::ExifSegment(WithDateTime("2005:06:07 08:09:10")),
                                                    testing::IptcSegment({{55, "20020304"}, {60, "101112+0000"}})})),
         kFileTime, PhotoDate{2002, 3, 4, Source::XmpOrIptc}},
        {"DateTimeOriginal over the copies",
         bytes(testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false)),
                              testing::XmpSegmentWith("exif:DateTimeOriginal='2003-04-05'")})),
         kFileTime, PhotoDate{2004, 1, 2, Source::DateTimeOriginal}},
        {"JFIF without Exif", bytes(testing::Jpeg({testing::JfifSegment()})), kFileTime, kFileDay},
        {"no Exif, modified in 1969", bytes(testing::Jpeg({testing::JfifSegment()})), -86400 * 200, std::nullopt},
        {"not a JPEG", [](const fs::path& p) { testing::WriteText(p, "GIF89a, not a JPEG"); }, kFileTime,
         std::nullopt},
        {"empty", [](const fs::path& p) { testing::WriteText(p, ""); }, kFileTime, std::nullopt},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, kFileTime, std::nullopt},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, kFileTime, std::nullopt},
    };
    // All cases share one folder, so their names have to differ from one another and be usable as
    // file names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name that is no UTF-8: the path's bytes reach the file system as they are.
        const fs::path photo = dir / (std::string(c.name) + " \xff.jpg");
        c.make(photo);
        // Has to come after the file is made, since making it sets the modification time to now.
        SetModified(photo, c.modified);
        EXPECT_EQ(ReadPhotoDate(photo), c.expected);
    }
    EXPECT_EQ(ReadPhotoDate(dir / "missing.jpg"), std::nullopt);

    // Through a symbolic link, the photo it leads to.
    fs::create_symlink(dir / "both dates \xff.jpg", dir / "link.jpg");
    // Uses the file left by the "both dates" case, so renaming that case breaks the link made
    // above. The outer parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(ReadPhotoDate(dir / "link.jpg"), (PhotoDate{2004, 1, 2, Source::DateTimeOriginal}));
}

// Checks ReadPlacingClock: the time has to come from the same field as the day. If that field has
// a day but no valid time, the answer is nothing, and a time from another field must not fill the
// gap.
TEST_F(APhotoDate, givesTheTimeOfDayOfTheDateThatPutThePhotoOnItsDayAndOfNoOther) {
    const auto bytes = [](Bytes b) { return [b](const fs::path& p) { testing::WriteBytes(p, b); }; };
    Bytes damaged = testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))});
    damaged[16] = 0xF0;  // IFD0 beyond the end of the TIFF data
    const Bytes onlyDateTime = testing::Jpeg({testing::ExifSegment(WithDateTime("2005:06:07 11:51:40"))});
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<std::array<int, 3>> clock;
    };
    // The first row gives both dates the same day, so only the time shows which field was read.
    // "25:00:00" spoils the time but not the day, hence no clock; "2001:02:29" spoils the day, so
    // DateTime supplies day and time. The XMP offset is not applied: 06:07:08+02:00 stays 6, 7, 8.
    const Case cases[] = {
        {"DateTimeOriginal's", bytes(WithDates("2004:01:02 10:00:00", "2004:01:02 11:51:40")),
         std::array{10, 0, 0}},
        {"a blank time in DateTimeOriginal, not DateTime's",
         bytes(WithDates("2004:01:02   :  :  ", "2005:06:07 11:51:40")), std::nullopt},
        {"no clock time in DateTimeOriginal", bytes(WithDates("2004:01:02 25:00:00", "2005:06:07 11:51:40")),
         std::nullopt},
        {"DateTime's where DateTimeOriginal names no day",
         bytes(WithDates("2001:02:29 10:00:00", "2005:06:07 11:51:40")), std::array{11, 51, 40}},
        {"DateTime's alone", bytes(onlyDateTime), std::array{11, 51, 40}},
        {"XMP's date taken", bytes(testing::Jpeg({testing::ExifSegment(WithDateTime("2005:06:07 11:51:40")),
                                                  testing::XmpSegmentWith(
                                                      "exif:DateTimeOriginal='2003-04-05T06:07:08+02:00'")})),
         std::array{6, 7, 8}},
        {"XMP's date taken without a time",
         bytes(testing::Jpeg({testing::ExifSegment(WithDateTime("2005:06:07 11:51:40")),
                              testing::XmpSegmentWith("exif:DateTimeOriginal='2003-04-05'")})),
         std::nullopt},
        {"IPTC's", bytes(testing::Jpeg({testing::ExifSegment(WithDateTime("2005:06:07 11:51:40")),
                                         testing::IptcSegment({{55, "20020304"}, {60, "101112+0000"}})})),
         std::array{10, 11, 12}},
        {"the file time's without Exif", bytes(testing::Jpeg({testing::JfifSegment()})), std::array{13, 2, 3}},
        {"the file time's behind damaged Exif", bytes(damaged), std::array{13, 2, 3}},
        {"not a JPEG", [](const fs::path& p) { testing::WriteText(p, "GIF89a, not a JPEG"); }, std::nullopt},
    };
    // Turns the clock into an array, which GoogleTest can compare and print without further
    // operators.
    const auto clockOf = [](const fs::path& p) -> std::optional<std::array<int, 3>> {
        const std::optional<ClockOfDay> c = ReadPlacingClock(p);
        if (!c) return std::nullopt;
        return std::array{c->hour, c->minute, c->second};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path photo = dir / (std::string(c.name) + ".jpg");
        c.make(photo);
        // 13:02:03 UTC, the fixture's zone.
        SetModified(photo, kFileTime + 3600 + 123);
        EXPECT_EQ(clockOf(photo), c.clock);
    }
    EXPECT_EQ(clockOf(dir / "missing.jpg"), std::nullopt);

    // The file time's in local time: 23:30 UTC is 00:30 in Berlin.
    testing::ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    const fs::path late = dir / "late.jpg";
    testing::WriteBytes(late, testing::Jpeg({testing::JfifSegment()}));
    SetModified(late, kFileTime + 11 * 3600 + 1800);
    // The expected hour belongs to the day after kFileDay, matching the day ReadPhotoDate has to
    // give for the same instant in the next test.
    EXPECT_EQ(clockOf(late), (std::array{0, 30, 0}));
}

TEST_F(APhotoDate, takesTheDayOfTheModificationTimeInLocalTime) {
    // 23:30 UTC on 3 February is already 4 February in Berlin.
    testing::ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    const fs::path photo = dir / "photo.jpg";
    testing::WriteBytes(photo, testing::Jpeg({testing::JfifSegment()}));
    SetModified(photo, kFileTime + 11 * 3600 + 1800);
    // The same instant would be 3 February under the fixture's own zone, so a reader working in
    // UTC would be one day off here.
    EXPECT_EQ(ReadPhotoDate(photo), (PhotoDate{2011, 2, 4, Source::FileTime}));
}

TEST_F(APhotoDate, listsEveryDateThePhotoCarriesAndNamesThoseOnAnotherDay) {
    // A camera file whose copies another tool left on other days, with one that names
    // no day at all; exiftool writes them as such tools do. The fixture's own zone
    // (UTC) gives its file time its day.
    const fs::path photo = dir / "photo.jpg";
    // Works on a copy because the exiftool calls below change the photo in place.
    fs::copy_file(testing::CorpusDir() / "canon-ixus.jpg", photo);
    testing::ExifTool({"-q", "-overwrite_original", "-XMP-exif:DateTimeOriginal=2001:06:09 10:00:00+02:00",
                       "-XMP-xmp:CreateDate=2003:01:02 03:04:05", "-XMP-dc:Date=2004:05:06",
                       "-IPTC:DateCreated=2001:06:09", "-IPTC:DigitalCreationDate=2002:02:02", photo.string()});
    // Cameras write zeros for a date they do not know; -n lets exiftool write them too.
    testing::ExifTool({"-q", "-n", "-overwrite_original", "-ExifIFD:CreateDate=0000:00:00 00:00:00", photo.string()});
    // Both exiftool runs rewrite the file, so the stamp has to come after the second one.
    SetModified(photo, kFileTime);
    const std::optional<PhotoDates> dates = ReadPhotoDates(photo);
    ASSERT_TRUE(dates);
    // The day comes from the camera's own DateTimeOriginal, which the commands above leave alone.
    // The XMP and IPTC copies of it were set to the same day and so must not count as disagreeing.
    EXPECT_EQ(dates->on, (PhotoDate{2001, 6, 9, Source::DateTimeOriginal}));
    // Maps field names to days as text, so the comparison does not depend on the order of the
    // fields and a failure prints readably. Numbers are not padded: 9 June 2001 reads "2001-6-9".
    const auto listed = [](const std::vector<DateFieldDay>& fields) {
        std::map<std::string, std::string> out;
        for (const DateFieldDay& f : fields) {
            out[f.name] = f.day ? std::to_string(f.day->year) + "-" + std::to_string(f.day->month) + "-" +
                                      std::to_string(f.day->day)
                                : "none";
        }
        return out;
    };
    EXPECT_EQ(listed(dates->fields), (std::map<std::string, std::string>{
                                         {"DateTime", "2001-6-9"},
                                         {"DateTimeOriginal", "2001-6-9"},
                                         {"DateTimeDigitized", "none"},
                                         {"XMP exif:DateTimeOriginal", "2001-6-9"},
                                         {"XMP xmp:CreateDate", "2003-1-2"},
                                         {"XMP dc:date", "2004-5-6"},
                                         {"IPTC DateCreated", "2001-6-9"},
                                         {"IPTC DigitalCreationDate", "2002-2-2"},
                                         {"file time", "2011-2-3"},
                                     }));
    // Of the nine fields, the four on 9 June 2001 drop out. A field that names no day counts as
    // disagreeing, and so does a file time on another day.
    EXPECT_EQ(listed(dates->Disagreeing()), (std::map<std::string, std::string>{
                                                {"DateTimeDigitized", "none"},
                                                {"XMP xmp:CreateDate", "2003-1-2"},
                                                {"XMP dc:date", "2004-5-6"},
                                                {"IPTC DigitalCreationDate", "2002-2-2"},
                                                {"file time", "2011-2-3"},
                                            }));
    EXPECT_EQ(ReadPhotoDates(dir / "missing.jpg"), std::nullopt);
}

// Bytes the process has read so far, through any call that reads (/proc/self/io).
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    // The file holds pairs of a name and a number. The rchar count includes bytes served from the
    // page cache, so a file the test has just written is counted in full.
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

TEST_F(APhotoDate, readsOnlyTheSegmentsInFrontOfThePictureData) {
    // Without the counter there is nothing to measure, so the test is skipped rather than failed.
    if (BytesRead() < 0) GTEST_SKIP() << "no /proc/self/io here";
    // 16 MiB of picture data behind the head: reading it would show at once.
    const Bytes picture(16 << 20, 0x5A);
    const Bytes exif = testing::ExifSegment(testing::TypicalTiff(false));
    std::vector<Bytes> profile;  // 390 KB of APP2 segments, as an embedded colour profile may take
    // A JPEG segment states its length in 16 bits, so a large profile has to be split: six parts
    // of 65000 bytes make 390000.
    for (int i = 0; i < 6; ++i) profile.push_back(testing::Segment(0xE2, Bytes(65000, static_cast<std::uint8_t>(i))));
    std::vector<Bytes> profileThenExif = profile;
    profileThenExif.push_back(exif);
    struct Case {
        const char* name;
        std::vector<Bytes> segments;
        std::optional<PhotoDate> expected;
    };
    const Case cases[] = {
        {"Exif first", {exif}, PhotoDate{2004, 1, 2, Source::DateTimeOriginal}},
        {"Exif behind a large profile", profileThenExif, PhotoDate{2004, 1, 2, Source::DateTimeOriginal}},
        {"a large profile and no Exif", profile, kFileDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path photo = dir / "photo.jpg";
        Bytes bytes = testing::Jpeg(c.segments);
        // Taken before the picture data is appended, so the limit below grows with the segments
        // and not with the 16 MiB behind them.
        const std::size_t head = bytes.size();
        bytes.insert(bytes.end(), picture.begin(), picture.end());
        testing::WriteBytes(photo, bytes);
        SetModified(photo, kFileTime);

        // The counter covers the whole process, so nothing else may read between the two calls.
        // With a head below 32 KiB the limit is 65536 + 4096 = 69632 bytes; with the 390000-byte
        // profile it is a little over 784000, still far below the picture's 16777216.
        const long long before = BytesRead();
        const auto date = ReadPhotoDate(photo);
        const long long read = BytesRead() - before;
        EXPECT_EQ(date, c.expected);
        // The reads grow by doubling from 64 KiB; the rest is /proc/self/io itself.
        EXPECT_LE(read, static_cast<long long>(std::max<std::size_t>(2 * head, 64 << 10) + 4096)) << read;
    }
}

}  // namespace
}  // namespace veltrin
