/*
 * Sorts the words of the check command into options and files, turns each file into the JPEG paths
 * it stands for, and compares the dates each photo carries. A file that gives no dates does not
 * end the run: it clears the allAgree flag, as a disagreeing photo does, and that flag decides the
 * exit status. Findings go to one stream and skipped or unreadable files to the other, so a script
 * can keep them apart. The overload with argc and argv runs the same code on the process's own
 * streams.
 */
#include "cli/check_command.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"
#include "filesafety/failure.h"
#include "photos/path_intake.h"
#include "photos/photo_date.h"

namespace veltrin {

namespace {

std::string DayText(const PhotoDate& d) {
    // A day such as 2024-03-07 needs 11 bytes with its ending null; snprintf would cut a longer
    // text rather than overrun the array.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

std::string Usage(const Translator& language) {
    return language("Check", QT_TRANSLATE_NOOP("Check",
                                               "Usage: veltrin check FILE...\n"
                                               "Say whether the dates each photo carries (its Exif fields, their XMP "
                                               "and IPTC copies, its file time)\nagree on the day it is on, and "
                                               "name each one that does not. Nothing is written.\n"
                                               "Exit status: 0 when every photo's dates agree, 1 when any do not or "
                                               "a file cannot be read,\n2 for a usage error.\n"));
}

// Why a photo gives no dates: it cannot be read, is no regular file, or is no JPEG.
std::string Unreadable(const std::filesystem::path& path, const Translator& language) {
    // Called once ReadPhotoDates has given nothing, this looks at the path afresh and tests from
    // the outside in. If the file can be found, is regular and opens, its content is what remains
    // to blame.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return FailureText(language(kSaveErrorContext, SaveErrorText(SaveError::UnableToRead)), errno);
    }
    // Without this test a folder would be reported by the next one, merely as no regular file.
    if (S_ISDIR(status.st_mode)) {
        return FailureText(language(kSaveErrorContext, SaveErrorText(SaveError::UnableToRead)), EISDIR);
    }
    if (!S_ISREG(status.st_mode)) return language(kSaveErrorContext, SaveErrorText(SaveError::NotRegularFile));
    // The path may have changed since stat: O_NONBLOCK keeps the open from waiting on a pipe, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // Saved at once, because close may change errno.
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (error != 0) return FailureText(language(kSaveErrorContext, SaveErrorText(SaveError::UnableToRead)), error);
    return language(kSaveErrorContext, SaveErrorText(SaveError::NotAPhoto));
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const Translator& language) {
    std::vector<std::filesystem::path> files;
    bool onlyFiles = false;
    for (const std::string& arg : args) {
        // A lone "-" is taken as a file name, not as standard input. After "--" a name such as
        // "-x.jpg" lands here too.
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            files.emplace_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--help" || arg == "-h") {
            // Files named before this word stay unread, since no photo is opened until all words
            // are sorted.
            out << Usage(language);
            return kCheckAllAgree;
        } else {
            err << "veltrin check: "
                << FillIn(language("Stamp", QT_TRANSLATE_NOOP("Stamp", "unknown option '%s'")), "%s", {arg}) << "\n"
                << Usage(language);
            return kCheckUsageError;
        }
    }
    if (files.empty()) {
        err << "veltrin check: " << language("Stamp", QT_TRANSLATE_NOOP("Stamp", "no files given")) << "\n"
            << Usage(language);
        return kCheckUsageError;
    }

    bool allAgree = true;
    for (const auto& file : files) {
        // The same intake as a drop: JPEG paths as they are, shortcuts by their targets.
        std::vector<std::filesystem::path> paths;
        // The list is new for each word, so an empty one means that this word led to no JPEG.
        CollectDroppedFiles({file}, paths);
        if (paths.empty()) {
            err << FillIn(language("Stamp", QT_TRANSLATE_NOOP("Stamp", "%s: skipped: not a JPEG file or a link to one")),
                          "%s", {file.native()})
                << "\n";
            allAgree = false;
            continue;
        }
        for (const auto& path : paths) {
            const std::optional<PhotoDates> dates = ReadPhotoDates(path);
            if (!dates) {
                err << path.native() << ": " << Unreadable(path, language) << "\n";
                allAgree = false;
                continue;
            }
            const std::string on = DayText(dates->on);
            const std::vector<DateFieldDay> stale = dates->Disagreeing();
            if (stale.empty()) {
                out << FillIn(language("Check", QT_TRANSLATE_NOOP("Check", "%s: every date says %s")), "%s",
                              {path.native(), on})
                    << "\n";
                continue;
            }
            allAgree = false;
            for (const DateFieldDay& field : stale) {
                // A field can be present and yet hold no day; it counts as disagreeing and gets
                // its own wording. Otherwise both days are shown, the field's first: "says
                // 2024-03-08, not 2024-03-07".
                if (field.day) {
                    out << FillIn(language("Check", QT_TRANSLATE_NOOP("Check", "%s: %s says %s, not %s")), "%s",
                                  {path.native(), field.name, DayText(*field.day), on});
                } else {
                    out << FillIn(language("Check", QT_TRANSLATE_NOOP("Check", "%s: %s holds no day, not %s")), "%s",
                                  {path.native(), field.name, on});
                }
                out << "\n";
            }
        }
    }
    return allAgree ? kCheckAllAgree : kCheckSomeDisagree;
}

int RunCheckCommand(int argc, char** argv) {
    // RunCommandLine passes argv + 2, so the first word here is already an option or a file, not
    // the program's name.
    std::vector<std::string> args(argv, argv + argc);
    // The system's reasons (strerror) in the user's language too.
    std::setlocale(LC_MESSAGES, "");
    int status = RunCheckCommand(args, std::cout, std::cerr, Translator::FromEnvironment());
    // Buffered output may fail only when it is flushed, so the stream is tested afterwards. Only a
    // status of 0 is replaced: a usage error stays 2.
    std::cout.flush();
    if (!std::cout && status == kCheckAllAgree) status = kCheckSomeDisagree;
    return status;
}

}  // namespace veltrin
