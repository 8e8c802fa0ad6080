// The picture of a HEIF file (HEIC, AVIF) for its thumbnail, through libheif.
#pragma once

#include <QImage>

#include <filesystem>

namespace veltrin {

// The primary picture, upright (libheif turns and mirrors it as the file's own
// transformations say; an Exif Orientation inside is not for HEIF readers to apply).
// Its own thumbnail stands in for it when its shorter side has at least `side` pixels;
// else the picture itself is decoded, on this thread alone and only up to a size
// bound, so that a hostile file cannot take the machine. Null when it cannot be read.
QImage ReadHeifPicture(const std::filesystem::path& path, int side);

}  // namespace veltrin
