#include <iostream>

#include "cli/stamp_command.h"

int main(int argc, char** argv) {
    if (const auto status = veltrin::RunCommandLine(argc, argv)) return *status;
    std::cerr << "This build of veltrin has no window; use: veltrin stamp --help\n";
    return 2;
}
