/*
 * Runs the settings through real files in a temporary folder: load, change, save, then compare the
 * bytes or load again. The loaded Settings carry the path they came from, so a save needs no path
 * and goes back to the same file. Saving reports an error code that tests false on success. Much
 * of the checking turns on settings_version: without it, old default values in a file are read as
 * if they were missing, and from version 2 on they count as the user's choice. The later tests
 * cover saves that fail and parts of the program that write just their own keys.
 */
#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <ostream>
#include <system_error>

#include "app/app_settings.h"
#include "core/ini_file.h"
#include "support/as_user.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// The defaults write DateTimeDigitized, insert a missing DateTimeOriginal and write
// 12:00:00 for an unknown time, so that photo programs show the new day; the file
// says by its version that these are choices, not the defaults of an older file.
constexpr const char* kDefaultFile =
    "[config]\n"
    "update_datetime=true\n"
    "update_datetime_original=true\n"
    "insert_datetime_original=true\n"
    "update_datetime_digitized=true\n"
    "update_file_timestamp=true\n"
    "on_top=false\n"
    "backup=true\n"
    "retain_time=false\n"
    "noon_for_unknown_time=true\n"
    "update_xmp_iptc=true\n"
    "settings_version=2\n"
    "[interface]\n"
    "year=%Y\n"
    "month=%M\n"
    "day=%D\n"
    "width=468\n"
    "height=472\n"
    "offset=0\n";

// A file as a run before the change of defaults left it: its defaults written out,
// without a version.
constexpr const char* kOlderFile =
    "[config]\n"
    "update_datetime=true\n"
    "update_datetime_original=true\n"
    "insert_datetime_original=false\n"
    "update_datetime_digitized=false\n"
    "update_file_timestamp=true\n"
    "on_top=false\n"
    "backup=true\n"
    "retain_time=false\n"
    "noon_for_unknown_time=false\n"
    "update_xmp_iptc=true\n"
    "[interface]\n"
    "year=%Y\n"
    "month=%M\n"
    "day=%D\n"
    "width=468\n"
    "height=472\n"
    "offset=0\n";

// A calendar position to compare with today's date. The comparison is field by field, so all three
// numbers must agree.
struct Date {
    int year, month, day;
    bool operator==(const Date&) const = default;
};

// Lets a failed check print both dates, without padding: 2007-3-15.
std::ostream& operator<<(std::ostream& os, const Date& d) { return os << d.year << '-' << d.month << '-' << d.day; }

// Takes the local date and not UTC, since the two differ for some hours of the day. The C library
// counts years from 1900 and months from 0, so 107 and 2 become 2007 and 3.
Date Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Fills the placeholders of an expected file with the calendar position, without leading zeros:
// March gives month=3.
std::string Expand(std::string text, const Settings& s) {
    // Replaces the first occurrence. The text must hold the placeholder: otherwise find gives npos
    // and replace throws std::out_of_range.
    auto put = [&](const std::string& key, int v) { text.replace(text.find(key), key.size(), std::to_string(v)); };
    put("%Y", s.calendar.year);
    put("%M", s.calendar.month);
    put("%D", s.calendar.day);
    return text;
}

// The file compared below holds seventeen keys: the fourteen, the two switches that came later,
// and settings_version.
TEST(ASettingsFile, startsWithDefaultsAndWritesAllFourteenKeysInOrder) {
    TempDir dir;
    // Neither the folder nor the file exists yet, so the load has nothing to go by but the
    // defaults.
    const auto ini = dir / "sub" / "veltrin.ini";
    // Around midnight the date may change while the file is read: either day is right.
    const Date before = Today();
    const Settings s = LoadSettings(ini);
    const Date after = Today();
    const Date position{s.calendar.year, s.calendar.month, s.calendar.day};
    EXPECT_TRUE(position == before || position == after) << position << " is neither " << before << " nor " << after;
    EXPECT_TRUE(s.stamp.update_datetime && s.stamp.update_datetime_original && s.stamp.update_file_timestamp &&
                s.stamp.backup);
    EXPECT_TRUE(s.stamp.insert_datetime_original && s.stamp.update_datetime_digitized && s.stamp.noon_for_unknown_time);
    EXPECT_FALSE(s.window.on_top || s.stamp.retain_time);
    EXPECT_TRUE(s.stamp.update_xmp_iptc);
    EXPECT_EQ(s.window.width, 468);
    EXPECT_EQ(s.window.height, 472);
    EXPECT_EQ(s.calendar.offset, 0);

    SaveSettings(s);  // creates the folder too
    // The whole file is compared, so order, spelling and line ends count as well. The position
    // comes from the loaded settings, which keeps the test right on whatever day it runs.
    EXPECT_EQ(ReadText(ini), Expand(kDefaultFile, s));
}

// Broken values must neither stop the load nor fall back to the defaults; a default stands in just
// for a key that is not there.
TEST(ASettingsFile, readsValuesExactlyAsWritten) {
    TempDir dir;
    const auto ini = dir / "veltrin.ini";
    WriteText(ini,
              "[config]\nupdate_datetime=TRUE\nbackup=\non_top=true\nretain_time= true\n"
              "[interface]\nwidth=640px\nheight=px640\nmonth=13\nyear=  -12\noffset=+7\nday=99999999999\n");
    const Settings s = LoadSettings(ini);
    EXPECT_FALSE(s.stamp.update_datetime);  // only lower-case "true" is on
    EXPECT_FALSE(s.stamp.backup);           // an empty value is off
    EXPECT_TRUE(s.window.on_top);
    EXPECT_TRUE(s.stamp.retain_time);       // blanks around a value are not part of it
    EXPECT_TRUE(s.stamp.update_datetime_original);  // missing key: default
    // A number is read up to the first character that does not belong to it: 640px gives 640. With
    // no digit in front, px640 gives 0 and not the default height 472.
    EXPECT_EQ(s.window.width, 640);
    EXPECT_EQ(s.window.height, 0);
    EXPECT_EQ(s.calendar.month, 13);  // no range checks
    EXPECT_EQ(s.calendar.year, -12);
    EXPECT_EQ(s.calendar.offset, 7);
    // 99999999999 does not fit into an int and becomes the largest one instead of wrapping around.
    EXPECT_EQ(s.calendar.day, 2147483647);  // saturates like strtol

    SaveSettings(s);
    // The save writes what was understood, not what was read: TRUE comes back as false, 640px as
    // 640, and the blanks before -12 are gone.
    const std::string text = ReadText(ini);
    EXPECT_NE(text.find("update_datetime=false\n"), std::string::npos);
    EXPECT_NE(text.find("width=640\n"), std::string::npos);
    EXPECT_NE(text.find("year=-12\n"), std::string::npos);
}

TEST(ASettingsFile, keepsForeignSectionsCommentsAndKeysInPlace) {
    TempDir dir;
    const auto ini = dir / "veltrin.ini";
    // The text has CRLF line ends, a section and a key in other letter cases, a key of the same
    // name in a foreign section, and a last line without an end.
    const std::string before =
        "; written by hand\r\n"
        "[Other]\r\n"
        "update_datetime=keep me\r\n"
        "\r\n"
        "[CONFIG]\r\n"
        "# a comment\r\n"
        "Backup=false\r\n"
        "colour=blue\r\n"
        "\r\n"
        "[tail]\r\n"
        "x=1";
    WriteText(ini, before);
    Settings s = LoadSettings(ini);
    // [CONFIG] and Backup are found although the program writes them in lower case.
    EXPECT_FALSE(s.stamp.backup);
    s.stamp.backup = true;
    SaveSettings(s);

    const std::string after = ReadText(ini);
    // Foreign lines stay byte for byte, the key keeps its place, missing keys join their section.
    EXPECT_EQ(after.rfind("; written by hand\r\n[Other]\r\nupdate_datetime=keep me\r\n\r\n[CONFIG]\r\n# a comment\r\n"
                          "backup=true\r\ncolour=blue\r\nupdate_datetime=true\r\n",
                          0),
              0u)
        << after;
    // The missing keys go in before the blank line that closes [CONFIG], not after it. The section
    // [interface] is new and goes to the end, and for that x=1 first gets the line end it lacked.
    // Added lines take the file's CRLF.
    EXPECT_NE(after.find("retain_time=false\r\nnoon_for_unknown_time=true\r\nupdate_xmp_iptc=true\r\n"
                         "settings_version=2\r\n\r\n[tail]\r\nx=1\r\n[interface]\r\nyear="),
              std::string::npos)
        << after;
    // The old line must be replaced: a second backup line beside it would leave two values for one
    // key.
    EXPECT_EQ(after.find("Backup="), std::string::npos);
}

TEST(ASettingsFile, addsTheLaterSwitchesToAFileOfTheFourteenKeysWithoutMovingThem) {
    TempDir dir;
    const auto ini = dir / "veltrin.ini";
    Settings written;
    written.calendar.year = 2007;
    written.calendar.month = 3;
    written.calendar.day = 15;
    std::string older = Expand(kOlderFile, written);
    // Taking out the two later switches leaves the fourteen keys, still without a version.
    for (const std::string later : {"noon_for_unknown_time=false\n", "update_xmp_iptc=true\n"}) {
        older.erase(older.find(later), later.size());
    }
    WriteText(ini, older);
    Settings s = LoadSettings(ini);
    // The defaults of switches the file does not hold yet (noon is on by default now).
    EXPECT_TRUE(s.stamp.noon_for_unknown_time);
    EXPECT_TRUE(s.stamp.update_xmp_iptc) << "the default of a switch the file does not hold yet";
    s.stamp.noon_for_unknown_time = false;
    SaveSettings(s);
    // The expected file has insert_datetime_original and update_datetime_digitized on, though the
    // older file says false: without a version, those old defaults are read as missing. The three
    // added keys end [config] in a new file too, so appending them gives the same order.
    std::string expected = Expand(kDefaultFile, s);
    // 26 is the length of the text replaced, so the line end after it stays.
    expected.replace(expected.find("noon_for_unknown_time=true"), 26, "noon_for_unknown_time=false");
    EXPECT_EQ(ReadText(ini), expected);
    // The save has added the version, so false is now a choice and is not turned back into the
    // default.
    EXPECT_FALSE(LoadSettings(ini).stamp.noon_for_unknown_time);
}

// The new defaults may replace the old ones a single time. If the version were not written with
// the first save, a switch turned off by the user would come on again at the next load.
TEST(ASettingsFile, readsTheOldDefaultsOfAnOlderFileOnceAsAbsentThenKeepsTheChoice) {
    TempDir dir;
    const auto ini = dir / "veltrin.ini";
    Settings written;
    written.calendar.year = 2007;
    written.calendar.month = 3;
    written.calendar.day = 15;
    std::string older = Expand(kOlderFile, written);
    // A choice the older file holds besides its defaults is kept.
    older.replace(older.find("retain_time=false"), 17, "retain_time=true");
    WriteText(ini, older);

    Settings s = LoadSettings(ini);
    // The older file holds false for all three. Without a version that cannot be told from an old
    // default, so the new default wins.
    EXPECT_TRUE(s.stamp.update_datetime_digitized && s.stamp.insert_datetime_original && s.stamp.noon_for_unknown_time);
    EXPECT_TRUE(s.stamp.retain_time);
    // Chosen after the change: off stays off.
    s.stamp.update_datetime_digitized = false;
    s.stamp.noon_for_unknown_time = false;
    ASSERT_FALSE(SaveSettings(s));
    // This load finds settings_version=2 and takes each false as it stands.
    const Settings again = LoadSettings(ini);
    EXPECT_FALSE(again.stamp.update_datetime_digitized);
    EXPECT_FALSE(again.stamp.noon_for_unknown_time);
    EXPECT_TRUE(again.stamp.insert_datetime_original);
    EXPECT_TRUE(again.stamp.retain_time);
    EXPECT_NE(ReadText(ini).find("settings_version=2\n"), std::string::npos);

    // A file of a later version keeps its number.
    std::string later = ReadText(ini);
    later.replace(later.find("settings_version=2"), 18, "settings_version=3");
    WriteText(ini, later);
    // Saving adds a missing version but must not lower a higher one to 2.
    ASSERT_FALSE(SaveSettings(LoadSettings(ini)));
    EXPECT_NE(ReadText(ini).find("settings_version=3\n"), std::string::npos);
    // A version above 2 also marks the values as choices, so noon stays off.
    EXPECT_FALSE(LoadSettings(ini).stamp.noon_for_unknown_time);
}

// Stray bytes, a huge number, unclosed section headers and a NUL must not keep the readable keys
// from being loaded and saved again.
TEST(ASettingsFile, survivesHostileContent) {
    TempDir dir;
    const auto ini = dir / "veltrin.ini";
    std::string text = "[config]\nupdate_datetime=\xff\xfe\x80true\n[interface]\nwidth=";
    text += std::string(100000, '7');
    text += "\n[\n=\n[interface\nheight=12\n";
    // Added as a single character, because a NUL inside a literal would end the appended text
    // there.
    text.push_back('\0');
    text += "\n";
    WriteText(ini, text);
    const Settings s = LoadSettings(ini);
    // The value ends in true but has other bytes in front, and just the exact word turns a switch
    // on.
    EXPECT_FALSE(s.stamp.update_datetime);
    EXPECT_EQ(s.window.width, 2147483647);  // 254 digits seen, saturated
    // Read as the height of [interface] even though the header before it has no closing bracket.
    EXPECT_EQ(s.window.height, 12);
    SaveSettings(s);
    EXPECT_EQ(LoadSettings(ini).window.height, 12);
}

// Of 300 characters the first 254 are kept and the rest is dropped without an error. The limit
// holds for the value, not for the whole line.
TEST(ASettingsFile, cutsValuesAt254Characters) {
    IniFile ini = IniFile::Parse("[s]\nk=" + std::string(300, 'a') + "\n");
    EXPECT_EQ(ini.Get("s", "k")->size(), 254u);
    // Section and key are found in either letter case.
    EXPECT_EQ(ini.Get("S", "K")->size(), 254u);
    EXPECT_FALSE(ini.Get("s", "missing"));
}

TEST(ASettingsFile, aFailedSaveLeavesTheOldFileIntact) {
    TempDir dir;
    const auto folder = dir / "ro";
    std::filesystem::create_directories(folder);
    const auto ini = folder / "veltrin.ini";
    WriteText(ini, "[interface]\nwidth=800\n");
    Settings s = LoadSettings(ini);
    s.window.width = 900;

    // A path whose folder is a regular file cannot be written, even by root.
    Settings elsewhere = s;
    // The save goes to iniPath, so a changed copy is enough to aim it elsewhere; s still points to
    // the real file.
    elsewhere.iniPath = ini / "nested.ini";
    SaveSettings(elsewhere);
    EXPECT_EQ(ReadText(ini), "[interface]\nwidth=800\n");

    ::chmod(folder.c_str(), 0555);
    // In a folder of mode 0555 an ordinary user can neither create a file nor rename one. The mode
    // is put back right after the save, so that the folder's content can be removed again.
    SaveSettings(s);
    ::chmod(folder.c_str(), 0755);
    const std::string text = ReadText(ini);
    // As root the folder stays writable; either way the file is complete.
    EXPECT_TRUE(text == "[interface]\nwidth=800\n" || text.find("width=900\n") != std::string::npos) << text;
    // A helper file written beside the settings would show up here, whether the save succeeded or
    // failed.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(e.path().filename(), "veltrin.ini") << "left behind: " << e.path();
}

TEST(ASettingsFile, saysWhyItCouldNotBeWrittenAndLeavesNothingBehind) {
    TempDir dir;
    // The folder "new" is missing and gets created, so the result is the empty error code, which
    // tests false.
    EXPECT_FALSE(SaveSettings(LoadSettings(dir / "new" / "veltrin.ini"))) << "a file that could be written";

    // Makes a folder that bears the settings file's own name.
    std::filesystem::create_directories(dir / "a" / "veltrin.ini");
    WriteText(dir / "b", "a file where the folder should be\n");
    const struct {
        const char* name;
        std::filesystem::path ini;
        std::errc error;
    } cases[] = {
        {"a folder in the file's place", dir / "a" / "veltrin.ini", std::errc::is_a_directory},
        {"a file in the folder's place", dir / "b" / "veltrin.ini", std::errc::not_a_directory},
    };
    for (const auto& c : cases) {
        // Loading from a path that cannot be read must still give usable settings; the error comes
        // with the save.
        Settings s = LoadSettings(c.ini);
        // Two error codes are equal only if the category matches too, so the same number in the
        // system category would fail here.
        EXPECT_EQ(SaveSettings(s), std::make_error_code(c.error)) << c.name;
    }
    // The folder in the file's place must be neither replaced nor filled.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "a" / "veltrin.ini"));
    EXPECT_EQ(ReadText(dir / "b"), "a file where the folder should be\n");
    for (const auto& e : std::filesystem::directory_iterator(dir / "a"))
        EXPECT_EQ(e.path().filename(), "veltrin.ini") << "left behind: " << e.path();
}

TEST(ASettingsFile, leavesAFileItsUserMadeReadOnlyAsItWas) {
    // Root passes every permission check: run as root, the file is an ordinary user's,
    // and that user saves.
    const bool asOther = testing::CanActAsAnotherUser();
    TempDir dir;
    const auto ini = dir / "veltrin.ini";
    WriteText(ini, "[interface]\nwidth=800\n");
    ::chmod(ini.c_str(), 0444);
    if (asOther) {
        testing::OpenToEveryone(dir.path());
        // The file must belong to the user who saves, so that mode 0444 is that user's own wish.
        // If ownership cannot be changed, the rest would prove nothing, hence ASSERT.
        ASSERT_EQ(::chown(ini.c_str(), testing::kOtherUser, testing::kOtherGroup), 0);
    }
    // The lambda hands its outcome back as a number, 0 for the expected error, and the check is
    // made out here.
    const int status = testing::RunAs(asOther, [&] {
        Settings s = LoadSettings(ini);
        s.window.width = 900;
        // Renaming a new file over the old one needs write permission on the folder alone. The
        // save must therefore heed the mode of the file itself to end in permission_denied.
        return SaveSettings(s) == std::make_error_code(std::errc::permission_denied) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(ini), "[interface]\nwidth=800\n");
}

TEST(ASettingsFile, letsEachOwnerWriteItsOwnKeysAndKeepsTheOthers) {
    TempDir dir;
    const auto ini = dir / "veltrin.ini";
    // The version is given so that the values count as choices, and they differ from the defaults
    // so that a lost key would be noticed.
    const std::string before =
        "[config]\non_top=true\nbackup=true\nretain_time=true\nsettings_version=2\n"
        "[interface]\nyear=2007\nmonth=3\nday=15\nwidth=800\nheight=600\noffset=40\n";
    // In each case, after is the expected beginning of the file, not all of it.
    const struct {
        const char* owner;
        std::function<void(SettingsFile&)> write;
        std::string after;
    } cases[] = {
        {"the stamp switches",
         [](SettingsFile& file) {
             // Writing the switches also adds those the file lacks, the first being
             // update_datetime behind settings_version. The window's on_top stands in the same
             // section and must stay.
             StampOptions options = ReadStampOptions(file);
             options.backup = false;
             WriteStampOptions(file, options);
         },
         "[config]\non_top=true\nbackup=false\nretain_time=true\nsettings_version=2\nupdate_datetime=true\n"},
        {"the window",
         [](SettingsFile& file) {
             // The window has keys in both sections: on_top in [config], the sizes in [interface].
             WindowPrefs window = WindowPrefs::Read(file);
             window.on_top = false;
             window.width = 900;
             window.Write(file);
         },
         "[config]\non_top=false\nbackup=true\n"},
        {"the calendar",
         [](SettingsFile& file) {
             // The calendar's keys are all in [interface], so the start of [config] must come out
             // unchanged.
             CalendarPosition position = CalendarPosition::Read(file);
             position.month = 4;
             position.Write(file);
         },
         "[config]\non_top=true\nbackup=true\n"},
    };
    for (const auto& c : cases) {
        // Each case starts from the same file, so no owner's change reaches the next case.
        WriteText(ini, before);
        SettingsFile file = SettingsFile::Load(ini);
        c.write(file);
        ASSERT_FALSE(file.Save()) << c.owner;
        const std::string text = ReadText(ini);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with c.after.
        EXPECT_EQ(text.rfind(c.after, 0), 0u) << c.owner << ":\n" << text;
        const Settings s = LoadSettings(ini);
        // What another owner keeps is as it was.
        EXPECT_EQ(s.window.width, std::string(c.owner) == "the window" ? 900 : 800) << c.owner;
        EXPECT_EQ(s.window.height, 600) << c.owner;
        EXPECT_EQ(s.calendar.month, std::string(c.owner) == "the calendar" ? 4 : 3) << c.owner;
        EXPECT_EQ(s.calendar.offset, 40) << c.owner;
        EXPECT_TRUE(s.stamp.retain_time) << c.owner;
    }
}

// An absolute XDG_CONFIG_HOME wins; otherwise the path is built from HOME and .config.
TEST(ASettingsFile, livesUnderXdgConfigHome) {
    const testing::EnvVarGuard xdg("XDG_CONFIG_HOME");
    const testing::EnvVarGuard home("HOME");
    xdg.Set("/tmp/xdg-test");
    EXPECT_EQ(DefaultSettingsPath(), std::filesystem::path("/tmp/xdg-test/veltrin/veltrin.ini"));
    xdg.Set("relative");  // not absolute: ignored
    home.Set("/home/someone");
    EXPECT_EQ(DefaultSettingsPath(), std::filesystem::path("/home/someone/.config/veltrin/veltrin.ini"));
    xdg.Unset();
    EXPECT_EQ(DefaultSettingsPath(), std::filesystem::path("/home/someone/.config/veltrin/veltrin.ini"));
}

}  // namespace
}  // namespace veltrin
