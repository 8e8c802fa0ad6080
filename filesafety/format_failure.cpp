/*
 * Translates the format layer's errors and notes, case by case, into the codes that have
 * user-facing texts, carrying the errno along unchanged.
 */
#include "filesafety/format_failure.h"

namespace veltrin {

Failure FailureOf(const FormatFailure& failure) {
    switch (failure.error) {
    case FormatError::NotAPhoto: return Failure{SaveError::NotAPhoto, failure.systemError};
    case FormatError::DamagedMetadata: return Failure{SaveError::InvalidExif, failure.systemError};
    // Has no code of its own here, so it is told as a file that could not be read.
    case FormatError::TooLarge: return Failure{SaveError::UnableToRead, failure.systemError};
    case FormatError::Unsupported: return Failure{SaveError::Unsupported, failure.systemError};
    case FormatError::NoFieldSelected: return Failure{SaveError::NothingToDo, failure.systemError};
    case FormatError::OffsetsOverflow: return Failure{SaveError::OffsetsOverflow, failure.systemError};
    }
    // A value outside the cases above still becomes a failure, never a success.
    return Failure{SaveError::UnableToRead, failure.systemError};
}

std::vector<StampNote> NotesOf(const std::vector<FormatNote>& notes) {
    std::vector<StampNote> codes;
    for (const FormatNote note : notes) {
        // A note without a case adds nothing, so the result can be shorter than the input; a new
        // FormatNote needs its case here to be shown.
        switch (note) {
        case FormatNote::XmpUnreadable: codes.push_back(StampNote::XmpUnreadable); break;
        case FormatNote::XmpNoRoom: codes.push_back(StampNote::XmpNoRoom); break;
        case FormatNote::IptcUnreadable: codes.push_back(StampNote::IptcUnreadable); break;
        }
    }
    return codes;
}

}  // namespace veltrin
