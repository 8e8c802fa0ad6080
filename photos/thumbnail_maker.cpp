#include "photos/thumbnail_maker.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include "exif/byte_reader.h"
#include "filesafety/photo_head.h"
#include "formats/format_registry.h"
#include "photos/embedded_preview.h"
#include "photos/heif_thumbnail.h"
#include "photos/video_thumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace veltrin {

namespace {

// 64-bit so that a side of a few hundred million pixels cannot overflow S * side.
int ScaledLongSide(int longSide, int shortSide, int square) {
    const std::int64_t scaled = std::int64_t{square} * longSide / shortSide;
    return scaled > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(scaled);
}

// The path's own bytes name the file: a name that is not UTF-8 opens as well as any.
// Only a regular file is read, so a pipe named like a photo cannot hold the window
// waiting for a writer: the open does not wait, and the pipe is then refused.
bool OpenRegularFile(const std::filesystem::path& path, QFile& file) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// What is read of the photo and where it lands in the square.
struct DecodePlan {
    QRect part;    // the photo's pixels to read; null for the whole photo
    QRect target;  // the read pixels are scaled to this rectangle's size and drawn there
};

// Scaled whole, a picture far longer than it is wide (a strip of 100000 by 1 pixels
// takes a few hundred bytes as PNG) would fill gigabytes for a square that shows a
// sliver of it. Beyond this many scaled pixels only the part the square shows is read.
constexpr std::int64_t kMostScaledPixels = std::int64_t{1} << 20;

// One side of the photo: its pixels [from, from + length) cover the square's
// [offset, offset + S) of the scaled side; scaled, they span [at, at + scaledLength)
// of the square, so each lands where it would in the whole scaled picture.
struct ShownSpan {
    int from, length, at, scaledLength;
};
ShownSpan SpanShown(int side, int scaled, int offset, int square) {
    const std::int64_t from = std::int64_t{offset} * side / scaled;
    const std::int64_t to =
        std::min<std::int64_t>(side, ((std::int64_t{offset} + square) * side + scaled - 1) / scaled);
    const std::int64_t start = from * scaled / side;
    const std::int64_t end = (to * scaled + side - 1) / side;
    return {static_cast<int>(from), static_cast<int>(to - from), static_cast<int>(start - offset),
            static_cast<int>(end - start)};
}

DecodePlan PlanDecode(QSize photo, const ThumbnailGeometry& g, int square) {
    if (std::int64_t{g.scaledWidth} * g.scaledHeight <= kMostScaledPixels)
        return {QRect(), QRect(-g.offsetX, -g.offsetY, g.scaledWidth, g.scaledHeight)};
    const ShownSpan x = SpanShown(photo.width(), g.scaledWidth, g.offsetX, square);
    const ShownSpan y = SpanShown(photo.height(), g.scaledHeight, g.offsetY, square);
    return {QRect(x.from, y.from, x.length, y.length), QRect(x.at, y.at, x.scaledLength, y.scaledLength)};
}

// A reader that does not scale while decoding, or fails to, gets one more chance
// with a plain full read.
QImage ReadFullAndScale(QIODevice& device, const DecodePlan& plan) {
    if (!device.seek(0)) return {};
    QImageReader reader(&device);
    reader.setAutoTransform(false);
    QImage full = reader.read();
    if (full.isNull()) return {};
    if (!plan.part.isNull()) full = full.copy(plan.part);
    return full.scaled(plan.target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The TIFF data of the Exif block in the file's head, empty without one. Only the
// head is read, from the start of the file.
QByteArray ExifOfHead(QFile& file, const PhotoFormat& format) {
    if (::lseek(file.handle(), 0, SEEK_SET) != 0) return {};
    try {
        const Result<std::vector<std::uint8_t>> head = ReadPhotoHead(file.handle());
        // Read past QFile: the descriptor goes back to where QFile believes it stands.
        if (!head || ::lseek(file.handle(), 0, SEEK_SET) != 0) return {};
        const auto exif = format.ExifData(*head);
        if (!exif) return {};
        return QByteArray(reinterpret_cast<const char*>(exif->data()), static_cast<qsizetype>(exif->size()));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The TIFF data of an Exif block, read in its own byte order; nothing when it does
// not start with a TIFF header. The reader looks into tiff, which must outlive it.
std::optional<ByteReader> TiffReader(const QByteArray& tiff) {
    // TIFF header: 2 bytes "II" (little-endian) or "MM" (big-endian), 2 bytes 42,
    // 4 bytes offset of IFD0 from the start of the header.
    if (tiff.size() < 8) return std::nullopt;
    const bool bigEndian = tiff.startsWith("MM");
    if (!bigEndian && !tiff.startsWith("II")) return std::nullopt;
    const ByteReader in(std::span(reinterpret_cast<const std::uint8_t*>(tiff.constData()),
                                  static_cast<std::size_t>(tiff.size())),
                        bigEndian);
    if (in.u16(2) != 42) return std::nullopt;
    return in;
}

// The JPEG stream of the thumbnail in IFD1 (Exif stores it so, whatever the photo's
// format), or nothing when there is none or the
// block is damaged.
QByteArray EmbeddedThumbnail(const ByteReader& in) {
    try {
        // IFD: 2 bytes entry count N, N entries of 12 bytes, 4 bytes offset of the next IFD.
        const std::uint64_t ifd0 = in.u32(4);
        const std::uint64_t ifd1 = in.u32(ifd0 + 2 + 12 * std::uint64_t{in.u16(ifd0)});
        if (ifd1 == 0) return {};
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool jpegCompressed = true;
        const std::uint16_t count = in.u16(ifd1);
        for (std::uint16_t i = 0; i < count; ++i) {
            // Entry: 2 bytes tag, 2 bytes type (3 SHORT, 4 LONG), 4 bytes count, 4 bytes value.
            const std::uint64_t entry = ifd1 + 2 + 12 * std::uint64_t{i};
            const std::uint16_t tag = in.u16(entry);
            const std::uint16_t type = in.u16(entry + 2);
            const std::uint32_t value = type == 3 ? in.u16(entry + 8) : in.u32(entry + 8);
            if (tag == 0x0103) jpegCompressed = value == 6;  // Compression
            if (tag == 0x0201) offset = value;               // JPEGInterchangeFormat
            if (tag == 0x0202) length = value;               // JPEGInterchangeFormatLength
        }
        if (!jpegCompressed || offset == 0 || length == 0) return {};
        const auto stream = in.bytes(offset, length);
        return QByteArray(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
    } catch (const FormatFailure&) {
        // A read past the end only ever means "no usable embedded thumbnail".
        return {};
    }
}

// How the stored pixels become the upright picture: first mirrored along the stored
// axes, then transposed (rows become columns). The eight Exif orientations are the
// eight combinations.
struct Orientation {
    bool mirrorX = false;
    bool mirrorY = false;
    bool transpose = false;
};

// Each value names where the stored first row and first column lie in the upright
// picture: 1 top/left, 2 top/right, 3 bottom/right, 4 bottom/left, 5 left/top,
// 6 right/top, 7 right/bottom, 8 left/bottom.
Orientation OrientationOf(std::uint16_t value) {
    switch (value) {
    case 2: return {true, false, false};
    case 3: return {true, true, false};
    case 4: return {false, true, false};
    case 5: return {false, false, true};
    case 6: return {false, true, true};
    case 7: return {true, true, true};
    case 8: return {true, false, true};
    default: return {};  // 1, and any value outside 1 to 8
    }
}

// The Orientation tag of IFD0. Absent, damaged, not one SHORT or out of range, it
// counts as 1: the pixels are shown as stored.
Orientation ReadOrientation(const ByteReader& in) {
    try {
        // IFD: 2 bytes entry count N, N entries of 12 bytes, 4 bytes offset of the next IFD.
        const std::uint64_t ifd0 = in.u32(4);
        const std::uint16_t count = in.u16(ifd0);
        // A directory cut short by the end of the block is damaged: none of it is trusted.
        if (!in.fits(ifd0, 2 + 12 * std::uint64_t{count} + 4)) return {};
        for (std::uint16_t i = 0; i < count; ++i) {
            // Entry: 2 bytes tag, 2 bytes type, 4 bytes count, 4 bytes value; a single
            // SHORT sits in the value's first 2 bytes whatever the byte order.
            const std::uint64_t entry = ifd0 + 2 + 12 * std::uint64_t{i};
            if (in.u16(entry) != 0x0112) continue;
            if (in.u16(entry + 2) != 3 || in.u32(entry + 4) != 1) return {};  // not one SHORT
            return OrientationOf(in.u16(entry + 8));
        }
    } catch (const FormatFailure&) {
        // IFD0 out of the block: no orientation to be read.
    }
    return {};
}

// The geometry of the stored picture whose square, once turned upright, is exactly
// the centre square of the upright picture. The crop offset rounds down, so an odd
// overhang leaves its extra scaled pixel on the right or at the bottom; cropping the
// stored picture first would move that pixel to the other side whenever the long
// axis is mirrored, and the square would be one scaled pixel off the upright one.
ThumbnailGeometry StoredGeometry(QSize stored, Orientation o, int square) {
    const QSize upright = o.transpose ? stored.transposed() : stored;
    ThumbnailGeometry g = ComputeThumbnailGeometry(upright.width(), upright.height(), square);
    if (o.transpose) {
        std::swap(g.scaledWidth, g.scaledHeight);
        std::swap(g.offsetX, g.offsetY);
    }
    if (o.mirrorX) g.offsetX = g.scaledWidth - square - g.offsetX;
    if (o.mirrorY) g.offsetY = g.scaledHeight - square - g.offsetY;
    return g;
}

// The square as the upright picture shows it. Done on the finished square, so the
// embedded thumbnail and the decoded photo get the one same turn.
QImage Upright(QImage square, Orientation o) {
    if (o.mirrorX || o.mirrorY) square = square.mirrored(o.mirrorX, o.mirrorY);
    // Transposed: a quarter turn clockwise, then mirrored left to right. Turns by
    // quarters move pixels exactly and keep the format.
    if (o.transpose) square = square.transformed(QTransform().rotate(90)).mirrored(true, false);
    return square;
}

// Camera files carry a picture of about 160 by 120 pixels; scaling that down costs
// next to nothing next to decoding the photo. It is only taken when it shows the
// photo's exact proportions (no letterbox bars) and is big enough for the square.
QImage ReadScaledEmbeddedThumbnail(const ByteReader& tiff, QSize photoSize, const ThumbnailGeometry& g) {
    QByteArray jpeg = EmbeddedThumbnail(tiff);
    if (jpeg.isEmpty()) return {};
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < g.scaledWidth || size.height() < g.scaledHeight) return {};
    if (std::int64_t{size.width()} * photoSize.height() != std::int64_t{size.height()} * photoSize.width())
        return {};
    reader.setScaledSize(QSize(g.scaledWidth, g.scaledHeight));
    return reader.read();
}

}  // namespace

ThumbnailGeometry ComputeThumbnailGeometry(int width, int height, int square) {
    if (width <= 0 || height <= 0) return {square, square, 0, 0};
    if (width > height) {
        const int scaledWidth = ScaledLongSide(width, height, square);
        return {scaledWidth, square, (scaledWidth - square) / 2, 0};
    }
    const int scaledHeight = ScaledLongSide(height, width, square);
    return {square, scaledHeight, 0, (scaledHeight - square) / 2};
}

namespace {

// The finished square: a fresh black one with the scaled picture drawn at the plan's
// place, turned upright and marked with the screen's ratio.
QImage FinishedSquare(const QImage& scaled, const DecodePlan& plan, Orientation orientation, int square) {
    // Once the size is known the photo counts as readable: the fresh black square
    // stands even when the picture cannot be decoded.
    QImage thumbnail(square, square, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    if (!scaled.isNull()) {
        QPainter painter(&thumbnail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(plan.target, scaled);
    }
    QImage bitmap = Upright(std::move(thumbnail), orientation);
    bitmap.setDevicePixelRatio(static_cast<qreal>(square) / kThumbnailSide);
    return bitmap;
}

// A picture another library decoded whole and upright: scaled and cropped alone.
QImage SquareOfUpright(const QImage& picture, int square) {
    const ThumbnailGeometry g = ComputeThumbnailGeometry(picture.width(), picture.height(), square);
    const DecodePlan plan = PlanDecode(picture.size(), g, square);
    const QImage part = plan.part.isNull() ? picture : picture.copy(plan.part);
    return FinishedSquare(part.scaled(plan.target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), plan, {},
                          square);
}

// The square of a picture Qt's readers decode from `device`, stored as `orientation`
// says. `exif`: the TIFF data of the file's Exif block, whose embedded thumbnail may
// stand in for the pixels where `decoder` is the reader Qt finds for them. False
// when the picture's size cannot be read.
bool SquareFromQt(QIODevice& device, Orientation orientation, const std::optional<ByteReader>& exif,
                  std::string_view decoder, int square, QImage& bitmap) {
    QImage scaled;
    DecodePlan plan;
    {
        // Turned by the reader, the decoded photo would follow the tag and the embedded
        // thumbnail would not; both are read as stored and turned once at the end.
        QImageReader reader(&device);
        reader.setAutoTransform(false);
        const QSize size = reader.size();  // header only, nothing decoded yet
        if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return false;
        // Everything up to the turn works on the stored pixels, the embedded thumbnail's
        // included: the part read, the scaled size and the crop.
        const ThumbnailGeometry g = StoredGeometry(size, orientation, square);
        plan = PlanDecode(size, g, square);
        // The embedded preview stands in for the photo's pixels only where the decoder
        // is the format's own: another one may read other pixels from the same bytes.
        if (exif && plan.part.isNull() &&
            reader.format() == QByteArray(decoder.data(), static_cast<qsizetype>(decoder.size())))
            scaled = ReadScaledEmbeddedThumbnail(*exif, size, g);
        if (scaled.isNull()) {
            // A decoder that scales while it decodes (JPEG's, by eighths) skips most of the work.
            if (!plan.part.isNull()) reader.setClipRect(plan.part);
            reader.setScaledSize(plan.target.size());
            scaled = reader.read();
        }
    }
    if (scaled.isNull()) scaled = ReadFullAndScale(device, plan);
    bitmap = FinishedSquare(scaled, plan, orientation, square);
    return true;
}

// The square of a TIFF file (a DNG's among them): its JPEG preview where it carries
// one Qt can read, else the picture through Qt's TIFF reader; either turned as the
// file's own Orientation tag says.
bool SquareOfTiff(QFile& file, int square, QImage& bitmap) {
    TiffPreview preview = ReadTiffPreview(file.handle());
    const Orientation orientation = OrientationOf(preview.orientation);
    if (!preview.jpeg.isEmpty()) {
        QBuffer buffer(&preview.jpeg);
        buffer.open(QIODevice::ReadOnly);
        if (SquareFromQt(buffer, orientation, std::nullopt, {}, square, bitmap)) return true;
    }
    return file.seek(0) && SquareFromQt(file, orientation, std::nullopt, {}, square, bitmap);
}

// The file by the descriptor already open, for a library that opens files by name:
// it reads the very regular file that was checked, whatever its name is now.
std::filesystem::path DescriptorPath(const QFile& file) { return "/proc/self/fd/" + std::to_string(file.handle()); }

// The decoders that read the file themselves (libheif, FFmpeg, the TIFF preview
// finder) are not handed its head: a head read for them would read a whole picture
// in vain.
bool SquareByDecoder(QFile& file, const PhotoFormat* format, std::string_view decoder, int square, QImage& bitmap) {
    if (decoder == "heif" || decoder == "video") {
        const bool video = decoder == "video";
        const QImage picture = video ? ReadFirstVideoFrame(DescriptorPath(file), square)
                                     : ReadHeifPicture(DescriptorPath(file), square);
        if (picture.isNull()) return false;
        bitmap = SquareOfUpright(picture, square);
        if (video) DrawFilmMark(bitmap);
        return true;
    }
    if (decoder == "tiff") return SquareOfTiff(file, square, bitmap);
    const QByteArray exif = format ? ExifOfHead(file, *format) : QByteArray();
    const std::optional<ByteReader> tiff = TiffReader(exif);
    const Orientation orientation = tiff ? ReadOrientation(*tiff) : Orientation{};
    return file.seek(0) && SquareFromQt(file, orientation, tiff, decoder, square, bitmap);
}

// The square in device pixels; drawn in 50 logical pixels, it is sharp on a screen of
// that ratio.
int SquareSide(double ratio) { return std::max(1, qRound(kThumbnailSide * ratio)); }

}  // namespace

bool MakeThumbnail(const std::filesystem::path& path, QImage& bitmap, double ratio) {
    // One descriptor serves every read below and is closed when the file goes.
    QFile file;
    if (!OpenRegularFile(path, file)) return false;
    const PhotoFormat* format = FormatOfFile(file.handle());
    const std::string_view decoder = format ? format->DecoderName() : std::string_view();
    return SquareByDecoder(file, format, decoder, SquareSide(ratio), bitmap);
}

bool MakeThumbnailAs(std::string_view decoder, const std::filesystem::path& path, QImage& bitmap, double ratio) {
    QFile file;
    if (!OpenRegularFile(path, file)) return false;
    return SquareByDecoder(file, FormatOfFile(file.handle()), decoder, SquareSide(ratio), bitmap);
}

}  // namespace veltrin
