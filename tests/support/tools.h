// The programs a test takes as its oracles (exiftool, ffprobe, heif-info...) or as
// the makers of its files (ffmpeg, heif-enc...). One that is not installed skips the
// test, unless VELTRIN_ORACLES_REQUIRED is set, as in CI: there it fails it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace veltrin::testing {

inline bool OraclesRequired() {
    const char* required = std::getenv("VELTRIN_ORACLES_REQUIRED");
    return required && *required;
}

// Whether the program can be run: a path as it is, a name through PATH.
inline bool Installed(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

inline std::optional<std::string> MissingTool(std::initializer_list<std::string> programs) {
    for (const std::string& program : programs) {
        if (!Installed(program)) return program;
    }
    return std::nullopt;
}

}  // namespace veltrin::testing

// In a test's body: skips it, or fails it where the oracles are required, when one of
// the programs named is not installed.
#define VELTRIN_NEED_TOOLS(...)                                                               \
    if (const auto missing = ::veltrin::testing::MissingTool({__VA_ARGS__})) {                 \
        if (::veltrin::testing::OraclesRequired()) FAIL() << *missing << " is not installed";  \
        GTEST_SKIP() << *missing << " is not installed";                                       \
    }
