// The save of a stamped photo (docs/saving.md): the journal and the backup keep the
// old content before the rename, and what they kept goes again when the photo could
// not be replaced, so that a failed save leaves the photo and its folder as they were.
#include "filesafety/photo_save.h"

#include <cerrno>
#include <limits>
#include <new>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "core/messages.h"
#include "filesafety/folder_sync_list.h"
#include "filesafety/leftover_temps.h"
#include "filesafety/photo_head.h"
#include "filesafety/undo_journal.h"

namespace veltrin {

namespace {

Failure WriteFailure(int error) { return Failure{kMsgUnableToWrite, error}; }

// The local time of a calendar date, with daylight saving decided by the system.
std::optional<struct timespec> LocalTime(const StampDate& date) {
    struct tm parts {};
    parts.tm_year = date.year - 1900;
    parts.tm_mon = date.month - 1;
    parts.tm_mday = date.day;
    parts.tm_hour = date.hour;
    parts.tm_min = date.minute;
    parts.tm_sec = date.second;
    parts.tm_isdst = -1;
    const time_t t = std::mktime(&parts);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return timespec{t, 0};
}

// Keeps the photo's old content under the backup name: a second name for the
// same file where the file system allows it, else a full copy.
Result<std::filesystem::path> KeepBackup(const std::filesystem::path& photo) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path backup = MakeBackupName(photo);
        const int error = LinkOrCopyToNewFile(photo, backup);
        if (error == 0) return backup;
        if (error != EEXIST) return WriteFailure(error);
        // Taken since the name was chosen: the next free one.
    }
    return WriteFailure(EEXIST);
}

}  // namespace

std::filesystem::path MakeBackupName(const std::filesystem::path& photo) {
    for (std::uint64_t n = 1;; ++n) {
        std::filesystem::path candidate = photo;
        candidate += "." + std::to_string(n);
        // symlink_status: a dangling link is a name in use too.
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(candidate, ec);
        // A name that cannot be tested counts as free; the exclusive link or copy
        // that follows will not overwrite it.
        if (ec || status.type() == std::filesystem::file_type::not_found) return candidate;
    }
}

Result<PhotoFile> PhotoFile::Open(const std::filesystem::path& path, const LockWait& wait) {
    Result<LockedFile> file = OpenLockedForReading(path, wait);
    if (!file) return file.Error();
    return ReadLocked(path, std::move(*file));
}

Result<PhotoFile> PhotoFile::OpenForSave(const std::filesystem::path& path, const LockWait& wait) {
    Result<LockedFile> file = OpenLockedForReading(path, wait);
    if (!file) return file.Error();
    if (DeniesChange(path, file->status)) return Failure{kMsgReadOnly};
    return ReadLocked(path, std::move(*file));
}

Result<PhotoFile> PhotoFile::ReadLocked(const std::filesystem::path& path, LockedFile file) {
    PhotoFile photo;
    try {
        Result<std::vector<std::uint8_t>> head = ReadPhotoHead(file.fd.Get());
        if (!head) return head.Error();
        photo.bytes_ = std::move(*head);
    } catch (const std::bad_alloc&) {
        return Failure{kMsgUnableToRead, ENOMEM};
    }
    photo.headLength_ = static_cast<off_t>(photo.bytes_.size());
    photo.size_ = file.status.st_size;
    photo.path_ = path;
    photo.status_ = file.status;
    photo.lock_ = std::move(file.fd);
    return photo;
}

struct PhotoFile::Written {
    std::filesystem::path target;          // where the rename goes: the file links lead to
    std::optional<PendingReplace> pending;
    bool backup = false;
    const SaveContext* context = nullptr;
    const SaveHooks* hooks = nullptr;
};

PhotoFile::PhotoFile() = default;
PhotoFile::PhotoFile(PhotoFile&&) noexcept = default;
PhotoFile& PhotoFile::operator=(PhotoFile&&) noexcept = default;
PhotoFile::~PhotoFile() = default;

std::optional<Failure> PhotoFile::Save(std::span<const std::uint8_t> head, const SaveRequest& request,
                                       const SaveContext& context) {
    if (auto failed = WriteNew(head, request, context)) return failed;
    return Complete();
}

std::optional<Failure> PhotoFile::WriteNew(std::span<const std::uint8_t> head, const SaveRequest& request,
                                           const SaveContext& context) {
    static const SaveHooks systemCalls;
    auto written = std::make_unique<Written>();
    written->backup = request.backup;
    written->context = &context;
    written->hooks = context.hooks ? context.hooks : &systemCalls;

    std::optional<Failure> failed;
    if (Result<std::filesystem::path> target = RewriteTarget(path_)) {
        written->target = *target;
    } else {
        failed = target.Error();
    }
    struct stat old {};
    if (!failed && ::stat(written->target.c_str(), &old) != 0) failed = WriteFailure(errno);
    if (!failed && !S_ISREG(old.st_mode)) failed = Failure{kMsgNotRegularFile};
    // A photo opened for reading alone reaches here too; its owner's "do not change"
    // holds all the same.
    if (!failed && DeniesChange(written->target, old)) failed = Failure{kMsgReadOnly};
    if (failed) {
        lock_.Close();
        return failed;
    }
    // The lock is held: no live save of this photo owns a temporary file beside it.
    if (context.leftovers) context.leftovers->RemoveBeside(written->target);

    Replacement replacement{head, TailCopy{lock_.Get(), headLength_, size_ - headLength_}, old.st_uid, old.st_gid,
                            old.st_mode & 07777, std::nullopt};
    std::optional<struct timespec> when = old.st_mtim;
    if (request.fileTime) when = LocalTime(*request.fileTime);
    if (when) replacement.times = {*when, *when};
    Result<PendingReplace> pending = PendingReplace::Write(written->target, replacement, *written->hooks);
    if (!pending) {
        lock_.Close();
        return pending.Error();
    }
    written->pending.emplace(std::move(*pending));
    written_ = std::move(written);
    return std::nullopt;
}

std::optional<Failure> PhotoFile::Complete() {
    if (!written_) return WriteFailure(EINVAL);
    const std::unique_ptr<Written> written = std::move(written_);
    const SaveContext& context = *written->context;
    const SaveHooks& hooks = *written->hooks;
    std::optional<std::filesystem::path> backup;
    bool journaled = false;

    std::optional<Failure> failed = written->pending->Flush();
    if (!failed) {
        failed = written->pending->Commit(FileIdentity::Of(status_), [&]() -> std::optional<Failure> {
            // The backup first: the journal refers to it rather than keep a copy of
            // its own. Whatever the journal cannot keep, the save goes on.
            if (written->backup) {
                Result<std::filesystem::path> made = KeepBackup(written->target);
                if (!made) return made.Error();
                backup = *made;
                if (const int stop = hooks.Reach(SaveStep::BackupMade)) return WriteFailure(stop);
            }
            if (context.journal) {
                context.journal->KeepPrevious(path_, written->target, status_, backup);
                journaled = true;
            }
            return std::nullopt;
        });
    }
    // Before the lock goes: no other stamping process has touched the new file yet.
    if (!failed && context.journal) context.journal->Saved(path_, written->pending->Replaced());
    written->pending.reset();
    lock_.Close();
    if (failed) {
        // The temporary file is gone by now; so goes what this save kept of the old
        // content: the photo is as it was, and so is its folder.
        if (backup) ::unlink(backup->c_str());
        if (journaled) context.journal->NotSaved(path_);
        return failed;
    }
    if (context.folders) {
        context.folders->Add(written->target.parent_path());
    } else {
        SyncFolder(written->target.parent_path());
    }
    hooks.Reach(SaveStep::Replaced);  // done: nothing can fail any more
    return std::nullopt;
}

}  // namespace veltrin
