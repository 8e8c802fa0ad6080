// Where the help page lies.
#pragma once

#include <QString>

namespace veltrin {

// veltrin.html beside the program (a build folder), in the data folder of the prefix the
// program is installed in, or in the data folders of the desktop; never in the current
// folder. Empty when it is nowhere.
QString HelpPagePath();

// The same lookup for a program that lies in programDir.
QString FindHelpPage(const QString& programDir);

}  // namespace veltrin
