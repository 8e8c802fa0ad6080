// Parts of a test that need an ordinary user (root passes every permission check),
// and what a photo that must stay as it was is compared by.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace veltrin::testing {

// The user a root test hands a file to, or runs a part as: nobody, in its own group.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// Whether the test may give files away and run parts as another user.
inline bool CanActAsAnotherUser() { return ::geteuid() == 0; }

// Runs body in a child as kOtherUser (in kOtherGroup alone) when `other`, else as the
// test's own user; its exit status, or 128 + the signal that ended it. 90: the user
// could not be taken.
inline int RunAs(bool other, const std::function<int()>& body) {
    return InChild([&] {
        if (other && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0)) {
            return 90;
        }
        return body();
    });
}

// A temporary folder an ordinary user can reach and write in: its parents opened up to
// others' search, itself writable by anyone (and not sticky, so that a rename may
// replace another user's file).
inline void OpenToEveryone(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::perms search = fs::perms::others_exec | fs::perms::group_exec;
    // A parent such as /tmp is searchable already, and may not be another user's to change.
    if ((fs::status(folder.parent_path()).permissions() & search) != search) {
        fs::permissions(folder.parent_path(), search, fs::perm_options::add);
    }
    fs::permissions(folder, fs::perms::all);
}

// A file's bytes and the times a refused save must not move, its change time included.
struct Untouched {
    std::vector<std::uint8_t> bytes;
    struct timespec accessed, modified, changed;

    static Untouched Of(const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        Untouched u{{}, st.st_atim, st.st_mtim, st.st_ctim};
        // Read without moving the access time (the file's owner and root may).
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
        std::uint8_t chunk[65536];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
            u.bytes.insert(u.bytes.end(), chunk, chunk + n);
        }
        if (fd >= 0) ::close(fd);
        return u;
    }
    bool operator==(const Untouched& o) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return bytes == o.bytes && same(accessed, o.accessed) && same(modified, o.modified) &&
               same(changed, o.changed);
    }
};

// Sets the access time well before the modification time, so that any read of the file
// moves it (relatime updates an access time older than the modification time).
inline void AgeAccessTime(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    const struct timespec times[2] = {{st.st_mtim.tv_sec - 100000, 0}, st.st_mtim};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

}  // namespace veltrin::testing
