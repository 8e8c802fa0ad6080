#include "core/messages.h"

#include "core/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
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

// Puts the values, in order, in place of the format's printf conversions of one kind;
// "%%" is a percent sign. A value is never read as a format itself.
std::string Substitute(std::string_view format, std::string_view conversion,
                       std::initializer_list<std::string> values) {
    std::string out;
    const std::string* next = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (next != values.end() && format.compare(i, conversion.size(), conversion) == 0) {
                out += *next++;
                i += conversion.size() - 1;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

std::string MessageText(int id) {
    const auto it = std::find_if(std::begin(kStrings), std::end(kStrings), [id](const Entry& e) { return e.id == id; });
    return it == std::end(kStrings) ? std::string() : std::string(it->text);
}

std::string MessagePrompt(int id) {
    const std::string text = MessageText(id);
    return text.substr(0, text.find('\n'));
}

std::string FormatMessage(int id, int value) { return Substitute(MessageText(id), "%d", {std::to_string(value)}); }

std::string FormatMessage(int id, int first, int second) {
    return Substitute(MessageText(id), "%d", {std::to_string(first), std::to_string(second)});
}

std::string FormatMessage(int id, const std::string& value) { return Substitute(MessageText(id), "%s", {value}); }

}  // namespace veltrin
