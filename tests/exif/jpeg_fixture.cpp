/*
 * Builds small JPEG files in memory from a description of their Exif directories and metadata
 * segments, and reads numbers and text back out of such bytes. Tiff::Build turns directories,
 * fields and blobs into TIFF data, ExifSegment wraps that in an APP1 segment, and Jpeg joins
 * finished segments between the start-of-image marker and a short scan. The byte order is passed
 * along explicitly: field values are encoded when a Field is made, but the header, entries and
 * links when Build runs, so both must be given the same order. JPEG and IPTC lengths are
 * big-endian whatever the TIFF order.
 */
#include "exif/jpeg_fixture.h"

#include <stdexcept>

namespace veltrin::testing {

namespace {

// Grows the buffer when the two bytes lie past its end, so callers can append by writing at the
// current size. Bits of v above the low 16 are dropped.
void Put16(Bytes& b, std::size_t pos, std::uint32_t v, bool bigEndian) {
    if (b.size() < pos + 2) b.resize(pos + 2);
    b[pos] = static_cast<std::uint8_t>(bigEndian ? v >> 8 : v);
    b[pos + 1] = static_cast<std::uint8_t>(bigEndian ? v : v >> 8);
}

void Put32(Bytes& b, std::size_t pos, std::uint32_t v, bool bigEndian) {
    if (b.size() < pos + 4) b.resize(pos + 4);
    for (int i = 0; i < 4; ++i) {
        // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24, so 60 becomes 00
        // 00 00 3C or 3C 00 00 00.
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        b[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> shift);
    }
}

Bytes Encode32(std::uint32_t v, bool bigEndian) {
    Bytes b;
    Put32(b, 0, v, bigEndian);
    return b;
}

}  // namespace

Field Field::Ascii(std::uint16_t tag, const std::string& text, std::optional<std::uint32_t> count) {
    Bytes value(text.begin(), text.end());
    value.push_back(0);
    // A given count cuts or zero-pads the bytes to match: "Maker" with count 3 leaves "Mak"
    // without a terminator, with count 8 it ends in three zeros.
    if (count) value.resize(*count);
    return Field{tag, 2, static_cast<std::uint32_t>(value.size()), value};
}

Field Field::Long(std::uint16_t tag, std::uint32_t value, bool bigEndian) {
    return Field{tag, 4, 1, Encode32(value, bigEndian)};
}

// Numerator and denominator make 8 bytes but count as one value; being over 4 bytes, they are laid
// out behind the directory.
Field Field::Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den, bool bigEndian) {
    Bytes value = Encode32(num, bigEndian);
    const Bytes d = Encode32(den, bigEndian);
    value.insert(value.end(), d.begin(), d.end());
    return Field{tag, 5, 1, value};
}

// The value stays empty because the target's position is unknown until Build has laid everything
// out.
Field Field::Pointer(std::uint16_t tag, int directory) {
    Field f{tag, 4, 1, {}};
    f.pointsToDirectory = directory;
    return f;
}

Field Field::BlobOffset(std::uint16_t tag, int blob) {
    Field f{tag, 4, 1, {}};
    f.pointsToBlob = blob;
    return f;
}

// Count and value are not checked against each other, so an entry can claim more or less data than
// it carries.
Field Field::Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value) {
    return Field{tag, type, count, std::move(value)};
}

// Works in two passes, positions first and bytes second, so that a pointer or link can name a
// directory that comes later. For TypicalTiff with its default date, IFD0 sits at 8 and takes 2 +
// 3 * 12 + 4 = 42 bytes, its values start at 50 and 56, and the Exif directory follows at 76.
Bytes Tiff::Build() const {
    // Layout first: where every directory, out-of-line value and blob goes.
    std::vector<std::size_t> dirPos(directories.size());
    std::vector<std::vector<std::size_t>> valuePos(directories.size());
    std::size_t pos = ifd0Offset;
    for (std::size_t d = 0; d < directories.size(); ++d) {
        const Directory& dir = directories[d];
        dirPos[d] = pos;
        pos += 2 + 12 * dir.fields.size() + (dir.cutAtLink ? 0 : 4);
        for (const Field& f : dir.fields) {
            // Recorded for inline values too, which keeps valuePos[d] parallel to the fields; the
            // second pass indexes it by field number.
            valuePos[d].push_back(pos);
            // Rounds up to an even size, so 7 bytes take 8. An entry with its own offset reserves
            // no room, and its value bytes are not written.
            if (f.value.size() > 4 && !f.offset) pos += (f.value.size() + 1) & ~std::size_t{1};
        }
    }
    std::vector<std::size_t> blobPos;
    for (const Bytes& blob : blobs) {
        blobPos.push_back(pos);
        pos += blob.size();
    }

    // 2 bytes "II"/"MM", 2 bytes 42, 4 bytes offset of IFD0
    Bytes out(pos, 0);
    out[0] = out[1] = bigEndian ? 'M' : 'I';
    Put16(out, 2, 42, bigEndian);
    Put32(out, 4, ifd0Offset, bigEndian);
    for (std::size_t d = 0; d < directories.size(); ++d) {
        const Directory& dir = directories[d];
        std::size_t p = dirPos[d];
        Put16(out, p, static_cast<std::uint32_t>(dir.fields.size()), bigEndian);
        for (std::size_t i = 0; i < dir.fields.size(); ++i) {
            const Field& f = dir.fields[i];
            const std::size_t e = p + 2 + 12 * i;
            Put16(out, e, f.tag, bigEndian);
            Put16(out, e + 2, f.type, bigEndian);
            Put32(out, e + 4, f.count, bigEndian);
            // The first match wins: directory, blob, explicit offset, then the value by its size.
            // An index with no directory or blob behind it throws std::out_of_range.
            if (f.pointsToDirectory >= 0) {
                Put32(out, e + 8, static_cast<std::uint32_t>(dirPos.at(static_cast<std::size_t>(f.pointsToDirectory))), bigEndian);
            } else if (f.pointsToBlob >= 0) {
                Put32(out, e + 8, static_cast<std::uint32_t>(blobPos.at(static_cast<std::size_t>(f.pointsToBlob))), bigEndian);
            } else if (f.offset) {
                Put32(out, e + 8, *f.offset, bigEndian);
            } else if (f.value.size() > 4) {
                Put32(out, e + 8, static_cast<std::uint32_t>(valuePos[d][i]), bigEndian);
                std::copy(f.value.begin(), f.value.end(), out.begin() + static_cast<std::ptrdiff_t>(valuePos[d][i]));
            } else {
                // Inline bytes start at the left of the 4-byte slot in either byte order.
                std::copy(f.value.begin(), f.value.end(), out.begin() + static_cast<std::ptrdiff_t>(e + 8));
            }
        }
        if (!dir.cutAtLink) {
            const std::size_t link = p + 2 + 12 * dir.fields.size();
            std::uint32_t value = dir.rawLink.value_or(0);
            // A next directory overrides rawLink; with neither, the link stays 0 and ends the
            // chain. An earlier index is accepted too, which makes a loop.
            if (dir.next >= 0) value = static_cast<std::uint32_t>(dirPos.at(static_cast<std::size_t>(dir.next)));
            Put32(out, link, value, bigEndian);
        }
    }
    for (std::size_t b = 0; b < blobs.size(); ++b) {
        std::copy(blobs[b].begin(), blobs[b].end(), out.begin() + static_cast<std::ptrdiff_t>(blobPos[b]));
    }
    return out;
}

Bytes Segment(std::uint8_t code, const Bytes& payload) {
    // The length field counts its own two bytes but not the marker, so the largest payload is
    // 65533 bytes.
    if (payload.size() + 2 > 0xFFFF) throw std::length_error("segment too long");
    Bytes out = {0xFF, code};
    Put16(out, 2, static_cast<std::uint32_t>(payload.size() + 2), true);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes ExifSegment(const Tiff& tiff) {
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes data = tiff.Build();
    payload.insert(payload.end(), data.begin(), data.end());
    Bytes out = Segment(0xE1, payload);
    // Overwrites the length Segment wrote. With extraLength 10 the segment claims 10 bytes more
    // than it holds, so whatever follows in the file falls inside the claim. The sum is cut to 16
    // bits.
    Put16(out, 2, static_cast<std::uint32_t>(payload.size() + 2 + tiff.extraLength), true);
    return out;
}

Bytes JfifSegment() {
    return Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 72, 0, 0});
}

Bytes XmpSegment() {
    const std::string ns = "http://ns.adobe.com/xap/1.0/";
    const std::string packet =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>";
    Bytes payload(ns.begin(), ns.end());
    // The zero byte ends the namespace, which is what tells this APP1 segment from an Exif one.
    payload.push_back(0);
    payload.insert(payload.end(), packet.begin(), packet.end());
    return Segment(0xE1, payload);
}

Bytes ScanData() {
    // SOS for one component, a few entropy-coded bytes (with a stuffed FF 00), EOI
    return {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,
            0x12, 0x34, 0xFF, 0x00, 0x56, 0x78, 0xFF, 0xD9};
}

// The properties are pasted unescaped into the open rdf:Description tag, so they must be
// well-formed attributes using only the prefixes bound here.
Bytes XmpSegmentWith(const std::string& properties) {
    const std::string ns = "http://ns.adobe.com/xap/1.0/";
    const std::string packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:exif='http://ns.adobe.com/exif/1.0/' xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
        "xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' " +
        properties + "/></rdf:RDF></x:xmpmeta>" + std::string(200, ' ') + "<?xpacket end='w'?>";
    Bytes payload(ns.begin(), ns.end());
    payload.push_back(0);
    payload.insert(payload.end(), packet.begin(), packet.end());
    return Segment(0xE1, payload);
}

Bytes IptcRecord(const std::vector<std::pair<std::uint8_t, std::string>>& record2) {
    // Datasets: 1C, record, number, 2 bytes length, data.
    Bytes iim;
    for (const auto& [number, value] : record2) {
        // The length has 16 bits, so a value must stay within them. {55, "20040102"} gives 1C 02
        // 37 00 08 and then the 8 characters.
        iim.insert(iim.end(), {0x1C, 2, number, static_cast<std::uint8_t>(value.size() >> 8),
                               static_cast<std::uint8_t>(value.size())});
        iim.insert(iim.end(), value.begin(), value.end());
    }
    return iim;
}

Bytes IptcSegment(const std::vector<std::pair<std::uint8_t, std::string>>& record2,
                  const std::optional<std::array<std::uint8_t, 16>>& digest) {
    const Bytes iim = IptcRecord(record2);
    // "Photoshop 3.0" 00, then the resource: "8BIM", 2 bytes id, an empty name padded
    // to 2 bytes, 4 bytes size, the data padded to an even length.
    const std::string photoshop = "Photoshop 3.0";
    Bytes payload(photoshop.begin(), photoshop.end());
    payload.push_back(0);
    payload.insert(payload.end(), {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0});
    // Writing at the current end appends the size. It is the unpadded one; the pad byte below only
    // brings the next resource to an even position.
    Put32(payload, payload.size(), static_cast<std::uint32_t>(iim.size()), true);
    payload.insert(payload.end(), iim.begin(), iim.end());
    if (iim.size() % 2) payload.push_back(0);
    // The digest is stored as given, not computed, so a test can supply one that does not match
    // the datasets.
    if (digest) {
        payload.insert(payload.end(), {'8', 'B', 'I', 'M', 0x04, 0x25, 0, 0, 0, 0, 0, 16});
        payload.insert(payload.end(), digest->begin(), digest->end());
    }
    return Segment(0xED, payload);
}

// Parts are joined unchecked and in order, so an element may also be stray bytes rather than a
// whole segment.
Bytes Jpeg(const std::vector<Bytes>& segments) {
    Bytes out = {0xFF, 0xD8};
    for (const Bytes& s : segments) out.insert(out.end(), s.begin(), s.end());
    const Bytes scan = ScanData();
    out.insert(out.end(), scan.begin(), scan.end());
    return out;
}

// The pointer's 1 is the index of the second directory below. Changing bigEndian on the result
// would leave the exposure rational in the old order, since it is encoded here.
Tiff TypicalTiff(bool bigEndian, const std::string& dateTime) {
    Tiff t;
    t.bigEndian = bigEndian;
    t.directories = {
        Directory{{Field::Ascii(0x010F, "Maker"), Field::Ascii(0x0132, dateTime), Field::Pointer(0x8769, 1)}},
        Directory{{Field::Rational(0x829A, 1, 60, bigEndian), Field::Ascii(0x9003, "2004:01:02 03:04:05"),
                   Field::Ascii(0x9004, "2003:01:02 03:04:05")}},
    };
    return t;
}

// Reading past the end throws std::out_of_range through at().
std::uint32_t Get16(const Bytes& b, std::size_t pos, bool bigEndian) {
    const std::uint32_t x = b.at(pos), y = b.at(pos + 1);
    return bigEndian ? (x << 8 | y) : (y << 8 | x);
}

std::uint32_t Get32(const Bytes& b, std::size_t pos, bool bigEndian) {
    // For 12 34 56 78 the halves are 0x1234 and 0x5678 in big-endian order. In little-endian order
    // they are 0x3412 and 0x7856, and the second is the high one, giving 0x78563412.
    const std::uint32_t hi = Get16(b, pos, bigEndian), lo = Get16(b, pos + 2, bigEndian);
    return bigEndian ? (hi << 16 | lo) : (lo << 16 | hi);
}

// The range is not checked: pos + n must not exceed the size of b. Zero bytes inside it are kept
// in the string.
std::string Text(const Bytes& b, std::size_t pos, std::size_t n) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(pos), b.begin() + static_cast<std::ptrdiff_t>(pos + n));
}

}  // namespace veltrin::testing
