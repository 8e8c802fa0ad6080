#include "photos/thumbnail_maker.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "photos/photo_files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::CorpusDir;
using testing::CountOffQuadrantPixels;
using testing::Quadrants;
using testing::QuadrantNames;
using testing::IsOpenInThisProcess;
using testing::NearColour;
using testing::QtName;
using testing::SaveImage;
using testing::SaveSolidImage;
using testing::TempDir;

TEST(AThumbnailGeometry, spansTheShorterSideAndCentresTheLongerOne) {
    struct Case {
        int width, height;
        ThumbnailGeometry expected;
    };
    const Case cases[] = {
        {3072, 2304, {66, 50, 8, 0}},       // camera landscape
        {2304, 3072, {50, 66, 0, 8}},       // camera portrait
        {640, 640, {50, 50, 0, 0}},         // square
        {200, 100, {100, 50, 25, 0}},       // twice as wide: the middle half shows
        {100, 200, {50, 100, 0, 25}},
        {1, 1, {50, 50, 0, 0}},
        {5000, 100, {2500, 50, 1225, 0}},   // panorama
        {101, 100, {50, 50, 0, 0}},         // 50 * 101 / 100 truncates to 50
        {150, 100, {75, 50, 12, 0}},        // odd overhang: the extra pixel goes right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ThumbnailGeometry g = ComputeThumbnailGeometry(c.width, c.height);
        EXPECT_EQ(g.scaledWidth, c.expected.scaledWidth);
        EXPECT_EQ(g.scaledHeight, c.expected.scaledHeight);
        EXPECT_EQ(g.offsetX, c.expected.offsetX);
        EXPECT_EQ(g.offsetY, c.expected.offsetY);
    }
}

// A picture cut into bands of distinct colours: 4 along its longer side, 2 along the
// shorter one (fewer when it has fewer pixels).
struct Bands {
    int width, height, across, down;

    static Bands For(int width, int height) {
        const bool landscape = width >= height;
        return {width, height, std::min(landscape ? 4 : 2, width), std::min(landscape ? 2 : 4, height)};
    }
    static QColor Colour(int index) {
        static const std::array<QColor, 8> palette = {
            QColor(255, 0, 0), QColor(0, 255, 0),   QColor(0, 0, 255),   QColor(255, 255, 0),
            QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255), QColor(0, 0, 0)};
        return palette[static_cast<std::size_t>(index)];
    }
    QImage Picture() const {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, Colour(x * across / width + (y * down / height) * across).rgb());
        return image;
    }
};

// Where the scaled picture, drawn at (-offsetX, -offsetY), puts each band in the square;
// pixels close to a band edge are left out because scaling blends them.
int CountMisplacedPixels(const QImage& thumbnail, const Bands& bands, const ThumbnailGeometry& g, int tolerance) {
    const auto nearEdge = [](double pos, int parts, int scaled, int offset) {
        for (int k = 1; k < parts; ++k)
            if (std::abs(pos - (static_cast<double>(k) * scaled / parts - offset)) < 3) return true;
        return false;
    };
    int misplaced = 0;
    int checked = 0;
    for (int ty = 0; ty < kThumbnailSide; ++ty) {
        for (int tx = 0; tx < kThumbnailSide; ++tx) {
            const double cx = tx + 0.5;
            const double cy = ty + 0.5;
            if (nearEdge(cx, bands.across, g.scaledWidth, g.offsetX) ||
                nearEdge(cy, bands.down, g.scaledHeight, g.offsetY))
                continue;
            const int column = static_cast<int>((cx + g.offsetX) * bands.across / g.scaledWidth);
            const int row = static_cast<int>((cy + g.offsetY) * bands.down / g.scaledHeight);
            ++checked;
            if (!NearColour(thumbnail.pixel(tx, ty), Bands::Colour(column + row * bands.across), tolerance)) {
                if (misplaced == 0) ADD_FAILURE() << "first misplaced pixel at " << tx << "," << ty;
                ++misplaced;
            }
        }
    }
    EXPECT_GT(checked, 400);
    return misplaced;
}

TEST(APhotoFile, showsTheCentreOfItsScaledPictureInTheSquare) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"landscape.jpg", 3072, 2304}, {"portrait.jpg", 2304, 3072}, {"square.jpg", 64, 64},
        {"twice-as-wide.png", 200, 100}, {"twice-as-high.png", 100, 200}, {"one-pixel.png", 1, 1},
        {"panorama.jpg", 5000, 100},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bands bands = Bands::For(c.width, c.height);
        const auto path = dir / c.name;
        SaveImage(bands.Picture(), path);

        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(path, thumbnail));
        EXPECT_EQ(thumbnail.size(), QSize(kThumbnailSide, kThumbnailSide));
        EXPECT_FALSE(thumbnail.hasAlphaChannel());
        const bool lossy = std::string(c.name).ends_with(".jpg");
        EXPECT_EQ(CountMisplacedPixels(thumbnail, bands, ComputeThumbnailGeometry(c.width, c.height), lossy ? 48 : 8), 0);
        EXPECT_FALSE(IsOpenInThisProcess(path));
    }
}

// Thirds along the long side: red, green, blue. The square shows the middle of it.
QImage ThreeThirds(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    if (width > height) {
        painter.fillRect(0, 0, width / 3, height, Qt::red);
        painter.fillRect(width - width / 3, 0, width / 3, height, Qt::blue);
    } else {
        painter.fillRect(0, 0, width, height / 3, Qt::red);
        painter.fillRect(0, height - height / 3, width, height / 3, Qt::blue);
    }
    return image;
}

// The same, one row high, as an 8-bit BMP with run-length coding: a few kilobytes for any width.
std::vector<std::uint8_t> ThreeThirdsRle8Bmp(std::uint32_t width) {
    std::vector<std::uint8_t> runs;
    // Run: 1 byte count (1..255), 1 byte palette index. 0 0 ends the row, 0 1 the picture.
    const auto addRuns = [&](std::uint32_t count, std::uint8_t index) {
        for (; count > 0; count -= runs[runs.size() - 2]) runs.insert(runs.end(), {std::uint8_t(std::min(count, 255u)), index});
    };
    addRuns(width / 3, 0);
    addRuns(width - 2 * (width / 3), 1);
    addRuns(width / 3, 2);
    runs.insert(runs.end(), {0, 0, 0, 1});
    std::vector<std::uint8_t> bmp;
    const auto u16 = [&](std::uint32_t v) { bmp.insert(bmp.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    const std::uint32_t dataAt = 14 + 40 + 12;
    // File header, 14 bytes: "BM", 4 bytes file size, 4 reserved, 4 bytes offset of the pixel data.
    bmp.insert(bmp.end(), {'B', 'M'}); u32(dataAt + static_cast<std::uint32_t>(runs.size())); u32(0); u32(dataAt);
    // Info header, 40 bytes: size, width, height 1, 1 plane, 8 bits, compression 1 (RLE8),
    // data size, 2 x resolution, 3 colours used, 3 important.
    u32(40); u32(width); u32(1); u16(1); u16(8); u32(1); u32(static_cast<std::uint32_t>(runs.size()));
    u32(2835); u32(2835); u32(3); u32(3);
    // Palette, 4 bytes per colour in the order blue, green, red, 0.
    bmp.insert(bmp.end(), {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});
    bmp.insert(bmp.end(), runs.begin(), runs.end());
    return bmp;
}

TEST(APictureFarLongerThanWide, showsTheMiddleOfItsLongSideWithoutScalingItWhole) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;  // empty: ThreeThirds saved under the name
        int width, height;
    };
    const Case cases[] = {
        {"strip-100000x1.png", {}, 100000, 1},
        {"strip-1x100000.png", {}, 1, 100000},
        // Scaled whole it would be 100 million pixels wide: no picture can be that big.
        {"strip-2000000x1.bmp", ThreeThirdsRle8Bmp(2000000), 0, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        if (c.bytes.empty()) {
            SaveImage(ThreeThirds(c.width, c.height), path);
        } else {
            testing::WriteBytes(path, c.bytes);
        }
        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(path, thumbnail));
        int green = 0;
        for (int y = 0; y < kThumbnailSide; ++y)
            for (int x = 0; x < kThumbnailSide; ++x) green += NearColour(thumbnail.pixel(x, y), Qt::green, 8);
        EXPECT_EQ(green, kThumbnailSide * kThumbnailSide) << "the centre is " << thumbnail.pixelColor(25, 25).name().toStdString();
    }
}

TEST(AnUnreadableFile, givesFalseAndLeavesTheBitmapAsItWas) {
    TempDir dir;
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage(64, 48, QImage::Format_RGB32).save(&buffer, "jpeg");
    }
    // 14-byte file header, 40-byte info header with width 0 and height 4.
    std::vector<std::uint8_t> zeroWide = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0,
                                          4,   0,   0, 0, 1, 0, 24, 0};
    zeroWide.resize(54, 0);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool create;
    };
    const Case cases[] = {
        {"missing.jpg", {}, false},
        {"empty.jpg", {}, true},
        {"text.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'}, true},
        {"cut-before-frame-header.jpg", {jpeg.begin(), jpeg.begin() + 20}, true},
        {"zero-wide.bmp", zeroWide, true},
    };
    QImage before(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    before.fill(QColor(12, 34, 56));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        if (c.create) testing::WriteBytes(path, c.bytes);
        QImage bitmap = before;
        EXPECT_FALSE(MakeThumbnail(path, bitmap));
        EXPECT_EQ(bitmap, before);
        EXPECT_FALSE(IsOpenInThisProcess(path));
    }
}

// A pipe named like a photo has no writer: waiting for one would hold the window.
TEST(APipeNamedLikeAPhoto, isRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const auto pipe = dir / "pipe.jpg";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::promise<bool> made;
    std::future<bool> result = made.get_future();
    std::thread maker([&] {
        QImage bitmap;
        made.set_value(MakeThumbnail(pipe, bitmap));
    });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "MakeThumbnail waits for a writer";
        // A writer that comes and goes lets the waiting open and read return.
        for (int attempt = 0; attempt < 100 && result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
             ++attempt) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    maker.join();
    EXPECT_FALSE(result.get());
}

TEST(APhotoWhosePictureCannotBeDecoded, stillCountsOnceItsSizeIsKnown) {
    TempDir dir;
    const auto whole = dir / "whole.png";
    SaveSolidImage(whole, Qt::red, 20, 10);
    // Chunk: 4 bytes length, 4 bytes type, data, 4 bytes CRC. The size sits in IHDR in
    // front of IDAT; spoiling IDAT's data breaks its CRC, so the pixels cannot be read.
    auto bytes = testing::ReadBytes(whole);
    const auto idat = std::search(bytes.begin(), bytes.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_LT(idat + 8, bytes.end());
    for (auto it = idat + 4; it < idat + 8; ++it) *it = static_cast<std::uint8_t>(*it ^ 0x5A);
    const auto cut = dir / "cut.png";
    testing::WriteBytes(cut, bytes);

    QImage bitmap;
    ASSERT_TRUE(MakeThumbnail(cut, bitmap));
    ASSERT_EQ(bitmap.size(), QSize(kThumbnailSide, kThumbnailSide));
    EXPECT_EQ(bitmap.pixelColor(25, 25), QColor(Qt::black)) << "a fresh square, not the red picture";
    EXPECT_FALSE(IsOpenInThisProcess(cut));
}

TEST(EveryCorpusCameraFile, givesASquareThatLooksLikeItsFullPicture) {
    TempDir dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CorpusDir())) {
        if (entry.path().extension() != ".jpg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const auto path = dir / entry.path().filename().string();
        std::filesystem::copy_file(entry.path(), path);
        ++files;

        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(path, thumbnail));
        EXPECT_EQ(thumbnail.size(), QSize(kThumbnailSide, kThumbnailSide));
        EXPECT_FALSE(IsOpenInThisProcess(path));

        // Whether it came from the embedded thumbnail or the picture itself, it must show
        // the same scene, the same way round, as the full picture cropped the same way.
        const QImage full(QtName(path));
        const ThumbnailGeometry g = ComputeThumbnailGeometry(full.width(), full.height());
        const QImage expected = full.scaled(g.scaledWidth, g.scaledHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .copy(g.offsetX, g.offsetY, kThumbnailSide, kThumbnailSide);
        double difference = 0;
        for (int y = 0; y < kThumbnailSide; ++y) {
            for (int x = 0; x < kThumbnailSide; ++x) {
                const QRgb a = thumbnail.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        }
        EXPECT_LT(difference / (3 * kThumbnailSide * kThumbnailSide), 16.0);
    }
    EXPECT_GE(files, 10);
}

// --- Embedded Exif thumbnails -------------------------------------------------------

QByteArray JpegOf(const QImage& image) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 95);
    return jpeg;
}

QImage Solid(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// 2 bytes FF E1, 2 bytes big-endian length counting itself, "Exif\0\0", the TIFF data.
QByteArray App1Segment(const QByteArray& tiff) {
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const auto length = static_cast<std::uint32_t>(payload.size() + 2);
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

// A little-endian Exif block with an empty IFD0 and an IFD1 that points at the thumbnail;
// each field may be bent to damage the block.
struct ExifLayout {
    std::uint32_t ifd0 = 8;
    std::uint32_t ifd1 = 14;
    std::uint32_t thumbnailOffset = 44;
    std::int64_t extraLength = 0;  // added to the true thumbnail length
};

QByteArray ExifSegment(const QByteArray& thumbnail, const ExifLayout& layout) {
    QByteArray tiff;
    const auto u16 = [&](std::uint32_t v) { tiff.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    tiff.append("II", 2); u16(42); u32(layout.ifd0);             // header, 8 bytes
    u16(0); u32(layout.ifd1);                                    // IFD0 at 8: no entries
    u16(2);                                                      // IFD1 at 14: two entries
    u16(0x0201); u16(4); u32(1); u32(layout.thumbnailOffset);
    u16(0x0202); u16(4); u32(1); u32(static_cast<std::uint32_t>(thumbnail.size() + layout.extraLength));
    u32(0);
    tiff.append(thumbnail);                                      // at 44
    return App1Segment(tiff);
}

QColor CentreOf(const QImage& image) { return image.pixelColor(kThumbnailSide / 2, kThumbnailSide / 2); }

TEST(AnEmbeddedThumbnail, isPassedOverWhenItsBlockIsDamaged) {
    const QByteArray picture = JpegOf(Solid(640, 480, Qt::red));
    const QByteArray embedded = JpegOf(Solid(160, 120, Qt::green));
    struct Case {
        const char* name;
        ExifLayout layout;
        QColor shows;
    };
    const Case cases[] = {
        {"intact", {}, Qt::green},
        {"thumbnail runs past the block", {.extraLength = 1}, Qt::red},
        {"thumbnail starts near 4 GiB", {.thumbnailOffset = 0xFFFFFFF0u}, Qt::red},
        {"IFD1 past the block", {.ifd1 = 0x7FFFFFFFu}, Qt::red},
        {"IFD0 past the block", {.ifd0 = 0xFFFFFFFFu}, Qt::red},
        {"no IFD1", {.ifd1 = 0}, Qt::red},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "photo.jpg";
        const QByteArray file = picture.left(2) + ExifSegment(embedded, c.layout) + picture.mid(2);
        testing::WriteBytes(path, {file.begin(), file.end()});
        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(path, thumbnail));
        EXPECT_TRUE(NearColour(CentreOf(thumbnail).rgb(), c.shows, 40)) << CentreOf(thumbnail).name().toStdString();
    }
}

// Old archives and disks from other systems hold names that are not UTF-8: the file
// must be opened by its bytes, for the picture and for its Exif block alike.
TEST(APhotoWhoseNameIsNotUtf8, getsItsThumbnail) {
    const QByteArray picture = JpegOf(Solid(640, 480, Qt::red));
    const QByteArray withExif = picture.left(2) + ExifSegment(JpegOf(Solid(160, 120, Qt::green)), {}) + picture.mid(2);
    struct Case {
        const char* name;
        QByteArray bytes;
        QColor shows;
    };
    const Case cases[] = {
        {"caf\xE9.jpg", withExif, Qt::green},         // Latin-1 e acute: the embedded thumbnail
        {"\xFF\xFE-plain.jpg", picture, Qt::red},      // no Exif block: the decoded picture
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        testing::WriteBytes(path, {c.bytes.begin(), c.bytes.end()});
        ASSERT_TRUE(std::filesystem::exists(path));
        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(path, thumbnail));
        EXPECT_TRUE(NearColour(CentreOf(thumbnail).rgb(), c.shows, 40)) << CentreOf(thumbnail).name().toStdString();
        EXPECT_FALSE(IsOpenInThisProcess(path));
    }
}

TEST(AnEmbeddedThumbnail, isTakenOnlyWhenItHasThePhotosProportionsAndEnoughPixels) {
    if (std::system("exiftool -ver > /dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool is not installed";
    struct Case {
        const char* name;
        int width, height;
        QColor shows;
    };
    const Case cases[] = {
        {"same proportions", 160, 120, Qt::green},
        {"letterboxed", 160, 90, Qt::red},
        {"too small for the square", 40, 30, Qt::red},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto photo = dir / "photo.jpg";
        const auto small = dir / "small.jpg";
        std::filesystem::remove(photo);
        SaveSolidImage(photo, Qt::red, 640, 480);
        SaveSolidImage(small, Qt::green, c.width, c.height);
        const std::string command = "exiftool -q -overwrite_original '-ThumbnailImage<=" + small.string() + "' '" +
                                    photo.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);

        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(photo, thumbnail));
        EXPECT_TRUE(NearColour(CentreOf(thumbnail).rgb(), c.shows, 40)) << CentreOf(thumbnail).name().toStdString();
    }
}

// --- Orientation --------------------------------------------------------------------

// For each Exif Orientation value, the edge of the upright picture along which the
// stored first row runs, and the one down which the stored first column runs.
enum class Edge { Top, Bottom, Left, Right };
struct OrientationCase {
    int value;
    Edge firstRow, firstColumn;
};
constexpr OrientationCase kOrientations[] = {
    {1, Edge::Top, Edge::Left},     {2, Edge::Top, Edge::Right}, {3, Edge::Bottom, Edge::Right},
    {4, Edge::Bottom, Edge::Left},  {5, Edge::Left, Edge::Top},  {6, Edge::Right, Edge::Top},
    {7, Edge::Right, Edge::Bottom}, {8, Edge::Left, Edge::Bottom},
};

// The pixels a camera stores for an upright picture under the given orientation: each
// stored pixel is the upright one its row and column name, counted from their edges.
QImage StoredAs(const QImage& upright, int value) {
    const OrientationCase& o = kOrientations[value - 1];
    const bool rowsStandUp = o.firstRow == Edge::Left || o.firstRow == Edge::Right;
    const int width = rowsStandUp ? upright.height() : upright.width();
    const int height = rowsStandUp ? upright.width() : upright.height();
    const QImage source = upright.convertToFormat(QImage::Format_RGB32);
    QImage stored(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(stored.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int ux = 0;
            int uy = 0;
            if (rowsStandUp) {
                ux = o.firstRow == Edge::Left ? y : height - 1 - y;
                uy = o.firstColumn == Edge::Top ? x : width - 1 - x;
            } else {
                ux = o.firstColumn == Edge::Left ? x : width - 1 - x;
                uy = o.firstRow == Edge::Top ? y : height - 1 - y;
            }
            line[x] = reinterpret_cast<const QRgb*>(source.constScanLine(uy))[ux];
        }
    }
    return stored;
}

// A photo's Orientation tag, and its embedded thumbnail when one is named.
struct OrientationWrite {
    std::filesystem::path photo;
    int value;
    std::filesystem::path thumbnail = {};
};

// Writes them as the peer writes them, in one run of it: starting it takes longer than
// writing a small file.
void WriteOrientations(const std::vector<OrientationWrite>& writes) {
    std::vector<std::string> argv = {"exiftool"};
    for (const OrientationWrite& w : writes) {
        if (argv.size() > 1) argv.push_back("-execute");
        argv.push_back("-Orientation=" + std::to_string(w.value));
        if (!w.thumbnail.empty()) argv.push_back("-ThumbnailImage<=" + w.thumbnail.string());
        argv.push_back(w.photo.string());
    }
    argv.insert(argv.end(), {"-common_args", "-q", "-overwrite_original", "-n"});
    const testing::ProcessResult written = testing::Spawn(argv);
    if (written.status != 0 || !written.err.empty()) throw std::runtime_error("exiftool failed: " + written.err);
}

std::string SizeName(QSize size) { return std::to_string(size.width()) + "x" + std::to_string(size.height()); }

TEST(AnOrientedPhoto, showsUprightFromEitherSourceAndIsLeftAsItWas) {
    TempDir dir;
    std::vector<OrientationWrite> writes;
    for (const bool embedded : {false, true}) {
        for (const QSize upright : {QSize(160, 120), QSize(120, 160)}) {
            for (const OrientationCase& o : kOrientations) {
                const std::string name = std::string(embedded ? "embedded-" : "decoded-") + SizeName(upright) +
                                         "-orientation-" + std::to_string(o.value);
                const auto path = dir / (name + ".jpg");
                const QImage stored = StoredAs(Quadrants(upright.width(), upright.height()), o.value);
                if (embedded) {
                    // The photo itself is plain grey: only the embedded thumbnail shows quadrants.
                    const auto small = dir / (name + "-small.jpg");
                    SaveImage(stored, small);
                    SaveImage(Solid(4 * stored.width(), 4 * stored.height(), Qt::gray), path);
                    writes.push_back({path, o.value, small});
                } else {
                    SaveImage(stored, path);
                    writes.push_back({path, o.value});
                }
            }
        }
    }
    WriteOrientations(writes);

    for (const OrientationWrite& w : writes) {
        SCOPED_TRACE(w.photo.filename().string());
        const std::vector<std::uint8_t> before = testing::ReadBytes(w.photo);
        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(w.photo, thumbnail));
        EXPECT_EQ(thumbnail.size(), QSize(kThumbnailSide, kThumbnailSide));
        EXPECT_FALSE(thumbnail.hasAlphaChannel());
        EXPECT_EQ(CountOffQuadrantPixels(thumbnail), 0) << QuadrantNames(thumbnail);
        EXPECT_TRUE(testing::ReadBytes(w.photo) == before) << "the photo was written";
        EXPECT_FALSE(IsOpenInThisProcess(w.photo));
    }
}

// Stripes one pixel wide along the long side: a square one pixel off the centre shows
// every stripe in the other colour.
QImage Stripes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, (width >= height ? x : y) % 2 ? Qt::black : Qt::white);
    return image;
}

TEST(AnOrientedPhoto, showsExactlyTheCentreSquareOfItsUprightPicture) {
    TempDir dir;
    // Already at the scaled size, so no pixel is blended, with an overhang of 25 pixels
    // that cannot be split evenly: the crop of the stored pixels, turned, would be one
    // pixel off wherever the turn mirrors the long side.
    std::vector<OrientationWrite> writes;
    std::vector<QImage> expected;
    for (const QSize upright : {QSize(75, 50), QSize(50, 75)}) {
        const QImage picture = Stripes(upright.width(), upright.height());
        const ThumbnailGeometry g = ComputeThumbnailGeometry(upright.width(), upright.height());
        ASSERT_EQ(QSize(g.scaledWidth, g.scaledHeight), upright);
        for (const OrientationCase& o : kOrientations) {
            const auto path = dir / (SizeName(upright) + "-orientation-" + std::to_string(o.value) + ".jpg");
            SaveImage(StoredAs(picture, o.value), path);
            writes.push_back({path, o.value});
            expected.push_back(picture.copy(g.offsetX, g.offsetY, kThumbnailSide, kThumbnailSide));
        }
    }
    WriteOrientations(writes);

    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(writes[i].photo.filename().string());
        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(writes[i].photo, thumbnail));
        int wrong = 0;
        for (int y = 0; y < kThumbnailSide; ++y)
            for (int x = 0; x < kThumbnailSide; ++x)
                wrong += !NearColour(thumbnail.pixel(x, y), expected[i].pixelColor(x, y), 64);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(AnOrientedStripFarLongerThanWide, showsTheUprightMiddleOfItsLongSide) {
    // Scaled whole, 64000 by 32 would be 100000 by 50 pixels: only the part the square
    // shows is read, and that part must be found in the stored pixels. The quadrants
    // meet on whole 16-pixel blocks, so JPEG keeps their colours apart.
    const QImage upright = Quadrants(64000, 32);
    TempDir dir;
    std::vector<OrientationWrite> writes;
    for (const OrientationCase& o : kOrientations) {
        const auto path = dir / ("strip-orientation-" + std::to_string(o.value) + ".jpg");
        SaveImage(StoredAs(upright, o.value), path);
        writes.push_back({path, o.value});
    }
    WriteOrientations(writes);

    for (const OrientationWrite& w : writes) {
        SCOPED_TRACE(w.photo.filename().string());
        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(w.photo, thumbnail));
        EXPECT_EQ(CountOffQuadrantPixels(thumbnail), 0) << QuadrantNames(thumbnail);
    }
}

// An Exif block whose IFD0 holds one entry with tag 0x0112 (Orientation) and no IFD1.
struct OrientationEntry {
    bool bigEndian;
    std::uint16_t type;  // 3 SHORT, 4 LONG
    std::uint32_t count;
    std::uint16_t value;
    std::uint16_t entriesClaimed = 1;  // more than 1: the directory runs past the block
};

QByteArray OrientationExifSegment(const OrientationEntry& e) {
    QByteArray tiff;
    const auto u16 = [&](std::uint32_t v) {
        const char high = char(v >> 8 & 0xFF);
        const char low = char(v & 0xFF);
        tiff.append(e.bigEndian ? high : low).append(e.bigEndian ? low : high);
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(e.bigEndian ? v >> 16 : v & 0xFFFF);
        u16(e.bigEndian ? v & 0xFFFF : v >> 16);
    };
    tiff.append(e.bigEndian ? "MM" : "II", 2); u16(42); u32(8);  // header, 8 bytes
    u16(e.entriesClaimed);                                       // IFD0 at 8
    u16(0x0112); u16(e.type); u32(e.count);
    if (e.type == 3) {                                           // a SHORT fills the first 2 value bytes
        u16(e.value); u16(0);
    } else {
        u32(e.value);
    }
    u32(0);                                                      // no IFD1
    return App1Segment(tiff);
}

TEST(AnOrientationTag, turnsTheSquareOnlyWhenItIsOneShortFrom1To8InAnIntactDirectory) {
    struct Case {
        const char* name;
        OrientationEntry entry;
        int shown;  // the orientation the square must be turned by
    };
    const Case cases[] = {
        {"SHORT 6, little-endian", {false, 3, 1, 6}, 6},
        {"SHORT 6, big-endian", {true, 3, 1, 6}, 6},
        {"SHORT 8, big-endian", {true, 3, 1, 8}, 8},
        {"value 0", {false, 3, 1, 0}, 1},
        {"value 9", {true, 3, 1, 9}, 1},
        {"value 65535", {false, 3, 1, 65535}, 1},
        {"a LONG", {false, 4, 1, 6}, 1},
        {"two SHORTs", {false, 3, 2, 6}, 1},
        {"directory cut short", {false, 3, 1, 6, 2}, 1},
    };
    const QImage upright = Quadrants(160, 120);
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "photo.jpg";
        const QByteArray picture = JpegOf(StoredAs(upright, c.shown));
        const QByteArray file = picture.left(2) + OrientationExifSegment(c.entry) + picture.mid(2);
        testing::WriteBytes(path, {file.begin(), file.end()});

        QImage thumbnail;
        ASSERT_TRUE(MakeThumbnail(path, thumbnail));
        EXPECT_EQ(CountOffQuadrantPixels(thumbnail), 0) << QuadrantNames(thumbnail);
    }
}

}  // namespace
}  // namespace veltrin
