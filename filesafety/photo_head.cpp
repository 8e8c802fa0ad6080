#include "filesafety/photo_head.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <span>

#include <sys/stat.h>
#include <unistd.h>

#include "formats/format_registry.h"

namespace veltrin {

namespace {

// A camera's Exif block (at most 64 KiB) stands near the start, so one read of this
// size takes the whole head of nearly every photo.
constexpr std::size_t kFirstRead = 64 * 1024;
// A format whose head is the whole file (a HEIF photo) reads a file up to this size
// into one buffer held from the second step on, instead of moving it at each step.
constexpr std::uint64_t kWholeFileRead = 64 * 1024 * 1024;

}  // namespace

Result<std::vector<std::uint8_t>> ReadPhotoHead(int fd) {
    std::vector<std::uint8_t> bytes;
    const PhotoFormat* format = nullptr;
    std::uint64_t fileSize = 0;
    for (std::size_t want = kFirstRead;; want = bytes.size() * 2) {
        // One byte more than the file, so that the read that takes the rest sees its end;
        // a file that grew meanwhile is read on in steps.
        if (fileSize > 0 && fileSize >= bytes.size()) {
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, fileSize + 1));
        }
        std::size_t got = bytes.size();
        bytes.resize(want);
        bool ended = false;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Failure{SaveError::UnableToRead, errno};
            if (n == 0) {
                ended = true;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        // No format's file: what was read is for the opener to refuse.
        if (!format) format = FormatOf(bytes);
        if (!format) return bytes;
        const HeadExtent head = format->HeadIn(bytes);
        if (head.complete) {
            bytes.resize(head.length);
            return bytes;
        }
        if (ended) return bytes;
        struct stat status {};
        if (fileSize == 0 && ::fstat(fd, &status) == 0 && status.st_size > 0) {
            fileSize = static_cast<std::uint64_t>(status.st_size);
            if (fileSize < kWholeFileRead) bytes.reserve(static_cast<std::size_t>(fileSize) + 1);
        }
    }
}

std::vector<std::uint8_t> DescriptorWindow::Read(std::uint64_t offset, std::size_t length) const {
    if (offset > Size() || length > Size() - offset) throw FormatFailure{FormatError::DamagedMetadata};
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        throw FormatFailure{FormatError::DamagedMetadata};
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(length);
    } catch (const std::bad_alloc&) {
        throw FormatFailure{FormatError::TooLarge, ENOMEM};
    }
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd_, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FormatFailure{FormatError::TooLarge, errno};
        // Shorter than when it was locked: another program cut it, against the lock.
        if (n == 0) throw FormatFailure{FormatError::DamagedMetadata};
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace veltrin
