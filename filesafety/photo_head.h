// The head of a photo file: its segments up to and including the start-of-scan
// marker, everything the date engine reads or changes. The picture data behind it is
// never held in memory: a save copies it file to file.
//
//   FF D8 | segments ... | FF DA      the head
//   scan header, entropy-coded data, FF D9 ...   the rest, as it stands
#pragma once

#include <cstdint>
#include <vector>

#include "filesafety/failure.h"

namespace veltrin {

// Reads the head from the descriptor's current position, in growing steps from
// 64 KiB until it is whole. Where the segments break off (reading further cannot
// mend them) the head is what was read; a file that ends first is its head whole.
// Fails with UnableToRead and the reason when a read fails.
Result<std::vector<std::uint8_t>> ReadPhotoHead(int fd);

}  // namespace veltrin
