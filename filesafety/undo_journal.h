// The previous content of every photo the last batch rewrote, so that the batch can
// be undone as a whole, as far as it could be kept: keeping it never stops a save.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "filesafety/posix_file.h"

namespace veltrin {

class FolderSyncList;
struct SaveHooks;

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

    // Where it keeps previous contents; journals of other batches may share it.
    const std::filesystem::path& Folder() const { return folder_; }

    // A new batch starts: the last one can no longer be undone.
    void BeginBatch();
    // Whether the last batch rewrote nothing; a photo it rewrote without keeping its
    // content counts, so that the undo can name it.
    bool Empty() const;

    // Called by the save of one photo, before its new content replaces the old: keeps
    // the old content for an undo, and never stops the save. `target` is where the
    // photo lives (links followed), `before` its status as the save read it through
    // its locked descriptor (access time before the read). With `backup`, the backup
    // the save has just made of it, the journal refers to that file and keeps no copy
    // of its own; else it gives the old file a hidden second name beside it, else one
    // in the journal's folder, else a copy there while the batch's copies stay within
    // a cap. A photo written in its own file (it has other names) keeps its file, which
    // then holds the new content: `copy` is the copy of the old content the save made
    // beside it, which the journal's names are given instead. False when it could keep
    // nothing: the undo then lists the photo as not restorable.
    bool KeepPrevious(const std::filesystem::path& photo, const std::filesystem::path& target,
                      const struct stat& before, const std::optional<std::filesystem::path>& backup = std::nullopt,
                      const std::optional<std::filesystem::path>& copy = std::nullopt);
    // Called by the save that keeps the photo's content (KeepPrevious) and is about to
    // write its new content into the photo's own file (`target`, the file `before` the
    // write), once `guard` holds what the file must hold if the write is cut short:
    // records it in the batch folder, on the disk, for the next start.
    void WritingInPlace(const std::filesystem::path& target, const std::filesystem::path& guard,
                        const FileIdentity& before);
    // Called once the new content is in place, with what the save renamed there (none
    // when it could not be told): a later change by another program is recognised.
    void Saved(const std::filesystem::path& photo, const std::optional<FileIdentity>& now);
    // Called when the save that kept the photo's content did not replace it after
    // all: the photo is as it was, and what was kept for this save goes.
    void NotSaved(const std::filesystem::path& photo);
    // Whether the last batch rewrote a photo whose previous content it could not keep.
    bool Incomplete() const;
    // The batch has run to its end (stopped or not): a process killed from now on has
    // no batch for the next one to take over.
    void EndBatch();
    // The batch was cut short as the process ends (the window closed while it ran): its
    // folder and what it keeps stay on the disk, unlocked, as a kill leaves them, so
    // that the next start takes it over and offers its undo. Without a batch folder
    // nothing could be taken over: everything goes as with BeginBatch.
    void LeaveUnfinished();

    // At the start: takes over the batch a killed process left before its end, so that
    // the part it did can be undone here. The number of photos that batch rewrote; 0
    // when there is none (what a killed process left after its batch's end goes).
    // First, in every batch folder a killed process left, a write into a photo's own
    // file that it cut short is undone: the guard's content is written back.
    int AdoptInterrupted();

    // A write into a photo's own file that a killed process cut short.
    struct CutShort {
        std::filesystem::path photo;  // where it was written
        std::filesystem::path guard;  // what the photo held before it
        bool putBack;                 // the photo holds that again, and the guard is gone; else
                                      // the photo may be part old, part new, and the guard stays
    };
    // What the last AdoptInterrupted found.
    const std::vector<CutShort>& CutShortWrites() const { return cutShort_; }
    // For a process that keeps no journal (the command line), before its batch: every
    // write into a photo's own file that a killed process cut short, as the batch
    // folders in `folder` record it, is put right as AdoptInterrupted does; the folders
    // stay for the next window to take over. The writes cut short, as found.
    static std::vector<CutShort> PutBackCutShortWrites(const std::filesystem::path& folder);

    struct Outcome {
        std::vector<std::filesystem::path> restored;  // back to their previous content and times
        std::vector<std::filesystem::path> changed;   // changed on disk since the batch: left alone
        std::vector<std::filesystem::path> failed;    // could not be written back
        std::vector<std::filesystem::path> notKept;   // their previous content was not kept, or
                                                      // the backup that held it is gone
    };
    // Writes every photo of the last batch back through the same safe save, in the
    // order they were saved, and lets the batch go. A photo saved more than once in
    // the batch gets the content it had before the batch's first save. `hooks`: the
    // stops of tests; none: the system's calls.
    Outcome RestoreLastBatch(const SaveHooks* hooks = nullptr);

    // A photo the last restore gave back: the file its batch's first save found, and
    // the file the restore left under its name in its place.
    struct GivenBack {
        FileIdentity found;
        FileIdentity left;
    };
    // What the last RestoreLastBatch gave back, for the journals of earlier batches.
    const std::vector<GivenBack>& GivenBackFiles() const { return givenBack_; }
    // A later batch was undone: a photo this batch left as that batch found it now
    // holds what its undo gave back, which is still this batch's work, so that undoing
    // this batch too does not take it for a change of another program's.
    void LaterBatchUndone(const std::vector<GivenBack>& givenBack);

private:
    struct Entry;
    enum class Restored { Yes, Changed, Failed, NotKept };

    // 0, or the errno why the folder cannot be made.
    int OpenBatchFolder();
    int MakeBatchFolder();
    // Whether the list of hidden names in the batch folder is open for appending.
    bool LinksRecord();
    void RemoveAbandonedBatchFolders() const;
    // A hidden second name beside the photo `target` for the file `source` that holds
    // its old content (`source` itself, as the save read it, or a copy of it),
    // recorded in the batch folder first where it can be, so that a killed process's
    // names are found again; none where the name cannot be made.
    std::optional<std::filesystem::path> LinkBeside(const std::filesystem::path& source,
                                                    const std::filesystem::path& target, const struct stat& held);
    // A second name for it, or a copy within the cap, in the batch folder; none where
    // it cannot.
    std::optional<std::filesystem::path> KeepInFolder(const std::filesystem::path& source, const struct stat& held);
    Restored Restore(std::size_t index, FolderSyncList& folders, const SaveHooks& hooks);
    // Writes the kept content into the photo's own file, which has other names.
    bool RestoreInPlace(std::size_t index, const std::filesystem::path& target, int kept,
                        const struct stat& keptStatus, const SaveHooks& hooks);
    // Appends the entry's record to the batch folder's list, where it can.
    void Record(std::size_t index);
    void Record(const std::string& fields);
    // Appends the record of a write into the photo's own file, and flushes the list.
    void RecordInPlace(std::size_t index, const std::filesystem::path& target, const std::filesystem::path& guard,
                       const FileIdentity& before);
    void LetGo();

    std::filesystem::path folder_;
    std::vector<Entry> entries_;
    std::optional<std::size_t> saving_;  // the entry whose save is between KeepPrevious and Saved
    // The rewritten entries by the file their last save left, so that a photo met again
    // is found at once.
    std::map<std::pair<dev_t, ino_t>, std::size_t> bySavedFile_;
    std::filesystem::path batchFolder_;  // this journal's own, made when first needed
    int batchFolderError_ = 0;           // why it could not be made this batch; 0: not tried
    int batchLock_ = -1;                 // held on batchFolder_ for as long as it exists
    FileDescriptor linksRecord_;         // its list of the hidden names beside photos
    FileDescriptor entriesRecord_;       // its list of what the batch rewrote
    std::uint64_t copied_ = 0;           // bytes this batch copied into the batch folder
    std::vector<CutShort> cutShort_;     // found by the last AdoptInterrupted
    std::vector<GivenBack> givenBack_;   // by the last RestoreLastBatch
};

}  // namespace veltrin
