// The window is a program of its own, so that the command line never loads Qt:
// `veltrin` hands every command line that is not its own to it.
#pragma once

#include <filesystem>
#include <optional>

namespace veltrin {

// Where the window program lies for the program at `self`: beside it (the build
// tree), else at `self`'s folder joined with `installedRelative` (the installed
// layout, from the binaries' folder to the program's own under libexec). None when
// neither is an executable file.
std::optional<std::filesystem::path> FindWindowProgram(const std::filesystem::path& self,
                                                       const std::filesystem::path& installedRelative);

// Replaces this process with the window program and the same arguments. Returns
// only when that fails, with the exit status after a message on stderr.
int StartWindowProgram(char** argv);

}  // namespace veltrin
