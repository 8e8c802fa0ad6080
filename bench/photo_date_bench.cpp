// Reading the day of N camera-size photos already in the page cache, as opening a
// folder does, side by side in one run with two peers:
//
//   photo_date_bench [--photos N=1000] [--rounds R=7] CAMERA.jpg...
//
// - ReadPhotoDate over every photo (the segments in front of the picture data);
// - the floor of any reader that reads the whole file: open, read it all, close;
// - `exiftool -fast2` printing the same dates for the folder, one process for all.
//
// The N photos are copies of the given camera files in turn, read once so that the
// page cache holds them. Which reader goes first rotates from round to round; the
// figures are medians over the rounds, with the ratio of the medians.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_support.h"
#include "exif/photo_date.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace veltrin::bench;

// Bytes the process has read so far (/proc/self/io).
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

// Milliseconds for the day of every photo; -1 when one could not be read.
double TimeReadPhotoDate(const std::vector<fs::path>& photos) {
    const auto start = Clock::now();
    int placed = 0;
    for (const auto& photo : photos) placed += veltrin::ReadPhotoDate(photo).has_value();
    const double ms = MillisecondsSince(start);
    return placed == static_cast<int>(photos.size()) ? ms : -1;
}

// Milliseconds for reading every photo whole, into one buffer that is kept.
double TimeWholeFiles(const std::vector<fs::path>& photos, std::vector<char>& buffer) {
    const auto start = Clock::now();
    for (const auto& photo : photos) {
        const int fd = ::open(photo.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        std::size_t done = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data() + done, buffer.size() - done)) > 0;) {
            done += static_cast<std::size_t>(got);
            if (done == buffer.size()) buffer.resize(buffer.size() * 2);
        }
        ::close(fd);
    }
    return MillisecondsSince(start);
}

// Milliseconds of one exiftool process with these arguments, its output discarded.
double TimeExiftool(std::vector<std::string> args) {
    args.insert(args.begin(), "exiftool");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "exiftool", &actions, nullptr, argv.data(), environ);
    int status = 0;
    if (spawned == 0) ::waitpid(child, &status, 0);
    const double ms = MillisecondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "exiftool failed (status %d); Debian: apt-get install libimage-exiftool-perl\n", status);
        return -1;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int n = 1000, rounds = 7;
    std::vector<fs::path> cameras;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc) {
            n = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            cameras.emplace_back(argv[i]);
        }
    }
    if (cameras.empty()) {
        std::fprintf(stderr, "usage: photo_date_bench [--photos N] [--rounds R] CAMERA.jpg...\n");
        return 2;
    }

    ScratchFolder work;
    const fs::path folder = work.path() / "photos";
    fs::create_directory(folder);
    std::vector<fs::path> photos;
    std::uintmax_t bytes = 0;
    for (int i = 0; i < n; ++i) {
        photos.push_back(folder / ("photo" + std::to_string(i + 1) + ".jpg"));
        fs::copy_file(cameras[static_cast<std::size_t>(i) % cameras.size()], photos.back());
        bytes += fs::file_size(photos.back());
    }
    std::vector<char> buffer(1 << 20);
    TimeWholeFiles(photos, buffer);  // into the page cache
    std::printf("photos: %d, %.1f MB in all, %zu camera file(s), rounds: %d\n", n, static_cast<double>(bytes) / 1e6,
                cameras.size(), rounds);

    const long long before = BytesRead();
    if (TimeReadPhotoDate(photos) < 0) {
        std::fprintf(stderr, "a photo had no day\n");
        return 1;
    }
    const double readPerPhoto = static_cast<double>(BytesRead() - before) / n;
    const std::vector<std::string> exiftoolArgs = {"-fast2", "-q", "-f", "-p",
                                                   "$EXIF:DateTimeOriginal|$EXIF:ModifyDate|$FileModifyDate",
                                                   folder.string()};

    std::vector<double> heads, wholes, exiftools, startups;
    for (int round = 0; round < rounds; ++round) {
        double times[3] = {};
        for (int turn = 0; turn < 3; ++turn) {
            const int reader = (round + turn) % 3;
            times[reader] = reader == 0   ? TimeReadPhotoDate(photos)
                            : reader == 1 ? TimeWholeFiles(photos, buffer)
                                          : TimeExiftool(exiftoolArgs);
            if (times[reader] < 0) return 1;
        }
        const double startup = TimeExiftool({"-ver"});
        if (startup < 0) return 1;
        heads.push_back(times[0]);
        wholes.push_back(times[1]);
        exiftools.push_back(times[2]);
        startups.push_back(startup);
        std::printf("round %d: ReadPhotoDate %7.1f ms, whole files %7.1f ms, exiftool -fast2 %7.1f ms\n", round + 1,
                    times[0], times[1], times[2]);
    }

    const double head = Median(heads), whole = Median(wholes), exiftool = Median(exiftools);
    const double per1000 = 1000.0 / n / 1000.0;  // ms for n photos -> s per 1000
    std::printf("\n%-34s %10s %14s %12s\n", "median over the rounds", "ms", "s per 1000", "vs ReadPhotoDate");
    std::printf("%-34s %10.1f %14.3f %12.2f\n", "ReadPhotoDate", head, head * per1000, 1.0);
    std::printf("%-34s %10.1f %14.3f %12.2f\n", "whole files read (floor)", whole, whole * per1000, whole / head);
    std::printf("%-34s %10.1f %14.3f %12.2f\n", "exiftool -fast2 (one process)", exiftool, exiftool * per1000,
                exiftool / head);
    std::printf("exiftool's own start (exiftool -ver): %.1f ms\n", Median(startups));
    std::printf("bytes read per photo by ReadPhotoDate: %.0f\n", readPerPhoto);
    return 0;
}
