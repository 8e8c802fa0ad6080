/*
 * Checks the tree of drawable objects and the style that supplies its pens, fonts and spacing. Hit
 * tests and drawing both walk a node's children in order, so the tests build small trees in which
 * a different order would give another answer. The font tests measure through a DrawContext,
 * because fitting a font leaves it selected there and the ascent can be read back afterwards.
 */
#include "calendar/cal_style.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "calendar/cal_day.h"
#include "core/dates.h"
#include "pixels.h"
#include "support/qt_environment.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::InkBox;

TEST(ACalObjTree, answersHitTestsWithTheFirstLeafInsideItsParent) {
    CalObj parent;
    parent.rect = {10, 10, 100, 100};
    CalDay first, second, outside;
    first.Set({20, 20, 84, 84}, 2007, 3, 1);   // stored as (20, 20, 85, 85)
    second.Set({84, 20, 148, 84}, 2007, 3, 2);  // shares x = 84 with the first
    outside.Set({0, 0, 9, 9}, 2007, 3, 3);
    CalObj empty;  // all zero: never asked, even for (0, 0)
    empty.children.push_back(&outside);
    // The order matters: `first` comes before `second`, so it wins at x = 84, which both cover.
    // The second leaf reaches past x = 100, but the parent's right edge cuts it off there.
    parent.children = {&testing::TestStyle().pens[0], &empty, &first, &second, &outside};

    struct Case {
        const char* name;
        Point p;
        const CalObj* expected;
    };
    const Case cases[] = {
        {"left and top edge are inside", {20, 20}, &first},
        {"shared border answers the earlier leaf", {84, 50}, &first},
        {"the later leaf past the border", {85, 50}, &second},
        {"the parent's right edge bounds its children", {100, 50}, nullptr},
        {"bottom edge of the leaves is outside", {50, 85}, nullptr},
        {"inside the parent but in no leaf", {15, 15}, nullptr},
        {"a leaf outside the parent is never reached", {5, 5}, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(parent.HitTest(c.p), c.expected) << c.name;
    EXPECT_EQ(empty.HitTest({0, 0}), nullptr);
}

// Draws a line in whatever pen the context holds, as a cell draws its outline.
class PenProbe : public CalObj {
public:
    void Draw(DrawContext& dc) override { dc.Line({0, 1}, {8, 1}); }
};

TEST(ACalObjTree, drawsEachChildWithTheStateItsEarlierSiblingsLeft) {
    CalStyle& style = testing::TestStyle();
    PenProbe probe;
    CalObj tree;
    tree.children = {&style.pens[3], &probe, &style.pens[2]};
    QImage image = MakeBitmap(10, 3);
    DrawContext dc(image);
    // A colour that neither style pen has, so the probe's line shows whether the pen before it in
    // the tree took effect.
    dc.SelectPen(Pen{Rgb(1, 2, 3)});
    tree.Draw(dc);
    // The line to (8, 1) leaves out its end point, so the ink covers x = 0 to 7 and the box ends
    // at 8.
    EXPECT_EQ(InkBox(image, {0, 0, 10, 3}, Rgb(0, 0, 0)), (Rect{0, 1, 8, 2})) << "the pen before the probe";
    // SelectPen returns the pen it replaces, which is how the test reads the one left selected.
    EXPECT_EQ(dc.SelectPen(Pen{}).color, Rgb(126, 114, 98)) << "the pen after it stays selected";
}

TEST(ACalStyle, fitsTheLargeNameFontToItsTargetAscentAndAlwaysStops) {
    QImage image = MakeBitmap(1, 1);
    DrawContext dc(image);
    dc.SelectFont(LargeNameFont(-64));
    // Measured rather than written down, because the ascent depends on the font in use. One more
    // than this is within the tolerance of 1, so a fit to that target must keep -64.
    const int ascentAt64 = dc.Ascent();

    struct Case {
        const char* name;
        int target;
        bool reached;
    };
    const Case cases[] = {
        {"the program's target", 58, true},
        {"a target the start height already meets", ascentAt64 + 1, true},
        {"a small target", 20, true},
        {"a target no height reaches", 500, false},
        {"a target below every height", -50, false},
    };
    for (const Case& c : cases) {
        const int height = FitLargeNameFont(dc, c.target);
        const int ascent = dc.Ascent();
        EXPECT_LT(height, 0) << c.name;
        if (c.reached) {
            EXPECT_LE(std::abs(ascent - c.target), 1) << c.name << ": ascent " << ascent;
        }
        if (c.target == ascentAt64 + 1) {
            EXPECT_EQ(height, -64) << c.name << " is not refitted";
        }
    }
    // The steps 32, 16, ..., 1 run out at the far ends.
    EXPECT_EQ(FitLargeNameFont(dc, 500), -127);
    // From the start height -64 the steps add up to 63, so the far ends are -64 - 63 = -127 and
    // -64 + 63 = -1. The height thus stays negative.
    EXPECT_EQ(FitLargeNameFont(dc, -50), -1);

    dc.Select(*testing::TestStyle().fonts[3].handle);
    EXPECT_LE(std::abs(dc.Ascent() - 58), 1) << "font 3 as CreateFonts made it";
}

TEST(ACalStyle, spacesMonthNamesFromTheBearingsAndTheLongestNameWidth) {
    struct Case {
        const char* name;
        SideBearings bearings;
        int width;
        int spacing;
    };
    // The smaller of two values wins: (left + right) / -3, and a limit that shrinks as the name
    // gets wider. Bearings of {-6, -6} give 4, but a width of 151 allows 1; {6, 6} give -4, which
    // stands at width 150. Width 0 sets no limit, so {-6, -3} keep their 3.
    const Case cases[] = {
        {"wide name, small bearings", {2, 2}, 400, -1},
        {"name of 228 pixels", {0, 0}, 228, -1},
        {"name of 227 pixels", {0, 0}, 227, 0},
        {"name of 151 pixels", {-6, -6}, 151, 1},
        {"bearings win when smaller", {6, 6}, 150, -4},
        {"overhanging glyphs on a wide name", {-3, -3}, 500, -1},
        {"no name: bearings alone", {3, 3}, 0, -2},
        {"no name, overhanging glyphs", {-6, -3}, 0, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(MonthNameSpacing(c.bearings, c.width), c.spacing) << c.name;
}

TEST(ACalStyle, createsFontsForAnEmptyLongestMonthName) {
    CalStyle style;
    QImage image = MakeBitmap(1, 1);
    DrawContext dc(image);
    {
        // The locale's names are shared by the whole process, so the name comes back as soon as
        // this block ends.
        const testing::RestoreOnExit<std::string> keepName(Locale().longestMonthName);
        Locale().longestMonthName.clear();
        style.CreateFonts(dc);
    }
    // With no name to take letters from, the bearings are those of character 0, read in the font
    // CreateFonts left selected.
    const SideBearings b = dc.CharBearings(QChar(0));
    EXPECT_EQ(style.monthNameSpacing, (b.left + b.right) / -3);
    for (const auto& font : style.fonts) EXPECT_TRUE(font.handle.has_value());
}

}  // namespace
}  // namespace veltrin
