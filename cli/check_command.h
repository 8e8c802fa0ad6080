// `veltrin check`: whether the dates a photo carries agree on its day, for scripts.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/translation.h"

namespace veltrin {

enum CheckExit : int { kCheckAllAgree = 0, kCheckSomeDisagree = 1, kCheckUsageError = 2 };

// args are the words after "check". A photo whose dates agree gets one line on `out`,
// one that disagrees a line for each field on another day (or on none); a file that
// cannot be read gets a line on `err`. Nothing is written to any photo.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    const Translator& language = Translator());

// The same on stdout and stderr in the locale's language; output that cannot be
// written makes the status 1.
int RunCheckCommand(int argc, char** argv);

}  // namespace veltrin
