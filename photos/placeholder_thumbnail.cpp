#include "photos/placeholder_thumbnail.h"

#include <QColor>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

#include <map>

#include "photos/thumbnail_maker.h"

namespace veltrin {

namespace {

QImage Draw(int square, double ratio) {
    QImage image(square, square, QImage::Format_RGB32);
    image.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter painter(&image);
    // One device pixel for every logical one, so that the frame stays as thin as the
    // cells' own lines at any scale.
    const int frame = std::max(1, qRound(ratio));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, square, frame);
    painter.drawRect(0, square - frame, square, frame);
    painter.drawRect(0, 0, frame, square);
    painter.drawRect(square - frame, 0, frame, square);
    painter.end();
    image.setDevicePixelRatio(static_cast<qreal>(square) / kThumbnailSide);
    return image;
}

}  // namespace

namespace {

// Made on the worker thread as a batch needs it; the window's thread may ask too.
QMutex& DrawnLock() {
    static QMutex mutex;
    return mutex;
}
std::map<int, QImage>& Drawn() {
    static std::map<int, QImage> drawn;
    return drawn;
}

}  // namespace

QImage PlaceholderThumbnail(double ratio) {
    const int square = std::max(1, qRound(kThumbnailSide * ratio));
    const QMutexLocker lock(&DrawnLock());
    auto [it, fresh] = Drawn().try_emplace(square);
    if (fresh) it->second = Draw(square, ratio);
    return it->second;
}

bool IsPlaceholder(const QImage& image) {
    if (image.isNull()) return false;
    // Copies share the pixels drawn once, and so their key.
    const QMutexLocker lock(&DrawnLock());
    for (const auto& [square, drawn] : Drawn()) {
        if (drawn.cacheKey() == image.cacheKey()) return true;
    }
    return false;
}

}  // namespace veltrin
