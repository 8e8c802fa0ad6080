// The day a photo carries, for placing it on the calendar: only the head of the file
// is read, and that through its format's own reader.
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
#include "core/stamp_options.h"
#include "filesafety/photo_head.h"
#include "formats/format_registry.h"
#include "filesafety/posix_file.h"

namespace veltrin {

namespace {

bool IsCalendarDay(const MetadataDay& d) {
    return d.year >= kFirstYear && d.year <= kLastYear && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysInMonth(d.year, d.month);
}

std::optional<PhotoDate> DayOfFileTime(const struct timespec& modified) {
    struct tm local {};
    if (!::localtime_r(&modified.tv_sec, &local)) return std::nullopt;
    const MetadataDay day{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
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

// The file's head, for its format to parse: only the part in front of the picture
// data; `fd` stays open for a format that reads further. Nothing when the file cannot
// be read or is no regular file.
std::optional<std::vector<std::uint8_t>> ReadHeadOf(const std::filesystem::path& path, struct stat& status,
                                                    FileDescriptor& fd) {
    fd = OpenForReading(path);
    if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    try {
        Result<std::vector<std::uint8_t>> head = ReadPhotoHead(fd.Get());
        if (!head) return std::nullopt;
        return std::move(*head);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The day the photo is on: DateTimeOriginal, else the date taken of its copies, else
// DateTime; none when none of them names a day of the calendar.
std::optional<PhotoDate> DayFromMetadata(const DatedFile& image) {
    // Each source is read only when the ones before it named no day.
    const std::pair<std::function<std::optional<MetadataDay>()>, PhotoDate::Source> sources[] = {
        {[&] { return image.DayOf(DateKind::Taken); }, PhotoDate::Source::DateTimeOriginal},
        {[&] { return image.DateTakenFromCopies(); }, PhotoDate::Source::XmpOrIptc},
        {[&] { return image.DayOf(DateKind::Modified); }, PhotoDate::Source::DateTime},
    };
    for (const auto& [read, source] : sources) {
        const auto day = read();
        if (day && IsCalendarDay(*day)) return PhotoDate{day->year, day->month, day->day, source};
    }
    return std::nullopt;
}

std::optional<PhotoDate> CalendarDayOf(int year, int month, int day, PhotoDate::Source source) {
    const MetadataDay d{year, month, day};
    if (!IsCalendarDay(d)) return std::nullopt;
    return PhotoDate{year, month, day, source};
}

// Every date field of the image, in the order a reader of the fields would list them.
// A field of the Exif block places the photo as DateTime does, a copy as the copies do.
std::vector<DateFieldDay> FieldsOf(const DatedFile& image) {
    std::vector<DateFieldDay> fields;
    for (const MetadataDateField& f : image.DateFields()) {
        const bool copy = f.name.starts_with("XMP ") || f.name.starts_with("IPTC ");
        const PhotoDate::Source source = copy ? PhotoDate::Source::XmpOrIptc : PhotoDate::Source::DateTime;
        fields.push_back({f.name, f.day ? CalendarDayOf(f.day->year, f.day->month, f.day->day, source) : std::nullopt});
    }
    return fields;
}

// The day the photo is on and, when asked for, every date it carries.
std::optional<PhotoDates> ReadDates(const std::filesystem::path& path, bool everyField) {
    struct stat status {};
    FileDescriptor fd;
    std::optional<std::vector<std::uint8_t>> head = ReadHeadOf(path, status, fd);
    if (!head) return std::nullopt;

    PhotoDates dates;
    std::optional<PhotoDate> on;
    // Any date option makes the image parse its Exif block; nothing is written.
    try {
        const std::unique_ptr<DatedFile> image =
            OpenDatedFile(std::move(*head), DescriptorWindow(fd.Get(), status.st_size), StampOptions{});
        on = DayFromMetadata(*image);
        if (everyField) dates.fields = FieldsOf(*image);
    } catch (const FormatFailure& refused) {
        if (refused.error == FormatError::NotAPhoto) return std::nullopt;
        // A damaged Exif block: the file's own time stands in for its dates.
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const std::optional<PhotoDate> fileTime = DayOfFileTime(status.st_mtim);
    if (everyField) dates.fields.push_back({"file time", fileTime});
    if (!on) on = fileTime;
    if (!on) return std::nullopt;
    dates.on = *on;
    return dates;
}

}  // namespace

std::optional<PhotoDate> ReadPhotoDate(const std::filesystem::path& path) {
    const std::optional<PhotoDates> dates = ReadDates(path, false);
    if (!dates) return std::nullopt;
    return dates->on;
}

std::optional<PhotoDates> ReadPhotoDates(const std::filesystem::path& path) { return ReadDates(path, true); }

std::vector<DateFieldDay> PhotoDates::Disagreeing() const {
    std::vector<DateFieldDay> stale;
    for (const DateFieldDay& f : fields) {
        if (!f.day || f.day->year != on.year || f.day->month != on.month || f.day->day != on.day) stale.push_back(f);
    }
    return stale;
}

std::optional<ClockOfDay> ReadPlacingClock(const std::filesystem::path& path) {
    struct stat status {};
    FileDescriptor fd;
    std::optional<std::vector<std::uint8_t>> head = ReadHeadOf(path, status, fd);
    if (!head) return std::nullopt;
    std::optional<PhotoDate> on;
    std::optional<MetadataClock> clock;
    try {
        const std::unique_ptr<DatedFile> image =
            OpenDatedFile(std::move(*head), DescriptorWindow(fd.Get(), status.st_size), StampOptions{});
        on = DayFromMetadata(*image);
        if (on) {
            switch (on->source) {
            case PhotoDate::Source::DateTimeOriginal:
                clock = image->OwnTime(DateKind::Taken);
                break;
            case PhotoDate::Source::XmpOrIptc:
                clock = image->TimeTakenFromCopies();
                break;
            case PhotoDate::Source::DateTime:
                clock = image->OwnTime(DateKind::Modified);
                break;
            case PhotoDate::Source::FileTime:
                break;
            }
        }
    } catch (const FormatFailure& refused) {
        if (refused.error == FormatError::NotAPhoto) return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (on) {
        if (!clock) return std::nullopt;
        return ClockOfDay{clock->hour, clock->minute, clock->second};
    }
    struct tm local {};
    if (!DayOfFileTime(status.st_mtim) || !::localtime_r(&status.st_mtim.tv_sec, &local)) return std::nullopt;
    return ClockOfDay{local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)};
}

}  // namespace veltrin
