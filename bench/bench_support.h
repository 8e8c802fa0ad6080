// What the benchmarks share: timing and its statistics, their command line, a scratch
// folder and the camera files copied into it, the page cache, child processes, the
// corpus photos on a run of days, the process's own memory figures, and the program's
// start on the offscreen platform.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace veltrin::bench {

namespace fs = std::filesystem;

// --- Timing and statistics

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start);
double MillisecondsOf(const std::function<void()>& work);

// 0 for no values.
double Median(std::vector<double> values);

// The nearest-rank percentile: the smallest value that at least p percent of the
// values do not exceed; 0 for no values.
double Percentile(std::vector<double> values, double p);

// Runs the Qt event loop until `done` holds and returns the longest time in ms that
// the loop went without coming round: how long the window was frozen at worst. A
// 1 ms timer measures it; `done` is asked at each round.
double RunEventLoopUntil(const std::function<bool()>& done);

// --- Command line

// The command line of a benchmark over camera files: "--photos N" and "--rounds R"
// (each at least 1), "--size WxH", and the camera files; a benchmark starts from its
// own defaults.
struct CameraArguments {
    int photos = 1000;
    int rounds = 5;
    int width = 0;
    int height = 0;
    std::vector<fs::path> cameras = {};
};

// The switches a benchmark takes; every other argument is a camera file.
enum Switches : unsigned { kPhotos = 1, kRounds = 2, kSize = 4 };

// Reads the command line into `arguments`. False, after the usage line on stderr, when
// no camera file is given or a size is not WxH.
bool ReadCameraArguments(int argc, char** argv, unsigned switches, const char* usage, CameraArguments& arguments);

// argv[i] as a count of at least `least`; `otherwise` when there is no argv[i].
int CountArgument(int argc, char** argv, int i, int least, int otherwise);

// --- Files

// A fresh folder under $TMPDIR (else /var/tmp, a disk like the photos' own), removed
// with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// N copies of the camera files, taken in turn, in the folder (made when missing),
// named by number so that the folder's order is the order they were made in; returned
// in that order. With `hardLinks` they are links to the camera files, for a run that
// only reads them and would not have the disk room for that many copies.
enum class Copies { Files, HardLinks };
std::vector<fs::path> CopyCameraFiles(const std::vector<fs::path>& cameras, const fs::path& folder, int n,
                                      Copies copies = Copies::Files);

// Every byte of every file read once, so that the page cache holds them all.
void ReadIntoPageCache(const std::vector<fs::path>& paths);

// --- Child processes

struct ProgramRun {
    bool succeeded = false;  // started, and exited with status 0
    int status = 0;          // as waitpid() gave it
    double ms = 0;           // from the start of the process to its end
};

// Runs args[0] (looked up on PATH when it has no slash) with the arguments and, unless
// it is empty, the environment ("NAME=value" entries; else this process's own), its
// standard output discarded, and waits for its end.
ProgramRun RunQuietly(std::vector<std::string> args, std::vector<std::string> environment = {});

// --- Days and the corpus

struct Day {
    int year, month, day;
};

Day Following(Day d);

// $VELTRIN_CORPUS, else the repository's camera files.
fs::path CorpusFolder();

// Copies of the corpus photos a reader takes (every .jpg not named "invalid..."), in
// the order of their names and taken in turn, one for each of `days` days from
// `first` into the folder, each handed to `place` with its day. False when the corpus
// has no such photo or `place` refused one.
bool PlaceCorpusPhotos(const fs::path& folder, Day first, int days,
                       const std::function<bool(const Day&, const fs::path&)>& place);

// --- The process

// A "Vm..." line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it is missing.
long ProcessStatusKb(const std::string& field);

// Sets VmHWM back to the present resident size, after handing the heap's free
// memory back to the system, so that the next peak is one part's own; false when the
// kernel does not allow it.
bool ResetPeakMemory();

// Decimal megabytes (10^6 bytes) of a figure in kB (1024 bytes).
double Megabytes(long kb);

// Windows open on the offscreen platform unless the caller chose another.
void PreferOffscreen();

// The offscreen platform as above and the user's calendar names, as the program
// starts; before the application object is made.
void PrepareProgramStart();

}  // namespace veltrin::bench
