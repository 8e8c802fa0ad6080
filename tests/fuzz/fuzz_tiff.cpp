// Loads, reads and updates a TIFF file from arbitrary bytes. The file is the input
// whole, so that seeds can be plain samples: its last byte picks the switches (the
// low three inverted, so that a plain sample's zero byte writes and inserts) and the
// one before it how the time of day is chosen.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/tiff/tiff_format.h"
#include "tests/fuzz/fuzz_stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    static const veltrin::TiffFormat format;
    const auto written = veltrin::fuzzing::StampAndReopen(format, std::vector<std::uint8_t>(bytes, bytes + size),
                                                          veltrin::fuzzing::SwitchesOf(bytes[size - 1] ^ 7),
                                                          veltrin::fuzzing::DateOf(bytes[size - 2]));
    // Nothing before the old end moves: the file only grows.
    if (written && written->size() < size) veltrin::fuzzing::Fail("the stamped file shrank");
    return 0;
}
