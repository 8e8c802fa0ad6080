// Stamping a batch with photos written ahead of the disk: each photo old or new after
// a kill at any step, after a full disk and under a file-size limit, and no temporary
// file left once the next batch has passed.
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "formats/jpeg/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "filesafety/stamp_pipeline.h"
#include "support/as_user.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

constexpr StampDate kDay{2007, 10, 23};

// A photo with `pictureBytes` of picture data, each photo told apart by its date.
Bytes Photo(int n, std::size_t pictureBytes = 0) {
    // Only the last digit of n goes into the date: n = 3 gives "2005:06:03 08:09:10", and n = 13
    // would give the same.
    Bytes bytes = testing::Jpeg({testing::ExifSegment(
        testing::TypicalTiff(false, "2005:06:0" + std::to_string(n % 10) + " 08:09:10"))});
    // The filler is not 0xFF, the byte that begins a JPEG marker, so a run of any length adds no
    // marker to the scan.
    bytes.insert(bytes.end() - 2, pictureBytes, 0x11);  // inside the scan, before its end marker
    return bytes;
}

// The expected result is worked out in memory, without the pipeline or the disk. The options must
// be the ones the pipeline gets, or the two contents would differ for that reason alone.
Bytes Stamped(const Bytes& old, const StampOptions& options) {
    JpegExifFile f(old, options);
    f.UpdateDates(kDay);
    return f.Bytes();
}

// Backups are on in a default StampOptions. Turned off, a batch leaves no second copy of each
// photo in the folder.
StampOptions NoBackup() {
    StampOptions options;
    options.backup = false;
    return options;
}

// The hidden temporary files in a folder.
std::set<std::string> Temps(const fs::path& folder) {
    // Looks at the folder itself, not below it, and takes every name with a leading dot. That
    // works because the tests give their own files names without one.
    std::set<std::string> temps;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".")) temps.insert(name);
    }
    return temps;
}

// The three vectors run in step: photos[i] held old[i] before the batch and should hold stamped[i]
// after it. The folder is the first member because the constructor writes the photos into it.
struct Batch {
    testing::TempDir dir;
    std::vector<fs::path> photos;
    std::vector<Bytes> old, stamped;

    Batch(int count, const StampOptions& options, std::size_t pictureBytes = 0) {
        for (int i = 0; i < count; ++i) {
            photos.push_back(dir / ("p" + std::to_string(i) + ".jpg"));
            // Each photo is 1000 bytes longer than the one before, on top of its own date: with
            // pictureBytes 0, photo 0 gets no filler and photo 4 gets 4000 bytes. Contents swapped
            // between photos would show.
            old.push_back(Photo(i, pictureBytes + static_cast<std::size_t>(i) * 1000));
            stamped.push_back(Stamped(old.back(), options));
            testing::WriteBytes(photos.back(), old.back());
        }
    }

    // Stamps every photo through one pipeline; the results in the order told.
    std::vector<StampResult> Run(const StampOptions& options, PipelineWindow window, const SaveHooks* hooks = nullptr) {
        // Declared before the pipeline, since the callbacks hold a reference to it and may run
        // long after the Stamp() call they were given to.
        std::vector<StampResult> told;
        StampPipeline pipeline(SaveContext{nullptr, nullptr, hooks}, window);
        for (const fs::path& photo : photos) {
            pipeline.Stamp(photo, kDay, options, [&](const StampResult& r) { told.push_back(r); });
        }
        // Completes the photos still in flight. Without it the results of the last window would be
        // missing from the returned list.
        pipeline.Finish();
        return told;
    }
};

TEST(AStampPipeline, writesPhotosAheadOfTheirRenamesAndTellsEachInOrder) {
    const StampOptions options = NoBackup();
    Batch batch(5, options);
    // Overwrites the third photo with plain text, so that a refusal falls in the middle of the
    // window. batch.old[2] and batch.stamped[2] no longer apply to it.
    testing::WriteText(batch.photos[2], "no photo");
    // The steps as they come: how many temporary files exist when the first rename comes.
    int written = 0, writtenAtFirstRename = -1;
    SaveHooks hooks;
    hooks.reached = [&](SaveStep step) {
        // The count is frozen at the first Replaced step; -1 means that no rename has come yet, so
        // later renames don't overwrite it. Four of the five files can be dated, so a pipeline
        // that ignored its window of 3 could reach 4 here.
        if (step == SaveStep::TempWritten) ++written;
        if (step == SaveStep::Replaced && writtenAtFirstRename < 0) writtenAtFirstRename = written;
        // Zero lets the save go on; an error number would make it fail at this step.
        return 0;
    };
    const std::vector<StampResult> told = batch.Run(options, PipelineWindow{3}, &hooks);

    EXPECT_EQ(writtenAtFirstRename, 3) << "the window's photos are written before the first is renamed";
    ASSERT_EQ(told.size(), 5u);
    for (std::size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(told[i].updated, i != 2);
        if (i == 2) {
            EXPECT_EQ(testing::ReadText(batch.photos[i]), "no photo");
        } else {
            EXPECT_EQ(testing::ReadBytes(batch.photos[i]), batch.stamped[i]);
        }
    }
    EXPECT_EQ(told[2].failure->code, SaveError::NotAPhoto);
    EXPECT_EQ(Temps(batch.dir.path()), std::set<std::string>{});
}

TEST(AStampPipeline, completesAPhotoInFlightBeforeItMeetsItAgainUnderAnyName) {
    // The second visit waits for the lock that the first one holds while in flight.
    const StampOptions options = NoBackup();
    Batch batch(1, options);
    const fs::path link = batch.dir / "link.jpg";
    fs::create_symlink(batch.photos[0], link);
    SaveContext context;
    // A short limit: should the pipeline wait for a lock that it holds itself, the visit fails
    // after 200 ms and the test reports it.
    context.lockWait.limit = std::chrono::milliseconds(200);
    StampPipeline pipeline(context);
    std::vector<StampResult> told;
    // The same file three times: by its name, through the link and by its name again. Comparing
    // paths alone would miss the second visit.
    for (const fs::path& p : {batch.photos[0], link, batch.photos[0]}) {
        pipeline.Stamp(p, kDay, options, [&](const StampResult& r) { told.push_back(r); });
    }
    pipeline.Finish();
    ASSERT_EQ(told.size(), 3u);
    // The text after the check is evaluated only when the check fails, so failure is not touched
    // on an updated result.
    for (const StampResult& r : told) EXPECT_TRUE(r.updated) << r.failure->Text();
    // Stamping the same day again changes nothing more, so three visits must give the bytes of a
    // single stamping.
    EXPECT_EQ(testing::ReadBytes(batch.photos[0]), batch.stamped[0]);
}

TEST(AStampPipeline, refusesAReadOnlyPhotoAmongOthersAndLeavesItAsItWas) {
    // The middle photo may not be changed: read-only to its owner, or, run as another
    // user, writable by its owner alone. Its neighbours are dated.
    for (const bool asOther : {false, true}) {
        SCOPED_TRACE(asOther ? "as another user" : "as its owner");
        if (asOther && !testing::CanActAsAnotherUser()) {
            std::cout << "[ SKIPPED  ] needs root to act as another user\n";
            continue;
        }
        const StampOptions options = NoBackup();
        Batch batch(3, options);
        // Another user must be able to create and rename files in this folder. Then only the
        // permission bits of the middle photo can be the cause of a refusal.
        testing::OpenToEveryone(batch.dir.path());
        for (const fs::path& photo : batch.photos) ASSERT_EQ(::chmod(photo.c_str(), 0666), 0);
        // 0444 denies writing to the owner too, while 0644 leaves it to the owner and denies it to
        // the other user. The neighbours keep 0666 and stay writable in both rounds.
        ASSERT_EQ(::chmod(batch.photos[1].c_str(), asOther ? 0644 : 0444), 0);
        // Has to come before the snapshot, which would otherwise hold the earlier access time and
        // differ from the later one.
        testing::AgeAccessTime(batch.photos[1]);
        const testing::Untouched before = testing::Untouched::Of(batch.photos[1]);

        // Variables set under another user's process don't come back to this one, so the outcomes
        // travel through a file in the folder that is open to everyone.
        const fs::path outcomes = batch.dir / "outcomes";
        const int status = testing::RunAs(asOther, [&] {
            std::string told;
            StampPipeline pipeline(SaveContext{}, PipelineWindow{3});
            for (const fs::path& p : batch.photos) {
                pipeline.Stamp(p, kDay, options, [&](const StampResult& r) {
                    told += r.updated ? "updated" : SaveErrorText(r.failure->code);
                    told += ' ';
                });
            }
            pipeline.Finish();
            testing::WriteText(outcomes, told);
            return 0;
        });
        ASSERT_EQ(status, 0);
        // One string checks both the outcomes and their order: the refusal must come second,
        // between its neighbours.
        EXPECT_EQ(testing::ReadText(outcomes), std::string("updated ") + SaveErrorText(SaveError::ReadOnly) + " updated ");
        EXPECT_EQ(testing::Untouched::Of(batch.photos[1]), before) << "the bytes or a time moved";
        EXPECT_EQ(testing::ReadBytes(batch.photos[0]), batch.stamped[0]);
        EXPECT_EQ(testing::ReadBytes(batch.photos[2]), batch.stamped[2]);
        EXPECT_EQ(Temps(batch.dir.path()), std::set<std::string>{});
    }
}

TEST(AStampPipeline, leavesEachPhotoOldAndNoTemporaryFileWhenAbandoned) {
    const StampOptions options = NoBackup();
    Batch batch(3, options);
    int told = 0;
    {
        // A window of 8 is wider than the batch of 3, so no photo is completed while the others
        // are added and all three are still in flight at Abandon().
        StampPipeline pipeline(SaveContext{}, PipelineWindow{8});
        for (const fs::path& p : batch.photos) pipeline.Stamp(p, kDay, options, [&](const StampResult&) { ++told; });
        EXPECT_EQ(Temps(batch.dir.path()).size(), 3u);
        pipeline.Abandon();
    }
    // Checked after the pipeline's scope has ended, so a callback from its destructor would be
    // counted too.
    EXPECT_EQ(told, 0);
    for (std::size_t i = 0; i < batch.photos.size(); ++i) EXPECT_EQ(testing::ReadBytes(batch.photos[i]), batch.old[i]);
    EXPECT_EQ(Temps(batch.dir.path()), std::set<std::string>{});
}

TEST(AStampPipeline, leavesEveryPhotoOldOrNewWhenKilledAtAnyStepAndTheNextBatchClearsUp) {
    const StampOptions options = NoBackup();
    const PipelineWindow window{3};
    // The number of steps a whole batch reaches, to be killed at each in turn.
    int steps = 0;
    {
        Batch counted(5, options);
        SaveHooks hooks;
        // The comma expression counts the step and then returns 0, which lets the save go on.
        hooks.reached = [&](SaveStep) { return ++steps, 0; };
        counted.Run(options, window, &hooks);
    }
    // Guards the loop below: with few or no steps reported, it would pass while testing next to
    // nothing. More than 20 steps for 5 photos is more than four each.
    ASSERT_GT(steps, 20);
    std::size_t mostTempsLeft = 0;
    for (int killedAt = 1; killedAt <= steps; ++killedAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killedAt));
        // A new batch for each kill, built like the counted one, so that step number killedAt
        // falls at the same place as in the count.
        Batch batch(5, options);
        const int status = testing::InChild([&] {
            int reached = 0;
            SaveHooks hooks;
            hooks.reached = [&](SaveStep) {
                // SIGKILL cannot be caught, so no destructor of the child runs and its temporary
                // files stay behind, as after a real kill.
                if (++reached == killedAt) ::raise(SIGKILL);
                return 0;
            };
            batch.Run(options, window, &hooks);
            return 0;
        });
        // 128 + 9 = 137 stands for a death by SIGKILL. A child that ran to its end would return 0,
        // so this also proves that the step was reached.
        ASSERT_EQ(status, 128 + SIGKILL);
        for (std::size_t i = 0; i < batch.photos.size(); ++i) {
            const Bytes now = testing::ReadBytes(batch.photos[i]);
            // A photo must hold one whole content or the other; a truncated or mixed one equals
            // neither.
            EXPECT_TRUE(now == batch.old[i] || now == batch.stamped[i]) << batch.photos[i];
        }
        mostTempsLeft = std::max(mostTempsLeft, Temps(batch.dir.path()).size());

        // Runs in the test's own process on the folder the kill left. Some photos may be dated
        // already, and stamping the same day again must give the same bytes.
        const std::vector<StampResult> again = batch.Run(options, window);
        for (std::size_t i = 0; i < batch.photos.size(); ++i) {
            EXPECT_TRUE(again[i].updated) << again[i].failure->Text();
            EXPECT_EQ(testing::ReadBytes(batch.photos[i]), batch.stamped[i]) << batch.photos[i];
        }
        EXPECT_EQ(Temps(batch.dir.path()), std::set<std::string>{});
    }
    // The greatest number over all kills. It equals the window of 3, so more temporary files than
    // that were never left by any kill.
    EXPECT_EQ(mostTempsLeft, 3u) << "a kill in the middle finds the whole window written";
}

TEST(AStampPipeline, finishesThePhotosItCouldWriteWhenTheDiskFillsOrTheFileSizeLimitIsReached) {
    // Ten photos of 40 to 49 kB. On a file system of 600 kB the temporary files of the
    // window cannot all be written; under a limit of 45 kB the larger photos cannot.
    const StampOptions options = NoBackup();
    for (const bool fullDisk : {true, false}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "file-size limit");
        std::optional<testing::TmpfsMount> small;
        fs::path folder;
        testing::TempDir plain;
        if (fullDisk) {
            small.emplace(plain / "small", "size=600k");
            if (!small->Mounted()) GTEST_SKIP() << small->Why();
            folder = small->Path();
        } else {
            folder = plain.path();
        }
        std::vector<fs::path> photos;
        std::vector<Bytes> old, stamped;
        for (int i = 0; i < 10; ++i) {
            photos.push_back(folder / ("p" + std::to_string(i) + ".jpg"));
            // The ten photos hold more than 445,000 of the 614,400 bytes of the small file system.
            // What remains has room for at most four temporary files of 40,000 bytes or more.
            old.push_back(Photo(i, 40000 + static_cast<std::size_t>(i) * 1000));
            stamped.push_back(Stamped(old.back(), options));
            testing::WriteBytes(photos.back(), old.back());
        }
        // The outcome of each photo, written by the child: '1' updated, '0' failed.
        const fs::path outcomes = plain / "outcomes";
        // The file-size limit applies to a whole process, so it is set in a child and ends with
        // it; the test itself can still write files of any size.
        const int status = testing::InChild([&] {
            if (!fullDisk) {
                // The default action of this signal ends the process. A child that still returns 0
                // shows that the pipeline got EFBIG from its write and went on.
                std::signal(SIGXFSZ, SIG_DFL);
                // The picture data of p5.jpg alone is 45,000 bytes, so with its headers that photo
                // and the larger ones after it exceed the limit.
                const struct rlimit limit = {45000, 45000};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
            }
            std::string told;
            StampPipeline pipeline(SaveContext{});
            for (const fs::path& p : photos) {
                pipeline.Stamp(p, kDay, options, [&](const StampResult& r) {
                    told += r.updated ? '1' : '0';
                    // A failure for another reason adds a second character, "0?" in place of "0".
                    // The string is then longer than ten and the size check below fails, printing
                    // it.
                    if (!r.updated && r.failure->systemError != (fullDisk ? ENOSPC : EFBIG)) told += '?';
                });
            }
            pipeline.Finish();
            testing::WriteText(outcomes, told);
            return 0;
        });
        ASSERT_EQ(status, 0);
        const std::string told = testing::ReadText(outcomes);
        ASSERT_EQ(told.size(), photos.size()) << told;
        // Both outcomes must occur. Without a '0' the limit was never met, and without a '1' the
        // batch gave up as a whole.
        EXPECT_NE(told.find('1'), std::string::npos) << told;
        EXPECT_NE(told.find('0'), std::string::npos) << told;
        for (std::size_t i = 0; i < photos.size(); ++i) {
            EXPECT_EQ(testing::ReadBytes(photos[i]), told[i] == '1' ? stamped[i] : old[i]) << photos[i];
        }
        EXPECT_EQ(Temps(folder), std::set<std::string>{});
    }
}

}  // namespace
}  // namespace veltrin
