// Saving: backup names, attributes and times, and the photo's safety when anything fails.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/messages.h"
#include "exif/folder_sync_list.h"
#include "exif/jpeg_exif_file.h"
#include "jpeg_fixture.h"
#include "support/process.h"
#include "support/time_zone.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::InChild;
using Step = JpegExifFile::SaveStep;

// Loads photos from temporary folders, dates them, saves them and compares what is then on disk
// with the same update done in memory. Stamp runs the whole path and turns a failure into a
// number, Stamped computes the expected bytes, and Strays and Names look for leftovers. A hook
// called at the steps of a save lets tests look into the folder, throw, wait or kill the process
// at a chosen moment. The hook, the replaced attribute calls and the error report outlive a single
// save, so the fixture resets them around its tests. Tests that change or kill their own process
// do so in a child.
constexpr StampDate kDropDay{2007, 10, 23};

// The padding makes a photo longer without touching its dates. It lies inside the Exif segment,
// whose length field has 16 bits, so it must stay well below 65535.
Bytes Photo(const std::string& dateTime = "2005:06:07 08:09:10", std::size_t padding = 0) {
    testing::Tiff t = testing::TypicalTiff(false, dateTime);
    if (padding) t.blobs.push_back(Bytes(padding, 0x5A));
    return testing::Jpeg({testing::ExifSegment(t)});
}

// What a save of these bytes with these options must leave under the photo's name.
Bytes Stamped(const Bytes& old, const Options& options, const StampDate& date = kDropDay) {
    // This constructor takes the bytes directly, so the name need not exist on disk.
    JpegExifFile f("x.jpg", old, options);
    EXPECT_NE(f.UpdateDates(date), JpegExifFile::DateUpdate::NotUpdated);
    return *f.data;
}

// Loads, dates and saves; returns the message number of a failure, 0 on success.
// The system's reason for a failure goes to `systemError`.
int Stamp(const fs::path& photo, const Options& options, const StampDate& date = kDropDay,
          int* systemError = nullptr) {
    try {
        // Loading is inside the try block as well, so a failure to read is reported by number just
        // like a failure to save.
        JpegExifFile f(photo, options);
        // -1 and -2 keep the two outcomes without an exception apart: no date was changed, or Save
        // returned false.
        if (f.UpdateDates(date) == JpegExifFile::DateUpdate::NotUpdated) return -1;
        return f.Save() ? 0 : -2;
    } catch (const JpegExifFile::Error& e) {
        // Written on failure alone. Callers set their variable to 0 first, so a reason left at 0
        // shows that none was given.
        if (systemError) *systemError = e.systemError;
        return e.messageId;
    }
}

// Names in the folder other than the photo and its numbered backups.
std::set<std::string> Strays(const fs::path& folder, const std::string& photo) {
    // A leftover temporary file shows up here, because its name starts with a dot and not with the
    // photo's name.
    std::set<std::string> strays;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == photo) continue;
        // Cuts off the photo's name and the dot: "photo.jpg.12" leaves "12". The min keeps substr
        // from throwing when a name is shorter than that.
        const std::string suffix = name.substr(std::min(name.size(), photo.size() + 1));
        if (name.starts_with(photo + ".") && !suffix.empty() &&
            suffix.find_first_not_of("0123456789") == std::string::npos) {
            continue;
        }
        strays.insert(name);
    }
    return strays;
}

// Sorted, since a directory iterator gives no fixed order and the tests compare whole lists.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a symbolic link would be described itself and not its target. On failure the
// result is all zero and the test is marked failed.
struct stat StatOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

class AJpegExifFileSave : public ::testing::Test {
protected:
    // Empties the report, so that messages from an earlier test cannot satisfy or spoil a
    // comparison in this one.
    void SetUp() override { TheErrorReport().Take(); }
    void TearDown() override {
        // Both settings are static and some hooks hold references to a test's locals, so a hook
        // left in place could be called after those are gone.
        JpegExifFile::SetSaveStepHook(nullptr);
        JpegExifFile::SetAttributeCalls(JpegExifFile::SystemAttributeCalls());
    }

    testing::TempDir dir;
    // Built from dir, so it must be declared after it: members are initialized in the order of
    // their declaration.
    fs::path photo = dir / "photo.jpg";
};

TEST_F(AJpegExifFileSave, keepsTheOldContentUnderTheFirstFreeNumber) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> before;
        const char* backup;
    };
    // A name counts as taken whatever stands there: a file, a directory, or a link to nothing. A
    // plain existence check follows links and would call the dangling one free.
    const Case cases[] = {
        {"no earlier backup", [](const fs::path&) {}, "photo.jpg.1"},
        {".1 taken", [](const fs::path& p) { testing::WriteText(p.string() + ".1", "old"); }, "photo.jpg.2"},
        {".1 a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p.string() + ".1"); }, "photo.jpg.2"},
        {".1 and .2 taken",
         [](const fs::path& p) {
             testing::WriteText(p.string() + ".1", "old");
             fs::create_directory(p.string() + ".2");
         },
         "photo.jpg.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        const Bytes old = Photo();
        testing::WriteBytes(p, old);
        c.before(p);
        // Asked before the save, while the name is still free. Afterwards the same call would have
        // to give the next number.
        EXPECT_EQ(JpegExifFile::MakeBackupName(p), folder / c.backup);
        ASSERT_EQ(Stamp(p, Options{}), 0);
        EXPECT_EQ(testing::ReadBytes(p), Stamped(old, Options{}));
        EXPECT_EQ(testing::ReadBytes(folder / c.backup), old);
        // The names taken beforehand end in numbers too, so Strays passes over them and would
        // report a leftover temporary file.
        EXPECT_EQ(Strays(folder.path(), "photo.jpg"), std::set<std::string>{});
    }
}

TEST_F(AJpegExifFileSave, leavesNoNumberedFileWithBackupOffAndLeavesTheFolderFlushToTheBatch) {
    Options options;
    options.backup = false;
    const Bytes old = Photo();
    testing::WriteBytes(photo, old);
    // With a list passed in, Save notes the photo's folder there, so the caller can flush a folder
    // once after many photos.
    FolderSyncList folders;
    JpegExifFile f(photo, options);
    ASSERT_EQ(f.UpdateDates(kDropDay), JpegExifFile::DateUpdate::DatesWritten);
    ASSERT_TRUE(f.Save(&folders));
    EXPECT_FALSE(folders.Empty());
    EXPECT_EQ(testing::ReadBytes(photo), Stamped(old, options));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"photo.jpg"});
}

TEST_F(AJpegExifFileSave, writesTheDataWholeWhateverItsSizeFieldSays) {
    testing::WriteBytes(photo, Photo());
    JpegExifFile f(photo, Options{});
    ASSERT_EQ(f.UpdateDates(kDropDay), JpegExifFile::DateUpdate::DatesWritten);
    // The field disagrees with the data on purpose. If Save went by it, the photo would be cut to
    // 100 bytes.
    f.size = 100;
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(testing::ReadBytes(photo), *f.data);
}

TEST_F(AJpegExifFileSave, givesTheNewFileEveryPermissionBitAndTheOwner) {
    // 0444 shows that a photo without write permission is still replaced, and 06755 that the
    // set-user-ID and set-group-ID bits survive as well.
    for (const mode_t mode : {0444, 0640, 0604, 06755}) {
        SCOPED_TRACE(mode);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        const Bytes old = Photo();
        testing::WriteBytes(p, old);
        // Giving a file to another user needs root, so the owner is checked for root alone and the
        // mode in both cases.
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
        }
        // Must come after chown, which clears the set-user-ID and set-group-ID bits of an
        // executable file; 06755 would otherwise shrink to 0755 before the save.
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
        ASSERT_EQ(Stamp(p, Options{}), 0);
        const struct stat st = StatOf(p);
        // The mask removes the file type and keeps the nine permission bits and the three special
        // ones.
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
        EXPECT_EQ(testing::ReadBytes(p), Stamped(old, Options{}));
        EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
    }
}

TEST_F(AJpegExifFileSave, savesWhereTheFileSystemRefusesOwnerAndMode) {
    // CIFS and FUSE mounts answer chown and chmod with errors like these.
    for (const int refusal : {EPERM, EOPNOTSUPP, EACCES}) {
        SCOPED_TRACE(refusal);
        // Static, so the two lambdas can use it without capturing anything.
        static int error;
        error = refusal;
        JpegExifFile::SetAttributeCalls({[](int, uid_t, gid_t) {
                                             errno = error;
                                             return -1;
                                         },
                                         [](int, mode_t) {
                                             errno = error;
                                             return -1;
                                         }});
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        const Bytes old = Photo();
        testing::WriteBytes(p, old);
        ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
        // A refused owner or mode must not cost the user the new dates. Neither attribute is
        // checked afterwards, since both calls fail here.
        EXPECT_EQ(Stamp(p, Options{}), 0);
        EXPECT_EQ(testing::ReadBytes(p), Stamped(old, Options{}));
        EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
    }
}

TEST_F(AJpegExifFileSave, setsTheFileTimeToTheNewDateInLocalTime) {
    // Pins the local zone, so the expected UTC values hold on a machine in any zone: one hour
    // ahead of UTC, two from the last Sunday of March to the last Sunday of October.
    testing::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* name;
        std::string dateTime;
        StampDate date;
        time_t utc;  // expected modification time
    };
    // 2007-07-15 is summer time (UTC+2), 2007-01-15 winter time (UTC+1).
    const auto on = [](int month, TimeChoice time = TimeChoice::FromFile, int h = 12, int m = 0, int s = 0) {
        return StampDate{2007, month, 15, time, h, m, s};
    };
    // A blank time in the photo and an unknown time in the date both stand for noon. The file's
    // own 08:09:10 is used with FromFile alone, and subtracting the two hours of summer time gives
    // 06:09:10 UTC.
    const Case cases[] = {
        {"blank time, summer", "2005:06:07   :  :  ", on(7), 1184493600},                     // 10:00 UTC
        {"blank time, winter", "2005:06:07   :  :  ", on(1), 1168858800},                     // 11:00 UTC
        {"the time of DateTime", "2005:06:07 08:09:10", on(7), 1184479750},                  // 06:09:10 UTC
        {"an exact time", "2005:06:07 08:09:10", on(7, TimeChoice::Exact, 21, 30, 5), 1184527805},  // 19:30:05 UTC
        {"an unknown time", "2005:06:07 08:09:10", on(7, TimeChoice::Unknown), 1184493600},   // 10:00 UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        testing::WriteBytes(p, Photo(c.dateTime));
        ASSERT_EQ(Stamp(p, Options{}, c.date), 0);
        const struct stat st = StatOf(p);
        EXPECT_EQ(st.st_mtim.tv_sec, c.utc);
        // The access time is set along with the modification time.
        EXPECT_EQ(st.st_atim.tv_sec, c.utc);
    }
}

TEST_F(AJpegExifFileSave, keepsThePreviousModificationTimeWithFileTimeOff) {
    testing::WriteBytes(photo, Photo());
    // The first element is the access time and the second the modification time. They differ, so
    // mixing them up would show.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
    Options options;
    options.update_file_timestamp = false;
    ASSERT_EQ(Stamp(photo, options), 0);
    const struct stat st = StatOf(photo);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    // Saving creates a new file, so the old time must be copied over, and with its nanoseconds; a
    // copy in whole seconds would lose them.
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

TEST_F(AJpegExifFileSave, rewritesALinkedPhotoAtItsTargetAndKeepsTheLink) {
    fs::create_directory(dir / "real");
    const Bytes old = Photo();
    testing::WriteBytes(dir / "real" / "target.jpg", old);
    fs::create_symlink("real/target.jpg", dir / "hop.jpg");
    // Two links in a row: photo.jpg leads to hop.jpg and that to real/target.jpg. Following one
    // link would replace hop.jpg by a file.
    fs::create_symlink("hop.jpg", photo);
    ASSERT_EQ(Stamp(photo, Options{}), 0);
    EXPECT_TRUE(fs::is_symlink(photo));
    EXPECT_EQ(fs::read_symlink(photo), "hop.jpg");
    EXPECT_EQ(testing::ReadBytes(dir / "real" / "target.jpg"), Stamped(old, Options{}));
    // The backup stands beside the target and carries its name, not beside the link.
    EXPECT_EQ(testing::ReadBytes(dir / "real" / "target.jpg.1"), old);
    EXPECT_EQ(Strays(dir / "real", "target.jpg"), std::set<std::string>{});

    // Through a linked folder: the folder link stays, the photo is replaced inside.
    fs::create_directory_symlink("real", dir / "linked");
    const Bytes once = testing::ReadBytes(dir / "real" / "target.jpg");
    // A date other than the first one, so that the second save really changes the bytes compared
    // below. As .1 is taken, its backup becomes .2.
    ASSERT_EQ(Stamp(dir / "linked" / "target.jpg", Options{}, StampDate{2001, 2, 3}), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "linked"));
    EXPECT_EQ(testing::ReadBytes(dir / "real" / "target.jpg.2"), once);
    EXPECT_NE(testing::ReadBytes(dir / "real" / "target.jpg"), once);
    EXPECT_EQ(Strays(dir / "real", "target.jpg"), std::set<std::string>{});
}

TEST_F(AJpegExifFileSave, stampsPhotosWithNamesUpToTheFileSystemsLimit) {
    struct Case {
        std::string name;
        bool backup;
        bool saved;
    };
    std::string accented;  // 125 times é, two bytes each: a cut must not split one
    for (int i = 0; i < 125; ++i) accented += "\xC3\xA9";
    // The limit is 255 bytes. The temporary name adds 16 to the photo's, so even the 240-byte name
    // is one too long and must be cut. For the accented name, cutting at 239 bytes would fall
    // between the two bytes of an é, so 238 is the most that fits. With backup, 253 + 2 gives 255
    // and fits, while 255 + 2 does not.
    const Case cases[] = {
        {std::string(236, 'p') + ".jpg", false, true},
        {std::string(251, 'p') + ".jpg", false, true},
        {accented + ".jpg", false, true},
        {std::string(249, 'p') + ".jpg", true, true},   // the backup's ".1" still fits
        {std::string(251, 'p') + ".jpg", true, false},  // it does not: refused, with the reason
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + (c.backup ? " with backup" : ""));
        testing::TempDir folder;
        const fs::path p = folder / c.name;
        const Bytes old = Photo();
        testing::WriteBytes(p, old);
        Options options;
        options.backup = c.backup;
        std::string tempName;
        JpegExifFile::SetSaveStepHook([&](Step step) {
            // At this step the folder holds the photo and the temporary file but no backup yet, so
            // the name that is not the photo's is the temporary one.
            if (step != Step::TempCreated) return;
            for (const auto& name : Names(folder.path())) {
                if (name != c.name) tempName = name;
            }
        });
        int reason = 0;
        const int result = Stamp(p, options, kDropDay, &reason);
        // The hook refers to variables of this round of the loop and must be gone before they are.
        JpegExifFile::SetSaveStepHook(nullptr);
        // ".<name cut short>.veltrin-XXXXXX", whole UTF-8 characters only.
        EXPECT_LE(tempName.size(), 255u);
        // ".veltrin-" has 9 characters and the random part 6, so the marker must begin exactly 15
        // from the end.
        EXPECT_TRUE(tempName.starts_with(".") && tempName.find(".veltrin-") == tempName.size() - 15) << tempName;
        const std::string cut = tempName.substr(1, tempName.size() - 16);
        EXPECT_TRUE(c.name.starts_with(cut));
        // UTF-8 continuation bytes have the form 10xxxxxx. If the first byte left out were one,
        // the cut would have split a character.
        EXPECT_NE(static_cast<unsigned char>(c.name[cut.size()]) & 0xC0, 0x80) << "split a character";
        if (c.saved) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(testing::ReadBytes(p), Stamped(old, options));
        } else {
            // The new content may already be written to the temporary file, but without room for
            // the backup's name the photo stays untouched.
            EXPECT_EQ(result, 145);
            EXPECT_EQ(reason, ENAMETOOLONG);
            EXPECT_EQ(testing::ReadBytes(p), old);
        }
        EXPECT_EQ(Strays(folder.path(), c.name), std::set<std::string>{});
    }
}

TEST_F(AJpegExifFileSave, failsWithoutTraceWhenThePhotoVanishedAfterIntake) {
    testing::WriteBytes(photo, Photo());
    JpegExifFile f(photo, Options{});
    ASSERT_EQ(f.UpdateDates(kDropDay), JpegExifFile::DateUpdate::DatesWritten);
    // Removed between loading and saving. Save must not bring the photo back from the bytes it
    // holds in memory.
    fs::remove(photo);
    try {
        f.Save();
        FAIL() << "saved a vanished photo";
    } catch (const JpegExifFile::Error& e) {
        EXPECT_EQ(e.messageId, 145);
        EXPECT_EQ(e.systemError, ENOENT);
    }
    EXPECT_EQ(TheErrorReport().Take(), "Unable to write file.");
    // Neither a temporary file nor a backup may remain.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(AJpegExifFileSave, keepsWhatAnotherProgramWroteAfterThePhotoWasRead) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const Bytes theirs = Photo("1999:01:01 01:01:01");
    // The changes differ in what gives them away: the first puts another file under the name, the
    // second alters the length, and the third keeps file and length, so the modification time has
    // to tell.
    const Case cases[] = {
        {"replaced by a rename",
         [&](const fs::path& p) {
             testing::WriteBytes(p.string() + ".new", theirs);
             fs::rename(p.string() + ".new", p);
         }},
        {"rewritten in place, longer", [&](const fs::path& p) { testing::WriteBytes(p, Photo("2005:06:07 08:09:10", 100)); }},
        {"rewritten in place, same length and a later time",
         [&](const fs::path& p) {
             testing::WriteBytes(p, theirs);
             // Leaves the access time alone and sets a modification time far from the present one.
             // Two quick writes could otherwise fall on the same clock tick and look unchanged.
             const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             ::utimensat(AT_FDCWD, p.c_str(), later, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        testing::WriteBytes(p, Photo());
        JpegExifFile f(p, Options{});
        ASSERT_EQ(f.UpdateDates(kDropDay), JpegExifFile::DateUpdate::DatesWritten);
        // Comes after loading and dating, so the object still holds the state from before the
        // other program wrote.
        c.change(p);
        const Bytes changed = testing::ReadBytes(p);
        TheErrorReport().Take();
        EXPECT_THROW(f.Save(), JpegExifFile::Error);
        EXPECT_EQ(TheErrorReport().Take(), "Unable to write file.");
        EXPECT_EQ(testing::ReadBytes(p), changed);
        // The refusal must come without a trace: no backup of the other program's content and no
        // temporary file.
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"photo.jpg"});
    }
}

TEST_F(AJpegExifFileSave, letsTwoProcessesStampingOnePhotoTakeTurns) {
    // The first process is held inside its save while the second starts; the
    // second must wait and then date the first one's result, so both dates stay.
    const Bytes old = Photo();
    testing::WriteBytes(photo, old);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The two processes change different dates, DateTime in the first and 0x9004 in the second.
    // Had the second worked from the old content, its save would undo the first one's date.
    const auto stampAlone = [&](bool first) {
        Options options;
        options.update_datetime = first;
        options.update_datetime_original = false;
        options.update_datetime_digitized = !first;
        return Stamp(photo, options, StampDate{first ? 2001 : 2002, 1, 1});
    };
    const pid_t first = ::fork();
    if (first == 0) {
        JpegExifFile::SetSaveStepHook([&](Step step) {
            if (step != Step::TempCreated) return;
            const char byte = 1;
            // Tells the parent that the save is under way. An exit status of 20 sets a failed
            // write apart from the results of Stamp.
            if (::write(ready[1], &byte, 1) != 1) _exit(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        // _exit ends the child without running destructors or exit handlers; a normal return would
        // go on with the test and remove the parent's folder.
        _exit(stampAlone(true));
    }
    char byte = 0;
    // Blocks until the first process is inside its save, so the second cannot start too early.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const int secondStatus = InChild([&] { return stampAlone(false); });
    int firstStatus = -1;
    ::waitpid(first, &firstStatus, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
    EXPECT_EQ(secondStatus, 0);

    JpegExifFile result(photo, Options{});
    EXPECT_EQ(testing::Text(*result.data, *result.tagIndex.at(0x0132).value, 10), "2001:01:01");
    EXPECT_EQ(testing::Text(*result.data, *result.tagIndex.at(0x9004).value, 10), "2002:01:01");
    EXPECT_EQ(testing::ReadBytes(photo.string() + ".1"), old);
    // Both saves made a backup, and the second had to move on to the next number.
    EXPECT_TRUE(fs::exists(photo.string() + ".2"));
}

TEST_F(AJpegExifFileSave, leavesThePhotoAsItWasInAReadOnlyFolder) {
    // Root passes every permission check, so the save runs as an ordinary user then.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path folder = dir / "ro";
    fs::create_directory(folder);
    const fs::path p = folder / "photo.jpg";
    const Bytes old = Photo();
    testing::WriteBytes(p, old);
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Runs in a child because a process that has given up root cannot get it back. The different
    // return values tell which step went wrong.
    const int status = InChild([&] {
        // The order matters: once setuid has dropped root, the process may no longer change its
        // groups.
        if (geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        if (::access(folder.c_str(), W_OK) == 0) return 11;  // the folder must really be read-only now
        int reason = 0;
        if (Stamp(p, Options{}, kDropDay, &reason) != 145) return 12;
        if (reason != EACCES) return 13;
        return TheErrorReport().Text() == "Unable to write file." ? 0 : 14;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::ReadBytes(p), old);
    EXPECT_EQ(Strays(folder, "photo.jpg"), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(p.string() + ".1"));
}

TEST_F(AJpegExifFileSave, leavesThePhotoAsItWasWhenAFileSizeLimitStopsTheWrite) {
    // The limit would kill the process with SIGXFSZ; the save ignores the signal
    // and fails the photo like a full disk.
    const Bytes old = Photo("2005:06:07 08:09:10", 60000);
    testing::WriteBytes(photo, old);
    const int status = InChild([&] {
        // Restores the default action, which kills the process. If the child inherited an ignored
        // signal, the test would pass even if the save did nothing about it.
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit = {30000, 30000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        int reason = 0;
        if (Stamp(photo, Options{}, kDropDay, &reason) != 145) return 11;
        // EFBIG is what a write over the limit reports once the signal is ignored.
        return reason == EFBIG ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::ReadBytes(photo), old);
    EXPECT_EQ(Strays(dir.path(), "photo.jpg"), std::set<std::string>{});
}

// Marks a file immutable for the guard's life, where the file system and the
// user's rights allow it.
class ImmutableFile {
public:
    // Failure is no error here: if the file cannot be opened or the flag not set, Set() stays
    // false and the test can skip.
    explicit ImmutableFile(const fs::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // Takes the flag off again, since an immutable file could not be deleted with its folder. The
    // guard is a local of the test, so this happens before the fixture's folder goes. The flags
    // are read anew to change just this one bit.
    ~ImmutableFile() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would clear the flag early and close the same descriptor twice.
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool Set() const { return set_; }

private:
    int fd_;
    bool set_ = false;
};

TEST_F(AJpegExifFileSave, leavesNoBackupBehindWhenTheReplaceFails) {
    const Bytes old = Photo();
    testing::WriteBytes(photo, old);
    // Made after the photo is written, as nothing can write to the file from here on.
    const ImmutableFile immutable(photo);
    if (!immutable.Set()) GTEST_SKIP() << "cannot make a file immutable here (needs root on ext4 or the like)";
    int reason = 0;
    EXPECT_EQ(Stamp(photo, Options{}, kDropDay, &reason), 145);
    // Linux answers an attempt to rename over an immutable file with EPERM, even for root.
    EXPECT_EQ(reason, EPERM);
    EXPECT_EQ(testing::ReadBytes(photo), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"photo.jpg"});
}

// In the order in which a save reaches them. The tests below loop over this list, so a new step
// must be added here to be covered.
constexpr Step kSteps[] = {Step::TempCreated, Step::TempWritten, Step::TempAttributesSet, Step::TempSynced,
                           Step::BackupMade, Step::Replaced};

TEST_F(AJpegExifFileSave, leavesThePhotoWholeAndNothingElseWhenAStepFails) {
    // Every step before the rename may fail; the hook stands in for the failure.
    for (const bool backup : {true, false}) {
        for (const Step failing : kSteps) {
            // After Replaced the new photo is already in place, so keeping the old one is no
            // longer the right result. Without a backup there is no BackupMade step to fail at.
            if (failing == Step::Replaced || (failing == Step::BackupMade && !backup)) continue;
            SCOPED_TRACE(std::string("step ") + std::to_string(static_cast<int>(failing)) +
                         (backup ? " with backup" : " without backup"));
            testing::TempDir folder;
            const fs::path p = folder / "photo.jpg";
            const Bytes old = Photo();
            testing::WriteBytes(p, old);
            Options options;
            options.backup = backup;
            JpegExifFile::SetSaveStepHook([failing](Step step) {
                // Not a JpegExifFile::Error on purpose. Stamp catches that type alone, so the 145
                // below shows that Save turns other exceptions into it.
                if (step == failing) throw std::runtime_error("stopped");
            });
            TheErrorReport().Take();
            EXPECT_EQ(Stamp(p, options), 145);
            EXPECT_EQ(TheErrorReport().Take(), "Unable to write file.");
            EXPECT_EQ(testing::ReadBytes(p), old);
            // This holds for a failure at BackupMade too, so the backup just made has to be
            // removed again.
            EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"photo.jpg"});
        }
    }
}

TEST_F(AJpegExifFileSave, leavesACompletePhotoWhenTheProcessIsKilledAtAnyStep) {
    // A killed process cannot clean up: its temporary file (".photo.jpg.veltrin-XXXXXX")
    // may stay, but the photo is whole and the backup holds the old content.
    const Bytes old = Photo();
    const Bytes stamped = Stamped(old, Options{});
    for (const Step killedAt : kSteps) {
        SCOPED_TRACE(static_cast<int>(killedAt));
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        testing::WriteBytes(p, old);
        const int status = InChild([&] {
            JpegExifFile::SetSaveStepHook([killedAt](Step step) {
                // SIGKILL cannot be caught and runs no destructors, so what is left on disk is
                // exactly what the save had done by this step.
                if (step == killedAt) ::raise(SIGKILL);
            });
            Stamp(p, Options{});
            return 0;
        });
        // The child's status follows the shell's convention, 128 plus the signal number, so 137.
        // It also proves that the step was reached; a finished save would give 0.
        EXPECT_EQ(status, 128 + SIGKILL);
        // The photo changes over in one rename, so its name leads to the old content up to that
        // step and to the new one after it, with no mixture between.
        EXPECT_EQ(testing::ReadBytes(p), killedAt == Step::Replaced ? stamped : old);
        const bool backupMade = killedAt == Step::BackupMade || killedAt == Step::Replaced;
        EXPECT_EQ(fs::exists(p.string() + ".1"), backupMade);
        if (backupMade) {
            EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
        }
        for (const std::string& stray : Strays(folder.path(), "photo.jpg")) {
            EXPECT_TRUE(stray.starts_with(".photo.jpg.veltrin-")) << stray;
            // The rename moves the temporary file to the photo's name, so after Replaced nothing
            // can be left of it.
            EXPECT_NE(killedAt, Step::Replaced) << stray;
        }
    }
}

TEST_F(AJpegExifFileSave, doesNothingForAnImageWithoutData) {
    // Built from bytes alone. The photo is not on disk, so an empty folder at the end shows that
    // nothing was written.
    JpegExifFile f(photo, Photo(), Options{});
    f.data.reset();
    EXPECT_EQ(f.UpdateDates(kDropDay), JpegExifFile::DateUpdate::NotUpdated);
    // Returns false instead of throwing, and the error report stays empty: having nothing to save
    // is no failure.
    EXPECT_FALSE(f.Save());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(TheErrorReport().Empty());
}

}  // namespace
}  // namespace veltrin
