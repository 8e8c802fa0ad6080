// The few file-system services the engine needs, on POSIX calls that report
// failure by return value: reading a file whole, writing a descriptor fully,
// and copying a file to a name that must not exist yet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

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
    // Closes now and tells whether the close succeeded (a late write error shows here).
    bool Close();

private:
    int fd_ = -1;
};

// The whole content of a regular file, or nothing when it cannot be read
// completely (missing, unreadable, not a regular file, changed while read,
// or too large for the engine's 32-bit sizes).
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);

// Writes every byte, retrying after interruptions and partial writes.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);

// Copies the file's bytes to a new file created exclusively, flushed to disk,
// with the source's permission bits. Fails when the destination exists.
bool CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries (a rename inside it) to disk; failures are ignored
// because some file systems do not support it.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace veltrin
