// The dates an XMP packet repeats from Exif: rewriting them to a stamp's new day,
// listing them, and reading the day a photo was taken.
//
// The counterparts of the Exif fields, by namespace URI whatever prefix the packet
// binds, as properties of a top-level rdf:Description in either RDF form (an
// attribute, or a child element holding plain text):
//
//   DateTime           xmp:ModifyDate, tiff:DateTime
//   DateTimeOriginal   exif:DateTimeOriginal, photoshop:DateCreated, dc:date
//   DateTimeDigitized  xmp:CreateDate, exif:DateTimeDigitized
//
// dc:date is usually an array (rdf:Seq, rdf:Bag or rdf:Alt): each plain-text item
// of it is a copy. Only properties the packet already holds change, and only their
// value text.
//
// A packet is read as readers take it:
//   - in UTF-8, or in UTF-16 of either byte order, told by a byte order mark or by
//     the zero byte beside its first character ("<" or whitespace);
//   - with or without its <?xpacket ...?> wrapper;
//   - with bytes behind its end: behind the trailer, or behind the root element
//     where there is no trailer (a NUL, junk), which stay as they are.
// A packet whose XML is not well-formed (or holds a DOCTYPE) is Unreadable.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exif/metadata_dates.h"

namespace veltrin {

// The identifier in front of the packet in an XMP APP1 segment, its zero byte included.
inline constexpr std::string_view kXmpIdentifier{"http://ns.adobe.com/xap/1.0/\0", 29};

// `packet` holds the bytes of the new packet when the outcome is Rewritten, else nothing.
struct XmpRewrite {
    MetadataRewrite outcome;
    std::string packet;
};

// `packet`: an XMP APP1 segment's payload behind kXmpIdentifier: the xpacket
// wrapper, the XML and its padding, as they stand.
//
// Every value written is in XMP's own form, ISO 8601 ("2007-03-15T12:00:00+01:00"),
// whatever form the old one had (the Exif style "2007:03:15 12:00:00" included), as
// the request's MetadataDate::Time asks:
//   DateOnly   the date alone;
//   Exact      the date, the time, and the zone when there is one;
//   KeepOwn    a copy with a time of its own keeps that time and its zone (getting the
//              request's zone if it had none); one without gets the fallback time in
//              the zone, or the date alone when there is no fallback.
// Where the time written stands in for an unknown one, photoshop:DateCreated gets
// the date alone instead.
//
// Every other byte stays, and a UTF-16 packet stays UTF-16 in its byte order. The
// padding in front of the closing <?xpacket end=...?> takes up the change in length
// where it can, so that such a packet keeps its size; otherwise the packet grows or
// shrinks.
XmpRewrite RewriteXmpDates(std::string_view packet, const MetadataDates& dates);

// Every copy the packet holds, in packet order, named as the table above names it
// whatever prefix the packet binds, with the day it names; nothing when the packet
// does not parse.
std::vector<MetadataDateField> XmpDateFields(std::string_view packet);

// The day the photo was taken: exif:DateTimeOriginal, else photoshop:DateCreated,
// each only when it names a whole calendar day; nothing when neither does or the
// packet does not parse.
std::optional<MetadataDay> XmpDateTaken(std::string_view packet);

// The time of day of the value XmpDateTaken takes the day from, seconds 0 where it
// gives hours and minutes alone; nothing when that value has no time or there is none.
std::optional<MetadataClock> XmpTimeTaken(std::string_view packet);

}  // namespace veltrin
