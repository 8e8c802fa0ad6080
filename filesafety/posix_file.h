// The few file-system services the file-safety layer builds on, over POSIX calls:
// opening a photo under a lock, telling whether it is still the file that was read,
// reading it whole, writing a descriptor fully, and giving a file a second name that
// must not exist yet. Each returns its reason; errno is never read by a caller.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include "filesafety/failure.h"

namespace veltrin {

// Owns one open descriptor and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    // Closes now: 0, or the errno of a failed close (a late write error shows here).
    int Close();

private:
    int fd_ = -1;
};

// A regular file open for reading and holding an exclusive advisory lock (flock).
struct LockedFile {
    FileDescriptor fd;
    struct stat status;  // as it was once the lock was held
};

// What tells a file from another one, and from itself after a change. The change time
// is in it because another program may rewrite a file in place and set its size and
// modification time back (a copy that keeps times does); only the kernel sets it.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;

    static FileIdentity Of(const struct stat& status);
    bool operator==(const FileIdentity& other) const;
    // The same, but for the change time, which a second name given to the file moves.
    bool SameButForLinks(const FileIdentity& other) const;
};

// Whether the name (links followed) still leads to that file, unchanged; `butForLinks`
// leaves the change time out (the caller has just given the file a second name).
bool StillNames(const std::filesystem::path& path, const FileIdentity& identity, bool butForLinks = false);

// How long to wait for a lock another program holds.
struct LockWait {
    std::chrono::milliseconds limit{5000};
    // Set from another thread: stop waiting at once.
    const std::atomic<bool>* cancelled = nullptr;
    // Told once when the lock is found held, before the wait begins (tests).
    std::function<void()> waiting;
};

// Opens a regular file and waits for its lock, at most as long as `wait` allows. A
// process that waited while the holder replaced the file by a rename opens the new
// file, so that processes stamping one photo take turns on its current content. File
// systems without locks give the file unlocked. Fails with UnableToRead and the reason
// (EISDIR for a folder), with NotRegularFile for a pipe, a socket or a device, with
// InUse when another program held the lock all the while, and with Cancelled when the
// wait was cancelled.
Result<LockedFile> OpenLockedForReading(const std::filesystem::path& path, const LockWait& wait = {});

// Whether the file's permissions forbid changing it. Its owner's write bit off is the
// owner's "do not change", which holds for root too; a process that is not the owner
// must be let write it by the kernel's own rules (group and other bits, ACLs), which
// root passes. An immutable file and a read-only mount are no refusal of the
// permissions': the save's own reason tells them.
bool DeniesChange(const std::filesystem::path& path, const struct stat& status);

// Everything left to read, retrying after interruptions; what was read before an error.
std::string ReadAll(int fd);

// Writes every byte, retrying after interruptions and partial writes: 0, or the errno.
int WriteAll(int fd, std::span<const std::uint8_t> bytes);
int WriteAll(int fd, std::string_view text);

// Copies `length` bytes of `from`, starting at `offset`, to `to` at its current
// position, file to file in the kernel (sharing the blocks where the file system can),
// through a buffer where the kernel refuses. Fails with UnableToWrite and the reason,
// or without one when `from` ends first (it changed since it was read).
std::optional<Failure> CopyRange(int from, off_t offset, off_t length, int to);

// Copies the file's bytes to a new file created exclusively, flushed to disk unless
// told otherwise, with the source's permission bits: 0, or the errno (EEXIST when the
// destination exists).
int CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to, bool flush = true);

// Copies the first `length` bytes of an open file (sharing the blocks where the file
// system can) to a new file created exclusively, with this mode and these times
// (access, modification), flushed to disk: 0, or the errno (EEXIST when the
// destination exists; EIO when the file ends first).
int CopyOpenToNewFile(int from, off_t length, const std::filesystem::path& to, mode_t mode,
                      const std::array<struct timespec, 2>& times);

// Gives the file (links followed) a second name: a hard link where the file system
// allows one, else a copy as CopyToNewFile makes it. 0, or the errno (EEXIST when the
// name is taken).
int LinkOrCopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to, bool flushCopy = true);

// Flushes a folder's entries (a rename inside it) to disk; failures are ignored
// because some file systems do not support it.
void SyncFolder(const std::filesystem::path& folder) noexcept;

// File systems that have no locks (CIFS, some FUSE and old NFS mounts) answer flock so.
bool NoLocksHere(int error);

}  // namespace veltrin
