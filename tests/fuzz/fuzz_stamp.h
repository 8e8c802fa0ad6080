// What every format's fuzz target shares: switches and a time of day picked by two
// bytes of the input, and the round a format must survive on any bytes: open, read
// every date, update them, and open again what the update wrote.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/stamp_options.h"
#include "exif/stamp_date.h"
#include "formats/photo_format.h"

namespace veltrin::fuzzing {

inline StampOptions SwitchesOf(std::uint8_t bits) {
    StampOptions options;
    options.update_datetime = bits & 1;
    options.update_datetime_original = bits & 2;
    options.insert_datetime_original = bits & 4;
    options.update_datetime_digitized = bits & 8;
    options.retain_time = bits & 16;
    options.noon_for_unknown_time = bits & 32;
    options.update_xmp_iptc = !(bits & 64);
    return options;
}

// The low bits choose how the time of day is chosen, the top bit a zone of its own
// over the local one.
inline StampDate DateOf(std::uint8_t time) {
    StampDate date{2007, 3, 15};
    date.time = static_cast<TimeChoice>(time % 3);
    date.hour = 23;
    date.minute = 59;
    date.second = 58;
    if (time & 0x80) date.zone = -(9 * 60 + 30);
    return date;
}

[[noreturn]] inline void Fail(const char* what, int error = -1) {
    std::fprintf(stderr, "%s (error %d)\n", what, error);
    std::abort();
}

// The head an update wrote; none when the bytes were refused or only the file time
// changes. Aborts when the format cannot open what it wrote itself.
inline std::optional<std::vector<std::uint8_t>> StampAndReopen(const PhotoFormat& format,
                                                               const std::vector<std::uint8_t>& data,
                                                               const StampOptions& options, const StampDate& date) {
    // The thumbnail maker's view of the file, without a walk of its fields.
    (void)format.ExifData(data);
    std::optional<std::vector<std::uint8_t>> written;
    try {
        const auto file = format.Open(data, options);
        file->DateFields();
        file->DateTakenFromCopies();
        file->TimeTakenFromCopies();
        file->XmpPacket();
        file->IptcBlock();
        for (const auto kind : {DateKind::Taken, DateKind::Modified, DateKind::Digitized}) {
            file->DayOf(kind);
            file->OwnTime(kind);
        }
        if (file->UpdateDates(date) == DatedFile::DateUpdate::DatesWritten) {
            written.emplace(file->Head().begin(), file->Head().end());
        }
    } catch (const FormatFailure&) {
        return std::nullopt;
    }
    if (written) {
        try {
            format.Open(*written, options)->DateFields();
        } catch (const FormatFailure& refused) {
            Fail("the stamped file does not load again", static_cast<int>(refused.error));
        }
    }
    return written;
}

}  // namespace veltrin::fuzzing
