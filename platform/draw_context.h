// A drawing context over an off-screen image: the state the calendar objects pass
// from one to the next (pen, font, colours, alignment, letter spacing, clip) and
// the few operations they draw with. Pixels land exactly: nothing is antialiased,
// and every rectangle stops short of its right and bottom edge.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <optional>

#include "platform/draw_types.h"
#include "platform/font.h"

namespace veltrin {

enum class BkMode { Transparent, Opaque };
enum class HAlign { Left, Right };
enum class VAlign { Top, Baseline, Bottom };

// The blank space before and after a glyph; negative where the glyph overhangs.
struct SideBearings {
    int left = 0;
    int right = 0;
};

// A new 32-bit off-screen image of the given size, filled with white.
// A white image of width x height logical pixels, made of `ratio` times as many device
// pixels each way, so that what is drawn into it is sharp on a screen of that ratio.
QImage MakeBitmap(int width, int height, double ratio = 1.0);

class DrawContext {
public:
    // Starts like a fresh window context: black pen and text, white brush and
    // background, opaque text background, left and top alignment, no letter
    // spacing, no clip. The image must outlive the context.
    explicit DrawContext(QImage& target);
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    QImage& Target() { return target_; }

    // Each selection returns what it replaces.
    Pen SelectPen(const Pen& pen);
    Font SelectFont(const Font& font);
    Color SelectBrush(Color brush);
    void Select(const Pen& pen) { SelectPen(pen); }
    void Select(const Font& font) { SelectFont(font); }

    Color SetTextColor(Color color);
    Color TextColor() const { return textColor_; }
    BkMode SetBkMode(BkMode mode);
    BkMode GetBkMode() const { return bkMode_; }
    Color SetBkColor(Color color);
    void SetTextAlign(HAlign h, VAlign v);
    // Extra pixels after every letter, negative to pull letters together.
    int SetTextCharacterExtra(int extra);

    void SetClip(const Rect& clip);
    void RemoveClip();

    void FillRect(const Rect& r, Color color);
    // One pixel wide, just inside the rectangle.
    void FrameRect(const Rect& r, Color color);
    // Outline in the pen, inside in the brush.
    void Rectangle(const Rect& r);
    // In the pen, without its end point.
    void Line(Point from, Point to);
    // Copies a w x h block of the source, starting at (sx, sy), to (x, y).
    void BitBlt(int x, int y, int w, int h, const QImage& source, int sx, int sy);

    // At the point as anchored by the alignment, in the font and text colour.
    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text);
    int Ascent();
    SideBearings CharBearings(QChar c);

private:
    const QFontMetrics& Metrics();
    void Fill(int left, int top, int right, int bottom, Color color);
    bool ClippedAway() const { return clip_ && clip_->IsEmpty(); }

    QImage& target_;
    QPainter painter_;
    Pen pen_;
    Font font_;
    Color brush_ = kWhite;
    Color textColor_ = kBlack;
    Color bkColor_ = kWhite;
    BkMode bkMode_ = BkMode::Opaque;
    HAlign hAlign_ = HAlign::Left;
    VAlign vAlign_ = VAlign::Top;
    int charExtra_ = 0;
    std::optional<Rect> clip_;
    // The selected font with the letter spacing applied, made when first needed.
    std::optional<QFont> textFont_;
    std::optional<QFontMetrics> metrics_;
};

}  // namespace veltrin
