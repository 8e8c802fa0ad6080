/*
 * Turns failure and note codes into English sentences and joins a sentence with the system's words
 * for an errno. Both lookups hand out string literals, so their pointers stay valid for the whole
 * run and the same text serves as the key for its translation. Text() passes the untranslated
 * sentence to FailureText, which gets the words in brackets from SystemReason; a caller with a
 * translated sentence calls FailureText directly.
 */
#include "filesafety/failure.h"

#include <system_error>

#include "core/text.h"

namespace veltrin {

// The first argument of each macro must stay the literal equal to kSaveErrorContext: the macro
// only marks the text for extraction and yields it unchanged, so a different context would leave
// the lookup without a translation.
const char* SaveErrorText(SaveError code) {
    switch (code) {
        case SaveError::UnableToRead:
            return QT_TRANSLATE_NOOP("SaveError", "Unable to read file.");
        case SaveError::UnableToWrite:
            return QT_TRANSLATE_NOOP("SaveError", "Unable to write file.");
        case SaveError::NotRegularFile:
            return QT_TRANSLATE_NOOP("SaveError",
                                     "Unable to read file: not a regular file (a pipe, a socket or a device).");
        case SaveError::ReadOnly:
            return QT_TRANSLATE_NOOP("SaveError", "Read-only: its permissions do not let you change it.");
        case SaveError::LinkedNoCopy:
            return QT_TRANSLATE_NOOP("SaveError", "Has other names (hard links); no copy of it could be kept.");
        case SaveError::InUse:
            return QT_TRANSLATE_NOOP("SaveError", "In use by another program.");
        case SaveError::Cancelled:
            return QT_TRANSLATE_NOOP("SaveError", "Stopped before this file.");
        case SaveError::NotAPhoto:
            return QT_TRANSLATE_NOOP("SaveError", "Not a photo or video Veltrin can date.");
        case SaveError::InvalidExif:
            return QT_TRANSLATE_NOOP("SaveError", "Invalid EXIF header.");
        case SaveError::BadPicture:
            // Returned with %1 still in it, and Text() does not fill it either: whoever shows this
            // code puts the file's name in.
            return QT_TRANSLATE_NOOP("SaveError", "Cannot read the picture of %1.");
        case SaveError::Unsupported:
            return QT_TRANSLATE_NOOP("SaveError", "A kind of this format Veltrin cannot date (a BigTIFF file).");
        case SaveError::NothingToDo:
            return QT_TRANSLATE_NOOP("SaveError",
                                     "Nothing to do - no fields specified for update! Right-click to set options.");
        case SaveError::OffsetsOverflow:
            return QT_TRANSLATE_NOOP(
                "SaveError", "No room for the new dates: the file's offsets cannot follow its metadata as it grows.");
    }
    // Reached only by a value outside the enumerators. With no default above, a compiler can warn
    // when a new code has no text.
    return "";
}

const char* StampNoteText(StampNote note) {
    switch (note) {
        case StampNote::PutBack:
            return QT_TRANSLATE_NOOP("StampNote", "A save of it had been cut short: it got its previous content back.");
        case StampNote::XmpUnreadable:
            return QT_TRANSLATE_NOOP("StampNote",
                                     "Its XMP block cannot be read: the XMP dates were left as they were.");
        case StampNote::IptcUnreadable:
            return QT_TRANSLATE_NOOP("StampNote",
                                     "Its IPTC block cannot be read: the IPTC dates were left as they were.");
        case StampNote::XmpNoRoom:
            return QT_TRANSLATE_NOOP("StampNote",
                                     "Its XMP block would grow too large: the XMP dates were left as they were.");
        case StampNote::IptcNoRoom:
            return QT_TRANSLATE_NOOP("StampNote",
                                     "Its IPTC block would grow too large: the IPTC dates were left as they were.");
    }
    return "";
}

// Zero is tested first because the system category has words for it too, such as "Success", which
// would otherwise end up in the brackets.
std::string Failure::SystemReason() const {
    return systemError == 0 ? std::string() : std::system_category().message(systemError);
}

std::string Failure::Text() const { return FailureText(SaveErrorText(code), systemError); }

std::string FailureText(std::string_view message, int systemError) {
    std::string text(message);
    // The code given to this temporary Failure plays no part, since SystemReason reads the errno
    // alone. With "Unable to write file." and ENOSPC the result is "Unable to write file. (No
    // space left on device)"; with 0 the message comes back as it was.
    if (systemError != 0) text += " (" + Failure{SaveError::UnableToRead, systemError}.SystemReason() + ")";
    return text;
}

}  // namespace veltrin
