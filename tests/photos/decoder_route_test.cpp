// The decoders beyond Qt's own readers: the JPEG preview of a TIFF or DNG file, libheif
// for HEIC and AVIF, FFmpeg's libraries for a video's first frame. Each is reached by
// its decoder name, with real files made here by the tools that make such files.
#include "photos/thumbnail_maker.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "photos/photo_files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::CarriesFilmMark;
using testing::CountOffQuadrantPixels;
using testing::IsOpenInThisProcess;
using testing::NearColour;
using testing::QuadrantNames;
using testing::Quadrants;
using testing::SaveImage;
using testing::TempDir;

QByteArray JpegOf(const QImage& image) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 95);
    return jpeg;
}

QImage Grey(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

// The picture stored so that the Orientation tag `value` (1, 3, 6 or 8: the quarter
// turns) shows it upright.
QImage StoredTurned(const QImage& upright, int value) {
    const int turn = value == 3 ? 180 : value == 6 ? 270 : value == 8 ? 90 : 0;
    return upright.transformed(QTransform().rotate(turn));
}

// --- TIFF files and their JPEG previews ---------------------------------------------

// A little-endian TIFF file put together from pieces: data blocks, then directories
// that may point at blocks and at each other.
class TiffBuilder {
public:
    // Where a value points: nowhere (the value as it is), a block or a directory.
    struct Entry {
        std::uint16_t tag, type;  // type 3 SHORT, 4 LONG
        std::uint32_t value;
        int block = -1;       // the value is this block's offset
        int directory = -1;   // the value is this directory's offset
        std::uint32_t count = 1;
    };

    int Block(const QByteArray& bytes) {
        blocks_.push_back(bytes);
        return static_cast<int>(blocks_.size()) - 1;
    }
    // Entries must come in ascending tag order; `next` the directory that follows, -1 none.
    int Directory(std::vector<Entry> entries, int next = -1) {
        directories_.push_back({std::move(entries), next});
        return static_cast<int>(directories_.size()) - 1;
    }

    // An uncompressed 8-bit RGB picture in one strip, followed by the entries given.
    int Picture(const QImage& picture, std::uint32_t newSubFileType, std::uint16_t orientation,
                std::vector<Entry> more = {}, int next = -1) {
        QByteArray pixels;
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < rgb.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        const int strip = Block(pixels);
        const int bits = Block(QByteArray("\x08\x00\x08\x00\x08\x00", 6));
        const auto w = static_cast<std::uint32_t>(picture.width());
        const auto h = static_cast<std::uint32_t>(picture.height());
        std::vector<Entry> entries = {
            {0x00FE, 4, newSubFileType}, {0x0100, 4, w}, {0x0101, 4, h}, {0x0102, 3, 0, bits, -1, 3},
            {0x0103, 3, 1},              {0x0106, 3, 2}, {0x0111, 4, 0, strip}, {0x0112, 3, orientation},
            {0x0115, 3, 3},              {0x0116, 4, h}, {0x0117, 4, static_cast<std::uint32_t>(pixels.size())},
        };
        entries.insert(entries.end(), more.begin(), more.end());
        return Directory(std::move(entries), next);
    }

    // A JPEG stream in one strip of a reduced picture (NewSubFileType 1, Compression 7).
    int JpegPicture(const QByteArray& jpeg, QSize size, std::uint16_t orientation, std::vector<Entry> more = {}) {
        const int strip = Block(jpeg);
        std::vector<Entry> entries = {
            {0x00FE, 4, 1}, {0x0100, 4, static_cast<std::uint32_t>(size.width())},
            {0x0101, 4, static_cast<std::uint32_t>(size.height())}, {0x0103, 3, 7}, {0x0106, 3, 6},
            {0x0111, 4, 0, strip}, {0x0112, 3, orientation}, {0x0115, 3, 3},
            {0x0117, 4, static_cast<std::uint32_t>(jpeg.size())},
        };
        entries.insert(entries.end(), more.begin(), more.end());
        return Directory(std::move(entries));
    }

    // Directory 0 is IFD0.
    QByteArray Bytes() const {
        std::vector<std::uint32_t> blockAt, directoryAt;
        std::uint32_t at = 8;
        for (const QByteArray& b : blocks_) {
            blockAt.push_back(at);
            at += static_cast<std::uint32_t>(b.size() + b.size() % 2);  // offsets stay even
        }
        for (const auto& d : directories_) {
            directoryAt.push_back(at);
            at += static_cast<std::uint32_t>(2 + 12 * d.entries.size() + 4);
        }
        QByteArray out;
        const auto u16 = [&](std::uint32_t v) { out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
        const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
        out.append("II", 2); u16(42); u32(directoryAt.at(0));
        for (const QByteArray& b : blocks_) {
            out.append(b);
            if (b.size() % 2) out.append('\0');
        }
        for (const auto& d : directories_) {
            u16(static_cast<std::uint32_t>(d.entries.size()));
            for (const Entry& e : d.entries) {
                const std::uint32_t value = e.block >= 0       ? blockAt.at(static_cast<std::size_t>(e.block))
                                            : e.directory >= 0 ? directoryAt.at(static_cast<std::size_t>(e.directory))
                                                               : e.value;
                u16(e.tag); u16(e.type); u32(e.count);
                if (e.type == 3 && e.count == 1) {
                    u16(value); u16(0);
                } else {
                    u32(value);
                }
            }
            u32(d.next >= 0 ? directoryAt.at(static_cast<std::size_t>(d.next)) : 0);
        }
        return out;
    }

private:
    struct Dir {
        std::vector<Entry> entries;
        int next;
    };
    std::vector<QByteArray> blocks_;
    std::vector<Dir> directories_;
};

// Where the quadrants sit in a TIFF file; everywhere else it holds a grey picture, so
// that a square showing the quadrants was read from there.
enum class Holds {
    SubIfdPreview,    // IFD0 the main picture, its SubIFD a JPEG preview (a camera's DNG)
    Ifd0Preview,      // IFD0 a JPEG preview, its SubIFD the main picture (another DNG)
    Ifd1Thumbnail,    // IFD1's JPEGInterchangeFormat (an Exif-style thumbnail)
    LargerOfTwo,      // a grey thumbnail in IFD1 and the larger quadrants in a SubIFD
    MainPicture,      // no preview: Qt's TIFF reader reads IFD0
    PreviewNotJpeg,   // a "JPEG" strip that is no JPEG stream: the main picture stands
};

QByteArray TiffHolding(Holds where, std::uint16_t orientation) {
    const QImage upright = Quadrants(320, 240);
    const QImage stored = StoredTurned(upright, orientation);
    const QByteArray jpeg = JpegOf(StoredTurned(Quadrants(160, 120), orientation));
    const QSize jpegSize = StoredTurned(Quadrants(160, 120), orientation).size();
    const QImage grey = Grey(stored.width(), stored.height());
    TiffBuilder t;
    using E = TiffBuilder::Entry;
    switch (where) {
    case Holds::SubIfdPreview:
        t.Picture(grey, 0, orientation, {E{0x014A, 4, 0, -1, 1}});
        t.JpegPicture(jpeg, jpegSize, orientation);
        break;
    case Holds::Ifd0Preview:
        t.JpegPicture(jpeg, jpegSize, orientation, {E{0x014A, 4, 0, -1, 1}});
        t.Picture(grey, 0, 1);
        break;
    case Holds::Ifd1Thumbnail: {
        t.Picture(grey, 0, orientation, {}, 1);
        const int block = t.Block(jpeg);
        t.Directory({E{0x0103, 3, 6}, E{0x0201, 4, 0, block}, E{0x0202, 4, static_cast<std::uint32_t>(jpeg.size())}});
        break;
    }
    case Holds::LargerOfTwo: {
        t.Picture(grey, 0, orientation, {E{0x014A, 4, 0, -1, 2}}, 1);
        const QByteArray small = JpegOf(Grey(40, 30));
        const int block = t.Block(small);
        t.Directory({E{0x0103, 3, 6}, E{0x0201, 4, 0, block}, E{0x0202, 4, static_cast<std::uint32_t>(small.size())}});
        t.JpegPicture(jpeg, jpegSize, orientation);
        break;
    }
    case Holds::MainPicture:
        t.Picture(stored, 0, orientation);
        break;
    case Holds::PreviewNotJpeg:
        t.Picture(stored, 0, orientation, {E{0x014A, 4, 0, -1, 1}});
        t.JpegPicture(QByteArray(600, 'x'), jpegSize, orientation);
        break;
    }
    return t.Bytes();
}

TEST(ATiffFile, showsItsJpegPreviewOrElseItsPictureUprightAsItsOrientationTagSays) {
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "Qt has no TIFF reader here (package qt6-image-formats-plugins)";
    struct Case {
        const char* name;
        Holds where;
    };
    const Case cases[] = {
        {"subifd-preview", Holds::SubIfdPreview}, {"ifd0-preview", Holds::Ifd0Preview},
        {"ifd1-thumbnail", Holds::Ifd1Thumbnail}, {"larger-of-two", Holds::LargerOfTwo},
        {"main-picture", Holds::MainPicture},     {"preview-not-jpeg", Holds::PreviewNotJpeg},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (const std::uint16_t orientation : {std::uint16_t{1}, std::uint16_t{3}, std::uint16_t{6}, std::uint16_t{8}}) {
            const std::string name = std::string(c.name) + "-orientation-" + std::to_string(orientation) + ".tif";
            SCOPED_TRACE(name);
            const fs::path path = dir / name;
            const QByteArray bytes = TiffHolding(c.where, orientation);
            testing::WriteBytes(path, {bytes.begin(), bytes.end()});
            QImage thumbnail;
            ASSERT_TRUE(MakeThumbnailAs("tiff", path, thumbnail));
            EXPECT_EQ(thumbnail.size(), QSize(kThumbnailSide, kThumbnailSide));
            EXPECT_EQ(CountOffQuadrantPixels(thumbnail), 0) << QuadrantNames(thumbnail);
            EXPECT_FALSE(IsOpenInThisProcess(path));
        }
    }
}

// --- HEIF files and videos, made by their own tools -------------------------------

void Make(const std::vector<std::string>& argv) {
    const testing::ProcessResult made = testing::Spawn(argv);
    ASSERT_EQ(made.status, 0) << argv.front() << ": " << made.err;
}

TEST(AHeifFile, showsItsPrimaryPictureUprightFromItselfOrItsOwnThumbnail) {
    VELTRIN_NEED_TOOLS("heif-enc");
    TempDir dir;
    const fs::path source = dir / "quadrants.jpg";
    SaveImage(Quadrants(320, 240), source);
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"plain.heic", {"-q", "90"}},
        {"thumbnail-big-enough.heic", {"-q", "90", "-t", "120"}},
        {"thumbnail-too-small.heic", {"-q", "90", "-t", "32"}},
        {"plain.avif", {"-A", "-q", "90"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        std::vector<std::string> argv = {"heif-enc"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {"-o", path.string(), source.string()});
        Make(argv);
        for (const double ratio : {1.0, 2.0}) {
            QImage thumbnail;
            ASSERT_TRUE(MakeThumbnailAs("heif", path, thumbnail, ratio));
            EXPECT_EQ(thumbnail.size(), QSize(kThumbnailSide, kThumbnailSide) * ratio);
            const QImage logical = thumbnail.scaled(kThumbnailSide, kThumbnailSide);
            EXPECT_EQ(CountOffQuadrantPixels(logical), 0) << QuadrantNames(logical);
            EXPECT_FALSE(CarriesFilmMark(logical));
        }
        EXPECT_FALSE(IsOpenInThisProcess(path));
    }
}

// The square the upright picture gives, as the thumbnail maker crops it.
QImage ExpectedSquare(const QImage& upright) {
    const ThumbnailGeometry g = ComputeThumbnailGeometry(upright.width(), upright.height());
    return upright.scaled(g.scaledWidth, g.scaledHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .copy(g.offsetX, g.offsetY, kThumbnailSide, kThumbnailSide);
}

// Pixels of the square far from the expected ones, between the `edge` columns at
// either end; those within 3 pixels of a colour change in the expected square are
// left out, as scaling and lossy coding blend them.
int CountOffPixels(const QImage& square, const QImage& expected, int edge) {
    const auto uniformAround = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int nx = std::clamp(x + dx, 0, kThumbnailSide - 1);
                const int ny = std::clamp(y + dy, 0, kThumbnailSide - 1);
                if (!NearColour(expected.pixel(nx, ny), expected.pixelColor(x, y), 8)) return false;
            }
        return true;
    };
    int off = 0;
    for (int y = 0; y < kThumbnailSide; ++y)
        for (int x = edge; x < kThumbnailSide - edge; ++x)
            if (uniformAround(x, y)) off += !NearColour(square.pixel(x, y), expected.pixelColor(x, y), 48);
    return off;
}

// Thirds across: red, green, blue. The square shows the green middle alone.
QImage Thirds(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 3, height, Qt::red);
    painter.fillRect(width - width / 3, 0, width / 3, height, Qt::blue);
    return image;
}

TEST(AVideo, showsItsFirstFrameUprightInItsDisplayProportionsWithAFilmMark) {
    VELTRIN_NEED_TOOLS("ffmpeg");
    TempDir dir;
    const QImage quadrants = Quadrants(320, 240);
    struct Case {
        const char* name;
        QImage upright;                      // as a player shows it
        QImage stored;                       // what the frames hold
        std::vector<std::string> options;    // how ffmpeg writes them
        const char* rotate = nullptr;        // the display matrix's turn, set on a copy
    };
    const Case cases[] = {
        {"h264.mp4", quadrants, quadrants, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"mpeg4.m4v", quadrants, quadrants, {"-c:v", "mpeg4", "-q:v", "2", "-f", "mp4"}},
        // Turned a quarter counter-clockwise when shown, as a phone held upright records.
        {"turned.mov", quadrants, quadrants.transformed(QTransform().rotate(90)),
         {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, "90"},
        // Pixels twice as wide as high: stored square, shown three times as wide as high.
        {"wide-pixels.mp4", Thirds(480, 160), Thirds(480, 160).scaled(240, 160),
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-vf", "setsar=2/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path frame = dir / (std::string(c.name) + ".png");
        SaveImage(c.stored, frame);
        const fs::path path = dir / c.name;
        std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-loop", "1", "-i", frame.string(), "-frames:v", "3"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(path.string());
        Make(argv);
        if (c.rotate) {
            // The encoder drops the rotation it is given; a copy of the stream keeps it.
            const fs::path unturned = dir / (std::string("unturned-") + c.name);
            fs::rename(path, unturned);
            Make({"ffmpeg", "-v", "error", "-i", unturned.string(), "-c", "copy", "-metadata:s:v:0",
                  std::string("rotate=") + c.rotate, path.string()});
        }
        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnailAs("video", path, thumbnail));
        EXPECT_EQ(thumbnail.size(), QSize(kThumbnailSide, kThumbnailSide));
        EXPECT_EQ(CountOffPixels(thumbnail, ExpectedSquare(c.upright), kThumbnailSide / 8 + 1), 0)
            << QuadrantNames(thumbnail);
        EXPECT_TRUE(CarriesFilmMark(thumbnail));
        EXPECT_FALSE(IsOpenInThisProcess(path));
    }
}

TEST(AFileItsDecoderCannotRead, givesFalseAndLeavesTheBitmapAsItWas) {
    VELTRIN_NEED_TOOLS("heif-enc");
    VELTRIN_NEED_TOOLS("ffmpeg");
    TempDir dir;
    const fs::path source = dir / "quadrants.jpg";
    SaveImage(Quadrants(160, 120), source);
    const fs::path heic = dir / "whole.heic";
    const fs::path mp4 = dir / "whole.mp4";
    Make({"heif-enc", "-o", heic.string(), source.string()});
    Make({"ffmpeg", "-v", "error", "-y", "-i", source.string(), "-c:v", "libx264", "-pix_fmt", "yuv420p", mp4.string()});
    const auto cut = [](const fs::path& p, std::size_t keep) {
        std::vector<std::uint8_t> bytes = testing::ReadBytes(p);
        bytes.resize(std::min(bytes.size(), keep));
        return bytes;
    };
    const std::vector<std::uint8_t> text = {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'};
    struct Case {
        const char* name;
        const char* decoder;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"heic cut after its header", "heif", cut(heic, 40)},
        {"text as heif", "heif", text},
        {"empty as heif", "heif", {}},
        {"mp4 cut after its header", "video", cut(mp4, 48)},
        {"text as video", "video", text},
        {"empty as video", "video", {}},
    };
    QImage before(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    before.fill(QColor(12, 34, 56));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "file";
        testing::WriteBytes(path, c.bytes);
        QImage bitmap = before;
        EXPECT_FALSE(MakeThumbnailAs(c.decoder, path, bitmap));
        EXPECT_EQ(bitmap, before);
        EXPECT_FALSE(IsOpenInThisProcess(path));
    }
}

}  // namespace
}  // namespace veltrin
