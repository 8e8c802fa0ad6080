// A drop in progress, written down in the cache before its first photo is touched, so
// that a drop cut short by a kill or a crash is told at the next start and the
// temporary files it left beside its photos go.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "filesafety/posix_file.h"

namespace veltrin {

class DropRecord {
public:
    // Records a drop of these photos, in order, in the folder (made when needed). A
    // record that cannot be written leaves the drop unrecorded; nothing else changes.
    DropRecord(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& photos);
    // The drop has ended: its record goes.
    ~DropRecord();
    DropRecord(const DropRecord&) = delete;
    DropRecord& operator=(const DropRecord&) = delete;

    // The photo at this place of the list has its new content.
    void Saved(std::size_t index);
    // The drop was cut short as the process ends (the window closed while it ran): the
    // record stays, unlocked, as a kill leaves it, for the next start to tell.
    void LeaveUnfinished();

    // What the drops that a killed process left behind did not finish.
    struct Interrupted {
        int drops = 0;     // records found
        int notSaved = 0;  // their photos that kept their old content
    };
    // Finds the records in the folder whose drop no process runs any more, removes the
    // temporary files of their photos that no live save holds, and the records.
    static Interrupted TakeInterrupted(const std::filesystem::path& folder);

private:
    std::filesystem::path path_;
    FileDescriptor fd_;  // open and locked for as long as the drop runs
};

}  // namespace veltrin
