// What the window says after a batch: the hint bar's counts, and the report window
// that lists every file with its outcome and the command line's reason, sortable and
// copyable. The program with its real window on the offscreen platform, real files and
// real faults in a temporary folder: a pipe, a folder and a dangling link named like
// photos, a read-only and a full file system, and the command line as the judge of
// the words.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/hint_bar.h"
#include "app/main_frame.h"
#include "app/report_dialog.h"
#include "app/veltrin_app.h"
#include "cli/stamp_command.h"
#include "control/photo_controller.h"
#include "core/settings.h"
#include "support/batch_wait.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"
#include "views/drop_files.h"
#include "views/view_events.h"
#include "views/x_view.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::DropOnDay;
using testing::EnvVarGuard;
using testing::ReadBytes;
using testing::TempDir;

// The program as it starts for a user whose settings show March 2007 in a tall window,
// with its settings and undo journal in the test's folder.
class AReport : public ::testing::Test {
protected:
    // Members are built before this body runs, so the guards can be pointed into dir_ here, before
    // Start constructs the program and asks for its settings path.
    AReport() {
        config_.Set((dir_ / "config").string());
        cache_.Set((dir_ / "cache").string());
        fs::create_directories(dir_ / "photos");
    }

    // The extra settings are appended after backup=false and so land in the [config] section. The
    // file is written before the program is constructed, so the chosen month and fields hold from
    // its first start.
    CMainFrame& Start(const std::string& settings = "") {
        fs::create_directories(dir_ / "config" / "veltrin");
        testing::WriteText(dir_ / "config" / "veltrin" / "veltrin.ini",
                           "[interface]\nyear=2007\nmonth=3\nday=1\nheight=640\n[config]\nbackup=false\n" + settings);
        app_ = std::make_unique<CVeltrinApp>(DefaultSettingsPath());
        // The function returns a reference, and googletest allows its ASSERT macros only in
        // functions returning void, so a failed start is recorded here but does not end the test.
        EXPECT_TRUE(app_->InitInstance());
        QApplication::processEvents();
        // Unlike update, repaint draws at once, so the view has painted itself at least once
        // before a test drops anything on it.
        app_->mainFrame()->ActiveView().repaint();
        return *app_->mainFrame();
    }
    CMainFrame& Frame() { return *app_->mainFrame(); }
    std::string Line() { return Frame().Hints().Text().toStdString(); }

    // Drops on a day of March 2007, the month Start opens, and returns only after the batch has
    // ended, so callers can read the hint bar and the report straight away. A failed wait leaves
    // this helper, not the calling test.
    void Drop(const std::vector<fs::path>& paths, int day) {
        DropOnDay(Frame().ActiveView(), paths, 2007, 3, day);
        ASSERT_TRUE(testing::WaitForBatchEnd(app_->controller()));
    }
    // copy_file throws when the target already exists, so each name can be used once per folder.
    fs::path Copy(const std::string& corpusName, const fs::path& to) {
        fs::copy_file(testing::CorpusDir() / corpusName, to);
        return to;
    }

    QAction* LastReportItem() {
        // The menu is built anew on each call, so the item's enabled state is the current one. The
        // reset deletes the previous menu, and an action returned earlier must not be used after
        // another call.
        menu_.reset(Frame().BuildOptionsMenu());
        for (QAction* action : menu_->actions()) {
            if (action->text() == "Last report...") return action;
        }
        ADD_FAILURE() << "no menu item Last report...";
        return nullptr;
    }
    // The report window, once it is shown.
    ReportDialog* Report() {
        // A report window that exists but is hidden counts as none, so a null result means that
        // the user sees no report.
        auto* report = Frame().findChild<ReportDialog*>();
        return report && report->isVisible() ? report : nullptr;
    }
    // The report's rows as "file | outcome | reason", in the order shown.
    static std::vector<std::string> Rows(const ReportDialog& report) {
        std::vector<std::string> rows;
        // The index follows the order on screen, so these rows change with the sorting. An empty
        // reason still leaves its separator: "good.jpg | updated | ".
        for (int i = 0; i < report.table->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = report.table->topLevelItem(i);
            rows.push_back((row->text(0) + " | " + row->text(1) + " | " + row->text(2)).toStdString());
        }
        return rows;
    }
    // The reason the command line gives for a file it could not update.
    static std::string CommandLineReason(const fs::path& file) {
        // Runs the command inside this process with its output caught in strings. The command
        // really stamps a file it can update, so this is meant for files expected to fail.
        std::ostringstream out, err;
        RunStampCommand({"--date", "2007-03-20", file.string()}, StampOptions{}, out, err);
        std::string line = err.str();
        const std::string prefix = file.string() + ": ";
        // Searching backwards from position 0 can match only at the start, which makes this a
        // starts-with test. Any other output comes back in brackets, so a failed comparison shows
        // what the command said.
        if (line.rfind(prefix, 0) != 0 || line.empty() || line.back() != '\n') return "(no failure: " + line + ")";
        return line.substr(prefix.size(), line.size() - prefix.size() - 1);
    }

    // The order of these members matters, since they are destroyed from last to first: the menu,
    // then the program, then the environment guards and the folder the program worked in.
    TempDir dir_;
    EnvVarGuard config_{"XDG_CONFIG_HOME"};
    EnvVarGuard cache_{"XDG_CACHE_HOME"};
    std::unique_ptr<CVeltrinApp> app_;
    std::unique_ptr<QMenu> menu_;
};

TEST_F(AReport, givesEachFileThatIsNoPhotoTheCommandLinesReasonOnALineOfItsOwnOneClickAway) {
    const fs::path folder = dir_ / "photos";
    const fs::path good = Copy("canon-ixus.jpg", folder / "good.jpg");
    const fs::path pipe = folder / "pipe.jpg", dir = folder / "folder.jpg", dangling = folder / "dangling.jpg",
                   text = folder / "notes.jpg", text2 = folder / "notes2.jpg";
    // Nobody ever writes to this pipe, so a plain blocking open for reading would wait without end
    // instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_directory(dir);
    // The link itself exists but its target is never created, so following it gives "No such file
    // or directory".
    fs::create_symlink(folder / "gone.jpg", dangling);
    testing::WriteText(text, "not a photo\n");
    testing::WriteText(text2, "not a photo either\n");
    // The good photo stands between failing files: the batch has to carry on after a failure, and
    // the rows have to keep the order of the drop.
    std::vector<fs::path> dropped = {pipe, good, dir, dangling, text, text2};
    struct Expected {
        fs::path file;
        std::string reason;
    };
    std::vector<Expected> failures = {{pipe, "Unable to read file: not a regular file (a pipe, a socket or a device)."},
                                      {dir, "Unable to read file. (Is a directory)"},
                                      {dangling, "Unable to read file. (No such file or directory)"},
                                      {text, "Not a photo or video Veltrin can date."},
                                      {text2, "Not a photo or video Veltrin can date."}};
    // No permission stops root: only another user's run sees the file it may not read.
    if (::geteuid() != 0) {
        const fs::path locked = Copy("nikon-e950.jpg", folder / "locked.jpg");
        fs::permissions(locked, fs::perms::none);
        // Added to both lists, so the expected number of failures rises from 5 to 6 along with the
        // files dropped.
        dropped.push_back(locked);
        failures.push_back({locked, "Unable to read file. (Permission denied)"});
    }
    Start();
    EXPECT_FALSE(LastReportItem()->isEnabled()) << "no batch yet";

    Drop(dropped, 15);
    const std::string failed = std::to_string(failures.size());
    EXPECT_EQ(Line(), "1 file updated, " + failed + " failed - click for details");
    EXPECT_TRUE(Frame().Hints().DetailsOffered());
    EXPECT_EQ(testing::ReadText(text), "not a photo\n") << "only read";
    // The batch only offers the details; the window must not open by itself.
    ASSERT_EQ(Report(), nullptr);

    QTest::mouseClick(&Frame().Hints(), Qt::LeftButton, Qt::NoModifier, Frame().Hints().rect().center());
    ReportDialog* report = Report();
    ASSERT_NE(report, nullptr) << "a click on the hint bar opens the report";
    std::vector<std::string> expected;
    // Walks the dropped files rather than the failures, because the report lists the whole batch
    // in its own order, with an empty reason for the updated photo.
    for (const fs::path& file : dropped) {
        if (file == good) {
            expected.push_back(good.string() + " | updated | ");
            continue;
        }
        for (const Expected& e : failures) {
            if (e.file == file) expected.push_back(file.string() + " | failed | " + e.reason);
        }
    }
    EXPECT_EQ(Rows(*report), expected);
    // The command line finds the same words for each of them.
    for (const Expected& e : failures) EXPECT_EQ(CommandLineReason(e.file), e.reason) << e.file;
    EXPECT_TRUE(LastReportItem()->isEnabled());
}

TEST_F(AReport, sortsByAnyColumnCopiesTheSelectedRowsOrAllAndFollowsTheNextBatch) {
    const fs::path folder = dir_ / "photos";
    // Dropped as b, c, a, so the batch's order differs from both the ascending and the descending
    // order of the names.
    const fs::path b = Copy("canon-ixus.jpg", folder / "b.jpg"), c = folder / "c.jpg", a = folder / "a.jpg";
    testing::WriteText(c, "not a photo\n");
    fs::create_directory(a);
    Start();
    Drop({b, c, a}, 15);
    ASSERT_EQ(Line(), "1 file updated, 2 failed - click for details");

    LastReportItem()->trigger();
    ReportDialog* report = Report();
    ASSERT_NE(report, nullptr) << "\"Last report...\" opens it";
    // Each copied row is path, outcome and reason with tabs between and a newline at the end. An
    // updated file has no reason, so its line ends in a tab and the newline.
    const std::string rowB = b.string() + "\tupdated\t\n", rowC = c.string() + "\tfailed\tNot a photo or video Veltrin can date.\n",
                      rowA = a.string() + "\tfailed\tUnable to read file. (Is a directory)\n";
    EXPECT_EQ(report->RowsBytes(false).toStdString(), rowB + rowC + rowA) << "in the batch's order";

    // A click on a header sorts by its column; a second one turns the order round.
    QHeaderView* header = report->table->header();
    // The header gets its mouse events through its viewport, so the position is worked out there:
    // 5 pixels into the section, because a press right at its edge would be taken for resizing the
    // column.
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    clickHeader(0);
    EXPECT_EQ(report->RowsBytes(false).toStdString(), rowA + rowB + rowC);
    clickHeader(0);
    EXPECT_EQ(report->RowsBytes(false).toStdString(), rowC + rowB + rowA);
    // A newly chosen column starts in ascending order. The empty reason comes first, then "Not a
    // photo...", then "Unable to read...", which gives b, c, a.
    clickHeader(2);
    EXPECT_EQ(report->RowsBytes(false).toStdString(), rowB + rowC + rowA) << "by reason";

    // Ctrl+C copies the selected rows in the order shown, "Copy all" every row.
    QClipboard* clipboard = QApplication::clipboard();
    // Emptied first, so that text left from before cannot pass for a copy.
    clipboard->clear();
    // The rows now stand as b, c, a, so selecting the first and the third leaves a gap at c that
    // the copy has to skip.
    report->table->topLevelItem(0)->setSelected(true);
    report->table->topLevelItem(2)->setSelected(true);
    report->table->setFocus();
    QTest::keyClick(report->table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text().toStdString(), rowB + rowA);
    // Two rows are still selected here, yet all three must be copied.
    QTest::mouseClick(report->copyAll, Qt::LeftButton);
    EXPECT_EQ(clipboard->text().toStdString(), rowB + rowC + rowA);

    // Left open, it shows the next batch once it has ended.
    Drop({b}, 16);
    // Without failures the line ends in a full stop and offers no click.
    EXPECT_EQ(Line(), "1 file updated.");
    EXPECT_FALSE(Frame().Hints().DetailsOffered());
    // The same window is reused, and its three old rows are replaced by the new batch's single
    // one, not added to.
    EXPECT_EQ(Report(), report);
    EXPECT_EQ(Rows(*report), std::vector<std::string>{b.string() + " | updated | "});
}

TEST_F(AReport, keepsAndCopiesEachPathAsTheBytesOfItsNameWhereTheyAreNoUtf8) {
    const fs::path folder = dir_ / "photos";
    // Latin-1 names, as an old camera card or archive leaves them: not valid UTF-8.
    const fs::path photo = Copy("canon-ixus.jpg", folder / "caf\xE9.jpg"), text = folder / "n\xF6tes.jpg";
    testing::WriteText(text, "not a photo\n");
    Start();
    // Written as a file manager writes it: each name's bytes percent-encoded.
    QMimeData drag;
    drag.setData(kUriListMime, QByteArray::fromStdString(FileUriList({photo, text})));
    // This form of DropOnDay takes the drag data itself and tells whether the view accepted it, so
    // a refused drop stops the test before it waits for a batch.
    ASSERT_TRUE(DropOnDay(Frame().ActiveView(), drag, 2007, 3, 15).accepted);
    ASSERT_TRUE(testing::WaitForBatchEnd(app_->controller()));
    ASSERT_EQ(Line(), "1 file updated, 1 failed - click for details");
    LastReportItem()->trigger();
    ReportDialog* report = Report();
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->table->topLevelItemCount(), 2);
    // Compared as paths, not as cell text: decoding a lone E9 byte as UTF-8 gives a replacement
    // character, and the name could not be recovered from it.
    EXPECT_EQ(report->PathOf(0), photo);
    EXPECT_EQ(report->PathOf(1), text);

    const std::string expected = photo.native() + "\tupdated\t\n" + text.native() + "\tfailed\tNot a photo or video Veltrin can date.\n";
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    QTest::mouseClick(report->copyAll, Qt::LeftButton);
    ASSERT_NE(clipboard->mimeData(), nullptr);
    // Reads the raw bytes of the format, since text() would hand back a decoded string in which
    // the invalid bytes may be lost.
    EXPECT_EQ(clipboard->mimeData()->data("text/plain").toStdString(), expected);
    report->table->topLevelItem(1)->setSelected(true);
    report->table->setFocus();
    QTest::keyClick(report->table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->mimeData()->data("text/plain").toStdString(),
              text.native() + "\tfailed\tNot a photo or video Veltrin can date.\n");
    // Read back as a terminal pastes it, the path names the photo.
    const std::string pasted = clipboard->mimeData()->data("text/plain").toStdString();
    // The path ends at the first tab. The clipboard holds the row copied last with Ctrl+C, so the
    // name looked up is that of the second row.
    EXPECT_TRUE(fs::exists(fs::path(pasted.substr(0, pasted.find('\t')))));
}

TEST_F(AReport, sizesEachColumnToItsLongestTextAndShowsEveryCellWholeInItsTooltip) {
    const fs::path folder = dir_ / "photos";
    // The longest reason there is, wider than the window leaves a last column.
    const fs::path good = Copy("canon-ixus.jpg", folder / "good.jpg"), pipe = folder / "pipe.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    Start();
    Drop({good, pipe}, 15);
    LastReportItem()->trigger();
    ReportDialog* report = Report();
    ASSERT_NE(report, nullptr);
    QTreeWidget& table = *report->table;
    // Cells and headings may use different fonts, so each is measured with its own metrics.
    const QFontMetrics metrics(table.font());
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(table.columnWidth(column),
                  QFontMetrics(table.header()->font()).horizontalAdvance(table.headerItem()->text(column)));
        for (int i = 0; i < table.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = table.topLevelItem(i);
            EXPECT_EQ(row->toolTip(column), row->text(column));
            // The path column is not held to the width of its texts; for a path cut short on
            // screen, the tooltip checked above carries the whole of it.
            if (column > 0) {
                EXPECT_GE(table.columnWidth(column), metrics.horizontalAdvance(row->text(column)));
            }
        }
    }
    EXPECT_EQ(table.topLevelItem(1)->text(2).toStdString(),
              "Unable to read file: not a regular file (a pipe, a socket or a device).");
}

TEST_F(AReport, givesTheSystemsReasonWhenAPhotoCannotBeWrittenOnAReadOnlyOrAFullDisk) {
    struct Case {
        const char* name;
        bool readOnly;  // else full
        const char* reason;
    };
    const Case cases[] = {
        {"read-only", true, "Unable to write file. (Read-only file system)"},
        {"full", false, "Unable to write file. (No space left on device)"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets a mount point of its own, disk1 and then disk2.
        const fs::path at = dir_ / ("disk" + std::to_string(++round));
        const testing::TmpfsMount disk(at, "size=512k,mode=0755");
        // Mounting usually needs privileges, so a run without them skips the whole test instead of
        // failing it.
        if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.Why();
        // The photo is copied and its bytes are read before the fault is set up, as neither a
        // read-only nor a full disk would take the copy.
        const fs::path photo = Copy("canon-ixus.jpg", at / "photo.jpg");
        const auto before = ReadBytes(photo);
        if (c.readOnly) {
            ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
        } else {
            ASSERT_TRUE(disk.Fill());
        }
        Start();
        Drop({photo}, 15);
        EXPECT_EQ(Line(), "0 files updated, 1 failed - click for details");
        LastReportItem()->trigger();
        ASSERT_NE(Report(), nullptr);
        EXPECT_EQ(Rows(*Report()), std::vector<std::string>{photo.string() + " | failed | " + c.reason});
        // A failed write must leave the photo as it was, byte for byte, and not cut short where
        // the space ran out.
        EXPECT_EQ(ReadBytes(photo), before);
        // Run while the disk is still read-only or full, so the command line meets the same fault
        // as the window.
        EXPECT_EQ(CommandLineReason(photo), c.reason);
        // The menu belongs to the window.
        menu_.reset();
        // The program has to go before disk leaves scope at the end of the round. Otherwise the
        // next Start would also construct a second program while the first was still alive.
        app_.reset();
    }
}

TEST_F(AReport, countsAPhotoWithoutTheSelectedFieldsAsFileTimeOnlyAsTheCommandLineDoes) {
    const fs::path folder = dir_ / "photos";
    // Only DateTimeDigitized chosen: the Canon has one, the Kodak only DateTimeOriginal.
    const fs::path canon = Copy("canon-ixus.jpg", folder / "canon.jpg"),
                   kodak = Copy("kodak-dc210.jpg", folder / "kodak.jpg");
    Start("update_datetime=false\nupdate_datetime_original=false\nupdate_datetime_digitized=true\n");
    Drop({canon, kodak}, 15);
    // The two counts are separate: the Kodak is neither among the updated files nor among the
    // failed ones.
    EXPECT_EQ(Line(), "1 file updated, 1 file time only.");
    EXPECT_FALSE(Frame().Hints().DetailsOffered()) << "nothing failed";
    ASSERT_TRUE(LastReportItem()->isEnabled());
    LastReportItem()->trigger();
    ASSERT_NE(Report(), nullptr);
    EXPECT_EQ(Rows(*Report()),
              (std::vector<std::string>{canon.string() + " | updated | ",
                                        kodak.string() + " | updated (file time only: no selected date field) | "}));
    std::ostringstream out, err;
    // The command takes its options as an argument, so the choice of fields written to the
    // settings above is repeated here.
    StampOptions digitizedOnly;
    digitizedOnly.update_datetime = digitizedOnly.update_datetime_original = false;
    digitizedOnly.update_datetime_digitized = true;
    RunStampCommand({"--date", "2007-03-20", kodak.string()}, digitizedOnly, out, err);
    // Only the first line of the output is compared, the one for the photo; anything after it is
    // left unchecked.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              kodak.string() + ": updated (file time only: no selected date field)");
}

}  // namespace
}  // namespace veltrin
