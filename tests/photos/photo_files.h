// Small picture files for the photo tests, and a look at the process's open files.
#pragma once

#include <QColor>
#include <QFile>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace veltrin::testing {

inline QString QtName(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// Saves the image in the format its name ends in (JPEG at quality 95).
inline void SaveImage(const QImage& image, const std::filesystem::path& path) {
    if (!image.save(QtName(path), nullptr, 95)) throw std::runtime_error("cannot save " + path.string());
}

inline void SaveSolidImage(const std::filesystem::path& path, QColor colour, int width = 40, int height = 30) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    SaveImage(image, path);
}

// True when some descriptor of this process refers to the file.
inline bool IsOpenInThisProcess(const std::filesystem::path& path) {
    std::error_code ec;
    const auto target = std::filesystem::weakly_canonical(path, ec);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == target) return true;
    }
    return false;
}

inline bool NearColour(QRgb pixel, QColor expected, int tolerance) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

}  // namespace veltrin::testing
