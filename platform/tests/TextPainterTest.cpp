/*
 * Checks font creation and measuring, then draws text on in-memory surfaces and compares the ink
 * with limits computed from the same font's measurements. Exact glyph shapes are not compared,
 * because they depend on the font rendering. The origin is the top left corner of horizontal text;
 * for vertical text it is the lower end, from which the text climbs.
 */
#include "platform/TextPainter.h"

#include "platform/fakes/PaintSurface.h"

#include <QFont>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

using Platform::Rect;

std::unique_ptr<Platform::IFont> DejaVu(std::int32_t height = 20) {
    // The painter is a temporary that is gone when this returns, so the font must be usable
    // without the painter that made it.
    return Platform::CQtTextPainter().CreateFont("DejaVu Sans", height);
}

TEST(QtTextPainterTest, FontsByFaceAndPixelHeight) {
    Platform::CQtTextPainter painter;
    auto font = DejaVu(20);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetFaceName(), "DejaVu Sans");
    EXPECT_EQ(font->GetPixelHeight(), 20);
    EXPECT_GE(font->GetLineHeight(), 20);
    EXPECT_GT(font->MeasureWidth("WWWW"), font->MeasureWidth("iiii"));
    EXPECT_EQ(font->MeasureWidth(""), 0);
    // A negative height counts by its size, so -12 gives a font of 12 pixels.
    EXPECT_EQ(painter.CreateFont("DejaVu Sans", -12)->GetPixelHeight(), 12);
    // Height 0 leaves the size to the implementation, so only a positive result is required.
    auto defaultFont = painter.CreateFont("DEFAULT", 0);
    ASSERT_TRUE(defaultFont);
    EXPECT_GT(defaultFont->GetPixelHeight(), 0);
}

TEST(QtTextPainterTest, HorizontalTextStaysInsideItsClipAndBox) {
    auto font = DejaVu(20);
    Platform::CPaintSurface surface(200, 60);
    Platform::TextDrawing drawing;
    drawing.text = "Hello";
    drawing.origin = {10, 5};
    drawing.clip = {0, 0, 200, 60};
    ASSERT_TRUE(Platform::CQtTextPainter().DrawText(surface.GetPainter(), *font, drawing));
    const Rect ink = surface.GetInkBounds();
    EXPECT_GE(ink.left, 10);
    // One pixel of slack is allowed beyond the measured width for the edges of the glyphs.
    EXPECT_LE(ink.right, 10 + font->MeasureWidth("Hello") + 1);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + font->GetLineHeight());
    // Ink wider than it is high tells that the text was not turned.
    EXPECT_GT(ink.Width(), ink.Height());

    Platform::CPaintSurface clipped(200, 60);
    // The text still starts at x = 10, so only the 20 columns up to the clip's excluded edge at 30
    // may receive ink.
    drawing.clip = {0, 0, 30, 60};
    Platform::CQtTextPainter().DrawText(clipped.GetPainter(), *font, drawing);
    EXPECT_LE(clipped.GetInkBounds().right, 30);
}

TEST(QtTextPainterTest, VerticalTextRunsUpwardsFromItsOrigin) {
    auto font = DejaVu(20);
    Platform::CPaintSurface surface(60, 200);
    Platform::TextDrawing drawing;
    drawing.text = "Hello";
    drawing.origin = {10, 150};
    drawing.vertical = true;
    drawing.clip = {0, 0, 60, 200};
    Platform::CQtTextPainter().DrawText(surface.GetPainter(), *font, drawing);
    const Rect ink = surface.GetInkBounds();
    EXPECT_GT(ink.Height(), ink.Width());
    EXPECT_LE(ink.bottom, 151);
    // Upward text takes its measured width off the origin's y, again with one pixel of slack.
    EXPECT_GE(ink.top, 150 - font->MeasureWidth("Hello") - 1);
    EXPECT_GE(ink.left, 10);
    // The line height now extends to the right of the origin instead of downwards.
    EXPECT_LE(ink.right, 10 + font->GetLineHeight());
}

TEST(QtTextPainterTest, OpaqueDrawingFillsTheClipAndNeedsAPainter) {
    auto font = DejaVu(10);
    Platform::CPaintSurface surface(40, 40);
    Platform::TextDrawing drawing;
    // No text is set, so all that can be drawn is the background. It fills the half-open clip:
    // (14, 14) is the last blue pixel and (15, 15) is still white.
    drawing.clip = {5, 5, 15, 15};
    drawing.opaque = true;
    drawing.background = {0, 0, 255};
    Platform::CQtTextPainter painter;
    EXPECT_FALSE(painter.DrawText(nullptr, *font, drawing));
    ASSERT_TRUE(painter.DrawText(surface.GetPainter(), *font, drawing));
    EXPECT_EQ(surface.GetPixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(surface.GetPixel(14, 14), 0xFF0000FFu);
    EXPECT_EQ(surface.GetPixel(15, 15), 0xFFFFFFFFu);
}

}  // namespace
