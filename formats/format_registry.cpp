/*
 * Keeps one ordered list of formats and answers lookups by walking it from the front. A file's
 * leading bytes go to the formats in turn, and opening is then left to the one that claimed them.
 * The list is shared without a lock, so additions must not overlap with lookups.
 */
#include "formats/format_registry.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ascii.h"
#include "formats/heif/heif_format.h"
#include "formats/jpeg/jpeg_format.h"
#include "formats/mp4/movie_format.h"
#include "formats/png/png_format.h"
#include "formats/tiff/tiff_format.h"
#include "formats/webp/webp_format.h"

namespace veltrin {

namespace {

template <class Format>
const PhotoFormat* One() {
    // One object per format type, built on first use, so the pointer stays valid after the call.
    static const Format format;
    return &format;
}

std::vector<const PhotoFormat*>& Formats() {
    // One line per format; the first that recognises a file reads it.
    static std::vector<const PhotoFormat*> formats{
        One<JpegFormat>(),
        One<PngFormat>(),
        One<WebpFormat>(),
        One<TiffFormat>(),
        One<HeifFormat>(),
        One<MovieFormat>(),
    };
    return formats;
}

}  // namespace

const std::vector<const PhotoFormat*>& PhotoFormats() { return Formats(); }

// Only the address is stored, so the format must outlive every later lookup.
void AddPhotoFormat(const PhotoFormat& format) { Formats().push_back(&format); }

const PhotoFormat* FormatOf(std::span<const std::uint8_t> first) {
    // Caps a whole head to what FormatOfFile reads, so both give the same answer; the min also
    // keeps a shorter span within its bounds.
    first = first.first(std::min(first.size(), PhotoFormat::kSniffBytes));
    for (const PhotoFormat* format : Formats()) {
        if (format->Recognises(first)) return format;
    }
    return nullptr;
}

std::unique_ptr<DatedFile> OpenDatedFile(std::vector<std::uint8_t> head, const StampOptions& options) {
    const PhotoFormat* format = FormatOf(head);
    if (!format) throw FormatFailure{FormatError::NotAPhoto};
    return format->Open(std::move(head), options);
}

std::unique_ptr<DatedFile> OpenDatedFile(std::vector<std::uint8_t> head, const FileWindow& file,
                                         const StampOptions& options) {
    const PhotoFormat* format = FormatOf(head);
    if (!format) throw FormatFailure{FormatError::NotAPhoto};
    return format->OpenFile(std::move(head), file, options);
}

bool NamedLikeAPhoto(const std::filesystem::path& path) {
    for (const PhotoFormat* format : Formats()) {
        for (const std::string& extension : format->Extensions()) {
            if (EndsWithNoCase(path.native(), extension)) return true;
        }
    }
    return false;
}

const PhotoFormat* FormatOfFile(int fd) {
    std::array<std::uint8_t, PhotoFormat::kSniffBytes> first{};
    ssize_t got = -1;
    do {
        got = ::pread(fd, first.data(), first.size(), 0);
    } while (got < 0 && errno == EINTR);
    // An empty file or a failed read gives null. A 5-byte file passes on 5 bytes, without the
    // array's zero padding.
    return got > 0 ? FormatOf(std::span(first).first(static_cast<std::size_t>(got))) : nullptr;
}

bool HoldsAPhoto(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status {};
    // The type is checked on the open descriptor before any read, so a pipe or device is never
    // read.
    const bool photo = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && FormatOfFile(fd) != nullptr;
    ::close(fd);
    return photo;
}

}  // namespace veltrin
