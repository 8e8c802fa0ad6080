/*
 * Holds an INI file as its plain lines and finds sections and keys by scanning them at each call,
 * so comments, blank lines and order survive a change. Reading splits the text and remembers its
 * line ending and whether the last line had one; writing joins the lines again with both. Changes
 * stay in memory until saved, when the whole text goes to a temporary file that then takes the old
 * one's place.
 */
#include "core/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace veltrin {

namespace {

// In bytes, and applied only when a value is read: Set stores a longer one whole.
constexpr std::size_t kMaxValue = 254;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A carriage return goes from the end as well, since Parse leaves one on a last line that has no
// newline.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// "[name]" -> name; nothing for other lines.
std::optional<std::string> SectionName(const std::string& line) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    // Text after the bracket is ignored and blanks inside it go: "[ view ] x" names the section
    // "view".
    return Trim(std::string_view(t).substr(1, close - 1));
}

// "key=value" -> key; nothing for comments and lines without '='.
std::optional<std::string> KeyName(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return std::nullopt;
    // The first '=' divides the line, so a value may hold more of them: "a = b=c" has the key "a"
    // and the value "b=c".
    const auto eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return Trim(std::string_view(t).substr(0, eq));
}

}  // namespace

IniFile IniFile::Parse(const std::string& text) {
    IniFile ini;
    if (text.empty()) return ini;
    // One such ending anywhere makes Text() write it after every line, even where the file mixed
    // the two.
    if (text.find("\r\n") != std::string::npos) ini.eol_ = "\r\n";
    std::size_t start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        if (nl == std::string::npos) {
            ini.lines_.push_back(text.substr(start));
            ini.finalEol_ = false;
            break;
        }
        std::size_t end = nl;
        if (end > start && text[end - 1] == '\r') --end;
        ini.lines_.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
    return ini;
}

IniFile IniFile::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty one, which Set can then fill.
    if (!in) return {};
    std::ostringstream buf;
    buf << in.rdbuf();
    return Parse(buf.str());
}

// Sections that share a name are read as one, and the first matching key wins.
std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
    bool inSection = false;
    for (const auto& line : lines_) {
        if (auto s = SectionName(line)) {
            inSection = SameName(*s, section);
            continue;
        }
        if (!inSection) continue;
        if (auto k = KeyName(line); k && SameName(*k, key)) {
            std::string value = Trim(std::string_view(line).substr(line.find('=') + 1));
            if (value.size() > kMaxValue) value.resize(kMaxValue);
            return value;
        }
    }
    return std::nullopt;
}

// Section, key and value must hold no line breaks, as each element of lines_ stands for one line.
void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    const std::string newLine = key + "=" + value;
    bool inSection = false;
    std::optional<std::size_t> sectionEnd;  // index after the section's last non-blank line
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto s = SectionName(lines_[i])) {
            // Only the first section of that name is searched. A key added there comes before any
            // in a later namesake, so Get finds the new value.
            if (inSection) break;
            inSection = SameName(*s, section);
            // The heading counts as the section's last line at first, so an empty section gets its
            // key right below it.
            if (inSection) sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (auto k = KeyName(lines_[i]); k && SameName(*k, key)) {
            lines_[i] = newLine;
            return;
        }
        // Blank lines don't move the end, so the gap before the next section stays below the new
        // key: with "[a]", "x=1", a blank and "[b]", the key goes in at index 2.
        if (!Trim(lines_[i]).empty()) sectionEnd = i + 1;
    }
    if (sectionEnd) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), newLine);
        return;
    }
    // A section added at the end also gives the file a closing line ending.
    if (!finalEol_ && !lines_.empty()) finalEol_ = true;
    lines_.push_back("[" + section + "]");
    lines_.push_back(newLine);
}

std::string IniFile::Text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i];
        if (i + 1 < lines_.size() || finalEol_) out += eol_;
    }
    return out;
}

// Leading digits count and the rest is ignored: "12abc" gives 12, and "abc" gives 0. Numbers
// beyond int stop at its nearest end.
int ParseIniNumber(const std::string& text) {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// The first error is kept and returned, and the existing file stays as it was until the rename
// succeeds.
std::error_code IniFile::Save(const std::filesystem::path& path) const {
    const auto failure = [](int error) { return std::error_code(error, std::generic_category()); };
    std::error_code ec;
    // An error here isn't looked at, because mkstemp then fails in the missing folder and reports
    // it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Renaming needs write permission on the folder only and would replace a read-only file, so
    // the file's own permission is asked first.
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) return failure(errno);
    // The temporary file lies in the same folder, because a rename cannot cross file systems.
    std::string tmpl = (path.parent_path() / (path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) return failure(errno);
    const std::string text = Text();
    std::size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing would repeat for ever: the device takes no more.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The content must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (error == 0 && fsync(fd) != 0) error = errno;
    // Keep the mode the user gave the file; a new file is private to its owner.
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(tmpl.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(tmpl.c_str());
    return error == 0 ? std::error_code() : failure(error);
}

}  // namespace veltrin
