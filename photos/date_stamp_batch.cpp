#include "photos/date_stamp_batch.h"

#include "core/messages.h"
#include "filesafety/folder_sync_list.h"
#include "filesafety/photo_stamp.h"
#include "photos/day_photo_store.h"

namespace veltrin {

namespace {

// The paths of a list, one after the other, as a report names them.
std::string JoinPaths(const std::vector<std::filesystem::path>& paths) {
    std::string text;
    for (const auto& path : paths) {
        if (!text.empty()) text += ", ";
        text += path.string();
    }
    return text;
}

}  // namespace

void BatchUndo::Begin() {
    journal_.BeginBatch();
    daysBefore_.clear();
}

void BatchUndo::Updated(const std::filesystem::path& photo, std::optional<CalendarDay> before) {
    daysBefore_.try_emplace(photo, before);
}

UndoJournal::Outcome BatchUndo::Undo(DayPhotoStore& store) {
    UndoJournal::Outcome outcome = journal_.RestoreLastBatch();
    for (const auto& photo : outcome.restored) {
        const auto it = daysBefore_.find(photo);
        const std::optional<CalendarDay> before = it == daysBefore_.end() ? std::nullopt : it->second;
        // Its thumbnail is made again from the content given back; a photo that can
        // no longer be shown leaves the calendar rather than stay on the wrong day.
        if (!before || !store.AddPhoto(before->year, before->month, before->day, photo)) {
            store.RemovePhoto(photo);
        }
    }
    daysBefore_.clear();
    return outcome;
}

void ShowProgress(BatchStatus& status, int n) { status.ShowMessage(FormatMessage(kMsgProcessingFile, n)); }

void ShowUpdatedCount(BatchStatus& status, int n) { status.ShowMessage(FormatMessage(kMsgFilesUpdated, n)); }

void ShowErrorReport(BatchStatus& status, ErrorReport& report) {
    status.ShowMessage(FormatMessage(kMsgErrorSummary, report.Take()));
}

void ReportBadJpeg(ErrorReport& report, const std::filesystem::path& path) {
    report.Append(FormatMessage(kMsgBadJpeg, path.string()));
}

void ShowUndoOutcome(BatchStatus& status, const UndoJournal::Outcome& outcome) {
    std::string text = FormatMessage(kMsgFilesRestored, static_cast<int>(outcome.restored.size()));
    if (!outcome.changed.empty()) text += " " + FormatMessage(kMsgChangedSinceDrop, JoinPaths(outcome.changed));
    if (!outcome.failed.empty()) text += " " + FormatMessage(kMsgNotRestored, JoinPaths(outcome.failed));
    status.ShowMessage(text);
}

bool DateStampFile(const BatchContext& batch, int year, int month, int day, const std::filesystem::path& path,
                   const std::optional<ChosenTime>& time, FolderSyncList* folders) {
    // Where the photo lay before, for an undo: the store is about to move it.
    std::optional<CalendarDay> before;
    if (const DayPhotos* was = batch.store.FindDayOfPhoto(path)) before = CalendarDay{was->year, was->month, was->day};
    // The store first: the thumbnail shows the picture as it was before the rewrite,
    // and a file that is no picture at all is never handed to the engine.
    if (!batch.store.AddPhoto(year, month, day, path)) {
        ReportBadJpeg(batch.report, path);
        return false;
    }
    StampDate date{year, month, day};
    if (time) {
        date.time = time->known ? TimeChoice::Exact : TimeChoice::Unknown;
        date.hour = time->hour;
        date.minute = time->minute;
        date.second = time->second;
    }
    const StampResult result =
        StampExifDate(path, date, batch.options, folders, batch.undo ? &batch.undo->Journal() : nullptr);
    if (!result.updated) {
        batch.report.Append(result.messages);
        batch.store.RemovePhoto(path);
    } else if (batch.undo) {
        batch.undo->Updated(path, before);
    }
    return result.updated;
}

int DateStampBatch(const BatchContext& batch, int year, int month, int day,
                   const std::vector<std::filesystem::path>& paths, const std::optional<ChosenTime>& time) {
    if (batch.undo) batch.undo->Begin();
    int updated = 0;
    // Each photo is whole on disk when its save returns; the folders' new names are
    // flushed once for the batch, before the summary says it is done.
    FolderSyncList folders;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ShowProgress(batch.status, static_cast<int>(i));
        if (DateStampFile(batch, year, month, day, paths[i], time, &folders)) ++updated;
    }
    folders.SyncAll();
    if (updated == static_cast<int>(paths.size())) {
        ShowUpdatedCount(batch.status, updated);
    } else {
        ShowErrorReport(batch.status, batch.report);
    }
    batch.status.RetireHint(kHintDrop);
    return updated;
}

}  // namespace veltrin
