// One batch as far as it can be taken back: the previous content of every file it
// rewrote, kept by its journal, and the day each of those photos lay on before.
#pragma once

#include <QImage>

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "core/dates.h"
#include "filesafety/undo_journal.h"
#include "photos/photo_date.h"

namespace veltrin {

struct SaveHooks;

class BatchUndo {
public:
    explicit BatchUndo(UndoJournal& journal) : journal_(journal) {}
    BatchUndo(const BatchUndo&) = delete;
    BatchUndo& operator=(const BatchUndo&) = delete;

    // A new batch: the one before can no longer be undone.
    void Begin();
    // The batch updated the photo, which lay on the day before it (none: off the calendar).
    // A photo met twice in one batch keeps the day it had before the first time.
    void Updated(const std::filesystem::path& photo, std::optional<CalendarDay> before);
    // The photo the batch updated lay on the day before under another of its names,
    // which no longer shows it: it goes back there when its own name lay on none.
    void AlsoBefore(const std::filesystem::path& photo, std::optional<CalendarDay> before);
    // At the start: the batch a killed process left before its end becomes the one to
    // undo; the number of photos it rewrote (0: none, and nothing to undo). Those photos
    // lay on no day of this calendar.
    int AdoptInterrupted();
    // Whether the last batch left anything to give back.
    bool Empty() const { return journal_.Empty(); }
    UndoJournal& Journal() { return journal_; }

    // A restored photo with the day it goes back to (none: off the calendar), its
    // thumbnail made from the content given back (the placeholder where none can be) and the
    // dates that content carries (none when they cannot be read).
    struct Restored {
        std::filesystem::path photo;
        std::optional<CalendarDay> day;
        QImage thumbnail;
        std::optional<PhotoDates> dates;
    };
    // Every file of the last batch gets its previous content and times back; files
    // changed since, or that could not be written, stay as they are. Runs beside the
    // window: the calendar is changed from the result. Afterwards there is nothing left
    // to undo. `hooks`: the stops of tests' saves; none: the system's.
    UndoJournal::Outcome Undo(std::vector<Restored>& restored, double thumbnailRatio = 1.0,
                              const SaveHooks* hooks = nullptr);

private:
    UndoJournal& journal_;
    std::map<std::filesystem::path, std::optional<CalendarDay>> daysBefore_;
};

}  // namespace veltrin
