#include "photos/path_intake.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <optional>

#include "core/ascii.h"
#include "formats/format_registry.h"

namespace veltrin {

namespace {

namespace fs = std::filesystem;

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

// A file URL's host names this machine when it is empty, "localhost" or the machine's
// own name; host names do not care for letter case.
bool IsThisMachine(std::string_view host) {
    if (host.empty() || EqualNoCase(host, "localhost")) return true;
    char name[HOST_NAME_MAX + 1] = {};
    return ::gethostname(name, sizeof name - 1) == 0 && EqualNoCase(host, name);
}

// "file:///a/b%20c.jpg", "file://localhost/a/b%20c.jpg" or "file:/a/b%20c.jpg" ->
// "/a/b c.jpg", with each escape turned into the byte it stands for.
std::optional<fs::path> LocalPathOfFileUrl(std::string_view url) {
    constexpr std::string_view kScheme = "file:";
    if (url.size() < kScheme.size() || !EqualNoCase(url.substr(0, kScheme.size()), kScheme)) return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos || !IsThisMachine(rest.substr(0, slash))) return std::nullopt;
        rest.remove_prefix(slash);
    }
    // A relative name has no meaning in a drop; '?' and '#' would start a query or a
    // fragment, which a file manager escapes when they are part of the name.
    if (!rest.starts_with('/') || rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string out;
    out.reserve(rest.size());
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
    return fs::path(std::move(out));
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

bool IsPhotoItem(const fs::path& item) {
    // By its name as a user names a photo, else by its content; a shortcut's content is
    // its target's, which the shortcut's resolution takes instead.
    return NamedLikeAPhoto(item) || (!IsSymlink(item) && !IsDesktopFile(item) && HoldsAPhoto(item));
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
        const auto path = LocalPathOfFileUrl(*url);
        if (!path || !path->is_absolute()) return false;
        if (IsDesktopFile(*path)) return false;  // a link to a link file
        resolved = *path;
    } else {
        return false;
    }
    if (fs::is_directory(resolved, ec) || !(NamedLikeAPhoto(resolved) || HoldsAPhoto(resolved))) return false;
    target = resolved;
    return true;
}

std::vector<fs::path> PathsFromUriList(std::string_view uriList) {
    // Some senders end the list with a NUL, as a C string ends.
    while (!uriList.empty() && uriList.back() == '\0') uriList.remove_suffix(1);
    std::vector<fs::path> paths;
    while (!uriList.empty()) {
        const std::size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        uriList.remove_prefix(end == std::string_view::npos ? uriList.size() : end + 1);
        // The CR of a CRLF line end, and blanks that no URL holds unescaped.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (auto path = LocalPathOfFileUrl(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

void CollectDroppedFiles(const std::vector<fs::path>& items, std::vector<fs::path>& droppedPaths) {
    for (const auto& item : items) {
        fs::path target;
        if (IsPhotoItem(item)) {
            droppedPaths.push_back(item);
        } else if (ResolveShortcut(item, target)) {
            droppedPaths.push_back(target);
        }
    }
}

}  // namespace veltrin
