/*
 * Draws with the shape painter on small in-memory surfaces and reads the pixels back. The bounds
 * of the ink show how far a shape reaches, and single pixels show its colour and what lies within
 * those bounds. Rectangles are half-open throughout: left and top belong to them, right and bottom
 * do not, whereas lines include both of their end points. The tests also cover empty shapes, null
 * painters, and how a moved, clipped or antialiased painter changes the result.
 */
#include "platform/ShapePainter.h"

#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

using Platform::CPaintSurface;
using Platform::CQtShapePainter;
using Platform::LineStyle;
using Platform::Point;
using Platform::Rect;

// Pixels read back with alpha in the top byte, then red, green and blue. White is what an
// untouched surface shows.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kRed = 0xFFFF0000u;
const Platform::ShapeColor kRedColor{255, 0, 0};

TEST(QtShapePainterTest, FillRectCoversLeftTopButNotRightBottom) {
    // The first covers columns 2 to 6 and rows 3 to 4. The third has no width and the fourth has
    // its right edge left of its left edge; both count as empty, and the inverted one is not
    // turned round.
    const Rect cases[] = {{2, 3, 7, 5}, {0, 0, 1, 1}, {5, 5, 5, 9}, {6, 6, 4, 8}};
    for (const Rect& rect : cases) {
        CPaintSurface surface(12, 12);
        CQtShapePainter().FillRect(surface.GetPainter(), rect, kRedColor);
        const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
        EXPECT_EQ(surface.GetInkBounds(), empty ? Rect{} : rect) << rect.left << "," << rect.top;
        if (!empty) {
            EXPECT_EQ(surface.GetPixel(rect.left, rect.top), kRed);
            // The last pixel inside lies one before each far edge, which is (6, 4) for the first
            // case.
            EXPECT_EQ(surface.GetPixel(rect.right - 1, rect.bottom - 1), kRed);
        }
    }
}

// Many rectangles in one call cover what each one's FillRect covers, in their order (the later over
// the earlier), under the painter's clip and move; empty ones paint nothing.
TEST(QtShapePainterTest, FillRectsCoverWhatEachFillRectCovers) {
    // Even places are drawn red and odd ones blue. The first two cross at the single pixel (3, 2),
    // where the later blue must win, and the third has no width.
    const std::vector<Rect> rects = {{1, 1, 4, 9}, {3, 2, 12, 3}, {6, 6, 6, 9}, {8, 5, 15, 15}, {0, 14, 2, 16}};
    const Platform::ShapeColor kBlueColor{0, 0, 255};
    const struct {
        const char* name;
        QPoint moved;
        QRect clip;  // null: none
        bool smooth;
    } cases[] = {
        {"plain", {}, {}, false},
        {"moved", {2, -1}, {}, false},
        {"clipped", {}, QRect(2, 0, 9, 12), false},
        {"antialiased", {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPaintSurface each(16, 16);
        CPaintSurface all(16, 16);
        for (CPaintSurface* surface : {&each, &all}) {
            QPainter* painter = surface->GetPainter();
            painter->save();
            // Moving by (2, -1) takes {8, 5, 15, 15} to {10, 4, 17, 14}, one column past the
            // surface, so this case also tests cutting at the edge.
            painter->translate(c.moved);
            painter->setRenderHint(QPainter::Antialiasing, c.smooth);
            if (!c.clip.isNull()) {
                // QRect takes a width and a height: (2, 0, 9, 12) leaves columns 2 to 10 and rows
                // 0 to 11, so the last rectangle, which starts at row 14, disappears.
                painter->setClipRect(c.clip);
            }
            if (surface == &each) {
                for (std::size_t i = 0; i < rects.size(); ++i) {
                    CQtShapePainter().FillRect(painter, rects[i], i % 2 == 0 ? kRedColor : kBlueColor);
                }
            } else {
                // Grouping by colour draws the last red rectangle before both blue ones. It
                // touches neither of them, so the picture stays the same as in list order.
                CQtShapePainter().FillRects(painter, {rects[0], rects[2], rects[4]}, kRedColor);
                CQtShapePainter().FillRects(painter, {rects[1], rects[3]}, kBlueColor);
            }
            painter->restore();
        }
        // The blue ones go over the red ones only where the red ones were drawn first; the
        // rectangles of one colour do not meet, so the order within a call shows nowhere.
        for (std::int32_t y = 0; y < 16; ++y) {
            for (std::int32_t x = 0; x < 16; ++x) {
                ASSERT_EQ(all.GetPixel(x, y), each.GetPixel(x, y)) << x << "," << y;
            }
        }
        // Two blank surfaces would also agree pixel by pixel; this shows that something was drawn.
        EXPECT_NE(all.GetInkBounds(), Rect{});
    }
    CPaintSurface surface(4, 4);
    // A null painter and an empty list are both accepted and draw nothing.
    CQtShapePainter().FillRects(nullptr, {{0, 0, 2, 2}}, kRedColor);
    CQtShapePainter().FillRects(surface.GetPainter(), {}, kRedColor);
    EXPECT_EQ(surface.GetInkBounds(), Rect{});
}

TEST(QtShapePainterTest, PolylinesIncludeTheirLastPoint) {
    {
        CPaintSurface surface(10, 10);
        CQtShapePainter().DrawPolyline(surface.GetPainter(), {{4, 6}}, 1, kRedColor);
        EXPECT_EQ(surface.GetInkBounds(), (Rect{4, 6, 5, 7})) << "one point is one pixel";
    }
    {
        CPaintSurface surface(10, 10);
        // The path runs right to (6, 1) and down to (6, 4). As both ends are drawn, the half-open
        // bounds end one further, at 7 and 5. The pixel (3, 3) is inside those bounds but off the
        // path, so it must stay white.
        CQtShapePainter().DrawPolyline(surface.GetPainter(), {{1, 1}, {6, 1}, {6, 4}}, 1, kRedColor);
        EXPECT_EQ(surface.GetInkBounds(), (Rect{1, 1, 7, 5}));
        EXPECT_EQ(surface.GetPixel(6, 4), kRed);
        EXPECT_EQ(surface.GetPixel(3, 1), kRed);
        EXPECT_EQ(surface.GetPixel(3, 3), kWhite);
    }
    {
        CPaintSurface surface(10, 10);
        CQtShapePainter().DrawPolyline(surface.GetPainter(), {}, 1, kRedColor);
        EXPECT_EQ(surface.GetInkBounds(), Rect{});
    }
    {
        // A wide pen is thicker than one pixel across the line, and not smoothed.
        CPaintSurface surface(20, 20);
        // A width of 3 centred on row 10 reaches rows 9 and 11. Both must be pure red, since
        // smoothing would blend them with the background.
        CQtShapePainter().DrawPolyline(surface.GetPainter(), {{3, 10}, {16, 10}}, 3, kRedColor);
        EXPECT_EQ(surface.GetPixel(9, 9), kRed);
        EXPECT_EQ(surface.GetPixel(9, 11), kRed);
        EXPECT_EQ(surface.GetPixel(9, 13), kWhite);
    }
}

// A one-pixel line across or down covers the pixels from its first point to its last, both
// included, and nothing else: whichever way it runs, where the painter is moved, antialiased or
// cut by a clip.
TEST(QtShapePainterTest, StraightLinesCoverBothEndsAndNothingElse) {
    // The expected ink is in surface coordinates. In the moved case, x is 1 + 3 = 4 and y runs
    // from 2 + 2 = 4 to 8 + 2 = 10, which as a half-open rectangle is {4, 4, 5, 11}.
    const struct {
        const char* name;
        Point from;
        Point to;
        QPoint moved;
        bool smooth;
        Rect clip;    // empty: none
        Rect inked;   // what the surface shows
    } cases[] = {
        {"across", {2, 5}, {9, 5}, {}, false, {}, {2, 5, 10, 6}},
        {"across, leftwards", {9, 5}, {2, 5}, {}, false, {}, {2, 5, 10, 6}},
        {"down", {4, 1}, {4, 11}, {}, false, {}, {4, 1, 5, 12}},
        {"up", {4, 11}, {4, 1}, {}, false, {}, {4, 1, 5, 12}},
        {"a point", {7, 7}, {7, 7}, {}, false, {}, {7, 7, 8, 8}},
        {"moved", {1, 2}, {1, 8}, {3, 2}, false, {}, {4, 4, 5, 11}},
        {"antialiased", {2, 3}, {12, 3}, {}, true, {}, {2, 3, 13, 4}},
        {"clipped", {0, 6}, {15, 6}, {}, false, {3, 0, 8, 16}, {3, 6, 8, 7}},
        {"past the surface", {-5, 2}, {30, 2}, {}, false, {}, {0, 2, 16, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPaintSurface surface(16, 16);
        QPainter* painter = surface.GetPainter();
        painter->save();
        painter->translate(c.moved);
        painter->setRenderHint(QPainter::Antialiasing, c.smooth);
        if (c.clip.right > c.clip.left) {
            // The half-open clip is converted to position and size: {3, 0, 8, 16} becomes a
            // rectangle 5 wide and 16 high.
            painter->setClipRect(QRect(c.clip.left, c.clip.top, c.clip.Width(), c.clip.Height()));
        }
        CQtShapePainter().DrawPolyline(painter, {c.from, c.to}, 1, kRedColor);
        painter->restore();
        EXPECT_EQ(surface.GetInkBounds(), c.inked);
        // Matching bounds prove that nothing lies outside; reading each pixel within them proves
        // that there are no gaps and no blended colours.
        for (std::int32_t y = c.inked.top; y < c.inked.bottom; ++y) {
            for (std::int32_t x = c.inked.left; x < c.inked.right; ++x) {
                EXPECT_EQ(surface.GetPixel(x, y), kRed) << x << "," << y;
            }
        }
    }
}

TEST(QtShapePainterTest, DashedAndDottedLinesLeaveTheBackgroundInTheirGaps) {
    for (LineStyle style : {LineStyle::kDash, LineStyle::kDot}) {
        CPaintSurface surface(40, 5);
        CQtShapePainter().DrawLine(surface.GetPainter(), {0, 2}, {30, 2}, 1, kRedColor, style);
        int inked = 0;
        int gaps = 0;
        // Both ends count, so 31 pixels are examined, and whatever is not pure red counts as a
        // gap.
        for (int x = 0; x <= 30; ++x) {
            (surface.GetPixel(x, 2) == kRed ? inked : gaps) += 1;
        }
        // The limits are loose so that the test does not depend on the exact lengths of dashes and
        // dots.
        EXPECT_GT(inked, 5);
        EXPECT_GT(gaps, 5);
        EXPECT_EQ(surface.GetPixel(30, 2), kRed) << "the end point is set";
        EXPECT_EQ(surface.GetPixel(31, 2), kWhite);
    }
    // The solid line is the counterpart: its ink spans all of the columns 0 to 30.
    CPaintSurface solid(40, 5);
    CQtShapePainter().DrawLine(solid.GetPainter(), {0, 2}, {30, 2}, 1, kRedColor, LineStyle::kSolid);
    EXPECT_EQ(solid.GetInkBounds(), (Rect{0, 2, 31, 3}));
}

TEST(QtShapePainterTest, PolygonsAreFilledWithTheirOutline) {
    CPaintSurface surface(20, 20);
    CQtShapePainter().FillPolygon(surface.GetPainter(), {{2, 2}, {12, 2}, {12, 8}, {2, 8}}, kRedColor);
    const Rect ink = surface.GetInkBounds();
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.top, 2);
    // The outline may add a column and a row beyond the bare fill, so the far edges have only a
    // lower limit.
    EXPECT_GE(ink.right, 12);
    EXPECT_GE(ink.bottom, 8);
    EXPECT_EQ(surface.GetPixel(7, 5), kRed);
}

TEST(QtShapePainterTest, ClipAndVisibility) {
    CQtShapePainter shapes;
    CPaintSurface surface(20, 20);
    QPainter* painter = surface.GetPainter();
    EXPECT_TRUE(shapes.IsVisible(painter, {15, 15, 30, 30})) << "partly on the image";
    // Column 20 is the first one outside an image 20 wide.
    EXPECT_FALSE(shapes.IsVisible(painter, {20, 0, 25, 5})) << "just right of the image";
    ASSERT_TRUE(shapes.SaveState(painter));
    // The result tells whether the clip has become complex, not whether narrowing worked, so false
    // is the expected answer here.
    EXPECT_FALSE(shapes.NarrowClip(painter, {5, 5, 10, 10})) << "a single rectangle is not complex";
    EXPECT_TRUE(shapes.IsVisible(painter, {9, 9, 12, 12}));
    // This area starts at column 10, the clip's excluded right edge, so it only touches the clip.
    EXPECT_FALSE(shapes.IsVisible(painter, {10, 0, 12, 20}));
    // The fill asks for the whole image while the clip holds; the ink bounds checked after the
    // restore show that only {5, 5, 10, 10} was painted.
    shapes.FillRect(painter, {0, 0, 20, 20}, kRedColor);
    ASSERT_TRUE(shapes.RestoreState(painter));
    EXPECT_TRUE(shapes.IsVisible(painter, {10, 0, 12, 20})) << "the clip went with the state";
    EXPECT_EQ(surface.GetInkBounds(), (Rect{5, 5, 10, 10}));

    // Without a painter, saving fails, nothing is visible and filling does nothing.
    EXPECT_FALSE(shapes.SaveState(nullptr));
    EXPECT_FALSE(shapes.IsVisible(nullptr, {0, 0, 5, 5}));
    shapes.FillRect(nullptr, {0, 0, 5, 5}, kRedColor);
}

}  // namespace
