/*
 * Paints solid shapes, image blocks and text into a QImage through one QPainter. The Select and
 * Set calls mostly just store state, which a drawing operation reads when it runs. Solid shapes
 * all end in Fill, which drops empty boxes, while text depends on Metrics for a font built on
 * demand and kept until the font or the letter spacing changes.
 */
#include "platform/draw_context.h"

#include <QtMath>

#include <cstdlib>
#include <utility>

namespace veltrin {
namespace {

QColor ToQColor(Color c) {
    return QColor::fromRgb(c.Argb());
}

}  // namespace

QImage MakeBitmap(int width, int height, double ratio) {
    // Rounded up, so that a broken product still covers the last logical pixel: width 101 at ratio
    // 1.25 is 126.25 and gives 127 device pixels.
    QImage image(qCeil(width * ratio), qCeil(height * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

DrawContext::DrawContext(QImage& target) : target_(target), painter_(&target) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
}

DrawContext::~DrawContext() {
    painter_.end();
}

Pen DrawContext::SelectPen(const Pen& pen) {
    return std::exchange(pen_, pen);
}

Font DrawContext::SelectFont(const Font& font) {
    // The metrics are built from textFont_, so both go together; Metrics() makes them again at the
    // next use.
    textFont_.reset();
    metrics_.reset();
    return std::exchange(font_, font);
}

Color DrawContext::SelectBrush(Color brush) {
    return std::exchange(brush_, brush);
}

Color DrawContext::SetTextColor(Color color) {
    return std::exchange(textColor_, color);
}

BkMode DrawContext::SetBkMode(BkMode mode) {
    return std::exchange(bkMode_, mode);
}

Color DrawContext::SetBkColor(Color color) {
    return std::exchange(bkColor_, color);
}

void DrawContext::SetTextAlign(HAlign h, VAlign v) {
    hAlign_ = h;
    vAlign_ = v;
}

int DrawContext::SetTextCharacterExtra(int extra) {
    if (extra != charExtra_) {
        textFont_.reset();
        metrics_.reset();
    }
    return std::exchange(charExtra_, extra);
}

void DrawContext::SetClip(const Rect& clip) {
    clip_ = clip;
    // An empty clip is not passed to the painter, which keeps its former one; ClippedAway() then
    // stops the drawing operations before they reach it.
    if (!clip.IsEmpty()) painter_.setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()));
}

void DrawContext::RemoveClip() {
    clip_.reset();
    painter_.setClipping(false);
}

void DrawContext::Fill(int left, int top, int right, int bottom, Color color) {
    if (right <= left || bottom <= top || ClippedAway()) return;
    painter_.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(color));
}

void DrawContext::FillRect(const Rect& r, Color color) {
    Fill(r.left, r.top, r.right, r.bottom, color);
}

void DrawContext::FrameRect(const Rect& r, Color color) {
    if (r.IsEmpty()) return;
    // The top and bottom rows take the corners, the sides only the rows between. With top 0 and
    // bottom 3 the sides fill row 1; at a height of one or two they are empty and Fill skips them.
    Fill(r.left, r.top, r.right, r.top + 1, color);
    Fill(r.left, r.bottom - 1, r.right, r.bottom, color);
    Fill(r.left, r.top + 1, r.left + 1, r.bottom - 1, color);
    Fill(r.right - 1, r.top + 1, r.right, r.bottom - 1, color);
}

void DrawContext::Rectangle(const Rect& r) {
    Fill(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, brush_);
    FrameRect(r, pen_.color);
}

void DrawContext::Line(Point from, Point to) {
    if (from.y == to.y) {
        // The start is drawn and the end is not, in either direction: from x 5 to x 2 fills 3 up
        // to 6, the pixels 5, 4 and 3. Equal points draw nothing.
        if (from.x < to.x) Fill(from.x, from.y, to.x, from.y + 1, pen_.color);
        else Fill(to.x + 1, from.y, from.x + 1, from.y + 1, pen_.color);
        return;
    }
    if (from.x == to.x) {
        if (from.y < to.y) Fill(from.x, from.y, from.x + 1, to.y, pen_.color);
        else Fill(from.x, to.y + 1, from.x + 1, from.y + 1, pen_.color);
        return;
    }
    // Bresenham's walk, stopping before the end point.
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1;
    const int sy = from.y < to.y ? 1 : -1;
    // dy is negative here. From (0,0) to (3,1) err starts at 3 - 1 = 2, and the walk draws (0,0),
    // (1,0) and (2,1).
    int err = dx + dy;
    for (Point p = from; p != to;) {
        Fill(p.x, p.y, p.x + 1, p.y + 1, pen_.color);
        // Taken before either step, so that both tests judge the same error; a diagonal move
        // passes both.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.y += sy;
        }
    }
}

void DrawContext::BitBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy) {
    if (w <= 0 || h <= 0 || source.isNull() || ClippedAway()) return;
    // Source mode overwrites the target instead of blending; the painter's usual mode must come
    // back afterwards for the other operations.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    // Both rectangles in logical pixels; the source's in its own device pixels.
    const qreal r = source.devicePixelRatio();
    painter_.drawImage(QRectF(x, y, w, h), source, QRectF(sx * r, sy * r, w * r, h * r));
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

const QFontMetrics& DrawContext::Metrics() {
    // The returned reference holds only until SelectFont or a changed letter spacing drops the
    // cache.
    if (!textFont_) {
        textFont_ = font_.qfont();
        if (charExtra_ != 0) textFont_->setLetterSpacing(QFont::AbsoluteSpacing, charExtra_);
    }
    if (!metrics_) metrics_.emplace(*textFont_);
    return *metrics_;
}

void DrawContext::TextOut(int x, int y, const QString& text) {
    if (text.isEmpty() || ClippedAway()) return;
    const QFontMetrics& fm = Metrics();
    const int width = fm.horizontalAdvance(text);
    const int left = hAlign_ == HAlign::Right ? x - width : x;
    int baseline = y;
    // With ascent 12, descent 3 and y 20, Top puts the baseline at 32 and Bottom at 17; Baseline
    // leaves it at 20.
    if (vAlign_ == VAlign::Top) baseline = y + fm.ascent();
    else if (vAlign_ == VAlign::Bottom) baseline = y - fm.descent();
    if (bkMode_ == BkMode::Opaque) Fill(left, baseline - fm.ascent(), left + width, baseline + fm.descent(), bkColor_);
    // textFont_ is filled by the Metrics() call above, which must therefore come first.
    painter_.setFont(*textFont_);
    painter_.setPen(ToQColor(textColor_));
    painter_.drawText(QPoint(left, baseline), text);
}

int DrawContext::TextWidth(const QString& text) {
    return Metrics().horizontalAdvance(text);
}

int DrawContext::Ascent() {
    return Metrics().ascent();
}

SideBearings DrawContext::CharBearings(QChar c) {
    const QFontMetrics& fm = Metrics();
    return {fm.leftBearing(c), fm.rightBearing(c)};
}

}  // namespace veltrin
