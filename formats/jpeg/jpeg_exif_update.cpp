// Writing the new date into the file held in memory, and adding the fields it lacks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <span>

#include "core/dates.h"
#include "exif/byte_reader.h"
#include "exif/exif_date_choice.h"
#include "exif/exif_layout.h"
#include "formats/jpeg/jpeg_exif_file.h"
#include "formats/jpeg/new_exif_segment.h"

namespace veltrin {

namespace {

constexpr std::uint32_t kEntrySize = 12;
constexpr std::uint32_t kDateSize = 20;

std::span<const std::uint8_t> Bytes(const std::array<char, 20>& date, std::size_t n = kDateSize) {
    return {reinterpret_cast<const std::uint8_t*>(date.data()), std::min<std::size_t>(n, date.size())};
}

}  // namespace

// One value changed where it stands: the bytes from `begin` on.
struct JpegExifFile::ValueWrite {
    std::size_t begin;
    std::vector<std::uint8_t> bytes;
};

// A directory entry the Exif IFD gains, with its value: inline when it takes at most
// 4 bytes, else behind the directory.
struct JpegExifFile::NewEntry {
    std::uint32_t tag = 0;
    std::uint32_t type = kTypeAscii;
    std::vector<std::uint8_t> value;  // in the file's byte order

    std::uint32_t Count() const { return static_cast<std::uint32_t>(value.size() / kTypeSize[type]); }
    bool Inline() const { return value.size() <= 4; }
    // Bytes it takes behind the directory: values start on a word boundary.
    std::uint32_t OutOfLine() const { return Inline() ? 0 : static_cast<std::uint32_t>(value.size() + value.size() % 2); }
};

// Where the new entries go and what they take, worked out and checked before
// anything in memory changes.
//
// A file with an Exif IFD gets a copy of it behind the end of its TIFF data, with
// the new entries among the old ones in tag order and their values behind it; the
// Exif IFD pointer moves to the copy and the old directory stays where it was,
// unused. No other byte moves, so maker notes and preview images that count their
// offsets from the TIFF header stay valid.
//
// A file without an Exif IFD has no maker notes. IFD0 gets a pointer entry in tag
// order (IFD0 must stay where the header says, so what lies behind it moves by 12
// bytes and every offset the walk met that points there follows), and a new Exif
// IFD goes behind the end of the TIFF data.
//
//   old TIFF data | padding | count | entries | link | values (each on a word boundary)
//                   ^ 0 or 1 byte, so that the directory starts on a word boundary
struct JpegExifFile::Insertion {
    bool newExifIfd = false;         // IFD0 gets a pointer to a new Exif IFD
    std::size_t directory = 0;       // the Exif IFD that is copied, or IFD0 that grows
    std::uint32_t entries = 0;       // its entry count
    std::uint32_t pointerBefore = 0;  // new Exif IFD: IFD0's entries whose tag precedes the pointer's
    std::vector<NewEntry> added;     // in tag order
    std::size_t segmentEnd = 0;      // end of the TIFF data: the end of the APP1 segment
    std::uint32_t ifd0Growth = 0;    // 12 when IFD0 gets the pointer entry, else 0
    std::uint32_t padding = 0;       // zero bytes in front of the new directory
    std::uint32_t newEntries = 0;    // entries of the new Exif IFD
    std::uint32_t newDirectory = 0;  // its TIFF offset
    std::uint32_t grows = 0;         // growth of the segment and the file
};

namespace {

std::vector<std::uint8_t> DateValue(const std::array<char, 20>& date) {
    const auto bytes = Bytes(date);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::optional<JpegExifFile::ClockTime> JpegExifFile::DateTimeClock() const {
    if (!dateTime_.timeKnown) return std::nullopt;
    return ClockTime{dateTime_.hour, dateTime_.minute, dateTime_.second};
}

std::optional<JpegExifFile::ClockTime> JpegExifFile::TimeFor(const StampDate& date,
                                                             std::optional<ClockTime> ownTime) const {
    return ChosenTime(date, options_, ownTime, DateTimeClock());
}

bool JpegExifFile::HoldsZone(int offsetKey) const {
    // "+HH:MM" or "-HH:MM" at the start of an ASCII value
    const auto range = ValueWriteRange(offsetKey, kExifZoneSize);
    if (!range || range->second - range->first < 6) return false;
    const ByteReader in(data_, bigEndian_);
    const auto digit = [&](std::size_t at) { return in.u8(at) >= '0' && in.u8(at) <= '9'; };
    const std::size_t v = range->first;
    return (in.u8(v) == '+' || in.u8(v) == '-') && digit(v + 1) && digit(v + 2) && in.u8(v + 3) == ':' &&
           digit(v + 4) && digit(v + 5);
}

std::optional<JpegExifFile::ValueWrite> JpegExifFile::VersionForZones() const {
    // The zone fields came with version 2.31 of the standard: a file that declares an
    // older one and gains them declares 2.31, so that its readers and validators
    // expect them. A later version stays as it is.
    if (!exifVersion_) return std::nullopt;
    const auto version = ByteReader(data_, bigEndian_).bytes(*exifVersion_, 4);
    constexpr std::array<std::uint8_t, 4> kZonesVersion = {'0', '2', '3', '1'};
    if (!std::ranges::all_of(version, [](std::uint8_t c) { return c >= '0' && c <= '9'; }) ||
        std::ranges::lexicographical_compare(kZonesVersion, version) || std::ranges::equal(kZonesVersion, version)) {
        return std::nullopt;
    }
    return ValueWrite{*exifVersion_, {kZonesVersion.begin(), kZonesVersion.end()}};
}

std::array<char, 20> JpegExifFile::FormatExifDate(const StampDate& date, std::optional<ClockTime> ownTime) const {
    return ExifDateText(date, TimeFor(date, ownTime));
}

JpegExifFile::DateUpdate JpegExifFile::UpdateDates(const StampDate& date) {
    if (!options_.SelectsAField()) {
        throw FormatFailure{FormatError::NoFieldSelected};
    }
    if (!tagIndex_.contains(kExifSegment)) {
        const std::optional<ClockTime> time = TimeFor(date, std::nullopt);
        BuildExifSegment(FormatExifDate(date),
                         time ? std::optional(UtcOffsetText(ZoneOfTime(date, *time))) : std::nullopt);
        fileDate_ = FileDateOf(date, options_, DateTimeClock());
        if (options_.update_xmp_iptc) UpdateCopies(date);
        return DateUpdate::DatesWritten;
    }
    // Never through an Exif pointer that leads nowhere: a second one would contradict it.
    const bool insertOriginal = options_.update_datetime_original && options_.insert_datetime_original &&
                                !tagIndex_.contains(kDateTimeOriginal) && !brokenExifPointer_;

    // What each selected field and its zone get: in place where they stand, else as
    // entries the Exif IFD gains.
    std::vector<ValueWrite> writes;
    std::vector<NewEntry> entries;
    bool written = false;
    for (const ExifDateField& field : kExifDateFields) {
        if (!(options_.*field.selected)) continue;
        const bool inserted = field.tag == kDateTimeOriginal && insertOriginal;
        const auto range = ValueWriteRange(field.tag, kDateSize);
        if (!range && !inserted) continue;
        const std::optional<ClockTime> own = inserted ? std::nullopt : OwnTime(field.tag);
        const std::vector<std::uint8_t> value = DateValue(FormatExifDate(date, own));
        if (inserted) {
            entries.push_back({field.tag, kTypeAscii, value});
        } else {
            writes.push_back({range->first, {value.begin(), value.begin() + (range->second - range->first)}});
        }
        written = true;

        const auto zoneRange = ValueWriteRange(field.offsetTag, kExifZoneSize);
        const std::optional<ClockTime> time = TimeFor(date, own);
        const bool keepsOwnZone =
            own && date.time == TimeChoice::FromFile && options_.retain_time && HoldsZone(field.offsetTag);
        if (keepsOwnZone) continue;
        std::vector<std::uint8_t> zone = ExifZoneValue(time ? std::optional(ZoneOfTime(date, *time)) : std::nullopt);
        if (zoneRange) {
            zone.resize(zoneRange->second - zoneRange->first);
            writes.push_back({zoneRange->first, std::move(zone)});
        } else if (time && !tagIndex_.contains(field.offsetTag) && !brokenExifPointer_) {
            entries.push_back({field.offsetTag, kTypeAscii, std::move(zone)});
        }
    }

    // A refused insertion must leave the image as it was, in-place dates included:
    // the plan is checked before anything changes. The zones are the first to give
    // way when the segment has no room for them; a missing DateTimeOriginal is not.
    std::optional<Insertion> plan;
    if (!entries.empty()) {
        try {
            plan = PlanInsertion(entries);
        } catch (const FormatFailure&) {
            std::erase_if(entries, [](const NewEntry& e) { return e.tag != kDateTimeOriginal; });
            if (!entries.empty()) plan = PlanInsertion(entries);
        }
    }
    const auto isZone = [](std::uint32_t tag) {
        return std::ranges::any_of(kExifDateFields, [&](const ExifDateField& f) { return f.offsetTag == tag; });
    };
    const bool zonesAdded = plan && std::ranges::any_of(plan->added, [&](const NewEntry& e) { return isZone(e.tag); });
    const bool zonesRewritten = std::ranges::any_of(kExifDateFields, [&](const ExifDateField& f) {
        const auto range = ValueWriteRange(f.offsetTag, kExifZoneSize);
        return range && std::ranges::any_of(writes, [&](const ValueWrite& w) { return w.begin == range->first; });
    });
    CheckWrites(writes);
    // The version's 4 bytes stand in its own directory entry, where no check of values
    // against directories could let them pass.
    if (zonesAdded || zonesRewritten) {
        if (auto version = VersionForZones()) writes.push_back(std::move(*version));
    }
    ByteWriter put(data_, bigEndian_);
    for (const ValueWrite& w : writes) put.bytes(w.begin, w.bytes);
    if (plan) InsertEntries(*plan);
    fileDate_ = FileDateOf(date, options_, DateTimeClock());
    if (options_.update_xmp_iptc) UpdateCopies(date);
    return written ? DateUpdate::DatesWritten : DateUpdate::FileTimeOnly;
}

std::optional<std::pair<std::size_t, std::size_t>> JpegExifFile::ValueWriteRange(int key, std::size_t most) const {
    // Only an ASCII field holds a date or a zone; any other is left alone. A field
    // declared shorter gets only as many bytes, so the write never reaches into
    // whatever follows its value.
    const auto it = tagIndex_.find(key);
    if (it == tagIndex_.end() || !it->second.value || Read16(it->second.entry + 2) != kTypeAscii) return std::nullopt;
    const std::size_t n = std::min<std::size_t>(Read32(it->second.entry + 4), most);
    if (n == 0) return std::nullopt;
    return std::pair{*it->second.value, *it->second.value + n};
}

void JpegExifFile::CheckWrites(const std::vector<ValueWrite>& writes) const {
    // A value laid over the TIFF header or a directory would break the very
    // structure that leads to it; such a file is refused before anything changes.
    for (const ValueWrite& w : writes) {
        for (const auto& [begin, end] : structure_) {
            if (w.begin < end && begin < w.begin + w.bytes.size()) throw FormatFailure{FormatError::DamagedMetadata};
        }
    }
}

void JpegExifFile::BuildExifSegment(const std::array<char, 20>& date, const std::optional<std::string>& zone) {
    const std::vector<std::uint8_t> segment = NewExifSegment(date, zone, ReadPictureFacts(data_));
    if (data_.size() < newSegmentAt_ ||
        data_.size() > std::numeric_limits<std::int32_t>::max() - segment.size()) {
        throw FormatFailure{FormatError::DamagedMetadata};
    }
    std::vector<std::uint8_t> out;
    out.reserve(data_.size() + segment.size());
    out.insert(out.end(), data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(newSegmentAt_));
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), data_.begin() + static_cast<std::ptrdiff_t>(newSegmentAt_), data_.end());
    data_ = std::move(out);
}

JpegExifFile::Insertion JpegExifFile::PlanInsertion(std::vector<NewEntry> entries) const {
    Insertion plan;
    const auto exifIfd = tagIndex_.find(kExifIfdPointer);
    plan.newExifIfd = exifIfd == tagIndex_.end() || !exifIfd->second.value || !exifPointerField_;
    plan.directory = plan.newExifIfd ? tagIndex_.at(kExifSegment).entry : *exifIfd->second.value;
    if (plan.newExifIfd) {
        // An Exif IFD brings the tags the standard requires of one, as a new segment's
        // does, with what the file's other segments say of the picture.
        const PictureFacts facts = ReadPictureFacts(data_);
        const auto number = [&](std::uint32_t value, std::size_t width) {
            std::vector<std::uint8_t> bytes(width);
            ByteWriter put(bytes, bigEndian_);
            if (width == 2) {
                put.u16(0, value);
            } else {
                put.u32(0, value);
            }
            return bytes;
        };
        entries.push_back({kExifVersionTag, kTypeUndefined, {kExifVersion.begin(), kExifVersion.end()}});
        entries.push_back({0x9101, kTypeUndefined, {1, 2, 3, 0}});          // ComponentsConfiguration: Y Cb Cr
        entries.push_back({0xA000, kTypeUndefined, {'0', '1', '0', '0'}});  // FlashpixVersion
        // ColorSpace: sRGB, or uncalibrated where an embedded profile says otherwise.
        entries.push_back({0xA001, kTypeShort, number(facts.iccProfile ? 0xFFFF : 1, 2)});
        entries.push_back({0xA002, kTypeLong, number(facts.width, 4)});   // PixelXDimension
        entries.push_back({0xA003, kTypeLong, number(facts.height, 4)});  // PixelYDimension
    }
    std::ranges::sort(entries, {}, &NewEntry::tag);
    plan.added = std::move(entries);

    // 2 bytes entry count n, 12n bytes of entries, 4 bytes link; all of it inside
    // the segment (a directory cut off by the segment's end has no link to carry
    // over), and the segment inside the file.
    plan.entries = Read16(plan.directory);
    const std::uint64_t link = plan.directory + 2 + std::uint64_t{kEntrySize} * plan.entries;
    plan.segmentEnd = static_cast<std::size_t>(tiff_ + tiffLength_);
    if (link + 4 > plan.segmentEnd || plan.segmentEnd > data_.size()) throw FormatFailure{FormatError::DamagedMetadata};
    plan.newEntries = plan.newExifIfd ? 0 : plan.entries;
    plan.newEntries += static_cast<std::uint32_t>(plan.added.size());
    if (plan.entries >= 0xFFFF || plan.newEntries > 0xFFFF) throw FormatFailure{FormatError::DamagedMetadata};
    plan.ifd0Growth = plan.newExifIfd ? kEntrySize : 0;
    if (plan.newExifIfd) {
        while (plan.pointerBefore < plan.entries &&
               Read16(plan.directory + 2 + kEntrySize * plan.pointerBefore) < kExifIfdPointer) {
            ++plan.pointerBefore;
        }
        // Another directory laid across the place of the new entry would be torn
        // in two by it.
        const std::size_t pointerAt = plan.directory + 2 + kEntrySize * plan.pointerBefore;
        for (const auto& [begin, end] : structure_) {
            if (begin != plan.directory && begin < pointerAt && pointerAt < end) throw FormatFailure{FormatError::DamagedMetadata};
        }
    }

    // The new directory goes behind the TIFF data as it will end, on a word boundary.
    std::uint64_t start = plan.segmentEnd + plan.ifd0Growth;
    if ((start - tiff_) % 2 != 0) ++start;
    plan.padding = static_cast<std::uint32_t>(start - plan.segmentEnd - plan.ifd0Growth);
    std::uint64_t values = 0;
    for (const NewEntry& e : plan.added) values += e.OutOfLine();
    const std::uint64_t grows = plan.ifd0Growth + plan.padding + 2 + std::uint64_t{kEntrySize} * plan.newEntries + 4 + values;

    // The segment's 16-bit length field must still be able to count the bytes.
    if (static_cast<std::uint64_t>(app1Length_) + grows > 0xFFFF) throw FormatFailure{FormatError::DamagedMetadata};
    if (data_.size() > std::numeric_limits<std::int32_t>::max() - grows) throw FormatFailure{FormatError::DamagedMetadata};
    plan.grows = static_cast<std::uint32_t>(grows);
    plan.newDirectory = static_cast<std::uint32_t>(start - tiff_);
    return plan;
}

void JpegExifFile::InsertEntries(const Insertion& plan) {
    ByteWriter change(data_, bigEndian_);
    // A next-directory link a little past the end of the TIFF data ends its chain
    // for the walk, but would lead other readers into the new directory: 0 says
    // the same to all of them. (Only links can point there: every value lies inside.)
    for (const OffsetFixup& fixup : offsetFixups_) {
        if (fixup.target >= plan.segmentEnd) change.u32(fixup.field, 0);
    }

    // The new Exif IFD and its values, behind the padding:
    //   count | entries, old and new merged in tag order | link | values
    std::vector<std::uint8_t> added(plan.grows - plan.ifd0Growth, 0);
    ByteWriter put(added, bigEndian_);
    const std::size_t directory = plan.padding;
    const std::size_t linkAt = directory + 2 + kEntrySize * plan.newEntries;
    std::size_t valueAt = linkAt + 4;
    put.u16(directory, plan.newEntries);
    const ByteReader old(data_, bigEndian_);
    const std::size_t firstEntry = plan.directory + 2;
    const std::uint32_t oldEntries = plan.newExifIfd ? 0 : plan.entries;
    std::size_t next = 0;  // of plan.added
    std::size_t at = directory + 2;
    const auto putNew = [&](const NewEntry& e) {
        const std::uint32_t count = e.Count();
        if (e.Inline()) {
            PutEntry(put, at, e.tag, e.type, count, 0);
            put.bytes(at + 8, e.value);
        } else {
            PutEntry(put, at, e.tag, e.type, count, plan.newDirectory + static_cast<std::uint32_t>(valueAt - directory));
            put.bytes(valueAt, e.value);
            valueAt += e.OutOfLine();
        }
        at += kEntrySize;
    };
    for (std::uint32_t i = 0; i < oldEntries; ++i) {
        const std::uint32_t tag = old.u16(firstEntry + kEntrySize * i);
        while (next < plan.added.size() && plan.added[next].tag < tag) putNew(plan.added[next++]);
        put.bytes(at, old.bytes(firstEntry + kEntrySize * i, kEntrySize));
        at += kEntrySize;
    }
    while (next < plan.added.size()) putNew(plan.added[next++]);
    if (!plan.newExifIfd) put.bytes(linkAt, old.bytes(firstEntry + kEntrySize * plan.entries, 4));

    // Changes to the old bytes, made before the copy so that it carries them.
    const std::size_t pointerAt = plan.directory + 2 + kEntrySize * plan.pointerBefore;
    if (plan.newExifIfd) {
        change.u16(plan.directory, plan.entries + 1);
        ShiftOffsets(pointerAt, kEntrySize);
    } else {
        change.u32(*exifPointerField_, plan.newDirectory);
    }
    app1Length_ += static_cast<std::int32_t>(plan.grows);
    ByteWriter(data_, /*bigEndian=*/true).u16(tiff_ - 8, static_cast<std::uint32_t>(app1Length_));

    std::vector<std::uint8_t> out;
    out.reserve(data_.size() + plan.grows);
    const auto pos = [&](std::size_t p) { return data_.begin() + static_cast<std::ptrdiff_t>(p); };
    if (plan.newExifIfd) {
        std::vector<std::uint8_t> pointer(kEntrySize);
        ByteWriter entry(pointer, bigEndian_);
        PutEntry(entry, 0, kExifIfdPointer, kTypeLong, 1, plan.newDirectory);
        out.insert(out.end(), data_.begin(), pos(pointerAt));
        out.insert(out.end(), pointer.begin(), pointer.end());
        out.insert(out.end(), pos(pointerAt), pos(plan.segmentEnd));
    } else {
        out.insert(out.end(), data_.begin(), pos(plan.segmentEnd));
    }
    out.insert(out.end(), added.begin(), added.end());
    out.insert(out.end(), pos(plan.segmentEnd), data_.end());
    data_ = std::move(out);
}

void JpegExifFile::ShiftOffsets(std::size_t from, std::uint32_t inserted) {
    // Every byte at or behind `from` moves by `inserted`, while `tiff_`, from which
    // all offsets count, stays: every offset the walk met that points there grows.
    ByteWriter put(data_, bigEndian_);
    // Overlapping directories can record one field twice; it must move only once.
    std::set<std::size_t> shifted;
    for (const auto* list : {&offsetFixups_, &inlineOffsets_}) {
        for (const OffsetFixup& fixup : *list) {
            if (fixup.target < from || !shifted.insert(fixup.field).second) continue;
            const std::uint32_t offset = Read32(fixup.field);
            if (offset == 0) continue;
            if (offset > std::numeric_limits<std::uint32_t>::max() - inserted) throw FormatFailure{FormatError::DamagedMetadata};
            put.u32(fixup.field, offset + inserted);
        }
    }
}

}  // namespace veltrin
