// The batch that a drop on a day runs: every dropped photo placed on the day, dated
// and saved, then one line of status.
#pragma once

#include <compare>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "filesafety/undo_journal.h"

namespace veltrin {

class DayPhotoStore;
class ErrorReport;
class FolderSyncList;

// Where the batch tells the user how it goes: the window's hint bar.
class BatchStatus {
public:
    virtual ~BatchStatus() = default;
    // Shown at once, and visibly so even while the batch still runs.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void RetireHint(int hint) = 0;
};

// The time of day chosen in the date and time dialog; without one a drop keeps the
// rule of the options.
struct ChosenTime {
    bool known = false;  // false: the photo's time is unknown
    int hour = 12;
    int minute = 0;
    int second = 0;
};

// One day of the calendar; ordered as the days are.
struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const CalendarDay&) const = default;
};

// The last batch as far as it can be taken back: the previous content of every file it
// rewrote, kept by the journal, and the day each of those photos lay on before.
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
    // Whether the last batch left anything to give back.
    bool Empty() const { return journal_.Empty(); }
    UndoJournal& Journal() { return journal_; }

    // Every file of the last batch gets its previous content and times back, and each
    // restored photo goes back to its previous day, or off the calendar. Files changed
    // since, or that could not be written, stay as they are, and so do their photos.
    // Afterwards there is nothing left to undo.
    UndoJournal::Outcome Undo(DayPhotoStore& store);

private:
    UndoJournal& journal_;
    std::map<std::filesystem::path, std::optional<CalendarDay>> daysBefore_;
};

struct BatchContext {
    DayPhotoStore& store;
    const Options& options;
    ErrorReport& report;
    BatchStatus& status;
    // Without one the batch cannot be undone.
    BatchUndo* undo = nullptr;
};

void ShowProgress(BatchStatus& status, int n);
void ShowUpdatedCount(BatchStatus& status, int n);
// Shows the collected messages and empties the report.
void ShowErrorReport(BatchStatus& status, ErrorReport& report);
// Adds "Bad jpg format" with the path to the report; shows nothing.
void ReportBadJpeg(ErrorReport& report, const std::filesystem::path& path);
// "%d file(s) restored.", then the files left alone because they changed since the
// batch, then those that could not be written back, each list naming its paths.
void ShowUndoOutcome(BatchStatus& status, const UndoJournal::Outcome& outcome);

// One photo: placed on the day (which makes its thumbnail), then loaded, dated and
// saved. True when the file was updated; otherwise it is on no new day and the reason
// is in the report. Without a folder list the photo's folder is flushed at once.
bool DateStampFile(const BatchContext& batch, int year, int month, int day, const std::filesystem::path& path,
                   const std::optional<ChosenTime>& time = std::nullopt, FolderSyncList* folders = nullptr);

// Every path in order onto the day, progress before each, then the count of updated
// files or the collected report, and hint 137 retired. Returns the count updated. With
// an undo record the batch replaces the last one there.
int DateStampBatch(const BatchContext& batch, int year, int month, int day,
                   const std::vector<std::filesystem::path>& paths,
                   const std::optional<ChosenTime>& time = std::nullopt);

}  // namespace veltrin
