/*
 * Flushes the collected folders, then forgets them, so a repeated call does nothing.
 */
#include "filesafety/folder_sync_list.h"

#include "filesafety/posix_file.h"

namespace veltrin {

void FolderSyncList::SyncAll() noexcept {
    for (const auto& folder : folders_) SyncFolder(folder);
    folders_.clear();
}

}  // namespace veltrin
