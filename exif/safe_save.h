// The one way the engine replaces a photo's content, shared by the save of a stamped
// photo and the undo that writes a previous content back (docs/saving.md): the new
// content goes to a temporary file beside the photo, gets the owner, permission bits
// and times asked for, is flushed, and is renamed over the photo, and only while the
// photo is still the file the caller expects. Until the rename the photo's name holds
// its complete old content, after it the complete new one.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include <sys/types.h>

#include "exif/posix_file.h"

namespace veltrin {

// Any failure of a step, with the errno of the call that failed (0 for none).
struct SaveFailed {
    int systemError;
};

struct Replacement {
    std::span<const std::uint8_t> content;
    uid_t owner;
    gid_t group;
    mode_t mode;  // permission bits, set-id and sticky bits included
    std::optional<std::array<struct timespec, 2>> times;  // access, modification; nothing: as written
};

// Where a photo reached through symbolic links is rewritten: the file they lead to,
// so that the links stay links. Throws SaveFailed.
std::filesystem::path RewriteTarget(const std::filesystem::path& path);

// Replaces the file `photo` (a rewrite target) by the replacement. When `expected` is
// given, the photo must still be that file before `keepOld` runs and again right
// before the rename. `keepOld` may keep the old content elsewhere and throw
// SaveFailed; what it kept is the caller's to remove when the replacement fails.
// Throws SaveFailed (or what `keepOld` or a save step hook throws), with the
// temporary file removed. The folder is not flushed.
void ReplaceFile(const std::filesystem::path& photo, const Replacement& replacement,
                 const std::optional<FileIdentity>& expected, const std::function<void()>& keepOld = {});

}  // namespace veltrin
