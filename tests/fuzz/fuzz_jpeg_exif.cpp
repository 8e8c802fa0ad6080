// Loads and updates a file from arbitrary bytes. The first byte picks the switches
// (a JPEG's own 0xFF turns them all on), so seeds can be plain camera files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/messages.h"
#include "exif/jpeg_exif_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t bits = bytes[0];
    veltrin::Options options;
    options.update_datetime = bits & 1;
    options.update_datetime_original = bits & 2;
    options.insert_datetime_original = bits & 4;
    options.update_datetime_digitized = bits & 8;
    options.retain_time = bits & 16;

    std::vector<std::uint8_t> data(bytes, bytes + size);
    try {
        veltrin::JpegExifFile image("fuzz.jpg", std::move(data), options);
        image.year = 2007;
        image.month = 3;
        image.day = 15;
        image.UpdateDates();
        (void)image.FormatExifDate();
    } catch (const veltrin::JpegExifFile::Error&) {
    }
    veltrin::TheErrorReport().Take();
    return 0;
}
