// Reading the day of N camera-size photos already in the page cache, as opening a
// folder does, side by side in one run with two peers:
//
//   photo_date_bench [--photos N=1000] [--rounds R=7] CAMERA.jpg...
//
// - ReadPhotoDate over every photo (the segments in front of the picture data);
// - ReadPhotoDates, every date field of every photo, as the window reads them to mark
//   a photo whose fields disagree;
// - the floor of any reader that reads the whole file: open, read it all, close;
// - `exiftool -fast2` printing the same dates for the folder, one process for all.
//
// The N photos are copies of the given camera files in turn, read once so that the
// page cache holds them. Which reader goes first rotates from round to round; the
// figures are medians over the rounds, with the ratio of the medians.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "photos/photo_date.h"

namespace {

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

// Milliseconds for `read` over every photo; -1 when it gave nothing for one.
template <typename Reader>
double TimeReader(const std::vector<fs::path>& photos, Reader read) {
    const auto start = Clock::now();
    int given = 0;
    for (const auto& photo : photos) given += read(photo).has_value();
    const double ms = MillisecondsSince(start);
    return given == static_cast<int>(photos.size()) ? ms : -1;
}

// The day of every photo, and every date field of every photo.
double TimeReadPhotoDate(const std::vector<fs::path>& photos) { return TimeReader(photos, veltrin::ReadPhotoDate); }
double TimeReadPhotoDates(const std::vector<fs::path>& photos) { return TimeReader(photos, veltrin::ReadPhotoDates); }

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
    const ProgramRun run = RunQuietly(std::move(args));
    if (!run.succeeded) {
        std::fprintf(stderr, "exiftool failed (status %d); Debian: apt-get install libimage-exiftool-perl\n", run.status);
        return -1;
    }
    return run.ms;
}

}  // namespace

int main(int argc, char** argv) {
    CameraArguments arguments{.photos = 1000, .rounds = 7};
    if (!ReadCameraArguments(argc, argv, kPhotos | kRounds,
                             "usage: photo_date_bench [--photos N] [--rounds R] CAMERA.jpg...", arguments)) {
        return 2;
    }
    const int n = arguments.photos;
    const int rounds = arguments.rounds;

    ScratchFolder work;
    const fs::path folder = work.path() / "photos";
    const std::vector<fs::path> photos = CopyCameraFiles(arguments.cameras, folder, n);
    std::uintmax_t bytes = 0;
    for (const auto& photo : photos) bytes += fs::file_size(photo);
    // Into the page cache, and the buffer grown to the largest file before the timing.
    std::vector<char> buffer(1 << 20);
    TimeWholeFiles(photos, buffer);
    std::printf("photos: %d, %.1f MB in all, %zu camera file(s), rounds: %d\n", n, static_cast<double>(bytes) / 1e6,
                arguments.cameras.size(), rounds);

    const long long before = BytesRead();
    if (TimeReadPhotoDate(photos) < 0) {
        std::fprintf(stderr, "a photo had no day\n");
        return 1;
    }
    const double readPerPhoto = static_cast<double>(BytesRead() - before) / n;
    const std::vector<std::string> exiftoolArgs = {"-fast2", "-q", "-f", "-p",
                                                   "$EXIF:DateTimeOriginal|$EXIF:ModifyDate|$FileModifyDate",
                                                   folder.string()};

    std::vector<double> heads, alls, wholes, exiftools, startups;
    for (int round = 0; round < rounds; ++round) {
        double times[4] = {};
        for (int turn = 0; turn < 4; ++turn) {
            const int reader = (round + turn) % 4;
            times[reader] = reader == 0   ? TimeReadPhotoDate(photos)
                            : reader == 1 ? TimeWholeFiles(photos, buffer)
                            : reader == 2 ? TimeExiftool(exiftoolArgs)
                                          : TimeReadPhotoDates(photos);
            if (times[reader] < 0) return 1;
        }
        const double startup = TimeExiftool({"-ver"});
        if (startup < 0) return 1;
        heads.push_back(times[0]);
        wholes.push_back(times[1]);
        exiftools.push_back(times[2]);
        alls.push_back(times[3]);
        startups.push_back(startup);
        std::printf("round %d: ReadPhotoDate %7.1f ms, ReadPhotoDates %7.1f ms, whole files %7.1f ms, "
                    "exiftool -fast2 %7.1f ms\n",
                    round + 1, times[0], times[3], times[1], times[2]);
    }

    const double head = Median(heads), all = Median(alls), whole = Median(wholes), exiftool = Median(exiftools);
    const double per1000 = 1000.0 / n / 1000.0;  // ms for n photos -> s per 1000
    std::printf("\n%-34s %10s %14s %12s\n", "median over the rounds", "ms", "s per 1000", "vs ReadPhotoDate");
    std::printf("%-34s %10.1f %14.3f %12.2f\n", "ReadPhotoDate", head, head * per1000, 1.0);
    std::printf("%-34s %10.1f %14.3f %12.2f\n", "ReadPhotoDates (every field)", all, all * per1000, all / head);
    std::printf("%-34s %10.1f %14.3f %12.2f\n", "whole files read (floor)", whole, whole * per1000, whole / head);
    std::printf("%-34s %10.1f %14.3f %12.2f\n", "exiftool -fast2 (one process)", exiftool, exiftool * per1000,
                exiftool / head);
    std::printf("exiftool's own start (exiftool -ver): %.1f ms\n", Median(startups));
    std::printf("bytes read per photo by ReadPhotoDate: %.0f\n", readPerPhoto);
    return 0;
}
