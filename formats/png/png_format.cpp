/*
 * Finds, reads and rewrites the dates in a PNG file's metadata chunks. PngMetadata::Of notes the
 * first chunk of each kind by its index, then decodes those chunks into the blocks the base class
 * works on. PngFile keeps these indexes beside the file's bytes in head_, so the two must describe
 * the same bytes at any time. UpdateDates stores the date that CreationTimeFor later turns into
 * text. Rebuild writes a new file from kept and replaced chunks, parses it, and only then swaps
 * both members.
 */
#include "formats/png/png_format.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

#include "core/dates.h"
#include "exif/exif_layout.h"
#include "formats/jpeg/jpeg_exif_file.h"

namespace veltrin {

namespace {

constexpr std::string_view kRawExif = "Raw profile type exif";
constexpr std::string_view kRawIptc = "Raw profile type iptc";
constexpr std::string_view kXmpKeyword = "XML:com.adobe.xmp";
constexpr std::string_view kCreationTime = "Creation Time";

bool IsTiff(std::span<const std::uint8_t> bytes) {
    // The size is tested first, so the indexing stays within the bytes; 8 is the length of a TIFF
    // header. The number 42 stands in the byte order the first two letters name.
    return bytes.size() >= 8 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
                                 (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42));
}

bool StartsWithExifIdentifier(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kExifIdentifier.size() && std::equal(kExifIdentifier.begin(), kExifIdentifier.end(), bytes.begin());
}

// A text chunk the dates are read from: its CRC must hold, or it is damaged.
PngText ReadCheckedText(std::span<const std::uint8_t> png, const PngChunk& chunk) {
    if (!CrcHolds(png, chunk)) throw FormatFailure{FormatError::DamagedMetadata};
    return ReadPngText(png, chunk);
}

// The raw profile a text chunk holds; damaged when it holds none.
std::vector<std::uint8_t> RawProfileIn(const PngText& text) {
    std::optional<std::vector<std::uint8_t>> bytes = DecodeRawProfile(text.text);
    if (!bytes) throw FormatFailure{FormatError::DamagedMetadata};
    return std::move(*bytes);
}

// Reads exactly `digits` digits from `at`, or gives -1 where one is missing or the text ends, so a
// caller may ask beyond the end. The callers want four digits at most, which an int holds.
int Number(std::string_view text, std::size_t at, std::size_t digits) {
    int n = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// The day a Creation Time text names: "YYYY-MM-DD..." or "YYYY:MM:DD..." (what most
// writers put), or RFC 1123's "[Www, ]D[D] Mon YYYY ..." (what the PNG standard
// recommends).
std::optional<MetadataDay> CreationDay(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const int year = Number(text, 0, 4);
    // The length is tested before text[4] and text[7] are read. Both separators must be the same:
    // "2007-03:15" does not pass.
    if (year >= 0 && text.size() >= 10 && (text[4] == '-' || text[4] == ':') && text[7] == text[4]) {
        const int month = Number(text, 5, 2), day = Number(text, 8, 2);
        // A text of this shape that names no real day ends here and is not tried as RFC 1123.
        if (!IsCalendarDay(year, month, day)) return std::nullopt;
        return MetadataDay{year, month, day};
    }
    // Nine letters is the longest weekday name, "Wednesday", so full names are skipped too. In
    // "Thu, 15 Mar 2007" the comma is at 3 and five characters go, leaving "15 Mar 2007". The
    // weekday is not compared with the date.
    if (const auto comma = text.find(", "); comma != std::string_view::npos && comma <= 9) {
        text.remove_prefix(comma + 2);
    }
    const std::size_t dayDigits = text.size() > 1 && text[1] == ' ' ? 1 : 2;
    const int day = Number(text, 0, dayDigits);
    constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // After the day come a space, three letters, a space and four digits: 9 characters, so "15 Mar
    // 2007" needs 11. The test also keeps substr below from throwing on a start beyond the end.
    if (day < 0 || text.size() < dayDigits + 9) return std::nullopt;
    const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(dayDigits + 1, 3));
    const int rfcYear = Number(text, dayDigits + 5, 4);
    // An unknown month name gives 13 here; the comparison with end() on the next line turns it
    // away before the number is used.
    const int monthNumber = static_cast<int>(month - kMonths.begin()) + 1;
    if (month == kMonths.end() || !IsCalendarDay(rfcYear, monthNumber, day)) return std::nullopt;
    return MetadataDay{rfcYear, monthNumber, day};
}

}  // namespace

bool PngFormat::Recognises(std::span<const std::uint8_t> first) const {
    return first.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), first.begin());
}

HeadExtent PngFormat::HeadIn(std::span<const std::uint8_t>) const {
    // Text chunks may follow the picture data: the whole file is read.
    return {};
}

std::unique_ptr<DatedFile> PngFormat::Open(std::vector<std::uint8_t> head, const StampOptions& options) const {
    return std::make_unique<PngFile>(std::move(head), options);
}

std::optional<std::vector<std::uint8_t>> PngFormat::ExifData(std::span<const std::uint8_t> head) const {
    try {
        // Of checks all the metadata it reads, so a damaged text chunk also means no Exif data
        // here, even where the Exif block itself is whole.
        return PngMetadata::Of(head).blocks.exif;
    } catch (const FormatFailure&) {
        return std::nullopt;
    }
}

PngMetadata PngMetadata::Of(std::span<const std::uint8_t> png) {
    PngMetadata m;
    m.chunks = ReadPngChunks(png);
    std::optional<std::size_t> firstImageData;
    for (std::size_t i = 0; i < m.chunks.size(); ++i) {
        const PngChunk& chunk = m.chunks[i];
        if (chunk.Is("IDAT") && !firstImageData) firstImageData = i;
        if (chunk.Is("eXIf") && !m.exif) {
            // Only the eXIf chunk that is used has its CRC checked; a later one is passed over.
            // The text chunks are checked further down, when their contents are read.
            if (!CrcHolds(png, chunk)) throw FormatFailure{FormatError::DamagedMetadata};
            m.exif = i;
            continue;
        }
        const std::optional<std::string> keyword = PngTextKeyword(png, chunk);
        if (!keyword) continue;
        if (*keyword == kRawExif && !m.rawExif) m.rawExif = i;
        if (*keyword == kRawIptc && !m.rawIptc) m.rawIptc = i;
        // The XMP keyword counts in an iTXt chunk alone; the other keywords are taken from
        // whichever text chunk holds them.
        if (*keyword == kXmpKeyword && chunk.Is("iTXt") && !m.xmp) m.xmp = i;
        if (*keyword == kCreationTime && !m.creationTime) m.creationTime = i;
    }
    // No picture data: nothing a reader shows, and nowhere for a new eXIf to precede.
    if (!firstImageData) throw FormatFailure{FormatError::DamagedMetadata};
    m.firstImageData = *firstImageData;

    if (m.exif) {
        const PngChunk& chunk = m.chunks[*m.exif];
        const auto data = png.subspan(chunk.DataOffset(), chunk.length);
        if (!IsTiff(data)) throw FormatFailure{FormatError::DamagedMetadata};
        m.blocks.exif.emplace(data.begin(), data.end());
    }
    if (m.rawExif) {
        // Decoded and checked even where an eXIf chunk already gave the block, because Rebuild
        // rewrites this profile too and decodes it again without testing the result.
        std::vector<std::uint8_t> raw = RawProfileIn(ReadCheckedText(png, m.chunks[*m.rawExif]));
        // Without the identifier the block is bare TIFF data, the same form an eXIf chunk holds.
        if (StartsWithExifIdentifier(raw)) raw.erase(raw.begin(), raw.begin() + kExifIdentifier.size());
        if (!IsTiff(raw)) throw FormatFailure{FormatError::DamagedMetadata};
        if (!m.blocks.exif) m.blocks.exif = std::move(raw);
    }
    if (m.rawIptc) {
        // Only Photoshop resources hold the record as the IPTC readers take it; a bare
        // record, or a profile that does not decode, stays as it is, unread, as a JPEG
        // file's unreadable IPTC block does.
        std::optional<std::vector<std::uint8_t>> raw = DecodeRawProfile(ReadCheckedText(png, m.chunks[*m.rawIptc]).text);
        if (raw && raw->size() >= 4 && std::equal(raw->begin(), raw->begin() + 4, "8BIM")) m.blocks.iptc = std::move(raw);
    }
    if (m.xmp) m.blocks.xmp = ReadCheckedText(png, m.chunks[*m.xmp]).text;
    // The text is dropped: the call is made for its CRC check, since CreationTimeDay and Rebuild
    // read this chunk later without one.
    if (m.creationTime) ReadCheckedText(png, m.chunks[*m.creationTime]);
    return m;
}

PngFile::PngFile(std::vector<std::uint8_t> png, const StampOptions& options)
    : PngFile(PngMetadata::Of(png), std::move(png), options) {}

// Taking `png` by rvalue reference matters: the public constructor passes std::move(png) beside
// PngMetadata::Of(png), and the order of the two is not fixed. The bytes only leave the vector in
// the body below, after the parse. The base class is built before metadata_, so it sees the blocks
// before they are moved.
PngFile::PngFile(PngMetadata metadata, std::vector<std::uint8_t>&& png, const StampOptions& options)
    : BlocksDatedFile(metadata.blocks, options), metadata_(std::move(metadata)), options_(options) {
    head_ = std::move(png);
}

std::vector<MetadataDateField> PngFile::DateFields() const {
    std::vector<MetadataDateField> fields = BlocksDatedFile::DateFields();
    // The field is listed even where its text names no day that can be read; its day is then
    // empty.
    if (metadata_.creationTime) fields.push_back({"PNG Creation Time", CreationTimeDay()});
    return fields;
}

std::optional<MetadataDay> PngFile::CreationTimeDay() const {
    if (!metadata_.creationTime) return std::nullopt;
    return CreationDay(ReadPngText(head_, metadata_.chunks[*metadata_.creationTime]).text);
}

std::optional<MetadataDay> PngFile::DateTakenFromCopies() const {
    if (const std::optional<MetadataDay> day = BlocksDatedFile::DateTakenFromCopies()) return day;
    return CreationTimeDay();
}

std::optional<MetadataClock> PngFile::TimeTakenFromCopies() const {
    // The time of day of a Creation Time text is not read: its forms are too many.
    if (BlocksDatedFile::DateTakenFromCopies()) return BlocksDatedFile::TimeTakenFromCopies();
    return std::nullopt;
}

DatedFile::DateUpdate PngFile::UpdateDates(const StampDate& date) {
    // Set before the base class takes over, since Rebuild needs it through CreationTimeFor.
    date_ = date;
    const DateUpdate update = BlocksDatedFile::UpdateDates(date);
    // A file whose only date taken is its Creation Time text has that written.
    if (metadata_.creationTime && options_.update_datetime_original) return DateUpdate::DatesWritten;
    return update;
}

std::string PngFile::CreationTimeFor(const MetadataBlocks& after) const {
    // The time of day DateTimeOriginal was given, so that both say the same; where it
    // has none, the time asked for, or the date alone.
    std::optional<MetadataClock> time;
    const JpegExifFile dated(EnvelopeOf(after), options_);
    // The block's time counts only where its day is the one being stamped; otherwise it belongs to
    // another date. A matching day with a blank time leaves `time` empty, and the date is written
    // alone.
    if (dated.DayOf(DateKind::Taken) == MetadataDay{date_.year, date_.month, date_.day}) {
        time = dated.OwnTime(DateKind::Taken);
    } else if (date_.time == TimeChoice::Exact) {
        time = MetadataClock{date_.hour, date_.minute, date_.second};
    }
    char text[48];
    if (!time) {
        // RFC 1123 has no date without a time of day.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date_.year, date_.month, date_.day);
        return text;
    }
    // Minutes from UTC, negative to the west. Without a zone asked for, the local offset at that
    // very date and time is used, so summer time follows the date written.
    const int zone = date_.zone ? *date_.zone
                                : LocalUtcOffsetMinutes(date_.year, date_.month, date_.day, time->hour, time->minute,
                                                        time->second);
    namespace chrono = std::chrono;
    const chrono::year_month_day day{chrono::year{date_.year}, chrono::month{static_cast<unsigned>(date_.month)},
                                     chrono::day{static_cast<unsigned>(date_.day)}};
    constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // c_encoding counts from Sunday as 0, the order of kWeekdays.
    const unsigned weekday = chrono::weekday{chrono::sys_days{day}}.c_encoding();
    // The sign is printed apart from the digits: -330 gives '-', 330 / 60 = 5 and 330 % 60 = 30,
    // so "-0530".
    const int offset = zone < 0 ? -zone : zone;
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kWeekdays[weekday], date_.day,
                  kMonths[static_cast<std::size_t>(date_.month - 1)], date_.year, time->hour, time->minute,
                  time->second, zone < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

void PngFile::Rebuild(const MetadataBlocks& before, const MetadataBlocks& after) {
    const PngMetadata& m = metadata_;
    // Whole new chunks by their index in the old chunk list; a chunk without an entry is copied as
    // it stands.
    std::map<std::size_t, std::vector<std::uint8_t>> replaced;
    const auto rewriteText = [&](std::size_t index, const std::string& newText) {
        PngText text = ReadPngText(head_, m.chunks[index]);
        text.text = newText;
        replaced[index] = MakePngTextChunk(text);
    };
    const auto rewriteRawProfile = [&](std::size_t index, std::vector<std::uint8_t> bytes, bool identifier) {
        const PngText text = ReadPngText(head_, m.chunks[index]);
        if (identifier) bytes.insert(bytes.begin(), kExifIdentifier.begin(), kExifIdentifier.end());
        rewriteText(index, EncodeRawProfile(RawProfileName(text.text), bytes));
    };

    std::vector<std::uint8_t> newExif;
    if (after.exif && after.exif != before.exif) {
        // before.exif is empty only where neither an eXIf chunk nor a raw profile gave a block. A
        // file with just the raw profile has that rewritten and gets no eXIf beside it.
        if (!before.exif) newExif = MakePngChunk("eXIf", *after.exif);
        if (m.exif) replaced[*m.exif] = MakePngChunk("eXIf", *after.exif);
        if (m.rawExif) {
            // The raw profile keeps its form: with the identifier where it had one.
            const bool identifier = StartsWithExifIdentifier(
                *DecodeRawProfile(ReadPngText(head_, m.chunks[*m.rawExif]).text));
            rewriteRawProfile(*m.rawExif, *after.exif, identifier);
        }
    }
    if (after.iptc && after.iptc != before.iptc && m.rawIptc) rewriteRawProfile(*m.rawIptc, *after.iptc, false);
    if (after.xmp && after.xmp != before.xmp && m.xmp) rewriteText(*m.xmp, *after.xmp);
    // Built from `after`, so the text takes the time the new Exif block holds, not the old one.
    if (m.creationTime && options_.update_datetime_original) rewriteText(*m.creationTime, CreationTimeFor(after));

    std::vector<std::uint8_t> png(head_.begin(), head_.begin() + static_cast<std::ptrdiff_t>(kPngSignature.size()));
    for (std::size_t i = 0; i < m.chunks.size(); ++i) {
        // eXIf must precede the picture data.
        if (i == m.firstImageData) png.insert(png.end(), newExif.begin(), newExif.end());
        if (const auto found = replaced.find(i); found != replaced.end()) {
            png.insert(png.end(), found->second.begin(), found->second.end());
        } else {
            // Copied byte for byte with its stored CRC, so a wrong one outside the metadata stays
            // as it was.
            png.insert(png.end(), head_.begin() + static_cast<std::ptrdiff_t>(m.chunks[i].offset),
                       head_.begin() + static_cast<std::ptrdiff_t>(m.chunks[i].End()));
        }
    }
    // Bytes behind the last chunk are kept. back() is valid because Of refuses a file without an
    // IDAT chunk.
    png.insert(png.end(), head_.begin() + static_cast<std::ptrdiff_t>(m.chunks.back().End()), head_.end());
    // Parsed before anything is assigned: if Of throws, head_ and metadata_ still hold the old
    // file. The indexes must be taken anew, since an added eXIf shifts the chunks after it.
    PngMetadata rebuilt = PngMetadata::Of(png);
    head_ = std::move(png);
    metadata_ = std::move(rebuilt);
}

}  // namespace veltrin
