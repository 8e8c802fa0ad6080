#include "cli/stamp_command.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>

#include "core/dates.h"
#include "core/messages.h"
#include "photos/date_stamp.h"
#include "photos/path_intake.h"

namespace veltrin {

namespace {

constexpr const char* kUsage =
    "Usage: veltrin stamp --date YYYY-MM-DD [options] FILE...\n"
    "Write the date into the Exif date fields of each JPEG file and save it.\n"
    "Options default to the switches of the settings file.\n"
    "  --date YYYY-MM-DD            the day to write (1970-01-01 to 3000-12-31)\n"
    "  --datetime, --no-datetime    write DateTime\n"
    "  --original, --no-original    write DateTimeOriginal\n"
    "  --insert-original, --no-insert-original\n"
    "                               create DateTimeOriginal where it is missing\n"
    "  --digitized, --no-digitized  write DateTimeDigitized\n"
    "  --file-time, --no-file-time  set the file's modification time to the date\n"
    "  --backup, --no-backup        keep the previous file as FILE.1, FILE.2, ...\n"
    "  --keep-time, --no-keep-time  keep the time of day the file already records\n"
    "  --help                       show this text\n"
    "  --version                    show the version\n";

struct Switch {
    const char* name;
    bool Options::*field;
};

constexpr Switch kSwitches[] = {
    {"datetime", &Options::update_datetime},
    {"original", &Options::update_datetime_original},
    {"insert-original", &Options::insert_datetime_original},
    {"digitized", &Options::update_datetime_digitized},
    {"file-time", &Options::update_file_timestamp},
    {"backup", &Options::backup},
    {"keep-time", &Options::retain_time},
};

struct Day {
    int year, month, day;
};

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
std::optional<Day> ParseDay(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    const auto y = ParseDigits(s.substr(0, 4)), m = ParseDigits(s.substr(5, 2)), d = ParseDigits(s.substr(8, 2));
    if (!y || !m || !d || *y < kFirstYear || *y > kLastYear || *m < 1 || *m > 12) return std::nullopt;
    if (*d < 1 || *d > DaysInMonth(*y, *m)) return std::nullopt;
    return Day{*y, *m, *d};
}

bool ApplySwitch(std::string_view arg, Options& options) {
    for (const auto& s : kSwitches) {
        if (arg == std::string("--") + s.name) {
            options.*s.field = true;
            return true;
        }
        if (arg == std::string("--no-") + s.name) {
            options.*s.field = false;
            return true;
        }
    }
    return false;
}

}  // namespace

int RunStampCommand(const std::vector<std::string>& args, const Options& defaults, std::ostream& out,
                    std::ostream& err) {
    Options options = defaults;
    std::optional<Day> day;
    std::vector<std::filesystem::path> files;
    bool onlyFiles = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            files.emplace_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return kStampAllUpdated;
        } else if (arg == "--version") {
            out << "veltrin " << VELTRIN_VERSION << "\n";
            return kStampAllUpdated;
        } else if (arg == "--date" || arg.rfind("--date=", 0) == 0) {
            std::string value;
            if (arg == "--date") {
                if (i + 1 >= args.size()) {
                    err << "veltrin stamp: --date needs a value\n" << kUsage;
                    return kStampUsageError;
                }
                value = args[++i];
            } else {
                value = arg.substr(7);
            }
            day = ParseDay(value);
            if (!day) {
                err << "veltrin stamp: '" << value << "' is not a day between 1970-01-01 and 3000-12-31\n";
                return kStampUsageError;
            }
        } else if (!ApplySwitch(arg, options)) {
            err << "veltrin stamp: unknown option '" << arg << "'\n" << kUsage;
            return kStampUsageError;
        }
    }
    if (!day) {
        err << "veltrin stamp: no --date given\n" << kUsage;
        return kStampUsageError;
    }
    if (files.empty()) {
        err << "veltrin stamp: no files given\n" << kUsage;
        return kStampUsageError;
    }

    // The same intake as a drop: JPEG paths as they are, shortcuts by their targets.
    std::vector<std::filesystem::path> paths;
    bool skipped = false;
    for (const auto& file : files) {
        const std::size_t before = paths.size();
        CollectDroppedFiles({file}, paths);
        if (paths.size() == before) {
            err << file.native() << ": skipped: not a JPEG file or a link to one\n";
            skipped = true;
        }
    }

    ErrorReport& report = TheErrorReport();
    report.Take();
    int updated = 0;
    for (const auto& path : paths) {
        const std::size_t reported = report.Text().size();
        if (StampExifDate(path, day->year, day->month, day->day, options)) {
            ++updated;
            out << path.native() << ": updated\n";
        } else {
            const std::string reason = report.Text().substr(reported);
            out << path.native() << ": " << (reason.empty() ? "not updated" : reason) << "\n";
        }
    }

    if (updated == static_cast<int>(paths.size())) {
        out << FormatMessage(kMsgFilesUpdated, updated) << "\n";
    } else {
        out << FormatMessage(kMsgErrorSummary, report.Take()) << "\n";
    }
    return updated == static_cast<int>(paths.size()) && !skipped ? kStampAllUpdated : kStampSomeFailed;
}

int RunStampCommand(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    const Settings settings = LoadSettings(DefaultSettingsPath());
    return RunStampCommand(args, settings, std::cout, std::cerr);
}

}  // namespace veltrin
