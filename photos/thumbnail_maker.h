// The 50 by 50 picture that a day cell shows of a photo.
#pragma once

#include <QImage>

#include <filesystem>

namespace veltrin {

constexpr int kThumbnailSide = 50;

// Scaled size and crop of a width x height picture: shorter side spans the square,
// the longer one is cut equally on both ends. A side of 0 or less gives the bare square.
struct ThumbnailGeometry {
    int scaledWidth;
    int scaledHeight;
    int offsetX;  // the scaled picture is drawn at (-offsetX, -offsetY)
    int offsetY;
};
ThumbnailGeometry ComputeThumbnailGeometry(int width, int height);

// True when bitmap now holds the photo's thumbnail; false, bitmap untouched, when the
// photo cannot be read or has a zero side. The file is closed when it returns.
bool MakeThumbnail(const std::filesystem::path& path, QImage& bitmap);

}  // namespace veltrin
