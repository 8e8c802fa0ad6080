#include "core/messages.h"

#include "core/text.h"
#include "core/translation.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace veltrin {

namespace {

struct Entry {
    int id;
    std::string_view text;
};

constexpr Entry kStrings[] = {
#include "res/strings.inc"
};

// Two texts under one number would leave the second unseen for ever: branches that each
// took the next free number meet here, so the build refuses them.
constexpr bool EachNumberOnce() {
    for (std::size_t i = 0; i < std::size(kStrings); ++i) {
        for (std::size_t j = i + 1; j < std::size(kStrings); ++j) {
            if (kStrings[i].id == kStrings[j].id) return false;
        }
    }
    return true;
}
static_assert(EachNumberOnce(), "res/strings.inc gives two texts the same number");

}  // namespace

std::string MessageText(int id) {
    const auto it = std::find_if(std::begin(kStrings), std::end(kStrings), [id](const Entry& e) { return e.id == id; });
    return it == std::end(kStrings) ? std::string() : std::string(it->text);
}

std::string MessagePrompt(int id) {
    const std::string text = MessageText(id);
    return text.substr(0, text.find('\n'));
}

std::string FormatMessage(int id, int value) { return FillIn(MessageText(id), "%d", {std::to_string(value)}); }

std::string FormatMessage(int id, int first, int second) {
    return FillIn(MessageText(id), "%d", {std::to_string(first), std::to_string(second)});
}

std::string FormatMessage(int id, const std::string& value) { return FillIn(MessageText(id), "%s", {value}); }

}  // namespace veltrin
