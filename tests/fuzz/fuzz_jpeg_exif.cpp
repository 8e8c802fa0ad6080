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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t bits = bytes[0];
    veltrin::StampOptions options;
    options.update_datetime = bits & 1;
    options.update_datetime_original = bits & 2;
    options.insert_datetime_original = bits & 4;
    options.update_datetime_digitized = bits & 8;
    options.retain_time = bits & 16;
    options.noon_for_unknown_time = bits & 32;
    options.update_xmp_iptc = !(bits & 64);
    veltrin::StampDate date{2007, 3, 15};
    date.time = static_cast<veltrin::TimeChoice>(bytes[1] % 3);
    date.hour = 23;
    date.minute = 59;
    date.second = 58;
    // The top bit of the second byte picks a zone of its own over the local one.
    if (bytes[1] & 0x80) date.zone = -(9 * 60 + 30);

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
