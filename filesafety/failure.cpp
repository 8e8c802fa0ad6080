#include "filesafety/failure.h"

#include <system_error>

#include "core/messages.h"

namespace veltrin {

std::string Failure::SystemReason() const {
    return systemError == 0 ? std::string() : std::system_category().message(systemError);
}

std::string Failure::Text() const {
    std::string text = MessageText(messageId);
    if (systemError != 0) text += " (" + SystemReason() + ")";
    return text;
}

}  // namespace veltrin
