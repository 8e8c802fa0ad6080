// The journal's folder holds one folder per journal that keeps a batch:
//
//   <folder>/undo-XXXXXX/   mode 0700, under an flock for as long as its journal keeps it
//       0, 1, 2, ...        the content of each photo before the batch: a second name for
//                           the photo's old file (the save gives the photo a new one), or
//                           a copy where the file system has no links or the photo lies on
//                           another one
//
// Owner, mode and times of each photo before the batch are held in memory. A folder
// whose lock nobody holds was left by a process that ended without letting go (it
// was killed, or crashed); the next journal that makes its own removes it.
#include "filesafety/undo_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <new>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesafety/folder_sync_list.h"
#include "filesafety/posix_file.h"
#include "filesafety/safe_replace.h"

namespace veltrin {

namespace {

const std::string kBatchPrefix = "undo-";

}  // namespace

struct UndoJournal::Entry {
    std::filesystem::path photo;           // as the save named it
    std::filesystem::path kept;            // its content before the batch
    struct stat previous;                  // its owner, mode and times before the batch
    bool rewritten = false;                // a save of the batch replaced it
    std::optional<FileIdentity> now;       // what the batch's last save left under its name
    bool saving = false;                   // a save is between KeepPrevious and Saved
};

std::filesystem::path DefaultUndoFolder() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".cache";
    } else {
        base = ".cache";
    }
    return base / "veltrin";
}

UndoJournal::UndoJournal(std::filesystem::path folder) : folder_(std::move(folder)) {}

UndoJournal::~UndoJournal() { LetGo(); }

void UndoJournal::BeginBatch() { LetGo(); }

bool UndoJournal::Empty() const {
    return std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.rewritten; });
}

int UndoJournal::KeepPrevious(const std::filesystem::path& photo, std::optional<struct timespec> accessed) {
    struct stat before {};
    if (::stat(photo.c_str(), &before) != 0) return errno;
    if (accessed) before.st_atim = *accessed;
    // Saved once in this batch already (dropped twice, or reached by another name):
    // its content before the batch is kept.
    for (Entry& entry : entries_) {
        if (entry.rewritten && entry.now == FileIdentity::Of(before)) {
            entry.saving = true;
            return 0;
        }
    }
    if (const int error = OpenBatchFolder()) return error;
    const std::filesystem::path kept = batchFolder_ / std::to_string(entries_.size());
    ::unlink(kept.c_str());  // left by a keep that was let go, if its removal failed
    // Not flushed: the journal lives no longer than the process, and the page cache
    // holds a copy as long as that.
    if (const int error = LinkOrCopyToNewFile(photo, kept, /*flushCopy=*/false)) return error;
    entries_.push_back(Entry{photo, kept, before, false, std::nullopt, true});
    return 0;
}

void UndoJournal::Saved(const std::filesystem::path& photo) {
    for (Entry& entry : entries_) {
        if (!entry.saving) continue;
        struct stat after {};
        entry.now = ::stat(photo.c_str(), &after) == 0 ? std::optional(FileIdentity::Of(after)) : std::nullopt;
        entry.rewritten = true;
        entry.saving = false;
        return;
    }
}

void UndoJournal::NotSaved(const std::filesystem::path&) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!it->saving) continue;
        it->saving = false;
        if (!it->rewritten) {
            ::unlink(it->kept.c_str());
            entries_.erase(it);
        }
        return;
    }
}

UndoJournal::Outcome UndoJournal::RestoreLastBatch() {
    Outcome outcome;
    {
        FolderSyncList folders;  // flushed once each, before the outcome is told
        for (const Entry& entry : entries_) {
            if (!entry.rewritten) continue;
            switch (Restore(entry, folders)) {
            case Restored::Yes:
                outcome.restored.push_back(entry.photo);
                break;
            case Restored::Changed:
                outcome.changed.push_back(entry.photo);
                break;
            case Restored::Failed:
                outcome.failed.push_back(entry.photo);
                break;
            }
        }
    }
    LetGo();
    return outcome;
}

UndoJournal::Restored UndoJournal::Restore(const Entry& entry, FolderSyncList& folders) const {
    // Under the photo's lock, so that a process stamping it takes turns with the undo.
    const Result<LockedFile> current = OpenLockedForReading(entry.photo);
    if (!current) {
        const int error = current.Error().systemError;
        return error == ENOENT || error == EISDIR || error == EINVAL ? Restored::Changed : Restored::Failed;
    }
    if (!entry.now || FileIdentity::Of(current->status) != *entry.now) return Restored::Changed;
    try {
        FileDescriptor kept(::open(entry.kept.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat keptStatus {};
        if (!kept.Valid() || ::fstat(kept.Get(), &keptStatus) != 0) return Restored::Failed;
        const Result<std::filesystem::path> photo = RewriteTarget(entry.photo);
        if (!photo) return Restored::Failed;
        // No backup of the batch's version: it is the one the user takes back. The kept
        // content goes file to file.
        const Replacement replacement{{}, TailCopy{kept.Get(), 0, keptStatus.st_size}, entry.previous.st_uid,
                                      entry.previous.st_gid, entry.previous.st_mode & 07777,
                                      std::array{entry.previous.st_atim, entry.previous.st_mtim}};
        if (ReplaceFile(*photo, replacement, entry.now)) return Restored::Failed;
        folders.Add(photo->parent_path());
        return Restored::Yes;
    } catch (const std::bad_alloc&) {
        // The photo stays as the batch left it.
        return Restored::Failed;
    }
}

int UndoJournal::OpenBatchFolder() {
    if (!batchFolder_.empty()) return 0;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) return ec.value();
    RemoveAbandonedBatchFolders();
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string name = (folder_ / (kBatchPrefix + "XXXXXX")).string();
        if (!::mkdtemp(name.data())) return errno;  // mode 0700: photos may be private
        FileDescriptor lock(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!lock.Valid()) continue;
        while (::flock(lock.Get(), LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            if (NoLocksHere(errno)) break;
            return errno;
        }
        // Another journal may have taken the new folder for an abandoned one before
        // the lock was held, and removed it: it is this journal's once locked and
        // still there.
        struct stat named {}, held {};
        if (::stat(name.c_str(), &named) == 0 && ::fstat(lock.Get(), &held) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            batchFolder_ = name;
            batchLock_ = lock.Release();
            return 0;
        }
    }
    return EAGAIN;
}

void UndoJournal::RemoveAbandonedBatchFolders() const {
    std::error_code ec;
    std::vector<std::filesystem::path> candidates;
    for (auto it = std::filesystem::directory_iterator(folder_, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->path().filename().string().starts_with(kBatchPrefix) && it->is_directory(ec) && !it->is_symlink(ec)) {
            candidates.push_back(it->path());
        }
    }
    for (const auto& candidate : candidates) {
        FileDescriptor fd(::open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Held: its journal lives. Where there are no locks, nothing can be told.
        if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        std::filesystem::remove_all(candidate, ec);
    }
}

void UndoJournal::LetGo() {
    entries_.clear();
    if (!batchFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(batchFolder_, ignored);
        batchFolder_.clear();
    }
    if (batchLock_ >= 0) {
        ::close(batchLock_);
        batchLock_ = -1;
    }
}

}  // namespace veltrin
