// Rewriting a photo that has other names (hard links) in its own file, so that every
// name keeps leading to the one photo: a rename would give the name it was reached by
// a new file and leave the other names with the old one, one photo become two.
//
// Such a write is not seen whole or not at all: a reader in the middle of it may find
// the file part new, part old (as with any program that writes a file in place), and a
// process killed in the middle leaves it so. What keeps the photo is a guard, written
// and flushed, its name too, before the first byte goes into the photo:
//
//   .<name>.veltrin-inplace-<inode>   beside the photo: what its file must hold if the
//                                     write is cut short (its content before a save, or
//                                     the content an undo gives back), with its times
//
// The guard goes once the new content is on the disk. A guard still there when its
// photo is next opened under the photo's lock was left by a write that never ended:
// its content is written back into the photo (PutBackGuard), then it goes. The inode in
// its name ties it to the one file, whichever of its names it is reached by, and keeps
// its name from ever having the shape of a temporary file's.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "filesafety/failure.h"
#include "filesafety/posix_file.h"
#include "filesafety/safe_replace.h"

namespace veltrin {

inline constexpr std::string_view kGuardMark = ".veltrin-inplace-";

// The guard's name beside the photo for its file (`inode`); the photo's name is cut
// short where the whole would pass the file system's limit.
std::filesystem::path GuardNameOf(const std::filesystem::path& photo, ino_t inode);

// Whether a name in a folder is the guard of that file, whatever photo name it carries.
bool IsGuardOf(std::string_view name, ino_t inode);

// Whether a name in a folder has the shape of a guard.
bool IsGuardName(std::string_view name);

// What a write in place gives the file.
// A piece copied from this descriptor is the file's own bytes, which stand where the
// piece goes already (its offset is where it goes): nothing is written there.
inline constexpr int kStaysInPlace = -1;

struct InPlaceContent {
    std::vector<WritePiece> pieces;  // from the file's start, one after another
    off_t length;                        // of the whole file, to which it is cut or extended
    std::optional<std::array<struct timespec, 2>> times;  // access, modification; none: as written
};

// Writes the content over the photo's own file (owner and mode stay: it is the same
// file), while it is still the file `expected` describes, and flushes it; `written` is
// told what the file is then, before the guard goes. The caller has made the guard and
// put it on the disk. A write that fails after its first byte writes the guard's
// content back and the guard goes; only where that fails too does the guard stay and
// `partWritten` say so. Fails with UnableToWrite and the reason, or without one when the
// photo is no longer the file expected (nothing written then).
std::optional<Failure> WriteInPlace(const std::filesystem::path& photo, const FileIdentity& expected,
                                    const InPlaceContent& content, const std::filesystem::path& guard,
                                    const SaveHooks& hooks, const std::function<void(const FileIdentity&)>& written,
                                    bool& partWritten);

// Writes the guard's content and times back into the photo's file, which must be the
// file `locked` describes (its fstat under the lock the caller holds) and the guard's,
// then removes the guard. 0, or the errno (ENOENT: no such guard).
int PutBackGuard(const std::filesystem::path& photo, const struct stat& locked, const std::filesystem::path& guard);

}  // namespace veltrin
