// The file-safety promises, held to every sample of every format (tests/data/formats):
// a save killed at any step leaves the photo whole, a full disk leaves it as it was, a
// photo another process holds is waited for, and an undo gives every byte back. The
// test knows no format: the registry reads each sample as it reads a dropped file.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "filesafety/folder_sync_list.h"
#include "filesafety/leftover_temps.h"
#include "filesafety/photo_save.h"
#include "filesafety/undo_journal.h"
#include "formats/format_registry.h"
#include "support/format_samples.h"
#include "support/process.h"
#include "support/stamp_one.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The tests and Stamped share this one date, so the bytes of stamps made in separate folders can
// be compared for equality.
constexpr StampDate kDropDay{2007, 10, 23};

// Names in the folder other than the photo and its numbered backups.
std::set<std::string> Strays(const fs::path& folder, const std::string& photo) {
    std::set<std::string> strays;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Skips the photo's name and the dot after it. For the photo "a.png", the entry "a.png.12"
        // has 8 characters, min(8, 6) is 6 and the suffix is "12", a backup; "a.png." leaves an
        // empty suffix and counts as a stray. Without the min, substr would throw on a name
        // shorter than the photo's.
        const std::string suffix = name.substr(std::min(name.size(), photo.size() + 1));
        const bool backup = name.starts_with(photo + ".") && !suffix.empty() &&
                            suffix.find_first_not_of("0123456789") == std::string::npos;
        if (name != photo && !backup) strays.insert(name);
    }
    return strays;
}

// One sample, copied under its own name into a folder of the test's.
class ASample : public ::testing::TestWithParam<fs::path> {
protected:
    testing::TempDir dir;
    const Bytes old = testing::ReadBytes(GetParam());
    const std::string name = GetParam().filename().string();

    fs::path CopyInto(const fs::path& folder) const {
        fs::create_directories(folder);
        const fs::path photo = folder / name;
        testing::WriteBytes(photo, old);
        return photo;
    }

    // What a save with these options leaves under the photo's name, undisturbed.
    Bytes Stamped(const StampOptions& options) const {
        // Runs an ordinary save on a throwaway copy and hands back its bytes as the reference. The
        // comparisons hold as long as the same bytes, date and options give the same result each
        // time.
        const fs::path photo = CopyInto(dir / "undisturbed");
        const StampResult result = testing::StampOne(photo, kDropDay, options);
        // EXPECT rather than ASSERT, since gtest's fatal checks need a function that returns void.
        EXPECT_TRUE(result.updated) << name << ": " << (result.failure ? result.failure->Text() : "");
        Bytes bytes = testing::ReadBytes(photo);
        // The undo test calls this twice with different options; removing the folder keeps the
        // first call's files, a backup among them, out of the second.
        fs::remove_all(dir / "undisturbed");
        return bytes;
    }
};

TEST_P(ASample, isWholeOldOrWholeNewWhenTheProcessIsKilledAtAnyStepOfItsSave) {
    const Bytes stamped = Stamped(StampOptions{});
    for (const SaveStep killedAt : {SaveStep::TempCreated, SaveStep::TempWritten, SaveStep::TempAttributesSet,
                                    SaveStep::TempSynced, SaveStep::BackupMade, SaveStep::Replaced}) {
        SCOPED_TRACE(static_cast<int>(killedAt));
        // A folder for each step, so that what one killed save leaves is not counted among the
        // strays of the next.
        const fs::path folder = dir / ("killed-" + std::to_string(static_cast<int>(killedAt)));
        const fs::path photo = CopyInto(folder);
        // The save runs in a child because the signal ends the whole process; the test itself has
        // to live on to look at the folder.
        const int status = testing::InChild([&] {
            SaveHooks hooks;
            hooks.reached = [killedAt](SaveStep step) {
                // SIGKILL cannot be caught, so no destructor or other cleanup runs in the child
                // and the folder stays just as the step left it.
                if (step == killedAt) ::raise(SIGKILL);
                return 0;
            };
            testing::StampOne(photo, kDropDay, StampOptions{}, SaveContext{nullptr, nullptr, &hooks});
            return 0;
        });
        // SIGKILL is 9, so 137 is expected. A save that never reached the step would let the child
        // return 0 and fail here, so a step that is not reported cannot pass unnoticed.
        EXPECT_EQ(status, 128 + SIGKILL);
        // Of the steps listed, Replaced alone comes after the new bytes have taken the photo's
        // name; at BackupMade the old ones must still be there.
        EXPECT_EQ(testing::ReadBytes(photo), killedAt == SaveStep::Replaced ? stamped : old);
        for (const std::string& stray : Strays(folder, name)) {
            EXPECT_TRUE(stray.starts_with("." + name + ".veltrin-")) << stray;
        }

        // The next stamp of the photo clears what the killed one left, and dates it.
        LeftoverTemps leftovers;
        SaveContext context;
        context.leftovers = &leftovers;
        const StampResult again = testing::StampOne(photo, kDropDay, StampOptions{}, context);
        EXPECT_TRUE(again.updated) << (again.failure ? again.failure->Text() : "");
        // After a kill at Replaced the photo is already stamped, so here a second stamp must also
        // give the same bytes as a single one.
        EXPECT_EQ(testing::ReadBytes(photo), stamped);
        EXPECT_EQ(Strays(folder, name), std::set<std::string>{});
    }
}

TEST_P(ASample, isLeftAsItWasOnAFullDisk) {
    const testing::TmpfsMount disk(dir / "disk", "size=1m,mode=0755");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const fs::path folder = disk.Path() / "photos";
    // The copy has to be made before Fill, while the disk still has room for it.
    const fs::path photo = CopyInto(folder);
    ASSERT_TRUE(disk.Fill());
    // Both passes use the same photo, which works because the first must leave it unchanged.
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup on" : "backup off");
        StampOptions options;
        options.backup = backup;
        const StampResult result = testing::StampOne(photo, kDropDay, options);
        EXPECT_FALSE(result.updated);
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->code, SaveError::UnableToWrite) << result.failure->Text();
        EXPECT_EQ(result.failure->systemError, ENOSPC) << result.failure->Text();
        EXPECT_EQ(testing::ReadBytes(photo), old);
        EXPECT_EQ(Strays(folder, name), std::set<std::string>{});
        // Strays passes over numbered backups, so a backup left behind has to be looked for on its
        // own.
        EXPECT_FALSE(fs::exists(photo.string() + ".1"));
    }
}

// Holds the photo's lock in a process of its own until told to let it go.
class LockHolder {
public:
    // Returns once the child has reported over the held_ pipe that it has the lock, so a stamp
    // started afterwards is sure to meet it.
    explicit LockHolder(const fs::path& photo) {
        if (::pipe(held_) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe failed");
        pid_ = testing::StartChild([&] {
            // The child opens the photo itself: a flock belongs to the open file, and with no
            // descriptor of it in the parent the lock goes when the child ends.
            const int fd = ::open(photo.c_str(), O_RDONLY | O_CLOEXEC);
            char byte = 1;
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(held_[1], &byte, 1) != 1) return 1;
            return ::read(release_[0], &byte, 1) == 1 ? 0 : 2;
        });
        char byte = 0;
        if (::read(held_[0], &byte, 1) != 1) throw std::runtime_error("the lock was not taken");
    }
    ~LockHolder() {
        // The child is told to go and waited for before the pipes are closed. After an earlier
        // successful Release this does nothing more.
        Release();
        for (const int fd : {held_[0], held_[1], release_[0], release_[1]}) ::close(fd);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Lets the lock go and waits until the holder has ended; its status.
    int Release() {
        if (pid_ < 0) return status_;
        const char byte = 1;
        if (::write(release_[1], &byte, 1) != 1) return -1;
        // Waiting for the child's end, not just sending the byte, means the lock is free when
        // Release returns.
        status_ = testing::WaitForChild(pid_);
        pid_ = -1;
        return status_;
    }

private:
    int held_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    // Negative when there is no child left to wait for; Release then returns the stored status.
    pid_t pid_ = -1;
    int status_ = -1;
};

TEST_P(ASample, isWaitedForWhileAnotherProcessHoldsItAndStampedOnceFree) {
    const Bytes stamped = Stamped(StampOptions{});
    const fs::path photo = CopyInto(dir / "locked");
    {
        // Held past the wait: refused as in use, as it was.
        const LockHolder holder(photo);
        SaveContext bounded;
        bounded.lockWait.limit = std::chrono::milliseconds(200);
        const StampResult refused = testing::StampOne(photo, kDropDay, StampOptions{}, bounded);
        EXPECT_FALSE(refused.updated);
        ASSERT_TRUE(refused.failure);
        EXPECT_EQ(refused.failure->code, SaveError::InUse) << refused.failure->Text();
        EXPECT_EQ(testing::ReadBytes(photo), old);
        EXPECT_EQ(Strays(dir / "locked", name), std::set<std::string>{});
    }
    // Let go while the stamp waits for it: the stamp goes on and dates it.
    LockHolder holder(photo);
    SaveContext waiting;
    // An upper bound that is not normally used up, since the waiting callback frees the lock.
    waiting.lockWait.limit = std::chrono::minutes(5);
    bool waited = false;
    // Releasing from inside the callback ties the release to the stamp's having found the lock
    // held, with no sleep or timing to tune. Were it called again, Release would return the stored
    // 0.
    waiting.lockWait.waiting = [&] {
        waited = true;
        EXPECT_EQ(holder.Release(), 0);
    };
    const StampResult result = testing::StampOne(photo, kDropDay, StampOptions{}, waiting);
    EXPECT_TRUE(waited) << "the stamp did not find the lock held";
    EXPECT_TRUE(result.updated) << (result.failure ? result.failure->Text() : "");
    EXPECT_EQ(testing::ReadBytes(photo), stamped);
}

TEST_P(ASample, getsEveryByteBackFromAnUndoThroughTheJournal) {
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup on" : "backup off");
        StampOptions options;
        options.backup = backup;
        // Made anew for each pass, as the reference must come from the same options as the stamp
        // it is compared with.
        const Bytes stamped = Stamped(options);
        const fs::path folder = dir / (backup ? "with-backup" : "without-backup");
        const fs::path photo = CopyInto(folder);
        UndoJournal journal(dir / "cache" / "veltrin");
        journal.BeginBatch();
        FolderSyncList folders;
        // The stamp is recorded between BeginBatch and EndBatch, with the folders synced before
        // the batch is closed; keep this order.
        const StampResult result = testing::StampOne(photo, kDropDay, options, SaveContext{&folders, &journal});
        folders.SyncAll();
        journal.EndBatch();
        ASSERT_TRUE(result.updated) << result.failure->Text();
        EXPECT_EQ(testing::ReadBytes(photo), stamped);

        const UndoJournal::Outcome undone = journal.RestoreLastBatch();
        // The batch held one photo, so exactly that path must come back, with the backup option on
        // or off.
        EXPECT_EQ(undone.restored, std::vector<fs::path>{photo});
        EXPECT_EQ(testing::ReadBytes(photo), old);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ASample, ::testing::ValuesIn(testing::FormatSamples()),
                         [](const ::testing::TestParamInfo<fs::path>& sample) { return testing::TestNameOf(sample.param); });

TEST(TheFormatSamples, areEachRecognisedBySomeFormatByTheirFirstBytes) {
    const std::vector<fs::path> samples = testing::FormatSamples();
    // An empty sample list would give ASample no tests to run, and nothing there would fail; this
    // check makes that visible.
    ASSERT_FALSE(samples.empty()) << "no samples in " << testing::FormatSamplesDir();
    for (const fs::path& sample : samples) {
        Bytes first = testing::ReadBytes(sample);
        // The min keeps a file shorter than kSniffBytes at its own length; a plain resize would
        // pad it with zeros the file does not have.
        first.resize(std::min(first.size(), PhotoFormat::kSniffBytes));
        EXPECT_NE(FormatOf(first), nullptr)
            << sample.filename() << ": no format recognises it; its format is not in the registry (not merged yet?)";
    }
}

}  // namespace
}  // namespace veltrin
