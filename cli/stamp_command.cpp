#include "cli/stamp_command.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "core/dates.h"
#include "core/messages.h"
#include "core/switches.h"
#include "filesafety/stamp_pipeline.h"
#include "photos/path_intake.h"

namespace veltrin {

namespace {

// The usage text: the fixed options, then one line (or two) for each switch's flags.
std::string Usage() {
    constexpr int kHelpColumn = 31;
    std::string text =
        "Usage: veltrin stamp --date YYYY-MM-DD [options] FILE...\n"
        "Write the date into the Exif date fields of each JPEG file and save it.\n"
        "Options default to the switches of the settings file.\n"
        "  --date YYYY-MM-DD            the day to write (1970-01-01 to 3000-12-31)\n"
        "  --time HH:MM:SS              write this time of day into the selected fields\n";
    for (const SwitchRow& row : Switches()) {
        if (!row.flag) continue;
        std::string flags = std::string("  --") + row.flag + ", --no-" + row.flag;
        flags += flags.size() < kHelpColumn ? std::string(kHelpColumn - flags.size(), ' ')
                                            : "\n" + std::string(kHelpColumn, ' ');
        std::string help = row.help;
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
            help.insert(at + 1, kHelpColumn, ' ');
        }
        text += flags + help + "\n";
    }
    text +=
        "  --help                       show this text\n"
        "  --version                    show the version\n"
        "Each updated file is named on standard output, each failure on standard error.\n"
        "Exit status: 0 when every file was updated, 1 when any was not, 2 for a usage error.\n";
    return text;
}

// For the build without the window.
constexpr const char* kProgramUsage =
    "Usage: veltrin stamp --date YYYY-MM-DD [options] FILE...\n"
    "       veltrin --help | --version\n"
    "This build of veltrin has no window; 'veltrin stamp --help' lists the options of the command line.\n";

std::optional<int> ParseDigits(std::string_view s) {
    int v = 0;
    if (s.empty()) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// "YYYY-MM-DD" naming a real day of 1970..3000.
bool ParseDay(std::string_view s, StampDate& date) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    const auto y = ParseDigits(s.substr(0, 4)), m = ParseDigits(s.substr(5, 2)), d = ParseDigits(s.substr(8, 2));
    if (!y || !m || !d || *y < kFirstYear || *y > kLastYear || *m < 1 || *m > 12) return false;
    if (*d < 1 || *d > DaysInMonth(*y, *m)) return false;
    date.year = *y;
    date.month = *m;
    date.day = *d;
    return true;
}

// "HH:MM:SS" naming a clock time.
bool ParseTime(std::string_view s, StampDate& date) {
    if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
    const auto h = ParseDigits(s.substr(0, 2)), m = ParseDigits(s.substr(3, 2)), sec = ParseDigits(s.substr(6, 2));
    if (!h || !m || !sec || *h > 23 || *m > 59 || *sec > 59) return false;
    date.time = TimeChoice::Exact;
    date.hour = *h;
    date.minute = *m;
    date.second = *sec;
    return true;
}

bool ApplySwitch(std::string_view arg, Options& options) {
    for (const SwitchRow& row : Switches()) {
        if (!row.flag) continue;
        if (arg == std::string("--") + row.flag) {
            options.*row.member = true;
            return true;
        }
        if (arg == std::string("--no-") + row.flag) {
            options.*row.member = false;
            return true;
        }
    }
    return false;
}

// The value of "--name VALUE" or "--name=VALUE"; nothing when arg is another option.
// `missing` is set when the value is absent.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                                       bool& missing) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            missing = true;
            return std::string();
        }
        return args[++i];
    }
    if (arg.rfind(name + "=", 0) == 0) return arg.substr(name.size() + 1);
    return std::nullopt;
}

// Makes sure descriptors 0, 1 and 2 are open, so that no file the engine opens
// (a temporary photo among them) can take the place of standard output and
// receive its lines. Returns false when standard output was closed.
bool OpenStandardDescriptors() {
    bool outputOpen = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        if (fd == 1) outputOpen = false;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return outputOpen;
}

}  // namespace

int RunStampCommand(const std::vector<std::string>& args, const Options& defaults, std::ostream& out,
                    std::ostream& err) {
    Options options = defaults;
    StampDate date;
    bool haveDay = false;
    std::vector<std::filesystem::path> files;
    bool onlyFiles = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool missing = false;
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            files.emplace_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--help" || arg == "-h") {
            out << Usage();
            return kStampAllUpdated;
        } else if (arg == "--version") {
            out << "veltrin " << VELTRIN_VERSION << "\n";
            return kStampAllUpdated;
        } else if (const auto day = OptionValue(args, i, "--date", missing)) {
            if (missing) {
                err << "veltrin stamp: --date needs a value\n" << Usage();
                return kStampUsageError;
            }
            if (!ParseDay(*day, date)) {
                err << "veltrin stamp: '" << *day << "' is not a day between 1970-01-01 and 3000-12-31\n";
                return kStampUsageError;
            }
            haveDay = true;
        } else if (const auto time = OptionValue(args, i, "--time", missing)) {
            if (missing) {
                err << "veltrin stamp: --time needs a value\n" << Usage();
                return kStampUsageError;
            }
            if (!ParseTime(*time, date)) {
                err << "veltrin stamp: '" << *time << "' is not a time of day from 00:00:00 to 23:59:59\n";
                return kStampUsageError;
            }
        } else if (!ApplySwitch(arg, options)) {
            err << "veltrin stamp: unknown option '" << arg << "'\n" << Usage();
            return kStampUsageError;
        }
    }
    if (!haveDay) {
        err << "veltrin stamp: no --date given\n" << Usage();
        return kStampUsageError;
    }
    if (!options.update_datetime && !options.update_datetime_original && !options.update_datetime_digitized) {
        err << "veltrin stamp: no date field selected: give --datetime, --original or --digitized\n";
        return kStampUsageError;
    }
    if (files.empty()) {
        err << "veltrin stamp: no files given\n" << Usage();
        return kStampUsageError;
    }

    // The same intake as a drop: JPEG paths as they are, shortcuts by their targets.
    std::vector<std::filesystem::path> paths;
    int failed = 0;
    for (const auto& file : files) {
        const std::size_t before = paths.size();
        CollectDroppedFiles({file}, paths);
        if (paths.size() == before) {
            err << file.native() << ": skipped: not a JPEG file or a link to one\n";
            ++failed;
        }
    }

    int updated = 0;
    // Photos are written ahead of the disk and told in order; everything is on disk,
    // the folders' new names included, before the summary says so.
    StampPipeline pipeline(SaveContext{});
    for (const auto& path : paths) {
        pipeline.Stamp(path, date, options, [&, path](const StampResult& result) {
            if (result.updated) {
                ++updated;
                out << path.native() << ": updated"
                    << (result.fileTimeOnly ? " (file time only: no selected date field)" : "") << "\n";
                for (const int note : result.notes) err << path.native() << ": " << MessageText(note) << "\n";
            } else {
                ++failed;
                err << path.native() << ": " << result.failure.Text() << "\n";
            }
        });
    }
    pipeline.Finish();

    if (failed == 0) {
        out << FormatMessage(kMsgFilesUpdated, updated) << "\n";
    } else {
        out << updated << " file(s) updated, " << failed << " failed.\n";
    }
    return failed == 0 ? kStampAllUpdated : kStampSomeFailed;
}

int RunStampCommand(int argc, char** argv) {
    const bool outputOpen = OpenStandardDescriptors();
    std::vector<std::string> args(argv, argv + argc);
    const Settings settings = LoadSettings(DefaultSettingsPath());
    int status = RunStampCommand(args, settings, std::cout, std::cerr);
    // Output that could not be written (a closed or full standard output) is a
    // failure a script must see.
    std::cout.flush();
    if ((!outputOpen || !std::cout) && status == kStampAllUpdated) status = kStampSomeFailed;
    return status;
}

std::optional<int> RunCommandLine(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "stamp") == 0) return RunStampCommand(argc - 2, argv + 2);
    const bool help = argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    const bool version = argc >= 2 && std::strcmp(argv[1], "--version") == 0;
    if (!help && !version) return std::nullopt;
    const bool outputOpen = OpenStandardDescriptors();
    if (version) {
        std::cout << "veltrin " << VELTRIN_VERSION << "\n";
    } else {
        std::cout << kProgramUsage;
    }
    std::cout.flush();
    return outputOpen && std::cout ? kStampAllUpdated : kStampSomeFailed;
}

}  // namespace veltrin
