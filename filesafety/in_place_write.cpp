// Writing into a photo's own file without ever losing what it held: the guard beside it
// holds, flushed, what the file must hold if the write is cut short, and whatever stops
// the write after its first byte writes the guard's content back.
//
//   open the photo for writing, check it is the file expected
//   head over the start | tail behind it | cut or extend | times | flush   -> the guard goes
//                  \ any failure from here: the guard's content back, flushed -> the guard goes
#include "filesafety/in_place_write.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>


namespace veltrin {

namespace {

Failure WriteFailure(int error) { return Failure{SaveError::UnableToWrite, error}; }

// The errno a failed copy stands for; a source that ended first is an I/O error here.
int ErrorOf(const Failure& failure) { return failure.systemError != 0 ? failure.systemError : EIO; }

std::optional<Failure> WriteContent(int fd, const InPlaceContent& content, const SaveHooks& hooks) {
    bool firstWritten = false;
    off_t at = 0;
    for (const WritePiece& piece : content.pieces) {
        const bool stays = piece.copy && piece.copy->fd == kStaysInPlace;
        if (stays) {
            // Bytes that stay must stand where they go, or they would not be the file's.
            if (piece.copy->offset != at) return WriteFailure(EINVAL);
            at += piece.copy->length;
            if (::lseek(fd, at, SEEK_SET) != at) return WriteFailure(errno);
            continue;
        }
        if (auto failed = WritePieces(fd, std::span(&piece, 1))) return failed;
        at += piece.copy ? piece.copy->length : static_cast<off_t>(piece.bytes.size());
        if (!firstWritten) {
            firstWritten = true;
            if (const int stop = hooks.Reach(SaveStep::PartWrittenInPlace)) return WriteFailure(stop);
        }
    }
    if (::ftruncate(fd, content.length) != 0) return WriteFailure(errno);
    if (content.times) ::futimens(fd, content.times->data());  // a file system without times keeps the photo
    if (::fsync(fd) != 0) return WriteFailure(errno);
    return std::nullopt;
}

// The guard's content and times written over the open file from its start, flushed.
int CopyBack(int fd, int guard, const struct stat& kept) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
    if (auto failed = CopyRange(guard, 0, kept.st_size, fd)) return ErrorOf(*failed);
    if (::ftruncate(fd, kept.st_size) != 0) return errno;
    const struct timespec times[2] = {kept.st_atim, kept.st_mtim};
    ::futimens(fd, times);
    return ::fsync(fd) != 0 ? errno : 0;
}

int CopyBack(int fd, const std::filesystem::path& guard) {
    // O_NONBLOCK: a pipe put there under a guard's name must not hold the save.
    const FileDescriptor kept(::open(guard.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!kept.Valid() || ::fstat(kept.Get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EINVAL;
    return CopyBack(fd, kept.Get(), status);
}

FileDescriptor OpenForWriting(const std::filesystem::path& photo) {
    return FileDescriptor(::open(photo.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

}  // namespace

std::filesystem::path GuardNameOf(const std::filesystem::path& photo, ino_t inode) {
    const std::string digits = std::to_string(inode);
    const std::string cut = NameLeaving(photo, 1 + kGuardMark.size() + digits.size());
    return photo.parent_path() / ("." + cut + std::string(kGuardMark) + digits);
}

bool IsGuardName(std::string_view name) {
    const std::size_t mark = name.rfind(kGuardMark);
    if (name.empty() || name.front() != '.' || mark == std::string_view::npos || mark == 0) return false;
    const std::string_view digits = name.substr(mark + kGuardMark.size());
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsGuardOf(std::string_view name, ino_t inode) {
    return IsGuardName(name) && name.substr(name.rfind(kGuardMark) + kGuardMark.size()) == std::to_string(inode);
}

std::optional<Failure> WriteInPlace(const std::filesystem::path& photo, const FileIdentity& expected,
                                    const InPlaceContent& content, const std::filesystem::path& guard,
                                    const SaveHooks& hooks, const std::function<void(const FileIdentity&)>& written,
                                    bool& partWritten) {
    partWritten = false;
    IgnoreFileSizeSignal();
    FileDescriptor fd = OpenForWriting(photo);
    struct stat status {};
    const int opened = !fd.Valid() || ::fstat(fd.Get(), &status) != 0 ? errno : 0;
    // Nothing written yet: the guard has nothing to guard.
    if (opened != 0 || FileIdentity::Of(status) != expected) {
        ::unlink(guard.c_str());
        return WriteFailure(opened);
    }
    std::optional<Failure> failed = WriteContent(fd.Get(), content, hooks);
    if (failed) {
        // Part of the new content may be in the file: the guard's goes back over it.
        partWritten = CopyBack(fd.Get(), guard) != 0;
    } else {
        if (::fstat(fd.Get(), &status) == 0 && written) written(FileIdentity::Of(status));
        // A late write error shows at the close; the content is on the disk already.
        fd.Close();
    }
    if (!partWritten) ::unlink(guard.c_str());
    return failed;
}

int PutBackGuard(const std::filesystem::path& photo, const struct stat& locked, const std::filesystem::path& guard) {
    if (!IsGuardOf(guard.filename().string(), locked.st_ino)) return EINVAL;
    if (::access(guard.c_str(), F_OK) != 0) return errno;
    FileDescriptor fd = OpenForWriting(photo);
    struct stat status {};
    if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0) return errno;
    if (status.st_dev != locked.st_dev || status.st_ino != locked.st_ino) return EINVAL;
    if (const int error = CopyBack(fd.Get(), guard)) return error;
    ::unlink(guard.c_str());
    return 0;
}

}  // namespace veltrin
