#include "filesafety/photo_head.h"

#include <cerrno>
#include <span>

#include <unistd.h>

#include "exif/exif_layout.h"
#include "exif/jpeg_segments.h"

namespace veltrin {

namespace {

constexpr std::uint8_t kApp1 = 0xE1;

// A camera's Exif segment (at most 64 KiB) stands first, so one read of this size
// takes the whole head of nearly every photo.
constexpr std::size_t kFirstRead = 64 * 1024;

// How far the head of a file reaches in the bytes read so far. The head ends at the
// start of scan, where the segments break off (reading further cannot mend them), or
// where the Exif reader stops at a damaged Exif segment; the XMP and IPTC copies of
// the dates may stand behind the Exif segment.
struct Head {
    bool complete = false;
    std::size_t length = 0;  // when complete
};

Head FindHead(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return {};
    SegmentWalk walk(bytes, 2);
    for (;;) {
        switch (walk.FindMarker()) {
        case SegmentWalk::Step::StartOfScan:
            return {true, walk.CodeAt() + 1};
        case SegmentWalk::Step::Broken:
            return {true, bytes.size()};
        case SegmentWalk::Step::CutShort:
            return {};
        case SegmentWalk::Step::Marker:
            break;
        }
        // E1, 2 bytes length, "Exif" 00 00: the reader looks at the identifier even
        // where a damaged length ends the segment sooner.
        const std::size_t identifierEnd = walk.CodeAt() + 3 + kExifIdentifier.size();
        if (walk.Code() == kApp1 && identifierEnd > bytes.size()) return {};
        switch (walk.SkipSegment()) {
        case SegmentWalk::Step::Marker:
            break;
        case SegmentWalk::Step::CutShort:
            return {};
        default:
            return {true, bytes.size()};
        }
    }
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadPhotoHead(int fd) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t want = kFirstRead;; want = bytes.size() * 2) {
        std::size_t got = bytes.size();
        bytes.resize(want);
        bool ended = false;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Failure{SaveError::UnableToRead, errno};
            if (n == 0) {
                ended = true;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        const Head head = FindHead(bytes);
        if (head.complete) {
            bytes.resize(head.length);
            return bytes;
        }
        if (ended) return bytes;
    }
}

}  // namespace veltrin
