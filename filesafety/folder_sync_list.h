// Folders whose entries a batch changed, flushed to disk once each at the end of
// the batch instead of once per photo.
#pragma once

#include <filesystem>
#include <set>

namespace veltrin {

class FolderSyncList {
public:
    FolderSyncList() = default;
    FolderSyncList(const FolderSyncList&) = delete;
    FolderSyncList& operator=(const FolderSyncList&) = delete;
    // A batch cut short by an exception still gets its folders flushed.
    ~FolderSyncList() { SyncAll(); }

    void Add(const std::filesystem::path& folder) { folders_.insert(folder); }
    bool Empty() const { return folders_.empty(); }

    // Flushes every folder added and empties the list. File systems that cannot
    // flush a folder are passed over.
    void SyncAll() noexcept;

private:
    std::set<std::filesystem::path> folders_;
};

}  // namespace veltrin
