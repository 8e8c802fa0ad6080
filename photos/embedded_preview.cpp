#include "photos/embedded_preview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <vector>

namespace veltrin {

namespace {

// A preview beyond this many bytes costs more to decode than it saves: a DNG's full
// size JPEG rendering is passed over for the smaller one beside it.
constexpr std::uint64_t kMostPreviewBytes = 4u << 20;
// A hostile file may chain directories for ever, or name thousands of SubIFDs.
constexpr int kMostDirectories = 16;
constexpr std::uint32_t kMostSubDirectories = 8;

// The file read by position, in the byte order its header names.
class TiffFile {
public:
    TiffFile(int fd, off_t size) : fd_(fd), size_(static_cast<std::uint64_t>(size)) {}

    bool Start() {
        // Header: 2 bytes "II" (little-endian) or "MM" (big-endian), 2 bytes 42, 4 bytes
        // offset of IFD0.
        const auto header = Read(0, 8);
        if (!header) return false;
        const auto& h = *header;
        if (h[0] == 'M' && h[1] == 'M') {
            big_ = true;
        } else if (!(h[0] == 'I' && h[1] == 'I')) {
            return false;
        }
        return U16(h, 2) == 42;
    }

    std::optional<std::vector<std::uint8_t>> Read(std::uint64_t at, std::uint64_t length) const {
        if (at > size_ || length > size_ - at) return std::nullopt;
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t done = 0; done < length;) {
            const ssize_t n = ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            done += static_cast<std::size_t>(n);
        }
        return bytes;
    }

    std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) const {
        const unsigned x = b[at], y = b[at + 1];
        return static_cast<std::uint16_t>(big_ ? (x << 8 | y) : (y << 8 | x));
    }
    std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) const {
        const std::uint32_t w = b[at], x = b[at + 1], y = b[at + 2], z = b[at + 3];
        return big_ ? (w << 24 | x << 16 | y << 8 | z) : (z << 24 | y << 16 | x << 8 | w);
    }

private:
    int fd_;
    std::uint64_t size_;
    bool big_ = false;
};

// What one directory says of the picture it describes.
struct Directory {
    std::uint32_t newSubFileType = 0;
    std::uint16_t compression = 1;
    std::uint16_t orientation = 1;
    std::vector<std::uint32_t> stripOffsets, stripCounts;
    std::uint32_t jpegOffset = 0, jpegLength = 0;
    std::vector<std::uint32_t> subDirectories;
    std::uint32_t next = 0;
};

// Values of an entry: SHORT (3), LONG (4) or IFD (13), inline when they fit in 4 bytes.
std::vector<std::uint32_t> Values(const TiffFile& tiff, const std::vector<std::uint8_t>& entry, std::uint32_t most) {
    const std::uint16_t type = tiff.U16(entry, 2);
    const std::uint32_t count = tiff.U32(entry, 4);
    const std::size_t width = type == 3 ? 2 : (type == 4 || type == 13) ? 4 : 0;
    if (width == 0 || count == 0 || count > most) return {};
    std::vector<std::uint8_t> data;
    if (count * width <= 4) {
        data.assign(entry.begin() + 8, entry.end());
    } else if (auto read = tiff.Read(tiff.U32(entry, 8), count * width)) {
        data = std::move(*read);
    } else {
        return {};
    }
    std::vector<std::uint32_t> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(width == 2 ? tiff.U16(data, i * 2) : tiff.U32(data, i * 4));
    return values;
}

std::optional<Directory> ReadDirectory(const TiffFile& tiff, std::uint32_t at) {
    // IFD: 2 bytes entry count N, N entries of 12 bytes, 4 bytes offset of the next IFD.
    const auto countBytes = tiff.Read(at, 2);
    if (!countBytes) return std::nullopt;
    const std::uint16_t count = tiff.U16(*countBytes, 0);
    const auto entries = tiff.Read(std::uint64_t{at} + 2, 12 * std::uint64_t{count} + 4);
    if (!entries) return std::nullopt;
    Directory d;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Entry: 2 bytes tag, 2 bytes type, 4 bytes count, 4 bytes value or its offset.
        const std::vector<std::uint8_t> entry(entries->begin() + 12 * i, entries->begin() + 12 * (i + 1));
        const auto one = [&] {
            const auto v = Values(tiff, entry, 1);
            return v.empty() ? 0u : v.front();
        };
        switch (tiff.U16(entry, 0)) {
        case 0x00FE: d.newSubFileType = one(); break;
        case 0x0103: d.compression = static_cast<std::uint16_t>(one()); break;
        case 0x0112: d.orientation = static_cast<std::uint16_t>(one()); break;
        case 0x0111: d.stripOffsets = Values(tiff, entry, 1); break;
        case 0x0117: d.stripCounts = Values(tiff, entry, 1); break;
        case 0x0201: d.jpegOffset = one(); break;
        case 0x0202: d.jpegLength = one(); break;
        case 0x014A: d.subDirectories = Values(tiff, entry, kMostSubDirectories); break;
        default: break;
        }
    }
    d.next = tiff.U32(*entries, 12 * std::size_t{count});
    return d;
}

// The JPEG stream a directory holds as a preview: where it starts and its length.
struct Stream {
    std::uint32_t at = 0, length = 0;
};
std::vector<Stream> PreviewStreams(const Directory& d) {
    std::vector<Stream> streams;
    if (d.jpegOffset != 0 && d.jpegLength != 0) streams.push_back({d.jpegOffset, d.jpegLength});
    // Compression 7 is JPEG, 6 the old-style JPEG; one strip then holds a whole stream.
    const bool reduced = (d.newSubFileType & 1) != 0;
    if (reduced && (d.compression == 7 || d.compression == 6) && d.stripOffsets.size() == 1 &&
        d.stripCounts.size() == 1)
        streams.push_back({d.stripOffsets.front(), d.stripCounts.front()});
    return streams;
}

}  // namespace

TiffPreview ReadTiffPreview(int fd) {
    TiffPreview preview;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return preview;
    TiffFile tiff(fd, st.st_size);
    if (!tiff.Start()) return preview;
    const auto header = tiff.Read(0, 8);
    std::vector<Stream> streams;
    std::vector<std::uint32_t> pending = {tiff.U32(*header, 4)};
    std::vector<std::uint32_t> seen;
    bool first = true;
    while (!pending.empty() && static_cast<int>(seen.size()) < kMostDirectories) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        if (at == 0 || std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
        seen.push_back(at);
        const std::optional<Directory> d = ReadDirectory(tiff, at);
        if (!d) continue;
        if (first) preview.orientation = d->orientation;
        first = false;
        for (const Stream& s : PreviewStreams(*d)) streams.push_back(s);
        // Only IFD0's chain and its SubIFDs hold pictures of the photo; the Exif and
        // GPS directories hold none.
        pending.push_back(d->next);
        pending.insert(pending.end(), d->subDirectories.begin(), d->subDirectories.end());
    }
    std::uint32_t largest = 0;
    for (const Stream& s : streams) {
        if (s.length <= largest || s.length > kMostPreviewBytes) continue;
        const auto bytes = tiff.Read(s.at, s.length);
        // A JPEG stream starts with its SOI marker, FF D8.
        if (!bytes || bytes->size() < 2 || (*bytes)[0] != 0xFF || (*bytes)[1] != 0xD8) continue;
        preview.jpeg = QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
        largest = s.length;
    }
    return preview;
}

}  // namespace veltrin
