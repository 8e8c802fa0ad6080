// Photos shown where they are: each named photo, and each JPEG directly inside a named
// folder, placed on the day it carries, without touching the file.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "photos/date_stamp_batch.h"

namespace veltrin {

class DayPhotoStore;

// What is to be opened, in order: each named file as it is, and the JPEG files directly
// inside each named folder, sorted by name. Relative names are made absolute against the
// current folder, so that the store, a drag and a save all name the same file. A name
// that is neither a file nor a folder that can be read stays in the list, to be counted
// as unreadable.
std::vector<std::filesystem::path> PhotosToOpen(const std::vector<std::filesystem::path>& named);

struct OpenedPhotos {
    int shown = 0;
    int unreadable = 0;
    std::optional<CalendarDay> earliest;  // the earliest day a photo was placed on
};

// Places every photo of PhotosToOpen on its day through the store (which makes its
// thumbnail), with progress shown before each, then "%d photo(s) shown, %d unreadable."
// A photo whose day cannot be read, or whose thumbnail cannot be made, is unreadable
// and stays where it was. Nothing is written to any file.
OpenedPhotos OpenPhotos(DayPhotoStore& store, BatchStatus& status, const std::vector<std::filesystem::path>& named);

}  // namespace veltrin
