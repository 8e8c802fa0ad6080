// Small picture files for the photo tests, and a look at the process's open files.
#pragma once

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "photos/thumbnail_maker.h"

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

// Four quadrants of distinct colours: each of the eight orientations arranges them
// its own way, so a square turned or mirrored wrongly cannot pass for the right one.
inline const QColor kQuadrantColours[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::yellow}};  // [bottom][right]

inline QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int midX = width / 2;
    const int midY = height / 2;
    painter.fillRect(0, 0, midX, midY, kQuadrantColours[0][0]);
    painter.fillRect(midX, 0, width - midX, midY, kQuadrantColours[0][1]);
    painter.fillRect(0, midY, midX, height - midY, kQuadrantColours[1][0]);
    painter.fillRect(midX, midY, width - midX, height - midY, kQuadrantColours[1][1]);
    return image;
}

// Pixels of the square that do not show their quadrant's colour; those near the centre
// lines are left out because scaling and JPEG blend the quadrants there, and so are
// the `edge` columns at the left and right ends, where a mark may cover the picture.
inline int CountOffQuadrantPixels(const QImage& square, int edge = 0) {
    int off = 0;
    for (int y = 0; y < kThumbnailSide; ++y) {
        for (int x = edge; x < kThumbnailSide - edge; ++x) {
            const double dx = x + 0.5 - kThumbnailSide / 2.0;
            const double dy = y + 0.5 - kThumbnailSide / 2.0;
            if (std::abs(dx) < 4 || std::abs(dy) < 4) continue;
            off += !NearColour(square.pixel(x, y), kQuadrantColours[dy > 0][dx > 0], 48);
        }
    }
    return off;
}

// The colours in the middle of the square's four quadrants, to tell how it is turned.
inline std::string QuadrantNames(const QImage& square) {
    const int near = kThumbnailSide / 4;
    const int far = kThumbnailSide - 1 - near;
    return square.pixelColor(near, near).name().toStdString() + " " + square.pixelColor(far, near).name().toStdString() +
           " / " + square.pixelColor(near, far).name().toStdString() + " " +
           square.pixelColor(far, far).name().toStdString();
}

// Whether the square carries the strip of film a video's thumbnail has: in the middle
// of each edge strip, dark film and light holes. `square` is 50 pixels a side.
inline bool CarriesFilmMark(const QImage& square) {
    const int strip = kThumbnailSide / 8;
    for (const int x : {strip / 2, kThumbnailSide - 1 - strip / 2}) {
        int dark = 0, light = 0;
        for (int y = 0; y < kThumbnailSide; ++y) {
            dark += NearColour(square.pixel(x, y), QColor(16, 16, 16), 12);
            light += NearColour(square.pixel(x, y), QColor(236, 236, 236), 12);
        }
        if (dark < kThumbnailSide / 3 || light < 4) return false;
    }
    return true;
}

}  // namespace veltrin::testing
