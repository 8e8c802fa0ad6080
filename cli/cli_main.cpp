#include <iostream>

#include "cli/stamp_command.h"
#include "cli/window_launch.h"

int main(int argc, char** argv) {
    if (const auto status = veltrin::RunCommandLine(argc, argv)) return *status;
#if VELTRIN_HAS_WINDOW
    return veltrin::StartWindowProgram(argv);
#else
    std::cerr << "This build of veltrin has no window; use: veltrin stamp --help\n";
    return 2;
#endif
}
