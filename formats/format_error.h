// Why a format refused a file. The readers of the metadata that formats share
// (exif/) throw it too, so that a damaged block reads the same in every format.
#pragma once

namespace veltrin {

enum class FormatError {
    NotAPhoto,        // no format recognises the bytes, or they break off before any metadata
    DamagedMetadata,  // the block holding the dates does not parse, or refuses the change
    TooLarge,         // more bytes than the format can hold
    Unsupported,      // a variant of the format Veltrin does not write (BigTIFF)
    NoFieldSelected,  // the options select no date field to write
    OffsetsOverflow,  // metadata that must grow would move bytes past where the file's offsets reach
};

// Thrown by value, with the errno where a system call or the memory failed.
struct FormatFailure {
    FormatError error;
    int systemError = 0;
};

}  // namespace veltrin
