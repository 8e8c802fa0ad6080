// The head of a photo file: as much of its start as its format needs to read or
// change its dates (formats/photo_format.h). The picture data behind it is never held
// in memory: a save copies it file to file.
//
//   | the head | the rest, as it stands |
#pragma once

#include <cstdint>
#include <vector>

#include "filesafety/failure.h"

namespace veltrin {

// Reads the head from the descriptor's current position, in growing steps from
// 64 KiB until its format says it is whole; a file that ends first is its head
// whole. A file no format recognises gives the first step's bytes.
// Fails with UnableToRead and the reason when a read fails.
Result<std::vector<std::uint8_t>> ReadPhotoHead(int fd);

}  // namespace veltrin
