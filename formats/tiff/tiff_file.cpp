#include "formats/tiff/tiff_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "exif/byte_reader.h"
#include "exif/exif_layout.h"
#include "exif/iptc_dates.h"
#include "exif/xmp_dates.h"

namespace veltrin {

namespace {

// TIFF offsets are 32 bits: a file can reach 4 GiB, less the room a stamp adds.
constexpr std::uint64_t kMaxFile = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kTypeIfd = 13;  // a LONG that is the offset of a directory
constexpr std::uint64_t kEntrySize = 12;

bool IsSpace(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number as C's strtol reads it, stopping at the end of the buffer; 0
// without digits, saturated to 32 bits.
int ParseNumber(const ByteReader& in, std::uint64_t pos, std::uint64_t end) {
    while (pos < end && IsSpace(in.u8(pos))) ++pos;
    bool negative = false;
    if (pos < end && (in.u8(pos) == '+' || in.u8(pos) == '-')) negative = in.u8(pos++) == '-';
    std::int64_t value = 0;
    while (pos < end && in.u8(pos) >= '0' && in.u8(pos) <= '9') {
        value = std::min<std::int64_t>(value * 10 + (in.u8(pos++) - '0'), std::int64_t{1} << 32);
    }
    return static_cast<int>(std::min<std::int64_t>(negative ? -value : value, std::numeric_limits<int>::max()));
}

bool IsClockTime(const MetadataClock& t) {
    return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

bool InExifIfd(std::uint32_t tag) { return tag >= TiffFile::kDateTimeOriginal && tag <= TiffFile::kOffsetTimeDigitized; }

std::uint32_t TagOf(DateKind kind) {
    switch (kind) {
    case DateKind::Modified: return TiffFile::kDateTime;
    case DateKind::Taken: return TiffFile::kDateTimeOriginal;
    case DateKind::Digitized: return TiffFile::kDateTimeDigitized;
    }
    return TiffFile::kDateTime;
}

}  // namespace

TiffFile::TiffFile(std::vector<std::uint8_t> bytes, const StampOptions& options) : options_(options) {
    if (bytes.size() > kMaxFile) throw FormatFailure{FormatError::TooLarge, EFBIG};
    data_ = std::move(bytes);
    if (options_.SelectsAField()) Walk();
}

void TiffFile::Walk() {
    // Header: 2 bytes "II" or "MM", 2 bytes 42 (43: BigTIFF, whose offsets are 64 bits),
    // 4 bytes the offset of IFD0.
    if (data_.size() < 8 || !((data_[0] == 'I' && data_[1] == 'I') || (data_[0] == 'M' && data_[1] == 'M'))) {
        throw FormatFailure{FormatError::NotAPhoto};
    }
    bigEndian_ = data_[0] == 'M';
    const ByteReader in(data_, bigEndian_);
    if (in.u16(2) == 43) throw FormatFailure{FormatError::Unsupported};
    if (in.u16(2) != 42) throw FormatFailure{FormatError::NotAPhoto};
    structure_.emplace(0, 8);

    // IFD0 and the pages behind it, each directory once: a link back to one already
    // met is a loop no reader can follow. Only IFD0's fields are read; the other pages
    // are walked to know the file is whole.
    std::set<std::size_t> met;
    std::uint64_t at = in.u32(4);
    // A TIFF file holds at least one image, and so IFD0.
    if (at == 0) throw FormatFailure{FormatError::DamagedMetadata};
    bool first = true;
    while (at != 0) {
        if (at < 8 || !met.insert(static_cast<std::size_t>(at)).second) throw FormatFailure{FormatError::DamagedMetadata};
        Directory directory = ReadDirectory(static_cast<std::size_t>(at), first);
        at = in.u32(directory.at + 2 + kEntrySize * directory.fields.size());
        if (first) ifd0_ = std::move(directory);
        first = false;
    }

    // The Exif IFD, reached through IFD0's pointer: a single LONG (or IFD) offset.
    const auto pointer = std::ranges::find(ifd0_.fields, kExifIfdPointer, [&](const Field& f) { return in.u16(f.entry); });
    if (pointer == ifd0_.fields.end()) return;
    if (!((pointer->type == kTypeLong || pointer->type == kTypeIfd) && pointer->count == 1)) {
        brokenExifPointer_ = true;
        return;
    }
    const std::uint64_t exif = in.u32(pointer->value);
    if (exif < 8 || met.contains(static_cast<std::size_t>(exif))) throw FormatFailure{FormatError::DamagedMetadata};
    exifIfd_ = ReadDirectory(static_cast<std::size_t>(exif), true);
}

TiffFile::Directory TiffFile::ReadDirectory(std::size_t at, bool checkValues) {
    // 2 bytes entry count n, n entries of 12 bytes, 4 bytes link to the next directory.
    const ByteReader in(data_, bigEndian_);
    const std::uint64_t count = in.u16(at);
    const std::uint64_t end = at + 2 + kEntrySize * count + 4;
    if (!in.fits(at, end - at)) throw FormatFailure{FormatError::DamagedMetadata};
    // A directory lying across another is no directory: every walk stays linear in the
    // file's size because directories that do not overlap cannot hold more entries than it.
    if (Overlaps(at, static_cast<std::size_t>(end))) throw FormatFailure{FormatError::DamagedMetadata};
    structure_.emplace(at, static_cast<std::size_t>(end));

    Directory directory{at, {}};
    directory.fields.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        // 2 bytes tag, 2 bytes type, 4 bytes count, 4 bytes value or offset of the value
        Field f;
        f.entry = static_cast<std::size_t>(at + 2 + kEntrySize * i);
        f.type = in.u16(f.entry + 2);
        f.count = in.u32(f.entry + 4);
        const std::uint64_t unit = f.type < kTypeSize.size() ? kTypeSize[f.type] : f.type == kTypeIfd ? 4 : 0;
        f.size = unit * f.count;
        f.value = f.entry + 8;
        if (f.size > 4) {
            const std::uint64_t offset = in.u32(f.entry + 8);
            if (checkValues && !in.fits(offset, f.size)) throw FormatFailure{FormatError::DamagedMetadata};
            f.value = static_cast<std::size_t>(offset);
        }
        directory.fields.push_back(f);
    }
    return directory;
}

bool TiffFile::Overlaps(std::size_t begin, std::size_t end) const {
    // The pieces do not overlap, so the last one to start before `end` reaches furthest.
    auto it = structure_.lower_bound(end);
    if (it == structure_.begin()) return false;
    --it;
    return it->second > begin;
}

std::optional<TiffFile::Field> TiffFile::FieldOf(std::uint32_t tag) const {
    const Directory* directory = InExifIfd(tag) || tag == kExifVersionTag ? (exifIfd_ ? &*exifIfd_ : nullptr) : &ifd0_;
    if (!directory) return std::nullopt;
    const ByteReader in(data_, bigEndian_);
    // The first entry with the tag, as a reader of an unsorted directory takes it.
    for (const Field& f : directory->fields) {
        if (in.u16(f.entry) == tag) return f;
    }
    return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> TiffFile::AsciiRange(std::uint32_t tag, std::size_t most) const {
    // Only an ASCII field holds a date or a zone; a field declared shorter gets only as
    // many bytes, so that a write never reaches into what follows its value.
    const std::optional<Field> f = FieldOf(tag);
    if (!f || f->type != kTypeAscii || f->count == 0) return std::nullopt;
    const std::size_t n = std::min<std::size_t>(f->count, most);
    return std::pair{f->value, f->value + n};
}

std::optional<MetadataClock> TiffFile::OwnTime(DateKind kind) const {
    // "YYYY:MM:DD HH:MM:SS": the time at bytes 11 to 18; blanks mean none was recorded.
    const auto range = AsciiRange(TagOf(kind), 19);
    if (!range || range->second - range->first < 19) return std::nullopt;
    const ByteReader in(data_, bigEndian_);
    const std::size_t v = range->first, end = range->second;
    if (in.u8(v + 11) == ' ' && in.u8(v + 12) == ' ') return std::nullopt;
    const MetadataClock time{ParseNumber(in, v + 11, end), ParseNumber(in, v + 14, end), ParseNumber(in, v + 17, end)};
    if (!IsClockTime(time)) return std::nullopt;
    return time;
}

std::optional<MetadataClock> TiffFile::DateTimeClock() const { return OwnTime(DateKind::Modified); }

std::optional<MetadataDay> TiffFile::DayOf(DateKind kind) const {
    // "YYYY:MM:DD": numbers at bytes 0, 5 and 8, as they stand.
    const std::optional<Field> f = FieldOf(TagOf(kind));
    if (!f || f->size < 10) return std::nullopt;
    const ByteReader in(data_, bigEndian_);
    const std::size_t v = f->value, end = f->value + static_cast<std::size_t>(f->size);
    return MetadataDay{ParseNumber(in, v, end), ParseNumber(in, v + 5, end), ParseNumber(in, v + 8, end)};
}

std::vector<MetadataDateField> TiffFile::DateFields() const {
    std::vector<MetadataDateField> fields;
    const std::pair<DateKind, const char*> exif[] = {
        {DateKind::Modified, "DateTime"}, {DateKind::Taken, "DateTimeOriginal"}, {DateKind::Digitized, "DateTimeDigitized"}};
    for (const auto& [kind, name] : exif) {
        if (FieldOf(TagOf(kind))) fields.push_back({name, DayOf(kind)});
    }
    const auto add = [&](const char* block, const std::vector<MetadataDateField>& found) {
        for (const MetadataDateField& f : found) fields.push_back({std::string(block) + " " + f.name, f.day});
    };
    if (const auto packet = XmpPacket()) add("XMP", XmpDateFields(*packet));
    if (const auto block = IptcBlock()) add("IPTC", IptcDateFields(*block));
    return fields;
}

std::optional<MetadataDay> TiffFile::DateTakenFromCopies() const {
    std::optional<MetadataDay> taken;
    if (const auto packet = XmpPacket()) taken = XmpDateTaken(*packet);
    if (!taken) {
        if (const auto block = IptcBlock()) taken = IptcDateCreated(*block);
    }
    return taken;
}

std::optional<MetadataClock> TiffFile::TimeTakenFromCopies() const {
    // From the block that gave the day, never from the other one.
    if (const auto packet = XmpPacket(); packet && XmpDateTaken(*packet)) return XmpTimeTaken(*packet);
    if (const auto block = IptcBlock()) return IptcTimeCreated(*block);
    return std::nullopt;
}

}  // namespace veltrin
