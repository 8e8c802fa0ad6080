// Makes a thumbnail from arbitrary bytes. The thumbnail maker reads every dropped file,
// its Exif block included, before the engine sees it, so it meets the same hostile
// files. The bytes go into one in-memory file that is opened by its path, as a
// dropped photo is: read by the decoder its format names, and by each decoder beyond
// Qt's (a TIFF's preview, libheif, FFmpeg's libraries) whatever the format says, so
// that every one of them meets every input.
#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "photos/thumbnail_maker.h"

namespace {

// A file in memory for the whole run, reached through /proc like any other path.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("fuzz-photo.jpg", MFD_CLOEXEC)) {
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    const std::filesystem::path& Hold(const std::uint8_t* bytes, std::size_t size) const {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        for (std::size_t written = 0; written < size;) {
            const ssize_t n = ::pwrite(fd_, bytes + written, size - written, static_cast<off_t>(written));
            if (n <= 0) std::abort();
            written += static_cast<std::size_t>(n);
        }
        return path_;
    }

private:
    int fd_;
    std::filesystem::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The decoders' warnings about broken files would drown the fuzzer's own output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const MemoryFile file;
    const std::filesystem::path& path = file.Hold(bytes, size);
    QImage bitmap;
    if (veltrin::MakeThumbnail(path, bitmap) && bitmap.size() != QSize(50, 50)) std::abort();
    for (const std::string_view decoder : {"tiff", "heif", "video"}) {
        QImage routed;
        if (veltrin::MakeThumbnailAs(decoder, path, routed) && routed.size() != QSize(50, 50)) std::abort();
    }
    return 0;
}
