// What a stamp writes and how it treats the file: the switches the date writer, the
// save and the command line take, as one value.
#pragma once

#include <optional>

namespace veltrin {

// Why a set of switches cannot stamp a photo.
enum class StampOptionsError {
    NoDateField,  // none of DateTime, DateTimeOriginal and DateTimeDigitized is chosen
};

// What each switch means, its default and its key are in the switch table
// (core/switches.h); the window's own switches are not among them.
struct StampOptions {
    // Every switch at its default.
    StampOptions();

    bool update_datetime;
    bool update_datetime_original;
    bool insert_datetime_original;
    bool update_datetime_digitized;
    bool update_file_timestamp;
    bool backup;
    bool retain_time;
    bool noon_for_unknown_time;
    bool update_xmp_iptc;

    // Whether any Exif date field is chosen: the copies and the file time follow the
    // fields, so without one a stamp has nothing to write.
    bool SelectsAField() const;
    // Why these switches cannot stamp; none when they can.
    std::optional<StampOptionsError> Validate() const;
};

}  // namespace veltrin
