// Opens, reads and updates a PNG file from arbitrary bytes, as fuzz_jpeg_exif does a
// JPEG file. The signature leaves no first byte free, so the size picks the switches
// and the time of day; seeds can be plain PNG files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/png/png_format.h"
#include "tests/fuzz/fuzz_stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const veltrin::PngFormat format;
    const auto time = static_cast<std::uint8_t>((size >> 7) % 3 | (size & 0x400 ? 0x80 : 0));
    veltrin::fuzzing::StampAndReopen(format, std::vector<std::uint8_t>(bytes, bytes + size),
                                     veltrin::fuzzing::SwitchesOf(static_cast<std::uint8_t>(size)),
                                     veltrin::fuzzing::DateOf(time));
    return 0;
}
