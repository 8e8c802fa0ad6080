// Writing the image back without ever leaving the photo damaged: the new content
// is written in full to a temporary file beside the photo, flushed and given
// the photo's attributes, and only then renamed over it. At every moment the
// photo's name holds either its complete old or its complete new content.
//
// The temporary file is named ".<photo name>.veltrin-XXXXXX". Every failure
// removes it; only a process killed in the middle of a save can leave one behind.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"
#include "exif/posix_file.h"

namespace veltrin {

namespace {

std::function<void(JpegExifFile::SaveStep)>& SaveStepHook() {
    static std::function<void(JpegExifFile::SaveStep)> hook;
    return hook;
}

void Reached(JpegExifFile::SaveStep step) {
    if (SaveStepHook()) SaveStepHook()(step);
}

// Any failure of a save step; turned into the user's message at the end of Save.
struct SaveFailed {};

void Require(bool ok) {
    if (!ok) throw SaveFailed{};
}

// The temporary file, removed when it goes unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& photo) {
        std::string name = (photo.parent_path() / ("." + photo.filename().string() + ".veltrin-XXXXXX")).string();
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
std::optional<struct timespec> LocalTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    const time_t t = std::mktime(&parts);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return timespec{t, 0};
}

// Keeps the photo's old content under the backup name: a second name for the
// same file where the file system allows it, else a full copy.
void KeepBackup(const std::filesystem::path& photo) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path backup = JpegExifFile::MakeBackupName(photo);
        if (::link(photo.c_str(), backup.c_str()) == 0) return;
        if (errno == EEXIST) continue;  // taken since the name was chosen
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK && errno != ENOSYS) {
            throw SaveFailed{};
        }
        if (CopyToNewFile(photo, backup)) return;
        if (errno != EEXIST) throw SaveFailed{};
    }
    throw SaveFailed{};
}

}  // namespace

void JpegExifFile::SetSaveStepHook(std::function<void(SaveStep)> hook) { SaveStepHook() = std::move(hook); }

bool JpegExifFile::Save() {
    if (!data) return false;
    try {
        // A photo reached through symbolic links is rewritten where it lives;
        // the links stay links.
        std::error_code ec;
        const std::filesystem::path photo = std::filesystem::canonical(path, ec);
        Require(!ec);
        struct stat old {};
        Require(::stat(photo.c_str(), &old) == 0 && S_ISREG(old.st_mode));

        TemporaryFile temp(photo);
        Reached(SaveStep::TempCreated);

        const std::size_t length =
            size < 0 ? 0 : std::min(static_cast<std::size_t>(size), data->size());
        Require(WriteAll(temp.Fd(), std::span(data->data(), length)));
        Reached(SaveStep::TempWritten);

        Require(::fsync(temp.Fd()) == 0);
        Reached(SaveStep::TempSynced);

        // Owner first: changing it clears set-id bits that the mode then restores.
        // Only root may give a file away; others keep what they may set.
        if (::fchown(temp.Fd(), old.st_uid, old.st_gid) != 0) {
            Require(errno == EPERM);
            if (::fchown(temp.Fd(), static_cast<uid_t>(-1), old.st_gid) != 0) Require(errno == EPERM);
        }
        Require(::fchmod(temp.Fd(), old.st_mode & 07777) == 0);
        std::optional<struct timespec> when = old.st_mtim;
        if (options_.update_file_timestamp) when = LocalTime(year, month, day, hour, minute, second);
        if (when) {
            const struct timespec times[2] = {*when, *when};
            ::futimens(temp.Fd(), times);  // a file system without times still gets the photo
        }
        Require(temp.Close());
        Reached(SaveStep::TempAttributesSet);

        if (options_.backup) {
            KeepBackup(photo);
            Reached(SaveStep::BackupMade);
        }

        Require(temp.RenameTo(photo));
        SyncFolder(photo.parent_path());
    } catch (...) {
        // Whatever went wrong (a failed call, memory, a test stopping a step),
        // the temporary file is gone by now and the photo is as it was.
        ReportMessage(kMsgUnableToWrite);
        throw Error{kMsgErrorAccessingFile};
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
