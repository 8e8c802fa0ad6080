// Saving: backup names, attributes and times, and the photo's safety when anything fails.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"
#include "jpeg_fixture.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using Step = JpegExifFile::SaveStep;

Bytes Photo(const std::string& dateTime = "2005:06:07 08:09:10", std::size_t padding = 0) {
    testing::Tiff t = testing::TypicalTiff(false, dateTime);
    if (padding) t.blobs.push_back(Bytes(padding, 0x5A));
    return testing::Jpeg({testing::ExifSegment(t)});
}

void SetDropDay(JpegExifFile& f, int year = 2007, int month = 10, int day = 23) {
    f.year = year;
    f.month = month;
    f.day = day;
}

// What a save of these bytes with these options must leave under the photo's name.
Bytes Stamped(const Bytes& old, const Options& options) {
    JpegExifFile f("x.jpg", old, options);
    SetDropDay(f);
    EXPECT_TRUE(f.UpdateDates());
    return *f.data;
}

// Loads, dates and saves; returns the message number of a failure, 0 on success.
int Stamp(const fs::path& photo, const Options& options) {
    try {
        JpegExifFile f(photo, options);
        SetDropDay(f);
        if (!f.UpdateDates()) return -1;
        return f.Save() ? 0 : -2;
    } catch (const JpegExifFile::Error& e) {
        return e.messageId;
    }
}

// Names in the folder other than the photo and its numbered backups.
std::set<std::string> Strays(const fs::path& folder, const std::string& photo) {
    std::set<std::string> strays;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == photo) continue;
        const std::string suffix = name.substr(std::min(name.size(), photo.size() + 1));
        if (name.starts_with(photo + ".") && !suffix.empty() &&
            suffix.find_first_not_of("0123456789") == std::string::npos) {
            continue;
        }
        strays.insert(name);
    }
    return strays;
}

// Runs body in a child process and returns its exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct stat StatOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

class AJpegExifFileSave : public ::testing::Test {
protected:
    void SetUp() override { TheErrorReport().Take(); }
    void TearDown() override { JpegExifFile::SetSaveStepHook(nullptr); }

    testing::TempDir dir;
    fs::path photo = dir / "photo.jpg";
};

TEST_F(AJpegExifFileSave, keepsTheOldContentUnderTheFirstFreeNumber) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> before;
        const char* backup;
    };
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
        EXPECT_EQ(JpegExifFile::MakeBackupName(p), folder / c.backup);
        ASSERT_EQ(Stamp(p, Options{}), 0);
        EXPECT_EQ(testing::ReadBytes(p), Stamped(old, Options{}));
        EXPECT_EQ(testing::ReadBytes(folder / c.backup), old);
        EXPECT_EQ(Strays(folder.path(), "photo.jpg"), std::set<std::string>{});
    }
}

TEST_F(AJpegExifFileSave, leavesNoNumberedFileWithBackupOff) {
    Options options;
    options.backup = false;
    const Bytes old = Photo();
    testing::WriteBytes(photo, old);
    ASSERT_EQ(Stamp(photo, options), 0);
    EXPECT_EQ(testing::ReadBytes(photo), Stamped(old, options));
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{"photo.jpg"});
}

TEST_F(AJpegExifFileSave, givesTheNewFileEveryPermissionBitAndTheOwner) {
    for (const mode_t mode : {0444, 0640, 0604, 06755}) {
        SCOPED_TRACE(mode);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        const Bytes old = Photo();
        testing::WriteBytes(p, old);
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
        }
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
        ASSERT_EQ(Stamp(p, Options{}), 0);
        const struct stat st = StatOf(p);
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
        EXPECT_EQ(testing::ReadBytes(p), Stamped(old, Options{}));
        EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
    }
}

// Sets the time zone for one test: central European time with its summer time.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST_F(AJpegExifFileSave, setsTheFileTimeToTheNewDateInLocalTime) {
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* name;
        std::string dateTime;
        bool retain;
        int month;
        time_t utc;  // expected modification time
    };
    // 2007-07-15 is summer time (UTC+2), 2007-01-15 winter time (UTC+1).
    const Case cases[] = {
        {"blank time, summer", "2005:06:07   :  :  ", false, 7, 1184493600},  // 10:00 UTC
        {"blank time, winter", "2005:06:07   :  :  ", false, 1, 1168858800},  // 11:00 UTC
        {"known time without retain_time", "2005:06:07 08:09:10", false, 7, 1184479750},  // 06:09:10 UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        testing::WriteBytes(p, Photo(c.dateTime));
        Options options;
        options.retain_time = c.retain;
        JpegExifFile f(p, options);
        SetDropDay(f, 2007, c.month, 15);
        ASSERT_TRUE(f.UpdateDates());
        ASSERT_TRUE(f.Save());
        const struct stat st = StatOf(p);
        EXPECT_EQ(st.st_mtim.tv_sec, c.utc);
        EXPECT_EQ(st.st_atim.tv_sec, c.utc);
    }
}

TEST_F(AJpegExifFileSave, keepsThePreviousModificationTimeWithFileTimeOff) {
    testing::WriteBytes(photo, Photo());
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
    Options options;
    options.update_file_timestamp = false;
    ASSERT_EQ(Stamp(photo, options), 0);
    const struct stat st = StatOf(photo);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

TEST_F(AJpegExifFileSave, rewritesALinkedPhotoAtItsTargetAndKeepsTheLink) {
    fs::create_directory(dir / "real");
    const Bytes old = Photo();
    testing::WriteBytes(dir / "real" / "target.jpg", old);
    fs::create_symlink("real/target.jpg", dir / "hop.jpg");
    fs::create_symlink("hop.jpg", photo);
    ASSERT_EQ(Stamp(photo, Options{}), 0);
    EXPECT_TRUE(fs::is_symlink(photo));
    EXPECT_EQ(fs::read_symlink(photo), "hop.jpg");
    EXPECT_EQ(testing::ReadBytes(dir / "real" / "target.jpg"), Stamped(old, Options{}));
    EXPECT_EQ(testing::ReadBytes(dir / "real" / "target.jpg.1"), old);
    EXPECT_EQ(Strays(dir / "real", "target.jpg"), std::set<std::string>{});
}

TEST_F(AJpegExifFileSave, failsWithoutTraceWhenThePhotoVanishedAfterIntake) {
    testing::WriteBytes(photo, Photo());
    JpegExifFile f(photo, Options{});
    SetDropDay(f);
    ASSERT_TRUE(f.UpdateDates());
    fs::remove(photo);
    try {
        f.Save();
        FAIL() << "saved a vanished photo";
    } catch (const JpegExifFile::Error& e) {
        EXPECT_EQ(e.messageId, 145);
    }
    EXPECT_EQ(TheErrorReport().Take(), "Unable to write file.");
    EXPECT_TRUE(fs::is_empty(dir.path()));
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
    const int status = InChild([&] {
        if (geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        if (::access(folder.c_str(), W_OK) == 0) return 11;  // the folder must really be read-only now
        const int result = Stamp(p, Options{});
        if (result != 145) return 12;
        return TheErrorReport().Text() == "Unable to write file." ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::ReadBytes(p), old);
    EXPECT_EQ(Strays(folder, "photo.jpg"), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(p.string() + ".1"));
}

TEST_F(AJpegExifFileSave, leavesThePhotoAsItWasWhenTheDiskFillsDuringTheWrite) {
    const Bytes old = Photo("2005:06:07 08:09:10", 60000);
    testing::WriteBytes(photo, old);
    const int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {30000, 30000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        return Stamp(photo, Options{}) == 145 ? 0 : 11;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::ReadBytes(photo), old);
    EXPECT_EQ(Strays(dir.path(), "photo.jpg"), std::set<std::string>{});
}

constexpr Step kSteps[] = {Step::TempCreated, Step::TempWritten, Step::TempSynced, Step::TempAttributesSet,
                           Step::BackupMade, Step::Replaced};

TEST_F(AJpegExifFileSave, leavesThePhotoAndTheBackupWholeWhenAStepFails) {
    // Every step before the rename may fail; the hook stands in for the failure.
    for (const bool backup : {true, false}) {
        for (const Step failing : kSteps) {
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
                if (step == failing) throw std::runtime_error("stopped");
            });
            TheErrorReport().Take();
            EXPECT_EQ(Stamp(p, options), 145);
            EXPECT_EQ(TheErrorReport().Take(), "Unable to write file.");
            EXPECT_EQ(testing::ReadBytes(p), old);
            EXPECT_EQ(Strays(folder.path(), "photo.jpg"), std::set<std::string>{});
            if (failing == Step::BackupMade) {
                EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
            } else {
                EXPECT_FALSE(fs::exists(p.string() + ".1"));
            }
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
                if (step == killedAt) ::raise(SIGKILL);
            });
            Stamp(p, Options{});
            return 0;
        });
        EXPECT_EQ(status, 128 + SIGKILL);
        EXPECT_EQ(testing::ReadBytes(p), killedAt == Step::Replaced ? stamped : old);
        const bool backupMade = killedAt == Step::BackupMade || killedAt == Step::Replaced;
        EXPECT_EQ(fs::exists(p.string() + ".1"), backupMade);
        if (backupMade) {
            EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
        }
        for (const std::string& stray : Strays(folder.path(), "photo.jpg")) {
            EXPECT_TRUE(stray.starts_with(".photo.jpg.veltrin-")) << stray;
            EXPECT_NE(killedAt, Step::Replaced) << stray;
        }
    }
}

TEST_F(AJpegExifFileSave, doesNothingForAnImageWithoutData) {
    JpegExifFile f(photo, Photo(), Options{});
    f.data.reset();
    EXPECT_FALSE(f.UpdateDates());
    EXPECT_FALSE(f.Save());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(TheErrorReport().Empty());
}

}  // namespace
}  // namespace veltrin
