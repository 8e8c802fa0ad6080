// Writing the new date into the file held in memory: in place where the value keeps its
// length, behind the end of the file where it grows.
#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/dates.h"
#include "exif/byte_reader.h"
#include "exif/exif_date_choice.h"
#include "exif/exif_layout.h"
#include "formats/tiff/tiff_file.h"
#include "formats/tiff/tiff_patch.h"

namespace veltrin {

namespace {

constexpr std::uint64_t kEntrySize = 12;
constexpr std::size_t kDateSize = 20;
constexpr std::uint32_t kIccProfile = 34675;

}  // namespace

// One entry a directory gains, its value in the file's byte order.
struct TiffFile::NewEntry {
    std::uint32_t tag;
    std::uint32_t type;
    std::vector<std::uint8_t> value;
};

bool TiffFile::HoldsZone(std::uint32_t offsetTag) const {
    // "+HH:MM" or "-HH:MM" at the start of an ASCII value
    const auto range = AsciiRange(offsetTag, kExifZoneSize);
    if (!range || range->second - range->first < 6) return false;
    const std::uint8_t* v = data_.data() + range->first;
    const auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    return (v[0] == '+' || v[0] == '-') && digit(v[1]) && digit(v[2]) && v[3] == ':' && digit(v[4]) && digit(v[5]);
}

std::optional<std::size_t> TiffFile::ExifVersionAt() const {
    const std::optional<Field> f = FieldOf(kExifVersionTag);
    if (!f || f->type != kTypeUndefined || f->count != 4) return std::nullopt;
    return f->value;
}

TiffFile::DateUpdate TiffFile::UpdateDates(const StampDate& date) {
    if (!options_.SelectsAField()) throw FormatFailure{FormatError::NoFieldSelected};
    Patch patch{&data_, bigEndian_, {}, {}};
    const auto checked = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        // A value laid over the header or a directory would break the structure that
        // leads to it: such a file is refused before anything changes.
        if (Overlaps(at, at + bytes.size())) throw FormatFailure{FormatError::DamagedMetadata};
        patch.Put(at, std::move(bytes));
    };

    // Never through an Exif pointer that leads nowhere: a second one would contradict it.
    const bool insertOriginal = options_.update_datetime_original && options_.insert_datetime_original &&
                                !FieldOf(kDateTimeOriginal) && !brokenExifPointer_;
    std::vector<NewEntry> entries;
    bool written = false;
    bool zonesTouched = false;
    for (const ExifDateField& field : kExifDateFields) {
        if (!(options_.*field.selected)) continue;
        const bool inserted = field.tag == kDateTimeOriginal && insertOriginal;
        const auto range = AsciiRange(field.tag, kDateSize);
        if (!range && !inserted) continue;
        const DateKind kind = field.tag == kDateTime ? DateKind::Modified
                              : field.tag == kDateTimeOriginal ? DateKind::Taken : DateKind::Digitized;
        const std::optional<MetadataClock> own = inserted ? std::nullopt : OwnTime(kind);
        const std::optional<MetadataClock> time = ChosenTime(date, options_, own, DateTimeClock());
        const std::array<char, 20> text = ExifDateText(date, time);
        std::vector<std::uint8_t> value(text.begin(), text.end());
        if (inserted) {
            entries.push_back({field.tag, kTypeAscii, std::move(value)});
        } else {
            value.resize(range->second - range->first);
            checked(range->first, std::move(value));
        }
        written = true;

        // A field that keeps its own time keeps its own zone.
        if (own && date.time == TimeChoice::FromFile && options_.retain_time && HoldsZone(field.offsetTag)) continue;
        std::vector<std::uint8_t> zone = ExifZoneValue(time ? std::optional(ZoneOfTime(date, *time)) : std::nullopt);
        if (const auto zoneRange = AsciiRange(field.offsetTag, kExifZoneSize)) {
            zone.resize(zoneRange->second - zoneRange->first);
            checked(zoneRange->first, std::move(zone));
            zonesTouched = true;
        } else if (time && !FieldOf(field.offsetTag) && !brokenExifPointer_) {
            entries.push_back({field.offsetTag, kTypeAscii, std::move(zone)});
            zonesTouched = true;
        }
    }
    // The zone fields came with version 2.31 of the standard: an Exif IFD that declares
    // an older one and gains them declares 2.31, so that its readers expect them.
    if (const auto version = ExifVersionAt(); version && zonesTouched) {
        const auto old = ByteReader(data_, bigEndian_).bytes(*version, 4);
        constexpr std::array<std::uint8_t, 4> kZonesVersion = {'0', '2', '3', '1'};
        if (std::ranges::all_of(old, [](std::uint8_t c) { return c >= '0' && c <= '9'; }) &&
            std::ranges::lexicographical_compare(old, kZonesVersion)) {
            patch.Put(*version, {kZonesVersion.begin(), kZonesVersion.end()});
        }
    }
    // IFD0's fields change before a copy of it is made, so that the copy carries them.
    if (options_.update_xmp_iptc) PlanCopies(patch, date);
    // The zones are the first to give way when a directory has no room for them; a
    // missing DateTimeOriginal is not.
    if (!entries.empty()) {
        Patch trial = patch;
        try {
            PlanExifEntries(trial, entries);
        } catch (const FormatFailure&) {
            std::erase_if(entries, [](const NewEntry& e) { return e.tag != kDateTimeOriginal; });
            trial = patch;
            if (!entries.empty()) PlanExifEntries(trial, entries);
        }
        patch = std::move(trial);
    }

    ByteWriter put(data_, bigEndian_);
    for (const Patch::Write& w : patch.writes) put.bytes(w.at, w.bytes);
    data_.insert(data_.end(), patch.tail.begin(), patch.tail.end());
    fileDate_ = FileDateOf(date, options_, DateTimeClock());
    return written ? DateUpdate::DatesWritten : DateUpdate::FileTimeOnly;
}

void TiffFile::PlanExifEntries(Patch& patch, std::vector<NewEntry> entries) const {
    // The Exif IFD gains the entries in a copy of itself behind the end of the file, its
    // values behind them; IFD0's pointer moves to the copy, the old one stays unused.
    // A file without one gets a new Exif IFD there, with the tags the standard requires
    // of one, and a copy of IFD0 that points to it; the header moves to that copy.
    const ByteReader in(data_, bigEndian_);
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
    if (!exifIfd_) {
        entries.push_back({kExifVersionTag, kTypeUndefined, {kExifVersion.begin(), kExifVersion.end()}});
        entries.push_back({0xA000, kTypeUndefined, {'0', '1', '0', '0'}});  // FlashpixVersion
        // ColorSpace: sRGB, or uncalibrated where an embedded profile says otherwise.
        entries.push_back({0xA001, kTypeShort, number(FieldOf(kIccProfile) ? 0xFFFF : 1, 2)});
    }

    // A directory with the new entries among its old ones, in tag order:
    //   count | entries | link     with the new values laid down in front of it
    const auto directory = [&](const Directory* old, std::vector<NewEntry> added, bool keepLink) {
        std::ranges::stable_sort(added, {}, &NewEntry::tag);
        const std::size_t oldCount = old ? old->fields.size() : 0;
        const std::size_t total = oldCount + added.size();
        if (total > 0xFFFF) throw FormatFailure{FormatError::DamagedMetadata};
        std::vector<std::uint8_t> bytes(2 + kEntrySize * total + 4);
        ByteWriter put(bytes, bigEndian_);
        put.u16(0, static_cast<std::uint32_t>(total));
        std::size_t at = 2, next = 0;
        const auto putNew = [&](const NewEntry& e) {
            const auto count = static_cast<std::uint32_t>(e.value.size() / kTypeSize[e.type]);
            if (e.value.size() <= 4) {
                PutEntry(put, at, e.tag, e.type, count, 0);
                put.bytes(at + 8, e.value);
            } else {
                PutEntry(put, at, e.tag, e.type, count, patch.Append(e.value));
            }
            at += kEntrySize;
        };
        for (std::size_t i = 0; i < oldCount; ++i) {
            const std::size_t entry = old->fields[i].entry;
            const std::uint32_t tag = in.u16(entry);
            while (next < added.size() && added[next].tag < tag) putNew(added[next++]);
            put.bytes(at, patch.Read(entry, kEntrySize));
            at += kEntrySize;
        }
        while (next < added.size()) putNew(added[next++]);
        if (keepLink) put.bytes(at, patch.Read(old->at + 2 + kEntrySize * oldCount, 4));
        return patch.Append(bytes);
    };

    if (exifIfd_) {
        const std::uint32_t copy = directory(&*exifIfd_, std::move(entries), true);
        patch.Put32(FieldOf(kExifIfdPointer)->value, copy);
        return;
    }
    const std::uint32_t exif = directory(nullptr, std::move(entries), false);
    const std::uint32_t ifd0 = directory(&ifd0_, {{kExifIfdPointer, kTypeLong, number(exif, 4)}}, true);
    patch.Put32(4, ifd0);
}

}  // namespace veltrin
