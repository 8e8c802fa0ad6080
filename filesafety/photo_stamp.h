// Writing one day into one photo file: read under its lock, dated by the engine,
// saved safely. The window's batch and the command line both stamp through this.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "core/settings.h"
#include "exif/stamp_date.h"
#include "filesafety/failure.h"
#include "filesafety/photo_save.h"

namespace veltrin {

struct StampResult {
    bool updated = false;       // the file was saved (a date field written, or its file time only)
    bool fileTimeOnly = false;  // saved, but none of the selected date fields exists in the file
    std::optional<Failure> failure;  // why it was not updated; none when it was
    std::vector<StampNote> notes;    // about the file, which did not stop it from being updated
};

// Loads, dates and saves one file; never throws. Where the context gives them,
// folders whose entries changed are added to its list (flushed once at the end of a
// batch by the caller; without a list the folder is flushed at once), and the file's
// previous content is kept in its journal before it is replaced where it can be (the
// file is saved all the same where it cannot).
StampResult StampExifDate(const std::filesystem::path& path, const StampDate& date, const Options& options,
                          const SaveContext& context = {});

}  // namespace veltrin
