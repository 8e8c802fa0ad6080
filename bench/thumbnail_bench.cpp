// Times a thumbnail of a 12-megapixel camera JPEG against a full decode of the same file.
//
//   thumbnail_bench [repetitions] [photo.jpg]
//
// Without a photo it builds one: 4000 x 3000 pixels of gradient and sensor-like noise,
// quality 90, carrying the Exif block (with its embedded thumbnail) of a corpus file.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_support.h"
#include "photos/thumbnail_maker.h"

namespace {

using namespace veltrin::bench;

QByteArray ReadFile(const std::filesystem::path& path) {
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Segments before the scan, each:
//   2 bytes marker FF xx, 2 bytes big-endian length (counting itself), length - 2 bytes data.
// Returns {offset, size} of the whole segment with the wanted marker, or {0, 0}.
std::pair<qsizetype, qsizetype> FindSegment(const QByteArray& jpeg, unsigned char wanted) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    if (jpeg.size() < 2 || byte(0) != 0xFF || byte(1) != 0xD8) return {0, 0};
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && byte(pos) == 0xFF) {
        const unsigned char marker = byte(pos + 1);
        if (marker == 0xDA || marker == 0xD9) break;  // start of scan, end of image
        const qsizetype length = qsizetype{byte(pos + 2)} << 8 | byte(pos + 3);
        if (length < 2 || pos + 2 + length > jpeg.size()) break;
        if (marker == wanted) return {pos, 2 + length};
        pos += 2 + length;
    }
    return {0, 0};
}

QImage CameraLikePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(12345);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto channel = [&](float base) {
                return std::clamp(static_cast<int>(base + noise(random)), 0, 255);
            };
            const float fx = static_cast<float>(x) / static_cast<float>(width);
            const float fy = static_cast<float>(y) / static_cast<float>(height);
            // Broad gradients plus a few soft shapes, like sky, ground and something in between.
            const float blob = ((x / 250 + y / 250) % 2) ? 30.0f : 0.0f;
            line[x] = qRgb(channel(60 + 150 * fx + blob), channel(90 + 120 * fy), channel(200 - 140 * fy + blob));
        }
    }
    return image;
}

QByteArray EncodeJpeg(const QImage& picture) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    return writer.write(picture) ? encoded : QByteArray();
}

// The encoded picture with the corpus file's Exif segment in place of JFIF.
QByteArray WithExifOf(const QByteArray& encoded, const std::filesystem::path& exifDonor) {
    const QByteArray donor = ReadFile(exifDonor);
    const auto [exifAt, exifSize] = FindSegment(donor, 0xE1);
    if (exifSize == 0) return {};
    const auto [jfifAt, jfifSize] = FindSegment(encoded, 0xE0);
    const qsizetype rest = jfifSize ? jfifAt + jfifSize : 2;
    return encoded.left(2) + donor.mid(exifAt, exifSize) + encoded.mid(rest);
}

bool WriteFile(const std::filesystem::path& path, const QByteArray& bytes) {
    QFile out(QFile::decodeName(path.c_str()));
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = CountArgument(argc, argv, 1, 1, 15);
    std::filesystem::path photo;
    std::filesystem::path plain;  // the same picture without Exif, when we made it
    if (argc > 2) {
        photo = argv[2];
    } else {
        const std::filesystem::path donor = CorpusFolder() / "canon-ixus.jpg";
        const QByteArray encoded = EncodeJpeg(CameraLikePicture(4000, 3000));
        const QByteArray camera = WithExifOf(encoded, donor);
        if (camera.isEmpty()) {
            std::fprintf(stderr, "could not build the test photo (Exif from %s)\n", donor.c_str());
            return 1;
        }
        const auto stem = std::filesystem::temp_directory_path() / ("veltrin-bench-" + std::to_string(::getpid()));
        photo = stem.string() + "-camera.jpg";
        plain = stem.string() + "-plain.jpg";
        if (!WriteFile(photo, camera) || !WriteFile(plain, encoded)) {
            std::fprintf(stderr, "could not write %s\n", photo.c_str());
            return 1;
        }
    }

    const QImage header(QFile::decodeName(photo.c_str()));
    std::printf("photo: %s, %d x %d, %.1f MB\n", photo.c_str(), header.width(), header.height(),
                static_cast<double>(std::filesystem::file_size(photo)) / 1e6);

    // One untimed round of each so that plugin loading and the page cache are out of the way.
    QImage thumbnail;
    if (!veltrin::MakeThumbnail(photo, thumbnail) || header.isNull() ||
        (!plain.empty() && !veltrin::MakeThumbnail(plain, thumbnail))) {
        std::fprintf(stderr, "the photo cannot be read\n");
        return 1;
    }

    // Interleaved so that all of them see the same machine load.
    std::vector<double> ours;
    std::vector<double> oursPlain;
    std::vector<double> full;
    for (int i = 0; i < repetitions; ++i) {
        auto start = Clock::now();
        veltrin::MakeThumbnail(photo, thumbnail);
        ours.push_back(MillisecondsSince(start));

        if (!plain.empty()) {
            start = Clock::now();
            veltrin::MakeThumbnail(plain, thumbnail);
            oursPlain.push_back(MillisecondsSince(start));
        }

        start = Clock::now();
        const QImage decoded(QFile::decodeName(photo.c_str()));
        full.push_back(MillisecondsSince(start));
        if (decoded.isNull()) return 1;
    }

    const double fullMedian = Median(full);
    const double oursMedian = Median(ours);
    std::printf("repetitions: %d each, interleaved\n", repetitions);
    std::printf("full QImage decode:            %8.2f ms\n", fullMedian);
    std::printf("MakeThumbnail:                 %8.2f ms  ratio %.3f (goal: at most 0.25) %s\n", oursMedian,
                oursMedian / fullMedian, oursMedian <= fullMedian / 4 ? "met" : "MISSED");
    if (!oursPlain.empty()) {
        const double plainMedian = Median(oursPlain);
        std::printf("MakeThumbnail, no Exif block:  %8.2f ms  ratio %.3f (scaled decode only)\n", plainMedian,
                    plainMedian / fullMedian);
        std::filesystem::remove(photo);
        std::filesystem::remove(plain);
    }
    return 0;
}
