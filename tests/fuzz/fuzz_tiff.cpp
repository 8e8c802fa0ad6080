// Loads, reads and updates a TIFF file from arbitrary bytes. The file is the input
// whole, so that seeds can be plain samples: its last byte picks the switches and the
// one before it how the time of day is chosen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "formats/tiff/tiff_file.h"
#include "formats/tiff/tiff_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t bits = bytes[size - 1];
    veltrin::StampOptions options;
    options.update_datetime = !(bits & 1);
    options.update_datetime_original = !(bits & 2);
    options.insert_datetime_original = !(bits & 4);
    options.update_datetime_digitized = bits & 8;
    options.retain_time = bits & 16;
    options.noon_for_unknown_time = bits & 32;
    options.update_xmp_iptc = !(bits & 64);
    veltrin::StampDate date{2007, 3, 15};
    date.time = static_cast<veltrin::TimeChoice>(bytes[size - 2] % 3);
    date.hour = 23;
    date.minute = 59;
    date.second = 58;
    if (bytes[size - 2] & 0x80) date.zone = -(9 * 60 + 30);

    const std::vector<std::uint8_t> data(bytes, bytes + size);
    // The thumbnail maker's view of the file, without a walk of its fields.
    (void)veltrin::TiffFormat().ExifData(data);
    std::optional<std::vector<std::uint8_t>> written;
    try {
        veltrin::TiffFile file(data, options);
        file.DateFields();
        file.DateTakenFromCopies();
        file.TimeTakenFromCopies();
        if (file.UpdateDates(date) == veltrin::DatedFile::DateUpdate::DatesWritten) written = file.Bytes();
    } catch (const veltrin::FormatFailure&) {
        return 0;
    }
    if (!written) return 0;
    // Nothing before the old end moves: the file only grows.
    if (written->size() < size) {
        std::fprintf(stderr, "the stamped file shrank\n");
        std::abort();
    }
    // What the engine wrote, it must read again.
    try {
        veltrin::TiffFile again(std::move(*written), options);
        again.DateFields();
    } catch (const veltrin::FormatFailure& refused) {
        std::fprintf(stderr, "the stamped file does not load again: error %d\n", static_cast<int>(refused.error));
        std::abort();
    }
    return 0;
}
