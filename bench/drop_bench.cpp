// A drop of N camera-size photos onto a day of the window, against `veltrin stamp`
// on the same files, side by side in one run.
//
//   drop_bench CAMERA.jpg [N=200] [ROUNDS=5] [VELTRIN]
//
// The window's side is the program as it starts (the application object, its main
// frame shown on the offscreen platform, the day photo store) and a drop handed to its
// controller, timed until the batch has ended on the worker thread and every photo is
// on its day, with the event loop running all along; the longest time the loop went
// without coming round is the longest the window was frozen. The command line's side is the built program run as a child process over the
// same N files. Both date 15 March 2007 with the switches of an empty settings file
// (DateTime, DateTimeOriginal, the file's time, a backup).
//
// Each round gives each side a fresh copy of the N files, flushed to disk and read
// once into the page cache, then times one batch or one command over all of them.
// Which side goes first alternates from round to round.
#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/hint_bar.h"
#include "app/main_frame.h"
#include "app/veltrin_app.h"
#include "bench_support.h"
#include "control/photo_controller.h"
#include "photos/day_photo_store.h"

extern char** environ;

namespace {

using namespace veltrin::bench;

constexpr int kYear = 2007;
constexpr int kMonth = 3;
constexpr int kDay = 15;

// A fresh copy of the originals, on disk and in the page cache, as files that a
// file manager has just shown.
std::vector<fs::path> FreshRun(const fs::path& src, const fs::path& run) {
    fs::remove_all(run);
    fs::create_directory(run);
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(src)) {
        paths.push_back(run / entry.path().filename());
        fs::copy_file(entry.path(), paths.back());
    }
    std::sort(paths.begin(), paths.end());
    ::sync();
    ReadIntoPageCache(paths);
    return paths;
}

// The window as it starts, one drop on a day, and the window closed. Returns the
// milliseconds from the drop to the batch's end; negative when a file was not updated.
// `longestGap` gets the longest the event loop went without coming round.
double TimeWindowDrop(const fs::path& iniPath, const std::vector<fs::path>& paths, double& longestGap) {
    veltrin::CVeltrinApp app(iniPath);
    if (!app.InitInstance()) return -1;
    QApplication::processEvents();
    veltrin::CMainFrame& frame = *app.mainFrame();
    veltrin::PhotoController& controller = app.controller();

    const auto start = Clock::now();
    if (!controller.DropPhotos({kYear, kMonth, kDay}, paths)) return -1;
    longestGap = RunEventLoopUntil([&] { return !controller.Busy(); });
    const double ms = MillisecondsSince(start);

    const veltrin::DayPhotos* day = app.store().FindDay(kYear, kMonth, kDay);
    if (!day || day->photos.size() != paths.size()) {
        std::fprintf(stderr, "the drop placed %zu of %zu files: %s\n", day ? day->photos.size() : 0, paths.size(),
                     frame.Hints().Text().toUtf8().constData());
        return -1;
    }
    return ms;
}

// `veltrin stamp` over the files with an empty settings folder; its output goes nowhere.
// Returns the milliseconds from the start of the process to its end; negative when it failed.
double TimeCommandLine(const fs::path& program, const fs::path& configHome, const std::vector<fs::path>& paths) {
    std::vector<std::string> args = {program.string(), "stamp", "--date", "2007-03-15"};
    for (const auto& path : paths) args.push_back(path.string());
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + configHome.string()};
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) env.emplace_back(*e);
    }

    const ProgramRun run = RunQuietly(std::move(args), std::move(env));
    if (!run.succeeded) {
        std::fprintf(stderr, "%s stamp failed (status %d)\n", program.c_str(), run.status);
        return -1;
    }
    return run.ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: drop_bench CAMERA.jpg [N=200] [ROUNDS=5] [VELTRIN]\n");
        return 2;
    }
    const fs::path master = argv[1];
    const int n = CountArgument(argc, argv, 2, 1, 200);
    const int rounds = CountArgument(argc, argv, 3, 1, 5);
    const fs::path program = argc > 4 ? fs::path(argv[4]) : fs::path(VELTRIN_PROGRAM);

    PrepareProgramStart();
    QApplication qt(argc, argv);

    ScratchFolder work;
    // Neither side finds a settings file: both take the default switches.
    const fs::path configHome = work.path() / "config";
    fs::create_directory(configHome);
    const fs::path iniPath = work.path() / "window.ini";
    const fs::path src = work.path() / "src";
    CopyCameraFiles({master}, src, n);
    std::printf("files: %d x %ju bytes, rounds: %d, window and command line alternating first\n", n,
                static_cast<std::uintmax_t>(fs::file_size(master)), rounds);

    std::vector<double> window, commandLine, ratios, gaps;
    for (int round = 0; round < rounds; ++round) {
        double windowMs = 0, commandMs = 0, gap = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool windowTurn = (round + turn) % 2 == 0;
            const std::vector<fs::path> paths = FreshRun(src, work.path() / "run");
            const double ms =
                windowTurn ? TimeWindowDrop(iniPath, paths, gap) : TimeCommandLine(program, configHome, paths);
            if (ms < 0) return 1;
            (windowTurn ? windowMs : commandMs) = ms;
        }
        window.push_back(windowMs);
        commandLine.push_back(commandMs);
        ratios.push_back(windowMs / commandMs);
        gaps.push_back(gap);
        std::printf("round %d: window %8.1f ms, command line %8.1f ms, ratio %.3f, longest event-loop gap %.1f ms\n",
                    round + 1, windowMs, commandMs, windowMs / commandMs, gap);
    }

    const double windowPerFile = Median(window) / n;
    const double commandPerFile = Median(commandLine) / n;
    const double ratio = windowPerFile / commandPerFile;
    std::printf("%-32s %12s %14s\n", "median over the rounds", "per run ms", "per file ms");
    std::printf("%-32s %12.1f %14.2f\n", "window drop (controller)", Median(window), windowPerFile);
    std::printf("%-32s %12.1f %14.2f\n", "veltrin stamp", Median(commandLine), commandPerFile);
    std::printf("ratio window / command line: %.3f (per round %.3f to %.3f; goal at most 1.05) %s\n", ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                ratio <= 1.05 ? "met" : "MISSED");
    const double worstGap = *std::max_element(gaps.begin(), gaps.end());
    std::printf("longest event-loop gap during a drop: %.1f ms (goal under 50) %s\n", worstGap,
                worstGap < 50 ? "met" : "MISSED");
    return 0;
}
