#include "platform/font.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace veltrin {

Font Font::FromDefaultGui(const QString& face, int height, int weight) {
    QFont f = QGuiApplication::font();
    f.setFamilies({face});
    f.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    if (height < 0) {
        f.setPixelSize(-height);
    } else if (height > 0) {
        // The cell height of a face is about 1.2 em; walk down from the height
        // itself to the largest em size whose cell still fits.
        int px = height;
        f.setPixelSize(px);
        while (px > 1 && QFontMetrics(f).height() > height) f.setPixelSize(--px);
    }
    return Font(f);
}

int Font::DefaultGuiWeight() {
    return QGuiApplication::font().weight();
}

}  // namespace veltrin
