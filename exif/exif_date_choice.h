// What one stamp writes into an Exif date field and its copies, whatever format holds
// the field: the time of day each field gets, its text, its zone, the file time, and
// what the XMP and IPTC copies of the field are to receive. The JPEG engine and the
// TIFF engine both take them from here, so that every format dates a photo the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/stamp_options.h"
#include "exif/metadata_dates.h"
#include "exif/stamp_date.h"

namespace veltrin {

// The three date fields a stamp writes: the tag, the switch that selects it, and the
// tag of the field that holds the zone of its time (OffsetTime, OffsetTimeOriginal,
// OffsetTimeDigitized).
struct ExifDateField {
    std::uint32_t tag;
    bool StampOptions::*selected;
    std::uint32_t offsetTag;
};
inline constexpr ExifDateField kExifDateFields[] = {
    {0x0132, &StampOptions::update_datetime, 0x9010},           // DateTime
    {0x9003, &StampOptions::update_datetime_original, 0x9011},  // DateTimeOriginal
    {0x9004, &StampOptions::update_datetime_digitized, 0x9012},  // DateTimeDigitized
};

// The value of a zone field: "+HH:MM" and its zero byte; six blanks but the colon
// where the zone is unknown.
inline constexpr std::size_t kExifZoneSize = 7;
std::vector<std::uint8_t> ExifZoneValue(std::optional<int> minutes);

// The time of day a field is given: the exact one asked for; with retain_time the
// field's own (`own`), else the time the file's DateTime held (`dateTime`); noon with
// noon_for_unknown_time where that leaves none. Nothing: the field gets a blank time.
std::optional<MetadataClock> ChosenTime(const StampDate& date, const StampOptions& options,
                                        std::optional<MetadataClock> own, std::optional<MetadataClock> dateTime);

// "YYYY:MM:DD HH:MM:SS" and a zero byte; blanks for the time where there is none.
// Numbers too wide for their places are held to the widest that fits.
std::array<char, 20> ExifDateText(const StampDate& date, std::optional<MetadataClock> time);

// Minutes east of UTC of a time written on the stamp's day: the zone asked for, else
// the local zone's on that day.
int ZoneOfTime(const StampDate& date, MetadataClock time);

// The modification time the file gets, in local time: the exact time asked for, noon
// where a time is unknown, else the clock time the file's DateTime held, else noon.
StampDate FileDateOf(const StampDate& date, const StampOptions& options, std::optional<MetadataClock> dateTime);

// What the XMP and IPTC copies of one field receive, the field's own time being `own`.
MetadataDate CopyDateOf(const StampDate& date, const StampOptions& options, std::optional<MetadataClock> own,
                        std::optional<MetadataClock> dateTime);

}  // namespace veltrin
