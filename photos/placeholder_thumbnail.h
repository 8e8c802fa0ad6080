// What a day cell shows of a photo whose picture cannot be made: a neutral grey square
// with a frame, the size of any thumbnail.
#pragma once

#include <QImage>

namespace veltrin {

// Drawn once for each device pixel ratio asked for; the image shares its pixels.
QImage PlaceholderThumbnail(double ratio = 1.0);
// Whether the image is the placeholder (a copy of it), at any ratio.
bool IsPlaceholder(const QImage& image);

}  // namespace veltrin
