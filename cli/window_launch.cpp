/*
 * Locates the window executable from this process's own path and becomes it by exec.
 * StartWindowProgram resolves that path, FindWindowProgram tries two places for it, and argv goes
 * on unchanged. When nothing is found or the exec fails, a translated message goes to stderr and
 * the status is 1.
 */
#include "cli/window_launch.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include <unistd.h>

#include "core/text.h"
#include "core/translation.h"

namespace veltrin {

namespace {

constexpr const char* kWindowProgram = "veltrin-window";

// access alone would also accept a folder, whose execute bit means search, so the file type is
// tested too. With the error_code a missing path gives false instead of throwing.
bool IsExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> FindWindowProgram(const std::filesystem::path& self,
                                                       const std::filesystem::path& installedRelative) {
    const std::filesystem::path folder = self.parent_path();
    // The first hit wins. Normalizing is on the text alone: /usr/bin with ../libexec/x gives
    // /usr/libexec/x/veltrin-window.
    for (const auto& candidate : {folder / kWindowProgram, (folder / installedRelative / kWindowProgram).lexically_normal()}) {
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

int StartWindowProgram(char** argv) {
    // The program's own file, never argv[0] or PATH: what starts must not depend on
    // how or from where veltrin was called.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto window = error ? std::nullopt : FindWindowProgram(self, VELTRIN_BIN_TO_WINDOW);
    if (!window) {
        const Translator language = Translator::FromEnvironment();
        std::cerr << "veltrin: "
                  << FillIn(language("Program", QT_TRANSLATE_NOOP("Program",
                                                                  "the window program %s is not installed beside "
                                                                  "%s; 'veltrin stamp' dates photos without it")),
                            "%s", {kWindowProgram, error ? std::string("veltrin") : self.string()})
                  << "\n";
        return 1;
    }
    ::execv(window->c_str(), argv);
    // Saved at once, since the translation and stream calls below may overwrite errno.
    const int reason = errno;
    std::cerr << "veltrin: "
              << FillIn(Translator::FromEnvironment()("Program", QT_TRANSLATE_NOOP("Program", "cannot start %s: %s")),
                        "%s", {window->string(), std::strerror(reason)})
              << "\n";
    return 1;
}

}  // namespace veltrin
