// What the controller does with the user's intents, without a window: drops dated on
// the worker thread with the store changed as each file is done, the summary, the
// undo of the last batch, cancelling, and the refusals while a batch runs.
#include "control/photo_controller.h"

#include <QTimer>

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "control/batch_summary.h"
#include "core/hints.h"
#include "core/stamp_options.h"
#include "formats/jpeg/jpeg_exif_file.h"
#include "filesafety/drop_record.h"
#include "filesafety/safe_replace.h"
#include "filesafety/stamp_pipeline.h"
#include "support/stamp_one.h"
#include "filesafety/undo_journal.h"
#include "photos/day_photo_store.h"
#include "photos/path_intake.h"
#include "photos/placeholder_thumbnail.h"
#include "photos/thumbnail_maker.h"
#include "recorded_controller.h"
#include "support/batch_wait.h"
#include "support/exiftool.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "support/tmpfs_mount.h"

namespace veltrin {
namespace {

using testing::CorpusDir;
using testing::ReadBytes;
using testing::RecordedController;
using testing::TempDir;

// The date a file's DateTime field holds, read back through the engine.
std::string DateTimeOf(const std::filesystem::path& path) {
    // The default options serve here because the object is used for reading alone. Month and day
    // come without leading zeros, so 15 March 2007 reads "2007-3-15".
    JpegExifFile image(ReadBytes(path), StampOptions{});
    const JpegExifFile::DateTimeRead& read = image.DateTimeAsRead();
    return std::to_string(read.year) + "-" + std::to_string(read.month) + "-" + std::to_string(read.day);
}

// The report's lines as "file | outcome | reason", one a file.
std::vector<std::string> Lines(const std::vector<ReportLine>& report) {
    // An empty reason still leaves its separator, so a line without one ends in " | ", and the
    // expected strings below must too.
    std::vector<std::string> lines;
    for (const ReportLine& l : report) {
        lines.push_back(l.file.string() + " | " + l.outcome.toStdString() + " | " + l.reason.toStdString());
    }
    return lines;
}

// The controller is declared last because it works on the settings and the store above it: they
// exist before it and outlive it. It gets no journal; tests that undo use a controller of a
// derived fixture.
class ADropBatch : public ::testing::Test {
protected:
    // An empty `as` keeps the corpus name. copy_file throws when the target exists, so a test that
    // copies one camera file several times must give each copy its own name.
    std::filesystem::path Copy(const std::string& corpusName, const std::string& as = {}) {
        const auto to = dir_ / (as.empty() ? corpusName : as);
        std::filesystem::copy_file(CorpusDir() / corpusName, to);
        return to;
    }
    std::filesystem::path Png(const std::string& name) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto to = dir_ / name;
        // The format is named outright, so the content is PNG even when the name ends in ".jpg".
        image.save(QString::fromStdString(to.string()), "PNG");
        return to;
    }
    // Drops the paths on the day and waits for the batch; the number of photos on the day.
    std::size_t Run(int y, int m, int d, const std::vector<std::filesystem::path>& paths) {
        // These are EXPECTs because an ASSERT cannot be used in a function that returns a value.
        // The day is looked up after Wait, since the store changes while the batch runs; a day
        // that does not exist counts as 0 photos.
        EXPECT_TRUE(recorded_.controller.DropPhotos({y, m, d}, paths));
        EXPECT_TRUE(recorded_.Wait());
        const DayPhotos* day = store_.FindDay(y, m, d);
        return day ? day->photos.size() : 0;
    }

    TempDir dir_;
    DayPhotoStore store_;
    StampOptions settings_;
    RecordedController recorded_{PhotoController::Context{settings_, store_}};
};

TEST_F(ADropBatch, datesEveryFileCountsThemAndTellsItsProgress) {
    const std::vector<std::filesystem::path> paths = {Copy("canon-ixus.jpg"), Copy("nikon-e950.jpg"),
                                                      Copy("sony-cybershot.jpg")};
    EXPECT_EQ(Run(2007, 3, 15, paths), 3u);

    EXPECT_EQ(recorded_.lines, std::vector<std::string>{"3 files updated."});
    ASSERT_FALSE(recorded_.progress.empty());
    // The first report, 0 of 3, gives the total before a file is done; the last has to reach 3 of
    // 3.
    EXPECT_EQ(recorded_.progress.front(), (std::pair{0, 3}));
    EXPECT_EQ(recorded_.progress.back(), (std::pair{3, 3}));
    // One entry for three photos: a batch retires its hint once, not once for each file.
    EXPECT_EQ(recorded_.retired, std::vector<int>{137});
    const DayPhotos* day = store_.FindDay(2007, 3, 15);
    ASSERT_NE(day, nullptr);
    // The front of a day's photos is the current one, whose thumbnail the day shows. Photos are
    // placed in the order of the drop, so the last one ends in front.
    EXPECT_EQ(day->photos.front(), paths.back()) << "the last dropped photo is current";
    for (const auto& path : paths) EXPECT_EQ(DateTimeOf(path), "2007-3-15") << path;
    ASSERT_EQ(recorded_.controller.LastReport().size(), 3u);
    for (const FileOutcome& o : recorded_.controller.LastReport()) EXPECT_EQ(o.kind, FileOutcome::Kind::Updated);
}

TEST_F(ADropBatch, collectsTheReasonsOfFailedFilesInOrderAndKeepsTheOthers) {
    const auto good = Copy("canon-ixus.jpg");
    const auto png = Png("picture.jpg");           // a picture, but no JPEG: the engine refuses it
    const auto text = dir_ / "notes.jpg";          // no picture at all: the engine refuses it too
    testing::WriteText(text, "not a photo\n");
    const auto pngBytes = ReadBytes(png);

    // The good photo stands between two that fail, so the test shows both that a failure does not
    // end the batch and that the report keeps the order of the drop.
    EXPECT_EQ(Run(2007, 3, 15, {png, good, text}), 1u);

    EXPECT_EQ(recorded_.lines.back(), "1 file updated, 2 failed - click for details");
    EXPECT_EQ(recorded_.retired, std::vector<int>{137});
    const DayPhotos* day = store_.FindDay(2007, 3, 15);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->photos, std::deque<std::filesystem::path>{good});
    // A refused file must not be touched at all, which the bytes taken before the drop show.
    EXPECT_EQ(ReadBytes(png), pngBytes);
    EXPECT_EQ(DateTimeOf(good), "2007-3-15");
    const auto& report = recorded_.controller.LastReport();
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0].kind, FileOutcome::Kind::Failed);
    EXPECT_EQ(report[0].failure->code, SaveError::NotAPhoto);
    EXPECT_EQ(report[1].kind, FileOutcome::Kind::Updated);
    EXPECT_EQ(report[2].kind, FileOutcome::Kind::Failed);
    EXPECT_EQ(report[2].failure->code, SaveError::NotAPhoto) << "the engine's reason, as the command line gives it";
    EXPECT_EQ(Lines(recorded_.controller.ReportLines()),
              (std::vector<std::string>{png.string() + " | failed | Not a photo or video Veltrin can date.", good.string() + " | updated | ",
                                        text.string() + " | failed | Not a photo or video Veltrin can date."}));
}

// A copy of the camera file whose frame says it is 0 pixels wide: no picture can be
// made of it, and its dates are as good as ever.
std::filesystem::path WithoutPicture(const std::filesystem::path& from, const std::filesystem::path& to) {
    // This walks the JPEG segments from offset 2, just after the two-byte start marker, until it
    // meets a frame header. Without one the bytes are written unchanged, which the caller notices
    // because a thumbnail can then still be made.
    std::vector<std::uint8_t> bytes = ReadBytes(from);
    // The bound keeps at + 8, the last byte touched below, inside the file. A byte other than 0xFF
    // where a marker should be ends the walk.
    for (std::size_t at = 2; at + 9 < bytes.size() && bytes[at] == 0xFF;) {
        const std::uint8_t marker = bytes[at + 1];
        // C0 to C2 are the baseline, extended and progressive frame headers. C4, just above them,
        // holds Huffman tables and must not be taken for a frame.
        if (marker >= 0xC0 && marker <= 0xC2) {
            // Counted from the marker, a frame header has 2 bytes of marker, 2 of length, 1 of
            // precision and 2 of height, which puts the width at 7 and 8.
            bytes[at + 7] = bytes[at + 8] = 0;  // the width
            break;
        }
        // The big-endian length counts its own two bytes but not the marker's. A segment at 2 with
        // length 00 10 is 16 + 2 bytes long, so the next one starts at 20.
        at += 2 + (std::size_t{bytes[at + 2]} << 8 | bytes[at + 3]);
    }
    testing::WriteBytes(to, bytes);
    return to;
}

TEST_F(ADropBatch, datesAPhotoWhosePictureCannotBeMadeAsTheCommandLineDoesAndShowsAPlaceholder) {
    const auto photo = WithoutPicture(CorpusDir() / "canon-ixus.jpg", dir_ / "no-picture.jpg");
    QImage none;
    // This also proves that the frame header was found and changed; otherwise the rest of the test
    // would pass through an ordinary photo.
    ASSERT_FALSE(MakeThumbnail(photo, none)) << "no thumbnail can be made of it";

    EXPECT_EQ(Run(2007, 3, 15, {photo}), 1u);
    EXPECT_EQ(recorded_.lines.back(), "1 file updated.");
    EXPECT_EQ(DateTimeOf(photo), "2007-3-15");
    const DayPhotos* day = store_.FindDay(2007, 3, 15);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->thumbnail, PlaceholderThumbnail()) << "a grey square with a frame, as any thumbnail is shown";
    const QImage placeholder = PlaceholderThumbnail();
    EXPECT_EQ(placeholder.size(), QSize(kThumbnailSide, kThumbnailSide));
    // A corner lies on the frame and the middle on the square, so equal pixels would mean that no
    // frame was drawn.
    EXPECT_NE(placeholder.pixel(0, 0), placeholder.pixel(kThumbnailSide / 2, kThumbnailSide / 2)) << "its frame";
    // At a scale of 2 the image has twice the pixels on each side and says so in its device pixel
    // ratio, so it is shown at the same size as the plain one.
    EXPECT_EQ(PlaceholderThumbnail(2.0).size(), QSize(2 * kThumbnailSide, 2 * kThumbnailSide));
    EXPECT_EQ(PlaceholderThumbnail(2.0).devicePixelRatio(), 2.0);

    // Beside a photo with a picture it stays a photo of its day: cycled to, and alone.
    const auto pictured = Copy("nikon-e950.jpg");
    EXPECT_EQ(Run(2007, 3, 15, {pictured}), 2u);
    EXPECT_NE(store_.FindDay(2007, 3, 15)->thumbnail, placeholder);
    // With two photos on the day one step brings the other to the front, and the day's thumbnail
    // has to change with it.
    recorded_.controller.CyclePhotos({2007, 3, 15}, false);
    EXPECT_EQ(store_.FindDay(2007, 3, 15)->photos.front(), photo);
    EXPECT_EQ(store_.FindDay(2007, 3, 15)->thumbnail, placeholder);
    recorded_.controller.CyclePhotos({2007, 3, 15}, false);
    // The second step put the pictured photo in front again, so this removes the current photo.
    // The day must survive and fall back to the one left, placeholder included.
    store_.RemovePhoto(pictured);
    ASSERT_NE(store_.FindDay(2007, 3, 15), nullptr);
    EXPECT_EQ(store_.FindDay(2007, 3, 15)->photos, std::deque<std::filesystem::path>{photo});
    EXPECT_EQ(store_.FindDay(2007, 3, 15)->thumbnail, placeholder);
}

TEST_F(ADropBatch, leavesAPhotoWhoseRewriteFailsOnTheDayItsFileStillCarries) {
    const auto photo = Copy("canon-ixus.jpg");
    // The first drop uses the ordinary controller and succeeds, so the photo has a day, 3 March,
    // on which the failed drop can leave it.
    ASSERT_EQ(Run(2007, 3, 3, {photo}), 1u);
    const auto before = ReadBytes(photo);

    // A disk that fails the write: the rewrite fails, the file keeps 3 March.
    SaveHooks failingDisk;
    // A hook answers each step with an errno value: 0 lets the save go on, and any other value
    // makes that step fail as the system call would. EIO comes back below as the failure's
    // systemError and as the text in brackets.
    failingDisk.reached = [](SaveStep step) { return step == SaveStep::TempWritten ? EIO : 0; };
    // A second controller on the same store, so it sees the photo where the first one put it.
    RecordedController failing{PhotoController::Context{settings_, store_, nullptr, &failingDisk}};
    ASSERT_TRUE(failing.controller.DropPhotos({2007, 3, 5}, {photo}));
    ASSERT_TRUE(failing.Wait());

    EXPECT_EQ(failing.lines.back(), "0 files updated, 1 failed - click for details");
    EXPECT_EQ(Lines(failing.controller.ReportLines()),
              std::vector<std::string>{photo.string() + " | failed | Unable to write file. (Input/output error)"});
    ASSERT_NE(store_.FindDayOfPhoto(photo), nullptr) << "the handle to try again stays";
    EXPECT_EQ(store_.FindDayOfPhoto(photo)->day, 3);
    // The failed drop must not leave an empty day behind on 5 March.
    EXPECT_EQ(store_.FindDay(2007, 3, 5), nullptr);
    EXPECT_EQ(ReadBytes(photo), before);
    ASSERT_EQ(failing.controller.LastReport().size(), 1u);
    EXPECT_EQ(failing.controller.LastReport()[0].failure->systemError, EIO);
}

TEST_F(ADropBatch, saysOnceThatNothingIsToBeDoneWhenNoDateFieldIsChosen) {
    const auto photos = std::vector{Copy("canon-ixus.jpg"), Copy("nikon-e950.jpg")};
    const auto before = ReadBytes(photos[0]);
    settings_.update_datetime = settings_.update_datetime_original = settings_.update_datetime_digitized = false;
    // The refusal comes before a batch starts: the call returns false, there is nothing to wait
    // for, and two photos give one line rather than two failures.
    EXPECT_FALSE(recorded_.controller.DropPhotos({2007, 3, 5}, photos));
    EXPECT_FALSE(recorded_.controller.Busy());
    EXPECT_EQ(recorded_.lines, std::vector<std::string>{SaveErrorText(SaveError::NothingToDo)});
    EXPECT_TRUE(store_.Empty());
    EXPECT_EQ(ReadBytes(photos[0]), before);
}

TEST_F(ADropBatch, writesTheTimeChosenInTheDialogOrNoneWhenItIsUnknown) {
    // Three copies of one photo, so that the difference between the results comes from the chosen
    // time and the noon switch alone.
    const auto exact = Copy("canon-ixus.jpg", "exact.jpg"), unknown = Copy("canon-ixus.jpg", "unknown.jpg"),
               noon = Copy("canon-ixus.jpg", "noon.jpg");
    // An unknown time is written blank only with noon for it switched off, as the
    // defaults no longer have it.
    settings_.noon_for_unknown_time = false;
    ASSERT_TRUE(recorded_.controller.SetExactTime({2007, 3, 15}, exact, ChosenTime{true, 8, 30, 5}));
    ASSERT_TRUE(recorded_.Wait());
    // The false marks the time as unknown, and the 8:30:05 beside it must then be ignored: the
    // results below are a blank time and 12:00, never 8:30.
    ASSERT_TRUE(recorded_.controller.SetExactTime({2007, 3, 15}, unknown, ChosenTime{false, 8, 30, 5}));
    ASSERT_TRUE(recorded_.Wait());
    // The switch is changed after Wait, when no batch is running that could still use the old
    // value.
    settings_.noon_for_unknown_time = true;
    ASSERT_TRUE(recorded_.controller.SetExactTime({2007, 3, 15}, noon, ChosenTime{false, 8, 30, 5}));
    ASSERT_TRUE(recorded_.Wait());
    const JpegExifFile dated(ReadBytes(exact), StampOptions{}), blank(ReadBytes(unknown), StampOptions{}),
        atNoon(ReadBytes(noon), StampOptions{});
    EXPECT_TRUE(dated.DateTimeAsRead().timeKnown);
    const JpegExifFile::DateTimeRead& read = dated.DateTimeAsRead();
    EXPECT_EQ(std::to_string(read.hour) + ":" + std::to_string(read.minute) + ":" + std::to_string(read.second),
              "8:30:5");
    EXPECT_FALSE(blank.DateTimeAsRead().timeKnown);
    EXPECT_TRUE(atNoon.DateTimeAsRead().timeKnown);
    EXPECT_EQ(std::to_string(atNoon.DateTimeAsRead().hour) + ":" + std::to_string(atNoon.DateTimeAsRead().minute), "12:0");
    // Each exact time retires the drop's hint and then its own, so three of them give six entries.
    // Nothing is filtered out when a hint was retired before.
    EXPECT_EQ(recorded_.retired,
              (std::vector<int>{kHintDrop, kHintExactTime, kHintDrop, kHintExactTime, kHintDrop, kHintExactTime}));
}

// The file time must agree with what the Exif field gets, although one is an instant and the other
// a local time without a zone. The zone set here has a summer offset, so a conversion that forgets
// summer time shows as an hour's difference.
TEST_F(ADropBatch, givesTheFileTheTimeChosenInTheDialogOrByTheNoonSwitchAsTheExifGetsIt) {
    // canon-ixus records 15:17:32 in its date fields; 2007-07-15 is summer time here.
    testing::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        const char* name;
        std::optional<ChosenTime> dialog;  // none: a plain drop
        bool noon, keepTime;
        const char* original;
        const char* fileTime;  // local time
    };
    // A chosen time wins over both switches, as the second case shows. Where the Exif time is left
    // blank the file still needs some time: noon when the dialog said the time is unknown, but the
    // photo's recorded 15:17:32 after a plain drop, where nobody said so.
    const Case cases[] = {
        {"a known time", ChosenTime{true, 8, 30, 5}, false, false, "2007:07:15 08:30:05", "2007:07:15 08:30:05"},
        {"a known time, other times kept", ChosenTime{true, 8, 30, 5}, true, true, "2007:07:15 08:30:05",
         "2007:07:15 08:30:05"},
        {"an unknown time", ChosenTime{false, 8, 30, 5}, false, false, "2007:07:15   :  :", "2007:07:15 12:00:00"},
        {"an unknown time written as noon", ChosenTime{false, 8, 30, 5}, true, false, "2007:07:15 12:00:00",
         "2007:07:15 12:00:00"},
        {"a drop, noon for an unknown time", std::nullopt, true, false, "2007:07:15 12:00:00", "2007:07:15 12:00:00"},
        {"a drop, no time chosen", std::nullopt, false, false, "2007:07:15   :  :", "2007:07:15 15:17:32"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto photo = Copy("canon-ixus.jpg", "photo" + std::to_string(++n) + ".jpg");
        settings_.noon_for_unknown_time = c.noon;
        settings_.retain_time = c.keepTime;
        // Only the chosen branch is evaluated, so each case starts exactly one batch, and the
        // dialog's value is not read when there is none.
        ASSERT_TRUE(c.dialog ? recorded_.controller.SetExactTime({2007, 7, 15}, photo, *c.dialog)
                             : recorded_.controller.DropPhotos({2007, 7, 15}, {photo}));
        ASSERT_TRUE(recorded_.Wait());
        // A blank time is written as spaces between the colons, which exiftool prints as they
        // stand.
        EXPECT_EQ(testing::ExifToolTag(photo, "DateTimeOriginal"), c.original);
        struct stat st {};
        ASSERT_EQ(::stat(photo.c_str(), &st), 0);
        struct tm local {};
        // In July this zone is two hours ahead of UTC, so 08:30:05 is stored as 06:30:05 UTC and
        // read back here as 08:30:05. Stored with the winter offset it would read 09:30:05.
        localtime_r(&st.st_mtime, &local);
        char fileTime[32] = {};
        std::strftime(fileTime, sizeof fileTime, "%Y:%m:%d %H:%M:%S", &local);
        EXPECT_EQ(std::string(fileTime), c.fileTime);
        // The time is set to a whole second; a fraction left from the old file time or the clock
        // would show here.
        EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    }
}

// Saves held at a step until the test lets each one go, to look at a batch while it runs.
class HeldSaves {
public:
    // The hook runs on the thread that saves, while the test's thread counts and releases. The
    // first save makes arrived_ 1 and spins while released_ is 0; one Release lets it go, and the
    // second save stops at 2. The condition compares the totals, so saves waiting side by side go
    // on only once the releases cover all of them. Releases given in advance let later saves pass
    // without a stop.
    HeldSaves() {
        hooks.reached = [this](SaveStep step) {
            if (step == SaveStep::TempCreated) {
                ++arrived_;
                while (released_.load() < arrived_.load()) std::this_thread::yield();
            }
            return 0;
        };
    }
    // Lets the next n saves go on.
    void Release(int n = 1) { released_ += n; }
    // Waits until the nth save has come to its stop.
    bool Arrived(int n) const { return QTest::qWaitFor([&] { return arrived_.load() >= n; }, 20000); }

    // The hook captures `this`, so the object must stay where it is and outlive any controller
    // that uses the hooks. The atomic members already rule out copying it.
    SaveHooks hooks;

private:
    // Both counters are atomic because the saving thread and the test's thread use them at the
    // same time, without a lock.
    std::atomic<int> arrived_{0};
    std::atomic<int> released_{0};
};

// held_ and journal_ stand before slow_, so the controller is destroyed first. Its destructor
// waits for a running batch, so a test has to release every save it holds, or the teardown never
// ends.
class ARunningBatch : public ADropBatch {
protected:
    HeldSaves held_;
    TempDir cache_;
    UndoJournal journal_{cache_ / "veltrin"};
    RecordedController slow_{PhotoController::Context{settings_, store_, &journal_, &held_.hooks}};
};

TEST_F(ARunningBatch, keepsTheWindowsThreadFreeAndPlacesEachPhotoAsItIsDone) {
    // One photo at a time in flight: the first is done before the second is written.
    PhotoController::Context oneAtATime{settings_, store_, &journal_, &held_.hooks};
    oneAtATime.window = PipelineWindow{1};
    RecordedController oneByOne{oneAtATime};
    const std::vector<std::filesystem::path> paths = {Copy("canon-ixus.jpg"), Copy("nikon-e950.jpg")};
    ASSERT_TRUE(oneByOne.controller.DropPhotos({2007, 3, 15}, paths));
    // The intent returned with the first file still in hand.
    ASSERT_TRUE(held_.Arrived(1));
    // Nothing may be on the calendar yet: a photo is placed when its save is done, not when it is
    // dropped.
    EXPECT_TRUE(oneByOne.controller.Busy());
    EXPECT_TRUE(store_.Empty());
    // A timer keeps firing on time while the save waits.
    int ticks = 0;
    // The timer fires through this thread's event loop, so it can tick only if the drop does not
    // block that loop. Five ticks take about 50 ms, and the limit of a second leaves room for a
    // slow machine.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 1000));
    timer.stop();
    // Another drop waits for the end; so does an undo.
    EXPECT_FALSE(oneByOne.controller.DropPhotos({2007, 3, 16}, {paths[0]}));
    // Both refusals are told by the return value, and neither is queued: when the batch ends
    // below, its two photos are the only ones on the calendar.
    EXPECT_FALSE(oneByOne.controller.Undo());

    held_.Release();
    // With a window of one, the second save can reach its stop only after the first has finished,
    // so nothing else needs to be waited for on the worker's side.
    ASSERT_TRUE(held_.Arrived(2));
    // The photo is placed by this thread's event loop, which may lag behind the worker, so the
    // test waits for the day instead of looking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store_.FindDay(2007, 3, 15) != nullptr; }, 5000))
        << "the first photo is on its day while the second is in hand";
    held_.Release();
    ASSERT_TRUE(oneByOne.Wait());
    EXPECT_EQ(store_.FindDay(2007, 3, 15)->photos.size(), 2u);
    EXPECT_EQ(oneByOne.lines.back(), "2 files updated.");
}

TEST_F(ARunningBatch, stopsAfterTheFileInHandWhenCancelledAndUndoesExactlyTheFilesDone) {
    std::vector<std::filesystem::path> paths;
    std::vector<std::vector<std::uint8_t>> before;
    for (const char* name : {"canon-ixus.jpg", "nikon-e950.jpg", "sony-cybershot.jpg", "kodak-dc240.jpg"}) {
        paths.push_back(Copy(name));
        before.push_back(ReadBytes(paths.back()));
    }
    ASSERT_TRUE(slow_.controller.DropPhotos({2007, 3, 15}, paths));
    held_.Release();  // the first file goes through
    // The cancel must come when the second save has begun. Sent earlier, it could stop the batch
    // after one file, and the counts below would not hold.
    ASSERT_TRUE(held_.Arrived(2));
    slow_.controller.Cancel();  // while the second is in hand
    held_.Release();
    ASSERT_TRUE(slow_.Wait());

    // Each file whole: the two done are new, the rest untouched byte for byte.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Both sides are bools: the bytes must differ for the first two photos and be the same for
        // the other two.
        EXPECT_EQ(ReadBytes(paths[i]) != before[i], i < 2) << paths[i];
    }
    // The line says it was stopped, and the report names each photo left as it was.
    EXPECT_EQ(slow_.lines.back(), "Stopped: 2 updated, 2 left as they were.");
    ASSERT_EQ(slow_.controller.LastReport().size(), 4u);
    EXPECT_EQ(Lines(slow_.controller.ReportLines()),
              (std::vector<std::string>{paths[0].string() + " | updated | ", paths[1].string() + " | updated | ",
                                        paths[2].string() + " | not started | ",
                                        paths[3].string() + " | not started | "}));
    EXPECT_EQ(store_.FindDay(2007, 3, 15)->photos.size(), 2u);
    ASSERT_TRUE(slow_.controller.CanUndo());

    // The undo's saves go through the same hook and would stop there. Releasing more than the two
    // it needs, in advance, lets them pass.
    held_.Release(10);
    ASSERT_TRUE(slow_.controller.Undo());
    ASSERT_TRUE(slow_.Wait());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(ReadBytes(paths[i]), before[i]) << paths[i];
    EXPECT_EQ(slow_.lines.back(), "2 files restored.");
    // The photos came from outside the calendar, so undoing the drop leaves no day at all.
    EXPECT_TRUE(store_.Empty());
}

TEST_F(ADropBatch, failsAPhotoAnotherProgramHoldsAfterAShortWaitAndGoesOn) {
    const std::vector<std::filesystem::path> paths = {Copy("canon-ixus.jpg"), Copy("nikon-e950.jpg"),
                                                      Copy("sony-cybershot.jpg")};
    const auto heldBefore = ReadBytes(paths[1]);
    // Two pipes keep the processes in step: through `held` the child says that it has the lock,
    // and through `release` the test lets it end.
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    // The child keeps its lock while it blocks in read. It ends with 1 if it could not take the
    // lock or say so, and with 2 if it was not properly let go, so the 0 checked below means that
    // the lock was held all along.
    const pid_t holder = testing::StartChild([&] {
        const int fd = ::open(paths[1].c_str(), O_RDONLY);
        char byte = 1;
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(held[1], &byte, 1) != 1) return 1;
        return ::read(release[0], &byte, 1) == 1 ? 0 : 2;
    });
    char byte = 0;
    // Without this wait the drop might reach the second photo before the child has locked it, and
    // the photo would be saved.
    ASSERT_EQ(::read(held[0], &byte, 1), 1);

    PhotoController::Context context{settings_, store_};
    // This bounds how long a save waits for the lock. The child lets go only after the batch has
    // ended, so the second photo is sure to run out of time.
    context.lockWait = std::chrono::milliseconds(300);
    RecordedController impatient{context};
    ASSERT_TRUE(impatient.controller.DropPhotos({2007, 3, 15}, paths));
    ASSERT_TRUE(impatient.Wait());
    // The lock is given up only now, after Wait, so a late release cannot turn the expected
    // failure into a success.
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    EXPECT_EQ(testing::WaitForChild(holder), 0);
    for (const int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);

    const auto& report = impatient.controller.LastReport();
    ASSERT_EQ(report.size(), 3u);
    EXPECT_TRUE(report[0].Saved());
    EXPECT_EQ(report[1].failure->code, SaveError::InUse);
    EXPECT_TRUE(report[2].Saved()) << "the batch went on";
    EXPECT_EQ(ReadBytes(paths[1]), heldBefore);
    EXPECT_EQ(impatient.lines.back(), "2 files updated, 1 failed - click for details");
    EXPECT_EQ(Lines(impatient.controller.ReportLines())[1], paths[1].string() + " | failed | In use by another program.");
}

// The hidden files in a folder: temporary files, hidden names of old files.
std::vector<std::string> HiddenFiles(const std::filesystem::path& folder) {
    std::vector<std::string> hidden;
    // Only the folder itself is read, not the folders in it, and in no set order. The callers
    // therefore compare the result with an empty list or use its size.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename().string().starts_with(".")) hidden.push_back(e.path().filename().string());
    }
    return hidden;
}

// A batch kept for an undo, with the journal in the test's own folder.
class AnUndoneBatch : public ADropBatch {
protected:
    // The journal lives in a folder apart from the photos, so its own files cannot turn up among
    // the hidden files counted beside them.
    TempDir cache_;
    UndoJournal journal_{cache_ / "veltrin"};
    RecordedController undoable_{PhotoController::Context{settings_, store_, &journal_}};
    // This hides the base fixture's Run so that the drops go through undoable_. The inherited
    // recorded_ works on the same store but has no journal, and a batch run through it could not
    // be undone here.
    std::size_t Run(int y, int m, int d, const std::vector<std::filesystem::path>& paths) {
        EXPECT_TRUE(undoable_.controller.DropPhotos({y, m, d}, paths));
        EXPECT_TRUE(undoable_.Wait());
        const DayPhotos* day = store_.FindDay(y, m, d);
        return day ? day->photos.size() : 0;
    }
};

TEST_F(AnUndoneBatch, putsAPhotoMetTwiceBackOnTheDayItHadBeforeTheBatch) {
    const auto moved = Copy("canon-ixus.jpg"), fresh = Copy("nikon-e950.jpg");
    ASSERT_EQ(Run(2007, 3, 3, {moved}), 1u);
    const auto movedBefore = ReadBytes(moved), freshBefore = ReadBytes(fresh);
    // Three paths but two photos. The second mention of `moved` comes when it already lies on 5
    // March, and must not overwrite the 3 March remembered for the undo.
    ASSERT_EQ(Run(2007, 3, 5, {moved, fresh, moved}), 2u);

    ASSERT_TRUE(undoable_.controller.Undo());
    ASSERT_TRUE(undoable_.Wait());

    EXPECT_EQ(undoable_.lines.back(), "2 files restored.");
    EXPECT_EQ(ReadBytes(moved), movedBefore);
    EXPECT_EQ(ReadBytes(fresh), freshBefore);
    ASSERT_NE(store_.FindDayOfPhoto(moved), nullptr);
    EXPECT_EQ(store_.FindDayOfPhoto(moved)->day, 3) << "where it lay before the batch, not before its second time";
    EXPECT_EQ(store_.FindDayOfPhoto(fresh), nullptr) << "it came from outside the calendar";
    EXPECT_EQ(store_.FindDay(2007, 3, 5), nullptr);
    // The undone drop has left the undo side of the stack, so the text now describes the first
    // drop.
    EXPECT_EQ(undoable_.controller.UndoStack().undoText().toStdString(), "drop of 1 photo on 3 March 2007")
        << "the drop before it is the next to undo";
}

TEST_F(AnUndoneBatch, datesAPhotoNamedFourWaysOnceWithOneBackupAndOneThumbnailThatCtrlZPutsBack) {
    // The photo lay on 3 March before the drop, shown under its own name or a link's.
    for (const char* shownAs : {"a.jpg", "link.jpg"}) {
        SCOPED_TRACE(std::string("shown as ") + shownAs);
        const TempDir folder;
        const auto a = folder / "a.jpg", b = folder / "b.jpg", link = folder / "link.jpg",
                   hard = folder / "sub" / "hard.jpg";
        std::filesystem::copy_file(CorpusDir() / "canon-ixus.jpg", a);
        std::filesystem::copy_file(CorpusDir() / "nikon-e950.jpg", b);
        std::filesystem::create_symlink(a, link);
        std::filesystem::create_directory(folder / "sub");
        std::filesystem::create_hard_link(a, hard);
        testing::WriteText(folder / "a.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + a.string() + "\n");
        const auto original = ReadBytes(a), bBefore = ReadBytes(b);
        // The photo is put on the calendar under one of its names without being dated. In the
        // second round that is the link's name, which the drop has to recognise as the same photo
        // as a.jpg.
        ASSERT_TRUE(store_.AddPhoto(2007, 3, 3, folder / shownAs));
        // As a drop takes them in: the link file by its target.
        std::vector<std::filesystem::path> dropped;
        // Intake gives five paths and drops no duplicates: the link file becomes the path of
        // a.jpg, so that path is there twice. The names are matched to photos later, in the batch.
        CollectDroppedFiles({a, link, b, folder / "a.desktop", hard}, dropped);
        ASSERT_EQ(dropped.size(), 5u);

        EXPECT_EQ(Run(2007, 3, 15, dropped), 2u) << "one thumbnail each for the two photos";
        EXPECT_EQ(undoable_.lines.back(), "2 files updated.");
        // The report has a line for each dropped path in the order of the drop. The fourth is the
        // link file, which was already replaced by its target at intake and so reads "same photo
        // as" itself.
        EXPECT_EQ(Lines(undoable_.controller.ReportLines()),
                  (std::vector<std::string>{a.string() + " | updated | ",
                                            link.string() + " | same photo as " + a.string() + " | ",
                                            b.string() + " | updated | ",
                                            a.string() + " | same photo as " + a.string() + " | ",
                                            hard.string() + " | same photo as " + a.string() + " | "}));
        EXPECT_EQ(DateTimeOf(a), "2007-3-15");
        EXPECT_EQ(ReadBytes(a.string() + ".1"), original) << "the one backup holds the photo as it was";
        // A photo dated once for each name would leave a second backup, or a backup beside one of
        // its other names.
        for (const auto& none : {a.string() + ".2", link.string() + ".1", hard.string() + ".1"}) {
            EXPECT_FALSE(std::filesystem::exists(none)) << none;
        }
        struct stat aStatus {}, hardStatus {};
        ASSERT_EQ(::stat(a.c_str(), &aStatus), 0);
        ASSERT_EQ(::stat(hard.c_str(), &hardStatus), 0);
        // Equal inodes show that the new content was written into the photo's own file. A new file
        // renamed over a.jpg would have left hard.jpg with the old content.
        EXPECT_EQ(aStatus.st_ino, hardStatus.st_ino) << "still one photo under both names";
        EXPECT_EQ(store_.FindDay(2007, 3, 3), nullptr);
        ASSERT_NE(store_.FindDayOfPhoto(a), nullptr);
        EXPECT_EQ(store_.FindDayOfPhoto(a)->day, 15);
        for (const auto& other : {link, hard}) EXPECT_EQ(store_.FindDayOfPhoto(other), nullptr) << other;

        ASSERT_TRUE(undoable_.controller.Undo());
        ASSERT_TRUE(undoable_.Wait());
        EXPECT_EQ(undoable_.lines.back(), "2 files restored.");
        EXPECT_EQ(ReadBytes(a), original);
        EXPECT_EQ(ReadBytes(hard), original);
        EXPECT_EQ(ReadBytes(b), bBefore);
        ASSERT_NE(store_.FindDay(2007, 3, 3), nullptr) << "back on its old day";
        // The photo comes back under the name it was dated by, a.jpg, also in the round where it
        // was shown as link.jpg.
        EXPECT_EQ(store_.FindDay(2007, 3, 3)->photos, std::deque<std::filesystem::path>{a});
        EXPECT_EQ(store_.FindDay(2007, 3, 15), nullptr);
        // The store serves both rounds, so the photo has to leave it before the next round adds it
        // again.
        store_.RemovePhoto(a);
    }
}

TEST_F(AnUndoneBatch, putsAPhotoAKilledSaveLeftPartWrittenBackAtTheNextStartAndSaysSo) {
    // A save into a photo's own file (it has another name) killed halfway, as an undo
    // may be: no drop record is left, only the journal's.
    const auto photo = Copy("canon-ixus.jpg", "a.jpg");
    std::filesystem::create_hard_link(photo, dir_ / "b.jpg");
    const auto before = ReadBytes(photo);
    const std::filesystem::path journalFolder = cache_ / "killed";
    // The save runs in a child process so that it can be killed for real. No destructor or cleanup
    // runs there, and what the journal has on disk is all that is left to recover from.
    const int status = testing::InChild([&] {
        UndoJournal journal(journalFolder);
        journal.BeginBatch();
        SaveHooks hooks;
        hooks.reached = [](SaveStep step) {
            if (step == SaveStep::PartWrittenInPlace) ::raise(SIGKILL);
            return 0;
        };
        // The context holds the journal and the hook but no drop record, which sets this apart
        // from an interrupted drop.
        testing::StampOne(photo, StampDate{2007, 3, 15}, settings_, SaveContext{nullptr, &journal, &hooks});
        return 0;
    });
    // 128 plus the signal's number is how a death by signal is told, so this makes sure that the
    // child died at the hook and did not simply finish.
    ASSERT_EQ(status, 128 + SIGKILL);
    ASSERT_NE(ReadBytes(photo), before) << "part-written";

    const TempDir records;
    // A new journal on the same folder stands for the next start and finds what the killed process
    // left there.
    UndoJournal journal(journalFolder);
    PhotoController::Context context{settings_, store_, &journal};
    // The folder for drop records is empty, so anything that is told below has to come from the
    // journal.
    context.dropRecords = records.path();
    RecordedController next{context};
    int offers = 0;
    QObject::connect(&next.controller, &PhotoController::dropInterrupted, [&] { ++offers; });
    // The 0 counts the photos of an interrupted drop, of which there is none. The photo given back
    // is told in a line of its own.
    EXPECT_EQ(next.controller.TellInterruptedDrop(), 0);
    EXPECT_EQ(ReadBytes(photo), before);
    // The content went back into the same file, so the other name shows it too.
    EXPECT_EQ(ReadBytes(dir_ / "b.jpg"), before);
    EXPECT_EQ(next.lines, std::vector<std::string>{
                              "1 photo left part-written by a save that was cut short got its previous content "
                              "back."});
    EXPECT_EQ(offers, 0) << "no drop to undo";
    // Putting the photo back is a repair and not an operation of the user, so it does not appear
    // on the undo stack.
    EXPECT_FALSE(next.controller.CanUndo());
}

TEST_F(AnUndoneBatch, staysTheOneToUndoWhenABatchAfterItUpdatedNothing) {
    const auto photo = Copy("canon-ixus.jpg");
    const auto before = ReadBytes(photo);
    ASSERT_EQ(Run(2007, 3, 3, {photo}), 1u);
    EXPECT_TRUE(undoable_.controller.CanUndo());
    testing::WriteText(dir_ / "notes.jpg", "not a photo\n");
    ASSERT_EQ(Run(2007, 3, 5, {dir_ / "notes.jpg"}), 0u);
    EXPECT_EQ(undoable_.controller.UndoStack().count(), 1) << "a batch that changed nothing is nothing to undo";
    ASSERT_TRUE(undoable_.controller.Undo());
    ASSERT_TRUE(undoable_.Wait());
    EXPECT_EQ(undoable_.lines.back(), "1 file restored.");
    EXPECT_EQ(ReadBytes(photo), before);
    // With an empty stack Undo still returns true but starts no batch. Its line is there at once,
    // so nothing is waited for.
    ASSERT_TRUE(undoable_.controller.Undo());
    EXPECT_EQ(undoable_.lines.back(), "Nothing to undo.");
}

// Operations kept one above the other, each undone in turn back to the first.
class UndoLevels : public AnUndoneBatch {
protected:
    // Waits for the batch the intent started.
    void Done(bool started) {
        // The intent has already run as the argument of the call. If it was refused, the ASSERT
        // returns here rather than wait for a batch that never began.
        ASSERT_TRUE(started);
        ASSERT_TRUE(undoable_.Wait());
    }
    std::string DayOfPhoto(const std::filesystem::path& photo) {
        const DayPhotos* day = store_.FindDayOfPhoto(photo);
        return day ? std::to_string(day->month) + "-" + std::to_string(day->day) : "none";
    }
};

// Each round makes three operations, undoes them from the last to the first, does the first again,
// and then replaces what could still be redone with a new drop.
TEST_F(UndoLevels, giveBackWhatEachOperationFoundByteForByteAndPutThePhotosBackWhereTheyLay) {
    struct Case {
        const char* name;
        bool backup;
        bool secondName;  // b has a hard link: its operations write into its own file
    };
    const Case cases[] = {{"backups off", false, false}, {"backups on", true, false}, {"a photo with two names", false, true}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.backup = c.backup;
        // The round is counted up here and used unchanged in the names after it, so the copies of
        // one round share a number and do not collide with those of the round before.
        const auto a = Copy("canon-ixus.jpg", "a" + std::to_string(++round) + ".jpg");
        const auto b = Copy("nikon-e950.jpg", "b" + std::to_string(round) + ".jpg");
        if (c.secondName) std::filesystem::create_hard_link(b, dir_ / ("b-too" + std::to_string(round) + ".jpg"));
        using Bytes = std::vector<std::uint8_t>;
        // What each photo held, and where it lay, before each operation.
        std::vector<std::pair<Bytes, Bytes>> held;
        std::vector<std::pair<std::string, std::string>> lay;
        // Called before each operation, so that held[i] and lay[i] are what operation i found,
        // which is what undoing it must give back. For the drop, the place is "none" for both
        // photos.
        const auto snapshot = [&] {
            held.emplace_back(ReadBytes(a), ReadBytes(b));
            lay.emplace_back(DayOfPhoto(a), DayOfPhoto(b));
        };
        snapshot();
        Done(undoable_.controller.DropPhotos({2007, 3, 15}, {a, b}));
        EXPECT_EQ(undoable_.controller.UndoStack().undoText().toStdString(), "drop of 2 photos on 15 March 2007");
        snapshot();
        Done(undoable_.controller.MovePhoto({2007, 3, 15}, {2007, 3, 16}, b));
        EXPECT_EQ(undoable_.controller.UndoStack().undoText().toStdString(),
                  "move of " + b.filename().string() + " to 16 March 2007");
        snapshot();
        Done(undoable_.controller.SetExactTime({2007, 3, 16}, b, ChosenTime{true, 8, 30, 0}));
        EXPECT_EQ(undoable_.controller.UndoStack().undoText().toStdString(), "exact time of " + b.filename().string());
        EXPECT_EQ(DayOfPhoto(a), "3-15");
        EXPECT_EQ(DayOfPhoto(b), "3-16");
        EXPECT_EQ(testing::ExifToolTag(b, "DateTimeOriginal"), "2007:03:16 08:30:00");

        // Level 2 undoes the exact time, level 1 the move and level 0 the drop. Only the drop
        // touched both photos, hence its "2 files restored."; a is still compared at each level,
        // to show that b's undos leave it alone.
        for (int level = 2; level >= 0; --level) {
            SCOPED_TRACE("undoing level " + std::to_string(level + 1));
            Done(undoable_.controller.Undo());
            EXPECT_EQ(undoable_.lines.back(), level == 0 ? "2 files restored." : "1 file restored.");
            EXPECT_EQ(ReadBytes(a), held[level].first);
            EXPECT_EQ(ReadBytes(b), held[level].second);
            EXPECT_EQ(DayOfPhoto(a), lay[level].first);
            EXPECT_EQ(DayOfPhoto(b), lay[level].second);
        }
        EXPECT_FALSE(undoable_.controller.CanUndo());
        // Undoing by a renamed file would give the old content back under b's first name only, so
        // the second name is read as well.
        if (c.secondName) {
            EXPECT_EQ(ReadBytes(dir_ / ("b-too" + std::to_string(round) + ".jpg")), held[0].second);
        }

        // Done again, the first operation dates both photos anew, and can be undone again.
        ASSERT_TRUE(undoable_.controller.CanRedo());
        // A redo dates the photos again instead of copying back earlier bytes, so the dates are
        // checked and not the content.
        Done(undoable_.controller.Redo());
        EXPECT_EQ(undoable_.lines.back(), "2 files updated.");
        EXPECT_EQ(DateTimeOf(a), "2007-3-15");
        EXPECT_EQ(DateTimeOf(b), "2007-3-15");
        EXPECT_EQ(DayOfPhoto(b), "3-15");
        // Only the drop was done again. The move and the exact time are still undone above it,
        // with the move next in line.
        EXPECT_EQ(undoable_.controller.UndoStack().redoText().toStdString(),
                  "move of " + b.filename().string() + " to 16 March 2007");
        Done(undoable_.controller.Undo());
        EXPECT_EQ(ReadBytes(a), held[0].first);
        EXPECT_EQ(ReadBytes(b), held[0].second);
        // A new operation drops what was undone above it.
        Done(undoable_.controller.DropPhotos({2007, 3, 20}, {a}));
        EXPECT_FALSE(undoable_.controller.CanRedo());
        Done(undoable_.controller.Undo());
        EXPECT_EQ(ReadBytes(a), held[0].first);
        EXPECT_EQ(HiddenFiles(dir_.path()), std::vector<std::string>{}) << "no kept content stays beside the photos";
        store_.RemovePhoto(a);
        store_.RemovePhoto(b);
    }
}

TEST_F(UndoLevels, leaveAPhotoAnotherProgramChangedBetweenTwoUndosAlone) {
    const auto photo = Copy("canon-ixus.jpg");
    Done(undoable_.controller.DropPhotos({2007, 3, 15}, {photo}));
    Done(undoable_.controller.DropPhotos({2007, 3, 16}, {photo}));
    Done(undoable_.controller.Undo());
    ASSERT_EQ(DateTimeOf(photo), "2007-3-15");
    // The photo no longer holds what the first drop wrote, so that drop's undo must leave it alone
    // even though the undo before it succeeded.
    testing::WriteText(photo, "changed by another program\n");
    Done(undoable_.controller.Undo());
    EXPECT_EQ(undoable_.lines.back(), "0 files restored, 1 not restored - click for details");
    const auto now = ReadBytes(photo);
    EXPECT_EQ(std::string(now.begin(), now.end()), "changed by another program\n");
}

TEST_F(UndoLevels, keepTheLatestOperationsAndLetTheOldestGoWithWhatItKept) {
    settings_.backup = false;
    const auto photo = Copy("canon-ixus.jpg");
    // One operation more than the stack keeps, so that exactly the oldest one falls out.
    const int operations = PhotoController::kUndoLevels + 1;
    std::vector<std::vector<std::uint8_t>> held;
    for (int i = 0; i < operations; ++i) {
        held.push_back(ReadBytes(photo));
        // Each drop uses the next day of March, so every operation changes the content. The days
        // run up to kUndoLevels + 1, which must not pass 31.
        Done(undoable_.controller.DropPhotos({2007, 3, 1 + i}, {photo}));
    }
    EXPECT_EQ(undoable_.controller.UndoStack().count(), PhotoController::kUndoLevels);
    // With backups off, the previous content stays under a hidden name beside the photo. Equal
    // numbers show that the operation which fell out took its kept content with it.
    EXPECT_EQ(HiddenFiles(dir_.path()).size(), static_cast<std::size_t>(PhotoController::kUndoLevels))
        << "one previous content kept beside the photo for each operation kept";
    while (undoable_.controller.CanUndo()) Done(undoable_.controller.Undo());
    // held[0] went with the oldest operation, so undoing everything stops at held[1], the photo as
    // the first drop had dated it: 1 March.
    EXPECT_EQ(ReadBytes(photo), held[1]) << "as the oldest operation kept found it";
    EXPECT_EQ(DateTimeOf(photo), "2007-3-1");
}

TEST_F(ARunningBatch, destroyedWhileAnUndoRunsLetsTheUndoEndFirst) {
    const auto photo = Copy("canon-ixus.jpg");
    const auto before = ReadBytes(photo);
    auto controller =
        std::make_unique<PhotoController>(PhotoController::Context{settings_, store_, &journal_, &held_.hooks});
    ASSERT_TRUE(controller->DropPhotos({2007, 3, 15}, {photo}));
    held_.Release();  // the drop's save
    // This controller is not wrapped in a RecordedController, so the shared helper waits for its
    // batch.
    ASSERT_TRUE(testing::WaitForBatchEnd(*controller));
    ASSERT_TRUE(controller->Undo());
    // The undo's save is held on the worker while the controller goes; let go from
    // elsewhere, since the destructor waits for it.
    ASSERT_TRUE(held_.Arrived(2));
    // The pause gives the test's thread time to enter the destructor before the save goes on.
    // Released before that, the undo could end first and the wait would not be tested.
    std::thread letGo([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        held_.Release();
    });
    // This blocks until the other thread releases the save. If the destructor did not wait, the
    // undo would be left running on members that are gone.
    controller.reset();
    letGo.join();
    EXPECT_EQ(ReadBytes(photo), before) << "the undo ran to its end with everything it reads";
}

TEST_F(AnUndoneBatch, saysHowManyFilesCameBackAndNamesTheOthers) {
    const auto kept = Copy("canon-ixus.jpg"), changed = Copy("nikon-e950.jpg");
    ASSERT_EQ(Run(2007, 3, 5, {kept, changed}), 2u);
    // The change comes after the batch and before the undo, so the content is no longer the one
    // the batch wrote.
    testing::WriteText(changed, "changed by another program\n");
    ASSERT_TRUE(undoable_.controller.Undo());
    ASSERT_TRUE(undoable_.Wait());
    EXPECT_EQ(undoable_.lines.back(), "1 file restored, 1 not restored - click for details");
    // The reason stands on the photo left alone, while the one given back has an empty reason.
    EXPECT_EQ(Lines(undoable_.controller.ReportLines()),
              (std::vector<std::string>{kept.string() + " | restored | ",
                                        changed.string() + " | not restored | Changed since the batch: left alone."}));
}

TEST_F(AnUndoneBatch, keepsOldContentBesideThePhotosWhenTheCacheCannotAndSaysSoOnlyWhenNeitherCan) {
    struct Case {
        const char* name;
        const char* mount;    // tmpfs options of the cache
        bool readOnly;
        std::size_t nameLength;  // 0: the camera's name; else long enough to leave no room beside it
        std::size_t restored;
    };
    // A read-only cache keeps the old content under a hidden name beside each photo;
    // with no room for such a name it keeps nothing, and a tiny cache on another file
    // system keeps the two smaller photos.
    const Case cases[] = {{"a read-only cache, hidden names beside the photos", "size=64k", true, 0, 3},
                          {"a read-only cache and no room beside the photos", "size=64k", true, 236, 0},
                          {"a tiny cache on another file system", "size=256k", false, 236, 2}};
    // A long name has 236 letters and ".jpg", 240 bytes in all. File systems commonly allow 255,
    // so the 15 left are too few for a hidden name made from it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const testing::TmpfsMount cache(folder / "cache", c.mount, c.readOnly);
        // A skip returns from the whole test, so the cases after this one are not run either.
        if (!cache.Mounted()) GTEST_SKIP() << cache.Why();
        UndoJournal journal(folder / "cache" / "veltrin");
        // With backups on, the undo would take the old content from the backups and these limits
        // would not matter.
        settings_.backup = false;
        RecordedController recorded{PhotoController::Context{settings_, store_, &journal}};
        std::vector<std::filesystem::path> photos;
        std::vector<std::vector<std::uint8_t>> before;
        int n = 0;
        // The order counts: the largest photo is last, so the tiny cache keeps the first two and
        // the check of i < c.restored below holds.
        for (const char* camera : {"fujifilm-finepix40i.jpg", "sony-cybershot.jpg", "nikon-e950.jpg"}) {
            const std::string name = c.nameLength ? std::string(c.nameLength, static_cast<char>('a' + n)) + ".jpg" : camera;
            photos.push_back(folder / name);
            std::filesystem::copy_file(CorpusDir() / camera, photos.back());
            before.push_back(ReadBytes(photos.back()));
            ++n;
        }
        ASSERT_TRUE(recorded.controller.DropPhotos({2007, 3, 15}, photos));
        ASSERT_TRUE(recorded.Wait());
        // Not being able to keep the old content does not stop the dating; all three photos get
        // the new day in each case.
        for (const auto& photo : photos) EXPECT_EQ(DateTimeOf(photo), "2007-3-15") << photo;
        const bool keptAll = c.restored == photos.size();
        // The user is warned when the drop ends, in the same line as the summary, and not only
        // when an undo falls short.
        EXPECT_EQ(recorded.lines,
                  std::vector<std::string>{keptAll ? std::string("3 files updated.")
                                                   : "3 files updated. This drop cannot be fully undone: the previous "
                                                     "content of some photos could not be kept."});

        // The batch can be undone even where nothing was kept: the undo then runs and names each
        // photo it could not give back.
        ASSERT_TRUE(recorded.controller.CanUndo());
        ASSERT_TRUE(recorded.controller.Undo());
        ASSERT_TRUE(recorded.Wait());
        for (std::size_t i = 0; i < photos.size(); ++i) EXPECT_EQ(ReadBytes(photos[i]) == before[i], i < c.restored);
        if (keptAll) {
            EXPECT_EQ(recorded.lines.back(), "3 files restored.");
        } else {
            // With 0 restored this reads "0 files restored, 3 not restored", and with 2 it reads
            // "2 files restored, 1 not restored".
            EXPECT_EQ(recorded.lines.back(), std::to_string(c.restored) + (c.restored == 1 ? " file" : " files") +
                                                 " restored, " + std::to_string(3 - c.restored) +
                                                 " not restored - click for details");
            EXPECT_EQ(Lines(recorded.controller.ReportLines()).back(),
                      photos.back().string() + " | not restored | Its previous content could not be kept.");
        }
        // After the undo nothing hidden may stay beside the photos, neither content already given
        // back nor an attempt that failed.
        EXPECT_EQ(HiddenFiles(folder.path()), std::vector<std::string>{});
    }
}

TEST_F(AnUndoneBatch, withBackupsOnKeepsNothingInTheCacheAndGivesBackFromTheBackups) {
    // The read-only mount covers the journal's own folder, so whatever the batch tried to keep
    // there would fail. Declared inside the test, it is gone before the fixture removes the folder
    // around it.
    const testing::TmpfsMount readOnly(cache_ / "veltrin", "size=64k", true);
    if (!readOnly.Mounted()) GTEST_SKIP() << readOnly.Why();
    const auto photos = std::vector{Copy("canon-ixus.jpg"), Copy("nikon-e950.jpg")};
    const auto before = std::vector{ReadBytes(photos[0]), ReadBytes(photos[1])};
    ASSERT_EQ(Run(2007, 3, 5, photos), 2u);
    // The line carries no warning, so the batch counted on the backups and did not take the
    // unwritable cache for a loss.
    EXPECT_EQ(undoable_.lines.back(), "2 files updated.");
    ASSERT_TRUE(undoable_.controller.Undo());
    ASSERT_TRUE(undoable_.Wait());
    EXPECT_EQ(undoable_.lines.back(), "2 files restored.");
    EXPECT_EQ(ReadBytes(photos[0]), before[0]);
    EXPECT_EQ(ReadBytes(photos[1]), before[1]);
}

TEST_F(ADropBatch, cutShortByAKillIsToldAtTheNextStartAndLeavesNoTemporaryFile) {
    settings_.backup = false;
    const std::vector<std::filesystem::path> paths = {Copy("canon-ixus.jpg"), Copy("nikon-e950.jpg"),
                                                      Copy("sony-cybershot.jpg")};
    // The first photo's old bytes are not needed, as it is dated before the kill; the other two
    // must come through unchanged.
    const auto secondBefore = ReadBytes(paths[1]), thirdBefore = ReadBytes(paths[2]);
    const TempDir records;
    // The drop as a window runs it, killed once the second photo's new content is
    // written beside it: the first is done, the other two are not.
    const int status = testing::InChild([&] {
        int written = 0;
        SaveHooks hooks;
        hooks.reached = [&](SaveStep step) {
            // The count goes by saves, so the second photo dies with its temporary file written
            // but not yet put in its place. The window of one below makes sure that the first
            // photo is finished by then.
            if (step == SaveStep::TempWritten && ++written == 2) ::raise(SIGKILL);
            return 0;
        };
        // The record names all the paths before the first is stamped, and the pipeline is given it
        // to work with. That is how the next start can tell which photos were not reached.
        DropRecord record(records.path(), paths);
        StampPipeline pipeline(SaveContext{nullptr, nullptr, &hooks}, PipelineWindow{1}, &record);
        for (const auto& path : paths) pipeline.Stamp(path, StampDate{2007, 3, 15}, settings_, {});
        pipeline.Finish();
        return 0;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
    ASSERT_EQ(HiddenFiles(dir_.path()).size(), 1u) << "the second photo's temporary file";

    PhotoController::Context context{settings_, store_};
    context.dropRecords = records.path();
    RecordedController again{context};
    // Two of the three photos were not done: the one whose save was cut short and the one never
    // begun.
    EXPECT_EQ(again.controller.TellInterruptedDrop(), 2);
    EXPECT_EQ(again.lines, std::vector<std::string>{"The last drop was interrupted: 2 photos kept their old date."});
    // The cleanup also covers the temporary file found above, not just the record.
    EXPECT_EQ(HiddenFiles(dir_.path()), std::vector<std::string>{});
    EXPECT_EQ(DateTimeOf(paths[0]), "2007-3-15");
    EXPECT_EQ(ReadBytes(paths[1]), secondBefore);
    EXPECT_EQ(ReadBytes(paths[2]), thirdBefore);
    // Told once: the record is gone.
    EXPECT_EQ(again.controller.TellInterruptedDrop(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(records.path()));

    // A drop that runs to its end leaves no record, and one that runs is not taken
    // for a dead one.
    HeldSaves held;
    // `held` is declared before the controller that uses its hooks, and so outlives it.
    PhotoController::Context holding{settings_, store_, nullptr, &held.hooks};
    holding.dropRecords = records.path();
    RecordedController running{holding};
    ASSERT_TRUE(running.controller.DropPhotos({2007, 3, 16}, {paths[1]}));
    ASSERT_TRUE(held.Arrived(1));
    // The record is on disk while the save is held. The next check asks another controller about
    // it, which must see that the drop is still alive and neither report nor remove it.
    EXPECT_FALSE(std::filesystem::is_empty(records.path()));
    EXPECT_EQ(again.controller.TellInterruptedDrop(), 0);
    held.Release();
    ASSERT_TRUE(running.Wait());
    EXPECT_TRUE(std::filesystem::is_empty(records.path()));
    // The controller still has only its first line, so the later calls that returned 0 also said
    // nothing.
    EXPECT_EQ(again.lines.size(), 1u);
}

TEST(AnUndoOutcome, saysHowManyFilesCameBackInOneLineAndEachFileInTheReport) {
    struct Case {
        UndoJournal::Outcome outcome;
        std::string shown;
        std::vector<std::string> report;
    };
    // The outcome's four lists are, in order, the files restored, those changed since, those not
    // restored without a given reason, and those whose content was not kept. The last three are
    // added up as "not restored": one changed and one without a reason make 2. The report goes
    // through the lists in the same order.
    const Case cases[] = {
        {{{"/p/a.jpg", "/p/b.jpg"}, {}, {}, {}},
         "2 files restored.",
         {"/p/a.jpg | restored | ", "/p/b.jpg | restored | "}},
        {{{"/p/a.jpg"}, {"/p/b.jpg", "/p/c.jpg"}, {}, {}},
         "1 file restored, 2 not restored - click for details",
         {"/p/a.jpg | restored | ", "/p/b.jpg | not restored | Changed since the batch: left alone.",
          "/p/c.jpg | not restored | Changed since the batch: left alone."}},
        {{{}, {"/p/b.jpg"}, {"/p/c.jpg"}, {}},
         "0 files restored, 2 not restored - click for details",
         {"/p/b.jpg | not restored | Changed since the batch: left alone.", "/p/c.jpg | not restored | "}},
        {{{"/p/a.jpg"}, {}, {}, {"/p/d.jpg"}},
         "1 file restored, 1 not restored - click for details",
         {"/p/a.jpg | restored | ", "/p/d.jpg | not restored | Its previous content could not be kept."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UndoSummary(c.outcome).toStdString(), c.shown);
        EXPECT_EQ(Lines(UndoReport(c.outcome)), c.report) << c.shown;
    }
}

TEST(AStampOutcome, countsFileTimeOnlyAndFailuresApartFromTheUpdatedFiles) {
    using Kind = FileOutcome::Kind;
    struct Case {
        std::vector<Kind> kinds;
        std::string shown;
    };
    // A finished batch counts files whose time alone was changed apart from the updated ones, but
    // a stopped one adds them together: Updated and FileTimeOnly give "2 updated". NotAPhoto
    // counts as failed, and SamePhoto is not counted at all. The hint to click appears only where
    // something failed.
    const Case cases[] = {
        {{Kind::Updated, Kind::Updated}, "2 files updated."},
        {{}, "0 files updated."},
        {{Kind::Updated, Kind::FileTimeOnly}, "1 file updated, 1 file time only."},
        {{Kind::Failed, Kind::Updated, Kind::NotAPhoto}, "1 file updated, 2 failed - click for details"},
        {{Kind::FileTimeOnly, Kind::Failed, Kind::Updated, Kind::Updated, Kind::FileTimeOnly},
         "2 files updated, 2 file time only, 1 failed - click for details"},
        // A photo's other names are counted under its first.
        {{Kind::Updated, Kind::SamePhoto, Kind::SamePhoto}, "1 file updated."},
        {{Kind::Failed, Kind::SamePhoto}, "0 files updated, 1 failed - click for details"},
        // Stopped: whatever was saved counts as updated; the rest was never begun.
        {{Kind::Updated, Kind::FileTimeOnly, Kind::SamePhoto, Kind::NotStarted, Kind::NotStarted},
         "Stopped: 2 updated, 2 left as they were."},
        {{Kind::NotStarted}, "Stopped: 0 updated, 1 left as they were."},
        {{Kind::Updated, Kind::NotAPhoto, Kind::Failed, Kind::NotStarted},
         "Stopped: 1 updated, 2 failed, 1 left as they were - click for details"},
    };
    for (const Case& c : cases) {
        std::vector<FileOutcome> outcomes;
        // Every outcome carries a failure here, even the updated ones, so the counts must come
        // from the kind and not from whether a failure is set.
        for (const Kind kind : c.kinds) outcomes.push_back({"/p/x.jpg", kind, Failure{SaveError::InvalidExif}, {}});
        EXPECT_EQ(StampSummary(outcomes).toStdString(), c.shown);
    }
    // A file's notes and its failure, each on its own file's line.
    const std::vector<FileOutcome> outcomes = {
        {"/p/a.jpg", Kind::Updated, {}, {StampNote::XmpUnreadable}},
        {"/p/b.jpg", Kind::FileTimeOnly, {}, {}},
        {"/p/c.jpg", Kind::Failed, Failure{SaveError::UnableToWrite, ENOSPC}, {}},
        {"/p/d.jpg", Kind::Failed, Failure{SaveError::UnableToWrite, ENOSPC}, {}},
        {"/p/link.jpg", Kind::SamePhoto, {}, {}, "/p/a.jpg"},
        {"/p/e.jpg", Kind::NotStarted, {}, {}},
    };
    // Two files that failed for the same reason keep a line each. A note on an updated file takes
    // the place of the reason without making the file a failure.
    EXPECT_EQ(Lines(StampReport(outcomes)),
              (std::vector<std::string>{
                  "/p/a.jpg | updated | Its XMP block cannot be read: the XMP dates were left as they were.",
                  "/p/b.jpg | updated (file time only: no selected date field) | ",
                  "/p/c.jpg | failed | Unable to write file. (No space left on device)",
                  "/p/d.jpg | failed | Unable to write file. (No space left on device)",
                  "/p/link.jpg | same photo as /p/a.jpg | ", "/p/e.jpg | not started | "}));
    const std::vector<ReportLine> report = StampReport(outcomes);
    // The two are c.jpg and d.jpg. The flag stays off for a note, for another name of the same
    // photo and for a file not started.
    EXPECT_EQ(std::count_if(report.begin(), report.end(), [](const ReportLine& l) { return l.failed; }), 2)
        << "only the failures have details to offer";
}

}  // namespace
}  // namespace veltrin
