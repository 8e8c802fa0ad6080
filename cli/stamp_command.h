// `veltrin stamp`: the date-stamping of a drop, for scripts.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/settings.h"

namespace veltrin {

enum StampExit : int { kStampAllUpdated = 0, kStampSomeFailed = 1, kStampUsageError = 2 };

// args are the words after "stamp". Switches start from `defaults` (the settings file's).
int RunStampCommand(const std::vector<std::string>& args, const Options& defaults, std::ostream& out,
                    std::ostream& err);

// The same, reading the defaults from the user's settings file and printing to stdout/stderr.
int RunStampCommand(int argc, char** argv);

}  // namespace veltrin
