// Writing one day into one photo file: the engine's part of a drop.
#pragma once

#include <filesystem>
#include <string>

#include "core/settings.h"
#include "exif/folder_sync_list.h"
#include "exif/stamp_date.h"

namespace veltrin {

class UndoJournal;

struct StampResult {
    bool updated = false;        // the file was saved (a date field written, or its file time only)
    bool fileTimeOnly = false;   // saved, but none of the selected date fields exists in the file
    std::string messages;        // the engine's message texts for this file, back to back; empty when updated
    std::string systemReason;    // strerror text of the system call that failed, when there is one
};

// Loads, dates and saves one file. Never throws the engine's error. Folders whose
// entries changed are added to `folders` (flushed once at the end of a batch by the
// caller); without a list the folder is flushed at once. With a journal, the file's
// previous content is kept there before it is replaced, and the file fails when it
// cannot be. Nothing is left in TheErrorReport(): the file's messages travel in the
// result.
StampResult StampExifDate(const std::filesystem::path& path, const StampDate& date, const Options& options,
                          FolderSyncList* folders = nullptr, UndoJournal* journal = nullptr);

}  // namespace veltrin
