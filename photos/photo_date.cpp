// The day a photo carries, for placing it on the calendar: only the segments in
// front of the picture data are read, and those through the engine's own reader.
#include "photos/photo_date.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <new>
#include <span>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/dates.h"
#include "core/messages.h"
#include "core/settings.h"
#include "exif/jpeg_exif_file.h"
#include "filesafety/photo_head.h"
#include "filesafety/posix_file.h"

namespace veltrin {

namespace {

bool IsCalendarDay(const JpegExifFile::FieldDay& d) {
    return d.year >= kFirstYear && d.year <= kLastYear && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysInMonth(d.year, d.month);
}

std::optional<PhotoDate> DayOfFileTime(const struct timespec& modified) {
    struct tm local {};
    if (!::localtime_r(&modified.tv_sec, &local)) return std::nullopt;
    const JpegExifFile::FieldDay day{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    if (!IsCalendarDay(day)) return std::nullopt;
    return PhotoDate{day.year, day.month, day.day, PhotoDate::Source::FileTime};
}

// Read only, by the path's bytes, and without the lock a save takes: a photo being
// stamped is read as it stands (its name always holds a whole file). The access time
// stays as it was where the file's owner may ask for that.
FileDescriptor OpenForReading(const std::filesystem::path& path) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO must not block the open
    FileDescriptor fd(::open(path.c_str(), kFlags | O_NOATIME));
    if (!fd.Valid() && errno == EPERM) fd = FileDescriptor(::open(path.c_str(), kFlags));
    return fd;
}

// The file's head, for the engine to parse: only the segments in front of the picture
// data. Nothing when the file cannot be read or is no regular file.
std::optional<std::vector<std::uint8_t>> ReadHeadOf(const std::filesystem::path& path, struct stat& status) {
    FileDescriptor fd = OpenForReading(path);
    if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    try {
        Result<std::vector<std::uint8_t>> head = ReadPhotoHead(fd.Get());
        if (!head) return std::nullopt;
        return std::move(*head);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<PhotoDate> ReadPhotoDate(const std::filesystem::path& path) {
    struct stat status {};
    std::optional<std::vector<std::uint8_t>> head = ReadHeadOf(path, status);
    if (!head) return std::nullopt;

    // Any date option makes the image parse its Exif block; nothing is written.
    try {
        const JpegExifFile image(std::move(*head), Options{});
        // Each source is read only when the ones before it named no day.
        const std::pair<std::function<std::optional<JpegExifFile::FieldDay>()>, PhotoDate::Source> sources[] = {
            {[&] { return image.DayOf(JpegExifFile::kDateTimeOriginal); }, PhotoDate::Source::DateTimeOriginal},
            {[&] { return image.DateTakenFromCopies(); }, PhotoDate::Source::XmpOrIptc},
            {[&] { return image.DayOf(JpegExifFile::kDateTime); }, PhotoDate::Source::DateTime},
        };
        for (const auto& [read, source] : sources) {
            const auto day = read();
            if (day && IsCalendarDay(*day)) return PhotoDate{day->year, day->month, day->day, source};
        }
    } catch (const JpegExifFile::Error& error) {
        if (error.messageId == kMsgNotJpeg) return std::nullopt;
        // A damaged Exif block: the file's own time stands in for its dates.
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return DayOfFileTime(status.st_mtim);
}

std::optional<ClockOfDay> ReadDateTimeClock(const std::filesystem::path& path) {
    struct stat status {};
    std::optional<std::vector<std::uint8_t>> head = ReadHeadOf(path, status);
    if (!head) return std::nullopt;
    try {
        const JpegExifFile image(std::move(*head), Options{});
        if (image.timeKnown) return ClockOfDay{image.hour, image.minute, image.second};
    } catch (const JpegExifFile::Error&) {
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

}  // namespace veltrin
