// Writing the image back without ever leaving the photo damaged: the new content
// is written in full to a temporary file beside the photo, given the photo's
// attributes, flushed, and only then renamed over it, while the photo is still the
// file that was read. At every moment the photo's name holds either its complete
// old or its complete new content.
//
// The temporary file is named ".<photo name>.veltrin-XXXXXX", the photo's name cut
// short where the whole would not fit the file system's name limit. Every failure
// removes it and any backup this save made; only a process killed in the middle of
// a save can leave one behind.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/messages.h"
#include "exif/folder_sync_list.h"
#include "exif/jpeg_exif_file.h"
#include "exif/posix_file.h"
#include "exif/safe_save.h"
#include "exif/undo_journal.h"

namespace veltrin {

namespace {

std::function<void(JpegExifFile::SaveStep)>& SaveStepHook() {
    static std::function<void(JpegExifFile::SaveStep)> hook;
    return hook;
}

JpegExifFile::AttributeCalls& AttributeCallsInUse() {
    static JpegExifFile::AttributeCalls calls = JpegExifFile::SystemAttributeCalls();
    return calls;
}

void Reached(JpegExifFile::SaveStep step) {
    if (SaveStepHook()) SaveStepHook()(step);
}

void Require(bool ok) {
    if (!ok) throw SaveFailed{errno};
}

// A file-size limit (RLIMIT_FSIZE) would otherwise kill the process in the middle
// of the write, leaving the temporary file behind; ignored, it makes the write fail
// with EFBIG like a full disk. A handler the program installed itself is kept.
void IgnoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

// The longest name a file may have in the folder.
std::size_t NameLimit(const std::filesystem::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// The first bytes of a name that fit `limit`, cut where no UTF-8 character is
// split, so that file systems that insist on valid names take it too.
std::string CutName(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// The temporary file, removed when it goes unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& photo) {
        static const std::string kSuffix = ".veltrin-XXXXXX";
        const std::filesystem::path folder = photo.parent_path();
        const std::size_t room = NameLimit(folder) - 1 - kSuffix.size();
        std::string name = (folder / ("." + CutName(photo.filename().string(), room) + kSuffix)).string();
        // mkostemp opens with O_CREAT | O_EXCL: an existing file is never reused.
        fd_ = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
        Require(fd_.Valid());
        path_ = name;
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        fd_.Close();
        if (!renamed_) ::unlink(path_.c_str());
    }

    int Fd() const { return fd_.Get(); }
    bool Close() { return fd_.Close(); }
    bool RenameTo(const std::filesystem::path& target) {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    FileDescriptor fd_;
    std::filesystem::path path_;
    bool renamed_ = false;
};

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
// same file where the file system allows it, else a full copy. Returns the name.
std::filesystem::path KeepBackup(const std::filesystem::path& photo) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path backup = JpegExifFile::MakeBackupName(photo);
        if (LinkOrCopyToNewFile(photo, backup)) return backup;
        if (errno != EEXIST) throw SaveFailed{errno};
        // Taken since the name was chosen: the next free one.
    }
    throw SaveFailed{EEXIST};
}

}  // namespace

std::filesystem::path RewriteTarget(const std::filesystem::path& path) {
    // A linked folder on the way needs nothing: the rename happens in the folder it
    // leads to.
    std::error_code ec;
    std::filesystem::path target = std::filesystem::is_symlink(path, ec) ? std::filesystem::canonical(path, ec) : path;
    if (ec) throw SaveFailed{ec.value()};
    return target;
}

void ReplaceFile(const std::filesystem::path& photo, const Replacement& replacement,
                 const std::optional<FileIdentity>& expected, const std::function<void()>& keepOld) {
    IgnoreFileSizeSignal();
    TemporaryFile temp(photo);
    Reached(JpegExifFile::SaveStep::TempCreated);

    Require(WriteAll(temp.Fd(), replacement.content));
    Reached(JpegExifFile::SaveStep::TempWritten);

    // Owner first: changing it clears set-id bits that the mode then restores.
    // Only root may give a file away, and network and FUSE mounts may refuse
    // both; a refusal leaves the defaults, the photo's content is what counts.
    const JpegExifFile::AttributeCalls& calls = AttributeCallsInUse();
    if (calls.changeOwner(temp.Fd(), replacement.owner, replacement.group) != 0) {
        calls.changeOwner(temp.Fd(), static_cast<uid_t>(-1), replacement.group);
    }
    calls.changeMode(temp.Fd(), replacement.mode);
    if (replacement.times) {
        ::futimens(temp.Fd(), replacement.times->data());  // a file system without times still gets the photo
    }
    Reached(JpegExifFile::SaveStep::TempAttributesSet);

    // One flush covers the content and the attributes.
    Require(::fsync(temp.Fd()) == 0);
    Require(temp.Close());
    Reached(JpegExifFile::SaveStep::TempSynced);

    // Another program may have replaced or changed the photo since it was read;
    // its version must not be lost.
    if (expected && !StillNames(photo, *expected)) throw SaveFailed{0};
    if (keepOld) keepOld();
    if (expected && !StillNames(photo, *expected)) throw SaveFailed{0};
    Require(temp.RenameTo(photo));
}

void JpegExifFile::SetSaveStepHook(std::function<void(SaveStep)> hook) { SaveStepHook() = std::move(hook); }

JpegExifFile::AttributeCalls JpegExifFile::SystemAttributeCalls() { return {::fchown, ::fchmod}; }

void JpegExifFile::SetAttributeCalls(const AttributeCalls& calls) { AttributeCallsInUse() = calls; }

bool JpegExifFile::Save(FolderSyncList* folders, UndoJournal* journal) {
    if (!data) return false;
    std::optional<std::filesystem::path> backup;
    bool kept = false;
    std::filesystem::path photo;
    bool replaced = false;
    int systemError = 0;
    try {
        photo = RewriteTarget(path);
        struct stat old {};
        Require(::stat(photo.c_str(), &old) == 0);
        if (!S_ISREG(old.st_mode)) throw SaveFailed{EINVAL};
        Replacement replacement{*data, old.st_uid, old.st_gid, old.st_mode & 07777, std::nullopt};
        std::optional<struct timespec> when = old.st_mtim;
        if (options_.update_file_timestamp && fileDate_) when = LocalTime(*fileDate_);
        if (when) replacement.times = {*when, *when};

        ReplaceFile(photo, replacement, identity_, [&] {
            // The journal first: a photo it cannot give back is not rewritten, and
            // then no backup needs removing either.
            if (journal) {
                if (!journal->KeepPrevious(path, accessed_)) throw SaveFailed{errno};
                kept = true;
            }
            if (options_.backup) {
                backup = KeepBackup(photo);
                Reached(SaveStep::BackupMade);
            }
        });
        replaced = true;
        // Before the lock goes: no other stamping process has touched the new file yet.
        if (journal) journal->Saved(path);
    } catch (const SaveFailed& failed) {
        systemError = failed.systemError;
    } catch (...) {
        // Memory, or a test stopping a step: a failure without a system reason.
    }
    lock_.Close();
    if (!replaced) {
        // The temporary file is gone by now; so goes what this save kept of the old
        // content: the photo is as it was, and so is its folder.
        if (backup) ::unlink(backup->c_str());
        if (kept) journal->NotSaved(path);
        report_->Append(MessageText(kMsgUnableToWrite));
        throw Error{kMsgErrorAccessingFile, systemError};
    }
    if (folders) {
        folders->Add(photo.parent_path());
    } else {
        SyncFolder(photo.parent_path());
    }
    Reached(SaveStep::Replaced);
    return true;
}

std::filesystem::path JpegExifFile::MakeBackupName(const std::filesystem::path& photo) {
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

}  // namespace veltrin
