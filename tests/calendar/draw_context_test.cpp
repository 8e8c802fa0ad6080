/*
 * Checks drawing by painting into small white bitmaps and reading the pixels back, either one by
 * one through ExpectPixels or as the InkBox around one colour. Rectangles are half-open
 * throughout: left and top belong to them, right and bottom do not. The shape, line, clip and copy
 * tests draw inside an inner block, so the context is gone before the image is read. The text
 * tests measure on a one-pixel bitmap and derive the expected values from those measurements
 * instead of from fixed font sizes.
 */
#include "platform/draw_context.h"

#include <gtest/gtest.h>

#include "calendar/cal_style.h"
#include "pixels.h"
#include "support/qt_environment.h"

namespace veltrin {
namespace {

using testing::InkBox;
using testing::PixelAt;

constexpr Color kRed = Rgb(204, 51, 51);
constexpr Color kBlue = Rgb(0, 0, 200);

struct PixelCase {
    int x, y;
    Color expected;
};

void ExpectPixels(const QImage& image, std::initializer_list<PixelCase> cases) {
    for (const PixelCase& c : cases) {
        EXPECT_EQ(PixelAt(image, c.x, c.y), c.expected) << "at (" << c.x << ", " << c.y << ")";
    }
}

TEST(ADrawContext, fillsFramesAndOutlinesUpToButExcludingRightAndBottom) {
    QImage image = MakeBitmap(40, 20);
    {
        DrawContext dc(image);
        // Columns 2 to 5 and rows 3 to 7 turn red, so (5, 7) is the last red pixel, and (6, 7) and
        // (5, 8) stay white.
        dc.FillRect({2, 3, 6, 8}, kRed);
        dc.FrameRect({10, 2, 16, 9}, kBlack);
        dc.SelectPen(Pen{kBlue});
        dc.SelectBrush(kRed);
        dc.Rectangle({20, 2, 26, 9});
        dc.FillRect({30, 5, 30, 9}, kBlack);  // zero width
        dc.FillRect({36, 5, 33, 9}, kBlack);  // turned inside out
    }
    ExpectPixels(image, {
        {2, 3, kRed}, {5, 7, kRed}, {6, 7, kWhite}, {5, 8, kWhite}, {1, 3, kWhite}, {2, 2, kWhite},
        // frame: one pixel on the inside of each edge, the inside left alone
        {10, 2, kBlack}, {15, 2, kBlack}, {10, 8, kBlack}, {15, 8, kBlack}, {10, 5, kBlack}, {15, 5, kBlack},
        {11, 3, kWhite}, {14, 7, kWhite}, {16, 5, kWhite}, {12, 9, kWhite},
        // rectangle: pen outline where the frame would be, brush inside
        {20, 2, kBlue}, {25, 8, kBlue}, {21, 3, kRed}, {24, 7, kRed}, {26, 5, kWhite}, {22, 9, kWhite},
    });
    // The search starts at x = 28, right of the black frame that ends at 16, so black found here
    // could only come from the two degenerate fills.
    EXPECT_EQ(InkBox(image, {28, 0, 40, 20}, kBlack), Rect{});
}

TEST(ADrawContext, drawsLinesInThePenWithoutTheirEndPoint) {
    struct LineCase {
        const char* name;
        Point from, to;
        Rect ink;  // every pen pixel lies in here, and it is filled out to its corners
    };
    // The start point is drawn and the end point is not, so direction shifts the ink: from 9 to 2
    // covers columns 3 to 9, giving {3, 5, 10, 6}, while 2 to 9 covers 2 to 8.
    const LineCase cases[] = {
        {"rightwards", {2, 5}, {9, 5}, {2, 5, 9, 6}},
        {"leftwards", {9, 5}, {2, 5}, {3, 5, 10, 6}},
        {"downwards", {4, 1}, {4, 8}, {4, 1, 5, 8}},
        {"upwards", {4, 8}, {4, 1}, {4, 2, 5, 9}},
        {"diagonal", {1, 1}, {6, 6}, {1, 1, 6, 6}},
        {"a single point", {3, 3}, {3, 3}, {}},
    };
    for (const LineCase& c : cases) {
        QImage image = MakeBitmap(12, 12);
        {
            DrawContext dc(image);
            dc.SelectPen(Pen{kRed});
            dc.Line(c.from, c.to);
        }
        EXPECT_EQ(InkBox(image, {0, 0, 12, 12}, kRed), c.ink) << c.name;
        EXPECT_EQ(PixelAt(image, c.to.x, c.to.y), kWhite) << c.name;
    }
}

TEST(ADrawContext, clipsToOneRectangleUntilTheClipIsRemoved) {
    QImage image = MakeBitmap(20, 10);
    QImage source = MakeBitmap(20, 10);
    // Same value as kBlue, so a block copied through the empty clip would show up in the last
    // check.
    source.fill(QColor(0, 0, 200));
    {
        DrawContext dc(image);
        dc.SetClip({4, 2, 8, 6});
        dc.FillRect({0, 0, 20, 10}, kRed);
        // Replaces the first clip. An empty clip has to block everything, not count as no clip,
        // for fill, text and block copy alike.
        dc.SetClip({10, 0, 10, 10});  // empty: nothing gets through
        dc.FillRect({0, 0, 20, 10}, kBlack);
        dc.SetTextColor(kBlack);
        dc.TextOut(0, 0, QStringLiteral("WW"));
        dc.BitBlt(0, 0, 20, 10, source, 0, 0);
        dc.RemoveClip();
        dc.FillRect({18, 8, 20, 10}, kBlack);
    }
    EXPECT_EQ(InkBox(image, {0, 0, 20, 10}, kRed), (Rect{4, 2, 8, 6}));
    EXPECT_EQ(InkBox(image, {0, 0, 20, 10}, kBlack), (Rect{18, 8, 20, 10}));
    EXPECT_EQ(InkBox(image, {0, 0, 20, 10}, kBlue), Rect{});
}

TEST(ADrawContext, copiesBlocksPixelForPixel) {
    QImage source = MakeBitmap(50, 50);
    for (int y = 0; y < 50; ++y) {
        // Each pixel carries its own coordinates, x * 5 in red and y * 5 in green, at most 245, so
        // a copied pixel tells where it came from.
        for (int x = 0; x < 50; ++x) source.setPixel(x, y, qRgb(x * 5, y * 5, 7));
    }
    QImage image = MakeBitmap(30, 30);
    {
        DrawContext dc(image);
        dc.BitBlt(3, 4, 10, 12, source, 20, 30);
    }
    EXPECT_EQ(PixelAt(image, 3, 4), Rgb(100, 150, 7));
    // The last copied pixel comes from source (20 + 9, 30 + 11) = (29, 41), hence 145 and 205.
    EXPECT_EQ(PixelAt(image, 12, 15), Rgb(145, 205, 7));
    EXPECT_EQ(PixelAt(image, 13, 15), kWhite);
    EXPECT_EQ(PixelAt(image, 12, 16), kWhite);
    EXPECT_EQ(PixelAt(image, 2, 4), kWhite);
}

// Draws one text with an alignment into a fresh image.
QImage Text(const QString& text, int x, int y, HAlign h, VAlign v, BkMode mode = BkMode::Transparent) {
    QImage image = MakeBitmap(120, 60);
    DrawContext dc(image);
    dc.SelectFont(*testing::TestStyle().fonts[0].handle);
    dc.SetBkMode(mode);
    dc.SetBkColor(kBlue);
    dc.SetTextAlign(h, v);
    dc.TextOut(x, y, text);
    return image;
}

TEST(ADrawContext, anchorsTextAtItsAlignmentPoint) {
    QImage probe = MakeBitmap(1, 1);
    DrawContext dc(probe);
    dc.SelectFont(*testing::TestStyle().fonts[0].handle);
    const QString text = QStringLiteral("HEH");
    const int width = dc.TextWidth(text);
    const int ascent = dc.Ascent();
    ASSERT_GT(width, 0);

    // Flat letters sit on the baseline: their last row of ink is just above it.
    const QImage baseline = Text(text, 10, 40, HAlign::Left, VAlign::Baseline);
    const Rect ink = InkBox(baseline, {0, 0, 120, 60}, kBlack);
    EXPECT_EQ(ink.bottom, 40);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + width);

    EXPECT_EQ(Text(text, 10 + width, 40, HAlign::Right, VAlign::Baseline), baseline) << "right ends at the anchor";
    EXPECT_EQ(Text(text, 10, 40 - ascent, HAlign::Left, VAlign::Top), baseline) << "top is one ascent above";
    const QImage bottom = Text(text, 10, 50, HAlign::Left, VAlign::Bottom);
    // The bottom anchor is one descent below the baseline, and these letters end at the baseline,
    // so the ink ends at 50 minus the descent.
    EXPECT_EQ(InkBox(bottom, {0, 0, 120, 60}, kBlack).bottom, 50 - QFontMetrics(testing::TestStyle().fonts[0].handle->qfont()).descent());

    // An opaque background fills the text's box, ascent plus descent high.
    const QImage opaque = Text(text, 10, 40, HAlign::Left, VAlign::Baseline, BkMode::Opaque);
    const Rect box = InkBox(opaque, {0, 0, 120, 60}, kBlue);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 10 + width);
    EXPECT_EQ(box.top, 40 - ascent);
}

TEST(ADrawContext, measuresLetterSpacingAfterEveryLetterAndReadsSideBearings) {
    QImage probe = MakeBitmap(1, 1);
    DrawContext dc(probe);
    dc.SelectFont(*testing::TestStyle().fonts[3].handle);
    const QString text = QStringLiteral("March");
    const int plain = dc.TextWidth(text);
    EXPECT_EQ(dc.SetTextCharacterExtra(-7), 0);
    // The extra counts after the last letter too: five letters at -7 take off 35, not the 28 of
    // four gaps.
    EXPECT_EQ(dc.TextWidth(text), plain - 5 * 7);
    // The setter returns the previous extra, so a caller can put it back.
    EXPECT_EQ(dc.SetTextCharacterExtra(0), -7);
    EXPECT_EQ(dc.TextWidth(text), plain);

    // A straight letter keeps clear of both sides; the hook of a j reaches back.
    const SideBearings h = dc.CharBearings(QLatin1Char('H'));
    EXPECT_GT(h.left, 0);
    EXPECT_GT(h.right, 0);
    EXPECT_LT(dc.CharBearings(QLatin1Char('j')).left, 0);
}

}  // namespace
}  // namespace veltrin
