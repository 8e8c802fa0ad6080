// Where the help page lies.
#pragma once

#include <QString>

namespace veltrin {

// veltrin.html beside the program (a build folder), in the data folder of the prefix the
// program is installed in, or in the data folders of the desktop; never in the current
// folder. In each folder the page in the window's language (veltrin.de.html) comes
// first. Empty when it is nowhere.
QString HelpPagePath();

// The same lookup for a program that lies in programDir, for a language ("de"; empty
// for English).
QString FindHelpPage(const QString& programDir, const QString& language = QString());

}  // namespace veltrin
