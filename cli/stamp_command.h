// `veltrin stamp`: the date-stamping of a drop, for scripts.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/stamp_options.h"
#include "core/translation.h"

namespace veltrin {

enum StampExit : int { kStampAllUpdated = 0, kStampSomeFailed = 1, kStampUsageError = 2 };

// args are the words after "stamp". Switches start from `defaults` (the settings file's).
// Updated files, skipped folders, a photo's other names and the summary go to `out`,
// failures and usage errors to `err`, in `language`. Before the first photo, every write
// into a photo's own file that a killed window cut short, as its undo journal in
// `undoFolder` records it, is put right, and each photo put right is named on `err`;
// an empty `undoFolder`: none is looked for.
int RunStampCommand(const std::vector<std::string>& args, const StampOptions& defaults, std::ostream& out,
                    std::ostream& err, const Translator& language = Translator(),
                    const std::filesystem::path& undoFolder = {});

// Every option `veltrin stamp` takes, as it is written: the options that take a value,
// both flags of each switch, the help, the version and "--".
std::vector<std::string> StampCommandFlags();

// The same, reading the defaults from the user's settings file, speaking the locale's
// language and printing to stdout/stderr; output that cannot be written makes the
// status 1.
int RunStampCommand(int argc, char** argv);

// The program built without the window: `veltrin stamp ...`, `veltrin --help` and
// `veltrin --version`; the exit status, or nothing for any other command line.
std::optional<int> RunCommandLine(int argc, char** argv);

}  // namespace veltrin
