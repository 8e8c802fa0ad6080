// Movies stamped through the real pipeline, read back by the programs that read
// movies: exiftool for every date, ffmpeg for the pictures and the sound, ffprobe for
// the creation time players show.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/exiftool.h"
#include "support/stamp_one.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "movie_samples.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;

// In summer, two hours east of UTC: a local time and its UTC instant differ.
constexpr const char* kZone = "Europe/Berlin";

StampOptions EveryField() {
    StampOptions options;
    options.update_datetime = true;
    options.update_datetime_original = true;
    options.update_datetime_digitized = true;
    options.update_xmp_iptc = true;
    options.backup = false;
    return options;
}

// Every date exiftool reads from a movie, by group and name ("Track2:MediaCreateDate"),
// its times in local time; the file's own times left out.
std::map<std::string, std::string> MovieDates(const fs::path& movie) {
    std::map<std::string, std::string> dates;
    for (const testing::Tag& t : testing::ReadTags(movie, {"-time:all", "-api", "QuickTimeUTC"})) {
        if (t.group != "System") dates[t.group + ":" + t.name] = t.value;
    }
    return dates;
}

std::set<std::string> Warnings(const fs::path& movie) {
    std::set<std::string> warnings;
    for (const testing::Tag& t : testing::ReadTags(movie, {"-validate", "-warning", "-a"})) {
        if (t.name == "Warning") warnings.insert(t.value);
    }
    return warnings;
}

TEST(EveryMovieSample, stampedHoldsTheNewDateInEveryFieldAndTheSamePicturesAndSound) {
    VELTRIN_NEED_TOOLS("exiftool");
    VELTRIN_NEED_TOOLS("ffmpeg");
    VELTRIN_NEED_TOOLS("ffprobe");
    const testing::ScopedTimeZone zone(kZone);
    const StampDate date{2021, 7, 14, TimeChoice::Exact, 9, 30, 5};
    const std::vector<fs::path> samples = testing::MovieSamples();
    ASSERT_FALSE(samples.empty()) << testing::FormatSamplesDir();
    for (const fs::path& sample : samples) {
        SCOPED_TRACE(sample.filename().string());
        testing::TempDir dir;
        const fs::path movie = dir / sample.filename().string();
        fs::copy_file(sample, movie);
        const std::string streams = testing::StreamsChecksum(movie);
        const std::set<std::string> warnings = Warnings(movie);

        const StampResult result = testing::StampOne(movie, date, EveryField());
        ASSERT_TRUE(result.updated) << result.failure->Text();
        EXPECT_FALSE(result.fileTimeOnly);
        EXPECT_TRUE(result.notes.empty());

        const std::map<std::string, std::string> dates = MovieDates(movie);
        ASSERT_TRUE(dates.contains("QuickTime:CreateDate"));
        for (const auto& [tag, value] : dates) EXPECT_EQ(value, "2021:07:14 09:30:05+02:00") << tag;
        EXPECT_EQ(testing::StreamsChecksum(movie), streams);
        EXPECT_EQ(testing::ProbedCreationTime(movie), "2021-07-14T07:30:05.000000Z");
        EXPECT_EQ(Warnings(movie), warnings);
    }
}

// Which fields a stamp writes, by the switches: every other date stays as it was.
struct FieldCase {
    const char* name;
    std::function<void(StampOptions&)> choose;
    StampDate date;
    std::map<std::string, std::string> changed;  // every other date of the movie stays
};

const std::string kNew = "2021:07:14 09:30:05+02:00";
const StampDate kExact{2021, 7, 14, TimeChoice::Exact, 9, 30, 5};
const std::map<std::string, std::string> kCreation = {
    {"QuickTime:CreateDate", kNew},     {"Track1:TrackCreateDate", kNew}, {"Track1:MediaCreateDate", kNew},
    {"Track2:TrackCreateDate", kNew},   {"Track2:MediaCreateDate", kNew},
};
const std::map<std::string, std::string> kModification = {
    {"QuickTime:ModifyDate", kNew},     {"Track1:TrackModifyDate", kNew}, {"Track1:MediaModifyDate", kNew},
    {"Track2:TrackModifyDate", kNew},   {"Track2:MediaModifyDate", kNew},
};

std::map<std::string, std::string> Joined(std::initializer_list<std::map<std::string, std::string>> parts) {
    std::map<std::string, std::string> all;
    for (const auto& part : parts) all.insert(part.begin(), part.end());
    return all;
}

const FieldCase kFieldCases[] = {
    {"taken: the creation times, the text dates and the XMP date taken",
     [](StampOptions& o) { o.update_datetime_original = true; }, kExact,
     Joined({kCreation,
             {{"Keys:CreationDate", kNew}, {"UserData:ContentCreateDate", kNew}, {"XMP-exif:DateTimeOriginal", kNew}}})},
    {"digitized: the creation times and XMP's CreateDate",
     [](StampOptions& o) { o.update_datetime_digitized = true; }, kExact,
     Joined({kCreation, {{"XMP-xmp:CreateDate", kNew}}})},
    {"modified: the modification times", [](StampOptions& o) { o.update_datetime = true; }, kExact, kModification},
    {"taken without the copies: the XMP packet stays",
     [](StampOptions& o) {
         o.update_datetime_original = true;
         o.update_xmp_iptc = false;
     },
     kExact, Joined({kCreation, {{"Keys:CreationDate", kNew}, {"UserData:ContentCreateDate", kNew}}})},
    {"each field keeps its own time of day on the new day",
     [](StampOptions& o) {
         o.update_datetime_original = true;
         o.retain_time = true;
     },
     StampDate{2021, 7, 14},
     Joined({{{"QuickTime:CreateDate", "2021:07:14 15:30:12+02:00"},
              {"Track1:TrackCreateDate", "2021:07:14 15:30:12+02:00"},
              {"Track1:MediaCreateDate", "2021:07:14 15:30:12+02:00"},
              {"Track2:TrackCreateDate", "2021:07:14 15:30:12+02:00"},
              {"Track2:MediaCreateDate", "2021:07:14 15:30:12+02:00"},
              {"Keys:CreationDate", "2021:07:14 15:30:12+02:00"},
              {"UserData:ContentCreateDate", "2021:07:14 15:30:12+02:00"},
              {"XMP-exif:DateTimeOriginal", "2021:07:14 15:30:12+02:00"}}})},
    {"a time not known is noon", [](StampOptions& o) { o.update_datetime = true; },
     StampDate{2021, 7, 14, TimeChoice::Unknown},
     {{"QuickTime:ModifyDate", "2021:07:14 12:00:00+02:00"},
      {"Track1:TrackModifyDate", "2021:07:14 12:00:00+02:00"},
      {"Track1:MediaModifyDate", "2021:07:14 12:00:00+02:00"},
      {"Track2:TrackModifyDate", "2021:07:14 12:00:00+02:00"},
      {"Track2:MediaModifyDate", "2021:07:14 12:00:00+02:00"}}},
};

TEST(AMovieStamped, changesTheFieldsItsSwitchesChooseAndNoOther) {
    VELTRIN_NEED_TOOLS("exiftool");
    const testing::ScopedTimeZone zone(kZone);
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path movie = dir / "movie.mov";
        fs::copy_file(testing::FormatSamplesDir() / "mov-keys-xmp.mov", movie);
        const std::map<std::string, std::string> before = MovieDates(movie);
        StampOptions options;
        options.update_datetime = options.update_datetime_original = options.update_datetime_digitized = false;
        options.update_xmp_iptc = true;
        options.backup = false;
        c.choose(options);

        const StampResult result = testing::StampOne(movie, c.date, options);
        ASSERT_TRUE(result.updated) << result.failure->Text();

        const std::map<std::string, std::string> after = MovieDates(movie);
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [tag, value] : after) {
            const auto changed = c.changed.find(tag);
            if (changed != c.changed.end()) {
                EXPECT_EQ(value, changed->second) << tag;
                EXPECT_NE(before.at(tag), changed->second) << tag << " changed from a value of its own";
            } else {
                EXPECT_EQ(value, before.at(tag)) << tag;
            }
        }
        for (const auto& [tag, value] : c.changed) EXPECT_TRUE(after.contains(tag)) << tag;
    }
}

// The day each photo program of tests/oracle/which_day.py files each movie under, by
// file name and program; "none" where a program gives it none.
std::map<std::string, std::map<std::string, std::string>> DaysShown(const std::vector<fs::path>& movies) {
    std::vector<std::string> argv = {"/usr/bin/python3", VELTRIN_WHICH_DAY, "--table", "--no-tracker"};
    for (const fs::path& movie : movies) argv.push_back(movie.string());
    const testing::ProcessResult r = testing::Spawn(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::map<std::string, std::string>> days;
    std::istringstream in(r.out);
    std::vector<std::string> programs;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
        if (cells.empty()) continue;
        if (cells[0] == "file") {
            programs = cells;
            continue;
        }
        for (std::size_t i = 1; i < cells.size() && i < programs.size(); ++i) days[cells[0]][programs[i]] = cells[i];
    }
    return days;
}

TEST(EveryMovieSample, stampedIsFiledUnderTheNewDayByThePhotoProgramsThatReadMovies) {
    VELTRIN_NEED_TOOLS("/usr/bin/python3");
    VELTRIN_NEED_TOOLS("exiftool");
    const testing::ScopedTimeZone zone(kZone);
    testing::TempDir dir;
    std::vector<fs::path> movies;
    for (const fs::path& sample : testing::MovieSamples()) {
        movies.push_back(dir / sample.filename().string());
        fs::copy_file(sample, movies.back());
    }
    const auto before = DaysShown(movies);
    for (const fs::path& movie : movies) {
        const StampResult result = testing::StampOne(movie, kExact, EveryField());
        ASSERT_TRUE(result.updated) << movie << ": " << result.failure->Text();
    }
    const auto after = DaysShown(movies);
    int shown = 0;
    for (const auto& [file, programs] : before) {
        for (const auto& [program, day] : programs) {
            // A program that files the movie by a date it holds files it by the new one;
            // one that gives none, or takes the file's time, is no reader of its dates.
            if (day == "none" || day.starts_with("mtime:")) continue;
            EXPECT_EQ(after.at(file).at(program), "2021-07-14") << file << ", " << program << " said " << day;
            ++shown;
        }
    }
    EXPECT_GT(shown, 0) << "no program read a day from any movie";
}

}  // namespace
}  // namespace veltrin
