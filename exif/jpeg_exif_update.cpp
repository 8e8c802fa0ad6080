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

namespace veltrin {

namespace {

constexpr std::uint32_t kIntoExifIfd = 32;  // 36 bytes take the place of a 4-byte link
constexpr std::uint32_t kIntoIfd0 = 50;     // 54 bytes take the place of a 4-byte link
constexpr std::size_t kNewSegmentSize = 130;

// The Exif segment given to a file without one; the two 20-byte date values are
// filled in. Offsets on the right count from the segment's first byte, TIFF
// offsets inside count from the "II" at 10.
constexpr std::array<std::uint8_t, kNewSegmentSize> kNewSegment = {
    0xFF, 0xE1, 0x00, 0x80,                          //   0 APP1, length 128
    'E', 'x', 'i', 'f', 0x00, 0x00,                  //   4 identifier
    'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,    //  10 little-endian TIFF header, IFD0 at 8
    0x02, 0x00,                                      //  18 IFD0: 2 entries
    0x32, 0x01, 0x02, 0x00, 0x14, 0x00, 0x00, 0x00,  //  20 DateTime, ASCII, 20,
    0x26, 0x00, 0x00, 0x00,                          //     value at 38
    0x69, 0x87, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,  //  32 Exif IFD pointer, LONG, 1,
    0x3A, 0x00, 0x00, 0x00,                          //     Exif IFD at 58
    0x00, 0x00, 0x00, 0x00,                          //  44 no next directory
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    //  48 DateTime value
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    //
    0x03, 0x00,                                      //  68 Exif IFD: 3 entries
    0x03, 0x90, 0x02, 0x00, 0x14, 0x00, 0x00, 0x00,  //  70 DateTimeOriginal, ASCII, 20,
    0x64, 0x00, 0x00, 0x00,                          //     value at 100
    0x01, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,  //  82 JPEGInterchangeFormat, LONG, 1,
    0x78, 0x00, 0x00, 0x00,                          //     120: just behind the segment
    0x02, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,  //  94 JPEGInterchangeFormatLength, LONG, 1,
    0x00, 0x00, 0x00, 0x00,                          //     0
    0x00, 0x00, 0x00, 0x00,                          // 106 no next directory
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // 110 DateTimeOriginal value
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    //
};
constexpr std::size_t kNewDateTimeValue = 48;
constexpr std::size_t kNewDateTimeOriginalValue = 110;

std::span<const std::uint8_t> Bytes(const std::array<char, 20>& date, std::size_t n = 20) {
    return {reinterpret_cast<const std::uint8_t*>(date.data()), std::min<std::size_t>(n, date.size())};
}

}  // namespace

// Where a DateTimeOriginal entry goes and what it takes, worked out and checked
// before anything in memory changes.
struct JpegExifFile::Insertion {
    std::size_t directory = 0;       // the directory that gets the entry
    std::uint32_t entries = 0;       // its entry count before the insertion
    std::size_t point = 0;           // its next-directory link, replaced by the new bytes
    std::uint32_t link = 0;          // the link's value
    std::uint32_t inserted = 0;      // growth of the file
    bool newExifIfd = false;         // no Exif IFD yet: IFD0 gets a pointer to a new one
};

std::array<char, 20> JpegExifFile::FormatExifDate() const {
    // Fields that would not fit their places are held to the widest value that
    // does, so the string keeps its 19 characters whatever the caller set.
    const auto fit = [](std::int32_t value, int lo, int hi) { return std::clamp<std::int32_t>(value, lo, hi); };
    char text[64] = {};
    if (options_.retain_time && timeKnown) {
        std::snprintf(text, sizeof text, "%4d:%02d:%02d %02d:%02d:%02d", fit(year, -999, 9999), fit(month, -9, 99),
                      fit(day, -9, 99), fit(hour, -9, 99), fit(minute, -9, 99), fit(second, -9, 99));
    } else {
        std::snprintf(text, sizeof text, "%4d:%02d:%02d   :  :  ", fit(year, -999, 9999), fit(month, -9, 99),
                      fit(day, -9, 99));
    }
    std::array<char, 20> date{};
    std::memcpy(date.data(), text, 19);
    return date;
}

bool JpegExifFile::UpdateDates() {
    if (!data) return false;
    if (!options_.update_datetime && !options_.update_datetime_original && !options_.update_datetime_digitized) {
        ReportMessage(kMsgNothingToDo);
        return false;
    }
    try {
        const std::array<char, 20> date = FormatExifDate();
        if (!tagIndex.contains(kExifSegment)) {
            BuildExifSegment(date);
            return true;
        }
        const bool insert = options_.update_datetime_original && options_.insert_datetime_original &&
                            !tagIndex.contains(kDateTimeOriginal);
        // A refused insertion must leave the image as it was, in-place dates included.
        if (insert) PlanInsertion();
        if (options_.update_datetime && tagIndex.contains(kDateTime)) WriteDate(kDateTime, date);
        if (options_.update_datetime_digitized && tagIndex.contains(kDateTimeDigitized)) {
            WriteDate(kDateTimeDigitized, date);
        }
        if (options_.update_datetime_original) {
            if (insert) {
                InsertDateTimeOriginal(date);
                return true;
            }
            if (tagIndex.contains(kDateTimeOriginal)) WriteDate(kDateTimeOriginal, date);
        }
        return true;
    } catch (const Error& error) {
        ReportMessage(error.messageId);
        return false;
    }
}

void JpegExifFile::WriteDate(int key, const std::array<char, 20>& date) {
    // A field declared shorter than the 20 bytes gets only as many, so the write
    // never reaches into whatever follows its value.
    const TagRef& ref = tagIndex.at(key);
    const std::uint32_t type = Read16(ref.entry + 2);
    const std::uint64_t elements = Read32(ref.entry + 4);
    const std::uint64_t byteSize = type < kTypeSize.size() ? kTypeSize[type] * elements : 0;
    if (!ref.value) return;
    ByteWriter(*data, bigEndian).bytes(*ref.value, Bytes(date, static_cast<std::size_t>(std::min<std::uint64_t>(byteSize, 20))));
}

void JpegExifFile::BuildExifSegment(const std::array<char, 20>& date) {
    if (data->size() < 2 || data->size() > std::numeric_limits<std::int32_t>::max() - kNewSegmentSize) {
        throw Error{kMsgInvalidExif};
    }
    std::vector<std::uint8_t> out;
    out.reserve(data->size() + kNewSegmentSize);
    out.push_back(0xFF);
    out.push_back(0xD8);
    const std::size_t segment = out.size();
    out.insert(out.end(), kNewSegment.begin(), kNewSegment.end());
    std::ranges::copy(Bytes(date), out.begin() + static_cast<std::ptrdiff_t>(segment + kNewDateTimeValue));
    std::ranges::copy(Bytes(date), out.begin() + static_cast<std::ptrdiff_t>(segment + kNewDateTimeOriginalValue));
    out.insert(out.end(), data->begin() + 2, data->end());
    data = std::move(out);
    size = static_cast<std::int32_t>(data->size());
}

JpegExifFile::Insertion JpegExifFile::PlanInsertion() const {
    Insertion plan;
    if (const auto exifIfd = tagIndex.find(kExifIfdPointer); exifIfd != tagIndex.end() && exifIfd->second.value) {
        plan.directory = *exifIfd->second.value;
        plan.inserted = kIntoExifIfd;
    } else {
        plan.directory = tagIndex.at(kExifSegment).entry;
        plan.inserted = kIntoIfd0;
        plan.newExifIfd = true;
    }
    // 2 bytes entry count n, 12n bytes of entries, 4 bytes link: the link is the insertion point
    plan.entries = Read16(plan.directory);
    plan.point = plan.directory + 2 + 12 * std::size_t{plan.entries};
    plan.link = Read32(plan.point);
    // The 4 replaced bytes must be the directory's own link, inside the segment;
    // a directory cut off by the segment's end has none.
    if (plan.point + 4 > tiff + tiffLength_) throw Error{kMsgInvalidExif};
    // The segment's 16-bit length field must still be able to count the bytes.
    if (static_cast<std::uint64_t>(app1Length) + plan.inserted > 0xFFFF) throw Error{kMsgInvalidExif};
    if (plan.entries >= 0xFFFF) throw Error{kMsgInvalidExif};
    if (data->size() > std::numeric_limits<std::int32_t>::max() - std::size_t{plan.inserted}) {
        throw Error{kMsgInvalidExif};
    }
    return plan;
}

void JpegExifFile::InsertDateTimeOriginal(const std::array<char, 20>& date) {
    const Insertion plan = PlanInsertion();
    ByteWriter(*data, bigEndian).u16(plan.directory, plan.entries + 1);
    ShiftOffsets(plan.point, plan.inserted);
    app1Length += static_cast<std::int32_t>(plan.inserted);
    ByteWriter(*data, /*bigEndian=*/true).u16(tiff - 8, static_cast<std::uint32_t>(app1Length));

    // The carried-over link moves with what it points to, like every other offset.
    const std::uint64_t linkTarget = tiff + std::uint64_t{plan.link};
    const std::uint32_t link =
        plan.link != 0 && linkTarget > plan.point ? plan.link + plan.inserted : plan.link;
    const auto here = static_cast<std::uint32_t>(plan.point - tiff);

    std::vector<std::uint8_t> added(plan.inserted + 4);
    ByteWriter put(added, bigEndian);
    if (plan.newExifIfd) {
        // pointer entry | IFD0's link | new Exif IFD: count 1, DateTimeOriginal entry, link 0 | date
        put.u16(0, kExifIfdPointer);
        put.u16(2, kTypeLong);
        put.u32(4, 1);
        put.u32(8, here + 16);
        put.u32(12, link);
        put.u16(16, 1);
        put.u16(18, kDateTimeOriginal);
        put.u16(20, kTypeAscii);
        put.u32(22, 20);
        put.u32(26, here + 34);
        put.u32(30, 0);
        put.bytes(34, Bytes(date));
    } else {
        // DateTimeOriginal entry | the directory's link | date
        put.u16(0, kDateTimeOriginal);
        put.u16(2, kTypeAscii);
        put.u32(4, 20);
        put.u32(8, here + 16);
        put.u32(12, link);
        put.bytes(16, Bytes(date));
    }

    std::vector<std::uint8_t> out;
    out.reserve(data->size() + plan.inserted);
    out.insert(out.end(), data->begin(), data->begin() + static_cast<std::ptrdiff_t>(plan.point));
    out.insert(out.end(), added.begin(), added.end());
    out.insert(out.end(), data->begin() + static_cast<std::ptrdiff_t>(plan.point + 4), data->end());
    data = std::move(out);
    size = static_cast<std::int32_t>(data->size());
}

void JpegExifFile::ShiftOffsets(std::size_t insertionPoint, std::uint32_t inserted) {
    ByteWriter put(*data, bigEndian);
    // Overlapping directories can record one field twice; it must move only once.
    std::set<std::size_t> shifted;
    const auto shift = [&](std::size_t field) {
        if (!shifted.insert(field).second) return;
        const std::uint32_t offset = Read32(field);
        if (offset == 0) return;
        if (offset > std::numeric_limits<std::uint32_t>::max() - inserted) throw Error{kMsgInvalidExif};
        put.u32(field, offset + inserted);
    };
    for (const OffsetFixup& fixup : offsetFixups) {
        if (fixup.target > insertionPoint) shift(fixup.field);
    }
    for (const int key : {kExifIfdPointer, kGpsIfdPointer, kInteropIfdPointer}) {
        const auto it = tagIndex.find(key);
        if (it != tagIndex.end() && it->second.value && *it->second.value > insertionPoint) shift(it->second.entry + 8);
    }
    // The embedded thumbnail lies behind the directories; its offset must follow it.
    for (const std::size_t field : thumbnailFields_) {
        if (tiff + std::uint64_t{Read32(field)} > insertionPoint) shift(field);
    }
}

}  // namespace veltrin
