// The sample files of every format Veltrin dates, one or more per container, each a
// real file it must read, date, save and show: tests/data/formats. Found when the
// test runs, so that a format's samples join every test over them as they are added.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrin::testing {

inline std::filesystem::path FormatSamplesDir() { return VELTRIN_FORMAT_SAMPLES_DIR; }

inline std::filesystem::path FormatSample(const std::string& name) { return FormatSamplesDir() / name; }

// Every file of the folder, by name.
inline std::vector<std::filesystem::path> FormatSamples() {
    std::vector<std::filesystem::path> samples;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(FormatSamplesDir(), ec))
        if (entry.is_regular_file()) samples.push_back(entry.path());
    std::sort(samples.begin(), samples.end());
    return samples;
}

// The kind a sample's name starts with: "heic" of "heic-exif.heic".
inline std::string SampleKind(const std::filesystem::path& sample) {
    const std::string name = sample.filename().string();
    return name.substr(0, name.find('-'));
}

// A name a test may carry: letters and digits, the rest as '_'.
inline std::string TestNameOf(const std::filesystem::path& sample) {
    std::string name = sample.filename().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

}  // namespace veltrin::testing
