// The JPEG preview a TIFF file carries beside its main picture: a DNG's rendered
// preview, a scanner's or a camera's thumbnail. Decoding that is far cheaper than the
// main picture, which for a DNG Qt cannot read at all.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace veltrin {

struct TiffPreview {
    QByteArray jpeg;                // the preview's JPEG stream; empty when it has none
    std::uint16_t orientation = 1;  // IFD0's Orientation tag, which the preview follows too
};

// Reads the TIFF file open on `fd` by position, never as a whole: of the JPEG streams
// it holds as a reduced picture (an IFD or SubIFD with NewSubFileType 1, compressed as
// JPEG in one strip) or as a thumbnail (JPEGInterchangeFormat of any IFD), the largest
// that is still small. A damaged file gives what could be read of it. The descriptor's
// position is left alone.
TiffPreview ReadTiffPreview(int fd);

}  // namespace veltrin
