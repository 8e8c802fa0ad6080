// The picture of a video for its thumbnail, through FFmpeg's libraries, and the mark
// that tells a video's thumbnail from a photo's.
#pragma once

#include <QImage>

#include <filesystem>

namespace veltrin {

// The first frame of the main picture stream of a video in an ISO media file (MP4, MOV,
// M4V, 3GP; read by that demuxer alone, this file alone), upright as the stream's display
// matrix turns it and stretched to its display proportions, scaled so that its shorter
// side keeps at least `side` pixels where it has them. Decoded on this thread alone,
// reading a bounded number of packets and refusing a frame beyond a size bound, so
// that a hostile file cannot take the machine. Null when no frame can be decoded.
QImage ReadFirstVideoFrame(const std::filesystem::path& path, int side);

// A strip of film down the left and right edges of the square: dark, with light
// sprocket holes, an eighth of its side wide each.
void DrawFilmMark(QImage& square);

}  // namespace veltrin
