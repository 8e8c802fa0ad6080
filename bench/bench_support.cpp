/*
 * Times work in milliseconds, lays out the photos it runs on and starts other programs for
 * comparison. The helpers keep no state of their own between calls; what they change lies in the
 * environment, on disk or in the process's memory figures. File helpers fill a folder that a
 * ScratchFolder can own, so it must outlive the paths they return. ResetPeakMemory comes before
 * the work whose peak ProcessStatusKb then reads.
 */
#include "bench_support.h"

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/dates.h"

extern char** environ;

namespace veltrin::bench {

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double MillisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return MillisecondsSince(start);
}

double RunEventLoopUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer tick;
    // Qt's default coarse timer may shift its timeouts, which would blur gaps of a few
    // milliseconds.
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const auto now = Clock::now();
        // The first gap counts from just before the timer starts, so a stall before the first tick
        // shows too.
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (done()) loop.quit();
    });
    tick.start();
    // Asked once before the loop runs: work already done returns 0 without waiting for a tick.
    if (!done()) loop.exec();
    return longest;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Four sorted values average indexes 1 and 2; five take index 2.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // The rank counts from 1: ten values at p = 95 give ceil(9.5) = 10, index 9. The clamp below
    // lifts the rank 0 of p = 0 to the first value.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

bool ReadCameraArguments(int argc, char** argv, unsigned switches, const char* usage, CameraArguments& arguments) {
    const auto takes = [&](int i, const char* name, Switches which) {
        // A switch matches only if this benchmark takes it and a value follows, so the ++i below
        // stays inside argv.
        return (switches & which) && std::strcmp(argv[i], name) == 0 && i + 1 < argc;
    };
    for (int i = 1; i < argc; ++i) {
        if (takes(i, "--photos", kPhotos)) {
            // atoi gives 0 for text that is no number, which becomes 1 here.
            arguments.photos = std::max(1, std::atoi(argv[++i]));
        } else if (takes(i, "--rounds", kRounds)) {
            arguments.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (takes(i, "--size", kSize)) {
            if (std::sscanf(argv[++i], "%dx%d", &arguments.width, &arguments.height) != 2) {
                std::fprintf(stderr, "%s\n", usage);
                return false;
            }
        } else {
            arguments.cameras.emplace_back(argv[i]);
        }
    }
    if (arguments.cameras.empty()) {
        std::fprintf(stderr, "%s\n", usage);
        return false;
    }
    return true;
}

int CountArgument(int argc, char** argv, int i, int least, int otherwise) {
    return argc > i ? std::max(least, std::atoi(argv[i])) : otherwise;
}

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's in this string itself, so tmpl
    // then holds the folder's real name.
    std::string tmpl = (fs::path(tmp && *tmp ? tmp : "/var/tmp") / "veltrin-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder in " + tmpl);
    path_ = tmpl;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, as a destructor must not.
    fs::remove_all(path_, ignored);
}

std::vector<fs::path> CopyCameraFiles(const std::vector<fs::path>& cameras, const fs::path& folder, int n,
                                      Copies copies) {
    fs::create_directories(folder);
    std::vector<fs::path> paths;
    for (int i = 0; i < n; ++i) {
        char name[32];
        // Zero padding makes name order match number order through photo99999.
        std::snprintf(name, sizeof name, "photo%05d.jpg", i + 1);
        paths.push_back(folder / name);
        // Wraps around, so cameras must not be empty: with three, the fourth copy takes the first
        // again.
        const fs::path& camera = cameras[static_cast<std::size_t>(i) % cameras.size()];
        if (copies == Copies::HardLinks) {
            // A hard link needs both names on one file system; otherwise this throws.
            fs::create_hard_link(camera, paths.back());
        } else {
            fs::copy_file(camera, paths.back());
        }
    }
    return paths;
}

void ReadIntoPageCache(const std::vector<fs::path>& paths) {
    std::vector<char> chunk(1 << 20);
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        // The last, partial chunk is read before the stream fails and ends the loop, so the file's
        // tail is cached too.
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
        }
    }
}

ProgramRun RunQuietly(std::vector<std::string> args, std::vector<std::string> environment) {
    std::vector<char*> argv;
    // These pointers lead into the by-value strings, which stay alive and unmoved until the child
    // has ended.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    ProgramRun run;
    const auto start = Clock::now();
    pid_t child = 0;
    // With no entries envp holds just the null terminator, so environ is passed for the child to
    // inherit this environment.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(),
                                     environment.empty() ? environ : envp.data());
    if (spawned == 0) ::waitpid(child, &run.status, 0);
    run.ms = MillisecondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    run.succeeded = spawned == 0 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
    return run;
}

Day Following(Day d) {
    // 31 December 2007 becomes day 32, then month 13, and ends as 1 January 2008.
    if (++d.day > DaysInMonth(d.year, d.month)) {
        d.day = 1;
        if (++d.month > 12) {
            d.month = 1;
            ++d.year;
        }
    }
    return d;
}

fs::path CorpusFolder() {
    const char* corpus = std::getenv("VELTRIN_CORPUS");
    return corpus ? corpus : VELTRIN_DEFAULT_CORPUS;
}

bool PlaceCorpusPhotos(const fs::path& folder, Day first, int days,
                       const std::function<bool(const Day&, const fs::path&)>& place) {
    std::vector<fs::path> sources;
    std::error_code error;
    // With the error_code a folder that cannot be opened gives no entries, and so false below.
    for (const auto& entry : fs::directory_iterator(CorpusFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".jpg" && name.rfind("invalid", 0) != 0) sources.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the same photo to the same day each run.
    std::sort(sources.begin(), sources.end());
    if (sources.empty()) return false;
    Day day = first;
    for (int i = 0; i < days; ++i) {
        const fs::path copy = folder / ("photo-" + std::to_string(i) + ".jpg");
        fs::copy_file(sources[static_cast<std::size_t>(i) % sources.size()], copy);
        if (!place(day, copy)) return false;
        day = Following(day);
    }
    return true;
}

long ProcessStatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a field from matching a longer name; strtol skips the padding and stops
        // before the unit.
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

bool ResetPeakMemory() {
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the write, so a refusal by the kernel shows in its state only after the
    // flush.
    clear.flush();
    return static_cast<bool>(clear);
}

// 1000 kB are 1,024,000 bytes, so 1.024.
double Megabytes(long kb) { return static_cast<double>(kb) * 1024.0 / 1e6; }

void PreferOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

void PrepareProgramStart() {
    PreferOffscreen();
    LoadLocaleNames();
}

}  // namespace veltrin::bench
