// Opens, reads and updates a WebP file from arbitrary bytes, as fuzz_jpeg_exif does a
// JPEG file. "RIFF" leaves no first byte free, so the size picks the switches
// and the time of day; seeds can be plain WebP files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "formats/webp/webp_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto bits = static_cast<std::uint8_t>(size);
    veltrin::StampOptions options;
    options.update_datetime = bits & 1;
    options.update_datetime_original = bits & 2;
    options.insert_datetime_original = bits & 4;
    options.update_datetime_digitized = bits & 8;
    options.retain_time = bits & 16;
    options.noon_for_unknown_time = bits & 32;
    options.update_xmp_iptc = !(bits & 64);
    veltrin::StampDate date{2007, 3, 15};
    date.time = static_cast<veltrin::TimeChoice>((size >> 7) % 3);
    date.hour = 23;
    date.minute = 59;
    date.second = 58;
    if (size & 0x400) date.zone = -(9 * 60 + 30);

    const veltrin::WebpFormat format;
    const std::vector<std::uint8_t> data(bytes, bytes + size);
    format.ExifData(data);
    std::optional<std::vector<std::uint8_t>> written;
    try {
        const auto file = format.Open(data, options);
        file->DateFields();
        file->XmpPacket();
        file->IptcBlock();
        if (file->UpdateDates(date) == veltrin::DatedFile::DateUpdate::DatesWritten) {
            written.emplace(file->Head().begin(), file->Head().end());
        }
    } catch (const veltrin::FormatFailure&) {
        return 0;
    }
    // What the container wrote, it must read again.
    if (written) {
        try {
            format.Open(std::move(*written), options)->DateFields();
        } catch (const veltrin::FormatFailure& refused) {
            std::fprintf(stderr, "the stamped file does not load again: error %d\n", static_cast<int>(refused.error));
            std::abort();
        }
    }
    return 0;
}
