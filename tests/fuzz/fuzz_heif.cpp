// Opens, reads and updates a HEIF or AVIF file made of arbitrary bytes. The file's
// last byte picks the switches and the one before it how the time of day is chosen
// (a file's first bytes are its ftyp box, the same in every seed).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "formats/heif/heif_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t bits = bytes[size - 1], time = bytes[size - 2];
    veltrin::StampOptions options;
    options.update_datetime = bits & 1;
    options.update_datetime_original = bits & 2;
    options.insert_datetime_original = bits & 4;
    options.update_datetime_digitized = bits & 8;
    options.retain_time = bits & 16;
    options.noon_for_unknown_time = bits & 32;
    options.update_xmp_iptc = !(bits & 64);
    veltrin::StampDate date{2007, 3, 15};
    date.time = static_cast<veltrin::TimeChoice>(time % 3);
    date.hour = 23;
    date.minute = 59;
    date.second = 58;
    if (time & 0x80) date.zone = -(9 * 60 + 30);

    static const veltrin::HeifFormat format;
    const std::vector<std::uint8_t> data(bytes, bytes + size);
    format.ExifData(data);
    std::optional<std::vector<std::uint8_t>> written;
    try {
        const auto file = format.Open(data, options);
        file->DateFields();
        file->XmpPacket();
        if (file->UpdateDates(date) == veltrin::DatedFile::DateUpdate::DatesWritten) {
            written.emplace(file->Head().begin(), file->Head().end());
        }
    } catch (const veltrin::FormatFailure&) {
        return 0;
    }
    // What the format wrote, it must read again.
    if (written) {
        try {
            format.Open(*written, options);
        } catch (const veltrin::FormatFailure& refused) {
            std::fprintf(stderr, "the stamped file does not load again: error %d\n", static_cast<int>(refused.error));
            std::abort();
        }
    }
    return 0;
}
