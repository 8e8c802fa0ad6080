/*
 * Wraps the POSIX calls used to lock, read, copy and link files, reporting failure through the
 * return value and leaving the reason in errno. A descriptor has one owner at a time, which closes
 * it on every way out. OpenLockedForReading hands back an open file with its status; ReadExactly
 * takes a descriptor and the size expected of it, and StillNames later tells whether a path still
 * leads to the file once seen. LinkOrCopyToNewFile tries a hard link first and falls back on
 * CopyToNewFile, which writes through WriteAll.
 */
#include "exif/posix_file.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrin {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and be left with -1.
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { Close(); }

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileDescriptor::Close() {
    if (fd_ < 0) return true;
    // Ownership is given up before the close, so the destructor cannot close the same number
    // again, whatever the result.
    const int fd = Release();
    // After EINTR the descriptor is gone on Linux; retrying could close another one.
    return ::close(fd) == 0 || errno == EINTR;
}

FileIdentity FileIdentity::Of(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// Size and modification time are compared too, so a file rewritten in place under the same inode
// counts as another one.
bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool StillNames(const std::filesystem::path& path, const FileIdentity& identity) {
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && FileIdentity::Of(now) == identity;
}

// The lock belongs to the open descriptor and ends when the returned file is closed.
std::optional<LockedFile> OpenLockedForReading(const std::filesystem::path& path) {
    // A few rounds are enough: each one means another process replaced the photo
    // while this one waited.
    for (int round = 0; round < 100; ++round) {
        // O_NONBLOCK keeps a FIFO under a photo's name from blocking the open;
        // regular files ignore it.
        LockedFile file{FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)), {}};
        if (!file.fd.Valid()) return std::nullopt;
        if (::fstat(file.fd.Get(), &file.status) != 0) return std::nullopt;
        if (!S_ISREG(file.status.st_mode)) {
            errno = S_ISDIR(file.status.st_mode) ? EISDIR : EINVAL;
            return std::nullopt;
        }
        while (::flock(file.fd.Get(), LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            // CIFS, some FUSE and old NFS mounts have no locks: go on without.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS) break;
            return std::nullopt;
        }
        struct stat named {};
        // The status is read again because size and times may have changed during the wait for the
        // lock.
        if (::stat(path.c_str(), &named) != 0 || ::fstat(file.fd.Get(), &file.status) != 0) return std::nullopt;
        // A rename during the wait leaves the lock on an inode the path no longer names; the next
        // round drops it and opens the new file.
        if (named.st_dev == file.status.st_dev && named.st_ino == file.status.st_ino) return file;
    }
    errno = EAGAIN;
    return std::nullopt;
}

// Reads from the descriptor's current position. An errno of 0 on failure means the size did not
// match, anything else a failed read. With size 10, reads of 6 and 4 bytes fill the buffer, and
// one more read must then find the end.
std::optional<std::vector<std::uint8_t>> ReadExactly(int fd, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) {
            errno = 0;  // shorter than it was: changed while read
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    // A file that grew while it was read would be cut short by a later save.
    std::uint8_t extra = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &extra, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got > 0) {
            errno = 0;
            return std::nullopt;
        }
        return bytes;
    }
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to, bool flush) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid()) return false;
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) return false;
    // O_EXCL refuses an existing name, so the unlink below removes only a file created here.
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.Valid()) return false;

    bool ok = true;
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        if (!WriteAll(out.Get(), std::span(buffer.data(), static_cast<std::size_t>(got)))) {
            ok = false;
            break;
        }
    }
    // The bits are set last since the umask does not touch fchmod and writing can clear set-id
    // bits; a mode of 0100644 gives 0644.
    ok = ok && ::fchmod(out.Get(), st.st_mode & 07777) == 0 && (!flush || ::fsync(out.Get()) == 0);
    // Close stands first so that it runs even after an earlier failure.
    ok = out.Close() && ok;
    if (!ok) {
        // The unlink may overwrite errno, so the reason is kept across it.
        const int reason = errno;
        ::unlink(to.c_str());
        errno = reason;
    }
    return ok;
}

bool LinkOrCopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to, bool flushCopy) {
    // AT_SYMLINK_FOLLOW links the file a symbolic link leads to, not the link itself. An existing
    // destination gives EEXIST, which is not among the errors below and so fails without a copy.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Immutable files, file systems without hard links, another file system: a copy does.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK && errno != ENOSYS) return false;
    return CopyToNewFile(from, to, flushCopy);
}

void SyncFolder(const std::filesystem::path& folder) noexcept {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) ::fsync(fd.Get());
}

}  // namespace veltrin
