// The record of a drop in progress:
//
//   <folder>/drop-XXXXXX    mode 0600, under an flock for as long as its drop runs
//       F<path>\0 ...       each photo of the drop, in order, written before the first
//       S<index>\0 ...      one for each photo that got its new content, as it does
//
// Not flushed: a killed process leaves the page cache to the next one, and after a
// system crash the photos are whole all the same. A record whose lock nobody holds
// belongs to a drop that was cut short.
#include "filesafety/drop_record.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "filesafety/leftover_temps.h"
#include "filesafety/safe_replace.h"

namespace veltrin {

namespace {

const std::string kRecordPrefix = "drop-";

void Append(int fd, char tag, const std::string& text) {
    std::string entry(1, tag);
    entry += text;
    entry.push_back('\0');
    WriteAll(fd, entry);
}

// Removes the temporary files beside the photo, under its lock so that none of a
// live save goes; a photo another program holds keeps them for its next batch.
void RemoveTempsBeside(const std::filesystem::path& photo) {
    const Result<std::filesystem::path> target = RewriteTarget(photo);
    if (!target) return;
    const Result<LockedFile> locked = OpenLockedForReading(*target, LockWait{std::chrono::milliseconds(0), nullptr, {}});
    if (!locked) return;
    LeftoverTemps().RemoveBeside(*target);
}

// What one record that nobody holds left undone; its temporary files removed.
int NotSavedOf(const std::string& record) {
    std::vector<std::filesystem::path> photos;
    std::vector<bool> saved;
    std::size_t start = 0;
    for (std::size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1) {
        const std::string entry = record.substr(start, end - start);
        if (entry.size() < 2) continue;
        if (entry[0] == 'F') {
            photos.emplace_back(entry.substr(1));
            saved.push_back(false);
        } else if (entry[0] == 'S') {
            std::size_t index = 0;
            try {
                index = std::stoul(entry.substr(1));
            } catch (const std::exception&) {
                continue;
            }
            if (index < saved.size()) saved[index] = true;
        }
    }
    int notSaved = 0;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        RemoveTempsBeside(photos[i]);
        if (!saved[i]) ++notSaved;
    }
    return notSaved;
}

}  // namespace

DropRecord::DropRecord(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& photos) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string name = (folder / (kRecordPrefix + "XXXXXX")).string();
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.Valid()) return;
    // Locked before anything is in it: a record without its lock is a dead drop's.
    // Where there are no locks, a live drop cannot be told from a dead one: no record.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        ::unlink(name.c_str());
        return;
    }
    for (const auto& photo : photos) Append(fd.Get(), 'F', photo.string());
    path_ = name;
    fd_ = std::move(fd);
}

DropRecord::~DropRecord() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

void DropRecord::Saved(std::size_t index) {
    if (fd_.Valid()) Append(fd_.Get(), 'S', std::to_string(index));
}

void DropRecord::LeaveUnfinished() {
    path_.clear();
    fd_ = FileDescriptor();  // its lock goes with it
}

DropRecord::Interrupted DropRecord::TakeInterrupted(const std::filesystem::path& folder) {
    Interrupted found;
    std::error_code ec;
    std::vector<std::filesystem::path> records;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        if (it->path().filename().string().starts_with(kRecordPrefix)) records.push_back(it->path());
    }
    for (const auto& record : records) {
        FileDescriptor fd(::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        // Held: its drop runs in another window.
        if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        const std::string text = ReadAll(fd.Get());
        // Empty: one being made right now, before its lock; it is told by its maker.
        if (text.empty()) continue;
        ++found.drops;
        found.notSaved += NotSavedOf(text);
        ::unlink(record.c_str());
    }
    return found;
}

}  // namespace veltrin
