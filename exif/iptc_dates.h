// The dates the IPTC record of a photo repeats from Exif: rewriting them to a
// stamp's new day, and reading the day the photo was created.
//
// The IPTC datasets live in the Photoshop image resource 0x0404 of an APP13
// segment. The counterparts of the Exif fields, in record 2:
//
//   DateTimeOriginal   2:55 DateCreated (CCYYMMDD)          2:60 TimeCreated (HHMMSS+HHMM)
//   DateTimeDigitized  2:62 DigitalCreationDate              2:63 DigitalCreationTime
//
// A date changes only where it is present; its time follows it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "exif/metadata_dates.h"

namespace veltrin {

// `payload` holds the bytes of the new payload when the outcome is Rewritten, else nothing.
struct IptcRewrite {
    MetadataRewrite outcome;
    std::vector<std::uint8_t> payload;
};

// `payload`: an APP13 segment's payload, starting with "Photoshop 3.0\0" and its
// 8BIM resources.
//
// The time of a rewritten date: DateOnly removes it (a date may stand alone);
// Exact writes the time given in the request's zone (where it gives none, in the old
// value's zone, else +0000), adding the dataset right behind its date where there was
// none; KeepOwn leaves it, or adds the fallback as Exact does where there was none. A
// time that stands in for an unknown one is never written: the date stands alone, as
// with DateOnly, but KeepOwn's own times stay. An IPTC digest (resource 0x0425) is
// recomputed, never added. Every other resource and dataset stays byte for byte and
// in order; a damaged block is Unreadable.
IptcRewrite RewriteIptcDates(std::span<const std::uint8_t> payload, const MetadataDates& dates);

// The day of 2:55 DateCreated, when it names a calendar day; nothing when it does
// not, is missing, or the block is damaged.
std::optional<MetadataDay> IptcDateCreated(std::span<const std::uint8_t> payload);

}  // namespace veltrin
