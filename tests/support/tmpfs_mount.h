// A small tmpfs mounted for one test: a cache that is read-only, tiny, or on another
// file system than the photos. Mounting needs root; a test without it skips.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace veltrin::testing {

class TmpfsMount {
public:
    // Mounts at `at` (made when missing) with tmpfs options such as "size=64k";
    // read-only when asked.
    TmpfsMount(std::filesystem::path at, const std::string& options, bool readOnly = false) : at_(std::move(at)) {
        std::error_code ec;
        std::filesystem::create_directories(at_, ec);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
        if (!mounted_) why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    // Always unmounted, whatever the test did.
    ~TmpfsMount() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return mounted_; }
    // Why it is not, for the skip.
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return at_; }

    // Mounted again read-only, with what it holds.
    bool MakeReadOnly() const { return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    // Writes a file until no room is left; false when the file cannot be made.
    bool Fill() const {
        const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        return true;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace veltrin::testing
