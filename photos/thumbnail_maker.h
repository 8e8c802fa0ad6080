// The 50 by 50 picture that a day cell shows of a photo.
#pragma once

#include <QImage>

#include <filesystem>
#include <string_view>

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
// `square`: the thumbnail's side in device pixels.
ThumbnailGeometry ComputeThumbnailGeometry(int width, int height, int square = kThumbnailSide);

// True when bitmap now holds the photo's thumbnail; false, bitmap untouched, when the
// photo is no regular file, or its size cannot be read or has a zero side. The path is
// opened by its bytes, whatever their encoding. The picture comes from the file's
// embedded Exif thumbnail when that has exactly the photo's proportions and enough
// pixels, else from the photo decoded at the scaled size. The square shows the photo
// upright, as every photo program does: turned and mirrored as the Exif Orientation
// tag says, and showing the upright picture's centre; without a readable tag of 1 to
// 8 it shows the pixels as stored. The file is only read, never written. A photo whose
// size is known but whose pixels cannot be decoded gives a black square, and still
// true. The file is closed when it returns. `ratio` is the screen's device pixel ratio:
// the square has 50 times that many pixels a side and says so (devicePixelRatio), so
// that it is drawn in 50 logical pixels, sharp.
//
// The decoder the file's format names reads the pixels: Qt's image readers for
// "jpeg", "png", "webp" and a file no format recognises; for "tiff" (DNG too) the
// file's JPEG preview where it has one, else Qt's TIFF reader, turned by the TIFF's
// own Orientation tag; libheif for "heif" (HEIC, AVIF), its transformations applied;
// FFmpeg's libraries for "video": the first frame, with a strip of film drawn down
// both edges (DrawFilmMark) so that a video is told from a photo. The last two give
// false for a file they cannot decode.
bool MakeThumbnail(const std::filesystem::path& path, QImage& bitmap, double ratio = 1.0);

// The same, read by the decoder of that name whatever the file's first bytes say;
// "" for Qt's readers as they find the file. The orientation and embedded thumbnail
// of the Exif block still come from the format that recognises the file.
bool MakeThumbnailAs(std::string_view decoder, const std::filesystem::path& path, QImage& bitmap,
                     double ratio = 1.0);

}  // namespace veltrin
