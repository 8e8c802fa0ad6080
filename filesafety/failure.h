// What the file-safety layer returns: a value, or the reason one file could not be
// read or written. Reasons travel in the result, never in errno or a report.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace veltrin {

struct Failure {
    int messageId = 0;    // the message the user is shown (core/messages.h)
    int systemError = 0;  // errno of the system call that failed; 0 when none did

    // The message, and the system's reason in brackets where there is one:
    // "Unable to write file. (Permission denied)".
    std::string Text() const;
    // The system's reason alone; empty without one.
    std::string SystemReason() const;
};

// How a failure is worded wherever it is shown, the command line's line and the
// window's report alike: the message (the window passes it translated) and the
// system's reason in brackets where there is one.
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
