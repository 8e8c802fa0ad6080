#include "core/messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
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

// Replaces the first printf conversion of the given kind; the table's texts hold one at most.
std::string Substitute(const std::string& format, std::string_view conversion, const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format.compare(i, conversion.size(), conversion) == 0) {
                out += value;
                out += format.substr(i + conversion.size());
                return out;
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

std::string FormatMessage(int id, int value) { return Substitute(MessageText(id), "%d", std::to_string(value)); }

std::string FormatMessage(int id, const std::string& value) { return Substitute(MessageText(id), "%s", value); }

std::string ErrorReport::Take() {
    std::string out;
    out.swap(text_);
    return out;
}

ErrorReport& TheErrorReport() {
    static ErrorReport report;
    return report;
}

void ReportMessage(int id) { TheErrorReport().Append(MessageText(id)); }

}  // namespace veltrin
