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

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kRed = 0xFFFF0000u;
const Platform::ShapeColor kRedColor{255, 0, 0};

TEST(QtShapePainterTest, FillRectCoversLeftTopButNotRightBottom) {
    const Rect cases[] = {{2, 3, 7, 5}, {0, 0, 1, 1}, {5, 5, 5, 9}, {6, 6, 4, 8}};
    for (const Rect& rect : cases) {
        CPaintSurface surface(12, 12);
        CQtShapePainter().FillRect(surface.GetPainter(), rect, kRedColor);
        const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
        EXPECT_EQ(surface.GetInkBounds(), empty ? Rect{} : rect) << rect.left << "," << rect.top;
        if (!empty) {
            EXPECT_EQ(surface.GetPixel(rect.left, rect.top), kRed);
            EXPECT_EQ(surface.GetPixel(rect.right - 1, rect.bottom - 1), kRed);
        }
    }
}

TEST(QtShapePainterTest, PolylinesIncludeTheirLastPoint) {
    {
        CPaintSurface surface(10, 10);
        CQtShapePainter().DrawPolyline(surface.GetPainter(), {{4, 6}}, 1, kRedColor);
        EXPECT_EQ(surface.GetInkBounds(), (Rect{4, 6, 5, 7})) << "one point is one pixel";
    }
    {
        CPaintSurface surface(10, 10);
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
        CQtShapePainter().DrawPolyline(surface.GetPainter(), {{3, 10}, {16, 10}}, 3, kRedColor);
        EXPECT_EQ(surface.GetPixel(9, 9), kRed);
        EXPECT_EQ(surface.GetPixel(9, 11), kRed);
        EXPECT_EQ(surface.GetPixel(9, 13), kWhite);
    }
}

TEST(QtShapePainterTest, DashedAndDottedLinesLeaveTheBackgroundInTheirGaps) {
    for (LineStyle style : {LineStyle::kDash, LineStyle::kDot}) {
        CPaintSurface surface(40, 5);
        CQtShapePainter().DrawLine(surface.GetPainter(), {0, 2}, {30, 2}, 1, kRedColor, style);
        int inked = 0;
        int gaps = 0;
        for (int x = 0; x <= 30; ++x) {
            (surface.GetPixel(x, 2) == kRed ? inked : gaps) += 1;
        }
        EXPECT_GT(inked, 5);
        EXPECT_GT(gaps, 5);
        EXPECT_EQ(surface.GetPixel(30, 2), kRed) << "the end point is set";
        EXPECT_EQ(surface.GetPixel(31, 2), kWhite);
    }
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
    EXPECT_GE(ink.right, 12);
    EXPECT_GE(ink.bottom, 8);
    EXPECT_EQ(surface.GetPixel(7, 5), kRed);
}

TEST(QtShapePainterTest, ClipAndVisibility) {
    CQtShapePainter shapes;
    CPaintSurface surface(20, 20);
    QPainter* painter = surface.GetPainter();
    EXPECT_TRUE(shapes.IsVisible(painter, {15, 15, 30, 30})) << "partly on the image";
    EXPECT_FALSE(shapes.IsVisible(painter, {20, 0, 25, 5})) << "just right of the image";
    ASSERT_TRUE(shapes.SaveState(painter));
    EXPECT_FALSE(shapes.NarrowClip(painter, {5, 5, 10, 10})) << "a single rectangle is not complex";
    EXPECT_TRUE(shapes.IsVisible(painter, {9, 9, 12, 12}));
    EXPECT_FALSE(shapes.IsVisible(painter, {10, 0, 12, 20}));
    shapes.FillRect(painter, {0, 0, 20, 20}, kRedColor);
    ASSERT_TRUE(shapes.RestoreState(painter));
    EXPECT_TRUE(shapes.IsVisible(painter, {10, 0, 12, 20})) << "the clip went with the state";
    EXPECT_EQ(surface.GetInkBounds(), (Rect{5, 5, 10, 10}));

    EXPECT_FALSE(shapes.SaveState(nullptr));
    EXPECT_FALSE(shapes.IsVisible(nullptr, {0, 0, 5, 5}));
    shapes.FillRect(nullptr, {0, 0, 5, 5}, kRedColor);
}

}  // namespace
