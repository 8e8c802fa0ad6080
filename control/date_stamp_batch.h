// The batch that dates photos, on the worker thread: each photo's thumbnail made, then
// the photo dated and saved to its own date, then its dates read back. What became of each file
// goes to the window, which alone changes the calendar.
#pragma once

#include <QImage>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "control/batch_runner.h"
#include "core/dates.h"
#include "core/stamp_options.h"
#include "filesafety/failure.h"
#include "filesafety/stamp_pipeline.h"
#include "photos/photo_date.h"

namespace veltrin {

class UndoJournal;
struct SaveHooks;

// The time of day chosen in the date and time dialog; without one a drop keeps the
// rule of the options.
struct ChosenTime {
    bool known = false;  // false: the photo's time is unknown
    int hour = 12;
    int minute = 0;
    int second = 0;
};

// A photo of a batch and the date it is to get: its day, and the time of day chosen
// for it (none: the rule of the options).
struct DateTarget {
    std::filesystem::path photo;
    CalendarDay day;
    std::optional<ChosenTime> time = std::nullopt;
};

// What became of one file of a batch.
struct FileOutcome {
    enum class Kind {
        Updated,       // a date field was written
        FileTimeOnly,  // saved, but none of the selected date fields exists: its file time alone changed
        NotAPhoto,     // no picture could be read from it
        Failed,        // the engine or the save refused it; the file is as it was
        SamePhoto,     // an earlier name of the batch leads to the same file, dated under that one
        NotStarted,    // the batch was stopped before it: the file is as it was
    };
    std::filesystem::path path;
    Kind kind = Kind::Failed;
    std::optional<Failure> failure;  // why, for NotAPhoto and Failed
    std::vector<StampNote> notes;    // about a saved file, which did not stop it
    std::filesystem::path samePhotoAs = {};  // for SamePhoto: the first name of the photo in the batch

    bool Saved() const { return kind == Kind::Updated || kind == Kind::FileTimeOnly; }
};

// One file of the batch as the window is to show it.
struct StampedPhoto {
    FileOutcome outcome;
    QImage thumbnail;  // made before the photo was dated; a placeholder where its picture cannot be
    // Every date it carries, read back once it was saved, so that a field the save left
    // on another day shows; none when it was not saved or cannot be read.
    std::optional<PhotoDates> dates;
};

// A batch's work, fixed when it starts: a switch changed meanwhile reaches the next batch.
struct StampJob {
    std::vector<DateTarget> targets;
    StampOptions options;
    UndoJournal* journal = nullptr;     // keeps the old contents for an undo; none: no undo
    const SaveHooks* hooks = nullptr;   // stops and stand-in calls of tests
    // How long a photo another program holds is waited for, at most.
    std::chrono::milliseconds lockWait{5000};
    double thumbnailRatio = 1.0;  // the device pixel ratio of the screen the thumbnails are for
    PipelineWindow window = {};   // photos written ahead of the disk
    // Where the drop is recorded while it runs (filesafety/drop_record.h); empty: nowhere.
    std::filesystem::path dropRecords;
    // Set before the runner is cancelled as the window closes: a batch that then stops
    // before its end leaves its record and its journal on the disk as a kill would, for
    // the next start to tell and to offer its undo. None: never.
    const std::atomic<bool>* leaveUnfinished = nullptr;
};

// Every target of the job in order, each handed to `done` (on the worker thread) once
// it is finished, until the runner is cancelled: the photos already written by then are
// finished, the rest not begun. A photo named again (filesafety/same_photo.h) is dated
// under its first name only; its other names are told as the same photo. Whether a file
// is a photo it can date, the engine alone says, as on the command line: one whose
// picture cannot be made is dated all the same and shown with a placeholder. The
// folders are flushed once at the end, before the batch counts as done. The batch is
// recorded while it runs.
void DateStampBatch(const StampJob& job, BatchRunner::Control& control,
                    const std::function<void(StampedPhoto)>& done);

}  // namespace veltrin
