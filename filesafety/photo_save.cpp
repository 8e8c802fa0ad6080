// The save of a stamped photo (docs/saving.md): the journal and the backup keep the
// old content before the rename, and what they kept goes again when the photo could
// not be replaced, so that a failed save leaves the photo and its folder as they were.
// A photo with other names is written in its own file instead, and only once its old
// content is kept on the disk beside it (filesafety/in_place_write.h).
#include "filesafety/photo_save.h"

#include <array>
#include <cerrno>
#include <limits>
#include <new>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filesafety/folder_sync_list.h"
#include "filesafety/in_place_write.h"
#include "filesafety/leftover_temps.h"
#include "filesafety/photo_head.h"
#include "filesafety/undo_journal.h"

namespace veltrin {

namespace {

Failure WriteFailure(int error) { return Failure{SaveError::UnableToWrite, error}; }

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

// A copy of the photo as it was read, under the backup name, for a photo written in its
// own file: a second name would change with it. The photo's mode and times go with it.
// Fails with LinkedNoCopy and the reason.
Result<std::filesystem::path> CopyBackup(const std::filesystem::path& photo, int fd, const struct stat& status) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path backup = MakeBackupName(photo);
        const int error = CopyOpenToNewFile(fd, status.st_size, backup, status.st_mode & 07777,
                                            std::array{status.st_atim, status.st_mtim});
        if (error == 0) return backup;
        if (error != EEXIST) return Failure{SaveError::LinkedNoCopy, error};
    }
    return Failure{SaveError::LinkedNoCopy, EEXIST};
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

Result<PhotoFile> PhotoFile::OpenForSave(const std::filesystem::path& path, const LockWait& wait,
                                         LeftoverTemps* leftovers) {
    Result<LockedFile> file = OpenLockedForReading(path, wait);
    if (!file) return file.Error();
    if (DeniesChange(path, file->status)) return Failure{SaveError::ReadOnly};
    // A write in place cut short by a kill left the photo part old, part new, and its
    // old content in the guard beside it: written back before the photo is read. A
    // photo that could not be given it back is not read at all.
    const Result<std::filesystem::path> target = RewriteTarget(path);
    const std::optional<int> putBack =
        leftovers && target ? leftovers->PutBackBeside(*target, file->status) : std::nullopt;
    if (putBack) {
        if (*putBack != 0) return Failure{SaveError::UnableToRead, *putBack};
        if (::fstat(file->fd.Get(), &file->status) != 0) return Failure{SaveError::UnableToRead, errno};
    }
    Result<PhotoFile> photo = ReadLocked(path, std::move(*file));
    if (photo && putBack) photo->putBack_ = true;
    return photo;
}

Result<PhotoFile> PhotoFile::ReadLocked(const std::filesystem::path& path, LockedFile file) {
    PhotoFile photo;
    try {
        Result<std::vector<std::uint8_t>> head = ReadPhotoHead(file.fd.Get());
        if (!head) return head.Error();
        photo.bytes_ = std::move(*head);
    } catch (const std::bad_alloc&) {
        return Failure{SaveError::UnableToRead, ENOMEM};
    }
    photo.headLength_ = static_cast<off_t>(photo.bytes_.size());
    photo.size_ = file.status.st_size;
    photo.path_ = path;
    photo.status_ = file.status;
    photo.lock_ = std::move(file.fd);
    return photo;
}

struct PhotoFile::Written {
    std::filesystem::path target;          // where the new content goes: the file links lead to
    std::optional<PendingReplace> pending; // by a rename: the temporary file that holds it
    bool inPlace = false;                  // into the photo's own file: it has other names
    std::vector<ContentPiece> content;     // in place: the new content, written at Complete,
    std::vector<std::vector<std::uint8_t>> made;  // and the new bytes its pieces show
    std::optional<std::array<struct timespec, 2>> times;
    bool backup = false;
    const SaveContext* context = nullptr;
    const SaveHooks* hooks = nullptr;
};

// What a save kept of the old content before it changed the photo; it goes again when
// the photo is not saved after all.
struct PhotoFile::Kept {
    std::optional<std::filesystem::path> backup;
    std::optional<std::filesystem::path> guard;  // in place
    bool journaled = false;
};

PhotoFile::PhotoFile() = default;
PhotoFile::PhotoFile(PhotoFile&&) noexcept = default;
PhotoFile& PhotoFile::operator=(PhotoFile&&) noexcept = default;
PhotoFile::~PhotoFile() = default;

std::vector<ContentPiece> PhotoFile::WholeWith(std::span<const std::uint8_t> head) const {
    std::vector<ContentPiece> content{ContentPiece::Made(head)};
    if (size_ > headLength_) {
        content.push_back(ContentPiece::Old(static_cast<std::uint64_t>(headLength_),
                                            static_cast<std::uint64_t>(size_ - headLength_)));
    }
    return content;
}

std::optional<Failure> PhotoFile::Save(std::span<const std::uint8_t> head, const SaveRequest& request,
                                       const SaveContext& context) {
    return Save(WholeWith(head), request, context);
}

std::optional<Failure> PhotoFile::Save(std::span<const ContentPiece> content, const SaveRequest& request,
                                       const SaveContext& context) {
    if (auto failed = WriteNew(content, request, context)) return failed;
    return Complete();
}

std::optional<Failure> PhotoFile::WriteNew(std::span<const std::uint8_t> head, const SaveRequest& request,
                                           const SaveContext& context) {
    return WriteNew(WholeWith(head), request, context);
}

std::optional<Failure> PhotoFile::WriteNew(std::span<const ContentPiece> content, const SaveRequest& request,
                                           const SaveContext& context) {
    static const SaveHooks systemCalls;
    IgnoreFileSizeSignal();  // before any of the copies the save makes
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
    if (!failed && !S_ISREG(old.st_mode)) failed = Failure{SaveError::NotRegularFile};
    // A photo opened for reading alone reaches here too; its owner's "do not change"
    // holds all the same.
    if (!failed && DeniesChange(written->target, old)) failed = Failure{SaveError::ReadOnly};
    // A range of the photo it does not have is a format's mistake: nothing is written.
    for (const ContentPiece& piece : content) {
        if (!failed && piece.FromOld() &&
            (piece.oldOffset > static_cast<std::uint64_t>(size_) ||
             piece.oldLength > static_cast<std::uint64_t>(size_) - piece.oldOffset)) {
            failed = WriteFailure(EINVAL);
        }
    }
    if (failed) {
        lock_.Close();
        return failed;
    }
    // The lock is held: no live save of this photo owns a temporary file beside it.
    if (context.leftovers) context.leftovers->RemoveBeside(written->target);

    std::optional<struct timespec> when = old.st_mtim;
    if (request.fileTime) when = LocalTime(*request.fileTime);
    if (when) written->times = std::array{*when, *when};
    // A photo with other names stays one file: its new content goes into the file
    // itself at Complete, once the old one is kept. The head waits in memory till then.
    if (status_.st_nlink > 1) {
        written->inPlace = true;
        for (const ContentPiece& piece : content) {
            if (piece.FromOld()) {
                written->content.push_back(piece);
            } else {
                const auto& made = written->made.emplace_back(piece.made.begin(), piece.made.end());
                written->content.push_back(ContentPiece::Made(made));
            }
        }
        written_ = std::move(written);
        return std::nullopt;
    }
    std::vector<WritePiece> pieces;
    for (const ContentPiece& piece : content) {
        pieces.push_back(piece.FromOld() ? WritePiece{{}, TailCopy{lock_.Get(), static_cast<off_t>(piece.oldOffset),
                                                                   static_cast<off_t>(piece.oldLength)}}
                                         : WritePiece{piece.made, std::nullopt});
    }
    const Replacement replacement{std::move(pieces), old.st_uid, old.st_gid, old.st_mode & 07777, written->times};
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
    std::optional<Failure> failed = written->inPlace ? CompleteInPlace(*written) : CompleteByRename(*written);
    lock_.Close();
    if (failed) return failed;
    if (written->context->folders) {
        written->context->folders->Add(written->target.parent_path());
    } else {
        SyncFolder(written->target.parent_path());
    }
    written->hooks->Reach(SaveStep::Replaced);  // done: nothing can fail any more
    return std::nullopt;
}

std::optional<Failure> PhotoFile::CompleteByRename(Written& written) {
    const SaveContext& context = *written.context;
    Kept kept;
    std::optional<Failure> failed = written.pending->Flush();
    if (!failed) {
        failed = written.pending->Commit(FileIdentity::Of(status_), [&]() -> std::optional<Failure> {
            // The backup first: the journal refers to it rather than keep a copy of
            // its own. Whatever the journal cannot keep, the save goes on.
            if (written.backup) {
                Result<std::filesystem::path> made = KeepBackup(written.target);
                if (!made) return made.Error();
                kept.backup = *made;
                if (const int stop = written.hooks->Reach(SaveStep::BackupMade)) return WriteFailure(stop);
            }
            if (context.journal) {
                context.journal->KeepPrevious(path_, written.target, status_, kept.backup);
                kept.journaled = true;
            }
            return std::nullopt;
        });
    }
    // Before the lock goes: no other stamping process has touched the new file yet.
    if (!failed && context.journal) context.journal->Saved(path_, written.pending->Replaced());
    written.pending.reset();
    // The temporary file is gone by now; so goes what this save kept of the old
    // content: the photo is as it was, and so is its folder.
    if (failed) LetKeptGo(written, kept);
    return failed;
}

std::optional<Failure> PhotoFile::CompleteInPlace(Written& written) {
    const FileIdentity read = FileIdentity::Of(status_);
    // Another program may have replaced or changed the photo since it was read.
    if (!StillNames(written.target, read)) return WriteFailure(0);
    Kept kept;
    std::optional<Failure> failed = KeepBeforeInPlace(written, kept);
    // The keeps are files of their own: the photo must not have changed meanwhile.
    if (!failed && !StillNames(written.target, read)) failed = WriteFailure(0);
    // A range of the old content that stays in its place is left where it is. Else it
    // moves, and comes from the guard, which holds it as it was read; the photo's own
    // bytes there may be overwritten before they are copied.
    FileDescriptor old;
    InPlaceContent content{{}, 0, written.times};
    for (const ContentPiece& piece : written.content) {
        const auto at = static_cast<off_t>(piece.oldOffset);
        const auto length = static_cast<off_t>(piece.Length());
        if (!piece.FromOld()) {
            content.pieces.push_back(WritePiece{piece.made, std::nullopt});
        } else if (at == content.length) {
            content.pieces.push_back(WritePiece{{}, TailCopy{kStaysInPlace, at, length}});
        } else {
            if (!failed && !old.Valid()) {
                old = FileDescriptor(::open(kept.guard->c_str(), O_RDONLY | O_CLOEXEC));
                if (!old.Valid()) failed = WriteFailure(errno);
            }
            content.pieces.push_back(WritePiece{{}, TailCopy{old.Get(), at, length}});
        }
        content.length += length;
    }
    if (failed) {
        LetKeptGo(written, kept);
        return failed;
    }
    const SaveContext& context = *written.context;
    bool partWritten = false;
    failed = WriteInPlace(
        written.target, read, content, *kept.guard, *written.hooks,
        [&](const FileIdentity& now) {
            // Before the guard goes: a write recorded as done has no guard to put back.
            if (context.journal) context.journal->Saved(path_, now);
        },
        partWritten);
    if (failed) {
        // Whole again, the guard gone: what was kept goes, as after any failed save.
        // Part-written: the guard stays, and so does the backup, both the old content.
        kept.guard.reset();
        if (partWritten) kept.backup.reset();
        LetKeptGo(written, kept);
    }
    return failed;
}

std::optional<Failure> PhotoFile::KeepBeforeInPlace(const Written& written, Kept& kept) {
    const SaveContext& context = *written.context;
    if (written.backup) {
        Result<std::filesystem::path> made = CopyBackup(written.target, lock_.Get(), status_);
        if (!made) return made.Error();
        kept.backup = *made;
        if (const int stop = written.hooks->Reach(SaveStep::BackupMade)) return WriteFailure(stop);
    }
    // The guard is a second name of the backup, which holds the old content already;
    // without one, a copy of its own.
    const std::filesystem::path guard = GuardNameOf(written.target, status_.st_ino);
    const int error = kept.backup ? LinkOrCopyToNewFile(*kept.backup, guard)
                                  : CopyOpenToNewFile(lock_.Get(), size_, guard, 0600,
                                                      std::array{status_.st_atim, status_.st_mtim});
    if (error != 0) return Failure{SaveError::LinkedNoCopy, error};
    kept.guard = guard;
    if (context.journal) {
        context.journal->KeepPrevious(path_, written.target, status_, kept.backup, guard);
        kept.journaled = true;
    }
    // The names of the guard and the backup on the disk before the photo changes.
    SyncFolder(written.target.parent_path());
    if (context.journal) context.journal->WritingInPlace(written.target, guard, FileIdentity::Of(status_));
    if (const int stop = written.hooks->Reach(SaveStep::OldContentKept)) return WriteFailure(stop);
    return std::nullopt;
}

void PhotoFile::LetKeptGo(const Written& written, const Kept& kept) {
    if (kept.guard) ::unlink(kept.guard->c_str());
    if (kept.backup) ::unlink(kept.backup->c_str());
    if (kept.journaled) written.context->journal->NotSaved(path_);
}

}  // namespace veltrin
