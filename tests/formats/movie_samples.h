// The movie samples of tests/data/formats and the programs that read movies back: the
// oracles of the movie tests. A program that is missing skips the test that needs it,
// unless VELTRIN_ORACLES_REQUIRED is set (then it fails).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/format_samples.h"
#include "support/process.h"
#include "support/tools.h"

namespace veltrin::testing {

// Every movie sample: each is one Veltrin dates.
inline std::vector<std::filesystem::path> MovieSamples() {
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(FormatSamplesDir())) {
        const std::string name = entry.path().filename().string();
        for (const char* kind : {"mp4-", "mov-", "m4v-", "3gp-"}) {
            if (name.starts_with(kind)) samples.push_back(entry.path());
        }
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

// The checksum of every stream's packets, as ffmpeg copies them out: the pictures and
// the sound, whatever their boxes and offsets.
inline std::string StreamsChecksum(const std::filesystem::path& movie) {
    const ProcessResult r = Spawn({"ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0", "-c", "copy", "-f",
                                   "md5", "-"});
    return r.status == 0 ? r.out : "ffmpeg failed: " + r.err;
}

// The movie's creation time as ffprobe gives it ("2021-07-14T07:30:05.000000Z").
inline std::string ProbedCreationTime(const std::filesystem::path& movie) {
    const ProcessResult r = Spawn({"ffprobe", "-v", "error", "-show_entries", "format_tags=creation_time", "-of",
                                   "default=nw=1:nk=1", movie.string()});
    std::string out = r.status == 0 ? r.out : "ffprobe failed: " + r.err;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace veltrin::testing
