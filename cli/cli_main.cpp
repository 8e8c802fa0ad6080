/*
 * Gives the command line the first chance; when that returns no status, the window program starts,
 * or a build without a window prints a hint and exits with 2.
 */
#include <iostream>

#include "cli/stamp_command.h"
#include "cli/window_launch.h"
#include "core/text.h"
#include "core/translation.h"

int main(int argc, char** argv) {
    if (const auto status = veltrin::RunCommandLine(argc, argv)) return *status;
#if VELTRIN_HAS_WINDOW
    return veltrin::StartWindowProgram(argv);
#else
    std::cerr << veltrin::Translator::FromEnvironment()(
                     "Program",
                     QT_TRANSLATE_NOOP("Program", "This build of veltrin has no window; use: veltrin stamp --help"))
              << "\n";
    return 2;
#endif
}
