/*
 * Syncs the listed folders, then empties the list.
 */
#include "exif/folder_sync_list.h"

#include "exif/posix_file.h"

namespace veltrin {

void FolderSyncList::SyncAll() noexcept {
    for (const auto& folder : folders_) SyncFolder(folder);
    // Keeps a later call from repeating these.
    folders_.clear();
}

}  // namespace veltrin
