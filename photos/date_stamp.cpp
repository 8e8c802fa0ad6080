#include "photos/date_stamp.h"

#include <new>
#include <system_error>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"

namespace veltrin {

StampResult StampExifDate(const std::filesystem::path& path, const StampDate& date, const Options& options,
                          FolderSyncList* folders, UndoJournal* journal) {
    StampResult result;
    ErrorReport report;
    try {
        JpegExifFile image(path, options, report);
        const JpegExifFile::DateUpdate update = image.UpdateDates(date);
        if (update != JpegExifFile::DateUpdate::NotUpdated && image.Save(folders, journal)) {
            result.updated = true;
            result.fileTimeOnly = update == JpegExifFile::DateUpdate::FileTimeOnly;
        }
    } catch (const JpegExifFile::Error& error) {
        // The engine has put its message into this file's report.
        if (error.systemError != 0) result.systemReason = std::system_category().message(error.systemError);
    } catch (const std::bad_alloc&) {
        // A photo too large for the memory left: this file fails, the batch goes on.
        report.Append(MessageText(kMsgUnableToRead));
        result.systemReason = std::system_category().message(ENOMEM);
    }
    if (!result.updated) result.messages = report.Take();
    return result;
}

}  // namespace veltrin
