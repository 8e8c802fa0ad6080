// Small helpers for tests that read back what was drawn.
#pragma once

#include <QImage>

#include <algorithm>
#include <ostream>

#include "platform/draw_types.h"

namespace veltrin::testing {

inline Color PixelAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return Rgb(qRed(p), qGreen(p), qBlue(p));
}

// Smallest rectangle that holds every pixel of a colour inside an area; empty if none.
inline Rect InkBox(const QImage& image, const Rect& area, Color ink) {
    Rect box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (PixelAt(image, x, y) != ink) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box.IsEmpty() ? Rect{} : box;
}

}  // namespace veltrin::testing

namespace veltrin {
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}
inline std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << "rgb(" << int{c.r} << ',' << int{c.g} << ',' << int{c.b} << ')';
}
}  // namespace veltrin
