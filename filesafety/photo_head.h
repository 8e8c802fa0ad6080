// The head of a photo file: as much of its start as its format needs to read or
// change its dates (formats/photo_format.h). The picture data behind it is never held
// in memory: a save copies it file to file.
//
//   | the head | the rest, as it stands |
#pragma once

#include <cstdint>
#include <vector>

#include <sys/types.h>

#include "filesafety/failure.h"
#include "formats/photo_format.h"

namespace veltrin {

// Reads the head from the descriptor's current position, in growing steps from
// 64 KiB until its format says it is whole; a file that ends first is its head
// whole. A file no format recognises gives the first step's bytes.
// Fails with UnableToRead and the reason when a read fails.
Result<std::vector<std::uint8_t>> ReadPhotoHead(int fd);

// The file behind an open descriptor, read where its format asks (pread: the
// descriptor's position stays), of the size it had when it was locked and read.
class DescriptorWindow : public FileWindow {
public:
    DescriptorWindow(int fd, off_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return static_cast<std::uint64_t>(size_); }
    std::vector<std::uint8_t> Read(std::uint64_t offset, std::size_t length) const override;

private:
    int fd_;
    off_t size_;
};

}  // namespace veltrin
