// Photos shown where they are: each named photo, and each photo directly inside a named
// folder, placed on the day it carries, without touching the file.
#pragma once

#include <QImage>

#include <filesystem>
#include <optional>
#include <vector>

#include "core/dates.h"
#include "photos/photo_date.h"

namespace veltrin {

// What is to be opened, in order: each named file as it is, and the photo files directly
// inside each named folder, sorted by name. Relative names are made absolute against the
// current folder, so that the store, a drag and a save all name the same file. A name
// that is neither a file nor a folder that can be read stays in the list, to be counted
// as unreadable.
std::vector<std::filesystem::path> PhotosToOpen(const std::vector<std::filesystem::path>& named);

// A photo as the calendar shows it: the day it carries, its thumbnail, and every date
// it carries, for the mark of dates that disagree.
struct PhotoToShow {
    CalendarDay day;
    QImage thumbnail;
    PhotoDates dates;
};

// The day (photos/photo_date.h), the dates and the thumbnail of one photo; none when its
// day cannot be read or lies off the calendar, or no thumbnail can be made. Nothing is
// written.
std::optional<PhotoToShow> ReadPhotoToShow(const std::filesystem::path& path, double thumbnailRatio = 1.0);

struct OpenedPhotos {
    int shown = 0;
    int unreadable = 0;
    std::optional<CalendarDay> earliest;  // the earliest day a photo was placed on

    // Counts one photo: shown on that day, or unreadable.
    void Count(const std::optional<CalendarDay>& shownOn);
};

}  // namespace veltrin
