/*
 * Checks the stamp command and the program around it by what a script can observe: the status,
 * both output streams and the dates ExifTool reads back. Many tests copy camera files into a
 * temporary folder and call RunStampCommand inside the test process through Stamp, with the
 * settings passed in as StampOptions. Tests that depend on the environment, the real stdout or the
 * libraries loaded start the built program through Spawn. A kill or a drop to an ordinary user
 * happens in a child, so that the test process itself goes on.
 */
#include "cli/stamp_command.h"
#include "cli/window_launch.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <map>
#include <sstream>

#include "support/stamp_one.h"
#include "filesafety/undo_journal.h"
#include "support/blank_time_options.h"
#include "support/exiftool.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::CorpusDir;
using testing::ExifToolTag;
using Bytes = std::vector<std::uint8_t>;
using testing::ReadBytes;
using testing::Spawn;
using testing::TempDir;
using testing::WriteText;

struct Outcome {
    int code;
    std::string out, err;
};

// The defaults play the part of the settings file, so an argument list is tested against known
// settings. The translator and the cache folder are left to RunStampCommand's own defaults; a test
// that needs a cache of its own calls the command directly.
Outcome Stamp(const std::vector<std::string>& args, const StampOptions& defaults = StampOptions{}) {
    std::ostringstream out, err;
    const int code = RunStampCommand(args, defaults, out, err);
    return {code, out.str(), err.str()};
}

// The file's modification time in local time, as Exif writes a date.
std::string LocalModificationTime(const fs::path& file) {
    struct stat st {};
    // A missing file gives a text that matches no date, so the caller's comparison fails and shows
    // why.
    if (::stat(file.c_str(), &st) != 0) return "no file";
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
    // A leftover fraction of a second is added to the text, so that a comparison with a plain date
    // and time also proves the file time was set to a whole second.
    return text + std::string(st.st_mtim.tv_nsec == 0 ? "" : " and a fraction");
}

// A copy of a camera file, writable.
fs::path CopyOf(const std::string& camera, const fs::path& to) {
    fs::copy_file(CorpusDir() / camera, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to;
}

TEST(TheStampCommand, refusesBadUsageWithStatusTwo) {
    // 2007 is no leap year, 1969-12-31 and 3001-01-01 lie one day outside the accepted range, and
    // an option right before the file name takes a.jpg as its value. No a.jpg is made: a run that
    // went on to a missing file would end in kStampSomeFailed, not in the usage status.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a.jpg"},
        {"--date"},
        {"--date", "2007-02-29", "a.jpg"},
        {"--date", "1969-12-31", "a.jpg"},
        {"--date", "3001-01-01", "a.jpg"},
        {"--date", "2007-2-3", "a.jpg"},
        {"--date", "2007-03-1x", "a.jpg"},
        {"--date", "+007-03-10", "a.jpg"},
        {"--date", "2007-03-10"},
        {"--date", "2007-03-10", "--frobnicate", "a.jpg"},
        {"--date", "2007-03-10", "--time", "a.jpg"},
        {"--date", "2007-03-10", "--time", "24:00:00", "a.jpg"},
        {"--date", "2007-03-10", "--time=8:30:00", "a.jpg"},
        {"--date", "2007-03-10", "--time", "08:60:00", "a.jpg"},
        {"--date", "2007-03-10", "--time"},
        {"--date", "2007-03-10", "--zone", "a.jpg"},
        {"--date", "2007-03-10", "--zone", "01:00", "a.jpg"},
        {"--date", "2007-03-10", "--zone=+1:00", "a.jpg"},
        {"--date", "2007-03-10", "--zone", "+15:00", "a.jpg"},
        {"--date", "2007-03-10", "--zone", "-12:30", "a.jpg"},
        {"--date", "2007-03-10", "--zone", "+01:60", "a.jpg"},
        {"--date", "2007-03-10", "--zone", "+0100", "a.jpg"},
    };
    for (const auto& args : cases) {
        const Outcome r = Stamp(args);
        EXPECT_EQ(r.code, kStampUsageError) << ::testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.out, "");
    }
    const Outcome help = Stamp({"--help"});
    EXPECT_EQ(help.code, kStampAllUpdated);
    EXPECT_NE(help.out.find("--noon"), std::string::npos);
    EXPECT_NE(help.out.find("most photo programs ignore a date whose time is blank"), std::string::npos);
    EXPECT_NE(Stamp({"--version"}).out.find("veltrin "), std::string::npos);
}

TEST(TheStampCommand, refusesARunWithNoDateFieldSelectedInItsOwnWords) {
    // The same empty selection is reached in two ways: once from the settings with no field flag
    // given, once from flags that switch off all three default fields. The message has to be the
    // same for both.
    StampOptions nothing;
    nothing.update_datetime = nothing.update_datetime_original = nothing.update_datetime_digitized = false;
    for (const auto& [defaults, args] :
         {std::pair{nothing, std::vector<std::string>{"--date", "2010-10-20", "a.jpg"}},
          std::pair{StampOptions{}, std::vector<std::string>{"--no-datetime", "--no-original", "--no-digitized",
                                                        "--date=2010-10-20", "a.jpg"}}}) {
        const Outcome r = Stamp(args, defaults);
        EXPECT_EQ(r.code, kStampUsageError);
        EXPECT_EQ(r.err, "veltrin stamp: no date field selected: give --datetime, --original or --digitized\n");
        EXPECT_EQ(r.err.find("Right-click"), std::string::npos);
    }
}

TEST(TheStampCommand, namesUpdatedFilesOnStdoutAndFailuresWithTheirReasonOnStderr) {
    TempDir dir;
    const fs::path good = CopyOf("canon-ixus.jpg", dir / "good.jpg");
    const fs::path broken = dir / "broken.jpg", folder = dir / "folder.jpg", missing = dir / "missing.jpg";
    const fs::path text = dir / "notes.txt";
    WriteText(broken, "definitely not a JPEG");
    // The .jpg name gets this folder as far as being read, so it counts as a failure; a folder
    // with a plain name, such as Holiday in the test on folders, is skipped and leaves the status
    // at success.
    fs::create_directory(folder);
    WriteText(text, "x");
    const auto brokenBefore = ReadBytes(broken);

    const Outcome r = Stamp({"--date=2007-03-15", "--no-backup", good.string(), broken.string(), folder.string(),
                             missing.string(), text.string()});
    EXPECT_EQ(r.code, kStampSomeFailed);
    EXPECT_EQ(r.out, good.string() + ": updated\n1 file updated, 4 failed.\n");
    // notes.txt comes last in the arguments but first here: it is turned away by a check that runs
    // before the files are stamped. It is still one of the 4 failed, beside the broken, the folder
    // and the missing one.
    EXPECT_EQ(r.err, text.string() + ": skipped: not a JPEG file or a link to one\n" +  //
                         broken.string() + ": Not a photo or video Veltrin can date.\n" +                      //
                         folder.string() + ": Unable to read file. (Is a directory)\n" +  //
                         missing.string() + ": Unable to read file. (No such file or directory)\n");
    EXPECT_EQ(ReadBytes(broken), brokenBefore);
    // The defaults write 12:00:00 for the unknown time, which every photo program reads.
    EXPECT_EQ(ExifToolTag(good, "DateTimeOriginal"), "2007:03:15 12:00:00");
    EXPECT_FALSE(fs::exists(dir / "good.jpg.1"));
}

// What a file holds decides where its name is none a format knows.
TEST(TheStampCommand, datesAPhotoWhateverItsNameAndSkipsWhatHoldsNone) {
    TempDir dir;
    const fs::path scan = CopyOf("canon-ixus.jpg", dir / "scan-0001");
    const fs::path text = dir / "notes";
    WriteText(text, "x");

    const Outcome r = Stamp({"--date=2007-03-15", "--no-backup", text.string(), scan.string()});
    EXPECT_EQ(r.code, kStampSomeFailed);
    EXPECT_EQ(r.out, scan.string() + ": updated\n1 file updated, 1 failed.\n");
    EXPECT_EQ(r.err, text.string() + ": skipped: not a JPEG file or a link to one\n");
    EXPECT_EQ(ExifToolTag(scan, "DateTimeOriginal"), "2007:03:15 12:00:00");
}

TEST(TheStampCommand, skipsAFolderAsADropDoesAndCountsItApartFromTheFailures) {
    TempDir dir;
    const fs::path good = CopyOf("canon-ixus.jpg", dir / "good.jpg"), folder = dir / "Holiday",
                   toFolder = dir / "to-holiday", text = dir / "notes.txt";
    fs::create_directory(folder);
    fs::create_directory_symlink(folder, toFolder);
    WriteText(text, "x");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string out, err;
    };
    const std::string skipped = ": skipped: a folder\n";
    // Skipped folders are listed on stdout, ahead of the updated files even where a folder is the
    // last argument, and leave the status at success. The text file, reported on stderr, is what
    // turns it into kStampSomeFailed. A count of zero is left out of the summary, except for the
    // updated files: "0 files updated, 1 skipped."
    const Case cases[] = {
        {"a folder", {folder.string(), good.string()}, kStampAllUpdated,
         folder.string() + skipped + good.string() + ": updated\n1 file updated, 1 skipped.\n", ""},
        {"a link to a folder and a folder", {toFolder.string(), good.string(), folder.string()}, kStampAllUpdated,
         toFolder.string() + skipped + folder.string() + skipped + good.string() +
             ": updated\n1 file updated, 2 skipped.\n",
         ""},
        {"a folder and a file that is no photo", {folder.string(), text.string(), good.string()}, kStampSomeFailed,
         folder.string() + skipped + good.string() + ": updated\n1 file updated, 1 failed, 1 skipped.\n",
         text.string() + ": skipped: not a JPEG file or a link to one\n"},
        {"nothing but a folder", {folder.string()}, kStampAllUpdated,
         folder.string() + skipped + "0 files updated, 1 skipped.\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--date", "2007-03-15", "--no-backup"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Stamp(args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(TheStampCommand, datesAPhotoNamedSeveralWaysOnceUnderItsFirstNameWithOneBackup) {
    TempDir dir;
    const fs::path a = CopyOf("canon-ixus.jpg", dir / "a.jpg"), b = CopyOf("nikon-e950.jpg", dir / "b.jpg"),
                   link = dir / "link.jpg", hard = dir / "sub" / "hard.jpg", desktop = dir / "a.desktop";
    fs::create_symlink(a, link);
    fs::create_directory(dir / "sub");
    fs::create_hard_link(a, hard);
    // A desktop entry names the photo by a file URL in its text, unlike the symbolic and the hard
    // link, which the file system resolves; the command has to read it to find the photo.
    WriteText(desktop, "[Desktop Entry]\nType=Link\nURL=file://" + a.string() + "\n");
    const Bytes original = ReadBytes(a);

    // Five arguments lead to two photos. The first name met is the one dated and the one that
    // later lines refer to, and the summary counts photos, not names. Backups stay on here, since
    // --no-backup is not given.
    const Outcome r = Stamp({"--date", "2007-03-15", a.string(), link.string(), b.string(), desktop.string(),
                             hard.string()});
    EXPECT_EQ(r.code, kStampAllUpdated) << r.err;
    const std::string same = ": same photo as " + a.string() + "\n";
    // The link file is named by the photo it leads to, as for any photo it names.
    EXPECT_EQ(r.out, a.string() + ": updated\n" + link.string() + same + b.string() + ": updated\n" + a.string() +
                         same + hard.string() + same + "2 files updated.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ExifToolTag(a, "DateTimeOriginal"), "2007:03:15 12:00:00");
    EXPECT_EQ(ReadBytes(dir / "a.jpg.1"), original) << "one backup, holding the photo as it was";
    for (const fs::path& none : {dir / "a.jpg.2", dir / "link.jpg.1", dir / "sub" / "hard.jpg.1"}) {
        EXPECT_FALSE(fs::exists(none)) << none;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    // Replacing a.jpg by a new file would pass the date check but cut the hard link loose, leaving
    // the old photo under the other name.
    EXPECT_TRUE(fs::equivalent(a, hard)) << "still one photo under both names";
}

TEST(TheStampCommand, putsAPhotoAKilledWindowLeftPartWrittenBackBeforeItsBatchAndSaysSo) {
    TempDir dir;
    const fs::path photo = CopyOf("canon-ixus.jpg", dir / "a.jpg"), good = CopyOf("nikon-e950.jpg", dir / "b.jpg");
    fs::create_hard_link(photo, dir / "other-name.jpg");
    const Bytes before = ReadBytes(photo);
    const fs::path cache = dir / "cache" / "veltrin";
    // The window's save into the photo's own file (it has another name), killed halfway.
    const int status = testing::InChild([&] {
        UndoJournal journal(cache);
        journal.BeginBatch();
        SaveHooks hooks;
        hooks.reached = [](SaveStep step) {
            // SIGKILL cannot be caught, so no cleanup runs, and what remains is the part-written
            // photo and whatever the journal has on disk. Returning 0 at the other steps lets the
            // save go on to this one.
            if (step == SaveStep::PartWrittenInPlace) ::raise(SIGKILL);
            return 0;
        };
        testing::StampOne(photo, StampDate{2011, 4, 5}, StampOptions{}, SaveContext{nullptr, &journal, &hooks});
        return 0;
    });
    // A child ended by signal 9 is reported as 128 + 9 = 137; a 0 here would mean the save ran
    // through without reaching the kill.
    ASSERT_EQ(status, 128 + SIGKILL);
    ASSERT_NE(ReadBytes(photo), before) << "part-written";

    // Both runs use the cache folder the killed child gave its journal. The first finds the
    // unfinished save and restores the photo, though it is not among the arguments; the second
    // must find nothing left to do and stay silent on stderr.
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first run" : "the next run");
        std::ostringstream out, err;
        const int code =
            RunStampCommand({"--date", "2007-03-15", "--no-backup", good.string()}, StampOptions{}, out, err, Translator(),
                            cache);
        EXPECT_EQ(code, kStampAllUpdated);
        EXPECT_EQ(err.str(), first ? photo.string() + ": A save of it had been cut short: it got its previous "
                                                      "content back.\n"
                                   : "");
        EXPECT_EQ(out.str(), good.string() + ": updated\n1 file updated.\n");
        EXPECT_EQ(ReadBytes(photo), before);
        EXPECT_EQ(ReadBytes(dir / "other-name.jpg"), before);
    }
}

TEST(TheStampCommand, namesEveryOptionItTakesInItsHelpAndTakesEveryOneItNames) {
    const std::string help = Stamp({"--help"}).out;
    const std::string usage = help.substr(0, help.find('\n'));
    EXPECT_EQ(usage, "Usage: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [options] FILE...");
    // Options that take a value. Without one, the file name that follows would be taken for it,
    // and the run would end in a usage error although the option itself is known.
    const std::map<std::string, std::string> values = {
        {"--date", "2007-03-15"}, {"--time", "08:30:00"}, {"--zone", "+01:00"}};
    const std::vector<std::string> options = StampCommandFlags();
    EXPECT_GE(options.size(), 25u);
    for (const std::string& option : options) {
        SCOPED_TRACE(option);
        // Listed as a word of its own: at a line's start, or after a blank or a comma.
        bool listed = false;
        for (const char* before : {"\n  ", " ", ", "}) {
            for (const char* after : {" ", ",", "\n"}) {
                listed = listed || help.find(before + option + after) != std::string::npos;
            }
        }
        EXPECT_TRUE(listed) << help;
        std::vector<std::string> args = {"--date", "2007-03-15", option};
        if (values.contains(option)) args.push_back(values.at(option));
        // The path leads nowhere, so the run can get past its options and then fail to read the
        // file. Any status but the usage error shows that the option was accepted, and no photo is
        // written.
        args.push_back("/nonexistent/a.jpg");
        const Outcome r = Stamp(args);
        EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << r.err;
        EXPECT_NE(r.code, kStampUsageError) << r.err;
    }
}

TEST(TheStampCommand, givesTheReasonAFileCannotBeRead) {
    // Root reads every file; the command then runs as an ordinary user.
    TempDir dir;
    // The ordinary user needs to pass through the folder to reach the photo; with the folder
    // closed, the refusal would come from there and the test would prove nothing about the photo's
    // own permissions.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path photo = CopyOf("canon-ixus.jpg", dir / "locked.jpg");
    fs::permissions(photo, fs::perms::none);
    const int status = testing::InChild([&] {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The exit codes 10 to 13 tell the parent which step went wrong, as a failed
        // EXPECT in a child process would not reach the parent's results.
        if (geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        const Outcome r = Stamp({"--date", "2007-03-15", photo.string()});
        if (r.code != kStampSomeFailed) return 11;
        if (r.err != photo.string() + ": Unable to read file. (Permission denied)\n") return 12;
        return r.out == "0 files updated, 1 failed.\n" ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
}

TEST(TheStampCommand, saysWhenAFileGotOnlyItsFileTime) {
    // kodak-dc240 has no DateTime: with DateTime alone selected only the file time changes.
    TempDir dir;
    const fs::path photo = CopyOf("kodak-dc240.jpg", dir / "k.jpg");
    const auto before = ReadBytes(photo);
    const Outcome r =
        Stamp({"--date", "2010-10-20", "--no-original", "--no-digitized", "--no-backup", photo.string()});
    EXPECT_EQ(r.code, kStampAllUpdated);
    EXPECT_EQ(r.out, photo.string() + ": updated (file time only: no selected date field)\n1 file updated.\n");
    EXPECT_EQ(ReadBytes(photo), before);
    struct stat st {};
    ASSERT_EQ(::stat(photo.c_str(), &st), 0);
    struct tm local {};
    localtime_r(&st.st_mtime, &local);
    // struct tm counts years from 1900 and months from 0: 20 October 2010 is held as 110, 9 and
    // 20.
    EXPECT_EQ(local.tm_year + 1900, 2010);
    EXPECT_EQ(local.tm_mon + 1, 10);
    EXPECT_EQ(local.tm_mday, 20);
}

TEST(TheStampCommand, takesItsSwitchesFromTheSettingsAndLetsFlagsOverrideThem) {
    TempDir dir;
    const fs::path a = CopyOf("nikon-e950.jpg", dir / "a.jpg"), b = CopyOf("nikon-e950.jpg", dir / "b.JPEG");

    // A settings file that chose the blank time, so that the flags' effect on the fields
    // shows against it.
    StampOptions fromFile = testing::BlankTimeOptions();
    fromFile.update_datetime = false;
    fromFile.backup = false;
    Outcome r = Stamp({"--date", "2010-10-20", a.string()}, fromFile);
    EXPECT_EQ(r.code, kStampAllUpdated) << r.err;
    EXPECT_EQ(r.out, a.string() + ": updated\n1 file updated.\n");
    // ExifTool calls the Exif DateTime field ModifyDate and DateTimeDigitized CreateDate. DateTime
    // was switched off in the settings, so the camera's own value has to survive here.
    EXPECT_EQ(ExifToolTag(a, "ModifyDate"), "2001:04:06 11:51:40");
    EXPECT_EQ(ExifToolTag(a, "DateTimeOriginal"), "2010:10:20   :  :");
    EXPECT_FALSE(fs::exists(dir / "a.jpg.1"));

    // --datetime and --backup turn on what fromFile turned off.
    r = Stamp({"--date", "2010-10-20", "--datetime", "--backup", "--digitized", b.string()}, fromFile);
    EXPECT_EQ(r.code, kStampAllUpdated);
    EXPECT_EQ(ExifToolTag(b, "ModifyDate"), "2010:10:20   :  :");
    EXPECT_EQ(ExifToolTag(b, "CreateDate"), "2010:10:20   :  :");
    EXPECT_TRUE(fs::exists(dir / "b.JPEG.1"));
}

TEST(TheStampCommand, writesTheTimeOfDayAskedForIntoTheFieldsAndGivesTheFileTheTimeChosen) {
    // olympus-c960 records 10:41:43 in DateTimeOriginal and 20:14:38 in DateTime.
    // 2010-10-20 is summer time in this zone: a file time taken as UTC would be off.
    testing::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        bool noonByDefault;
        const char* modifyDate;
        const char* original;
        const char* fileTime;  // local time
    };
    // The time written goes by rank: --time beats --keep-time, which beats --noon, and --no-noon
    // takes back the noon of the settings. With a blank or kept time the file gets DateTime's
    // clock, 20:14:38. Otherwise it gets the time written: in the row with noon into
    // DateTimeOriginal alone, DateTime keeps 2000:11:08 20:14:38, yet the file gets 2010:10:20
    // 12:00:00.
    const Case cases[] = {
        {"no time chosen: the file keeps DateTime's clock", {}, false, "2010:10:20   :  :", "2010:10:20   :  :",
         "2010:10:20 20:14:38"},
        {"noon flag", {"--noon"}, false, "2010:10:20 12:00:00", "2010:10:20 12:00:00", "2010:10:20 12:00:00"},
        {"noon from the settings", {}, true, "2010:10:20 12:00:00", "2010:10:20 12:00:00", "2010:10:20 12:00:00"},
        {"noon switched off", {"--no-noon"}, true, "2010:10:20   :  :", "2010:10:20   :  :", "2010:10:20 20:14:38"},
        {"noon into DateTimeOriginal alone", {"--no-datetime", "--noon"}, false, "2000:11:08 20:14:38",
         "2010:10:20 12:00:00", "2010:10:20 12:00:00"},
        {"each field keeps its own time", {"--keep-time"}, false, "2010:10:20 20:14:38", "2010:10:20 10:41:43",
         "2010:10:20 20:14:38"},
        {"a kept time is no unknown one", {"--keep-time", "--noon"}, false, "2010:10:20 20:14:38",
         "2010:10:20 10:41:43", "2010:10:20 20:14:38"},
        {"exact time", {"--time", "08:30:05", "--keep-time"}, false, "2010:10:20 08:30:05", "2010:10:20 08:30:05",
         "2010:10:20 08:30:05"},
        {"exact time over noon", {"--time", "08:30:05", "--noon"}, false, "2010:10:20 08:30:05",
         "2010:10:20 08:30:05", "2010:10:20 08:30:05"},
        {"exact time into DateTimeOriginal alone", {"--no-datetime", "--time", "08:30:05"}, false,
         "2000:11:08 20:14:38", "2010:10:20 08:30:05", "2010:10:20 08:30:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so each starts from the camera's own dates and not from those the
        // case before wrote.
        TempDir dir;
        const fs::path photo = CopyOf("olympus-c960.jpg", dir / "o.jpg");
        StampOptions defaults;
        defaults.noon_for_unknown_time = c.noonByDefault;
        std::vector<std::string> args = {"--date", "2010-10-20", "--no-backup"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.push_back(photo.string());
        const Outcome r = Stamp(args, defaults);
        EXPECT_EQ(r.code, kStampAllUpdated) << r.err;
        EXPECT_EQ(ExifToolTag(photo, "ModifyDate"), c.modifyDate);
        EXPECT_EQ(ExifToolTag(photo, "DateTimeOriginal"), c.original);
        EXPECT_EQ(LocalModificationTime(photo), c.fileTime);
    }
}

TEST(TheStampCommand, givesTheTimeWrittenTheLocalZoneOfItsDayOrTheOneChosen) {
    // In a POSIX zone text the sign runs westward: CET-1 is one hour east of UTC. CEST adds an
    // hour from the last Sunday of March to the last Sunday of October, so July gets +02:00 and
    // December +01:00.
    testing::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* name;
        std::vector<std::string> flags;
        const char* zone;  // OffsetTime and OffsetTimeOriginal; "" for none
    };
    // The offset belongs to the day written, not to the day the test runs, and a zone given with
    // --zone replaces the local one. A blank time has no offset to go with it, so both tags must
    // come back empty.
    const Case cases[] = {
        {"summer time on a summer day", {"--date", "2010-07-20"}, "+02:00"},
        {"winter time on a winter day", {"--date", "2010-12-20"}, "+01:00"},
        {"a zone chosen", {"--date", "2010-07-20", "--time", "08:30:00", "--zone", "-05:30"}, "-05:30"},
        {"no time, no zone", {"--date", "2010-07-20", "--no-noon"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path photo = CopyOf("olympus-c960.jpg", dir / "o.jpg");
        std::vector<std::string> args = c.flags;
        args.push_back(photo.string());
        const Outcome r = Stamp(args);
        EXPECT_EQ(r.code, kStampAllUpdated) << r.err;
        EXPECT_EQ(ExifToolTag(photo, "OffsetTime"), c.zone);
        EXPECT_EQ(ExifToolTag(photo, "OffsetTimeOriginal"), c.zone);
    }
}

TEST(TheStampCommand, datesTheXmpCopyUnlessToldNotToAndNotesABlockItCannotRead) {
    testing::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    TempDir dir;
    const fs::path repeated = CopyOf("canon-ixus.jpg", dir / "repeated.jpg");
    testing::ExifTool({"-q", "-overwrite_original", "-XMP-exif:DateTimeOriginal=2004:01:02 03:04:05", repeated.string()});
    const fs::path kept = dir / "kept.jpg";
    // The copy is taken after ExifTool has put in the 2004 XMP date and before the first stamp, so
    // both photos start out alike and just the switch differs.
    fs::copy_file(repeated, kept);

    Outcome r = Stamp({"--date", "2007-03-15", repeated.string()});
    EXPECT_EQ(r.code, kStampAllUpdated) << r.err;
    // The defaults' noon, in the zone of that day, as readers of XMP want a time.
    EXPECT_EQ(ExifToolTag(repeated, "XMP-exif:DateTimeOriginal"), "2007:03:15 12:00:00+01:00");
    r = Stamp({"--date", "2007-03-15", "--no-xmp-iptc", kept.string()});
    EXPECT_EQ(r.code, kStampAllUpdated) << r.err;
    EXPECT_EQ(ExifToolTag(kept, "XMP-exif:DateTimeOriginal"), "2004:01:02 03:04:05");

    // An XMP packet that is no XML: the photo is dated, its line on stderr says why
    // the XMP dates stayed.
    Bytes broken = ReadBytes(CorpusDir() / "canon-ixus.jpg");
    // The length is given because the identifier ends in a zero byte, which a string built from
    // the text alone would drop: 28 characters and the zero make 29.
    const std::string identifier("http://ns.adobe.com/xap/1.0/\0", 29);
    const std::string packet = identifier + "<x:xmpmeta><rdf:RDF><broken";
    // The head of a JPEG APP1 segment: its marker, then the length with the high byte first, which
    // counts its own two bytes. The packet has 29 + 27 = 56 bytes, so 58 is written as 0x00 0x3A.
    const Bytes segment = {0xFF, 0xE1, static_cast<std::uint8_t>((packet.size() + 2) >> 8),
                           static_cast<std::uint8_t>(packet.size() + 2)};
    // Both parts go in right behind the two-byte start marker of the JPEG. The packet is inserted
    // first and the marker and length are then pushed in front of it, so the file holds segment
    // head, packet, and the rest of the photo.
    broken.insert(broken.begin() + 2, packet.begin(), packet.end());
    broken.insert(broken.begin() + 2, segment.begin(), segment.end());
    testing::WriteBytes(dir / "broken.jpg", broken);
    r = Stamp({"--date", "2007-03-15", (dir / "broken.jpg").string()});
    EXPECT_EQ(r.code, kStampAllUpdated);
    EXPECT_NE(r.out.find("broken.jpg: updated"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, (dir / "broken.jpg").string() +
                         ": Its XMP block cannot be read: the XMP dates were left as they were.\n");
    EXPECT_EQ(ExifToolTag(dir / "broken.jpg", "ExifIFD:DateTimeOriginal").substr(0, 10), "2007:03:15");
}

TEST(TheStampCommand, runsWithoutADisplayAndReadsTheSettingsFile) {
    TempDir dir;
    const fs::path photo = CopyOf("fujifilm-dx10.jpg", dir / "p.jpg");
    fs::create_directories(dir / "config" / "veltrin");
    // backup=false shows that the file was read, as a run with StampOptions{} leaves a numbered
    // backup beside the photo; noon is the default already.
    const std::string ini = "[config]\nbackup=false\nnoon_for_unknown_time=true\n";
    WriteText(dir / "config" / "veltrin" / "veltrin.ini", ini);

    const auto r = Spawn({VELTRIN_BINARY, "stamp", "--date", "1999-12-31", photo.string()},
                         std::vector<std::string>{"XDG_CONFIG_HOME=" + (dir / "config").string(),
                                                  "HOME=" + dir.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, photo.string() + ": updated\n1 file updated.\n");
    EXPECT_FALSE(fs::exists(dir / "p.jpg.1"));
    EXPECT_EQ(ExifToolTag(photo, "DateTimeOriginal"), "1999:12:31 12:00:00");
    // The command line never writes the settings file.
    EXPECT_EQ(testing::ReadText(dir / "config" / "veltrin" / "veltrin.ini"), ini);
}

TEST(TheStampCommand, failsWhenItsOutputCannotBeWritten) {
    // Two ways for stdout to fail: the descriptor is closed from the start, or it is /dev/full,
    // which opens normally and refuses writes for lack of space. A script must learn of it from
    // the status, as the lines are lost.
    for (const auto mode : {testing::Stdout::Closed, testing::Stdout::DevFull}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempDir dir;
        const fs::path photo = CopyOf("sony-d700.jpg", dir / "s.jpg");
        const auto r = Spawn({VELTRIN_BINARY, "stamp", "--date", "1999-12-31", "--no-backup", photo.string()},
                             std::vector<std::string>{"HOME=" + dir.path().string()}, mode);
        EXPECT_EQ(r.status, 1) << r.err;
        // The photo is dated all the same, with the defaults' noon and its zone (which
        // make the file grow), and read without a warning.
        EXPECT_EQ(ExifToolTag(photo, "DateTimeOriginal"), "1999:12:31 12:00:00");
        EXPECT_NE(ExifToolTag(photo, "OffsetTimeOriginal"), "");
        EXPECT_EQ(ExifToolTag(photo, "Warning"), "");
    }
}

TEST(TheProgram, answersHelpAndVersionWithoutADisplayAndSaysWhenItHasNone) {
    const std::vector<std::string> noDisplay = {"HOME=/nonexistent"};
    auto r = Spawn({VELTRIN_BINARY, "--help"}, noDisplay);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("Usage: veltrin")) << r.out;
    EXPECT_NE(r.out.find("veltrin stamp"), std::string::npos);
    // The window's command line where there is a window, and only there.
    EXPECT_EQ(r.out.find("FILE_OR_FOLDER") != std::string::npos, VELTRIN_HAS_WINDOW) << r.out;
    EXPECT_EQ(r.out.find("no window") != std::string::npos, !VELTRIN_HAS_WINDOW) << r.out;

    r = Spawn({VELTRIN_BINARY, "--version"}, noDisplay);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("veltrin ") + VELTRIN_VERSION_TEXT + "\n");

    // The command line starts without loading Qt: the loader names every library it maps.
    for (const char* verb : {"--version", "stamp"}) {
        TempDir log;
        // LD_DEBUG makes the glibc loader log the files it maps, into a file whose name is the
        // given prefix with the process id added. That name is not known beforehand, so the loop
        // reads whatever the folder holds. stamp without arguments ends in a usage error, which is
        // enough to see what gets loaded.
        Spawn({VELTRIN_BINARY, verb},
              std::vector<std::string>{"HOME=/nonexistent", "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (log.path() / "ld").string()});
        std::string mapped;
        for (const auto& entry : fs::directory_iterator(log.path())) {
            const auto bytes = ReadBytes(entry.path());
            mapped.append(bytes.begin(), bytes.end());
        }
        // A control for the check after it: with an empty log the search for libQt6 would find
        // nothing either and pass for the wrong reason.
        EXPECT_NE(mapped.find("libc.so"), std::string::npos) << "the loader said nothing";
        EXPECT_EQ(mapped.find("libQt6"), std::string::npos) << verb;
    }

    // No arguments and no display: one line on stderr has to explain the refusal, and nothing goes
    // to stdout. A build with a window ends in 1, one without in 2, the status that usage errors
    // have.
    r = Spawn({VELTRIN_BINARY}, noDisplay);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
#if VELTRIN_HAS_WINDOW
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
#else
    EXPECT_EQ(r.status, 2);
#endif
}

TEST(TheProgram, speaksGermanUnderAGermanLocaleAndEnglishUnderC) {
    struct Case {
        const char* locale;
        const char* usage;    // how stamp --help begins
        const char* updated;  // the photo's line and the summary
        const char* notADay;  // a usage error
    };
    // Words and quotation marks change with the locale, while the dates, the option names and the
    // statuses checked below stay the same, so a script can rely on them in either language.
    const Case cases[] = {
        {"de_DE.UTF-8",
         "Aufruf: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [Optionen] DATEI...\n",
         ": aktualisiert\n1 Datei aktualisiert.\n",
         "veltrin stamp: \u201e2007-02-30\u201c ist kein Tag zwischen 1970-01-01 und 3000-12-31\n"},
        {"C.UTF-8", "Usage: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [options] FILE...\n",
         ": updated\n1 file updated.\n",
         "veltrin stamp: '2007-02-30' is not a day between 1970-01-01 and 3000-12-31\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        TempDir dir;
        const std::vector<std::string> env = {"HOME=" + dir.path().string(), std::string("LC_ALL=") + c.locale};
        const auto help = Spawn({VELTRIN_BINARY, "stamp", "--help"}, env);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with(c.usage)) << help.out;

        const fs::path photo = CopyOf("canon-ixus.jpg", dir / "p.jpg");
        const auto stamped = Spawn({VELTRIN_BINARY, "stamp", "--date", "2007-03-15", photo.string()}, env);
        EXPECT_EQ(stamped.status, 0) << stamped.err;
        EXPECT_EQ(stamped.out, photo.string() + c.updated);
        EXPECT_EQ(ExifToolTag(photo, "DateTimeOriginal"), "2007:03:15 12:00:00");

        const auto refused = Spawn({VELTRIN_BINARY, "stamp", "--date", "2007-02-30", photo.string()}, env);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, c.notADay);
    }
}

TEST(TheProgram, findsTheWindowProgramBesideItselfOrWhereItIsInstalled) {
    struct Case {
        const char* name;
        std::vector<const char*> programs;  // window programs made, executable unless named "plain:"
        const char* found;                  // relative to the temporary folder; "" for none
    };
    // The folder of the program is tried first, so a window program built beside it wins over an
    // installed one. A file without execute permission or a folder with the right name must not be
    // taken, for starting it would fail.
    const Case cases[] = {
        {"beside, in a build folder", {"bin/veltrin-window", "libexec/veltrin/veltrin-window"}, "bin/veltrin-window"},
        {"installed under libexec", {"libexec/veltrin/veltrin-window"}, "libexec/veltrin/veltrin-window"},
        {"not executable", {"plain:libexec/veltrin/veltrin-window"}, ""},
        {"a folder of that name", {"dir:libexec/veltrin/veltrin-window"}, ""},
        {"missing", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir.path() / "bin");
        for (std::string program : c.programs) {
            const bool plain = program.starts_with("plain:"), folder = program.starts_with("dir:");
            if (plain || folder) program = program.substr(program.find(':') + 1);
            const fs::path path = dir.path() / program;
            fs::create_directories(folder ? path : path.parent_path());
            if (folder) continue;
            testing::WriteBytes(path, {'#', '!'});
            fs::permissions(path, plain ? fs::perms::owner_read : fs::perms::owner_all);
        }
        // The second argument is relative to the program's folder: bin/../libexec/veltrin is
        // libexec/veltrin. bin/veltrin itself is not created, so the answer has to rest on its
        // path alone.
        const auto found = FindWindowProgram(dir.path() / "bin/veltrin", "../libexec/veltrin");
        if (*c.found) {
            // Paths compare by their parts, not by the file they lead to, so the result has to
            // come back without a bin/.. in it.
            EXPECT_EQ(found, dir.path() / c.found);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace veltrin
