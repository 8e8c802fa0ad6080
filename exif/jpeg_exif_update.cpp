// Writing the new date into the file held in memory, and adding the fields it lacks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <span>

#include "core/messages.h"
#include "exif/byte_reader.h"
#include "exif/exif_layout.h"
#include "exif/jpeg_exif_file.h"
#include "exif/new_exif_segment.h"

namespace veltrin {

namespace {

constexpr std::uint32_t kEntrySize = 12;
constexpr std::uint32_t kDateSize = 20;

std::span<const std::uint8_t> Bytes(const std::array<char, 20>& date, std::size_t n = kDateSize) {
    return {reinterpret_cast<const std::uint8_t*>(date.data()), std::min<std::size_t>(n, date.size())};
}

}  // namespace

// Where DateTimeOriginal goes and what it takes, worked out and checked before
// anything in memory changes.
//
// A file with an Exif IFD gets a copy of it behind the end of its TIFF data, with
// the new entry among the old ones in tag order and the date behind it; the Exif
// IFD pointer moves to the copy and the old directory stays where it was, unused.
// No other byte moves, so maker notes and preview images that count their offsets
// from the TIFF header stay valid.
//
// A file without an Exif IFD has no maker notes. IFD0 gets a pointer entry in tag
// order (IFD0 must stay where the header says, so what lies behind it moves by 12
// bytes and every offset the walk met that points there follows), and a new Exif
// IFD goes behind the end of the TIFF data.
//
//   old TIFF data | padding | count | entries | link | date value (20 bytes)
//                   ^ 0 or 1 byte, so that the directory starts on a word boundary
struct JpegExifFile::Insertion {
    bool newExifIfd = false;         // IFD0 gets a pointer to a new Exif IFD
    std::size_t directory = 0;       // the Exif IFD that is copied, or IFD0 that grows
    std::uint32_t entries = 0;       // its entry count
    std::uint32_t before = 0;        // of its entries, those whose tag precedes the new one
    std::size_t segmentEnd = 0;      // end of the TIFF data: the end of the APP1 segment
    std::uint32_t ifd0Growth = 0;    // 12 when IFD0 gets the pointer entry, else 0
    std::uint32_t padding = 0;       // zero bytes in front of the new directory
    std::uint32_t newEntries = 0;    // entries of the new Exif IFD
    std::uint32_t newDirectory = 0;  // its TIFF offset
    std::uint32_t grows = 0;         // growth of the segment and the file
};

std::array<char, 20> JpegExifFile::FormatExifDate(const StampDate& date, std::optional<ClockTime> ownTime) const {
    std::optional<ClockTime> time;
    switch (date.time) {
    case TimeChoice::Exact:
        time = ClockTime{date.hour, date.minute, date.second};
        break;
    case TimeChoice::FromFile:
        // Each field keeps its own time; one without a valid time of its own takes
        // the time of the file's DateTime.
        if (options_.retain_time) {
            if (ownTime) {
                time = ownTime;
            } else if (timeKnown) {
                time = ClockTime{hour, minute, second};
            }
        }
        break;
    case TimeChoice::Unknown:
        break;
    }
    // Most photo programs drop a date whose time is blank; all of them read noon.
    if (!time && options_.noon_for_unknown_time) time = ClockTime{12, 0, 0};

    // Fields that would not fit their places are held to the widest value that
    // does, so the string keeps its 19 characters whatever the caller passed.
    const auto fit = [](int value, int lo, int hi) { return std::clamp(value, lo, hi); };
    char text[64] = {};
    if (time) {
        std::snprintf(text, sizeof text, "%4d:%02d:%02d %02d:%02d:%02d", fit(date.year, -999, 9999),
                      fit(date.month, -9, 99), fit(date.day, -9, 99), fit(time->hour, -9, 99),
                      fit(time->minute, -9, 99), fit(time->second, -9, 99));
    } else {
        std::snprintf(text, sizeof text, "%4d:%02d:%02d   :  :  ", fit(date.year, -999, 9999), fit(date.month, -9, 99),
                      fit(date.day, -9, 99));
    }
    std::array<char, 20> out{};
    std::memcpy(out.data(), text, 19);
    return out;
}

StampDate JpegExifFile::FileDate(const StampDate& date) const {
    // A time the user chose is the file's too: the exact one, or noon where 12:00:00
    // is written for an unknown time. Else the file keeps the clock time its DateTime
    // held, so that a date written without a time of day does not lose it there as
    // well; else noon.
    StampDate when = date;
    when.time = TimeChoice::Exact;
    if (date.time == TimeChoice::Exact) return when;
    const bool noonChosen =
        date.time == TimeChoice::Unknown || (!options_.retain_time && options_.noon_for_unknown_time);
    const bool fromDateTime = !noonChosen && timeKnown;
    when.hour = fromDateTime ? hour : 12;
    when.minute = fromDateTime ? minute : 0;
    when.second = fromDateTime ? second : 0;
    return when;
}

JpegExifFile::DateUpdate JpegExifFile::UpdateDates(const StampDate& date) {
    if (!data) throw Error{kMsgInvalidExif};
    if (!options_.update_datetime && !options_.update_datetime_original && !options_.update_datetime_digitized) {
        throw Error{kMsgNothingToDo};
    }
    if (!tagIndex.contains(kExifSegment)) {
        BuildExifSegment(FormatExifDate(date));
        fileDate_ = FileDate(date);
        if (options_.update_xmp_iptc) UpdateCopies(date);
        return DateUpdate::DatesWritten;
    }
    // Never through an Exif pointer that leads nowhere: a second one would contradict it.
    const bool insert = options_.update_datetime_original && options_.insert_datetime_original &&
                        !tagIndex.contains(kDateTimeOriginal) && !brokenExifPointer_;
    // A refused insertion must leave the image as it was, in-place dates included:
    // the plan is checked before anything changes.
    if (insert) PlanInsertion();
    CheckDateWrites();
    bool written = false;
    if (options_.update_datetime && tagIndex.contains(kDateTime)) written |= WriteDate(kDateTime, date);
    if (options_.update_datetime_digitized && tagIndex.contains(kDateTimeDigitized)) {
        written |= WriteDate(kDateTimeDigitized, date);
    }
    if (options_.update_datetime_original) {
        if (insert) {
            InsertDateTimeOriginal(FormatExifDate(date));
            written = true;
        } else if (tagIndex.contains(kDateTimeOriginal)) {
            written |= WriteDate(kDateTimeOriginal, date);
        }
    }
    fileDate_ = FileDate(date);
    if (options_.update_xmp_iptc) UpdateCopies(date);
    return written ? DateUpdate::DatesWritten : DateUpdate::FileTimeOnly;
}

std::optional<std::pair<std::size_t, std::size_t>> JpegExifFile::DateWriteRange(int key) const {
    // Only an ASCII field holds a date string; any other is left alone. A field
    // declared shorter than the 20 bytes gets only as many, so the write never
    // reaches into whatever follows its value.
    const auto it = tagIndex.find(key);
    if (it == tagIndex.end() || !it->second.value || Read16(it->second.entry + 2) != kTypeAscii) return std::nullopt;
    const std::size_t n = std::min<std::uint32_t>(Read32(it->second.entry + 4), kDateSize);
    if (n == 0) return std::nullopt;
    return std::pair{*it->second.value, *it->second.value + n};
}

void JpegExifFile::CheckDateWrites() const {
    // A date value laid over the TIFF header or a directory would break the very
    // structure that leads to it; such a file is refused before anything changes.
    const std::pair<int, bool> fields[] = {{kDateTime, options_.update_datetime},
                                           {kDateTimeOriginal, options_.update_datetime_original},
                                           {kDateTimeDigitized, options_.update_datetime_digitized}};
    for (const auto& [key, selected] : fields) {
        const auto range = selected ? DateWriteRange(key) : std::nullopt;
        if (!range) continue;
        for (const auto& [begin, end] : structure_) {
            if (range->first < end && begin < range->second) throw Error{kMsgInvalidExif};
        }
    }
}

bool JpegExifFile::WriteDate(int key, const StampDate& date) {
    const auto range = DateWriteRange(key);
    if (!range) return false;
    ByteWriter(*data, bigEndian)
        .bytes(range->first, Bytes(FormatExifDate(date, OwnTime(key)), range->second - range->first));
    return true;
}

void JpegExifFile::BuildExifSegment(const std::array<char, 20>& date) {
    const std::vector<std::uint8_t> segment = NewExifSegment(date, ReadPictureFacts(*data));
    if (data->size() < newSegmentAt_ ||
        data->size() > std::numeric_limits<std::int32_t>::max() - segment.size()) {
        throw Error{kMsgInvalidExif};
    }
    std::vector<std::uint8_t> out;
    out.reserve(data->size() + segment.size());
    out.insert(out.end(), data->begin(), data->begin() + static_cast<std::ptrdiff_t>(newSegmentAt_));
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), data->begin() + static_cast<std::ptrdiff_t>(newSegmentAt_), data->end());
    data = std::move(out);
    size = static_cast<std::int32_t>(data->size());
}

JpegExifFile::Insertion JpegExifFile::PlanInsertion() const {
    Insertion plan;
    const auto exifIfd = tagIndex.find(kExifIfdPointer);
    plan.newExifIfd = exifIfd == tagIndex.end() || !exifIfd->second.value || !exifPointerField_;
    plan.directory = plan.newExifIfd ? tagIndex.at(kExifSegment).entry : *exifIfd->second.value;

    // 2 bytes entry count n, 12n bytes of entries, 4 bytes link; all of it inside
    // the segment (a directory cut off by the segment's end has no link to carry
    // over), and the segment inside the file.
    plan.entries = Read16(plan.directory);
    const std::uint64_t link = plan.directory + 2 + std::uint64_t{kEntrySize} * plan.entries;
    plan.segmentEnd = static_cast<std::size_t>(tiff + tiffLength_);
    if (link + 4 > plan.segmentEnd || plan.segmentEnd > data->size()) throw Error{kMsgInvalidExif};
    if (plan.entries >= 0xFFFF) throw Error{kMsgInvalidExif};
    const std::uint32_t newTag = plan.newExifIfd ? kExifIfdPointer : kDateTimeOriginal;
    while (plan.before < plan.entries && Read16(plan.directory + 2 + kEntrySize * plan.before) < newTag) ++plan.before;
    plan.ifd0Growth = plan.newExifIfd ? kEntrySize : 0;
    if (plan.newExifIfd) {
        // Another directory laid across the place of the new entry would be torn
        // in two by it.
        const std::size_t pointerAt = plan.directory + 2 + kEntrySize * plan.before;
        for (const auto& [begin, end] : structure_) {
            if (begin != plan.directory && begin < pointerAt && pointerAt < end) throw Error{kMsgInvalidExif};
        }
    }

    // The new directory goes behind the TIFF data as it will end, on a word boundary.
    std::uint64_t start = plan.segmentEnd + plan.ifd0Growth;
    if ((start - tiff) % 2 != 0) ++start;
    plan.padding = static_cast<std::uint32_t>(start - plan.segmentEnd - plan.ifd0Growth);
    plan.newEntries = plan.newExifIfd ? 2 : plan.entries + 1;
    plan.grows = plan.ifd0Growth + plan.padding + 2 + kEntrySize * plan.newEntries + 4 + kDateSize;

    // The segment's 16-bit length field must still be able to count the bytes.
    if (static_cast<std::uint64_t>(app1Length) + plan.grows > 0xFFFF) throw Error{kMsgInvalidExif};
    if (data->size() > std::numeric_limits<std::int32_t>::max() - std::size_t{plan.grows}) {
        throw Error{kMsgInvalidExif};
    }
    plan.newDirectory = static_cast<std::uint32_t>(start - tiff);
    return plan;
}

void JpegExifFile::InsertDateTimeOriginal(const std::array<char, 20>& date) {
    const Insertion plan = PlanInsertion();
    ByteWriter change(*data, bigEndian);
    // A next-directory link a little past the end of the TIFF data ends its chain
    // for the walk, but would lead other readers into the new directory: 0 says
    // the same to all of them. (Only links can point there: every value lies inside.)
    for (const OffsetFixup& fixup : offsetFixups) {
        if (fixup.target >= plan.segmentEnd) change.u32(fixup.field, 0);
    }

    // The new Exif IFD and its date, behind the padding.
    std::vector<std::uint8_t> added(plan.padding + 2 + kEntrySize * plan.newEntries + 4 + kDateSize, 0);
    ByteWriter put(added, bigEndian);
    const std::size_t directory = plan.padding;
    const std::size_t linkAt = directory + 2 + kEntrySize * plan.newEntries;
    const std::uint32_t dateOffset = plan.newDirectory + static_cast<std::uint32_t>(linkAt + 4 - directory);
    put.u16(directory, plan.newEntries);
    if (plan.newExifIfd) {
        // count 2 | ExifVersion "0232" | DateTimeOriginal | link 0 | date
        PutEntry(put, directory + 2, kExifVersionTag, kTypeUndefined, 4, 0);
        put.bytes(directory + 2 + 8, kExifVersion);
        PutEntry(put, directory + 2 + kEntrySize, kDateTimeOriginal, kTypeAscii, kDateSize, dateOffset);
    } else {
        // count n + 1 | the entries before | DateTimeOriginal | the entries after | the old link | date
        const ByteReader old(*data, bigEndian);
        const std::size_t firstEntry = plan.directory + 2;
        put.bytes(directory + 2, old.bytes(firstEntry, kEntrySize * plan.before));
        PutEntry(put, directory + 2 + kEntrySize * plan.before, kDateTimeOriginal, kTypeAscii, kDateSize, dateOffset);
        put.bytes(directory + 2 + kEntrySize * (plan.before + 1),
                  old.bytes(firstEntry + kEntrySize * plan.before, kEntrySize * (plan.entries - plan.before)));
        put.bytes(linkAt, old.bytes(firstEntry + kEntrySize * plan.entries, 4));
    }
    put.bytes(linkAt + 4, Bytes(date));

    // Changes to the old bytes, made before the copy so that it carries them.
    const std::size_t pointerAt = plan.directory + 2 + kEntrySize * plan.before;
    if (plan.newExifIfd) {
        change.u16(plan.directory, plan.entries + 1);
        ShiftOffsets(pointerAt, kEntrySize);
    } else {
        change.u32(*exifPointerField_, plan.newDirectory);
    }
    app1Length += static_cast<std::int32_t>(plan.grows);
    ByteWriter(*data, /*bigEndian=*/true).u16(tiff - 8, static_cast<std::uint32_t>(app1Length));

    std::vector<std::uint8_t> out;
    out.reserve(data->size() + plan.grows);
    const auto at = [&](std::size_t pos) { return data->begin() + static_cast<std::ptrdiff_t>(pos); };
    if (plan.newExifIfd) {
        std::vector<std::uint8_t> pointer(kEntrySize);
        ByteWriter entry(pointer, bigEndian);
        PutEntry(entry, 0, kExifIfdPointer, kTypeLong, 1, plan.newDirectory);
        out.insert(out.end(), data->begin(), at(pointerAt));
        out.insert(out.end(), pointer.begin(), pointer.end());
        out.insert(out.end(), at(pointerAt), at(plan.segmentEnd));
    } else {
        out.insert(out.end(), data->begin(), at(plan.segmentEnd));
    }
    out.insert(out.end(), added.begin(), added.end());
    out.insert(out.end(), at(plan.segmentEnd), data->end());
    data = std::move(out);
    size = static_cast<std::int32_t>(data->size());
}

void JpegExifFile::ShiftOffsets(std::size_t from, std::uint32_t inserted) {
    // Every byte at or behind `from` moves by `inserted`, while `tiff`, from which
    // all offsets count, stays: every offset the walk met that points there grows.
    ByteWriter put(*data, bigEndian);
    // Overlapping directories can record one field twice; it must move only once.
    std::set<std::size_t> shifted;
    for (const auto* list : {&offsetFixups, &inlineOffsets_}) {
        for (const OffsetFixup& fixup : *list) {
            if (fixup.target < from || !shifted.insert(fixup.field).second) continue;
            const std::uint32_t offset = Read32(fixup.field);
            if (offset == 0) continue;
            if (offset > std::numeric_limits<std::uint32_t>::max() - inserted) throw Error{kMsgInvalidExif};
            put.u32(fixup.field, offset + inserted);
        }
    }
}

}  // namespace veltrin
