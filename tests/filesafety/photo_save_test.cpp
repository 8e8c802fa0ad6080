// Saving: backup names, attributes and times, and the photo's safety when anything fails.
#include <gtest/gtest.h>

#include <optional>

#include <chrono>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <set>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/jpeg/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "filesafety/folder_sync_list.h"
#include "filesafety/photo_save.h"
#include "support/stamp_one.h"
#include "support/as_user.h"
#include "support/blank_time_options.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::InChild;
using Step = SaveStep;

// The date used by every stamp here that names no other. Stamped() and Stamp() share it as their
// default, so an expected content and a real save agree without either test naming a date.
constexpr StampDate kDropDay{2007, 10, 23};

// Builds a small JPEG with a single Exif segment. The padding goes into that segment, so it
// enlarges the head and not the picture data; a segment's length field has 16 bits, so it must
// stay well under 64 KB (60000 is the largest used here). Date strings of equal length give files
// of equal length.
Bytes Photo(const std::string& dateTime = "2005:06:07 08:09:10", std::size_t padding = 0) {
    testing::Tiff t = testing::TypicalTiff(false, dateTime);
    if (padding) t.blobs.push_back(Bytes(padding, 0x5A));
    return testing::Jpeg({testing::ExifSegment(t)});
}

// What a save of these bytes with these options must leave under the photo's name.
Bytes Stamped(const Bytes& old, const StampOptions& options, const StampDate& date = kDropDay) {
    // The expected bytes come from the same editor that the save uses, applied in memory. The
    // tests therefore check what the save does to files, not whether the edit itself is right.
    JpegExifFile f(old, options);
    f.UpdateDates(date);
    return f.Bytes();
}

// Reads, dates and saves through the stamping service; returns the code of a failure,
// none on success. The system's reason for a failure goes to `systemError`.
std::optional<SaveError> Stamp(const fs::path& photo, const StampOptions& options, const StampDate& date = kDropDay,
                               int* systemError = nullptr, const SaveHooks* hooks = nullptr) {
    // Goes the whole way of open, lock, date and save, unlike Dated, which stops between the read
    // and the save. The hooks may be null; neither a folder list nor a journal is passed.
    const StampResult result = testing::StampOne(photo, date, options, SaveContext{nullptr, nullptr, hooks});
    // Set on success too, to 0, so that a caller never reads a value left from an earlier call.
    if (systemError) *systemError = result.failure ? result.failure->systemError : 0;
    // The result must be either updated or carry a failure, never both and never neither; every
    // test that stamps through this helper checks that rule.
    EXPECT_EQ(result.updated, !result.failure);
    return result.failure ? std::optional(result.failure->code) : std::nullopt;
}

// A photo read and dated whose save is still to come, for what a test does in between.
struct Dated {
    // Opens the photo and takes its head at once, so anything done to the file after this
    // constructor happens between the read and the save. The photo must exist and be readable: the
    // result of Open is dereferenced without a test.
    explicit Dated(const fs::path& photo, const StampOptions& o = {})
        : options(o), file(std::move(*PhotoFile::Open(photo))), image(file.TakeBytes(), o) {
        EXPECT_EQ(image.UpdateDates(kDropDay), JpegExifFile::DateUpdate::DatesWritten);
    }
    // Hands over only the new head; the save itself fetches the picture data behind it from the
    // old file. The context carries no hooks and no journal, and a null folder list unless the
    // test wants to look at one.
    std::optional<Failure> Save(FolderSyncList* folders = nullptr) {
        return file.Save(image.Bytes(), SaveRequest{options.backup, image.FileTime()}, SaveContext{folders});
    }

    // The order of these three fields matters: members are initialised in the order of their
    // declaration, and image is built from the bytes that file gives up. With image first it would
    // take them from a file not yet opened.
    StampOptions options;
    PhotoFile file;
    JpegExifFile image;
};

// Names in the folder other than the photo and its numbered backups.
std::set<std::string> Strays(const fs::path& folder, const std::string& photo) {
    std::set<std::string> strays;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == photo) continue;
        // Cuts off the photo's name and the dot behind it: for "photo.jpg" that is 10 characters,
        // so "photo.jpg.12" leaves "12". The minimum keeps substr from throwing when a name is
        // shorter than that; such a name gets an empty suffix and counts as a stray.
        const std::string suffix = name.substr(std::min(name.size(), photo.size() + 1));
        if (name.starts_with(photo + ".") && !suffix.empty() &&
            suffix.find_first_not_of("0123456789") == std::string::npos) {
            continue;
        }
        strays.insert(name);
    }
    return strays;
}

// Everything in the folder, backups included, for tests that expect an exact list. It is sorted
// because a directory is read in no particular order and the vectors are compared element by
// element.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses lstat, so a symbolic link is described itself and not its target. A missing file fails the
// test and yields a zeroed struct.
struct stat StatOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

// Gives each test a folder of its own. The photo is only a path at first; the test has to write
// the file. dir must stay above photo, whose initial value is built from it.
class AJpegExifFileSave : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path photo = dir / "photo.jpg";
};

TEST(APhotoFile, holdsItsHeadUpToTheStartOfScanAndNoPictureData) {
    testing::TempDir dir;
    // 3 MB of picture data behind the head.
    Bytes bytes = Photo();
    // Measured before the picture data goes in, since the insertion changes the size. The scan
    // data ends the file and its first two bytes, the FF DA marker, still belong to the head: a
    // file of 500 bytes with 20 of scan data would have a head of 500 - 20 + 2 = 482.
    const std::size_t head = bytes.size() - testing::ScanData().size() + 2;  // through FF DA
    // Inserted before the last two bytes, so that the file still ends with its end-of-image
    // marker.
    bytes.insert(bytes.end() - 2, 3 << 20, 0x5A);
    testing::WriteBytes(dir / "a.jpg", bytes);
    Result<PhotoFile> file = PhotoFile::Open(dir / "a.jpg");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Path(), dir / "a.jpg");
    // The 3 MB must not show up here: the bytes held in memory end right behind the start-of-scan
    // marker, however large the photo is.
    EXPECT_EQ(file->TakeBytes(), Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head)));
}

// A new content given as pieces: new bytes, and ranges of the old content copied file
// to file, whether the photo is replaced or, having other names, written in its own
// file (where a range in its own place is left where it stands).
struct PiecesCase {
    const char* name;
    // The pieces are written one after the other in this order. Old(offset, length) names a range
    // of the photo as it was before the save, not of the content being built; Old(10, 6) of kOld
    // is "ABCDEF".
    std::vector<ContentPiece> content;
    std::optional<std::string> saved;  // none: refused, the photo as it was
};

// Follows links, unlike StatOf, and gives 0 when the file cannot be examined.
ino_t InodeOf(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Sixteen bytes, each the hexadecimal digit of its own offset, so a range that went to the wrong
// place can be read straight from the result: "A" stood at offset 10.
const std::string kOld = "0123456789ABCDEF";
const Bytes kNewBytes = {'n', 'e', 'w', '!'};

// In the first case both old ranges change places, so an in-place write that copied them one by
// one could overwrite bytes it still had to read. In the second, 4 + 4 + 8 = 16 bytes keep the
// length and both ranges stay put. The third shrinks from 16 bytes to 10, so the old tail must go.
// The last asks for bytes 12 to 19 of a 16-byte file and must be refused, although its first piece
// could be written.
const PiecesCase kPiecesCases[] = {
    {"ranges moved around new bytes",
     {ContentPiece::Old(10, 6), ContentPiece::Made(kNewBytes), ContentPiece::Old(0, 10)}, "ABCDEFnew!0123456789"},
    {"new bytes of the same length between ranges in their places",
     {ContentPiece::Old(0, 4), ContentPiece::Made(kNewBytes), ContentPiece::Old(8, 8)}, "0123new!89ABCDEF"},
    {"a range in its place and new bytes behind it, shorter than before",
     {ContentPiece::Old(0, 6), ContentPiece::Made(kNewBytes)}, "012345new!"},
    {"new bytes alone", {ContentPiece::Made(kNewBytes)}, "new!"},
    {"a range the photo does not have", {ContentPiece::Made(kNewBytes), ContentPiece::Old(12, 8)}, std::nullopt},
};

TEST(APhotoFile, savesANewContentGivenAsPiecesWhetherReplacedOrWrittenInItsOwnFile) {
    for (const bool linked : {false, true}) {
        for (const PiecesCase& c : kPiecesCases) {
            SCOPED_TRACE(std::string(c.name) + (linked ? ", with another name" : ""));
            testing::TempDir dir;
            const fs::path photo = dir / "a.bin";
            testing::WriteText(photo, kOld);
            if (linked) fs::create_hard_link(photo, dir / "b.bin");
            // Taken before the save, to tell afterwards whether the name still leads to the same
            // file.
            const ino_t inode = InodeOf(photo);
            Result<PhotoFile> file = PhotoFile::Open(photo);
            ASSERT_TRUE(file);
            const std::optional<Failure> failed = file->Save(c.content, SaveRequest{false, std::nullopt});
            EXPECT_EQ(!failed, c.saved.has_value());
            EXPECT_EQ(testing::ReadText(photo), c.saved.value_or(kOld));
            // A photo with one name is replaced by a new file, so its inode changes. It stays the
            // same in two cases: the photo has another name and was written in its own file, or
            // the save was refused.
            EXPECT_EQ(InodeOf(photo) == inode, linked || !c.saved);
            if (linked) {
                EXPECT_EQ(testing::ReadText(dir / "b.bin"), testing::ReadText(photo));
            }
            const std::vector<std::string> names =
                linked ? std::vector<std::string>{"a.bin", "b.bin"} : std::vector<std::string>{"a.bin"};
            EXPECT_EQ(Names(dir.path()), names) << "nothing left beside it";
        }
    }
}

TEST(APhotoFile, saysWhyAFileCannotBeRead) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "folder.jpg");
    // Nobody writes to this pipe, so a plain blocking open for reading would wait without end. The
    // case passes only if PhotoFile::Open comes back and says what the file is.
    ASSERT_EQ(::mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
    // Also shows that the target is judged and not the link: a link to a regular file is an
    // accepted photo, one to a device is not.
    fs::create_symlink("/dev/null", dir / "device.jpg");
    // A socket bound to a name in the folder, as a program that serves one leaves it.
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.jpg").string();
    // sun_path is a fixed array, so a temporary folder with a very long path could not be bound.
    // The length must be strictly smaller: the copy adds no NUL, and the terminator is a zero byte
    // left from the initialisation of the address.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* name;
        SaveError message;
        // The errno of the call that failed, or 0 where no system call refused and the open itself
        // turned the file down for its kind.
        int reason;
        const char* text;
    };
    const Case cases[] = {
        {"missing.jpg", SaveError::UnableToRead, ENOENT, "Unable to read file. (No such file or directory)"},
        {"folder.jpg", SaveError::UnableToRead, EISDIR, "Unable to read file. (Is a directory)"},
        {"fifo.jpg", SaveError::NotRegularFile, 0, "Unable to read file: not a regular file (a pipe, a socket or a device)."},
        {"device.jpg", SaveError::NotRegularFile, 0,
         "Unable to read file: not a regular file (a pipe, a socket or a device)."},
        {"socket.jpg", SaveError::NotRegularFile, 0,
         "Unable to read file: not a regular file (a pipe, a socket or a device)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<PhotoFile> file = PhotoFile::Open(dir / c.name);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.Error().code, c.message);
        EXPECT_EQ(file.Error().systemError, c.reason);
        EXPECT_EQ(file.Error().Text(), c.text);
    }
    ::close(server);
}

TEST_F(AJpegExifFileSave, keepsTheOldContentUnderTheFirstFreeNumber) {
    struct Case {
        const char* name;
        // Prepares the folder once the photo is written and before it is stamped; it gets the
        // photo's path.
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
    // A number counts as taken whatever holds it: a file, a folder, or a link that leads nowhere.
    // The dangling link matters because a check that follows links, such as fs::exists, reports
    // that name as free.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        const Bytes old = Photo();
        testing::WriteBytes(p, old);
        c.before(p);
        // Asked before the save, because the save takes this very name; afterwards the answer
        // would be the next number.
        EXPECT_EQ(MakeBackupName(p), folder / c.backup);
        ASSERT_EQ(Stamp(p, StampOptions{}), std::nullopt);
        EXPECT_EQ(testing::ReadBytes(p), Stamped(old, StampOptions{}));
        EXPECT_EQ(testing::ReadBytes(folder / c.backup), old);
        EXPECT_EQ(Strays(folder.path(), "photo.jpg"), std::set<std::string>{});
    }
}

TEST_F(AJpegExifFileSave, leavesNoNumberedFileWithBackupOffAndLeavesTheFolderFlushToTheBatch) {
    StampOptions options;
    options.backup = false;
    const Bytes old = Photo();
    testing::WriteBytes(photo, old);
    // With a list in the context, the save enters the folder there, and whoever owns the list can
    // flush the folder later. Dated is used because Stamp() passes no list.
    FolderSyncList folders;
    Dated f(photo, options);
    ASSERT_EQ(f.Save(&folders), std::nullopt);
    EXPECT_FALSE(folders.Empty());
    EXPECT_EQ(testing::ReadBytes(photo), Stamped(old, options));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"photo.jpg"});
}

TEST_F(AJpegExifFileSave, writesTheNewHeadWholeAndThePictureDataBehindIt) {
    Bytes old = Photo();
    old.insert(old.end() - 2, 1 << 20, 0x5A);  // 1 MB of picture data, copied file to file
    testing::WriteBytes(photo, old);
    // Takes the inserted megabyte off again and then counts as for any head: everything before the
    // scan data plus the two bytes of its marker.
    const std::size_t oldHead = old.size() - (1 << 20) - testing::ScanData().size() + 2;
    Dated f(photo);
    ASSERT_EQ(f.Save(), std::nullopt);
    Bytes expected = f.image.Bytes();
    // The expected file is put together from the new head and the old file from the end of its old
    // head onwards. The two heads may differ in length, so the tail is cut at the old head's end,
    // not at the new one's.
    expected.insert(expected.end(), old.begin() + static_cast<std::ptrdiff_t>(oldHead), old.end());
    EXPECT_EQ(testing::ReadBytes(photo), expected);
    // The same content reached another way: editing the whole photo in memory must give what
    // editing its head alone and copying the rest gives.
    EXPECT_EQ(testing::ReadBytes(photo), Stamped(old, StampOptions{}));
}

TEST_F(AJpegExifFileSave, givesTheNewFileEveryPermissionBitAndTheOwner) {
    // The last mode carries the set-user-ID and set-group-ID bits along with the ordinary ones, so
    // the comparison below masks with 07777 and not 0777.
    for (const mode_t mode : {0644, 0640, 0604, 06755}) {
        SCOPED_TRACE(mode);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        const Bytes old = Photo();
        testing::WriteBytes(p, old);
        // Only root may give a file away, so the owner and group are checked only when the tests
        // run as root.
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
        }
        // Must follow the chown: on Linux a change of owner clears the set-user-ID and
        // set-group-ID bits of an executable file, and 06755 would lose both.
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
        ASSERT_EQ(Stamp(p, StampOptions{}), std::nullopt);
        const struct stat st = StatOf(p);
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
        EXPECT_EQ(testing::ReadBytes(p), Stamped(old, StampOptions{}));
        EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
    }
}

TEST_F(AJpegExifFileSave, savesWhereTheFileSystemRefusesOwnerAndMode) {
    // CIFS and FUSE mounts answer chown and chmod with errors like these.
    for (const int refusal : {EPERM, EOPNOTSUPP, EACCES}) {
        SCOPED_TRACE(refusal);
        // Static so that the two hooks can read it without capturing anything. It is assigned
        // separately in each round, since a static's initialiser would run only in the first.
        static int error;
        error = refusal;
        SaveHooks refusing;
        refusing.changeOwner = [](int, uid_t, gid_t) {
            errno = error;
            return -1;
        };
        refusing.changeMode = [](int, mode_t) {
            errno = error;
            return -1;
        };
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        const Bytes old = Photo();
        testing::WriteBytes(p, old);
        ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
        // The refusals must not reach the caller: the stamp succeeds. Only the content and the
        // backup are compared, since with both calls refused the new file cannot be given the old
        // owner and mode.
        EXPECT_EQ(Stamp(p, StampOptions{}, kDropDay, nullptr, &refusing), std::nullopt);
        EXPECT_EQ(testing::ReadBytes(p), Stamped(old, StampOptions{}));
        EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
    }
}

TEST_F(AJpegExifFileSave, setsTheFileTimeToTheNewDateInLocalTime) {
    // A fixed zone, one hour ahead of UTC and two in summer, so the expected seconds hold on a
    // machine set to any zone.
    testing::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* name;
        std::string dateTime;
        StampDate date;
        time_t utc;  // expected modification time
        StampOptions options = testing::BlankTimeOptions();  // a blank time: the file keeps DateTime's
    };
    // 2007-07-15 is summer time (UTC+2), 2007-01-15 winter time (UTC+1).
    const auto on = [](int month, TimeChoice time = TimeChoice::FromFile, int h = 12, int m = 0, int s = 0) {
        return StampDate{2007, month, 15, time, h, m, s};
    };
    // Worked for the exact time: 2007-07-15 00:00 UTC is 1184457600, and 21:30:05 in summer is
    // 19:30:05 UTC, or 70205 seconds, which gives 1184527805. A blank or unknown time becomes noon
    // local time: 10:00 UTC in July, 11:00 UTC in January. The last case has a usable 08:09:10 in
    // the photo and still gets noon, because the default options do not take it over.
    const Case cases[] = {
        {"blank time, summer", "2005:06:07   :  :  ", on(7), 1184493600},                     // 10:00 UTC
        {"blank time, winter", "2005:06:07   :  :  ", on(1), 1168858800},                     // 11:00 UTC
        {"the time of DateTime", "2005:06:07 08:09:10", on(7), 1184479750},                  // 06:09:10 UTC
        {"an exact time", "2005:06:07 08:09:10", on(7, TimeChoice::Exact, 21, 30, 5), 1184527805},  // 19:30:05 UTC
        {"an unknown time", "2005:06:07 08:09:10", on(7, TimeChoice::Unknown), 1184493600},   // 10:00 UTC
        {"the defaults' noon", "2005:06:07 08:09:10", on(7), 1184493600, StampOptions{}},           // 10:00 UTC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        testing::WriteBytes(p, Photo(c.dateTime));
        ASSERT_EQ(Stamp(p, c.options, c.date), std::nullopt);
        // Read before anything opens the photo again, since reading the content could move the
        // access time that is checked below.
        const struct stat st = StatOf(p);
        EXPECT_EQ(st.st_mtim.tv_sec, c.utc);
        EXPECT_EQ(st.st_atim.tv_sec, c.utc);
    }
}

TEST_F(AJpegExifFileSave, keepsThePreviousModificationTimeWithFileTimeOff) {
    testing::WriteBytes(photo, Photo());
    // The first entry is the access time, the second the modification time. The nanoseconds are
    // set too, so a save that kept only whole seconds would fail here.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
    StampOptions options;
    options.update_file_timestamp = false;
    ASSERT_EQ(Stamp(photo, options), std::nullopt);
    const struct stat st = StatOf(photo);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

TEST_F(AJpegExifFileSave, rewritesALinkedPhotoAtItsTargetAndKeepsTheLink) {
    fs::create_directory(dir / "real");
    const Bytes old = Photo();
    testing::WriteBytes(dir / "real" / "target.jpg", old);
    // Two links in a row, photo.jpg to hop.jpg to real/target.jpg, each relative to its own
    // folder. A save that renamed its new file over the given name would destroy the first link,
    // and one that followed a single hop the second.
    fs::create_symlink("real/target.jpg", dir / "hop.jpg");
    fs::create_symlink("hop.jpg", photo);
    ASSERT_EQ(Stamp(photo, StampOptions{}), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(photo));
    EXPECT_EQ(fs::read_symlink(photo), "hop.jpg");
    EXPECT_EQ(testing::ReadBytes(dir / "real" / "target.jpg"), Stamped(old, StampOptions{}));
    // The backup lies beside the target and carries the target's name, not the link's.
    EXPECT_EQ(testing::ReadBytes(dir / "real" / "target.jpg.1"), old);
    EXPECT_EQ(Strays(dir / "real", "target.jpg"), std::set<std::string>{});

    // Through a linked folder: the folder link stays, the photo is replaced inside.
    fs::create_directory_symlink("real", dir / "linked");
    // The first stamp already took ".1", so this content has to turn up under ".2". The second
    // stamp uses another date because the same one could leave the bytes equal and prove nothing.
    const Bytes once = testing::ReadBytes(dir / "real" / "target.jpg");
    ASSERT_EQ(Stamp(dir / "linked" / "target.jpg", StampOptions{}, StampDate{2001, 2, 3}), std::nullopt);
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
    // The limit is 255 bytes for a name. The names are 240, 255, 254 (125 times two bytes, plus
    // 4), 253 and 255 bytes long; ".1" takes the fourth to exactly 255 and the last to 257, which
    // the system refuses.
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
        StampOptions options;
        options.backup = c.backup;
        std::string tempName;
        SaveHooks hooks;
        // The temporary file is gone once the save ends, so its name has to be caught from inside.
        // At this step no backup has been made yet, and whatever is not the photo is the temporary
        // file. The refused case gets this far as well.
        hooks.reached = [&](Step step) {
            if (step != Step::TempCreated) return 0;
            for (const auto& name : Names(folder.path())) {
                if (name != c.name) tempName = name;
            }
            return 0;
        };
        int reason = 0;
        const std::optional<SaveError> result = Stamp(p, options, kDropDay, &reason, &hooks);
        // ".<name cut short>.veltrin-XXXXXX", whole UTF-8 characters only.
        EXPECT_LE(tempName.size(), 255u);
        // ".veltrin-" has 9 characters and the random part 6, so the marker must begin 15 from the
        // end.
        EXPECT_TRUE(tempName.starts_with(".") && tempName.find(".veltrin-") == tempName.size() - 15) << tempName;
        // Drops the leading dot and those 15 characters. Within 255 bytes that leaves room for 239
        // bytes of the photo's name; in the accented name byte 239 falls inside a character, so
        // the longest whole cut there is 238.
        const std::string cut = tempName.substr(1, tempName.size() - 16);
        EXPECT_TRUE(c.name.starts_with(cut));
        // Looks at the first byte that was left out. In UTF-8 a byte of the form 10xxxxxx
        // continues a character, so finding one here would mean that the cut went through its
        // middle. If nothing was cut off, the index meets the string's terminating NUL and the
        // check passes.
        EXPECT_NE(static_cast<unsigned char>(c.name[cut.size()]) & 0xC0, 0x80) << "split a character";
        if (c.saved) {
            EXPECT_EQ(result, std::nullopt);
            EXPECT_EQ(testing::ReadBytes(p), Stamped(old, options));
        } else {
            EXPECT_EQ(result, SaveError::UnableToWrite);
            EXPECT_EQ(reason, ENAMETOOLONG);
            EXPECT_EQ(testing::ReadBytes(p), old);
        }
        EXPECT_EQ(Strays(folder.path(), c.name), std::set<std::string>{});
    }
}

TEST_F(AJpegExifFileSave, failsWithoutTraceWhenThePhotoVanishedAfterIntake) {
    testing::WriteBytes(photo, Photo());
    Dated f(photo);
    // The opened file lives on without its name, so its bytes could still be copied. The save has
    // to notice that the name is gone and must not bring back a photo somebody deleted.
    fs::remove(photo);
    const std::optional<Failure> failed = f.Save();
    ASSERT_TRUE(failed) << "saved a vanished photo";
    EXPECT_EQ(failed->code, SaveError::UnableToWrite);
    EXPECT_EQ(failed->systemError, ENOENT);
    EXPECT_EQ(failed->Text(), "Unable to write file. (No such file or directory)");
    // An empty folder rules out three things at once: a recreated photo, a backup and a temporary
    // file.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(AJpegExifFileSave, keepsWhatAnotherProgramWroteAfterThePhotoWasRead) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        // Set for the case in which inode, size and modification time all equal those at the read;
        // the test then asserts this before it saves, so that the case really depends on the
        // change time.
        bool onlyTheChangeTimeTells = false;
    };
    // As long as Photo() itself, because both date strings have 19 characters. That lets the later
    // cases alter the content without altering the size.
    const Bytes theirs = Photo("1999:01:01 01:01:01");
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
             // Sets a time far from the present one, so the case does not depend on the clock
             // having moved on since the photo was first written. The access time is left alone.
             const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             ::utimensat(AT_FDCWD, p.c_str(), later, 0);
         }},
        // As a copy that keeps times does it: only the change time tells.
        {"rewritten in place, same length, its modification time set back",
         [&](const fs::path& p) {
             // Noted before the write and put back after it. The change time cannot be put back
             // this way: no call sets it, and setting the other times moves it forward.
             struct stat was {};
             ::stat(p.c_str(), &was);
             testing::WriteBytes(p, theirs);
             const struct timespec back[2] = {was.st_atim, was.st_mtim};
             ::utimensat(AT_FDCWD, p.c_str(), back, 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        testing::WriteBytes(p, Photo());
        Dated f(p);
        const struct stat read = StatOf(p);
        c.change(p);
        const Bytes changed = testing::ReadBytes(p);
        ASSERT_NE(changed, Photo());
        if (c.onlyTheChangeTimeTells) {
            const struct stat now = StatOf(p);
            ASSERT_EQ(now.st_ino, read.st_ino);
            ASSERT_EQ(now.st_size, read.st_size);
            ASSERT_EQ(now.st_mtim.tv_sec, read.st_mtim.tv_sec);
            ASSERT_EQ(now.st_mtim.tv_nsec, read.st_mtim.tv_nsec);
        }
        const std::optional<Failure> failed = f.Save();
        ASSERT_TRUE(failed);
        // No reason in brackets, unlike for the vanished photo: no system call failed, the save
        // itself declined to overwrite the other program's work.
        EXPECT_EQ(failed->Text(), "Unable to write file.");
        EXPECT_EQ(testing::ReadBytes(p), changed);
        // The refusal comes without a backup and without a temporary file left behind.
        EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"photo.jpg"});
    }
}

TEST_F(AJpegExifFileSave, letsTwoProcessesStampingOnePhotoTakeTurns) {
    // The first process is held inside its save until the second waits for the
    // photo's lock; the second must then date the first one's result, so both
    // dates stay.
    const Bytes old = Photo();
    testing::WriteBytes(photo, old);
    // Three pipes set the order. Through held the first process reports that it is inside its
    // save, through waiting the second reports that it has met the lock, and through go the test
    // lets the first one finish. No sleeps are needed.
    int held[2], go[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(go), 0);
    int waiting[2];
    ASSERT_EQ(::pipe(waiting), 0);
    // The two processes write different tags: the first only DateTime with 2001, the second only
    // DateTimeDigitized with 2002. Had the second read the photo before the first one's save, it
    // would write the old DateTime back over 2001.
    const auto stampAlone = [&](bool first, const SaveHooks* hooks) {
        StampOptions options;
        options.update_datetime = first;
        options.update_datetime_original = false;
        options.update_datetime_digitized = !first;
        SaveContext context{nullptr, nullptr, hooks};
        // Long enough that the second process does not give up while the first is being held.
        context.lockWait.limit = std::chrono::seconds(30);
        context.lockWait.waiting = [&] {
            const char byte = 1;
            // Leaves the child at once with a number of its own and without running destructors,
            // which belong to the test process that was copied.
            if (::write(waiting[1], &byte, 1) != 1) _exit(21);
        };
        return testing::StampOne(photo, StampDate{first ? 2001 : 2002, 1, 1}, options, context).updated ? 0 : 1;
    };
    const pid_t first = testing::StartChild([&] {
        SaveHooks hooks;
        hooks.reached = [&](Step step) {
            // At this step the lock is held and the photo still has its old content, which is the
            // moment at which a second reader could pick up a stale photo.
            if (step != Step::TempCreated) return 0;
            char byte = 1;
            if (::write(held[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) _exit(20);
            return 0;
        };
        return stampAlone(true, &hooks);
    });
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    const pid_t second = testing::StartChild([&] { return stampAlone(false, nullptr); });
    // Returns only once the second process has found the lock taken. Releasing the first before
    // that could let the second arrive late and never compete.
    ASSERT_EQ(::read(waiting[0], &byte, 1), 1) << "the second did not wait for the lock";
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    const int firstStatus = testing::WaitForChild(first);
    const int secondStatus = testing::WaitForChild(second);
    for (const int fd : {held[0], held[1], go[0], go[1], waiting[0], waiting[1]}) ::close(fd);
    EXPECT_EQ(firstStatus, 0);
    EXPECT_EQ(secondStatus, 0);

    const JpegExifFile result(testing::ReadBytes(photo), StampOptions{});
    EXPECT_EQ(testing::Text(result.Bytes(), *result.Tags().at(0x0132).value, 10), "2001:01:01");
    EXPECT_EQ(testing::Text(result.Bytes(), *result.Tags().at(0x9004).value, 10), "2002:01:01");
    // Two saves, two backups: ".1" holds the photo before either of them, ".2" what the first one
    // left for the second.
    EXPECT_EQ(testing::ReadBytes(photo.string() + ".1"), old);
    EXPECT_TRUE(fs::exists(photo.string() + ".2"));
}

TEST(APhotoFile, waitsForAnotherProgramsLockOnlyAsLongAsAllowedOrUntilCancelled) {
    testing::TempDir dir;
    const fs::path photo = dir / "photo.jpg";
    testing::WriteBytes(photo, Photo());
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Another program holds the lock until it is told to let go.
    const pid_t holder = testing::StartChild([&] {
        // The lock belongs to this open file, so it lasts until the child ends and its descriptor
        // is closed. The byte sent afterwards tells the test that the lock is really held.
        const int fd = ::open(photo.c_str(), O_RDONLY);
        char byte = 1;
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(held[1], &byte, 1) != 1) return 1;
        return ::read(release[0], &byte, 1) == 1 ? 0 : 2;
    });
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);

    LockWait bounded;
    bounded.limit = std::chrono::milliseconds(200);
    const auto start = std::chrono::steady_clock::now();
    const Result<PhotoFile> timedOut = PhotoFile::Open(photo, bounded);
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(timedOut.Error().code, SaveError::InUse);
    // Only the lower bound is checked: the open must not give up early, while a busy machine may
    // well take longer than 200 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

    // Already set before the call, so the open has to look at it while the lock is still taken,
    // and it must report Cancelled and not InUse.
    std::atomic<bool> cancelled{true};
    LockWait cancellable;
    cancellable.cancelled = &cancelled;
    const Result<PhotoFile> stopped = PhotoFile::Open(photo, cancellable);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.Error().code, SaveError::Cancelled);

    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    // Waiting for the child's end comes first, because only then is its lock surely released and
    // the last open free to succeed.
    EXPECT_EQ(testing::WaitForChild(holder), 0);
    EXPECT_TRUE(PhotoFile::Open(photo, bounded)) << "free again";
    for (const int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

TEST(AReadOnlyPhoto, isRefusedWithItsReasonAndLeftAsItWasItsTimesIncluded) {
    // The folder lets anyone replace a file in it: the photo's own permissions are all
    // that stand between the save and the rename.
    struct Case {
        const char* name;
        mode_t mode;
        bool ownedByOther;  // else by the test's user
        bool runAsOther;    // else as the test's user
        bool refused;
        bool groupOfOther = false;  // the photo's group is the other user's
    };
    // Root may write whatever the mode says, so the second case can be refused only by looking at
    // the mode bits. In the third the user is both owner and group member; the system judges an
    // owner by the owner bits alone, so 0464 refuses him although the group may write. The cases
    // that pass keep the refusal from becoming too broad.
    const Case cases[] = {
        {"its owner's write bit off, as its owner", 0444, false, false, true},
        {"its owner's write bit off, as root, which ignores modes", 0444, true, false, true},
        {"its owner's write bit off, writable by its group", 0464, true, true, true, true},
        {"another's photo its owner may change, as root", 0644, true, false, false},
        {"another's photo that only its owner may write", 0644, false, true, true},
        {"another's photo its group may write, as a member", 0664, false, true, false, true},
        {"another's photo anyone may write", 0646, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Such cases are passed over one by one, so the first still runs for an ordinary user.
        if ((c.ownedByOther || c.runAsOther || c.groupOfOther) && !testing::CanActAsAnotherUser()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": needs root to act as another user\n";
            continue;
        }
        testing::TempDir dir;
        const fs::path folder = dir / "photos";
        fs::create_directory(folder);
        testing::OpenToEveryone(folder);
        const fs::path photo = folder / "photo.jpg";
        const Bytes old = Photo();
        testing::WriteBytes(photo, old);
        if (c.ownedByOther || c.groupOfOther) {
            ASSERT_EQ(::chown(photo.c_str(), c.ownedByOther ? testing::kOtherUser : geteuid(),
                              c.groupOfOther ? testing::kOtherGroup : getegid()),
                      0);
        }
        // Set after the change of owner and before the snapshot, since both calls move the change
        // time.
        ASSERT_EQ(::chmod(photo.c_str(), c.mode), 0);
        testing::AgeAccessTime(photo);
        const testing::Untouched before = testing::Untouched::Of(photo);

        // The returned number names the check that failed: 1 for a photo that should have been
        // saved, 2 for one that should not, 3 for the wrong code and 4 for the wrong words.
        const int status = testing::RunAs(c.runAsOther, [&] {
            const StampResult result = testing::StampOne(photo, kDropDay, StampOptions{});
            if (!c.refused) return result.updated ? 0 : 1;
            if (result.updated) return 2;
            if (result.failure->code != SaveError::ReadOnly) return 3;
            return result.failure->Text() == "Read-only: its permissions do not let you change it." ? 0 : 4;
        });
        EXPECT_EQ(status, 0);
        if (c.refused) {
            EXPECT_EQ(testing::Untouched::Of(photo), before) << "the bytes or a time moved";
            EXPECT_EQ(Names(folder), std::vector<std::string>{"photo.jpg"});
        } else {
            EXPECT_EQ(testing::ReadBytes(photo), Stamped(old, StampOptions{}));
            EXPECT_EQ(StatOf(photo).st_mode & 07777, c.mode);
        }
    }
}

TEST(AReadOnlyPhoto, isRefusedEvenWhenItWasOpenedForReadingAlone) {
    // Made read-only between the read and the save, by its owner.
    testing::TempDir dir;
    const fs::path photo = dir / "photo.jpg";
    const Bytes old = Photo();
    testing::WriteBytes(photo, old);
    Dated f(photo);
    // The photo was writable when it was opened, so a check made only at that point would miss
    // this. A chmod also moves the change time, which alone would make the save refuse with
    // UnableToWrite; the code expected below is the more exact reason.
    ASSERT_EQ(::chmod(photo.c_str(), 0444), 0);
    const std::optional<Failure> failed = f.Save();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, SaveError::ReadOnly);
    EXPECT_EQ(testing::ReadBytes(photo), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"photo.jpg"});
}

TEST_F(AJpegExifFileSave, leavesThePhotoAsItWasInAReadOnlyFolder) {
    // Root passes every permission check, so the save runs as an ordinary user then.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path folder = dir / "ro";
    fs::create_directory(folder);
    const fs::path p = folder / "photo.jpg";
    const Bytes old = Photo();
    testing::WriteBytes(p, old);
    // Writable by anyone, so that the folder alone refuses.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read | fs::perms::others_write);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const int status = InChild([&] {
        // The order is fixed: once the user has been given up, the process may no longer change
        // its groups. Without these calls root would write into the folder despite its mode and
        // the test would show nothing.
        if (geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        if (::access(folder.c_str(), W_OK) == 0) return 11;  // the folder must really be read-only now
        int reason = 0;
        if (Stamp(p, StampOptions{}, kDropDay, &reason) != SaveError::UnableToWrite) return 12;
        return reason == EACCES ? 0 : 13;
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
        // Restores the deadly default, so the child survives only if the save itself sees to the
        // signal. Both this and the limit stay inside the child.
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit = {30000, 30000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        int reason = 0;
        if (Stamp(photo, StampOptions{}, kDropDay, &reason) != SaveError::UnableToWrite) return 11;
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
    // Reads the flags first and adds one bit, so the file's other flags survive. If the open or
    // either call fails, set_ stays false and the test can skip itself.
    explicit ImmutableFile(const fs::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // Clears the bit through the descriptor opened earlier. This has to happen before the
    // temporary folder is removed, because an immutable file cannot be deleted, not even by root;
    // in the test the guard is a local object and goes before the fixture's folder does.
    ~ImmutableFile() {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would clear the flag and close the same descriptor a second time.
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
    const ImmutableFile immutable(photo);
    if (!immutable.Set()) GTEST_SKIP() << "cannot make a file immutable here (needs root on ext4 or the like)";
    int reason = 0;
    // An immutable file can still be read, but no rename may replace it, not even root's. The
    // failure thus comes from the system and not from a hook.
    EXPECT_EQ(Stamp(photo, StampOptions{}, kDropDay, &reason), SaveError::UnableToWrite);
    EXPECT_EQ(reason, EPERM);
    EXPECT_EQ(testing::ReadBytes(photo), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"photo.jpg"});
}

// The steps of a save that replaces the photo by a rename, in their order. The new content is
// complete and on the disk before the backup is made, and only Replaced changes what the photo's
// name leads to.
constexpr Step kSteps[] = {Step::TempCreated, Step::TempWritten, Step::TempAttributesSet, Step::TempSynced,
                           Step::BackupMade, Step::Replaced};

TEST_F(AJpegExifFileSave, leavesThePhotoWholeAndNothingElseWhenAStepFails) {
    // Every step before the rename may fail; the hook stands in for the failure.
    for (const bool backup : {true, false}) {
        for (const Step failing : kSteps) {
            // Replaced is left out because the new content already stands under the photo's name
            // by then, and BackupMade because a save without a backup has no such step to fail.
            if (failing == Step::Replaced || (failing == Step::BackupMade && !backup)) continue;
            SCOPED_TRACE(std::string("step ") + std::to_string(static_cast<int>(failing)) +
                         (backup ? " with backup" : " without backup"));
            testing::TempDir folder;
            const fs::path p = folder / "photo.jpg";
            const Bytes old = Photo();
            testing::WriteBytes(p, old);
            StampOptions options;
            options.backup = backup;
            SaveHooks hooks;
            // A value other than 0 is taken as the errno of a failed step, so EIO has to come back
            // as the reason below.
            hooks.reached = [failing](Step step) { return step == failing ? EIO : 0; };
            int reason = 0;
            EXPECT_EQ(Stamp(p, options, kDropDay, &reason, &hooks), SaveError::UnableToWrite);
            EXPECT_EQ(reason, EIO);
            EXPECT_EQ(testing::ReadBytes(p), old);
            EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"photo.jpg"});
        }
    }
}

TEST_F(AJpegExifFileSave, leavesACompletePhotoWhenTheProcessIsKilledAtAnyStep) {
    // A killed process cannot clean up: its temporary file (".photo.jpg.veltrin-XXXXXX")
    // may stay, but the photo is whole and the backup holds the old content.
    const Bytes old = Photo();
    const Bytes stamped = Stamped(old, StampOptions{});
    for (const Step killedAt : kSteps) {
        SCOPED_TRACE(static_cast<int>(killedAt));
        testing::TempDir folder;
        const fs::path p = folder / "photo.jpg";
        testing::WriteBytes(p, old);
        const int status = InChild([&] {
            SaveHooks hooks;
            hooks.reached = [killedAt](Step step) {
                // SIGKILL cannot be caught, so no cleanup code runs after it. If the step were
                // never reached, the child would return 0 and the status check would fail.
                if (step == killedAt) ::raise(SIGKILL);
                return 0;
            };
            Stamp(p, StampOptions{}, kDropDay, nullptr, &hooks);
            return 0;
        });
        EXPECT_EQ(status, 128 + SIGKILL);
        // The photo is never half written: up to and including BackupMade its name leads to the
        // old file, from Replaced on to the complete new one.
        EXPECT_EQ(testing::ReadBytes(p), killedAt == Step::Replaced ? stamped : old);
        const bool backupMade = killedAt == Step::BackupMade || killedAt == Step::Replaced;
        EXPECT_EQ(fs::exists(p.string() + ".1"), backupMade);
        if (backupMade) {
            EXPECT_EQ(testing::ReadBytes(p.string() + ".1"), old);
        }
        for (const std::string& stray : Strays(folder.path(), "photo.jpg")) {
            EXPECT_TRUE(stray.starts_with(".photo.jpg.veltrin-")) << stray;
            // After the rename the temporary file has become the photo, so a kill at that step can
            // leave no stray at all.
            EXPECT_NE(killedAt, Step::Replaced) << stray;
        }
    }
}

}  // namespace
}  // namespace veltrin
