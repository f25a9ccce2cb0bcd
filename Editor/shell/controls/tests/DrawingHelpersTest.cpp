/*
 * Checks colour arithmetic, rectangle tests, clipped drawing, a menu built from message texts and
 * a rate that rises with time. Drawing is checked in two ways: FramePixels runs the real drawer
 * and compares finished pixels, while the recording drawer keeps the shapes it is given, so
 * coordinates and order can be compared. The menu test changes the framework's popup menu and the
 * shared string table, and undoes both before it ends. The timer test runs on a fake clock, so
 * each step depends on exact advances and the order of the Update calls.
 */
#include "Editor/shell/controls/DrawingHelpers.h"
#include "Editor/shell/controls/TimerRateChanger.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "framework/core/PimFramework.h"
#include "framework/core/PimPopupMenu.h"
#include "framework/views/DrawInfo.h"
#include "platform/fakes/FakeClock.h"
#include "platform/fakes/PaintSurface.h"

#include "foundation/gt/LanguageStringTable.h"

#include <gtest/gtest.h>

namespace {

using ShellTest::CRecordingDrawer;

// One amount is computed per colour and applied to all three channels. The channel nearest the
// limit sets it: the largest when lightening, the smallest when darkening. Differences between
// channels therefore survive unless the 4096 minimum pushes one into the limit, as with 0xF000,
// which stops at 0xFFFF while the others gain the full 0x1000.
TEST(ColorTest, LightenAndDarkenChangeByAShareOfTheRoomButAtLeast4096) {
    struct Case {
        CPimColor color;
        std::int32_t percent;
        bool lighten;
        CPimColor expected;
    };
    const Case cases[] = {
        // headroom 0x0FFF scaled to 2047: below 4097, so 4096 each, held at 0xFFFF
        {{0xF000, 0x8000, 0x0000}, 50, true, {0xFFFF, 0x9000, 0x1000}},
        // headroom 0x7FFF by 50 %: 0x3FFF each
        {{0x8000, 0x8000, 0x0000}, 50, true, {0xBFFF, 0xBFFF, 0x3FFF}},
        {{0x8000, 0x8000, 0x8000}, 50, false, {0x4000, 0x4000, 0x4000}},
        // smallest channel 0x1000: the least change takes it to 0
        {{0x8000, 0x1000, 0xFFFF}, 50, false, {0x7000, 0x0000, 0xEFFF}},
        // percent held to 0..100
        {{0x0000, 0x0000, 0x0000}, 250, true, {0xFFFF, 0xFFFF, 0xFFFF}},
        {{0x2000, 0x2000, 0x2000}, -5, true, {0x3000, 0x3000, 0x3000}},
    };
    for (const Case& c : cases) {
        const CPimColor got = c.lighten ? LightenColor(c.color, c.percent) : DarkenColor(c.color, c.percent);
        EXPECT_EQ(got, c.expected) << std::hex << c.color.red << " " << c.color.green << " " << c.color.blue << " "
                                   << std::dec << c.percent << (c.lighten ? " lighter" : " darker");
    }
}

// Right and bottom lie outside a rectangle. An inner rectangle ending at 10 is therefore still
// contained in one ending at 10, and one starting at 10 shares no pixel with it.
TEST(RectHitTestTest, ContainedOrOverlapping) {
    struct Case {
        CPimRect outer, inner;
        bool contained, expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, true},
        {{0, 0, 10, 10}, {5, 5, 11, 10}, true, false},
        {{0, 0, 10, 10}, {-1, 0, 5, 5}, true, false},
        {{0, 0, 10, 10}, {9, 9, 20, 20}, false, true},
        // touching along an edge is no overlap
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, false},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, false},
        // script rectangles at the ends of the 32-bit range do not overflow
        {{0, 0, 10, 10}, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectHitTest(c.outer, c.inner, c.contained), c.expected)
            << c.inner.left << "," << c.inner.top << "," << c.inner.right << "," << c.inner.bottom << " in "
            << c.outer.right << (c.contained ? " contained" : " overlap");
    }
}

// Pixels of a frame drawn through the real drawer onto a white image.
std::vector<std::uint32_t> FramePixels(const CPimRect& rect, const CPimRect* clip) {
    Platform::CPaintSurface surface(20, 20, 0xFFFFFFFFu);
    {
        // The inner block ends the drawer and the draw info before the surface is finished and its
        // pixels are read.
        CDrawInfo info(surface.GetPainter());
        CGraphDrawer drawer;
        DrawFrameClipped(drawer, info, rect, {0, 0, 0}, clip);
    }
    surface.Finish();
    std::vector<std::uint32_t> pixels;
    // Row by row, so pixel (x, y) lands at index y * 20 + x, which the lookup in ClippedFrames
    // relies on.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            pixels.push_back(surface.GetPixel(x, y));
    return pixels;
}

TEST(FrameTest, ClippedFrames) {
    const CPimRect frame{0, 0, 10, 10};
    const CPimRect wide{0, 0, 100, 100};
    // A clip that holds the whole frame must give the same picture as no clip.
    EXPECT_EQ(FramePixels(frame, &wide), FramePixels(frame, nullptr));

    // Cut at column 5: left, top and bottom edges up to column 4, no right edge.
    const CPimRect narrow{0, 0, 5, 100};
    const auto pixels = FramePixels(frame, &narrow);
    const auto black = [&](int x, int y) { return pixels[y * 20 + x] == 0xFF000000u; };
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The frame ends at 10, so its last row is 9; the clip ends at 5, so the last column
            // drawn is 4.
            const bool expected = (x == 0 && y <= 9) || ((y == 0 || y == 9) && x <= 4);
            // Stops at the first wrong pixel instead of reporting up to 400 of them.
            ASSERT_EQ(black(x, y), expected) << x << "," << y;
        }
    }
}

TEST(FrameTest, LeftAndTopEdgesOutsideTheClipAreLeftOut) {
    CRecordingDrawer drawer;
    Platform::CPaintSurface surface(4, 4);
    // The surface only supplies a painter here; the checks read the recorder, so its size does not
    // matter.
    CDrawInfo info(surface.GetPainter());
    const CPimRect clip{2, 3, 100, 100};
    DrawFrameClipped(drawer, info, {0, 0, 10, 10}, {}, &clip);
    // Must end the test on a mismatch, because the next lines index both shapes.
    ASSERT_EQ(drawer.shapes.size(), 2u);
    // End points are inclusive. The right edge at column 9 starts at the clip's top, 3, and the
    // bottom edge at row 9 starts at the clip's left, 2.
    EXPECT_EQ(drawer.shapes[0].points, (CPimPoints{{9, 3}, {9, 9}}));   // right
    EXPECT_EQ(drawer.shapes[1].points, (CPimPoints{{2, 9}, {9, 9}}));   // bottom
}

TEST(RectClippedTest, FillsTheOverlapOnly) {
    CRecordingDrawer drawer;
    Platform::CPaintSurface surface(4, 4);
    CDrawInfo info(surface.GetPainter());
    const CPimRect clip{5, 0, 8, 4};
    DrawRectClipped(drawer, info, {0, 2, 10, 10}, {}, &clip);
    DrawRectClipped(drawer, info, {0, 2, 10, 10}, {}, nullptr);
    // This clip starts at column 10, where the rectangle ends, so the third call must draw nothing
    // and the count stays at two.
    const CPimRect apart{10, 0, 20, 4};
    DrawRectClipped(drawer, info, {0, 2, 10, 10}, {}, &apart);
    ASSERT_EQ(drawer.shapes.size(), 2u);
    EXPECT_EQ(drawer.shapes[0].rect, (CPimRect{5, 2, 8, 4}));
    EXPECT_EQ(drawer.shapes[1].rect, (CPimRect{0, 2, 10, 10}));
}

TEST(PopupMenuOfStringsTest, ShowsMessageTextsGreysDisabledAndAnswersTheIndex) {
    GT::CLanguageStringTable& texts = PimGetLocalizedStrings();
    texts.SetString(GT::CLanguageStringTable::kEnglish, 901, "Insert");
    texts.SetString(GT::CLanguageStringTable::kEnglish, 902, "Delete");
    auto* menu = new ShellTest::CScriptedMenu;
    PimGetFramework().SetPopupMenu(menu);
    // Index 1 is the greyed entry: the menu's answer is handed back as it is, without a check
    // against the enabled flags.
    menu->answer = 1;
    EXPECT_EQ(ShowPopupMenuOfStrings({{901, true}, {902, false}}), 1);
    EXPECT_EQ(menu->shown, (std::vector<std::pair<std::string, bool>>{{"Insert", true}, {"Delete", false}}));
    EXPECT_EQ(menu->preselected, -1);
    EXPECT_TRUE(menu->defaultPlace);
    menu->answer = -1;
    EXPECT_EQ(ShowPopupMenuOfStrings({{901, true}}), -1);
    // With no menu installed the result is -1, the same as for a menu that answers -1.
    PimGetFramework().SetPopupMenu(nullptr);
    EXPECT_EQ(ShowPopupMenuOfStrings({{901, true}}), -1);
    texts.RemoveString(GT::CLanguageStringTable::kEnglish, 901);
    texts.RemoveString(GT::CLanguageStringTable::kEnglish, 902);
}

// Records redraws and full rates.
class COwner final : public CTestControl {
public:
    void Invalidate(const CPimRect*) override { ++invalidated; }
    int invalidated = 0;
};

class CCountingChanger final : public U::CTimerRateChanger {
public:
    CCountingChanger() : U::CTimerRateChanger(500, 30, 10) {}
    void OnFull() override { ++full; }
    int full = 0;
};

TEST(TimerRateChangerTest, RisesByAStepPerWholeIntervalAcrossTheWrap) {
    // The second start lies 96 below the 32-bit wrap. The advances of 50 and 1 stay before it, and
    // the 120 crosses it.
    for (const std::uint32_t start : {1000u, 0xFFFFFFA0u}) {
        SCOPED_TRACE(start);
        Platform::CFakeClock clock{start};
        Platform::CClockScope scope{clock};
        COwner owner;
        CCountingChanger changer;
        EXPECT_EQ(changer.GetInterval(), 50);
        changer.Update(&owner);  // the first step counts from 0: full at once
        changer.Restart();
        EXPECT_EQ(changer.GetRate(), 30);
        // The update before the restart may have asked for a redraw and reached full, so redraws
        // are counted from zero and full calls from a saved value.
        owner.invalidated = 0;
        const int fullBefore = changer.full;

        clock.Advance(50);  // not more than one interval yet
        changer.Update(&owner);
        EXPECT_EQ(changer.GetRate(), 30);
        clock.Advance(1);
        changer.Update(&owner);
        EXPECT_EQ(changer.GetRate(), 40);
        clock.Advance(120);  // two whole intervals, over the wrap for the second start
        changer.Update(&owner);
        EXPECT_EQ(changer.GetRate(), 60);
        // One redraw per Update that changed the rate, not per step: 30 to 40, then 40 to 60 at
        // once.
        EXPECT_EQ(owner.invalidated, 2);
        // Far more intervals than the remaining 40 needs, so the rate must stop at 100 and report
        // full once.
        clock.Advance(1000);
        changer.Update(&owner);
        EXPECT_EQ(changer.GetRate(), 100);
        EXPECT_EQ(changer.full, fullBefore + 1);
        clock.Advance(1000);
        changer.Update(&owner);  // no change: no redraw, no second full
        EXPECT_EQ(owner.invalidated, 3);
        EXPECT_EQ(changer.full, fullBefore + 1);
    }
}

}  // namespace
