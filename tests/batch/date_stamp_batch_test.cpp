/*
 * Stamps dates on real picture files in a temporary folder and checks each place a batch leaves
 * its mark: the files' bytes and date fields, the day store, the error report and the status
 * lines. The fixture owns these parts and hands them to the batch as one context, so a test can
 * run several batches over the same state. A derived fixture adds an undo kept in a journal, and
 * its tests compare bytes read before a batch with those found after undoing it. The remaining
 * tests cover the wording of an undo's outcome and the separation from the process-wide report.
 */
#include "photos/date_stamp_batch.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"
#include "filesafety/undo_journal.h"
#include "photos/day_photo_store.h"
#include "recorded_status.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::CorpusDir;
using testing::RecordedStatus;
using testing::ReadBytes;
using testing::TempDir;

// The date a file's DateTime field holds, read back through the engine.
std::string DateTimeOf(const std::filesystem::path& path) {
    Options parse;
    JpegExifFile image(path, parse);
    return std::to_string(image.year) + "-" + std::to_string(image.month) + "-" + std::to_string(image.day);
}

class ADropBatch : public ::testing::Test {
protected:
    // Gives the test its own copy, so stamping leaves the corpus alone. copy_file fails when the
    // target exists, so a second copy of the same corpus file needs another name in `as`.
    std::filesystem::path Copy(const std::string& corpusName, const std::string& as = {}) {
        const auto to = dir_ / (as.empty() ? corpusName : as);
        std::filesystem::copy_file(CorpusDir() / corpusName, to);
        return to;
    }
    std::filesystem::path Png(const std::string& name) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto to = dir_ / name;
        image.save(QString::fromStdString(to.string()), "PNG");
        return to;
    }
    // Builds the context anew for each call, so a change a test makes to options_ between two runs
    // counts for the next one.
    int Run(int y, int m, int d, const std::vector<std::filesystem::path>& paths) {
        return DateStampBatch(BatchContext{store_, options_, report_, status_}, y, m, d, paths);
    }

    // Declared first and so destroyed last: the folder outlives the store and the other members
    // that deal with files in it.
    TempDir dir_;
    DayPhotoStore store_;
    Options options_;
    ErrorReport report_;
    RecordedStatus status_;
};

TEST_F(ADropBatch, datesEveryFileAnnouncesEachFromZeroAndCountsThem) {
    const std::vector<std::filesystem::path> paths = {Copy("canon-ixus.jpg"), Copy("nikon-e950.jpg"),
                                                      Copy("sony-cybershot.jpg")};
    EXPECT_EQ(Run(2007, 3, 15, paths), 3);

    // The announcements count from 0 while the summary gives the total, so three files end with
    // No. 2 and then 3.
    const std::vector<std::string> expected = {"Processing file No. 0.", "Processing file No. 1.",
                                               "Processing file No. 2.", "3 file(s) updated."};
    EXPECT_EQ(status_.lines, expected);
    EXPECT_EQ(status_.retired, std::vector<int>{137});
    const DayPhotos* day = store_.FindDay(2007, 3, 15);
    ASSERT_NE(day, nullptr);
    ASSERT_EQ(day->photos.size(), 3u);
    EXPECT_EQ(day->photos.front(), paths.back()) << "the last dropped photo is current";
    for (const auto& path : paths) EXPECT_EQ(DateTimeOf(path), "2007-3-15") << path;
    EXPECT_TRUE(report_.Empty());
}

TEST_F(ADropBatch, collectsTheReasonsOfFailedFilesInOrderAndKeepsTheOthers) {
    const auto good = Copy("canon-ixus.jpg");
    const auto png = Png("picture.jpg");           // a picture, but no JPEG: the engine refuses it
    const auto text = dir_ / "notes.jpg";          // no picture at all: the store refuses it
    testing::WriteText(text, "not a photo\n");
    // Read before the batch, to show below that a refused file keeps its bytes.
    const auto pngBytes = ReadBytes(png);

    // The good file stands between the two bad ones, so a batch that stopped at the first failure
    // would return 0 instead of 1.
    EXPECT_EQ(Run(2007, 3, 15, {png, good, text}), 1);

    // The reasons follow the order of the drop, with no space between them. Both failures end up
    // in this one closing line.
    EXPECT_EQ(status_.lines.back(), "Error: Not a jpg file.Bad jpg format " + text.string() + "..");
    EXPECT_EQ(status_.retired, std::vector<int>{137});
    EXPECT_TRUE(report_.Empty()) << "shown and emptied";
    const DayPhotos* day = store_.FindDay(2007, 3, 15);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->photos, std::deque<std::filesystem::path>{good});
    EXPECT_EQ(ReadBytes(png), pngBytes);
    EXPECT_EQ(DateTimeOf(good), "2007-3-15");
}

TEST_F(ADropBatch, takesAPhotoWhoseRewriteFailsOffEveryDay) {
    const auto photo = Copy("canon-ixus.jpg");
    // Puts the photo on 3 March first, so that the failing run has a day to take it from.
    ASSERT_EQ(Run(2007, 3, 3, {photo}), 1);
    // Taken after the successful stamp, so the comparison at the end concerns the failed run
    // alone.
    const auto before = ReadBytes(photo);

    // With no date field chosen the engine refuses every file.
    options_.update_datetime = options_.update_datetime_original = options_.update_datetime_digitized = false;
    EXPECT_EQ(Run(2007, 3, 5, {photo}), 0);

    EXPECT_EQ(status_.lines.back(), FormatMessage(kMsgErrorSummary, MessageText(kMsgNothingToDo)));
    // The photo was alone on 3 March, so that day disappears with it, and 5 March must not be left
    // behind either.
    EXPECT_EQ(store_.FindDay(2007, 3, 3), nullptr);
    EXPECT_EQ(store_.FindDay(2007, 3, 5), nullptr);
    EXPECT_EQ(store_.FindDayOfPhoto(photo), nullptr);
    EXPECT_EQ(ReadBytes(photo), before);
}

TEST_F(ADropBatch, writesTheTimeChosenInTheDialogOrNoneWhenItIsUnknown) {
    const auto exact = Copy("canon-ixus.jpg", "exact.jpg"), unknown = Copy("canon-ixus.jpg", "unknown.jpg");
    const BatchContext batch{store_, options_, report_, status_};
    ASSERT_TRUE(DateStampFile(batch, 2007, 3, 15, exact, ChosenTime{true, 8, 30, 5}));
    // Passes the same 8:30:5 but marks it unknown; the file read back must then report no known
    // time, whatever the digits say.
    ASSERT_TRUE(DateStampFile(batch, 2007, 3, 15, unknown, ChosenTime{false, 8, 30, 5}));
    Options parse;
    const JpegExifFile dated(exact, parse), blank(unknown, parse);
    EXPECT_TRUE(dated.timeKnown);
    EXPECT_EQ(std::to_string(dated.hour) + ":" + std::to_string(dated.minute) + ":" + std::to_string(dated.second),
              "8:30:5");
    EXPECT_FALSE(blank.timeKnown);
}

// A batch kept for an undo, with the journal in the test's own folder.
class AnUndoneBatch : public ADropBatch {
protected:
    // Hides the base fixture's Run, which is not virtual, so tests on this fixture pass the undo
    // along with each batch.
    int Run(int y, int m, int d, const std::vector<std::filesystem::path>& paths) {
        return DateStampBatch(BatchContext{store_, options_, report_, status_, &undo_}, y, m, d, paths);
    }

    TempDir cache_;
    // Members are built in the order of declaration: the journal needs the folder's path, and the
    // undo needs the journal. Reordering them would hand over something not yet constructed.
    UndoJournal journal_{cache_ / "veltrin"};
    BatchUndo undo_{journal_};
};

TEST_F(AnUndoneBatch, putsAPhotoMetTwiceBackOnTheDayItHadBeforeTheBatch) {
    const auto moved = Copy("canon-ixus.jpg"), fresh = Copy("nikon-e950.jpg");
    ASSERT_EQ(Run(2007, 3, 3, {moved}), 1);
    // These bytes are the state the undo must bring back: `moved` already carries 3 March, `fresh`
    // is still as copied.
    const auto movedBefore = ReadBytes(moved), freshBefore = ReadBytes(fresh);
    // The batch counts `moved` both times and returns 3, but the undo restores each file once,
    // hence the 2 below.
    ASSERT_EQ(Run(2007, 3, 5, {moved, fresh, moved}), 3);

    const UndoJournal::Outcome outcome = undo_.Undo(store_);

    EXPECT_EQ(outcome.restored.size(), 2u);
    EXPECT_TRUE(outcome.changed.empty());
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(ReadBytes(moved), movedBefore);
    EXPECT_EQ(ReadBytes(fresh), freshBefore);
    ASSERT_NE(store_.FindDayOfPhoto(moved), nullptr);
    EXPECT_EQ(store_.FindDayOfPhoto(moved)->day, 3) << "where it lay before the batch, not before its second time";
    EXPECT_EQ(store_.FindDayOfPhoto(fresh), nullptr) << "it came from outside the calendar";
    EXPECT_EQ(store_.FindDay(2007, 3, 5), nullptr);
    EXPECT_TRUE(undo_.Empty());
}

TEST_F(AnUndoneBatch, isGoneOnceABatchThatUpdatedNothingHasRun) {
    const auto photo = Copy("canon-ixus.jpg");
    ASSERT_EQ(Run(2007, 3, 3, {photo}), 1);
    // Shows that the first batch left something to undo; otherwise the empty undo at the end would
    // prove nothing.
    EXPECT_FALSE(undo_.Empty());
    options_.update_datetime = options_.update_datetime_original = options_.update_datetime_digitized = false;
    ASSERT_EQ(Run(2007, 3, 5, {photo}), 0);
    EXPECT_TRUE(undo_.Empty()) << "only the last batch can be undone, and it changed nothing";
}

TEST(AnUndoOutcome, saysHowManyFilesCameBackAndNamesTheOthers) {
    struct Case {
        UndoJournal::Outcome outcome;
        std::string shown;
    };
    // Each outcome lists the restored, changed and failed files in that order. The count of
    // restored files is shown even when it is 0, while the other two sentences appear when their
    // lists have entries.
    const Case cases[] = {
        {{{"/p/a.jpg", "/p/b.jpg"}, {}, {}}, "2 file(s) restored."},
        {{{"/p/a.jpg"}, {"/p/b.jpg", "/p/c.jpg"}, {}},
         "1 file(s) restored. Changed since the drop, left alone: /p/b.jpg, /p/c.jpg."},
        {{{}, {"/p/b.jpg"}, {"/p/c.jpg"}},
         "0 file(s) restored. Changed since the drop, left alone: /p/b.jpg. Could not be restored: /p/c.jpg."},
    };
    for (const Case& c : cases) {
        RecordedStatus status;
        ShowUndoOutcome(status, c.outcome);
        EXPECT_EQ(status.lines, std::vector<std::string>{c.shown});
    }
}

TEST_F(ADropBatch, leavesTheProcessWideReportAsItFoundIt) {
    // Drops whatever earlier tests left in the shared report, so that the last line can expect
    // exactly the one text appended next.
    TheErrorReport().Take();
    TheErrorReport().Append("earlier.");
    // The PNG makes this batch fail, so it does have a reason to report, and that reason must go
    // to the fixture's own report.
    Run(2007, 3, 15, {Png("picture.jpg")});
    EXPECT_EQ(TheErrorReport().Take(), "earlier.");
}

}  // namespace
}  // namespace veltrin
