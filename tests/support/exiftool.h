// exiftool, found on PATH, as the oracle that reads back what the engine wrote.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.h"

namespace veltrin::testing {

// exiftool's standard output for the arguments; throws when it cannot be run
// (libimage-exiftool-perl must be installed) or fails.
inline std::string ExifTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"exiftool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r;
    try {
        r = Spawn(argv);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("exiftool is not on PATH (Debian: apt-get install libimage-exiftool-perl)");
    }
    if (r.status > 1) throw std::runtime_error("exiftool failed: " + r.err);
    return r.out;
}

struct Tag {
    std::string group, name, value;
    std::string Line() const { return "[" + group + "] " + name + " = " + value; }
};

// `exiftool -a -G1 -s` of one file, as tags.
inline std::vector<Tag> ReadTags(const std::filesystem::path& file, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"-a", "-G1", "-s"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(file.string());
    std::vector<Tag> tags;
    std::istringstream in(ExifTool(args));
    for (std::string line; std::getline(in, line);) {
        const auto close = line.find(']');
        const auto colon = line.find(": ", close);
        if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
        Tag t{line.substr(1, close - 1), line.substr(close + 1, colon - close - 1), line.substr(colon + 2)};
        t.name.erase(std::remove(t.name.begin(), t.name.end(), ' '), t.name.end());
        while (!t.value.empty() && t.value.back() == ' ') t.value.pop_back();
        tags.push_back(t);
    }
    return tags;
}

inline std::optional<std::string> ValueOf(const std::vector<Tag>& tags, const std::string& group,
                                          const std::string& name) {
    for (const Tag& t : tags) {
        if (t.group == group && t.name == name) return t.value;
    }
    return std::nullopt;
}

// One tag's value as `exiftool -s3 -TAG` prints it, without the line end.
inline std::string ExifToolTag(const std::filesystem::path& file, const std::string& tag) {
    std::string v = ExifTool({"-s3", "-" + tag, file.string()});
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

struct ExifToolReading {
    std::map<std::string, std::string> tags;  // "group:name", a repeated one "group:name#2"
    std::set<std::string> warnings;           // of -validate, and those met while reading
};

// Every tag exiftool reads of the file, or of the group `which` names ("-time:all"),
// with its warnings.
inline ExifToolReading ReadWithExifTool(const std::filesystem::path& file, const std::string& which = "-all") {
    ExifToolReading reading;
    for (const Tag& t : ReadTags(file, {which, "-validate", "-warning"})) {
        if (t.group == "System" || t.name == "ExifToolVersion" || t.name == "Validate") continue;
        if (t.name == "Warning") {
            reading.warnings.insert(t.value);
            continue;
        }
        std::string key = t.group + ":" + t.name;
        for (int n = 2; reading.tags.contains(key); ++n) key = t.group + ":" + t.name + "#" + std::to_string(n);
        reading.tags[key] = t.value;
    }
    return reading;
}

}  // namespace veltrin::testing
