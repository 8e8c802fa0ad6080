// The programs that read TIFF files back for the TIFF tests: exiftool, ImageMagick,
// libtiff's tiffinfo and exiv2, each as one function giving what it says of a file.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/exiftool.h"
#include "support/process.h"
#include "support/format_samples.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace veltrin::testing {

// The pixels of every page as ImageMagick's TIFF reader decodes them, RGBA bytes.
inline std::string TiffPixels(const std::filesystem::path& file) {
    const ProcessResult r = Spawn({"convert", "tiff:" + file.string(), "rgba:-"});
    return r.status == 0 ? r.out : "convert failed: " + r.err;
}

// What exiftool reads of a file in one run: its dates (-time:all), its type, what
// -validate warns of, and the offsets and sizes of its strips and tiles, as numbers.
inline std::vector<Tag> TiffTags(const std::filesystem::path& file) {
    return ReadTags(file, {"-n", "-time:all", "-FileType", "-validate", "-warning", "-StripOffsets", "-StripByteCounts",
                           "-TileOffsets", "-TileByteCounts"});
}

inline std::set<std::string> ValidationWarnings(const std::vector<Tag>& tags) {
    std::set<std::string> warnings;
    for (const Tag& t : tags) {
        if (t.name == "Warning") warnings.insert(t.value);
    }
    return warnings;
}

// The bytes every strip and tile offset of every directory points at, by directory,
// tag and index ("SubIFD StripOffsets 0").
inline std::map<std::string, std::string> PictureData(const std::filesystem::path& file, const std::vector<Tag>& tags) {
    const std::string bytes = ReadText(file);
    std::map<std::string, std::string> pieces;
    for (const auto& [offsets, counts] : {std::pair{"StripOffsets", "StripByteCounts"}, std::pair{"TileOffsets", "TileByteCounts"}}) {
        for (const Tag& t : tags) {
            if (t.name != offsets) continue;
            std::istringstream at(t.value), size(ValueOf(tags, t.group, counts).value_or(""));
            std::uint64_t offset = 0, length = 0;
            for (int i = 0; at >> offset && size >> length; ++i) {
                pieces[t.group + " " + offsets + " " + std::to_string(i)] =
                    offset + length <= bytes.size() ? bytes.substr(offset, length) : "past the end";
            }
        }
    }
    return pieces;
}

// libtiff's word on every directory: its exit status and what it complains of.
inline std::string TiffInfoComplaints(const std::filesystem::path& file) {
    const ProcessResult r = Spawn({"tiffinfo", file.string()});
    return std::to_string(r.status) + " " + r.err;
}

// One Exif value as exiv2 prints it.
inline std::string Exiv2Value(const std::filesystem::path& file, const std::string& key) {
    std::string v = Spawn({"exiv2", "-q", "-K", key, "-Pv", file.string()}).out;
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
}

}  // namespace veltrin::testing
