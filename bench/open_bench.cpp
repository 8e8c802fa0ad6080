// Showing a folder of N camera-size photos on the calendar, against making their
// thumbnails alone through the same store, side by side in one run.
//
//   open_bench [--photos N=1000] [--rounds R=5] CAMERA.jpg...
//
// The folder holds N hard links to the camera files given, in turn, all read once into
// the page cache before the first round; showing them writes nothing, so every round
// reads the same files. The window's side is the program as it starts (the application
// object with its main frame shown on the offscreen platform) and the frame's
// ShowPhotos with the folder, timed until the controller's batch has ended: listing it,
// reading each photo's day and making its thumbnail on every core, placing it through
// the store on the window's thread, the hint bar showing progress at most every 50 ms,
// then the calendar moved to the earliest month. Its peak resident size is measured
// from the program's start (VmHWM reset before it). The floor is a fresh
// DayPhotoStore that only adds the same files, listed beforehand, to one day: the
// thumbnails alone. Between them, OpenPhotos with a fresh store and a status line
// that paints nothing shows what the window's part costs. The side that goes first
// rotates from round to round.
#include <QApplication>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/hint_bar.h"
#include "app/main_frame.h"
#include "app/veltrin_app.h"
#include "bench_support.h"
#include "control/photo_controller.h"
#include "photos/day_photo_store.h"
#include "photos/photo_opening.h"
#include "platform/ui_text.h"

namespace {

using namespace veltrin::bench;

// The window as it starts and the folder shown in it. Milliseconds from the request
// until every photo is on its day; negative when not every photo was shown.
// `longestGap` gets the longest the event loop went without coming round, `peakKb`
// the highest resident size from the program's start to the last photo shown.
double TimeShowFolder(const fs::path& iniPath, const fs::path& folder, std::size_t n, double& longestGap,
                      long& peakKb) {
    ResetPeakMemory();
    veltrin::CVeltrinApp app(iniPath);
    if (!app.InitInstance()) return -1;
    QApplication::processEvents();
    veltrin::CMainFrame& frame = *app.mainFrame();
    veltrin::PhotoController& controller = app.controller();

    const auto start = Clock::now();
    if (!frame.ShowPhotos({folder})) return -1;
    longestGap = RunEventLoopUntil([&] { return !controller.Busy(); });
    const double ms = MillisecondsSince(start);
    peakKb = ProcessStatusKb("VmHWM");

    const QString expected =
        veltrin::PhotoController::tr("%n photo(s) shown, %1 unreadable.", nullptr, static_cast<int>(n)).arg(0);
    if (frame.Hints().Text() != expected) {
        std::fprintf(stderr, "%s\n", frame.Hints().Text().toUtf8().constData());
        return -1;
    }
    return ms;
}

// The folder's photos read and placed through a fresh store, one after the other,
// without a window.
double TimePlacingAlone(const fs::path& folder, std::size_t n) {
    veltrin::DayPhotoStore store;
    const auto start = Clock::now();
    std::size_t shown = 0;
    for (const auto& path : veltrin::PhotosToOpen({folder})) {
        std::optional<veltrin::PhotoToShow> photo = veltrin::ReadPhotoToShow(path);
        if (!photo) continue;
        store.PlacePhoto(photo->day, path, std::move(photo->thumbnail));
        ++shown;
    }
    const double ms = MillisecondsSince(start);
    return shown == n ? ms : -1;
}

// The floor: the same photos' thumbnails made through a fresh store, onto one day.
double TimeThumbnailsAlone(const std::vector<fs::path>& paths) {
    veltrin::DayPhotoStore store;
    const auto start = Clock::now();
    for (const auto& path : paths) {
        if (!store.AddPhoto(2001, 4, 6, path)) return -1;
    }
    return MillisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    CameraArguments arguments{.photos = 1000, .rounds = 5};
    if (!ReadCameraArguments(argc, argv, kPhotos | kRounds,
                             "usage: open_bench [--photos N=1000] [--rounds R=5] CAMERA.jpg...", arguments)) {
        return 2;
    }
    const int n = arguments.photos;
    const int rounds = arguments.rounds;
    const std::vector<fs::path>& cameras = arguments.cameras;

    PrepareProgramStart();
    ScratchFolder work;
    // The undo journal of the program's side is made in the scratch folder, never in
    // the user's cache.
    qputenv("XDG_CACHE_HOME", (work.path() / "cache").c_str());
    QApplication qt(argc, argv);
    // The window's English, plural forms and all, as the program speaks it under C.
    veltrin::InstallTranslations(QLocale::c());

    const fs::path iniPath = work.path() / "window.ini";
    const fs::path folder = work.path() / "photos";
    // Showing writes nothing: links to the camera files hold 10,000 photos in the
    // room of three, all in the page cache, so every side reads the same bytes.
    const std::vector<fs::path> paths = CopyCameraFiles(cameras, folder, n, Copies::HardLinks);
    ReadIntoPageCache(paths);
    std::uintmax_t bytes = 0;
    for (const auto& camera : cameras) bytes += fs::file_size(camera);
    std::printf("photos: %d copies of %zu camera files (%ju bytes on average), rounds: %d, the side that goes first rotating\n",
                n, cameras.size(), static_cast<std::uintmax_t>(bytes / cameras.size()), rounds);

    enum Side { kShown, kPlaced, kFloor, kSides };
    const char* const names[kSides] = {"folder shown (ShowPhotos)", "placed without a window",
                                       "thumbnails alone (AddPhoto)"};
    std::vector<double> times[kSides];
    std::vector<double> ratios;
    double worstGap = 0;
    long worstPeakKb = 0;
    for (int round = 0; round < rounds; ++round) {
        double ms[kSides] = {};
        double gap = 0;
        long peakKb = 0;
        for (int turn = 0; turn < kSides; ++turn) {
            const auto side = static_cast<Side>((round + turn) % kSides);
            switch (side) {
            case kShown: ms[side] = TimeShowFolder(iniPath, folder, paths.size(), gap, peakKb); break;
            case kPlaced: ms[side] = TimePlacingAlone(folder, paths.size()); break;
            default: ms[side] = TimeThumbnailsAlone(paths); break;
            }
            if (ms[side] < 0) {
                std::fprintf(stderr, "%s failed\n", names[side]);
                return 1;
            }
        }
        for (int side = 0; side < kSides; ++side) times[side].push_back(ms[side]);
        ratios.push_back(ms[kShown] / ms[kFloor]);
        worstGap = std::max(worstGap, gap);
        worstPeakKb = std::max(worstPeakKb, peakKb);
        std::printf("round %d: shown %8.1f ms, placed %8.1f ms, thumbnails alone %8.1f ms, ratio %.3f, "
                    "longest event-loop gap %.1f ms, peak %.1f MB\n",
                    round + 1, ms[kShown], ms[kPlaced], ms[kFloor], ms[kShown] / ms[kFloor], gap, Megabytes(peakKb));
    }

    std::printf("%-40s %12s %12s %14s\n", "median over the rounds", "per run ms", "s per 1000", "ratio to floor");
    for (int side = 0; side < kSides; ++side) {
        const double median = Median(times[side]);
        // Milliseconds per photo are seconds per 1000 photos.
        std::printf("%-40s %12.1f %12.3f %14.3f\n", names[side], median, median / n, median / Median(times[kFloor]));
    }
    const double perThousand = Median(times[kShown]) / n;
    const double ratio = Median(times[kShown]) / Median(times[kFloor]);
    std::printf("ratio shown / thumbnails alone: %.3f (per round %.3f to %.3f; goal at most 1.2) %s\n", ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                ratio <= 1.2 ? "met" : "MISSED");
    std::printf("seconds per 1000 photos shown: %.3f (goal under 2) %s\n", perThousand, perThousand < 2 ? "met" : "MISSED");
    std::printf("longest event-loop gap while showing: %.1f ms (goal under 50) %s\n", worstGap,
                worstGap < 50 ? "met" : "MISSED");
    std::printf("peak resident memory while showing (VmHWM): %.1f MB (goal under 150) %s\n", Megabytes(worstPeakKb),
                Megabytes(worstPeakKb) < 150 ? "met" : "MISSED");
    return 0;
}
