// Undoing the last batch: camera files stamped one by one with a journal,
// then given back, byte for byte and with their times.
#include "filesafety/undo_journal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesafety/folder_sync_list.h"
#include "formats/jpeg/jpeg_exif_file.h"
#include "support/stamp_one.h"
#include "support/as_user.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr StampDate kDropDay{2007, 10, 23};
// ThreePhotos() copies them in this order, so photos[i] comes from kCameras[i] unless long names
// are asked for. Tests that compare with the corpus or copy from it again rely on this.
const char* const kCameras[] = {"canon-ixus.jpg", "nikon-e950.jpg", "kodak-dc240.jpg"};

// The file's bytes, read without changing its access time.
Bytes ReadUntouched(const fs::path& p) {
    // A plain read could move the access time, which the next snapshot compares. O_NOATIME is
    // granted only to the file's owner or a privileged process; for others the open fails.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    EXPECT_GE(fd, 0) << p;
    Bytes bytes;
    std::uint8_t chunk[65536];
    // The descriptor is tested first because EXPECT_GE does not stop the function: after a failed
    // open the result is empty. A read error ends the loop just as the end of the file does.
    for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    if (fd >= 0) ::close(fd);
    return bytes;
}

// What a photo must get back: its bytes, permission bits and times.
struct Snapshot {
    Bytes bytes;
    mode_t mode;
    struct timespec accessed, modified;

    static Snapshot Of(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        // The mask 07777 drops the file type and keeps the permission, set-id and sticky bits:
        // 0100640 becomes 0640.
        return {ReadUntouched(p), static_cast<mode_t>(st.st_mode & 07777), st.st_atim, st.st_mtim};
    }
    // A save that fails has still read the photo, which may move its access time.
    Snapshot ButAccessTime() const {
        Snapshot s = *this;
        // Both sides of a comparison have to go through this, or a zeroed time is compared with a
        // real one.
        s.accessed = {};
        return s;
    }
    bool operator==(const Snapshot& o) const {
        // A timespec has no comparison of its own, so seconds and nanoseconds are compared one by
        // one. A restore that rounded times to the second would fail here.
        return bytes == o.bytes && mode == o.mode && accessed.tv_sec == o.accessed.tv_sec &&
               accessed.tv_nsec == o.accessed.tv_nsec && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

// GoogleTest finds this function by its name and argument type and uses it when a comparison
// fails, so the message shows sizes, mode and times. The stream is put back to decimal after the
// octal mode.
void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << s.bytes.size() << " bytes, mode " << std::oct << s.mode << std::dec << ", accessed " << s.accessed.tv_sec
        << "." << s.accessed.tv_nsec << ", modified " << s.modified.tv_sec << "." << s.modified.tv_nsec;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    // A missing folder and an empty one give the same empty set, so a check against it holds
    // whether or not the journal removed its cache folder.
    if (!fs::exists(folder)) return names;
    // Folders are listed as well as files, with paths relative to the start: one journal folder
    // with two records in it makes three names.
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.insert(fs::relative(e.path(), folder).string());
    return names;
}

// The hidden names the journal gives old files beside their photos.
std::set<std::string> HiddenNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const std::string& name : Names(folder)) {
        // Searched for anywhere in the name, because the hidden name starts with a dot and the
        // photo's own name.
        if (name.find(".veltrin-undo-") != std::string::npos) names.insert(name);
    }
    return names;
}

// A rename or a hard link keeps the inode number and a copy gets another one. Equal numbers
// therefore show that the journal kept the old file itself.
ino_t InodeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

StampOptions NoBackup() {
    StampOptions options;
    // With no backup to refer to, the journal has to keep the previous content itself, which is
    // what these tests are after.
    options.backup = false;
    return options;
}

class AnUndoJournal : public ::testing::Test {
protected:

    // Copies of three camera files with times to the nanosecond and modes of their own;
    // with `longNames`, under names that leave no room for a hidden name beside them.
    std::vector<fs::path> ThreePhotos(const fs::path& folder, bool longNames = false) {
        fs::create_directories(folder);
        std::vector<fs::path> photos;
        // Three different modes, so that a restore that mixed up the photos or fell back to a
        // default mode would show.
        const mode_t modes[] = {0640, 0604, 0660};
        for (int i = 0; i < 3; ++i) {
            // The long names have 236 + 4 = 240 bytes. A leading dot and ".veltrin-undo-" bring
            // that to 255, the usual limit for one name, with nothing left to tell two hidden
            // names apart.
            photos.push_back(folder / (longNames ? std::string(236, static_cast<char>('a' + i)) + ".jpg"
                                                 : std::string(kCameras[i])));
            fs::copy_file(testing::CorpusDir() / kCameras[i], photos.back());
            // The access time comes first, then the modification time. They lie far apart and
            // differ by a second from photo to photo, so exchanged or missing times are noticed.
            const struct timespec times[2] = {{1100000000 + i, 111111111}, {1000000000 + i, 123456789}};
            // Set after the copy, which writes the file and would move its times. The chmod that
            // follows changes neither of the two.
            EXPECT_EQ(::utimensat(AT_FDCWD, photos.back().c_str(), times, 0), 0);
            EXPECT_EQ(::chmod(photos.back().c_str(), modes[i]), 0);
        }
        return photos;
    }

    // The photos stamped as one batch of the journal, each of them updated.
    static void StampBatch(UndoJournal& journal, const std::vector<fs::path>& photos, const StampOptions& options,
                           const StampDate& date = kDropDay) {
        // Lets go of whatever the journal still kept, so an earlier batch cannot be undone after
        // this call.
        journal.BeginBatch();
        FolderSyncList folders;
        for (const fs::path& photo : photos) {
            // A new StampOne() for each photo, with the journal and the folder list shared by the
            // batch. The failure's text is evaluated only if the photo was not updated.
            const StampResult result = testing::StampOne(photo, date, options, SaveContext{&folders, &journal});
            EXPECT_TRUE(result.updated) << photo << ": " << result.failure->Text();
        }
    }

    static std::vector<Snapshot> SnapshotsOf(const std::vector<fs::path>& photos) {
        std::vector<Snapshot> snapshots;
        for (const fs::path& p : photos) snapshots.push_back(Snapshot::Of(p));
        return snapshots;
    }

    testing::TempDir dir;
    // Built from dir, so it has to be declared after it. Nothing creates this folder here: most
    // tests start without one and leave that to the journal.
    fs::path cache = dir / "cache" / "veltrin";
};

TEST_F(AnUndoJournal, givesThreeStampedPhotosBackByteForByteWithTheirTimesWithBackupOffAndOn) {
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "backup on" : "backup off");
        testing::TempDir folder;
        const std::vector<fs::path> photos = ThreePhotos(folder / "photos");
        const std::vector<Snapshot> before = SnapshotsOf(photos);
        StampOptions options;
        options.backup = backup;
        UndoJournal journal(cache);
        EXPECT_TRUE(journal.Empty());
        StampBatch(journal, photos, options);
        EXPECT_FALSE(journal.Empty());
        // Makes sure that the batch really changed the photos; otherwise the comparison after the
        // undo would hold even if the undo did nothing.
        for (std::size_t i = 0; i < photos.size(); ++i) EXPECT_NE(ReadUntouched(photos[i]), before[i].bytes);

        const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
        // The restored photos are listed in the order of the batch, under the paths they were
        // stamped by.
        EXPECT_EQ(outcome.restored, photos);
        EXPECT_TRUE(outcome.changed.empty());
        EXPECT_TRUE(outcome.failed.empty());
        // Compares bytes, modes and both times at once. The bytes above were read without moving
        // the access times, so that check does not disturb this one.
        EXPECT_EQ(SnapshotsOf(photos), before);
        // The backups stay as the batch made them; nothing else is left beside the photos.
        std::set<std::string> expected;
        for (const char* name : kCameras) {
            expected.insert(name);
            if (backup) {
                expected.insert(std::string(name) + ".1");
                EXPECT_EQ(testing::ReadBytes(folder / "photos" / (std::string(name) + ".1")),
                          testing::ReadBytes(testing::CorpusDir() / name));
            }
        }
        EXPECT_EQ(Names(folder / "photos"), expected);
        // The batch is let go: nothing kept, and a second undo does nothing.
        EXPECT_TRUE(journal.Empty());
        EXPECT_EQ(Names(cache), std::set<std::string>{});
        // With its batch already used up, the journal must report three empty lists and not
        // restore the photos a second time.
        const UndoJournal::Outcome again = journal.RestoreLastBatch();
        EXPECT_TRUE(again.restored.empty() && again.changed.empty() && again.failed.empty());
    }
}

TEST_F(AnUndoJournal, leavesAPhotoThatChangedSinceTheBatchAndListsIt) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"rewritten in place, a later time",
         [](const fs::path& p) {
             Bytes b = testing::ReadBytes(p);
             // One flipped bit keeps the size the same, so a comparison of sizes would not notice
             // the change.
             b.back() ^= 1;
             testing::WriteBytes(p, b);
         }},
        {"replaced by a rename",
         [](const fs::path& p) {
             testing::WriteText(p.string() + ".new", "another program's photo");
             fs::rename(p.string() + ".new", p);
         }},
        {"stamped again after the batch", [](const fs::path& p) { testing::StampOne(p, StampDate{2001, 2, 3}, StampOptions{}); }},
        // As a copy that keeps times does it: only the change time tells.
        {"rewritten in place, same size, its modification time set back",
         [](const fs::path& p) {
             struct stat was {};
             ASSERT_EQ(::stat(p.c_str(), &was), 0);
             Bytes b = testing::ReadBytes(p);
             b.back() ^= 1;
             testing::WriteBytes(p, b);
             const struct timespec back[2] = {was.st_atim, was.st_mtim};
             // Access and modification times can be set back like this, but the system moves the
             // change time to now on each such call and offers no way to set it.
             ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), back, 0), 0);
             struct stat now {};
             ASSERT_EQ(::stat(p.c_str(), &now), 0);
             // Confirms what the case depends on: inode, size and modification time are all as
             // they were. If one of them differed, the undo could notice the change without
             // looking at the change time.
             ASSERT_TRUE(now.st_ino == was.st_ino && now.st_size == was.st_size &&
                         now.st_mtim.tv_nsec == was.st_mtim.tv_nsec && now.st_mtim.tv_sec == was.st_mtim.tv_sec);
         }},
        {"removed", [](const fs::path& p) { fs::remove(p); }},
        {"a pipe in its place",
         [](const fs::path& p) {
             fs::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        const std::vector<fs::path> photos = ThreePhotos(folder / "photos");
        const std::vector<Snapshot> before = SnapshotsOf(photos);
        UndoJournal journal(cache);
        StampBatch(journal, photos, StampOptions{});
        // The photo in the middle is changed, so restoring the first and the third also shows that
        // the undo goes on past a photo it leaves alone.
        c.change(photos[1]);
        // Read only where a read cannot block.
        const auto contentOf = [](const fs::path& p) {
            // Opening a pipe to read waits for a writer and would hang the test. A pipe and a
            // missing file both count as empty content.
            return fs::is_regular_file(p) ? testing::ReadBytes(p) : Bytes{};
        };
        const Bytes changed = contentOf(photos[1]);

        const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
        EXPECT_EQ(outcome.restored, (std::vector{photos[0], photos[2]}));
        EXPECT_EQ(outcome.changed, std::vector{photos[1]});
        EXPECT_TRUE(outcome.failed.empty());
        EXPECT_EQ(Snapshot::Of(photos[0]), before[0]);
        EXPECT_EQ(Snapshot::Of(photos[2]), before[2]);
        EXPECT_EQ(contentOf(photos[1]), changed);
        // A photo that the user removed must not come back, whereas in the other cases something
        // is still in its place. The name is turned into a string so that its text is compared and
        // not its address.
        EXPECT_EQ(fs::exists(photos[1]), std::string(c.name) != "removed");
    }
}

TEST_F(AnUndoJournal, leavesAPhotoThatMayNoLongerBeChangedAndListsItAsChanged) {
    // The undo is no change of the user's, but the permissions the photo has now say it
    // is to stay as it is: made read-only by its owner since the batch, or undone by a
    // process that may not write it (root did the batch; the undo runs as another user,
    // in a folder where anyone may replace a file).
    for (const bool asOther : {false, true}) {
        SCOPED_TRACE(asOther ? "undone by a user who may not write it" : "made read-only since");
        if (asOther && !testing::CanActAsAnotherUser()) {
            std::cout << "[ SKIPPED  ] needs root to act as another user\n";
            continue;
        }
        testing::TempDir folder;
        const fs::path photos = folder / "photos";
        const std::vector<fs::path> three = ThreePhotos(photos);
        // Opens the folder, so that the undo of the second round is held back by the photo's own
        // permissions and not by the folder's.
        testing::OpenToEveryone(photos);
        ASSERT_EQ(::chmod(three[0].c_str(), 0666), 0);
        // The first photo is writable by anyone and should be restored in both rounds. The second
        // is writable by its owner alone, which the undo meets in the second round.
        ASSERT_EQ(::chmod(three[1].c_str(), 0644), 0);
        const Snapshot before = Snapshot::Of(three[0]);
        UndoJournal journal(folder / "cache");
        StampBatch(journal, {three[0], three[1]}, NoBackup());
        if (!asOther) {
            // Done after the batch, since a photo that is read-only from the start would not have
            // been stamped at all.
            ASSERT_EQ(::chmod(three[1].c_str(), 0444), 0);
        }
        const Bytes stamped = testing::ReadBytes(three[1]);

        // Lies in the folder that is open to everyone, because the other user has to be able to
        // create it.
        const fs::path told = photos / "told";
        const int status = testing::RunAs(asOther, [&] {
            const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
            std::string text;
            for (const auto& p : outcome.restored) text += "restored " + p.filename().string() + "\n";
            for (const auto& p : outcome.changed) text += "changed " + p.filename().string() + "\n";
            for (const auto& p : outcome.failed) text += "failed " + p.filename().string() + "\n";
            testing::WriteText(told, text);
            return 0;
        });
        ASSERT_EQ(status, 0);
        // The text names each photo with its list, so this also shows that the failed list is
        // empty: a photo in it would add a line.
        EXPECT_EQ(testing::ReadText(told), "restored " + three[0].filename().string() + "\nchanged " +
                                               three[1].filename().string() + "\n");
        EXPECT_EQ(testing::ReadBytes(three[1]), stamped);
        EXPECT_EQ(ReadUntouched(three[0]), before.bytes);
    }
}

TEST_F(AnUndoJournal, givesAPhotoSavedTwiceInOneBatchItsContentBeforeTheBatch) {
    for (const bool backup : {false, true}) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::string(backup ? "backup on" : "backup off") + (throughLink ? ", through a link" : ""));
            testing::TempDir folder;
            const fs::path photo = ThreePhotos(folder / "photos")[0];
            const fs::path link = folder / "photos" / "link.jpg";
            // The target is the bare file name, which the system resolves from the folder the link
            // is in.
            fs::create_symlink(photo.filename(), link);
            const Snapshot before = Snapshot::Of(photo);
            StampOptions options;
            options.backup = backup;
            UndoJournal journal(cache);
            journal.BeginBatch();
            ASSERT_TRUE(testing::StampOne(photo, kDropDay, options, SaveContext{nullptr, &journal}).updated);
            // The content between the two saves. The undo must go back past it, and with backups
            // on it has to turn up again as the second backup.
            const Bytes once = testing::ReadBytes(photo);
            ASSERT_TRUE(testing::StampOne(throughLink ? link : photo, StampDate{2008, 1, 2}, options, SaveContext{nullptr, &journal}).updated);
            // If the second save changed nothing, keeping the wrong one of the two contents could
            // go unnoticed.
            ASSERT_NE(testing::ReadBytes(photo), once);

            const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
            // Saved twice but listed once, under the name of the first save, even when the second
            // one came through the link.
            EXPECT_EQ(outcome.restored, std::vector{photo});
            EXPECT_TRUE(outcome.changed.empty() && outcome.failed.empty());
            EXPECT_EQ(Snapshot::Of(photo), before);
            // Both the save and the undo have to act on the file the link leads to; replacing the
            // link itself would cut it off from the photo.
            EXPECT_TRUE(fs::is_symlink(link));
            if (backup) {
                // Backups count upwards, so ".1" is the content from before the batch and ".2" the
                // one from between the saves. Both carry the photo's own name, also for the save
                // through the link.
                EXPECT_EQ(testing::ReadBytes(photo.string() + ".1"), before.bytes);
                EXPECT_EQ(testing::ReadBytes(photo.string() + ".2"), once);
            }
        }
    }
}

TEST_F(AnUndoJournal, keepsThePreviousFileUnderAHiddenNameBesideItAndLetsItGoAtTheNextBatchAndAtItsEnd) {
    const fs::path folder = dir / "photos";
    const std::vector<fs::path> photos = ThreePhotos(folder);
    std::set<ino_t> oldFiles;
    // Recorded before the batch, while these numbers still belong to the photos; after a save each
    // photo's path leads to a new file.
    for (const fs::path& p : photos) oldFiles.insert(InodeOf(p));
    {
        UndoJournal journal(cache);
        StampBatch(journal, photos, NoBackup());
        // No second copy: the journal holds the photos' old files themselves, beside
        // them, and only records of them in the cache.
        std::set<ino_t> kept;
        for (const std::string& name : HiddenNames(folder)) kept.insert(InodeOf(folder / name));
        // Sets are compared because the order of the hidden names says nothing. A journal that
        // copied the contents would show other inode numbers here.
        EXPECT_EQ(kept, oldFiles);
        for (const auto& e : fs::recursive_directory_iterator(cache)) {
            if (e.is_regular_file()) {
                EXPECT_TRUE(e.path().filename() == "links" || e.path().filename() == "entries") << e.path();
            }
        }

        // A new batch gives up the one before it at once, before any photo is saved: the records
        // and the hidden names are both gone by the next lines.
        journal.BeginBatch();
        EXPECT_TRUE(journal.Empty());
        EXPECT_EQ(Names(cache), std::set<std::string>{});
        EXPECT_EQ(HiddenNames(folder), std::set<std::string>{});
        const Bytes stamped = testing::ReadBytes(photos[0]);
        // After the batch was let go there is nothing to give back, and the photo has to keep its
        // stamped content.
        EXPECT_TRUE(journal.RestoreLastBatch().restored.empty());
        EXPECT_EQ(testing::ReadBytes(photos[0]), stamped);

        // Another batch is left open at the end of the scope, so that the checks after it see what
        // the journal's destructor removes.
        StampBatch(journal, photos, NoBackup(), StampDate{2009, 9, 9});
        EXPECT_EQ(HiddenNames(folder).size(), 3u);
    }
    EXPECT_EQ(Names(cache), std::set<std::string>{});
    EXPECT_EQ(HiddenNames(folder), std::set<std::string>{});
}

TEST_F(AnUndoJournal, removesWhatAKilledProcessKeptButNotWhatALiveJournalKeeps) {
    const fs::path folder = dir / "photos";
    const std::vector<fs::path> photos = ThreePhotos(folder);
    // A process killed in the middle of its batch cannot let go of what it kept.
    const int status = testing::InChild([&] {
        UndoJournal journal(cache);
        journal.BeginBatch();
        testing::StampOne(photos[0], kDropDay, NoBackup(), SaveContext{nullptr, &journal});
        ::raise(SIGKILL);
        return 0;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
    const std::set<std::string> abandoned = Names(cache);
    ASSERT_EQ(abandoned.size(), 3u);  // its folder, the record of its hidden name and of its photo
    const std::set<std::string> abandonedBeside = HiddenNames(folder);
    ASSERT_EQ(abandonedBeside.size(), 1u);

    const Snapshot before = Snapshot::Of(photos[1]);
    // Two journals share one cache folder, as two running programs would. Each must clear away
    // what the killed process left and pass over what the other one holds.
    UndoJournal first(cache), second(cache);
    first.BeginBatch();
    ASSERT_TRUE(testing::StampOne(photos[1], kDropDay, NoBackup(), SaveContext{nullptr, &first}).updated);
    second.BeginBatch();
    ASSERT_TRUE(testing::StampOne(photos[2], kDropDay, NoBackup(), SaveContext{nullptr, &second}).updated);
    // Both batches have begun by now, so each journal has had its chance to clear up. The names
    // recorded after the kill must be gone from the cache and from beside the photos.
    for (const std::string& name : abandoned) EXPECT_FALSE(fs::exists(cache / name)) << name;
    for (const std::string& name : abandonedBeside) EXPECT_FALSE(fs::exists(folder / name)) << name;
    EXPECT_EQ(Names(cache).size(), 6u);  // two folders, two records each
    EXPECT_EQ(HiddenNames(folder).size(), 2u);

    // The first journal can still undo its batch although the second began later, so the second's
    // clearing up left it alone.
    EXPECT_EQ(first.RestoreLastBatch().restored, std::vector{photos[1]});
    EXPECT_EQ(Snapshot::Of(photos[1]), before);
}

TEST_F(AnUndoJournal, takesOverTheBatchOfAProcessKilledBeforeItsEndAndGivesBackWhatItRewrote) {
    const fs::path folder = dir / "photos";
    const std::vector<fs::path> photos = ThreePhotos(folder);
    const std::vector<Snapshot> before = SnapshotsOf(photos);
    StampOptions backup;
    backup.backup = true;
    // The first photo is saved twice (kept beside it), the second with a backup; the
    // third is killed between its keep and its save. Run from another folder, with
    // relative names.
    const auto killedIn = [&](bool ended) {
        return testing::InChild([&] {
            // The child works with bare file names from inside the folder. The process that takes
            // over runs elsewhere, so the journal must have recorded paths that hold from any
            // folder.
            if (::chdir(folder.c_str()) != 0) return 1;
            UndoJournal journal(cache);
            journal.BeginBatch();
            testing::StampOne(photos[0].filename(), kDropDay, NoBackup(), SaveContext{nullptr, &journal});
            testing::StampOne(photos[1].filename(), kDropDay, backup, SaveContext{nullptr, &journal});
            // The second save of the first photo must not replace what was kept at the first: the
            // undo has to reach the content from before the batch.
            testing::StampOne(photos[0].filename(), StampDate{2008, 1, 2}, NoBackup(), SaveContext{nullptr, &journal});
            if (ended) {
                journal.EndBatch();
            } else {
                struct stat third {};
                ::stat(photos[2].c_str(), &third);
                // Called directly, without the save that would follow it. This leaves the state of
                // a kill between the two: a hidden name exists for a photo that was never
                // replaced.
                journal.KeepPrevious(photos[2].filename(), photos[2].filename(), third);
            }
            ::raise(SIGKILL);
            return 0;
        });
    };

    // A batch that ran to its end is not taken over, only removed.
    ASSERT_EQ(killedIn(true), 128 + SIGKILL);
    const Snapshot firstStamped = Snapshot::Of(photos[0]);
    {
        UndoJournal next(cache);
        // The closed batch offers nothing to take over, so the journal stays empty and its undo
        // cannot touch the photos stamped there.
        EXPECT_EQ(next.AdoptInterrupted(), 0);
        EXPECT_TRUE(next.Empty());
        next.BeginBatch();
        ASSERT_TRUE(testing::StampOne(photos[2], kDropDay, NoBackup(), SaveContext{nullptr, &next}).updated);
        // The one name belongs to the batch begun just above; those of the killed batch were
        // removed when it began.
        EXPECT_EQ(HiddenNames(folder).size(), 1u) << "the killed batch's names are gone";
        // Gives the third photo back, so that nothing of this batch remains for the second half of
        // the test.
        next.RestoreLastBatch();
    }
    // The photos of a batch that ran to its end keep their new dates, even though the process was
    // killed afterwards.
    EXPECT_EQ(Snapshot::Of(photos[0]), firstStamped);
    // Puts the folder back to its start for the second round: first the backup goes, then each
    // photo is copied anew and given its times and mode from the first snapshots.
    fs::remove(photos[1].string() + ".1");
    for (std::size_t i = 0; i < photos.size(); ++i) {
        fs::remove(photos[i]);
        fs::copy_file(testing::CorpusDir() / kCameras[i], photos[i]);
        const struct timespec times[2] = {before[i].accessed, before[i].modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, photos[i].c_str(), times, 0), 0);
        ASSERT_EQ(::chmod(photos[i].c_str(), before[i].mode), 0);
    }
    // The second round compares with the snapshots from the start, so its photos must equal them
    // before the child runs.
    ASSERT_EQ(SnapshotsOf(photos), before);

    ASSERT_EQ(killedIn(false), 128 + SIGKILL);
    // The second photo has no hidden name because its backup holds the old content, and the first
    // has only one although it was saved twice.
    ASSERT_EQ(HiddenNames(folder).size(), 2u);  // the first photo's and the third's
    // Not while the batch's journal might live: a journal holding its folder keeps it.
    UndoJournal live(cache);
    UndoJournal adopting(cache);
    // Two photos were really rewritten, the first and the second. The third was kept but never
    // saved, so it does not count.
    EXPECT_EQ(adopting.AdoptInterrupted(), 2);
    // The other journal finds nothing left to take, so the same batch cannot be undone by two
    // journals.
    EXPECT_EQ(live.AdoptInterrupted(), 0) << "taken over once";
    EXPECT_EQ(HiddenNames(folder).size(), 1u) << "the name kept for the save that never took place is gone";
    EXPECT_FALSE(adopting.Empty());

    const UndoJournal::Outcome outcome = adopting.RestoreLastBatch();
    // The photo saved twice appears once, and the full paths match although the child used
    // relative names.
    EXPECT_EQ(outcome.restored, (std::vector{photos[0], photos[1]}));
    EXPECT_TRUE(outcome.changed.empty() && outcome.failed.empty() && outcome.notKept.empty());
    EXPECT_EQ(SnapshotsOf(photos), before);
    EXPECT_EQ(HiddenNames(folder), std::set<std::string>{});
    EXPECT_EQ(Names(cache), std::set<std::string>{});
}

TEST_F(AnUndoJournal, thatTakesOverABatchRemovesNoFileItDidNotKeepItself) {
    // A record that names a file of the user's as the journal's own keep, for the
    // journal to remove once it lets the batch go.
    const fs::path folder = dir / "photos";
    // The photo itself was never stamped; only the record below claims that it was.
    const fs::path photo = ThreePhotos(folder)[0];
    const fs::path users = folder / "notes.txt";
    testing::WriteText(users, "mine");
    fs::create_directories(cache / "undo-forged");
    std::string record;
    for (const std::string& field : std::vector<std::string>{"P", "0", photo.string(), users.string(), "1", "0 0 33188 1 0 1 0", "", ""}) {
        // Each field ends with a null byte, the one byte that a path cannot contain, so any file
        // name can be recorded as it is. Empty fields are written the same way, as a lone null
        // byte.
        record += field;
        record.push_back('\0');
    }
    testing::WriteText(cache / "undo-forged" / "entries", record);
    {
        UndoJournal journal(cache);
        // The record is taken over as a batch of one photo. The undo then lists that photo as
        // changed and leaves it alone.
        EXPECT_EQ(journal.AdoptInterrupted(), 1);
        EXPECT_EQ(journal.RestoreLastBatch().changed, std::vector{photo});
    }
    // Checked after the journal is gone, because kept files may be removed at the undo or when the
    // journal ends. The named file must outlive both, while the record's own folder is cleared
    // away.
    EXPECT_TRUE(fs::exists(users));
    EXPECT_EQ(Names(cache), std::set<std::string>{});
}

TEST_F(AnUndoJournal, refersToTheBackupsAndNamesAPhotoWhoseBackupWasRemovedOrChanged) {
    const fs::path folder = dir / "photos";
    const std::vector<fs::path> photos = ThreePhotos(folder);
    const std::vector<Snapshot> before = SnapshotsOf(photos);
    UndoJournal journal(cache);
    StampBatch(journal, photos, StampOptions{});
    // No content in the cache, only the record of what was saved; nothing hidden beside
    // the photos: the backups hold it.
    for (const auto& e : fs::recursive_directory_iterator(cache)) {
        // Folders are passed over; the only file allowed is "entries". There is no "links" record
        // here, as no hidden name was made.
        if (e.is_regular_file()) {
            EXPECT_EQ(e.path().filename(), "entries");
        }
    }
    EXPECT_EQ(HiddenNames(folder), std::set<std::string>{});

    fs::remove(photos[1].string() + ".1");
    Bytes changed = testing::ReadBytes(photos[2].string() + ".1");
    // One flipped bit leaves the backup's size as it was, so the journal has to notice the change
    // by something other than the size.
    changed.back() ^= 1;
    testing::WriteBytes(photos[2].string() + ".1", changed);
    const Bytes stamped1 = testing::ReadBytes(photos[1]), stamped2 = testing::ReadBytes(photos[2]);

    const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
    EXPECT_EQ(outcome.restored, std::vector{photos[0]});
    // A backup that is missing or altered counts as content not kept, and the photo is not listed
    // as failed. The altered backup must not be written back either, since it no longer holds the
    // old photo.
    EXPECT_EQ(outcome.notKept, (std::vector{photos[1], photos[2]}));
    EXPECT_TRUE(outcome.changed.empty() && outcome.failed.empty());
    EXPECT_EQ(Snapshot::Of(photos[0]), before[0]);
    // Both photos stay as the batch stamped them.
    EXPECT_EQ(testing::ReadBytes(photos[1]), stamped1);
    EXPECT_EQ(testing::ReadBytes(photos[2]), stamped2);
    EXPECT_TRUE(fs::exists(photos[0].string() + ".1")) << "the backup is the user's: it stays";
}

TEST_F(AnUndoJournal, copiesIntoASmallCacheOnAnotherFileSystemOnlyWhatFitsItsMargin) {
    // Photos whose names leave no room for a hidden name beside them, and a cache on
    // another, small file system: the old contents are copied while they fit, leaving
    // a tenth of the cache free, and the rest cannot be kept.
    const testing::TmpfsMount tiny(dir / "cache", "size=256k,mode=0755");
    if (!tiny.Mounted()) GTEST_SKIP() << tiny.Why();
    const fs::path folder = dir / "photos";
    fs::create_directories(folder);
    std::vector<fs::path> photos;
    int n = 0;
    for (const char* camera : {"fujifilm-finepix40i.jpg", "sony-cybershot.jpg", "nikon-e950.jpg"}) {
        // Names of 240 bytes close the way of the hidden name beside the photo, which would need
        // no space in the cache, so the contents have to be copied.
        photos.push_back(folder / (std::string(236, static_cast<char>('a' + n++)) + ".jpg"));
        fs::copy_file(testing::CorpusDir() / camera, photos.back());
    }
    const std::vector<Snapshot> before = SnapshotsOf(photos);
    UndoJournal journal(cache);
    StampBatch(journal, photos, NoBackup());
    // Every photo was stamped, though one old content could not be kept. The journal says so
    // before any undo is tried.
    EXPECT_TRUE(journal.Incomplete());
    EXPECT_EQ(HiddenNames(folder), std::set<std::string>{});

    const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
    // The first two contents fit and the third no longer does. Being kept or not is decided for
    // each photo, so one that does not fit costs the others nothing.
    EXPECT_EQ(outcome.restored, (std::vector{photos[0], photos[1]}));
    EXPECT_EQ(outcome.notKept, std::vector{photos[2]});
    EXPECT_EQ(Snapshot::Of(photos[0]), before[0]);
    EXPECT_EQ(Snapshot::Of(photos[1]), before[1]);
    EXPECT_NE(testing::ReadBytes(photos[2]), before[2].bytes) << "left as the batch made it";
    // The undo also clears the copies from the cache, those it has given back and whatever it held
    // for the third photo.
    EXPECT_EQ(Names(cache), std::set<std::string>{});
}

TEST_F(AnUndoJournal, thatCannotKeepThePreviousContentLetsTheSaveGoOnAndNamesThePhotoAtTheUndo) {
    // Names too long for a hidden name beside them, and a cache that takes nothing.
    struct Case {
        const char* name;
        bool readOnlyMount;  // else a file stands where the cache's folder should be
    };
    for (const Case c : {Case{"a file in the cache's place", false}, Case{"a read-only cache", true}}) {
        for (const bool backup : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (backup ? ", backup on" : ", backup off"));
            testing::TempDir folder;
            std::optional<testing::TmpfsMount> readOnly;
            if (c.readOnlyMount) {
                readOnly.emplace(folder / "cache", "size=64k", true);
                if (!readOnly->Mounted()) {
                    std::cout << "[ SKIPPED  ] " << readOnly->Why() << "\n";
                    continue;
                }
            } else {
                testing::WriteText(folder / "cache", "a file");
            }
            // Long names rule out the hidden name and the cache takes nothing, so a backup is the
            // one place left that can hold the old content.
            const std::vector<fs::path> photos = ThreePhotos(folder / "photos", /*longNames=*/true);
            const std::vector<Snapshot> before = SnapshotsOf(photos);
            StampOptions options;
            options.backup = backup;
            // With a plain file at "cache", no folder can be created below it; on the read-only
            // mount, creating one is refused.
            UndoJournal journal(folder / "cache" / "veltrin");
            StampBatch(journal, photos, options);  // every photo dated
            // A backup is enough for the undo even when the journal can write no record at all, so
            // the batch is incomplete only without one.
            EXPECT_EQ(journal.Incomplete(), !backup);
            // The batch is remembered although nothing could be kept, because the undo still has
            // to name the photos that it cannot give back.
            EXPECT_FALSE(journal.Empty());
            EXPECT_EQ(HiddenNames(folder / "photos"), std::set<std::string>{});

            const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
            EXPECT_TRUE(outcome.changed.empty() && outcome.failed.empty());
            if (backup) {
                EXPECT_EQ(outcome.restored, photos);
                EXPECT_EQ(SnapshotsOf(photos), before);
            } else {
                EXPECT_EQ(outcome.notKept, photos);
                // Without the old content the undo leaves the new dates in place.
                for (std::size_t i = 0; i < photos.size(); ++i) EXPECT_NE(ReadUntouched(photos[i]), before[i].bytes);
            }
        }
    }
}

TEST_F(AnUndoJournal, keepsThePreviousFileUnderAHiddenNameBesideItWhenTheCacheCannotBeWritten) {
    // Backups off: the hidden name beside each photo is all the undo has, record or not.
    struct Case {
        const char* name;
        bool asOther;  // run as another user, for whom the cache's folder is read-only
        // Makes the unwritable place and returns false if this system does not allow it, in which
        // case the row is skipped.
        std::function<bool(const fs::path& unwritable, std::optional<testing::TmpfsMount>&)> make;
    };
    const Case cases[] = {
        {"a file in the cache's place", false,
         [](const fs::path& unwritable, auto&) {
             fs::create_directories(unwritable.parent_path());
             testing::WriteText(unwritable, "a file");
             return true;
         }},
        {"a read-only mount", false,
         [](const fs::path& unwritable, auto& mount) {
             // The mount is placed in the caller's variable, so it lasts beyond this function and
             // for the whole round.
             mount.emplace(unwritable, "size=64k", true);
             return mount->Mounted();
         }},
        {"a read-only folder", true,
         [](const fs::path& unwritable, auto&) {
             fs::create_directories(unwritable);
             // The owner may do everything, the rest may only read and enter, as with mode 0755. A
             // user other than the owner can therefore look into the folder but create nothing
             // there.
             fs::permissions(unwritable, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asOther && !testing::CanActAsAnotherUser()) {
            std::cout << "[ SKIPPED  ] needs root to act as another user\n";
            continue;
        }
        testing::TempDir folder;
        const fs::path unwritable = folder / "unwritable";
        std::optional<testing::TmpfsMount> mount;
        if (!c.make(unwritable, mount)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << (mount ? mount->Why() : "") << "\n";
            continue;
        }
        const fs::path photos = folder / "photos";
        const std::vector<fs::path> three = ThreePhotos(photos);
        if (c.asOther) {
            testing::OpenToEveryone(photos);
            // Reaching the photos takes search permission on each folder above them, and this adds
            // it for other users without letting them list or write the folder.
            fs::permissions(folder.path(), fs::perms::others_exec, fs::perm_options::add);
            for (const fs::path& p : three) {
                // Only a file's owner or a privileged process may set its mode and give it chosen
                // times, and giving a photo back needs both. The other user therefore has to own
                // the photos.
                ASSERT_EQ(::chown(p.c_str(), testing::kOtherUser, testing::kOtherGroup), 0);
            }
        }
        std::set<ino_t> oldFiles;
        for (const fs::path& p : three) oldFiles.insert(InodeOf(p));
        const std::vector<Snapshot> before = SnapshotsOf(three);

        // What the journal held while the batch could be undone, and what the undo said.
        const fs::path told = photos / "told";
        const int status = testing::RunAs(c.asOther, [&] {
            // If the other user could write to the folder after all, the case would pass without
            // testing anything, so the child reports it with a status of its own.
            if (c.asOther && ::access(unwritable.c_str(), W_OK) == 0) return 1;  // must really be read-only
            UndoJournal journal(unwritable / "veltrin");
            StampBatch(journal, three, NoBackup());
            std::string text = journal.Incomplete() ? "incomplete\n" : "complete\n";
            std::set<ino_t> kept;
            for (const std::string& name : HiddenNames(photos)) kept.insert(InodeOf(photos / name));
            // The same inode numbers mean that the old files themselves were kept beside the
            // photos, although no record of them could be written.
            text += kept == oldFiles ? "the old files kept\n" : "other files kept\n";
            const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
            text += std::to_string(outcome.restored.size()) + " restored\n";
            // Written to the photos' folder, the one place here that the other user can write to.
            testing::WriteText(told, text);
            return 0;
        });
        ASSERT_EQ(status, 0);
        // "complete" is expected although the cache took nothing: the hidden names alone are
        // enough to undo the batch while the journal lives.
        EXPECT_EQ(testing::ReadText(told), "complete\nthe old files kept\n3 restored\n");
        fs::remove(told);
        EXPECT_EQ(SnapshotsOf(three), before);
        EXPECT_EQ(HiddenNames(photos), std::set<std::string>{});
    }
}

TEST_F(AnUndoJournal, withoutACacheLeavesAKilledBatchsHiddenNamesWhichNoLaterBatchRemoves) {
    // No record of them: a kill leaves each one beside its photo, holding the photo's
    // previous content; neither the next batch's clearing of leftovers nor the next
    // start's takeover may take them for temporary files or another journal's.
    testing::TempDir folder;
    const fs::path unwritable = folder / "unwritable";
    testing::WriteText(unwritable, "a file");
    const fs::path photos = folder / "photos";
    const std::vector<fs::path> three = ThreePhotos(photos);
    const std::vector<Bytes> old = {ReadUntouched(three[0]), ReadUntouched(three[1])};
    const int status = testing::InChild([&] {
        UndoJournal journal(unwritable / "veltrin");
        // Two of the three photos are stamped and then the process dies, so exactly two hidden
        // names should stay behind.
        StampBatch(journal, {three[0], three[1]}, NoBackup());
        ::raise(SIGKILL);
        return 0;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
    const std::set<std::string> left = HiddenNames(photos);
    ASSERT_EQ(left.size(), 2u);
    // Reads the files by the names found after the kill, so it checks both that those names still
    // exist and what is in them. The contents form a set because the order of the names does not
    // matter.
    const auto keptContents = [&] {
        std::set<Bytes> contents;
        for (const std::string& name : left) contents.insert(testing::ReadBytes(photos / name));
        return contents;
    };
    EXPECT_EQ(keptContents(), (std::set<Bytes>{old[0], old[1]}));

    UndoJournal next(unwritable / "veltrin");
    // Without a record there is nothing to take over, even though the hidden names lie beside the
    // photos.
    EXPECT_EQ(next.AdoptInterrupted(), 0);
    // The next journal stamps all three photos under another date, which gives it hidden names of
    // its own in the same folder. After its undo exactly the names from the killed batch must
    // remain.
    StampBatch(next, three, NoBackup(), StampDate{2011, 1, 1});
    next.RestoreLastBatch();
    EXPECT_EQ(HiddenNames(photos), left);
    EXPECT_EQ(keptContents(), (std::set<Bytes>{old[0], old[1]}));
}

TEST_F(AnUndoJournal, keepsNothingOfASaveThatFailedAtItsBackup) {
    const fs::path photo = ThreePhotos(dir / "photos")[0];
    const Snapshot before = Snapshot::Of(photo);
    UndoJournal journal(cache);
    journal.BeginBatch();
    SaveHooks stopAtBackup;
    // An error number returned from the hook makes the save fail at that step, as if the system
    // had reported it. Every other step goes on with 0.
    stopAtBackup.reached = [](SaveStep step) { return step == SaveStep::BackupMade ? EIO : 0; };
    EXPECT_FALSE(testing::StampOne(photo, kDropDay, StampOptions{}, SaveContext{nullptr, &journal, &stopAtBackup}).updated);
    EXPECT_EQ(Snapshot::Of(photo).ButAccessTime(), before.ButAccessTime());
    // What the journal kept for the failed save must be dropped, or the undo would list a photo
    // that the batch never changed.
    EXPECT_TRUE(journal.Empty());
    // Exactly the three photos: the backup that had just been made is gone again, and neither a
    // temporary file nor a hidden name is left.
    EXPECT_EQ(Names(dir / "photos"), (std::set<std::string>{kCameras[0], kCameras[1], kCameras[2]}));

    // The batch goes on with the next photo, and the undo gives back only that one.
    ASSERT_TRUE(testing::StampOne(photo, kDropDay, StampOptions{}, SaveContext{nullptr, &journal}).updated);
    EXPECT_EQ(journal.RestoreLastBatch().restored, std::vector{photo});
    // The access time is left out because the failed attempt may have moved it before the second
    // save took note of it.
    EXPECT_EQ(Snapshot::Of(photo).ButAccessTime(), before.ButAccessTime());
}

TEST_F(AnUndoJournal, listsAPhotoWhosePreviousContentWasLostAsFailedAndLeavesItAsTheBatchMadeIt) {
    const fs::path folder = dir / "photos";
    const std::vector<fs::path> photos = ThreePhotos(folder);
    UndoJournal journal(cache);
    StampBatch(journal, photos, NoBackup());
    const Bytes stamped = testing::ReadBytes(photos[0]);
    for (const std::string& name : HiddenNames(folder)) {
        // A hidden name starts with a dot and the full name of its photo, which picks out the one
        // kept for the first photo.
        if (name.starts_with("." + photos[0].filename().string())) fs::remove(folder / name);
    }
    const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
    // The journal did keep this content, but it was gone by the time of the undo. That counts as
    // failed, unlike a content that was never kept.
    EXPECT_EQ(outcome.failed, std::vector{photos[0]});
    // One lost file does not end the undo: the two photos after it are still given back.
    EXPECT_EQ(outcome.restored, (std::vector{photos[1], photos[2]}));
    EXPECT_EQ(testing::ReadBytes(photos[0]), stamped);
}

TEST(TheDefaultUndoFolder, isTheCacheFolderOfTheUser) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* expected;
    };
    // Only an absolute XDG_CACHE_HOME is used. A relative, empty or unset one falls back to
    // ".cache" under HOME, and "veltrin" is added in each case.
    const Case cases[] = {
        {"/var/cache/someone", "/var/cache/someone/veltrin"},
        {"relative/cache", "/home/someone/.cache/veltrin"},
        {"", "/home/someone/.cache/veltrin"},
        {nullptr, "/home/someone/.cache/veltrin"},
    };
    const testing::EnvVarGuard xdg("XDG_CACHE_HOME"), home("HOME");
    // A fixed HOME makes the fallback paths the same for whoever runs the test.
    home.Set("/home/someone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "unset");
        // Unset and empty are separate rows because the environment tells them apart, though both
        // must lead to the same folder.
        c.xdg ? xdg.Set(c.xdg) : xdg.Unset();
        EXPECT_EQ(DefaultUndoFolder(), fs::path(c.expected));
    }
}

}  // namespace
}  // namespace veltrin
