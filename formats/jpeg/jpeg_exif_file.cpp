#include "formats/jpeg/jpeg_exif_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "exif/byte_reader.h"
#include "exif/exif_layout.h"
#include "exif/iptc_dates.h"
#include "exif/xmp_dates.h"
#include "formats/jpeg/jpeg_segments.h"

namespace veltrin {

namespace {

constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
// Sub-directories nest at most this deep (IFD0, Exif IFD, Interoperability IFD: 2).
constexpr int kMaxDepth = 4;
// A next-directory link this close behind the TIFF data ends the chain quietly;
// some cameras leave such links behind.
constexpr std::uint64_t kLinkSlack = 20;

bool IsSpace(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number as C's strtol reads it (white space, optional sign, digits),
// stopping at the end of the buffer; 0 without digits, saturated to 32 bits.
std::int32_t ParseNumber(const ByteReader& in, std::uint64_t pos) {
    while (in.fits(pos, 1) && IsSpace(in.u8(pos))) ++pos;
    bool negative = false;
    if (in.fits(pos, 1) && (in.u8(pos) == '+' || in.u8(pos) == '-')) {
        negative = in.u8(pos) == '-';
        ++pos;
    }
    std::int64_t value = 0;
    while (in.fits(pos, 1) && in.u8(pos) >= '0' && in.u8(pos) <= '9') {
        value = std::min<std::int64_t>(value * 10 + (in.u8(pos) - '0'), std::int64_t{1} << 32);
        ++pos;
    }
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool IsClockTime(std::int32_t hour, std::int32_t minute, std::int32_t second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

bool IsDateTag(std::uint32_t tag) {
    return tag == JpegExifFile::kDateTime || tag == JpegExifFile::kDateTimeOriginal ||
           tag == JpegExifFile::kDateTimeDigitized;
}

bool IsOffsetTag(std::uint32_t tag) {
    return tag == JpegExifFile::kOffsetTime || tag == JpegExifFile::kOffsetTimeOriginal ||
           tag == JpegExifFile::kOffsetTimeDigitized;
}

bool IsPointerTag(std::uint32_t tag) {
    return tag == JpegExifFile::kExifIfdPointer || tag == JpegExifFile::kGpsIfdPointer ||
           tag == JpegExifFile::kInteropIfdPointer;
}

}  // namespace

JpegExifFile::JpegExifFile(std::vector<std::uint8_t> bytes, const StampOptions& options) : options_(options) {
    Load(std::move(bytes));
}

void JpegExifFile::Load(std::vector<std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw FormatFailure{FormatError::TooLarge, EFBIG};
    }
    data_ = std::move(bytes);
    if (!options_.SelectsAField()) {
        return;
    }
    ParseExif();
}

std::uint32_t JpegExifFile::Read16(std::size_t pos) const {
    return ByteReader(data_, bigEndian_).u16(pos);
}

std::uint32_t JpegExifFile::Read32(std::size_t pos) const {
    return ByteReader(data_, bigEndian_).u32(pos);
}

void JpegExifFile::ParseExif() {
    const ByteReader jpeg(data_, /*bigEndian=*/true);
    // FF D8: start of image
    if (!jpeg.fits(0, 2) || jpeg.u8(0) != 0xFF || jpeg.u8(1) != 0xD8) throw FormatFailure{FormatError::NotAPhoto};

    // The segments before the start of scan, each: fill bytes, code, 2 bytes length L
    // (big-endian, counting itself), L - 2 bytes payload. The Exif segment may stand
    // behind others (JFIF's APP0, an XMP APP1). A new one would go behind the APP0
    // segments that open the file, where JFIF wants them.
    std::optional<std::size_t> exif;
    bool metadataSeen = false;  // a whole APP0 or APP1 segment: a JPEG, even if broken later
    bool reachedScan = false;
    bool leadingApp0 = true;
    SegmentWalk walk(data_, 2);
    for (;;) {
        const SegmentWalk::Step found = walk.FindMarker();
        const bool markerFound = found == SegmentWalk::Step::Marker || found == SegmentWalk::Step::StartOfScan;
        // In front of the marker's own FF: stray and fill bytes stay behind the segment they followed.
        if (markerFound && leadingApp0) newSegmentAt_ = walk.CodeAt() - 1;
        if (found == SegmentWalk::Step::StartOfScan) {
            reachedScan = true;
            break;
        }
        if (found != SegmentWalk::Step::Marker) break;
        const std::uint8_t code = walk.Code();
        if (walk.AtExifSegment()) {
            exif = walk.CodeAt();
            break;
        }
        const SegmentWalk::Step skipped = walk.SkipSegment();
        if (skipped == SegmentWalk::Step::Broken && code == kApp1) throw FormatFailure{FormatError::DamagedMetadata};
        if (skipped != SegmentWalk::Step::Marker) break;
        if (code == kApp0 || code == kApp1) metadataSeen = true;
        leadingApp0 = leadingApp0 && code == kApp0;
        if (leadingApp0) newSegmentAt_ = static_cast<std::size_t>(walk.Position());
    }
    if (!exif) {
        // A JPEG without Exif (it gets a new segment), unless nothing in it looked
        // like one before its segments broke off.
        if (!reachedScan && !metadataSeen) throw FormatFailure{FormatError::NotAPhoto};
        return;
    }

    const std::size_t m = *exif;
    if (!jpeg.fits(m + 1, 2)) throw FormatFailure{FormatError::DamagedMetadata};
    app1Length_ = jpeg.u16(m + 1);
    if (app1Length_ < 2) throw FormatFailure{FormatError::DamagedMetadata};

    // TIFF header: 2 bytes "II" or "MM", 2 bytes 42, 4 bytes offset of IFD0 (8 to 16)
    tiff_ = m + 9;
    if (!jpeg.fits(tiff_, 2)) throw FormatFailure{FormatError::DamagedMetadata};
    const std::uint8_t order0 = jpeg.u8(tiff_), order1 = jpeg.u8(tiff_ + 1);
    if (order0 == 'I' && order1 == 'I') {
        bigEndian_ = false;
    } else if (order0 == 'M' && order1 == 'M') {
        bigEndian_ = true;
    } else {
        throw FormatFailure{FormatError::DamagedMetadata};
    }
    if (Read16(tiff_ + 2) != 42) throw FormatFailure{FormatError::DamagedMetadata};
    // The length field counts its own 2 bytes and the 6 identifier bytes besides the TIFF data.
    if (app1Length_ < 8) throw FormatFailure{FormatError::DamagedMetadata};
    tiffLength_ = static_cast<std::uint64_t>(app1Length_) - 8;
    // IFD0 anywhere behind the header; most writers put it right behind, some further on.
    const std::uint64_t ifd0 = Read32(tiff_ + 4);
    if (ifd0 < 8 || ifd0 + 2 > tiffLength_) throw FormatFailure{FormatError::DamagedMetadata};
    tagIndex_[kExifSegment] = TagRef{static_cast<std::size_t>(tiff_ + ifd0), std::nullopt};
    structure_.emplace_back(tiff_, tiff_ + 8);
    WalkIfd(static_cast<std::size_t>(tiff_ + ifd0), 0);
}

void JpegExifFile::WalkIfd(std::size_t pos, int depth) {
    if (depth > kMaxDepth) throw FormatFailure{FormatError::DamagedMetadata};
    const std::uint64_t end = tiff_ + tiffLength_;
    for (;;) {
        // A directory met twice is a loop, which no reader can follow.
        if (!walked_.insert(pos).second) throw FormatFailure{FormatError::DamagedMetadata};
        // 2 bytes entry count n, n entries of 12 bytes, 4 bytes link to the next directory.
        // A directory cut off where its link begins or 2 bytes into it is still read.
        const std::uint64_t count = Read16(pos);
        const std::uint64_t link = pos + 2 + 12 * count;
        if (!(link + 4 <= end || end == link + 2 || end == link)) throw FormatFailure{FormatError::DamagedMetadata};
        // Directories that together hold more entries than the TIFF data has room
        // for must overlap; refusing them also bounds the walk's work.
        entriesWalked_ += count;
        if (entriesWalked_ * 12 > tiffLength_) throw FormatFailure{FormatError::DamagedMetadata};
        structure_.emplace_back(pos, static_cast<std::size_t>(std::min(link + 4, end)));

        for (std::uint64_t i = 0; i < count; ++i) {
            // 2 bytes tag, 2 bytes type, 4 bytes count, 4 bytes value or offset of the value
            const std::size_t entry = static_cast<std::size_t>(pos + 2 + 12 * i);
            const std::uint32_t tag = Read16(entry);
            const std::uint32_t type = Read16(entry + 2);
            const std::uint64_t elements = Read32(entry + 4);
            if (type >= kTypeSize.size() || elements > 65536) throw FormatFailure{FormatError::DamagedMetadata};
            const std::uint64_t byteSize = kTypeSize[type] * elements;

            std::size_t value = entry + 8;
            if (byteSize > 4) {
                const std::uint64_t offset = Read32(entry + 8);
                if (offset + byteSize > tiffLength_) throw FormatFailure{FormatError::DamagedMetadata};
                value = static_cast<std::size_t>(tiff_ + offset);
                offsetFixups_.push_back(OffsetFixup{entry + 8, value});
            }

            // The embedded thumbnail lies behind the directories; its offset must
            // follow it when IFD0 grows.
            if (tag == kThumbnailOffsetTag && type == kTypeLong && elements == 1) {
                inlineOffsets_.push_back(OffsetFixup{value, static_cast<std::size_t>(tiff_ + std::uint64_t{Read32(value)})});
            }
            if (tag == kDateTime && dateTime_.year == 0 && dateTime_.month == 0 && dateTime_.day == 0) ReadDateTime(value);
            // 4 bytes "0231": which version of the standard the tags follow.
            if (tag == kExifVersionTag && type == kTypeUndefined && elements == 4 && !exifVersion_) exifVersion_ = value;
            if (IsDateTag(tag) || IsOffsetTag(tag)) {
                // Whatever the old value looks like, the new date replaces it, as other
                // writers do; only a field that is no text is left alone.
                tagIndex_.try_emplace(static_cast<std::int32_t>(tag), TagRef{entry, value});
            } else if (IsPointerTag(tag) && !(type == kTypeLong && elements == 1)) {
                // A pointer that is no single LONG (a text, say) leads nowhere: its
                // directory counts as absent, and nothing is ever inserted through it.
                if (tag == kExifIfdPointer) brokenExifPointer_ = true;
            } else if (IsPointerTag(tag)) {
                const std::uint64_t sub = tiff_ + std::uint64_t{Read32(value)};
                tagIndex_[static_cast<std::int32_t>(tag)] = TagRef{entry, static_cast<std::size_t>(sub)};
                if (tag == kExifIfdPointer) exifPointerField_ = value;
                if (sub > end) throw FormatFailure{FormatError::DamagedMetadata};
                inlineOffsets_.push_back(OffsetFixup{value, static_cast<std::size_t>(sub)});
                WalkIfd(static_cast<std::size_t>(sub), depth + 1);
            }
        }

        if (link + 4 > end) return;
        const std::uint32_t next = Read32(static_cast<std::size_t>(link));
        if (next == 0) return;
        const std::uint64_t target = tiff_ + std::uint64_t{next};
        offsetFixups_.push_back(OffsetFixup{static_cast<std::size_t>(link), static_cast<std::size_t>(target)});
        if (target > end) {
            if (target - end < kLinkSlack) return;
            throw FormatFailure{FormatError::DamagedMetadata};
        }
        pos = static_cast<std::size_t>(target);
    }
}

void JpegExifFile::ReadDateTime(std::size_t value) {
    // "YYYY:MM:DD HH:MM:SS": numbers start at bytes 0, 5, 8, 11, 14 and 17;
    // blanks at bytes 11 and 12 mean the camera recorded no time of day.
    const ByteReader in(data_, bigEndian_);
    const bool blankTime = in.fits(value + 11, 2) && in.u8(value + 11) == ' ' && in.u8(value + 12) == ' ';
    if (blankTime) {
        dateTime_.timeKnown = false;
    } else {
        const std::int32_t h = ParseNumber(in, value + 11);
        const std::int32_t m = ParseNumber(in, value + 14);
        const std::int32_t s = ParseNumber(in, value + 17);
        // A time that is no clock time is taken as unknown, so that it can never
        // be printed into the 19 characters of a date string.
        dateTime_.timeKnown = IsClockTime(h, m, s);
        dateTime_.hour = dateTime_.timeKnown ? h : 12;
        dateTime_.minute = dateTime_.timeKnown ? m : 0;
        dateTime_.second = dateTime_.timeKnown ? s : 0;
    }
    dateTime_.year = ParseNumber(in, value);
    dateTime_.month = ParseNumber(in, value + 5);
    dateTime_.day = ParseNumber(in, value + 8);
}

std::optional<JpegExifFile::ClockTime> JpegExifFile::OwnTime(int key) const {
    // The time part of an ASCII date value, "HH:MM:SS" at bytes 11 to 18, when it
    // is a clock time; blanks and values too short to hold it have none.
    const auto it = tagIndex_.find(key);
    if (it == tagIndex_.end() || !it->second.value) return std::nullopt;
    const std::size_t entry = it->second.entry, value = *it->second.value;
    if (Read16(entry + 2) != kTypeAscii || Read32(entry + 4) < 19) return std::nullopt;
    const ByteReader in(data_, bigEndian_);
    if (!in.fits(value, 19) || (in.u8(value + 11) == ' ' && in.u8(value + 12) == ' ')) return std::nullopt;
    const ClockTime time{ParseNumber(in, value + 11), ParseNumber(in, value + 14), ParseNumber(in, value + 17)};
    if (!IsClockTime(time.hour, time.minute, time.second)) return std::nullopt;
    return time;
}

std::optional<JpegExifFile::FieldDay> JpegExifFile::DayOf(int key) const {
    const auto it = tagIndex_.find(key);
    if (!IsDateTag(static_cast<std::uint32_t>(key)) || it == tagIndex_.end() || !it->second.value) {
        return std::nullopt;
    }
    // "YYYY:MM:DD": numbers start at bytes 0, 5 and 8.
    const ByteReader in(data_, bigEndian_);
    const std::size_t value = *it->second.value;
    if (!in.fits(value, 10)) return std::nullopt;
    return FieldDay{ParseNumber(in, value), ParseNumber(in, value + 5), ParseNumber(in, value + 8)};
}

int JpegExifFile::KeyOf(DateKind kind) {
    switch (kind) {
    case DateKind::Modified: return kDateTime;
    case DateKind::Taken: return kDateTimeOriginal;
    case DateKind::Digitized: return kDateTimeDigitized;
    }
    return kDateTime;
}

std::vector<MetadataDateField> JpegExifFile::DateFields() const {
    std::vector<MetadataDateField> fields;
    const std::pair<int, const char*> exif[] = {
        {kDateTime, "DateTime"}, {kDateTimeOriginal, "DateTimeOriginal"}, {kDateTimeDigitized, "DateTimeDigitized"}};
    for (const auto& [key, name] : exif) {
        if (tagIndex_.contains(key)) fields.push_back({name, DayOf(key)});
    }
    const auto add = [&](const char* block, const std::vector<MetadataDateField>& found) {
        for (const MetadataDateField& f : found) fields.push_back({std::string(block) + " " + f.name, f.day});
    };
    if (const auto packet = XmpPacket()) add("XMP", XmpDateFields(*packet));
    if (const auto block = IptcBlock()) add("IPTC", IptcDateFields(*block));
    return fields;
}

}  // namespace veltrin
