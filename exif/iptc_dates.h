// The dates the IPTC record of a photo repeats from Exif: rewriting them to a
// stamp's new day, and reading the days they name.
//
// The IPTC datasets live in the Photoshop image resource 0x0404 of an APP13
// segment. The counterparts of the Exif fields, in record 2:
//
//   DateTimeOriginal   2:55 DateCreated (CCYYMMDD)          2:60 TimeCreated (HHMMSS+HHMM)
//   DateTimeDigitized  2:62 DigitalCreationDate              2:63 DigitalCreationTime
//
// A date changes only where it is present; its time follows it.
//
// Each function takes a Photoshop resource block: "Photoshop 3.0" 00 and the 8BIM
// resources behind it. One APP13 segment's payload holds a small block; a larger one
// is spread over consecutive APP13 segments that each begin with the identifier, and
// is passed joined: the first segment's payload, then each further one's behind its
// identifier.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "exif/metadata_dates.h"

namespace veltrin {

// `payload` holds the new block when the outcome is Rewritten, else nothing. It may
// outgrow one segment (the caller spreads it over several): the outcome is never NoRoom.
struct IptcRewrite {
    MetadataRewrite outcome;
    std::vector<std::uint8_t> payload;
};

// The time of a rewritten date: DateOnly removes it (a date may stand alone);
// Exact writes the time given in the request's zone (where it gives none, in the old
// value's zone, else +0000), adding the dataset right behind its date where there was
// none; KeepOwn leaves it, or adds the fallback as Exact does where there was none. A
// time that stands in for an unknown one is never written: the date stands alone, as
// with DateOnly, but KeepOwn's own times stay. An IPTC digest (resource 0x0425) is
// recomputed, never added. Every other resource and dataset stays byte for byte and
// in order; a damaged block is Unreadable.
IptcRewrite RewriteIptcDates(std::span<const std::uint8_t> block, const MetadataDates& dates);

// Every 2:55 DateCreated and 2:62 DigitalCreationDate of the record, in its order,
// with the day each names (none where it names no calendar day). Empty when the block
// has no IPTC record or is damaged.
std::vector<MetadataDateField> IptcDateFields(std::span<const std::uint8_t> block);

// The day of the first 2:55 DateCreated, when it names a calendar day; nothing when it
// does not, is missing, or the block is damaged.
std::optional<MetadataDay> IptcDateCreated(std::span<const std::uint8_t> block);

// The time of day of the first 2:60 TimeCreated (HHMMSS, its zone left aside), where
// IptcDateCreated gives a day; nothing when it gives none, or the time is missing or
// no clock time.
std::optional<MetadataClock> IptcTimeCreated(std::span<const std::uint8_t> block);

}  // namespace veltrin
