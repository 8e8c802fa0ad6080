// The walk over the segments in front of a JPEG file's picture data, with checked
// reads. The reader of a whole file and the reader of a file's head share it, so
// that both see the same segments and stop at the same damage.
//
//   FF D8                                   start of image (bytes 0 and 1)
//   [stray bytes] FF [up to 5 more FF] code  L  payload
//                                           one segment: L is 2 bytes, big-endian,
//                                           and counts itself and the L - 2 payload bytes
//   ...
//   FF DA ...                               start of scan: entropy-coded picture data
//                                           follows, not segments
//
// Stray bytes stand where a segment's length is wrong, or where a writer left them
// between segments; the walk skips them up to the next marker, as other readers do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace veltrin {

class SegmentWalk {
public:
    enum class Step {
        Marker,       // a marker was found, or its segment stepped over
        StartOfScan,  // the marker found is FF DA
        Broken,       // a seventh FF in a row, a length below 2, or more stray bytes than
                      // a wrong length can explain: no JPEG goes on like that
        CutShort,     // the bytes end first; more of the file may go on
    };

    SegmentWalk(std::span<const std::uint8_t> bytes, std::uint64_t from) : bytes_(bytes), pos_(from) {}

    // Finds the next marker from the walk's position: skips stray bytes, reads the fill
    // bytes and the code.
    Step FindMarker();
    // Position of the code byte of the marker found, and the code.
    std::size_t CodeAt() const { return codeAt_; }
    std::uint8_t Code() const;
    // Steps over the found marker's segment by its length field; CutShort when the
    // length or the segment's end lies beyond the bytes.
    Step SkipSegment();
    // Where the next marker is expected: behind the segment stepped over.
    std::uint64_t Position() const { return pos_; }

    // The marker found is APP1 with the identifier "Exif" 00 00 at code + 3; false
    // when those bytes lie beyond the end.
    bool AtExifSegment() const;

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t pos_;
    std::size_t codeAt_ = 0;
};

}  // namespace veltrin
