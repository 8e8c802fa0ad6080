// What the file-safety layer returns: a value, or the reason one file could not be
// read or written, as a code with the system's errno beside it. Reasons travel in the
// result, never in errno or a report; their words are chosen where they are shown.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace veltrin {

// Why a file was left as it was.
enum class SaveError {
    UnableToRead,    // reading it failed, or it changed while it was read
    UnableToWrite,   // writing its new content or a name for it failed
    NotRegularFile,  // a pipe, a socket, a device or a folder under a photo's name
    ReadOnly,        // its permissions do not let the user change it
    LinkedNoCopy,    // it has other names (hard links) and no copy of it could be kept
    InUse,           // another program held its lock all the while
    Cancelled,       // the batch was stopped while it waited for the lock
    // The engine's refusals of the bytes read, told in the same words.
    NotAPhoto,       // no format Veltrin dates recognises it
    InvalidExif,
    BadPicture,      // a photo whose picture cannot be read; its text names the file
    NothingToDo,     // no date field is selected for update
    Unsupported,     // a variant of its format that Veltrin cannot write (BigTIFF)
    OffsetsOverflow, // its metadata must grow, and the file's offsets cannot follow it
};

// Something to know about a photo that was saved all the same.
enum class StampNote {
    PutBack,         // a save of it had been cut short: it got its previous content back first
    XmpUnreadable,   // the XMP block cannot be read: its dates were left as they were
    IptcUnreadable,
    XmpNoRoom,       // the XMP block would grow too large: its dates were left as they were
    IptcNoRoom,
};

// The English texts of the codes, marked for translation under these contexts
// (core/text.h): the command line shows them through its Translator, the window
// through UiTranslate. The text of BadPicture takes the file's name for %1.
inline constexpr char kSaveErrorContext[] = "SaveError";
inline constexpr char kStampNoteContext[] = "StampNote";
const char* SaveErrorText(SaveError code);
const char* StampNoteText(StampNote note);

struct Failure {
    SaveError code = SaveError::UnableToRead;
    int systemError = 0;  // errno of the system call that failed; 0 when none did

    // The English text, and the system's reason in brackets where there is one:
    // "Unable to write file. (Permission denied)".
    std::string Text() const;
    // The system's reason alone; empty without one.
    std::string SystemReason() const;
};

// How a failure is worded wherever it is shown, the command line's line and the
// window's report alike: the text (translated by the caller) and the system's reason
// in brackets where there is one.
std::string FailureText(std::string_view message, int systemError);

template <class T>
class Result {
public:
    Result(T value) : state_(std::move(value)) {}  // NOLINT: a value is a success
    Result(Failure failure) : state_(failure) {}   // NOLINT: so is a failure a result

    bool Ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return Ok(); }
    T& operator*() { return std::get<T>(state_); }
    const T& operator*() const { return std::get<T>(state_); }
    T* operator->() { return &std::get<T>(state_); }
    const T* operator->() const { return &std::get<T>(state_); }
    const Failure& Error() const { return std::get<Failure>(state_); }

private:
    std::variant<T, Failure> state_;
};

}  // namespace veltrin
