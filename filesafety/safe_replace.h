// The one way a photo's content is replaced, shared by the save of a stamped photo
// and the undo that writes a previous content back (docs/saving.md): the new content
// goes to a temporary file beside the photo, gets the owner, permission bits and
// times asked for, is flushed, and is renamed over the photo, and only while the
// photo is still the file the caller expects. Until the rename the photo's name holds
// its complete old content, after it the complete new one.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "filesafety/failure.h"
#include "filesafety/posix_file.h"

namespace veltrin {

// The steps of a save, in order. A photo with other names (hard links) is written in
// its own file instead (filesafety/in_place_write.h): BackupMade, OldContentKept,
// PartWrittenInPlace, Replaced.
enum class SaveStep {
    TempCreated,
    TempWritten,
    TempAttributesSet,
    TempSynced,
    BackupMade,
    Replaced,
    OldContentKept,      // in place: the old content kept on the disk, the photo untouched yet
    PartWrittenInPlace,  // in place: the new head written over the photo, the rest not yet
};

// What a save calls that tests replace: a stop between steps, and the calls that give
// the new file the photo's owner and mode (CIFS and FUSE mounts refuse them).
struct SaveHooks {
    // Told each step as it is reached; an errno other than 0 fails the save there, as
    // if the step's own call had failed with it.
    std::function<int(SaveStep)> reached;
    int (*changeOwner)(int fd, uid_t owner, gid_t group) = ::fchown;
    int (*changeMode)(int fd, mode_t mode) = ::fchmod;

    // 0, or the errno the hook fails the step with.
    int Reach(SaveStep step) const { return reached ? reached(step) : 0; }
};

// Bytes of an open file that follow the new content, copied file to file.
struct TailCopy {
    int fd;
    off_t offset;
    off_t length;
};

// One piece of a new content, in order: bytes in memory, or bytes of an open file
// copied file to file (sharing the blocks where the file system can).
struct WritePiece {
    std::span<const std::uint8_t> bytes;
    std::optional<TailCopy> copy;  // when given, in place of the bytes
};

// Writes the pieces one after another at `to`'s current position. Fails with
// UnableToWrite and the reason, or without one where a file copied from ends first.
std::optional<Failure> WritePieces(int to, std::span<const WritePiece> pieces);

struct Replacement {
    std::vector<WritePiece> content;
    uid_t owner;
    gid_t group;
    mode_t mode;  // permission bits, set-id and sticky bits included
    std::optional<std::array<struct timespec, 2>> times;  // access, modification; nothing: as written
};

// A file-size limit (RLIMIT_FSIZE) would otherwise kill the process in the middle of a
// write; ignored, it makes the write fail with EFBIG like a full disk. A handler the
// program installed itself is kept.
void IgnoreFileSizeSignal();

// Where a photo reached through symbolic links is rewritten: the file they lead to,
// so that the links stay links. Fails with UnableToWrite and the reason.
Result<std::filesystem::path> RewriteTarget(const std::filesystem::path& path);

// The name of a temporary file beside the photo without the six characters that make
// it unique: ".<photo name>.veltrin-". A photo name too long for the file system's
// limit is cut short, and then the prefix may be another photo's too.
inline constexpr std::string_view kTempMark = ".veltrin-";
inline constexpr std::size_t kTempRandomLength = 6;  // the XXXXXX that mkostemp fills in
struct TempName {
    std::string prefix;
    bool whole;  // the photo's whole name is in it
};
TempName TempNameOf(const std::filesystem::path& photo);

// The photo's name, cut short at a whole UTF-8 character where the whole would not
// leave `room` bytes of the file system's name limit for what a hidden name beside it
// adds.
std::string NameLeaving(const std::filesystem::path& photo, std::size_t room);

// A new content written beside the photo and waiting to replace it, in the temporary
// file ".<photo name>.veltrin-XXXXXX" (the name cut short where the whole would not
// fit the file system's limit). The file is removed when this goes, unless it was
// renamed into place. Every failure says UnableToWrite with the system's reason.
class PendingReplace {
public:
    // Creates the temporary file beside `photo` (a rewrite target) and writes the
    // content, the tail and the attributes into it, and starts their write-back
    // without waiting for it.
    static Result<PendingReplace> Write(const std::filesystem::path& photo, const Replacement& replacement,
                                        const SaveHooks& hooks);
    PendingReplace(PendingReplace&& other) noexcept;
    PendingReplace& operator=(PendingReplace&&) = delete;
    PendingReplace(const PendingReplace&) = delete;
    PendingReplace& operator=(const PendingReplace&) = delete;
    ~PendingReplace();

    // Flushes content and attributes to disk and closes the file.
    std::optional<Failure> Flush();
    // Renames the flushed file over the photo. When `expected` is given, the photo must
    // still be that file before `keepOld` runs and again right before the rename (else
    // UnableToWrite without a system reason); the second time its change time is left
    // out, which the second names `keepOld` gives the old file move. `keepOld` may keep
    // the old content elsewhere; what it kept is the caller's to remove when the
    // replacement fails.
    std::optional<Failure> Commit(const std::optional<FileIdentity>& expected,
                                  const std::function<std::optional<Failure>()>& keepOld = {});

    const std::filesystem::path& Photo() const { return photo_; }
    // What the photo's name leads to once Commit renamed the new file there, read from
    // the new file itself; none before, or where it could not be read.
    const std::optional<FileIdentity>& Replaced() const { return replaced_; }

private:
    PendingReplace(std::filesystem::path photo, const SaveHooks& hooks) : photo_(std::move(photo)), hooks_(&hooks) {}

    std::filesystem::path photo_;
    std::filesystem::path temp_;
    FileDescriptor fd_;
    FileDescriptor flushedFile_;  // the new file after the flush, kept to tell what was renamed
    std::optional<FileIdentity> replaced_;
    const SaveHooks* hooks_;
    bool flushed_ = false;
    bool renamed_ = false;
};

// Write, Flush and Commit in one: the photo replaced, or left as it was with the
// temporary file gone. The folder is not flushed.
std::optional<Failure> ReplaceFile(const std::filesystem::path& photo, const Replacement& replacement,
                                   const std::optional<FileIdentity>& expected,
                                   const std::function<std::optional<Failure>()>& keepOld = {},
                                   const SaveHooks& hooks = {});

}  // namespace veltrin
