// Loads and updates a file from arbitrary bytes. The first byte picks the switches
// and the second how the time of day is chosen (a JPEG's own 0xFF 0xD8 turns every
// switch on), so seeds can be plain camera files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "formats/jpeg/jpeg_exif_file.h"
#include "tests/fuzz/fuzz_stamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const veltrin::StampOptions options = veltrin::fuzzing::SwitchesOf(bytes[0]);
    const veltrin::StampDate date = veltrin::fuzzing::DateOf(bytes[1]);

    std::vector<std::uint8_t> data(bytes, bytes + size);
    std::optional<std::vector<std::uint8_t>> written;
    try {
        veltrin::JpegExifFile image(std::move(data), options);
        // The dates a check lists are read from the same untrusted blocks.
        image.DateFields();
        if (image.UpdateDates(date) == veltrin::JpegExifFile::DateUpdate::DatesWritten) written = image.Bytes();
    } catch (const veltrin::FormatFailure&) {
        return 0;
    }
    // What the engine wrote, it must read again.
    if (written) {
        try {
            veltrin::JpegExifFile again(std::move(*written), options);
        } catch (const veltrin::FormatFailure& refused) {
            std::fprintf(stderr, "the stamped file does not load again: error %d\n", static_cast<int>(refused.error));
            std::abort();
        }
    }
    return 0;
}
