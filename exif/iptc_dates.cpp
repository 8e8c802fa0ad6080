// The IPTC counterparts of the Exif dates, found through the Photoshop resource
// blocks of an APP13 segment by the engine's checked reader.
#include "exif/iptc_dates.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "exif/byte_reader.h"
#include "exif/md5.h"
#include "formats/format_error.h"

namespace veltrin {

namespace {

constexpr std::string_view kPhotoshopIdentifier{"Photoshop 3.0\0", 14};
constexpr std::string_view kResourceSignature = "8BIM";
constexpr std::uint32_t kIptcResource = 0x0404;
constexpr std::uint32_t kDigestResource = 0x0425;
constexpr std::uint64_t kDigestSize = 16;
constexpr std::uint8_t kDatasetTag = 0x1C;
constexpr std::uint8_t kApplicationRecord = 2;
constexpr std::uint8_t kDateCreated = 55;
constexpr std::uint8_t kTimeCreated = 60;
constexpr std::uint8_t kDigitalCreationDate = 62;
constexpr std::uint8_t kDigitalCreationTime = 63;

// One date dataset, the time dataset that goes with it, the Exif field both follow,
// and the date's name as IPTC gives it.
struct DatePair {
    std::uint8_t date, time;
    std::optional<MetadataDate> MetadataDates::*field;
    std::string_view name;
};

constexpr DatePair kPairs[] = {
    {kDateCreated, kTimeCreated, &MetadataDates::dateTimeOriginal, "DateCreated"},
    {kDigitalCreationDate, kDigitalCreationTime, &MetadataDates::dateTimeDigitized, "DigitalCreationDate"},
};

struct Resource {
    std::uint32_t id = 0;
    std::size_t begin = 0;      // its "8BIM"
    std::size_t dataBegin = 0;
    std::size_t dataSize = 0;
    std::size_t end = 0;        // behind its pad byte, if it has one
};

// The resource blocks behind the identifier, each checked to lie inside the payload.
// The last block may end without its pad byte, as some writers leave it.
std::vector<Resource> ReadResources(const ByteReader& in) {
    // 14 bytes "Photoshop 3.0" 00
    const auto identifier = in.bytes(0, kPhotoshopIdentifier.size());
    if (!std::equal(identifier.begin(), identifier.end(), kPhotoshopIdentifier.begin())) {
        throw FormatFailure{FormatError::DamagedMetadata};
    }
    std::vector<Resource> resources;
    std::uint64_t pos = kPhotoshopIdentifier.size();
    while (pos < in.size()) {
        // 4 bytes "8BIM", 2 bytes id, 1 byte name length n, n bytes name, a zero byte
        // when 1 + n is odd, 4 bytes data size s, s bytes data, a zero byte when s is odd
        Resource r;
        r.begin = static_cast<std::size_t>(pos);
        const auto signature = in.bytes(pos, 4);
        if (!std::equal(signature.begin(), signature.end(), kResourceSignature.begin())) {
            throw FormatFailure{FormatError::DamagedMetadata};
        }
        r.id = in.u16(pos + 4);
        const std::uint64_t nameField = (1 + std::uint64_t{in.u8(pos + 6)} + 1) / 2 * 2;
        const std::uint64_t sizeAt = pos + 6 + nameField;
        const std::uint64_t size = in.u32(sizeAt);
        in.bytes(sizeAt + 4, size);
        r.dataBegin = static_cast<std::size_t>(sizeAt + 4);
        r.dataSize = static_cast<std::size_t>(size);
        pos = sizeAt + 4 + size + size % 2;
        if (pos > in.size()) {
            if (size % 2 == 0 || pos - 1 != in.size()) throw FormatFailure{FormatError::DamagedMetadata};
            pos = in.size();
        }
        r.end = static_cast<std::size_t>(pos);
        resources.push_back(r);
    }
    return resources;
}

struct Dataset {
    std::uint8_t record = 0, number = 0;
    std::size_t begin = 0, dataBegin = 0, end = 0;  // positions inside the IPTC data
};

struct IptcData {
    std::vector<Dataset> datasets;
    std::size_t tail = 0;  // zero bytes behind the last dataset, as some writers pad it, start here
};

// The datasets of resource 0x0404's data, each checked to lie inside it.
IptcData ReadDatasets(const ByteReader& in) {
    IptcData iptc;
    std::uint64_t pos = 0;
    while (pos < in.size() && in.u8(pos) == kDatasetTag) {
        // 1 byte 1C, 1 byte record, 1 byte dataset, 2 bytes length L, L bytes data;
        // a length with its top bit set is followed by (L & 7FFF) bytes giving the
        // data's length instead
        Dataset d;
        d.begin = static_cast<std::size_t>(pos);
        d.record = in.u8(pos + 1);
        d.number = in.u8(pos + 2);
        std::uint64_t length = in.u16(pos + 3);
        pos += 5;
        if (length & 0x8000) {
            const std::uint64_t lengthBytes = length & 0x7FFF;
            in.bytes(pos, lengthBytes);
            if (lengthBytes == 0) throw FormatFailure{FormatError::DamagedMetadata};
            length = 0;
            for (std::uint64_t i = 0; i < lengthBytes; ++i) {
                // Stops before the number can overflow: no such length fits the data.
                length = length << 8 | in.u8(pos + i);
                if (length > in.size()) throw FormatFailure{FormatError::DamagedMetadata};
            }
            pos += lengthBytes;
        }
        in.bytes(pos, length);
        d.dataBegin = static_cast<std::size_t>(pos);
        pos += length;
        d.end = static_cast<std::size_t>(pos);
        iptc.datasets.push_back(d);
    }
    iptc.tail = static_cast<std::size_t>(pos);
    for (; pos < in.size(); ++pos) {
        if (in.u8(pos) != 0) throw FormatFailure{FormatError::DamagedMetadata};
    }
    return iptc;
}

int Fit(int value, int lo, int hi) { return std::clamp(value, lo, hi); }

void AppendDataset(std::vector<std::uint8_t>& out, std::uint8_t number, std::string_view value) {
    out.insert(out.end(), {kDatasetTag, kApplicationRecord, number, 0, static_cast<std::uint8_t>(value.size())});
    out.insert(out.end(), value.begin(), value.end());
}

// CCYYMMDD
std::string DateText(const MetadataDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", Fit(date.year, 0, 9999), Fit(date.month, 0, 99),
                  Fit(date.day, 0, 99));
    return text;
}

// "+HHMM" or "-HHMM" for minutes east of UTC.
std::string ZoneText(int minutes) {
    const int east = Fit(minutes, -(99 * 60 + 59), 99 * 60 + 59);
    const int whole = east < 0 ? -east : east;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d%02d", east < 0 ? '-' : '+', whole / 60, whole % 60);
    return text;
}

// The zone an old time dataset holds, "+HHMM" or "-HHMM" behind its HHMMSS; +0000
// where it holds none.
std::string OldZoneText(std::span<const std::uint8_t> old) {
    const bool zoned = old.size() == 11 && (old[6] == '+' || old[6] == '-') &&
                       std::all_of(old.begin() + 7, old.end(), [](std::uint8_t c) { return c >= '0' && c <= '9'; });
    return zoned ? std::string(old.begin() + 6, old.end()) : std::string("+0000");
}

// HHMMSS followed by the zone the request gives, else by the old value's.
std::string TimeText(const std::array<int, 3>& time, const MetadataDate& date, std::span<const std::uint8_t> old) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", Fit(time[0], 0, 99), Fit(time[1], 0, 99), Fit(time[2], 0, 99));
    return text + (date.zone ? ZoneText(*date.zone) : OldZoneText(old));
}

// The time of day a rewritten date's time dataset is to get; nothing: the time
// dataset goes (DateOnly, or a time that only stands in for an unknown one) or stays
// as it is (KeepOwn).
std::optional<std::array<int, 3>> NewTime(const MetadataDate& date, bool hasTime) {
    if (date.standIn) return std::nullopt;
    switch (date.time) {
    case MetadataDate::Time::Exact:
        return std::array<int, 3>{date.hour, date.minute, date.second};
    case MetadataDate::Time::KeepOwn:
        return hasTime ? std::nullopt : date.fallback;
    case MetadataDate::Time::DateOnly:
        break;
    }
    return std::nullopt;
}

// The IPTC data with the requested dates rewritten.
std::vector<std::uint8_t> RewriteDatasets(std::span<const std::uint8_t> data, const IptcData& iptc,
                                          const MetadataDates& dates) {
    struct Active {
        const DatePair* pair;
        const MetadataDate* date;
        bool hasTime = false;
        bool timeAdded = false;
    };
    std::vector<Active> active;
    for (const DatePair& pair : kPairs) {
        const auto& date = dates.*(pair.field);
        const auto is = [&](std::uint8_t number) {
            return [&, number](const Dataset& d) { return d.record == kApplicationRecord && d.number == number; };
        };
        if (!date || std::none_of(iptc.datasets.begin(), iptc.datasets.end(), is(pair.date))) continue;
        active.push_back({&pair, &*date, std::any_of(iptc.datasets.begin(), iptc.datasets.end(), is(pair.time))});
    }

    const ByteReader in(data, true);
    std::vector<std::uint8_t> out;
    out.reserve(data.size() + 32);
    for (const Dataset& d : iptc.datasets) {
        const auto whole = in.bytes(d.begin, d.end - d.begin);
        const auto value = in.bytes(d.dataBegin, d.end - d.dataBegin);
        const auto a = std::find_if(active.begin(), active.end(), [&](const Active& x) {
            return d.record == kApplicationRecord && (d.number == x.pair->date || d.number == x.pair->time);
        });
        if (a == active.end()) {
            out.insert(out.end(), whole.begin(), whole.end());
            continue;
        }
        const std::optional<std::array<int, 3>> time = NewTime(*a->date, a->hasTime);
        if (d.number == a->pair->date) {
            AppendDataset(out, d.number, DateText(*a->date));
            if (!a->hasTime && time && !a->timeAdded) {
                AppendDataset(out, a->pair->time, TimeText(*time, *a->date, {}));
                a->timeAdded = true;
            }
        } else if (time) {
            AppendDataset(out, d.number, TimeText(*time, *a->date, value));
        } else if (a->date->time == MetadataDate::Time::KeepOwn) {
            out.insert(out.end(), whole.begin(), whole.end());
        }
    }
    const auto tail = in.bytes(iptc.tail, data.size() - iptc.tail);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

void Append32(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A resource block as it was up to its size field, with new data behind it.
void AppendResource(std::vector<std::uint8_t>& out, const ByteReader& in, const Resource& r,
                    std::span<const std::uint8_t> data) {
    const auto head = in.bytes(r.begin, r.dataBegin - 4 - r.begin);
    out.insert(out.end(), head.begin(), head.end());
    Append32(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back(0);
}

struct Block {
    std::vector<Resource> resources;
    std::optional<Resource> iptc, digest;
};

Block ReadBlock(const ByteReader& in) {
    Block block{ReadResources(in), {}, {}};
    for (const Resource& r : block.resources) {
        // Two IPTC records, or two digests, leave unclear which one counts.
        std::optional<Resource>* slot = nullptr;
        if (r.id == kIptcResource) slot = &block.iptc;
        if (r.id == kDigestResource) slot = &block.digest;
        if (!slot) continue;
        if (*slot) throw FormatFailure{FormatError::DamagedMetadata};
        *slot = r;
    }
    // 16 bytes: the MD5 of the IPTC data
    if (block.digest && block.digest->dataSize != kDigestSize) throw FormatFailure{FormatError::DamagedMetadata};
    return block;
}

// The day a date dataset's value names: 8 digits CCYYMMDD of a calendar day.
std::optional<MetadataDay> DayOf(const ByteReader& data, const Dataset& d) {
    // 8 bytes CCYYMMDD
    if (d.end - d.dataBegin != 8) return std::nullopt;
    int part[3] = {};
    const std::size_t widths[3] = {4, 2, 2};
    std::size_t at = d.dataBegin;
    for (int i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < widths[i]; ++k, ++at) {
            const std::uint8_t c = data.u8(at);
            if (c < '0' || c > '9') return std::nullopt;
            part[i] = part[i] * 10 + (c - '0');
        }
    }
    if (!IsCalendarDay(part[0], part[1], part[2])) return std::nullopt;
    return MetadataDay{part[0], part[1], part[2]};
}

}  // namespace

IptcRewrite RewriteIptcDates(std::span<const std::uint8_t> block, const MetadataDates& dates) {
    try {
        const ByteReader in(block, true);
        const Block parsed = ReadBlock(in);
        if (!parsed.iptc) return {MetadataRewrite::Unchanged, {}};
        const auto data = in.bytes(parsed.iptc->dataBegin, parsed.iptc->dataSize);
        const IptcData iptc = ReadDatasets(ByteReader(data, true));
        const std::vector<std::uint8_t> newData = RewriteDatasets(data, iptc, dates);
        if (std::equal(data.begin(), data.end(), newData.begin(), newData.end())) {
            return {MetadataRewrite::Unchanged, {}};
        }

        std::vector<std::uint8_t> out(kPhotoshopIdentifier.begin(), kPhotoshopIdentifier.end());
        const std::array<std::uint8_t, 16> digest = Md5(newData);
        for (const Resource& r : parsed.resources) {
            if (r.id == kIptcResource) {
                AppendResource(out, in, r, newData);
            } else if (r.id == kDigestResource) {
                AppendResource(out, in, r, digest);
            } else {
                const auto whole = in.bytes(r.begin, r.end - r.begin);
                out.insert(out.end(), whole.begin(), whole.end());
            }
        }
        return {MetadataRewrite::Rewritten, std::move(out)};
    } catch (const FormatFailure&) {
        return {MetadataRewrite::Unreadable, {}};
    }
}

std::vector<MetadataDateField> IptcDateFields(std::span<const std::uint8_t> block) {
    try {
        const ByteReader in(block, true);
        const Block parsed = ReadBlock(in);
        if (!parsed.iptc) return {};
        const ByteReader data(in.bytes(parsed.iptc->dataBegin, parsed.iptc->dataSize), true);
        std::vector<MetadataDateField> fields;
        for (const Dataset& d : ReadDatasets(data).datasets) {
            const auto pair = std::find_if(std::begin(kPairs), std::end(kPairs), [&](const DatePair& p) {
                return d.record == kApplicationRecord && d.number == p.date;
            });
            if (pair != std::end(kPairs)) fields.push_back({std::string(pair->name), DayOf(data, d)});
        }
        return fields;
    } catch (const FormatFailure&) {
        return {};
    }
}

std::optional<MetadataDay> IptcDateCreated(std::span<const std::uint8_t> block) {
    for (const MetadataDateField& field : IptcDateFields(block)) {
        if (field.name == "DateCreated") return field.day;
    }
    return std::nullopt;
}

std::optional<MetadataClock> IptcTimeCreated(std::span<const std::uint8_t> block) {
    if (!IptcDateCreated(block)) return std::nullopt;
    try {
        const ByteReader in(block, true);
        const Block parsed = ReadBlock(in);
        if (!parsed.iptc) return std::nullopt;
        const ByteReader data(in.bytes(parsed.iptc->dataBegin, parsed.iptc->dataSize), true);
        for (const Dataset& d : ReadDatasets(data).datasets) {
            if (d.record != kApplicationRecord || d.number != kTimeCreated) continue;
            // HHMMSS, then the zone (+HHMM) where the writer gave one
            if (d.end - d.dataBegin < 6) return std::nullopt;
            int part[3] = {};
            for (std::size_t i = 0; i < 6; ++i) {
                const std::uint8_t c = data.u8(d.dataBegin + i);
                if (c < '0' || c > '9') return std::nullopt;
                part[i / 2] = part[i / 2] * 10 + (c - '0');
            }
            if (part[0] > 23 || part[1] > 59 || part[2] > 60) return std::nullopt;
            return MetadataClock{part[0], part[1], std::min(part[2], 59)};
        }
    } catch (const FormatFailure&) {
    }
    return std::nullopt;
}

}  // namespace veltrin
