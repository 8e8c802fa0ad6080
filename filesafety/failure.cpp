#include "filesafety/failure.h"

#include <system_error>

#include "core/messages.h"

namespace veltrin {

std::string Failure::SystemReason() const {
    return systemError == 0 ? std::string() : std::system_category().message(systemError);
}

std::string Failure::Text() const { return FailureText(MessageText(messageId), systemError); }

std::string FailureText(std::string_view message, int systemError) {
    std::string text(message);
    if (systemError != 0) text += " (" + Failure{0, systemError}.SystemReason() + ")";
    return text;
}

}  // namespace veltrin
