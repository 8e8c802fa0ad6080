// `veltrin stamp`: the date-stamping of a drop, for scripts; and what the program
// does before it opens a window.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/settings.h"

namespace veltrin {

enum StampExit : int { kStampAllUpdated = 0, kStampSomeFailed = 1, kStampUsageError = 2 };

// args are the words after "stamp". Switches start from `defaults` (the settings file's).
// Updated files and the summary go to `out`, failures and usage errors to `err`.
int RunStampCommand(const std::vector<std::string>& args, const Options& defaults, std::ostream& out,
                    std::ostream& err);

// The same, reading the defaults from the user's settings file and printing to
// stdout/stderr; output that cannot be written makes the status 1.
int RunStampCommand(int argc, char** argv);

// `veltrin stamp ...`, `veltrin --help` and `veltrin --version`, none of which needs
// a display; the exit status, or nothing for any other command line.
std::optional<int> RunCommandLine(int argc, char** argv);

// RunCommandLine, and for the window's command line without a display one line
// on stderr and status 1 instead of the toolkit's abort; nothing when the window
// can open.
std::optional<int> RunWithoutWindow(int argc, char** argv);

}  // namespace veltrin
