// The previous content of every photo the last batch rewrote, so that the batch can
// be undone as a whole.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrin {

class FolderSyncList;

// $XDG_CACHE_HOME/veltrin, or ~/.cache/veltrin; a relative XDG_CACHE_HOME is ignored.
std::filesystem::path DefaultUndoFolder();

class UndoJournal {
public:
    // Keeps previous contents in the folder (made when first needed).
    explicit UndoJournal(std::filesystem::path folder);
    // Lets everything it keeps go.
    ~UndoJournal();
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;

    // A new batch starts: the last one can no longer be undone.
    void BeginBatch();
    // Whether the last batch rewrote anything that can still be given back.
    bool Empty() const;

    // Called by the save of one photo, before its new content replaces the old: keeps
    // the old content (a second name for the old file where the file system allows
    // it, else a copy) with its times. 0, or the errno why it cannot be kept; the save
    // then fails rather than rewrite a photo it could not give back. `accessed` is the
    // photo's access time before the save read it, where the save knows it.
    int KeepPrevious(const std::filesystem::path& photo, std::optional<struct timespec> accessed = std::nullopt);
    // Called once the new content is in place: remembers what the photo is now, so
    // that a later change by another program is recognised.
    void Saved(const std::filesystem::path& photo);
    // Called when the save that kept the photo's content did not replace it after
    // all: the photo is as it was, and what was kept for this save goes.
    void NotSaved(const std::filesystem::path& photo);

    struct Outcome {
        std::vector<std::filesystem::path> restored;  // back to their previous content and times
        std::vector<std::filesystem::path> changed;   // changed on disk since the batch: left alone
        std::vector<std::filesystem::path> failed;    // could not be written back
    };
    // Writes every photo of the last batch back through the same safe save, in the
    // order they were saved, and lets the batch go. A photo saved more than once in
    // the batch gets the content it had before the batch's first save.
    Outcome RestoreLastBatch();

private:
    struct Entry;
    enum class Restored { Yes, Changed, Failed };

    // 0, or the errno why the folder cannot be made.
    int OpenBatchFolder();
    void RemoveAbandonedBatchFolders() const;
    Restored Restore(const Entry& entry, FolderSyncList& folders) const;
    void LetGo();

    std::filesystem::path folder_;
    std::vector<Entry> entries_;
    std::filesystem::path batchFolder_;  // this journal's own, made when first needed
    int batchLock_ = -1;                 // held on batchFolder_ for as long as it exists
};

}  // namespace veltrin
