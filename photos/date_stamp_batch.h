// The batch that a drop on a day runs: every dropped photo placed on the day, dated
// and saved, then one line of status.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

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

struct BatchContext {
    DayPhotoStore& store;
    const Options& options;
    ErrorReport& report;
    BatchStatus& status;
};

void ShowProgress(BatchStatus& status, int n);
void ShowUpdatedCount(BatchStatus& status, int n);
// Shows the collected messages and empties the report.
void ShowErrorReport(BatchStatus& status, ErrorReport& report);
// Adds "Bad jpg format" with the path to the report; shows nothing.
void ReportBadJpeg(ErrorReport& report, const std::filesystem::path& path);

// One photo: placed on the day (which makes its thumbnail), then loaded, dated and
// saved. True when the file was updated; otherwise it is on no new day and the reason
// is in the report. Without a folder list the photo's folder is flushed at once.
bool DateStampFile(const BatchContext& batch, int year, int month, int day, const std::filesystem::path& path,
                   const std::optional<ChosenTime>& time = std::nullopt, FolderSyncList* folders = nullptr);

// Every path in order onto the day, progress before each, then the count of updated
// files or the collected report, and hint 137 retired. Returns the count updated.
int DateStampBatch(const BatchContext& batch, int year, int month, int day,
                   const std::vector<std::filesystem::path>& paths,
                   const std::optional<ChosenTime>& time = std::nullopt);

}  // namespace veltrin
