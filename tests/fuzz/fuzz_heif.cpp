// Opens, reads and updates a HEIF or AVIF file made of arbitrary bytes. The file's
// last byte picks the switches and the one before it how the time of day is chosen
// (a file's first bytes are its ftyp box, the same in every seed).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/heif/heif_format.h"
#include "tests/fuzz/fuzz_stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    static const veltrin::HeifFormat format;
    veltrin::fuzzing::StampAndReopen(format, std::vector<std::uint8_t>(bytes, bytes + size),
                                     veltrin::fuzzing::SwitchesOf(bytes[size - 1]),
                                     veltrin::fuzzing::DateOf(bytes[size - 2]));
    return 0;
}
