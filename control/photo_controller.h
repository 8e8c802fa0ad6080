// What the user asks of the calendar, carried out: photos dropped on a day, a
// thumbnail moved, a day's photos cycled, an exact time set, a photo's dates made to
// agree, photos opened where they are, the last drop undone. The views and the frame
// only express these intents; the controller runs the file work beside the event loop,
// changes the day photo store on the window's thread as each file is done, and owns
// the undo record.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "control/batch_runner.h"
#include "control/batch_summary.h"
#include "control/batch_undo.h"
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
        // Where every batch is kept for an undo; none: nothing can be undone.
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
    // Whether "Undo last drop" has something to give back.
    bool CanUndo() const { return canUndo_; }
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
    // The files of the last batch get back what they held, the photos their days.
    bool UndoLastDrop();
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
    void undoAvailable(bool available);
    // A batch that changed files has ended and its report is ready; `failures` when
    // some file of it was not done as asked.
    void reportReady(bool failures);
    // At the start: the last drop of a killed process was cut short. `keptOld` of its
    // photos kept their old date; `undoable` got the new one and can be given back by
    // "Undo last drop".
    void dropInterrupted(int keptOld, int undoable);

private:
    bool RunStampBatch(const CalendarDay& day, std::vector<std::filesystem::path> paths,
                       std::optional<ChosenTime> time, int hint, const StampOptions& options);
    void FileStamped(const CalendarDay& day, StampedPhoto stamped, std::optional<CalendarDay> before);
    // Whether the batch so far saved the photo under this name.
    bool SavedInBatch(const std::filesystem::path& photo) const;
    // `paths` are the batch's: those it told nothing of were never begun.
    void StampBatchEnded(int hint, const std::vector<std::filesystem::path>& paths);
    void SetCanUndo(bool can);
    void SetReport(std::vector<ReportLine> lines);

    Context context_;
    // Read by the batch at its end, on the worker thread: outlives the runner.
    std::atomic<bool> leaveUnfinished_{false};
    BatchRunner runner_;
    bool dating_ = false;
    std::unique_ptr<BatchUndo> undo_;
    bool canUndo_ = false;
    std::vector<FileOutcome> report_;
    std::vector<ReportLine> reportLines_;
};

}  // namespace veltrin
