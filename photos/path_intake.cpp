#include "photos/path_intake.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>

namespace veltrin {

namespace {

namespace fs = std::filesystem;

bool EndsWithNoCase(const std::string& s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

bool IsSymlink(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///a/b%20c.jpg" -> "/a/b c.jpg"; nothing for other schemes, hosts or bad escapes.
std::optional<fs::path> FileUrlToPath(const std::string& url) {
    std::string rest;
    if (url.rfind("file:///", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("file://localhost/", 0) == 0) {
        rest = url.substr(16);
    } else {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out += rest[i];
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return fs::path(out);
}

// The URL of a freedesktop link file ([Desktop Entry], Type=Link, URL=...).
std::optional<std::string> DesktopLinkUrl(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line, url;
    bool inEntry = false, isLink = false;
    std::size_t read = 0;
    while (std::getline(in, line)) {
        read += line.size();
        if (read > (1u << 20)) return std::nullopt;  // a link file is a few lines, not megabytes
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        if (line == "Type=Link") isLink = true;
        if (line.rfind("URL=", 0) == 0) url = line.substr(4);
    }
    if (!isLink || url.empty()) return std::nullopt;
    return url;
}

bool IsDesktopFile(const fs::path& p) { return EndsWithNoCase(p.filename().string(), ".desktop"); }

}  // namespace

bool IsJpegPath(const fs::path& path) {
    const std::string& s = path.native();
    return EndsWithNoCase(s, ".jpg") || EndsWithNoCase(s, ".jpeg");
}

bool ResolveShortcut(const fs::path& item, fs::path& target) {
    std::error_code ec;
    fs::path resolved;
    if (IsSymlink(item)) {
        // The system's own resolution: the final target, with loops refused.
        resolved = fs::canonical(item, ec);
        if (ec) return false;
        if (IsDesktopFile(resolved)) return false;
    } else if (IsDesktopFile(item)) {
        const auto url = DesktopLinkUrl(item);
        if (!url) return false;
        const auto path = FileUrlToPath(*url);
        if (!path || !path->is_absolute()) return false;
        if (IsDesktopFile(*path)) return false;  // a link to a link file
        resolved = *path;
    } else {
        return false;
    }
    if (fs::is_directory(resolved, ec) || !IsJpegPath(resolved)) return false;
    target = resolved;
    return true;
}

void CollectDroppedFiles(const std::vector<fs::path>& items, std::vector<fs::path>& droppedPaths) {
    for (const auto& item : items) {
        fs::path target;
        if (IsJpegPath(item)) {
            droppedPaths.push_back(item);
        } else if (ResolveShortcut(item, target)) {
            droppedPaths.push_back(target);
        }
    }
}

}  // namespace veltrin
