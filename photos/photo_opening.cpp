#include "photos/photo_opening.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/dates.h"
#include "photos/photo_date.h"
#include "formats/format_registry.h"
#include "photos/thumbnail_maker.h"

namespace veltrin {

namespace {

// Absolute, and without "." steps or doubled separators, so that "veltrin ." names its
// photos as a file manager would. A ".." step is kept: behind a symbolic link it does
// not lead where the text suggests.
std::filesystem::path Absolute(const std::filesystem::path& name) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(name, ec);
    if (ec) path = name;
    const bool climbs = std::any_of(path.begin(), path.end(), [](const auto& step) { return step == ".."; });
    return climbs ? path : path.lexically_normal();
}

// The photo files directly inside the folder, by name (the formats' usual names, a
// cheap first look: the read of each one's date decides); false when it cannot be read.
bool PhotoFilesIn(const std::filesystem::path& folder, std::vector<std::filesystem::path>& photos) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return false;
    std::vector<std::filesystem::path> found;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        // A link to a photo counts; a folder or a pipe named like a photo does not.
        if (NamedLikeAPhoto(it->path()) && it->is_regular_file(kind)) found.push_back(it->path());
    }
    if (ec) return false;
    std::sort(found.begin(), found.end());
    photos.insert(photos.end(), found.begin(), found.end());
    return true;
}

// A day the calendar draws; any other would hold the photo where no cell shows it.
bool OnTheCalendar(const PhotoDate& date) {
    return date.year >= kFirstYear && date.year <= kLastYear && date.month >= 1 && date.month <= 12 &&
           date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

}  // namespace

std::vector<std::filesystem::path> PhotosToOpen(const std::vector<std::filesystem::path>& named) {
    std::vector<std::filesystem::path> all;
    for (const auto& name : named) {
        const std::filesystem::path path = Absolute(name);
        std::error_code ec;
        std::vector<std::filesystem::path> inside;
        if (std::filesystem::is_directory(path, ec) && PhotoFilesIn(path, inside)) {
            all.insert(all.end(), inside.begin(), inside.end());
        } else {
            all.push_back(path);
        }
    }
    // A photo named twice, or named and inside a named folder, is placed once.
    std::set<std::filesystem::path> seen;
    std::vector<std::filesystem::path> photos;
    for (auto& path : all) {
        if (seen.insert(path).second) photos.push_back(std::move(path));
    }
    return photos;
}

std::optional<PhotoToShow> ReadPhotoToShow(const std::filesystem::path& path, double thumbnailRatio) {
    // Every field, read in the one pass that finds the day.
    std::optional<PhotoDates> dates = ReadPhotoDates(path);
    if (!dates || !OnTheCalendar(dates->on)) return std::nullopt;
    const CalendarDay day{dates->on.year, dates->on.month, dates->on.day};
    PhotoToShow photo{day, {}, std::move(*dates)};
    if (!MakeThumbnail(path, photo.thumbnail, thumbnailRatio)) return std::nullopt;
    return photo;
}

void OpenedPhotos::Count(const std::optional<CalendarDay>& shownOn) {
    if (!shownOn) {
        ++unreadable;
        return;
    }
    ++shown;
    if (!earliest || *shownOn < *earliest) earliest = shownOn;
}

}  // namespace veltrin
