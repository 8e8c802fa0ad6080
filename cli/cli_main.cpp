#include <cstring>
#include <iostream>

#include "cli/stamp_command.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "stamp") == 0) return veltrin::RunStampCommand(argc - 2, argv + 2);
    std::cerr << "This build of veltrin has no window; use: veltrin stamp --help\n";
    return 2;
}
