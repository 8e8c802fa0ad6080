// What the user asks of the calendar, carried out: photos dropped on a day, a
// thumbnail moved, a day's photos cycled, an exact time set, a photo's dates made to
// agree, photos opened where they are, operations undone and done again. The views and
// the frame only express these intents; the controller runs the file work beside the
// event loop, changes the day photo store on the window's thread as each file is done,
// and keeps each operation that dated photos on its undo stack.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "control/batch_runner.h"
#include "control/batch_summary.h"
#include "control/batch_undo.h"
#include "control/date_operation.h"
#include "control/date_stamp_batch.h"
#include "core/dates.h"
#include "core/stamp_options.h"
#include "photos/photo_opening.h"

namespace veltrin {

class DayPhotoStore;
class UndoJournal;
struct SaveHooks;

class PhotoController : public QObject {
    Q_OBJECT

public:
    // Everything the controller works with; all of it outlives it.
    struct Context {
        // The switches every stamp takes; the window changes them between batches.
        StampOptions& options;
        DayPhotoStore& store;
        // Takes over the batch a killed process left; each operation keeps its own
        // journal in the same folder. None: nothing can be undone.
        UndoJournal* journal = nullptr;
        // Stops and stand-in calls for tests' saves; none: the system's.
        const SaveHooks* hooks = nullptr;
        // How long a photo another program holds is waited for before it fails.
        std::chrono::milliseconds lockWait{5000};
        // How many photos a drop writes ahead of the disk.
        PipelineWindow window = {};
        // Where each drop is recorded while it runs, so that one cut short is told at
        // the next start; empty: nowhere.
        std::filesystem::path dropRecords = {};
    };

    explicit PhotoController(const Context& context, QObject* parent = nullptr);
    ~PhotoController() override;

    // A batch runs; the file-changing intents wait for its end.
    bool Busy() const { return runner_.Running(); }
    // The batch that runs dates photos: a drop, a move, an exact time, dates made to agree.
    bool DatingPhotos() const { return dating_; }
    // How many operations are kept for an undo, at most: the oldest beyond goes, and
    // what it kept with it.
    static constexpr int kUndoLevels = 20;
    // Whether Undo has something to give back, and Redo something to do again.
    bool CanUndo() const { return undoStack_.canUndo(); }
    bool CanRedo() const { return undoStack_.canRedo(); }
    // The operations that dated photos, oldest first; each names itself in its text.
    const QUndoStack& UndoStack() const { return undoStack_; }
    // What became of each file of the last batch that dated files.
    const std::vector<FileOutcome>& LastReport() const { return report_; }
    // Every file of the last batch that changed files (a drop, a move, an exact time,
    // an undo) as the report window lists it; empty before the first.
    const std::vector<ReportLine>& ReportLines() const { return reportLines_; }
    BatchRunner& Runner() { return runner_; }

    // --- Intents. Each file-changing one is refused (false) while a batch runs. ---
    // Files from outside dropped on a day.
    bool DropPhotos(const CalendarDay& day, const std::vector<std::filesystem::path>& paths);
    // A day's current photo dragged onto another day (or back onto its own).
    bool MovePhoto(const CalendarDay& from, const CalendarDay& to, const std::filesystem::path& photo);
    // The photo's exact time of day chosen in the dialog, on its day.
    bool SetExactTime(const CalendarDay& day, const std::filesystem::path& photo, const ChosenTime& time);
    // Every date field of the photo (the Exif fields, their XMP and IPTC copies, the file
    // time) gets the day it lies on, each keeping its own time of day, whatever the
    // switches say; the switches stay as they are, backups as they choose. A batch like
    // a drop's, undone like one.
    bool MakeDatesAgree(const CalendarDay& day, const std::filesystem::path& photo);
    // The next (or, backward, the previous) photo of a day with several becomes current.
    void CyclePhotos(const CalendarDay& day, bool backward);
    // Each named photo, and each JPEG directly inside a named folder, on the day it
    // carries; files untouched. The calendar then shows the month of the earliest.
    bool ShowPhotos(const std::vector<std::filesystem::path>& named);
    // The files of the latest operation not undone get back what they held, the photos
    // their days; the one before is next.
    bool Undo();
    // The latest operation undone runs again: the same photos get the same dates.
    bool Redo();
    // Stops the running batch after the file in hand.
    void Cancel() { runner_.Cancel(); }
    // Stops the running batch after the photos in hand as the window closes: a drop
    // that leaves photos not begun is left on the disk as a kill leaves it, so that the
    // next start tells it and offers to undo the part it did.
    void StopForClose();
    // At the start: a drop that a killed or crashed process left unfinished has its
    // temporary files removed and is told, with the number of photos that kept their
    // old date; the part it did becomes the drop to undo. A photo such a process left
    // part-written in its own file gets its previous content back first, and the line
    // says how many did. The number that kept their old date; 0 when there was none.
    int TellInterruptedDrop();

signals:
    // A line for the hint bar: progress, a summary, a refusal.
    void statusMessage(const QString& text);
    // The user has done what the hint teaches.
    void hintRetired(int hint);
    // The store changed: the views draw its photos again.
    void photosChanged();
    // Opened photos are shown from the month of the earliest.
    void monthToShow(int year, int month);
    void busyChanged(bool busy);
    // A batch that changed files has ended and its report is ready; `failures` when
    // some file of it was not done as asked.
    void reportReady(bool failures);
    // At the start: the last drop of a killed process was cut short. `keptOld` of its
    // photos kept their old date; `undoable` got the new one and can be given back by
    // Undo.
    void dropInterrupted(int keptOld, int undoable);

private:
    class OperationCommand;

    bool RunStampBatch(DateOperation::Kind kind, std::vector<DateTarget> targets, int hint, const StampOptions& options);
    // Runs the operation's dates; its first run, when `first`, is pushed on the undo stack
    // at its end if it changed anything.
    void RunOperation(DateOperation& operation, bool first);
    // Gives back what the operation's last run changed; `earlier` are the operations
    // done before it, told what the undo gave back.
    void UndoOperation(DateOperation& operation, std::vector<DateOperation*> earlier);
    // The operation of the stack's command at the index.
    DateOperation& OperationAt(int index);
    void FileStamped(const CalendarDay& day, StampedPhoto stamped, std::optional<CalendarDay> before, BatchUndo* undo);
    // Whether the batch so far saved the photo under this name.
    bool SavedInBatch(const std::filesystem::path& photo) const;
    // The operation's targets the batch told nothing of were never begun.
    void StampBatchEnded(DateOperation& operation, bool first);
    void SetReport(std::vector<ReportLine> lines);

    Context context_;
    // Read by the batch at its end, on the worker thread: outlives the runner.
    std::atomic<bool> leaveUnfinished_{false};
    bool dating_ = false;
    // Owns the operations done and undone; the worker reads the one it runs.
    QUndoStack undoStack_;
    // The operation in its first run, pushed once it has something to undo.
    std::unique_ptr<DateOperation> running_;
    // An operation undone for good, kept while its undo runs.
    std::unique_ptr<DateOperation> retired_;
    std::vector<FileOutcome> report_;
    std::vector<ReportLine> reportLines_;
    // Last, so that it goes first: a batch still running has stopped before anything it
    // reads is destroyed.
    BatchRunner runner_;
};

}  // namespace veltrin
