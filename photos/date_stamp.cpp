#include "photos/date_stamp.h"

#include "exif/jpeg_exif_file.h"

namespace veltrin {

bool StampExifDate(const std::filesystem::path& path, int year, int month, int day, const Options& options) {
    try {
        JpegExifFile image(path, options);
        image.year = year;
        image.month = month;
        image.day = day;
        return image.UpdateDates() && image.Save();
    } catch (const JpegExifFile::Error&) {
        // The engine has already put its message into the error report.
        return false;
    }
}

}  // namespace veltrin
