// What one stamp writes into an Exif date field and its copies, whatever format holds
// the field: the time of day each field gets, its text, its zone, the file time, and
// what the XMP and IPTC copies of the field are to receive. The JPEG engine and the
// TIFF engine both take them from here, so that every format dates a photo the same way.
#pragma once

#include <array>
#include <optional>

#include "core/stamp_options.h"
#include "exif/metadata_dates.h"
#include "exif/stamp_date.h"

namespace veltrin {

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
