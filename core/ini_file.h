// A line-preserving INI document: every line the program does not own is kept
// byte for byte; sections and keys match without regard to ASCII letter case.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace veltrin {

class IniFile {
public:
    // A missing or unreadable file gives an empty document.
    static IniFile Load(const std::filesystem::path& path);
    static IniFile Parse(const std::string& text);

    // The value of the key, cut to 254 bytes; nothing when the key is absent.
    std::optional<std::string> Get(const std::string& section, const std::string& key) const;

    // Replaces the key's line in place, or adds it at the end of its section,
    // or adds the section at the end of the document.
    void Set(const std::string& section, const std::string& key, const std::string& value);

    std::string Text() const;

    // Writes through a temporary file in the same folder and a rename, so a
    // failed write leaves the old file as it was. Creates the folder. A file the user
    // cannot write is left alone, although its folder would let a rename replace it.
    // The system's error of the step that failed; none when the file was written.
    std::error_code Save(const std::filesystem::path& path) const;

private:
    std::vector<std::string> lines_;  // without their line ends
    std::string eol_ = "\n";
    bool finalEol_ = true;
};

// The number at the start of a text, as C's strtol reads it, saturated to int; 0
// without digits.
int ParseIniNumber(const std::string& text);

}  // namespace veltrin
