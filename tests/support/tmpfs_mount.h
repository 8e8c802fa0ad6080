// A small tmpfs mounted for one test: a cache that is read-only, tiny, or on another
// file system than the photos. Mounting needs root; a test without it skips.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/mount.h>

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

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace veltrin::testing
