#include "filesafety/posix_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>


namespace veltrin {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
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

int FileDescriptor::Close() {
    if (fd_ < 0) return 0;
    const int fd = Release();
    // After EINTR the descriptor is gone on Linux; retrying could close another one.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

FileIdentity FileIdentity::Of(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool FileIdentity::SameButForLinks(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    return SameButForLinks(other) && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
}

bool StillNames(const std::filesystem::path& path, const FileIdentity& identity, bool butForLinks) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) return false;
    const FileIdentity found = FileIdentity::Of(now);
    return butForLinks ? found.SameButForLinks(identity) : found == identity;
}

namespace {

// Takes the lock without blocking, polling while another program holds it, so that
// the wait has a bound and can be cut short. 0, or the errno of a failed flock; EINTR
// stands for a wait that ran out or was cancelled (told apart by the caller).
int LockWithin(int fd, const LockWait& wait, bool& timedOut, bool& cancelled) {
    const auto deadline = std::chrono::steady_clock::now() + wait.limit;
    bool told = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        if (!told && wait.waiting) wait.waiting();
        told = true;
        if (wait.cancelled && wait.cancelled->load()) {
            cancelled = true;
            return EINTR;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            return EINTR;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

Result<LockedFile> OpenLockedForReading(const std::filesystem::path& path, const LockWait& wait) {
    const auto fail = [](int error) { return Failure{SaveError::UnableToRead, error}; };
    // A few rounds are enough: each one means another process replaced the photo
    // while this one waited.
    for (int round = 0; round < 100; ++round) {
        // A device is not even opened (a tape rewinds, a terminal may hang up), and a
        // socket cannot be.
        struct stat before {};
        if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) {
            return Failure{SaveError::NotRegularFile};
        }
        // O_NONBLOCK keeps a FIFO put under the photo's name meanwhile from blocking the
        // open; regular files ignore it.
        LockedFile file{FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)), {}};
        if (!file.fd.Valid()) return fail(errno);
        if (::fstat(file.fd.Get(), &file.status) != 0) return fail(errno);
        // A folder has a reason of its own; a pipe, a socket or a device has none that
        // says what is wrong ("Invalid argument"), so it gets words of its own.
        if (S_ISDIR(file.status.st_mode)) return fail(EISDIR);
        if (!S_ISREG(file.status.st_mode)) return Failure{SaveError::NotRegularFile};
        bool timedOut = false, cancelled = false;
        if (const int error = LockWithin(file.fd.Get(), wait, timedOut, cancelled)) {
            if (timedOut) return Failure{SaveError::InUse};
            if (cancelled) return Failure{SaveError::Cancelled};
            // CIFS, some FUSE and old NFS mounts have no locks: go on without.
            if (!NoLocksHere(error)) return fail(error);
        }
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || ::fstat(file.fd.Get(), &file.status) != 0) return fail(errno);
        if (named.st_dev == file.status.st_dev && named.st_ino == file.status.st_ino) return file;
    }
    return fail(EAGAIN);
}

bool DeniesChange(const std::filesystem::path& path, const struct stat& status) {
    if ((status.st_mode & S_IWUSR) == 0) return true;
    // The effective IDs, which an open for writing would be checked with.
    // EACCES alone is the permissions' answer; an immutable file (EPERM) and a
    // read-only mount (EROFS) fail the save with their own reasons.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::string ReadAll(int fd) {
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

int WriteAll(int fd, std::string_view text) {
    return WriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return EIO;
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

std::optional<Failure> CopyRange(int from, off_t offset, off_t length, int to) {
    off_t at = offset;
    off_t left = length;
    bool inKernel = true;
    std::vector<std::uint8_t> buffer;
    while (left > 0) {
        if (inKernel) {
            const ssize_t n = ::copy_file_range(from, &at, to, nullptr, static_cast<std::size_t>(left), 0);
            if (n > 0) {
                left -= n;
                continue;
            }
            if (n == 0) return Failure{SaveError::UnableToWrite};
            if (errno == EINTR) continue;
            // Older kernels, other file systems, pipes: the same bytes through a buffer.
            if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) {
                return Failure{SaveError::UnableToWrite, errno};
            }
            inKernel = false;
            buffer.resize(1 << 20);
        }
        const ssize_t got = ::pread(from, buffer.data(), static_cast<std::size_t>(std::min<off_t>(left, 1 << 20)), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failure{SaveError::UnableToWrite, errno};
        if (got == 0) return Failure{SaveError::UnableToWrite};
        if (const int error = WriteAll(to, std::span(buffer.data(), static_cast<std::size_t>(got)))) {
            return Failure{SaveError::UnableToWrite, error};
        }
        at += got;
        left -= got;
    }
    return std::nullopt;
}

int CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to, bool flush) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid()) return errno;
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) return errno;
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.Valid()) return errno;

    int error = 0;
    std::vector<std::uint8_t> buffer(1 << 16);
    while (error == 0) {
        const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        error = WriteAll(out.Get(), std::span(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (error == 0 && ::fchmod(out.Get(), st.st_mode & 07777) != 0) error = errno;
    if (error == 0 && flush && ::fsync(out.Get()) != 0) error = errno;
    const int closed = out.Close();
    if (error == 0) error = closed;
    if (error != 0) ::unlink(to.c_str());
    return error;
}

int CopyOpenToNewFile(int from, off_t length, const std::filesystem::path& to, mode_t mode,
                      const std::array<struct timespec, 2>& times) {
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.Valid()) return errno;
    int error = 0;
    if (const auto failed = CopyRange(from, 0, length, out.Get())) {
        error = failed->systemError ? failed->systemError : EIO;  // a source that ended first
    }
    if (error == 0 && ::fchmod(out.Get(), mode) != 0) error = errno;
    if (error == 0 && ::futimens(out.Get(), times.data()) != 0) error = errno;
    if (error == 0 && ::fsync(out.Get()) != 0) error = errno;
    const int closed = out.Close();
    if (error == 0) error = closed;
    if (error != 0) ::unlink(to.c_str());
    return error;
}

int LinkOrCopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to, bool flushCopy) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Immutable files, file systems without hard links, another file system: a copy does.
    const int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != EXDEV && error != EMLINK && error != ENOSYS) return error;
    return CopyToNewFile(from, to, flushCopy);
}

void SyncFolder(const std::filesystem::path& folder) noexcept {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) ::fsync(fd.Get());
}

}  // namespace veltrin
