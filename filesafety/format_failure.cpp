#include "filesafety/format_failure.h"

#include "core/messages.h"

namespace veltrin {

Failure FailureOf(const FormatFailure& failure) {
    switch (failure.error) {
    case FormatError::NotAPhoto: return Failure{kMsgNotJpeg, failure.systemError};
    case FormatError::DamagedMetadata: return Failure{kMsgInvalidExif, failure.systemError};
    case FormatError::TooLarge: return Failure{kMsgUnableToRead, failure.systemError};
    case FormatError::NoFieldSelected: return Failure{kMsgNothingToDo, failure.systemError};
    }
    return Failure{kMsgUnableToRead, failure.systemError};
}

std::vector<int> NoteMessages(const std::vector<FormatNote>& notes) {
    std::vector<int> messages;
    for (const FormatNote note : notes) {
        switch (note) {
        case FormatNote::XmpUnreadable: messages.push_back(kMsgXmpUnreadable); break;
        case FormatNote::XmpNoRoom: messages.push_back(kMsgXmpNoRoom); break;
        case FormatNote::IptcUnreadable: messages.push_back(kMsgIptcUnreadable); break;
        }
    }
    return messages;
}

}  // namespace veltrin
