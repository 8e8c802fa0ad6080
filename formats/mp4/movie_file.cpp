/*
 * Reads the date fields of a movie from its box tree and rewrites them in memory. The constructor
 * scans the top-level boxes, loads the moov box and a top-level XMP box into regions_, and
 * WalkMoov turns the moov into an index of byte positions that the getters read through.
 * UpdateDates overwrites header times and text dates in place first, then WriteXmp may replace the
 * XMP packet with one of another length, which calls for new box sizes, a new walk and moved chunk
 * offsets. NewContent finally describes the saved file as a sequence of old ranges and changed
 * regions. Positions in the index count from the start of the moov, not of the file, and hold only
 * until the packet's length changes.
 */
#include "formats/mp4/movie_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "core/dates.h"
#include "exif/byte_reader.h"
#include "exif/xmp_dates.h"
#include "formats/isobmff/box.h"

namespace veltrin {

namespace {

// The user type of the box that holds a movie's XMP packet at the top level.
constexpr std::array<std::uint8_t, 16> kXmpUuid = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                                   0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
// An index larger than this is no movie's: hours of video take a few megabytes.
constexpr std::uint64_t kMostIndex = std::uint64_t{256} << 20;
constexpr std::uint64_t kMostXmp = std::uint64_t{16} << 20;
// Top-level boxes are a handful; millions of them are a damaged file, read box by box.
constexpr std::size_t kMostTopLevelBoxes = 1 << 16;
// A box header with a large size and a user type.
constexpr std::uint64_t kLongestHeader = 32;
constexpr std::string_view kCreationDateKey = "com.apple.quicktime.creationdate";
// Clock finds the movie's own header times by these two names, so they must differ from the names
// given to track and media times.
constexpr std::string_view kMovieCreated = "CreateDate";
constexpr std::string_view kMovieModified = "ModifyDate";
// The type of a data box's value: text in UTF-8.
constexpr std::uint32_t kUtf8 = 1;

// Used both for boxes that do not parse and for new values that do not fit their place.
[[noreturn]] void Damaged() { throw FormatFailure{FormatError::DamagedMetadata}; }

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::uint64_t at) { return ByteReader(bytes, true).u32(at); }

std::uint64_t U64(std::span<const std::uint8_t> bytes, std::uint64_t at) {
    // The high half comes first, and it is widened before the shift so that its bits are not lost.
    return std::uint64_t{U32(bytes, at)} << 32 | U32(bytes, at + 4);
}

// Writes the highest byte first, so 0x01020304 becomes 01 02 03 04. Nothing is checked here: the
// caller must know that four bytes exist at `at`.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void PutU64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value) {
    PutU32(bytes, at, static_cast<std::uint32_t>(value >> 32));
    PutU32(bytes, at + 4, static_cast<std::uint32_t>(value));
}

// The boxes inside a box, from `skip` bytes into its content. A few zero bytes at the
// end (QuickTime ends a user data list with four) are no box.
std::vector<Box> Children(std::span<const std::uint8_t> bytes, const Box& box, std::uint64_t skip = 0) {
    std::vector<Box> children;
    const std::uint64_t end = box.End();
    for (std::uint64_t at = box.ContentOffset() + skip; at < end;) {
        // Fewer than 8 bytes cannot hold a size and a type. Zeros there are accepted as padding,
        // anything else means that the sizes do not add up.
        if (end - at < 8) {
            const auto rest = ByteReader(bytes, true).bytes(at, end - at);
            if (std::ranges::any_of(rest, [](std::uint8_t b) { return b != 0; })) Damaged();
            break;
        }
        children.push_back(ReadBoxAt(bytes, at, end));
        at = children.back().End();
    }
    return children;
}

// How far into a meta box its children start: QuickTime's holds boxes at once, the
// ISO one has a version and flags first.
std::uint64_t MetaSkip(std::span<const std::uint8_t> bytes, const Box& meta) {
    const ByteReader in(bytes, true);
    const std::uint64_t c = meta.ContentOffset();
    // QuickTime's first child starts at once, so its type stands 4 bytes into the content. In the
    // ISO form those 4 bytes are the child's size, and the type follows at 8, so the comparison
    // fails and 4 is returned.
    if (meta.ContentSize() >= 8 && in.fits(c + 4, 4) && std::ranges::equal(in.bytes(c + 4, 4), std::string_view("hdlr"))) {
        return 0;
    }
    return 4;
}

std::string TextOf(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
    const auto text = ByteReader(bytes, true).bytes(at, length);
    return {text.begin(), text.end()};
}

WallClock OnDay(const StampDate& date, int hour, int minute, int second) {
    return WallClock{date.year, date.month, date.day, hour, minute, second};
}

}  // namespace

MovieFile::MovieFile(const FileWindow& file, const StampOptions& options) : options_(options) {
    const std::uint64_t size = file.Size();
    std::optional<Box> moov;
    std::optional<Box> xmp;
    std::size_t count = 0;
    for (std::uint64_t at = 0; at < size;) {
        // At most 32 bytes are read for each box, fewer at the end of the file, so passing over
        // gigabytes of picture data costs one small read.
        const std::vector<std::uint8_t> header = file.Read(at, static_cast<std::size_t>(std::min(kLongestHeader, size - at)));
        const std::optional<Box> box = BoxFromHeader(header, at, size);
        if (!box || ++count > kMostTopLevelBoxes) Damaged();
        if (box->Is("moov")) {
            if (moov) Damaged();  // two indexes: which one a player takes is anyone's guess
            moov = box;
        } else if (box->Is("uuid") && box->userType == kXmpUuid && !xmp) {
            xmp = box;
        } else if (box->Is("moof") || box->Is("sidx") || box->Is("mfra") || box->Is("ssix")) {
            // Remembered for ShiftChunkOffsets, which refuses to move anything in such a file.
            fragmented_ = true;
        }
        at = box->End();
    }
    // A count of 0 is only possible for an empty file, since a first box that cannot be read has
    // already thrown in the loop.
    if (!moov) throw FormatFailure{count == 0 ? FormatError::NotAPhoto : FormatError::DamagedMetadata};
    // Checked before the content is read, so that a huge size in a header cannot ask for as much
    // memory.
    if (moov->size > kMostIndex || (xmp && xmp->size > kMostXmp)) throw FormatFailure{FormatError::TooLarge};
    // The moov must go in first, wherever it stands in the file: the rest of the class takes
    // regions_.front() for it and region 1 for the top-level XMP box.
    regions_.push_back(Region{moov->offset, moov->size, file.Read(moov->offset, static_cast<std::size_t>(moov->size))});
    if (xmp) regions_.push_back(Region{xmp->offset, xmp->size, file.Read(xmp->offset, static_cast<std::size_t>(xmp->size))});
    index_ = WalkMoov();
}

MovieFile::Index MovieFile::WalkMoov() const {
    const std::span<const std::uint8_t> bytes = regions_.front().bytes;
    // The region begins with the moov's own header, so the box is read at 0 and every position
    // found below counts from there.
    const Box moov = ReadBoxAt(bytes, 0, bytes.size());
    Index index;
    const ByteReader in(bytes, true);
    const auto addTimes = [&](const Box& box, const char* created, const char* modified) {
        // version (1), flags (3), creation and modification time: 4 bytes each in
        // version 0, 8 in version 1.
        const std::uint64_t c = box.ContentOffset();
        const std::uint8_t version = in.u8(c);
        if (version > 1) Damaged();
        const bool wide = version == 1;
        const std::uint64_t width = wide ? 8 : 4;
        // The content needs 12 bytes in version 0 (4 + 2 * 4) and 20 in version 1 (4 + 2 * 8).
        // This check lets TimeAt and UpdateDates use the positions later without measuring the box
        // again.
        if (box.ContentSize() < 4 + 2 * width) Damaged();
        // The creation time stands at c + 4; the modification time follows at c + 8 in version 0
        // or c + 12 in version 1. Only the pointer to the name is kept, so names must be literals
        // or outlive the index.
        index.times.push_back({static_cast<std::size_t>(c + 4), wide, true, created});
        index.times.push_back({static_cast<std::size_t>(c + 4 + width), wide, false, modified});
    };
    // Text values in data boxes: type (4), locale (4), the text.
    const auto addData = [&](const Box& item, const char* name) {
        for (const Box& data : Children(bytes, item)) {
            if (!data.Is("data") || data.ContentSize() < 8) continue;
            // The top byte of the type word is masked off, and the low 24 bits must say UTF-8.
            // Other kinds of value, such as pictures, are passed over.
            if ((in.u32(data.ContentOffset()) & 0xFFFFFF) != kUtf8) continue;
            index.texts.push_back({static_cast<std::size_t>(data.ContentOffset() + 8),
                                   static_cast<std::size_t>(data.ContentSize() - 8), name});
        }
    };
    // An item can be named in two ways: by its number in the keys box, where the third key's item
    // has the type bytes 00 00 00 03, or directly by a four-letter type. Without a creationKey
    // only the second way applies.
    const auto walkIlst = [&](const Box& meta, std::optional<std::uint32_t> creationKey) {
        for (const Box& list : Children(bytes, meta, MetaSkip(bytes, meta))) {
            if (!list.Is("ilst")) continue;
            for (const Box& item : Children(bytes, list)) {
                const std::uint32_t type = in.u32(item.offset + 4);
                if (creationKey && type == *creationKey) addData(item, "CreationDate");
                if (item.type == FourCc{'\xA9', 'd', 'a', 'y'}) addData(item, "ContentCreateDate");
            }
        }
    };
    bool header = false;
    for (const Box& child : Children(bytes, moov)) {
        if (child.Is("mvhd")) {
            // Exactly one mvhd is accepted: a second one fails here, none at all fails after the
            // loop.
            if (header) Damaged();
            header = true;
            addTimes(child, kMovieCreated.data(), kMovieModified.data());
        } else if (child.Is("trak")) {
            for (const Box& part : Children(bytes, child)) {
                if (part.Is("tkhd")) addTimes(part, "TrackCreateDate", "TrackModifyDate");
                if (!part.Is("mdia")) continue;
                for (const Box& media : Children(bytes, part)) {
                    if (media.Is("mdhd")) addTimes(media, "MediaCreateDate", "MediaModifyDate");
                    if (!media.Is("minf")) continue;
                    for (const Box& info : Children(bytes, media)) {
                        if (!info.Is("stbl")) continue;
                        for (const Box& table : Children(bytes, info)) {
                            // Only the place of the table is noted. Its entries are read in
                            // ShiftChunkOffsets, and only when a changed packet length makes them
                            // move.
                            if (table.Is("stco") || table.Is("co64")) index.chunkTables.push_back(table.offset);
                        }
                    }
                }
            }
        } else if (child.Is("udta")) {
            for (const Box& data : Children(bytes, child)) {
                if (data.type == FourCc{'\xA9', 'd', 'a', 'y'}) {
                    // QuickTime's text: length (2), language (2), the text.
                    const std::uint64_t c = data.ContentOffset();
                    // The stated length leaves out the 4 bytes in front: a text of 24 bytes needs
                    // 28 bytes of content. A text that runs past its box is left out of the index
                    // instead of failing the file.
                    if (data.ContentSize() >= 4 && std::uint64_t{in.u16(c)} + 4 <= data.ContentSize()) {
                        index.texts.push_back({static_cast<std::size_t>(c + 4), in.u16(c), "ContentCreateDate"});
                    }
                } else if (data.Is("XMP_") && !index.xmp) {
                    // The packet sits in three boxes whose sizes include it: the moov at 0, the
                    // udta and the XMP_ box itself. WriteXmp has to correct all three.
                    index.xmp = XmpPlace{0, static_cast<std::size_t>(data.ContentOffset()),
                                         static_cast<std::size_t>(data.ContentSize()), {0, child.offset, data.offset}};
                } else if (data.Is("meta")) {
                    walkIlst(data, std::nullopt);
                }
            }
        } else if (child.Is("meta")) {
            // The keys box names the items of the list by their place in it, from 1:
            // count (4) behind version and flags, then each key: size (4), namespace (4), name.
            std::optional<std::uint32_t> creationKey;
            for (const Box& keys : Children(bytes, child, MetaSkip(bytes, child))) {
                if (!keys.Is("keys")) continue;
                const std::uint32_t n = in.u32(keys.ContentOffset() + 4);
                std::uint64_t at = keys.ContentOffset() + 8;
                // The second condition ends the loop at the end of the box when the count promises
                // more keys than are there.
                for (std::uint32_t k = 1; k <= n && at < keys.End(); ++k) {
                    const std::uint32_t keySize = in.u32(at);
                    // The size counts its own 4 bytes and the namespace, so 8 is the least. That
                    // keeps the name length below from wrapping under zero and makes each turn
                    // move forward.
                    if (keySize < 8 || keySize > keys.End() - at) Damaged();
                    // The name has 32 characters, so its key has a size of 40. The namespace is
                    // not compared, and if the name occurs twice the later key wins.
                    if (TextOf(bytes, static_cast<std::size_t>(at + 8), keySize - 8) == kCreationDateKey) creationKey = k;
                    at += keySize;
                }
            }
            walkIlst(child, creationKey);
        }
    }
    if (!header) Damaged();
    return index;
}

std::uint64_t MovieFile::TimeAt(const HeaderTime& field) const {
    const auto& bytes = regions_.front().bytes;
    return field.wide ? U64(bytes, field.at) : U32(bytes, field.at);
}

std::optional<TextDate> MovieFile::TextAt(const TextField& field) const {
    return ParseTextDate(TextOf(regions_.front().bytes, field.at, field.length));
}

// Taken looks at the text dates first, in the order the walk found them, and the first that parses
// wins. With none, Taken falls back to the movie's creation time, which also answers for
// Digitized.
std::optional<WallClock> MovieFile::Clock(DateKind kind) const {
    if (kind == DateKind::Taken) {
        for (const TextField& text : index_.texts) {
            if (const auto date = TextAt(text)) return date->clock;
        }
    }
    // The movie's own header's, not its tracks'.
    const std::string_view name = kind == DateKind::Modified ? kMovieModified : kMovieCreated;
    for (const HeaderTime& time : index_.times) {
        if (time.name == name) return LocalClockOf(TimeAt(time));
    }
    return std::nullopt;
}

std::optional<MetadataDay> MovieFile::DayOf(DateKind kind) const {
    const auto clock = Clock(kind);
    if (!clock) return std::nullopt;
    return MetadataDay{clock->year, clock->month, clock->day};
}

// Unlike Clock, this tells a known time of day from a missing one.
std::optional<MetadataClock> MovieFile::OwnTime(DateKind kind) const {
    if (kind == DateKind::Taken) {
        for (const TextField& text : index_.texts) {
            if (const auto date = TextAt(text)) {
                // A text that gives only a day ends the search. Falling through to the header
                // would join the day of one field with the time of another.
                if (!date->shape.hasTime) return std::nullopt;
                return MetadataClock{date->clock.hour, date->clock.minute, date->clock.second};
            }
        }
    }
    const auto clock = Clock(kind);
    if (!clock) return std::nullopt;
    return MetadataClock{clock->hour, clock->minute, clock->second};
}

std::optional<MovieFile::XmpPlace> MovieFile::XmpWhere() const {
    // A packet inside the moov goes before a top-level one; when both exist, only the first is
    // read and rewritten.
    if (index_.xmp) return index_.xmp;
    if (regions_.size() > 1) {
        const Region& box = regions_[1];
        const Box read = ReadBoxAt(box.bytes, 0, box.bytes.size());
        // The box starts its region at 0, so its header size is also the packet's position, and
        // the box at 0 is the only one whose size follows the packet.
        return XmpPlace{1, static_cast<std::size_t>(read.headerSize), static_cast<std::size_t>(read.ContentSize()), {0}};
    }
    return std::nullopt;
}

std::optional<std::string> MovieFile::XmpPacket() const {
    const auto place = XmpWhere();
    if (!place) return std::nullopt;
    return TextOf(regions_[place->region].bytes, place->at, place->length);
}

std::optional<MetadataDay> MovieFile::DateTakenFromCopies() const {
    const auto packet = XmpPacket();
    return packet ? XmpDateTaken(*packet) : std::nullopt;
}

std::optional<MetadataClock> MovieFile::TimeTakenFromCopies() const {
    const auto packet = XmpPacket();
    return packet ? XmpTimeTaken(*packet) : std::nullopt;
}

// Lists the fields in walk order, header times before texts before XMP. A field whose value gives
// no day is still listed, with an empty day.
std::vector<MetadataDateField> MovieFile::DateFields() const {
    std::vector<MetadataDateField> fields;
    for (const HeaderTime& time : index_.times) {
        const auto clock = LocalClockOf(TimeAt(time));
        fields.push_back({time.name, clock ? std::optional(MetadataDay{clock->year, clock->month, clock->day})
                                           : std::nullopt});
    }
    for (const TextField& text : index_.texts) {
        const auto date = TextAt(text);
        fields.push_back({text.name, date ? std::optional(MetadataDay{date->clock.year, date->clock.month,
                                                                      date->clock.day})
                                          : std::nullopt});
    }
    if (const auto packet = XmpPacket()) {
        for (const MetadataDateField& f : XmpDateFields(*packet)) fields.push_back({"XMP " + f.name, f.day});
    }
    return fields;
}

// Changes only the copies in memory. The order matters: old values are read first, the moov is
// written next, and the XMP packet comes last because it can move everything behind it.
DatedFile::DateUpdate MovieFile::UpdateDates(const StampDate& date) {
    if (!options_.SelectsAField()) throw FormatFailure{FormatError::NoFieldSelected};
    const bool retain = date.time == TimeChoice::FromFile && options_.retain_time;
    // A header time holds no blank: a time not known is noon, as photo programs read one.
    const auto chosen = [&](std::optional<WallClock> own) {
        if (date.time == TimeChoice::Exact) return OnDay(date, date.hour, date.minute, date.second);
        if (retain && own) return OnDay(date, own->hour, own->minute, own->second);
        return OnDay(date, 12, 0, 0);
    };
    const auto zoneOf = [&](const WallClock& c) {
        // Without a given zone the offset is looked up for the new date and time itself, so a
        // summer date gets the summer offset even when stamped in winter.
        return date.zone ? *date.zone : LocalUtcOffsetMinutes(c.year, c.month, c.day, c.hour, c.minute, c.second);
    };
    const auto selected = [&](DateKind kind) {
        switch (kind) {
        case DateKind::Modified: return options_.update_datetime;
        case DateKind::Taken: return options_.update_datetime_original;
        case DateKind::Digitized: return options_.update_datetime_digitized;
        }
        return false;
    };
    // Taken before any write, because the file time below needs the old value and Clock would by
    // then return the new one.
    const std::optional<WallClock> modifiedBefore = Clock(DateKind::Modified);

    // Every value is worked out before the first one is written: one that does not fit
    // its place refuses the whole change.
    struct Write {
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Write> writes;
    const bool creation = selected(DateKind::Taken) || selected(DateKind::Digitized);
    for (const HeaderTime& time : index_.times) {
        // A creation time is written for either Taken or Digitized, a modification time only for
        // Modified.
        if (time.creation ? !creation : !selected(DateKind::Modified)) continue;
        const WallClock clock = chosen(LocalClockOf(TimeAt(time)));
        const std::optional<std::uint64_t> since = Since1904(clock, zoneOf(clock));
        // A 4-byte field ends at 4294967295 seconds, which counted from 1904 is early in 2040. A
        // later date is refused for a movie with such a field, while an 8-byte field can hold it.
        if (!since || (!time.wide && *since > std::numeric_limits<std::uint32_t>::max())) Damaged();
        Write write{time.at, std::vector<std::uint8_t>(time.wide ? 8 : 4)};
        for (std::size_t i = 0; i < write.bytes.size(); ++i) {
            // The highest byte goes first: in a 4-byte field, byte 0 takes the value shifted by 24
            // and byte 3 takes it unshifted.
            write.bytes[i] = static_cast<std::uint8_t>(*since >> (8 * (write.bytes.size() - 1 - i)));
        }
        writes.push_back(std::move(write));
    }
    if (selected(DateKind::Taken)) {
        for (const TextField& text : index_.texts) {
            // A text that names no day (a year alone) is not one to give a day.
            const std::optional<TextDate> old = TextAt(text);
            if (!old) continue;
            const WallClock clock = chosen(old->shape.hasTime ? std::optional(old->clock) : std::nullopt);
            // When the text keeps its own time it keeps its own zone too, since the two only name
            // a moment together. A new time takes the stamp's zone or the local one.
            const int zone = retain && old->zone && old->shape.hasTime ? *old->zone : zoneOf(clock);
            const std::string value = FormatTextDate(clock, zone, old->shape);
            // The text is overwritten where it stands, so a new value of another length would run
            // into the next bytes or leave old ones behind.
            if (value.size() != text.length) Damaged();
            writes.push_back({text.at, {value.begin(), value.end()}});
        }
    }
    Region& moov = regions_.front();
    for (const Write& write : writes) std::ranges::copy(write.bytes, moov.bytes.begin() + static_cast<std::ptrdiff_t>(write.at));
    // NewContent writes a region from memory only if this is set; otherwise it copies the old
    // bytes from the file.
    moov.changed = moov.changed || !writes.empty();

    if (options_.update_xmp_iptc) {
        MetadataDates dates;
        const auto copyOf = [&](DateKind kind) -> std::optional<MetadataDate> {
            // An empty value stands for a kind of date that was not selected.
            if (!selected(kind)) return std::nullopt;
            MetadataDate m;
            m.year = date.year;
            m.month = date.month;
            m.day = date.day;
            const WallClock clock = chosen(Clock(kind));
            if (date.time == TimeChoice::Exact) {
                m.time = MetadataDate::Time::Exact;
            } else if (retain) {
                m.time = MetadataDate::Time::KeepOwn;
                // The movie's time for this kind goes along as the fallback beside the request to
                // keep the packet's own time.
                m.fallback = std::array{clock.hour, clock.minute, clock.second};
            } else if (options_.noon_for_unknown_time) {
                m.time = MetadataDate::Time::Exact;
                m.standIn = true;
            } else {
                return m;  // the date alone
            }
            m.hour = clock.hour;
            m.minute = clock.minute;
            m.second = clock.second;
            m.zone = zoneOf(clock);
            return m;
        };
        dates.dateTime = copyOf(DateKind::Modified);
        dates.dateTimeOriginal = copyOf(DateKind::Taken);
        dates.dateTimeDigitized = copyOf(DateKind::Digitized);
        WriteXmp(dates);
    }

    // The file time: an exact time as chosen, noon for an unknown one, else the clock
    // time the movie's modification time held.
    StampDate when = date;
    when.time = TimeChoice::Exact;
    // With a time to be kept and an old modification time of 08:15:30, the file gets the stamp's
    // day at 08:15:30.
    const WallClock at = date.time == TimeChoice::Exact ? OnDay(date, date.hour, date.minute, date.second)
                         : retain && modifiedBefore   ? OnDay(date, modifiedBefore->hour, modifiedBefore->minute,
                                                              modifiedBefore->second)
                                                      : OnDay(date, 12, 0, 0);
    when.hour = at.hour;
    when.minute = at.minute;
    when.second = at.second;
    fileTime_ = when;
    // An mvhd is required and holds both times, so any selected kind of date leaves at least one
    // write. The list is empty only when none was selected.
    return writes.empty() ? DateUpdate::FileTimeOnly : DateUpdate::DatesWritten;
}

// Replaces the packet and repairs what depends on its length. If a size or an offset cannot
// follow, everything goes back to the state on entry and a note is left; the dates already written
// to the moov stay.
void MovieFile::WriteXmp(const MetadataDates& dates) {
    const std::optional<XmpPlace> place = XmpWhere();
    if (!place) return;
    Region& region = regions_[place->region];
    const XmpRewrite rewrite = RewriteXmpDates(TextOf(region.bytes, place->at, place->length), dates);
    switch (rewrite.outcome) {
    case MetadataRewrite::Unchanged:
        return;
    case MetadataRewrite::Unreadable:
        notes_.push_back(FormatNote::XmpUnreadable);
        return;
    case MetadataRewrite::NoRoom:
        notes_.push_back(FormatNote::XmpNoRoom);
        return;
    case MetadataRewrite::Rewritten:
        break;
    }
    // This copy already holds the new header times and texts, so going back to it undoes the
    // packet alone.
    const std::vector<Region> before = regions_;
    // Signed, as a packet may shrink: from 3000 to 3200 bytes gives 200, from 3000 to 2900 gives
    // -100.
    const auto grows = static_cast<std::int64_t>(rewrite.packet.size()) - static_cast<std::int64_t>(place->length);
    const auto at = region.bytes.begin() + static_cast<std::ptrdiff_t>(place->at);
    region.bytes.erase(at, at + static_cast<std::ptrdiff_t>(place->length));
    // The position is worked out again because the erase made the iterator `at` invalid.
    region.bytes.insert(region.bytes.begin() + static_cast<std::ptrdiff_t>(place->at), rewrite.packet.begin(),
                        rewrite.packet.end());
    region.changed = true;
    bool fits = true;
    // The boxes around the packet follow its length: a 32-bit size, or the 64-bit one
    // behind a size of 1; a size of 0 reaches to the end of the file anyway.
    for (const std::size_t box : place->boxes) {
        // The size fields stand in front of the packet, so their positions still hold after the
        // erase and insert.
        const std::uint32_t size = U32(region.bytes, box);
        if (size == 1) {
            // A negative change becomes a large unsigned number, and the addition wraps round to
            // the smaller size that is meant.
            PutU64(region.bytes, box + 8, U64(region.bytes, box + 8) + static_cast<std::uint64_t>(grows));
        } else if (size != 0) {
            const std::int64_t now = std::int64_t{size} + grows;
            // The least is 8, a bare header. Smaller values would not do as sizes, since 0 and 1
            // have meanings of their own.
            fits = fits && now >= 8 && now <= std::numeric_limits<std::uint32_t>::max();
            if (fits) PutU32(region.bytes, box, static_cast<std::uint32_t>(now));
        }
    }
    if (fits && grows != 0) {
        // Boxes behind the packet in the moov have moved, so the old chunk table positions are
        // stale. The walk relies on the sizes just corrected and must come before the shift.
        index_ = WalkMoov();
        fits = ShiftChunkOffsets();
    }
    if (!fits) {
        regions_ = before;
        // The index has to describe the restored bytes again, not the rewritten ones.
        index_ = WalkMoov();
        notes_.push_back(FormatNote::XmpNoRoom);
    }
}

// Compares each region's original length with its present one, so it must run after the packet has
// been replaced. On false some entries may already be changed, and the caller has to restore the
// regions.
bool MovieFile::ShiftChunkOffsets() {
    // The picture and sound data are found by their offsets in the file: where a part
    // in front of them changes its length, they move by as much.
    if (fragmented_) return false;
    const auto shiftOf = [&](std::uint64_t offset) {
        std::int64_t shift = 0;
        for (const Region& r : regions_) {
            // Only regions that ended at or before the data push it. With a moov of 5000 bytes at
            // 32 that grew by 200, a chunk at 5040 moves to 5240, while one at 20 stays.
            if (r.offset + r.length <= offset) shift += static_cast<std::int64_t>(r.bytes.size()) - static_cast<std::int64_t>(r.length);
        }
        return shift;
    };
    std::vector<std::uint8_t>& bytes = regions_.front().bytes;
    for (const std::size_t table : index_.chunkTables) {
        const Box box = ReadBoxAt(bytes, table, bytes.size());
        const bool wide = box.Is("co64");
        const std::uint64_t width = wide ? 8 : 4;
        const std::uint32_t count = U32(bytes, box.ContentOffset() + 4);
        if (std::uint64_t{count} * width > box.ContentSize() - 8) Damaged();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = static_cast<std::size_t>(box.ContentOffset() + 8 + i * width);
            const std::uint64_t old = wide ? U64(bytes, at) : U32(bytes, at);
            const std::uint64_t now = old + static_cast<std::uint64_t>(shiftOf(old));
            if (wide) {
                PutU64(bytes, at, now);
            } else if (now > std::numeric_limits<std::uint32_t>::max()) {
                // A 4-byte entry cannot point past 4 GiB, and the table is not rebuilt as a wide
                // one.
                return false;
            } else {
                PutU32(bytes, at, static_cast<std::uint32_t>(now));
            }
        }
    }
    // The tables are part of the moov, so it has to be written anew even when the packet stands in
    // the top-level box.
    regions_.front().changed = true;
    return true;
}

std::vector<ContentPiece> MovieFile::NewContent(std::uint64_t headLength, std::uint64_t fileSize) const {
    (void)headLength;  // the head is the file's first bytes only; what counts are the regions
    std::vector<const Region*> order;
    for (const Region& r : regions_) order.push_back(&r);
    // regions_ has the moov first, but a top-level XMP box may stand in front of it in the file,
    // and the pieces must follow file order.
    std::ranges::sort(order, {}, &Region::offset);
    std::vector<ContentPiece> pieces;
    const auto old = [&](std::uint64_t from, std::uint64_t to) {
        // Drops empty gaps, such as the one before a region that starts the file or between two
        // that touch.
        if (to <= from) return;
        // One range where the last piece ends right there already.
        if (!pieces.empty() && pieces.back().FromOld() && pieces.back().oldOffset + pieces.back().oldLength == from) {
            pieces.back().oldLength += to - from;
        } else {
            pieces.push_back(ContentPiece::Old(from, to - from));
        }
    };
    std::uint64_t at = 0;
    // In a file of 100000 bytes with a changed moov of 5000 at 32, this gives the old bytes 0 to
    // 32, the moov from memory, and 94968 old bytes from 5032. With nothing changed, the ranges
    // join into one old piece of the whole file.
    for (const Region* r : order) {
        old(at, r->offset);
        if (r->changed) {
            pieces.push_back(ContentPiece::Made(r->bytes));
        } else {
            old(r->offset, r->offset + r->length);
        }
        // Continues at the region's old end, whatever its new length, because old ranges are
        // counted in the file as it was.
        at = r->offset + r->length;
    }
    old(at, fileSize);
    return pieces;
}

}  // namespace veltrin
