// A photo read whole under its lock to be rewritten, and its save: backup, undo
// journal, file time and the folder's flush around the safe replace. The save comes
// in two halves so that a batch can write the new contents of many photos before it
// waits for the first one to reach the disk (filesafety/stamp_pipeline.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "exif/stamp_date.h"
#include "filesafety/failure.h"
#include "filesafety/photo_head.h"
#include "filesafety/posix_file.h"
#include "filesafety/safe_replace.h"

namespace veltrin {

class FolderSyncList;
class LeftoverTemps;
class UndoJournal;

// Where a save leaves what goes beyond the photo itself; all of it optional.
struct SaveContext {
    // Folders to flush once at the end of a batch; none: the folder is flushed at once.
    FolderSyncList* folders = nullptr;
    // Keeps the old content for an undo where it can; a photo it cannot keep is
    // rewritten all the same.
    UndoJournal* journal = nullptr;
    // Stops and replacement calls for tests; none: the system's calls.
    const SaveHooks* hooks = nullptr;
    // How long a photo another program holds is waited for.
    LockWait lockWait = {};
    // Temporary files a killed process left in the photos' folders, removed beside
    // each photo while its lock is held; none: left where they are.
    LeftoverTemps* leftovers = nullptr;
};

// How the new content is saved.
struct SaveRequest {
    bool backup = true;                 // the old content stays under the next numbered name
    std::optional<StampDate> fileTime;  // the new modification time, in local time; none: kept
};

// path + "." + the smallest number under which nothing exists.
std::filesystem::path MakeBackupName(const std::filesystem::path& path);

class PhotoFile {
public:
    // Opens the photo and reads its head (filesafety/photo_head.h) under an advisory
    // lock that lasts until the save or until this goes, so that two processes stamping
    // one photo take turns. Fails with UnableToRead and the reason.
    static Result<PhotoFile> Open(const std::filesystem::path& path, const LockWait& wait = {});
    // Open, for a save: a photo whose permissions forbid changing it (DeniesChange) is
    // refused with ReadOnly before a byte of it is read, so that it stays as it
    // was, its access time included. With `leftovers`, the guard a write in place cut
    // short left beside the photo is first written back into it (in_place_write.h); a
    // photo that cannot be given it back fails with UnableToRead and the reason.
    static Result<PhotoFile> OpenForSave(const std::filesystem::path& path, const LockWait& wait = {},
                                         LeftoverTemps* leftovers = nullptr);

    PhotoFile(PhotoFile&&) noexcept;
    PhotoFile& operator=(PhotoFile&&) noexcept;
    ~PhotoFile();

    const std::filesystem::path& Path() const { return path_; }
    // The head as read; the engine takes it.
    std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }

    // Writes `head`, and behind it the rest of the photo as it stands (copied file to
    // file, never held in memory), under the photo's own name, never leaving the photo
    // damaged: it replaces the photo by a rename, and only while the photo is still the
    // file that was read. A photo with other names (hard links) is written in its own
    // file instead, so that it stays one photo, once its old content is kept on the
    // disk: the backup, else a copy beside it (filesafety/in_place_write.h). The lock
    // goes with the save. Fails with UnableToWrite and the reason, with ReadOnly for a photo
    // whose permissions forbid changing it, with LinkedNoCopy where a photo with other names
    // could not be copied; the photo, its folder and the journal are then as they were
    // (but for a write into the photo's own file that failed midway and could not be
    // undone either: its guard then stays beside it, for the next save to put back).
    std::optional<Failure> Save(std::span<const std::uint8_t> head, const SaveRequest& request,
                                const SaveContext& context = {});
    // The same for a new content given as pieces (formats/photo_format.h): new bytes and
    // ranges of the photo as read, which are copied file to file, and in the photo's own
    // file, where they stay in their places, not written at all.
    std::optional<Failure> Save(std::span<const ContentPiece> content, const SaveRequest& request,
                                const SaveContext& context = {});

    // The first half of Save: the new content written into a temporary file beside the
    // photo and sent on its way to the disk without waiting for it. The photo is
    // untouched and stays locked; if this goes before Complete, so does the temporary
    // file. `context` must outlive the save.
    std::optional<Failure> WriteNew(std::span<const std::uint8_t> head, const SaveRequest& request,
                                    const SaveContext& context);
    std::optional<Failure> WriteNew(std::span<const ContentPiece> content, const SaveRequest& request,
                                    const SaveContext& context);
    // The second half: waits until the new content is on the disk, keeps the old one
    // (journal, backup) and renames the new one over the photo; or, for a photo with
    // other names, keeps the old one and writes the new one into the photo's file.
    std::optional<Failure> Complete();

    // The photo's size when it was read, and the bytes of it that the head took.
    off_t Size() const { return size_; }
    off_t HeadLength() const { return headLength_; }
    // The photo as read, for its format to read beyond the head, while it is locked.
    DescriptorWindow Window() const { return DescriptorWindow(lock_.Get(), size_); }
    // Whether OpenForSave first gave the photo back the content a write in place cut
    // short had left in its guard: the user is told, the photo was part-written.
    bool PutBack() const { return putBack_; }

private:
    PhotoFile();
    // Reads the head of the photo opened and locked.
    static Result<PhotoFile> ReadLocked(const std::filesystem::path& path, LockedFile file);

    std::filesystem::path path_;
    std::vector<std::uint8_t> bytes_;
    off_t headLength_ = 0;            // bytes of the file the head took
    off_t size_ = 0;                  // of the whole file
    FileDescriptor lock_;             // the photo, open and locked from the read to the save
    struct stat status_ {};           // the file as read, through the locked descriptor: to
                                      // tell at the save whether another program replaced
                                      // or changed it, and its access time before the read
    bool putBack_ = false;            // its guard was written back into it before the read

    // Between WriteNew and Complete.
    struct Written;
    std::unique_ptr<Written> written_;

    // The two ways Complete puts the new content in place, and what they keep first.
    struct Kept;
    std::optional<Failure> CompleteByRename(Written& written);
    std::optional<Failure> CompleteInPlace(Written& written);
    std::optional<Failure> KeepBeforeInPlace(const Written& written, Kept& kept);
    std::vector<ContentPiece> WholeWith(std::span<const std::uint8_t> head) const;
    void LetKeptGo(const Written& written, const Kept& kept);
};

}  // namespace veltrin
