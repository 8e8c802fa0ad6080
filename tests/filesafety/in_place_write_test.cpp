// A photo with other names (hard links): written in its own file so that it stays one
// photo, its old content kept on the disk first, its undo, and the guard that puts a
// write cut short by a kill right at the next start or the next save.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/jpeg/jpeg_exif_file.h"
#include "exif/jpeg_fixture.h"
#include "filesafety/in_place_write.h"
#include "support/stamp_one.h"
#include "filesafety/stamp_pipeline.h"
#include "filesafety/undo_journal.h"
#include "support/as_user.h"
#include "support/exiftool.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

constexpr StampDate kDay{2007, 10, 23};
constexpr StampDate kLaterDay{2011, 4, 5};

// A photo whose new head has the old one's length (its dates are rewritten where they
// stand), or one that gets an Exif segment and grows, so that the rest of the file
// moves; each with picture data behind the head.
Bytes Stamped(const Bytes& old, const StampOptions& options, const StampDate& date = kDay) {
    JpegExifFile f(old, options);
    f.UpdateDates(date);
    return f.Bytes();
}

// A photo whose new head has the old one's length (stamped once already, its dates are
// rewritten where they stand), or one that gets an Exif segment and grows, so that the
// rest of the file moves; each with picture data behind the head.
Bytes Photo(bool grows) {
    Bytes bytes = grows ? testing::Jpeg({testing::JfifSegment()})
                        : Stamped(testing::Jpeg({testing::ExifSegment(testing::TypicalTiff(false))}), StampOptions{},
                                  StampDate{2001, 2, 3});
    Bytes picture(300000);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 % 251);
    bytes.insert(bytes.end() - 2, picture.begin(), picture.end());
    return bytes;
}

StampOptions WithBackup(bool backup) {
    StampOptions options;
    options.backup = backup;
    return options;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

struct stat StatOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st;
}

// One photo under two names: `a` beside the photos, `b` in a folder of its own.
struct Linked {
    testing::TempDir dir;
    fs::path a = dir / "a.jpg";
    fs::path b = dir / "other" / "b.jpg";
    Bytes old;

    explicit Linked(bool grows) : old(Photo(grows)) {
        testing::WriteBytes(a, old);
        fs::create_directory(dir / "other");
        fs::create_hard_link(a, b);
        const struct timespec times[2] = {{1100000000, 111111111}, {1000000000, 123456789}};
        ::utimensat(AT_FDCWD, a.c_str(), times, 0);
    }
    // Both names lead to one file, which holds these bytes.
    void ExpectOnePhotoWith(const Bytes& bytes) const {
        EXPECT_EQ(StatOf(a).st_ino, StatOf(b).st_ino) << "the photo became two files";
        EXPECT_EQ(StatOf(a).st_nlink, 2u);
        EXPECT_EQ(testing::ReadBytes(a), bytes);
        EXPECT_EQ(testing::ReadBytes(b), bytes);
    }
    // The guards left beside the photo.
    std::set<std::string> Guards() const {
        std::set<std::string> guards;
        for (const std::string& name : Names(dir.path())) {
            if (IsGuardName(name)) guards.insert(name);
        }
        return guards;
    }
};

std::string Describe(bool backup, bool grows) {
    return std::string(backup ? "backup on" : "backup off") +
           (grows ? ", the head grows" : ", the head keeps its length");
}

TEST(APhotoWithOtherNames, staysOneFileThatEveryNameReadsWithTheNewContent) {
    for (const bool backup : {true, false}) {
        for (const bool grows : {false, true}) {
            SCOPED_TRACE(Describe(backup, grows));
            Linked photo(grows);
            ASSERT_EQ(::chmod(photo.a.c_str(), 0640), 0);
            const struct stat before = StatOf(photo.a);
            const StampResult result = testing::StampOne(photo.a, kDay, WithBackup(backup));
            ASSERT_TRUE(result.updated) << result.failure->Text();

            const Bytes stamped = Stamped(photo.old, WithBackup(backup));
            ASSERT_EQ(stamped.size() != photo.old.size(), grows);
            photo.ExpectOnePhotoWith(stamped);
            const struct stat after = StatOf(photo.a);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            // The file time is the new date, as for any save.
            struct tm local {};
            localtime_r(&after.st_mtime, &local);
            EXPECT_EQ((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday, 20071023);
            // Read back by another program, through the other name.
            EXPECT_EQ(testing::ExifToolTag(photo.b, "DateTimeOriginal").substr(0, 10), "2007:10:23");

            std::set<std::string> expected = {"a.jpg", "other"};
            if (backup) {
                expected.insert("a.jpg.1");
                EXPECT_EQ(testing::ReadBytes(photo.dir / "a.jpg.1"), photo.old);
                EXPECT_NE(StatOf(photo.dir / "a.jpg.1").st_ino, after.st_ino) << "the backup must be a copy";
                EXPECT_EQ(StatOf(photo.dir / "a.jpg.1").st_mtim.tv_sec, before.st_mtim.tv_sec);
            }
            EXPECT_EQ(Names(photo.dir.path()), expected);
            EXPECT_EQ(Names(photo.dir / "other"), std::set<std::string>{"b.jpg"});
        }
    }
}

TEST(APhotoWithOtherNames, isGivenItsOldContentBackByTheUndoUnderEveryName) {
    // Stamped under both names in one batch, which saves it twice: the undo gives back
    // what it held before the batch.
    for (const bool backup : {true, false}) {
        for (const bool grows : {false, true}) {
            SCOPED_TRACE(Describe(backup, grows));
            Linked photo(grows);
            const struct stat before = StatOf(photo.a);
            testing::TempDir cache;
            UndoJournal journal(cache / "veltrin");
            journal.BeginBatch();
            StampPipeline pipeline(SaveContext{nullptr, &journal}, PipelineWindow{4});
            for (const fs::path& name : {photo.a, photo.b}) {
                pipeline.Stamp(name, kDay, WithBackup(backup), [](const StampResult& r) {
                    EXPECT_TRUE(r.updated) << r.failure->Text();
                });
            }
            pipeline.Finish();
            journal.EndBatch();
            EXPECT_FALSE(journal.Incomplete());
            photo.ExpectOnePhotoWith(Stamped(photo.old, WithBackup(backup)));

            const UndoJournal::Outcome outcome = journal.RestoreLastBatch();
            EXPECT_EQ(outcome.restored, std::vector{photo.a});
            EXPECT_TRUE(outcome.changed.empty() && outcome.failed.empty() && outcome.notKept.empty());
            photo.ExpectOnePhotoWith(photo.old);
            const struct stat after = StatOf(photo.a);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            // Nothing hidden stays: no guard, no keep of the journal's. Each save made
            // its backup beside the name it came by.
            using NameSet = std::set<std::string>;
            const NameSet here = backup ? NameSet{"a.jpg", "a.jpg.1", "other"} : NameSet{"a.jpg", "other"};
            const NameSet there = backup ? NameSet{"b.jpg", "b.jpg.1"} : NameSet{"b.jpg"};
            EXPECT_EQ(Names(photo.dir.path()), here);
            EXPECT_EQ(Names(photo.dir / "other"), there);
            if (backup) {
                EXPECT_EQ(testing::ReadBytes(photo.dir / "a.jpg.1"), photo.old);
            }
        }
    }
}

constexpr SaveStep kInPlaceSteps[] = {SaveStep::BackupMade, SaveStep::OldContentKept, SaveStep::PartWrittenInPlace,
                                      SaveStep::Replaced};

std::string StepName(SaveStep step) {
    switch (step) {
    case SaveStep::BackupMade:
        return "backup made";
    case SaveStep::OldContentKept:
        return "old content kept";
    case SaveStep::PartWrittenInPlace:
        return "part written";
    case SaveStep::Replaced:
        return "written";
    default:
        return "another step";
    }
}

// Stamps the photo in a child that is killed when the save reaches `step`; with a
// journal, as the window's batches keep one.
void KilledAt(SaveStep step, const fs::path& photo, const StampOptions& options, const fs::path* cache) {
    const int status = testing::InChild([&] {
        std::optional<UndoJournal> journal;
        if (cache) journal.emplace(*cache);
        if (journal) journal->BeginBatch();
        SaveHooks hooks;
        hooks.reached = [step](SaveStep reached) {
            if (reached == step) ::raise(SIGKILL);
            return 0;
        };
        testing::StampOne(photo, kDay, options, SaveContext{nullptr, journal ? &*journal : nullptr, &hooks});
        return 0;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
}

TEST(APhotoWithOtherNames, killedInTheMiddleOfItsWriteIsPutRightByTheNextStart) {
    for (const bool backup : {true, false}) {
        for (const SaveStep step : kInPlaceSteps) {
            if (step == SaveStep::BackupMade && !backup) continue;
            SCOPED_TRACE(std::string(backup ? "backup on, " : "backup off, ") + "killed: " + StepName(step));
            Linked photo(/*grows=*/true);
            testing::TempDir cache;
            const fs::path journalFolder = cache / "veltrin";
            KilledAt(step, photo.a, WithBackup(backup), &journalFolder);
            const Bytes stamped = Stamped(photo.old, WithBackup(backup));
            if (step == SaveStep::PartWrittenInPlace) {
                const Bytes torn = testing::ReadBytes(photo.a);
                ASSERT_NE(torn, photo.old);
                ASSERT_NE(torn, stamped);
                EXPECT_EQ(photo.Guards().size(), 1u);
            }

            UndoJournal next(journalFolder);
            const int rewritten = next.AdoptInterrupted();
            const bool done = step == SaveStep::Replaced;
            photo.ExpectOnePhotoWith(done ? stamped : photo.old);
            EXPECT_EQ(photo.Guards(), std::set<std::string>{});
            // Told where the write had begun; a photo that got its new content is the
            // batch's to undo.
            const std::vector<UndoJournal::CutShort>& cutShort = next.CutShortWrites();
            const bool begun = step == SaveStep::OldContentKept || step == SaveStep::PartWrittenInPlace;
            ASSERT_EQ(cutShort.size(), begun ? 1u : 0u);
            if (begun) {
                EXPECT_EQ(cutShort[0].photo, photo.a);
                EXPECT_TRUE(cutShort[0].putBack);
            }
            EXPECT_EQ(rewritten, done ? 1 : 0);
            if (done) {
                EXPECT_EQ(next.RestoreLastBatch().restored, std::vector{photo.a});
                photo.ExpectOnePhotoWith(photo.old);
            }
            if (backup) {
                EXPECT_EQ(testing::ReadBytes(photo.dir / "a.jpg.1"), photo.old);
            }
        }
    }
}

// A batch folder's list as a killed process leaves it: each record's fields, each ended
// by a NUL.
std::string RecordOf(const std::vector<std::string>& fields) {
    std::string record;
    for (const std::string& field : fields) {
        record += field;
        record.push_back('\0');
    }
    return record;
}

TEST(APhotoWithOtherNames, whoseWriteARecordNamesIsSettledByTheGuardOnlyWhereItIsItsOwn) {
    struct Case {
        const char* name;
        bool ended;             // the photo's record as saved follows the write's
        bool guardOfAnother;    // the guard's name carries another file's inode
        bool replacedSince;     // the photo's name leads to another file now
        const char* expected;   // what the photo holds afterwards: "old" or "new"
        bool guardStays;
        int listed;             // -1: not listed as cut short; else whether put back
    };
    const Case cases[] = {
        {"cut short", false, false, false, "old", false, 1},
        {"gone through, its guard left", true, false, false, "new", false, -1},
        {"a guard of another file", false, true, false, "new", true, -1},
        {"the photo replaced since", false, false, true, "new", true, 0},
    };
    // The window takes the batch over at its start; the command line, which keeps no
    // journal, only puts the photos right before its batch and leaves the batch there.
    for (const bool window : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(window ? "the window: " : "the command line: ") + c.name);
            Linked photo(/*grows=*/false);
            const Bytes stamped = Stamped(photo.old, StampOptions{});
            if (c.replacedSince) {
                testing::WriteBytes(photo.dir / "new.jpg", stamped);
                fs::rename(photo.dir / "new.jpg", photo.a);
            } else {
                testing::WriteBytes(photo.a, stamped);  // in place: both names
            }
            const struct stat before = StatOf(c.replacedSince ? photo.b : photo.a);
            const fs::path guard = GuardNameOf(photo.a, c.guardOfAnother ? before.st_ino + 1 : before.st_ino);
            testing::WriteBytes(guard, photo.old);

            testing::TempDir cache;
            fs::create_directories(cache / "veltrin" / "undo-killed");
            const std::string identity =
                std::to_string(before.st_dev) + " " + std::to_string(before.st_ino) + " 1 2 3 4 5";
            std::string list = RecordOf({"I", "0", photo.a.string(), guard.string(), identity});
            if (c.ended) list += RecordOf({"P", "0", photo.a.string(), "", "0", "0 0 33188 1 0 1 0", identity, ""});
            testing::WriteText(cache / "veltrin" / "undo-killed" / "entries", list);

            std::vector<UndoJournal::CutShort> cutShort;
            if (window) {
                UndoJournal journal(cache / "veltrin");
                journal.AdoptInterrupted();
                cutShort = journal.CutShortWrites();
            } else {
                cutShort = UndoJournal::PutBackCutShortWrites(cache / "veltrin");
                EXPECT_EQ(testing::ReadText(cache / "veltrin" / "undo-killed" / "entries"), list)
                    << "left for the next window";
                // Told once: what was put right is not found again.
                const std::vector<UndoJournal::CutShort> again = UndoJournal::PutBackCutShortWrites(cache / "veltrin");
                EXPECT_EQ(again.size(), c.listed == 0 ? 1u : 0u);
            }
            EXPECT_EQ(testing::ReadBytes(photo.a), std::string(c.expected) == "old" ? photo.old : stamped);
            EXPECT_EQ(fs::exists(guard), c.guardStays);
            ASSERT_EQ(cutShort.size(), c.listed < 0 ? 0u : 1u);
            if (c.listed >= 0) {
                EXPECT_EQ(cutShort[0].photo, photo.a);
                EXPECT_EQ(cutShort[0].guard, guard);
                EXPECT_EQ(cutShort[0].putBack, c.listed == 1);
            }
        }
    }
}

TEST(APhotoWithOtherNames, killedInTheMiddleOfItsWriteWithoutAJournalIsPutRightByItsNextSave) {
    // As the command line saves: no journal. The guard beside the photo is written back
    // before the next save reads it, whichever name of the file in that folder the save
    // comes by; another file's guard stays where it is.
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup on" : "backup off");
        Linked photo(/*grows=*/true);
        const fs::path c = photo.dir / "c.jpg";
        fs::create_hard_link(photo.a, c);
        const fs::path othersGuard = photo.dir / ".x.jpg.veltrin-inplace-1";
        testing::WriteText(othersGuard, "another file's");
        KilledAt(SaveStep::PartWrittenInPlace, photo.a, WithBackup(backup), nullptr);
        ASSERT_NE(testing::ReadBytes(photo.a), photo.old);
        ASSERT_EQ(photo.Guards().size(), 2u);

        const StampResult again = testing::StampOne(c, kLaterDay, WithBackup(false));
        ASSERT_TRUE(again.updated) << again.failure->Text();
        EXPECT_EQ(again.notes, std::vector<StampNote>{StampNote::PutBack}) << "the user is told";
        EXPECT_EQ(testing::ReadBytes(c), Stamped(photo.old, WithBackup(false), kLaterDay));
        EXPECT_EQ(testing::ReadBytes(photo.b), testing::ReadBytes(c));
        EXPECT_EQ(photo.Guards(), std::set<std::string>{othersGuard.filename().string()});
        EXPECT_EQ(testing::ReadText(othersGuard), "another file's");
    }
}

TEST(APhotoWithOtherNames, leftPartWrittenIsNotReadByASaveThatCannotPutItsGuardBack) {
    // Root's save was killed in the middle; the guard it left is root's own. The
    // photo's owner may not read it: the owner's save refuses the photo rather than
    // date what the kill left, and root's next save puts it right.
    if (!testing::CanActAsAnotherUser()) GTEST_SKIP() << "needs root to act as another user";
    Linked photo(/*grows=*/true);
    testing::OpenToEveryone(photo.dir.path());
    ASSERT_EQ(::chown(photo.a.c_str(), testing::kOtherUser, testing::kOtherGroup), 0);
    KilledAt(SaveStep::PartWrittenInPlace, photo.a, WithBackup(false), nullptr);
    const Bytes torn = testing::ReadBytes(photo.a);
    ASSERT_NE(torn, photo.old);
    ASSERT_EQ(photo.Guards().size(), 1u);

    const int status = testing::RunAs(true, [&] {
        const StampResult r = testing::StampOne(photo.a, kDay, WithBackup(false));
        if (r.updated) return 1;
        return r.failure->Text() == "Unable to read file. (Permission denied)" ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::ReadBytes(photo.a), torn);
    EXPECT_EQ(photo.Guards().size(), 1u);

    ASSERT_TRUE(testing::StampOne(photo.a, kLaterDay, WithBackup(false)).updated);
    photo.ExpectOnePhotoWith(Stamped(photo.old, WithBackup(false), kLaterDay));
    EXPECT_EQ(photo.Guards(), std::set<std::string>{});
}

TEST(APhotoWithOtherNames, isLeftAsItWasWhenAStepOfItsWriteFails) {
    for (const bool backup : {true, false}) {
        for (const SaveStep failing : {SaveStep::BackupMade, SaveStep::OldContentKept, SaveStep::PartWrittenInPlace}) {
            if (failing == SaveStep::BackupMade && !backup) continue;
            SCOPED_TRACE(std::string(backup ? "backup on, " : "backup off, ") + "failed: " + StepName(failing));
            Linked photo(/*grows=*/true);
            const struct stat before = StatOf(photo.a);
            SaveHooks hooks;
            hooks.reached = [failing](SaveStep step) { return step == failing ? EIO : 0; };
            const StampResult result =
                testing::StampOne(photo.a, kDay, WithBackup(backup), SaveContext{nullptr, nullptr, &hooks});
            EXPECT_FALSE(result.updated);
            EXPECT_EQ(result.failure->Text(), "Unable to write file. (Input/output error)");
            photo.ExpectOnePhotoWith(photo.old);
            EXPECT_EQ(StatOf(photo.a).st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(StatOf(photo.a).st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_EQ(Names(photo.dir.path()), (std::set<std::string>{"a.jpg", "other"}));
        }
    }
}

TEST(APhotoWithOtherNames, isRefusedRatherThanSplitWhereNoCopyOfItCanBeKept) {
    struct Case {
        const char* name;
        bool fullDisk;  // else a file-size limit below the photo's size
        int reason;
    };
    for (const Case c : {Case{"a file-size limit", false, EFBIG}, Case{"a full disk", true, ENOSPC}}) {
        for (const bool backup : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (backup ? ", backup on" : ", backup off"));
            Linked photo(/*grows=*/false);
            std::optional<testing::TmpfsMount> small;
            fs::path a = photo.a, b = photo.b;
            if (c.fullDisk) {
                small.emplace(photo.dir / "small", "size=1m");
                if (!small->Mounted()) {
                    std::cout << "[ SKIPPED  ] " << small->Why() << "\n";
                    continue;
                }
                a = small->Path() / "a.jpg";
                b = small->Path() / "b.jpg";
                testing::WriteBytes(a, photo.old);
                fs::create_hard_link(a, b);
                ASSERT_TRUE(small->Fill());
            }
            const fs::path folder = a.parent_path();
            const std::set<std::string> names = Names(folder);
            const int status = testing::InChild([&] {
                if (!c.fullDisk) {
                    std::signal(SIGXFSZ, SIG_DFL);
                    const struct rlimit limit = {200000, 200000};
                    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
                }
                const StampResult r = testing::StampOne(a, kDay, WithBackup(backup));
                if (r.updated) return 11;
                if (r.failure->code != SaveError::LinkedNoCopy || r.failure->systemError != c.reason) return 12;
                const bool worded =
                    r.failure->Text().starts_with("Has other names (hard links); no copy of it could be kept. (");
                return worded ? 0 : 13;
            });
            EXPECT_EQ(status, 0);
            EXPECT_EQ(StatOf(a).st_ino, StatOf(b).st_ino);
            EXPECT_EQ(testing::ReadBytes(a), photo.old);
            EXPECT_EQ(testing::ReadBytes(b), photo.old);
            EXPECT_EQ(Names(folder), names);
        }
    }
}

}  // namespace
}  // namespace veltrin
