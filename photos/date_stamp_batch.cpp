#include "photos/date_stamp_batch.h"

#include "core/messages.h"
#include "exif/folder_sync_list.h"
#include "photos/date_stamp.h"
#include "photos/day_photo_store.h"

namespace veltrin {

namespace {

constexpr int kHintDropPhotos = 137;

}  // namespace

void ShowProgress(BatchStatus& status, int n) { status.ShowMessage(FormatMessage(kMsgProcessingFile, n)); }

void ShowUpdatedCount(BatchStatus& status, int n) { status.ShowMessage(FormatMessage(kMsgFilesUpdated, n)); }

void ShowErrorReport(BatchStatus& status, ErrorReport& report) {
    status.ShowMessage(FormatMessage(kMsgErrorSummary, report.Take()));
}

void ReportBadJpeg(ErrorReport& report, const std::filesystem::path& path) {
    report.Append(FormatMessage(kMsgBadJpeg, path.string()));
}

bool DateStampFile(const BatchContext& batch, int year, int month, int day, const std::filesystem::path& path,
                   const std::optional<ChosenTime>& time, FolderSyncList* folders) {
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
    const StampResult result = StampExifDate(path, date, batch.options, folders);
    if (!result.updated) {
        batch.report.Append(result.messages);
        batch.store.RemovePhoto(path);
    }
    return result.updated;
}

int DateStampBatch(const BatchContext& batch, int year, int month, int day,
                   const std::vector<std::filesystem::path>& paths, const std::optional<ChosenTime>& time) {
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
    batch.status.RetireHint(kHintDropPhotos);
    return updated;
}

}  // namespace veltrin
