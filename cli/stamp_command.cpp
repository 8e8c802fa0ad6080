#include "cli/stamp_command.h"

#include "cli/check_command.h"

#include <clocale>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "core/dates.h"
#include "core/settings.h"
#include "core/switches.h"
#include "core/text.h"
#include "core/translation.h"
#include "filesafety/same_photo.h"
#include "filesafety/stamp_pipeline.h"
#include "filesafety/undo_journal.h"
#include "photos/path_intake.h"

namespace veltrin {

namespace {

// One option of the usage text: its flags, then what it does from the help column on,
// each line break of the help indented to that column.
std::string OptionLine(const std::string& flags, std::string help) {
    constexpr int kHelpColumn = 31;
    std::string line = "  " + flags;
    line +=
        line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "\n" + std::string(kHelpColumn, ' ');
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
        help.insert(at + 1, kHelpColumn, ' ');
    }
    return line + help + "\n";
}

// The usage text: the fixed options, then one line (or two) for each switch's flags.
std::string Usage(const Translator& language) {
    std::string text = language(
        "Stamp", QT_TRANSLATE_NOOP("Stamp",
                                   "Usage: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [options] "
                                   "FILE...\n"
                                   "Write the date into the Exif date fields of each JPEG file and "
                                   "save it.\nOptions default to the switches of the settings file.\n"));
    text += OptionLine("--date YYYY-MM-DD",
                       language("Stamp", QT_TRANSLATE_NOOP("Stamp", "the day to write (1970-01-01 to 3000-12-31)")));
    text +=
        OptionLine("--time HH:MM:SS",
                   language("Stamp", QT_TRANSLATE_NOOP("Stamp", "write this time of day into the selected fields")));
    text += OptionLine(
        "--zone +HH:MM",
        language("Stamp", QT_TRANSLATE_NOOP("Stamp", "the zone of the time written, in OffsetTime* and the XMP and\n"
                                                      "IPTC copies (default: the local zone on that day)")));
    for (const SwitchRow& row : Switches()) {
        if (row.flag) {
            text += OptionLine(std::string("--") + row.flag + ", --no-" + row.flag, language("Switches", row.help));
        }
    }
    text += OptionLine("-h, --help", language("Stamp", QT_TRANSLATE_NOOP("Stamp", "show this text")));
    text += OptionLine("--version", language("Stamp", QT_TRANSLATE_NOOP("Stamp", "show the version")));
    text += OptionLine("--", language("Stamp", QT_TRANSLATE_NOOP("Stamp", "every word after it is a file, even one "
                                                                          "starting with -")));
    text += language(
        "Stamp", QT_TRANSLATE_NOOP("Stamp",
                                   "Each updated file is named on standard output, each failure on standard error; a "
                                   "folder is skipped,\nand a photo named again (a link to it, another of its names) "
                                   "is dated once, under its first name.\nExit status: 0 when every file was updated, "
                                   "1 when any was not, 2 for a usage error.\n"));
    return text;
}

// What `veltrin --help` says: with the window, its command line too.
#if VELTRIN_HAS_WINDOW
constexpr const char* kProgramUsage = QT_TRANSLATE_NOOP(
    "Stamp",
    "Usage: veltrin [FILE_OR_FOLDER...]\n"
    "       veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [options] FILE...\n"
    "       veltrin check FILE...\n"
    "       veltrin --help | --version\n"
    "Without a command the window opens, showing each photo named, and each photo directly inside a folder\n"
    "named, on the day it carries. 'veltrin stamp --help' lists the options of the command line.\n");
#else
constexpr const char* kProgramUsage = QT_TRANSLATE_NOOP(
    "Stamp",
    "Usage: veltrin stamp --date YYYY-MM-DD [--time HH:MM:SS] [--zone +HH:MM] [options] FILE...\n"
    "       veltrin check FILE...\n"
    "       veltrin --help | --version\n"
    "This build of veltrin has no window; 'veltrin stamp --help' lists the options of the command line.\n");
#endif

// A usage error's line: "veltrin stamp: " and the text, its %s filled in.
std::string UsageError(const Translator& language, const char* text, const std::string& value = {}) {
    return "veltrin stamp: " + FillIn(language("Stamp", text), "%s", {value}) + "\n";
}

// The values of the options, each put into the date to write.
bool TakeDay(std::string_view text, StampDate& date) {
    const std::optional<CalendarDay> day = ParseIsoDay(text);
    if (!day) return false;
    date.year = day->year;
    date.month = day->month;
    date.day = day->day;
    return true;
}

bool TakeTime(std::string_view text, StampDate& date) {
    const std::optional<TimeOfDay> time = ParseClockTime(text);
    if (!time) return false;
    date.time = TimeChoice::Exact;
    date.hour = time->hour;
    date.minute = time->minute;
    date.second = time->second;
    return true;
}

bool TakeZone(std::string_view text, StampDate& date) {
    date.zone = ParseUtcOffset(text);
    return date.zone.has_value();
}

// The options that take a value: "--name VALUE" or "--name=VALUE".
struct ValueOption {
    const char* name;
    bool (*parse)(std::string_view value, StampDate& date);
    const char* invalid;  // the usage error for a value the parser refuses
};

constexpr ValueOption kValueOptions[] = {
    {"--date", TakeDay, QT_TRANSLATE_NOOP("Stamp", "'%s' is not a day between 1970-01-01 and 3000-12-31")},
    {"--time", TakeTime, QT_TRANSLATE_NOOP("Stamp", "'%s' is not a time of day from 00:00:00 to 23:59:59")},
    {"--zone", TakeZone, QT_TRANSLATE_NOOP("Stamp", "'%s' is not a zone from -12:00 to +14:00 such as +01:00")},
};

// An option that takes a value, and the value: after '=' in the same word, else the
// next word, which `i` then moves past. Nothing when `arg` is no such option; the
// value is nothing when it is missing.
struct GivenValue {
    const ValueOption* option = nullptr;
    std::optional<std::string> value;
};

std::optional<GivenValue> ValueOptionAt(const std::vector<std::string>& args, std::size_t& i) {
    const std::string_view arg = args[i];
    for (const ValueOption& option : kValueOptions) {
        const std::string_view name = option.name;
        if (!arg.starts_with(name)) continue;
        if (arg.size() == name.size()) {
            if (i + 1 >= args.size()) return GivenValue{&option, std::nullopt};
            return GivenValue{&option, args[++i]};
        }
        if (arg[name.size()] == '=') return GivenValue{&option, std::string(arg.substr(name.size() + 1))};
    }
    return std::nullopt;
}

// The options without a value besides the switches, as the parser knows them.
constexpr std::string_view kHelp = "--help", kHelpShort = "-h", kVersion = "--version", kEndOfOptions = "--";

bool ApplySwitch(std::string_view arg, StampOptions& options) {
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

int RunStampCommand(const std::vector<std::string>& args, const StampOptions& defaults, std::ostream& out, std::ostream& err,
                    const Translator& language, const std::filesystem::path& undoFolder) {
    StampOptions options = defaults;
    StampDate date;
    bool haveDay = false;
    std::vector<std::filesystem::path> files;
    bool onlyFiles = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            files.emplace_back(arg);
        } else if (arg == kEndOfOptions) {
            onlyFiles = true;
        } else if (arg == kHelp || arg == kHelpShort) {
            out << Usage(language);
            return kStampAllUpdated;
        } else if (arg == kVersion) {
            out << "veltrin " << VELTRIN_VERSION << "\n";
            return kStampAllUpdated;
        } else if (const std::optional<GivenValue> given = ValueOptionAt(args, i)) {
            const ValueOption& option = *given->option;
            if (!given->value) {
                err << UsageError(language, QT_TRANSLATE_NOOP("Stamp", "%s needs a value"), option.name)
                    << Usage(language);
                return kStampUsageError;
            }
            if (!option.parse(*given->value, date)) {
                err << UsageError(language, option.invalid, *given->value);
                return kStampUsageError;
            }
            haveDay = haveDay || option.name == std::string_view("--date");
        } else if (!ApplySwitch(arg, options)) {
            err << UsageError(language, QT_TRANSLATE_NOOP("Stamp", "unknown option '%s'"), arg) << Usage(language);
            return kStampUsageError;
        }
    }
    if (!haveDay) {
        err << UsageError(language, QT_TRANSLATE_NOOP("Stamp", "no --date given")) << Usage(language);
        return kStampUsageError;
    }
    if (options.Validate() == StampOptionsError::NoDateField) {
        err << UsageError(
            language, QT_TRANSLATE_NOOP("Stamp", "no date field selected: give --datetime, --original or --digitized"));
        return kStampUsageError;
    }
    if (files.empty()) {
        err << UsageError(language, QT_TRANSLATE_NOOP("Stamp", "no files given")) << Usage(language);
        return kStampUsageError;
    }

    // A photo a killed window left part-written in its own file is whole again before
    // anything here reads it.
    if (!undoFolder.empty()) {
        for (const UndoJournal::CutShort& write : UndoJournal::PutBackCutShortWrites(undoFolder)) {
            if (write.putBack) {
                err << write.photo.native() << ": " << language(kStampNoteContext, StampNoteText(StampNote::PutBack))
                    << "\n";
            }
        }
    }

    // The same intake as a drop: JPEG paths as they are, shortcuts by their targets,
    // folders skipped as a drop skips them.
    std::vector<std::filesystem::path> paths;
    int failed = 0, skipped = 0;
    for (const auto& file : files) {
        const std::size_t before = paths.size();
        CollectDroppedFiles({file}, paths);
        if (paths.size() != before) continue;
        std::error_code ec;
        if (std::filesystem::is_directory(file, ec)) {
            out << FillIn(language("Stamp", QT_TRANSLATE_NOOP("Stamp", "%s: skipped: a folder")), "%s",
                          {file.native()})
                << "\n";
            ++skipped;
            continue;
        }
        err << FillIn(language("Stamp", QT_TRANSLATE_NOOP("Stamp", "%s: skipped: not a JPEG file or a link to one")),
                      "%s", {file.native()})
            << "\n";
        ++failed;
    }

    int updated = 0;
    // Told apart before any is saved: a save by a rename gives a photo a new file.
    const std::vector<std::optional<std::size_t>> earlier = EarlierNamesOfSamePhoto(paths);
    // Photos are written ahead of the disk and told in order; everything is on disk,
    // the folders' new names included, before the summary says so.
    StampPipeline pipeline(SaveContext{});
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::filesystem::path& path = paths[i];
        if (earlier[i]) {
            // Dated once, under its first name: no second save, no backup holding the new date.
            pipeline.Tell(StampResult{}, [&, path, first = paths[*earlier[i]]](const StampResult&) {
                out << path.native() << ": "
                    << FillIn(language("Stamp", QT_TRANSLATE_NOOP("Stamp", "same photo as %s")), "%s", {first.native()})
                    << "\n";
            });
            continue;
        }
        pipeline.Stamp(path, date, options, [&, path](const StampResult& result) {
            if (result.updated) {
                ++updated;
                const char* line = result.fileTimeOnly
                                       ? QT_TRANSLATE_NOOP("Stamp", "%s: updated (file time only: no selected date field)")
                                       : QT_TRANSLATE_NOOP("Stamp", "%s: updated");
                out << FillIn(language("Stamp", line), "%s", {path.native()}) << "\n";
                for (const StampNote note : result.notes) {
                    err << path.native() << ": " << language(kStampNoteContext, StampNoteText(note)) << "\n";
                }
            } else {
                ++failed;
                const Failure& failure = *result.failure;
                err << path.native() << ": "
                    << FailureText(language(kSaveErrorContext, SaveErrorText(failure.code)), failure.systemError)
                    << "\n";
            }
        });
    }
    pipeline.Finish();

    // A skipped folder is no failure, as a drop of one is none: counted apart.
    if (failed == 0 && skipped == 0) {
        out << language("Stamp", QT_TRANSLATE_N_NOOP("Stamp", "%n file(s) updated."), updated) << "\n";
    } else if (skipped == 0) {
        out << FillIn(language("Stamp", QT_TRANSLATE_N_NOOP("Stamp", "%n file(s) updated, %1 failed."), updated), "%1",
                      {std::to_string(failed)})
            << "\n";
    } else if (failed == 0) {
        out << FillIn(language("Stamp", QT_TRANSLATE_N_NOOP("Stamp", "%n file(s) updated, %1 skipped."), updated), "%1",
                      {std::to_string(skipped)})
            << "\n";
    } else {
        const std::string line =
            language("Stamp", QT_TRANSLATE_N_NOOP("Stamp", "%n file(s) updated, %1 failed, %2 skipped."), updated);
        out << FillIn(FillIn(line, "%1", {std::to_string(failed)}), "%2", {std::to_string(skipped)}) << "\n";
    }
    return failed == 0 ? kStampAllUpdated : kStampSomeFailed;
}

std::vector<std::string> StampCommandFlags() {
    std::vector<std::string> options;
    for (const ValueOption& option : kValueOptions) options.emplace_back(option.name);
    for (const SwitchRow& row : Switches()) {
        if (!row.flag) continue;
        options.push_back(std::string("--") + row.flag);
        options.push_back(std::string("--no-") + row.flag);
    }
    for (const std::string_view option : {kHelp, kHelpShort, kVersion, kEndOfOptions}) options.emplace_back(option);
    return options;
}

int RunStampCommand(int argc, char** argv) {
    const bool outputOpen = OpenStandardDescriptors();
    std::vector<std::string> args(argv, argv + argc);
    const StampOptions defaults = ReadStampOptions(SettingsFile::Load(DefaultSettingsPath()));
    // The system's reasons for a failure (strerror) in the user's language too.
    std::setlocale(LC_MESSAGES, "");
    int status = RunStampCommand(args, defaults, std::cout, std::cerr, Translator::FromEnvironment(),
                                 DefaultUndoFolder());
    // Output that could not be written (a closed or full standard output) is a
    // failure a script must see.
    std::cout.flush();
    if ((!outputOpen || !std::cout) && status == kStampAllUpdated) status = kStampSomeFailed;
    return status;
}

std::optional<int> RunCommandLine(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "stamp") == 0) return RunStampCommand(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "check") == 0) return RunCheckCommand(argc - 2, argv + 2);
    const bool help = argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    const bool version = argc >= 2 && std::strcmp(argv[1], "--version") == 0;
    if (!help && !version) return std::nullopt;
    const bool outputOpen = OpenStandardDescriptors();
    if (version) {
        std::cout << "veltrin " << VELTRIN_VERSION << "\n";
    } else {
        std::cout << Translator::FromEnvironment()("Stamp", kProgramUsage);
    }
    std::cout.flush();
    return outputOpen && std::cout ? kStampAllUpdated : kStampSomeFailed;
}

}  // namespace veltrin
