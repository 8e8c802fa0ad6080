#include "filesafety/photo_stamp.h"

#include <cerrno>
#include <new>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"

namespace veltrin {

StampResult StampExifDate(const std::filesystem::path& path, const StampDate& date, const Options& options,
                          const SaveContext& context) {
    StampResult result;
    try {
        Result<PhotoFile> file = PhotoFile::Open(path, context.lockWait);
        if (!file) {
            result.failure = file.Error();
            return result;
        }
        JpegExifFile image(file->TakeBytes(), options);
        const JpegExifFile::DateUpdate update = image.UpdateDates(date);
        const SaveRequest request{options.backup, options.update_file_timestamp ? image.FileTime() : std::nullopt};
        if (const auto failed = file->Save(*image.data, request, context)) {
            result.failure = *failed;
            return result;
        }
        result.updated = true;
        result.fileTimeOnly = update == JpegExifFile::DateUpdate::FileTimeOnly;
        result.notes = image.notes;
    } catch (const JpegExifFile::Error& error) {
        result.failure = Failure{error.messageId, error.systemError};
    } catch (const std::bad_alloc&) {
        // A photo too large for the memory left: this file fails, the batch goes on.
        result.failure = Failure{kMsgUnableToRead, ENOMEM};
    }
    return result;
}

}  // namespace veltrin
