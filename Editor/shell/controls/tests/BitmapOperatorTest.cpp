#include "Editor/shell/controls/BitmapOperator.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "framework/core/PimFramework.h"
#include "framework/views/DrawInfo.h"
#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

#include <functional>

using ShellTest::CodedPixel;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// A 10 x 8 state bitmap of three states, side by side or stacked.
class BitmapOperatorTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        PimGetFramework().SetScriptFolder(m_folder.Path());
        ShellTest::WriteCodedBitmap(m_folder, "strip", 10, 8, 3, GetParam());
        CPimTags tags = {{"name", "strip"}, {"stateCount", "3"}, {"direction", GetParam() ? "1" : "0"}};
        ASSERT_TRUE(m_bitmap.Read(tags));
        m_operator.SetBitmap(&m_bitmap);
        ASSERT_TRUE(m_operator.AcquireBitmap());
    }
    void TearDown() override {
        m_bitmap.Release();
        PimGetFramework().SetScriptFolder("");
    }

    // Draws on a white 40 x 30 surface and compares every pixel of the area with
    // `expected` (source column and row of the state, or -1 for untouched).
    void Expect(const std::function<void(const CDrawInfo&)>& draw, const CPimRect& area, std::int32_t state,
                const std::function<std::pair<int, int>(int, int)>& expected) {
        Platform::CPaintSurface surface(40, 30, kWhite);
        {
            CDrawInfo info(surface.GetPainter());
            draw(info);
        }
        surface.Finish();
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inside = area.Contains({x, y});
                const auto [sx, sy] = inside ? expected(x - area.left, y - area.top) : std::pair{-1, -1};
                const std::uint32_t want = sx < 0 ? kWhite : CodedPixel(sx, sy, state);
                ASSERT_EQ(surface.GetPixel(x, y), want) << "at " << x << "," << y;
            }
        }
    }

    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "bitmapoperator"};
    CPimStateBitmap m_bitmap;
    CBitmapOperator m_operator;
};

TEST_P(BitmapOperatorTest, OddCornerLayoutTakesThreeAndFourColumnsTwoAndThreeRows) {
    m_operator.SetCornerLayout({7, 5});
    const auto& l = m_operator.GetLayout();
    EXPECT_EQ((std::vector<int>{l.leftWidth, l.rightWidth, l.topHeight, l.bottomHeight, l.rightSourceX, l.bottomSourceY}),
              (std::vector<int>{3, 4, 2, 3, 6, 5}));
    Expect([&](const CDrawInfo& info) { m_operator.DrawCorners(info, {5, 6}, 1); }, {5, 6, 12, 11}, 1,
           [](int x, int y) { return std::pair{x < 3 ? x : 6 + (x - 3), y < 2 ? y : 5 + (y - 2)}; });
}

TEST_P(BitmapOperatorTest, CornersOfTheStateSizeMakeUpTheWholeState) {
    Expect([&](const CDrawInfo& info) { m_operator.DrawInRect(info, {2, 3, 12, 11}, 2); }, {2, 3, 12, 11}, 2,
           [](int x, int y) { return std::pair{x, y}; });
}

// A target wider and higher than one state: the right and bottom pieces would
// start before the state; only what lies inside the state is copied, never the
// neighbouring state or outside the picture.
TEST_P(BitmapOperatorTest, TargetLargerThanTheStateCopiesOnlyFromInsideIt) {
    Expect([&](const CDrawInfo& info) { m_operator.DrawInRect(info, {0, 0, 24, 20}, 1); }, {0, 0, 24, 20}, 1,
           [](int x, int y) -> std::pair<int, int> {
               // left 12 columns from column 0 (10 exist), right 12 ending at column 9
               const int sx = x < 12 ? (x < 10 ? x : -1) : (x >= 14 ? x - 14 : -1);
               const int sy = y < 10 ? (y < 8 ? y : -1) : (y >= 12 ? y - 12 : -1);
               return sx < 0 || sy < 0 ? std::pair{-1, -1} : std::pair{sx, sy};
           });
}

TEST_P(BitmapOperatorTest, PartsTakeTheRightLeftOrMiddleColumns) {
    struct Case {
        const char* name;
        void (CBitmapOperator::*draw)(const UL::ADrawInfo&, const CPimRect&, std::int32_t);
        int firstColumn;
    };
    for (const Case& c : {Case{"right", &CBitmapOperator::DrawRightPart, 6},
                          Case{"left", &CBitmapOperator::DrawLeftPart, 0},
                          Case{"centre", &CBitmapOperator::DrawCenterPart, 3}}) {
        SCOPED_TRACE(c.name);
        m_operator.SetCornerLayout({7, 5});
        Expect([&](const CDrawInfo& info) { (m_operator.*c.draw)(info, {1, 1, 5, 9}, 0); }, {1, 1, 5, 9}, 0,
               [&](int x, int y) { return std::pair{c.firstColumn + x, y}; });
        // The saved layout is back.
        EXPECT_EQ(m_operator.GetLayout().leftWidth, 3);
    }
}

TEST_P(BitmapOperatorTest, FittedBitmapLowerThanItsRectangleRepeatsItsBands) {
    // State 8 rows high, rectangle 19: bands of d = 4 rows (rows 0, 1, 6, 7) at
    // top and bottom, the middle filled with them and a last shorter band of 3
    // (rows 0, 6, 7).
    const int rows[19] = {0, 1, 6, 7, 0, 1, 6, 7, 0, 1, 6, 7, 0, 6, 7, 0, 1, 6, 7};
    Expect([&](const CDrawInfo& info) { m_operator.DrawFitted(info, {3, 2, 13, 21}, 1); }, {3, 2, 13, 21}, 1,
           [&](int x, int y) { return std::pair{x, rows[y]}; });
}

TEST_P(BitmapOperatorTest, FittedDrawsWholeSmallerOrNothing) {
    Expect([&](const CDrawInfo& info) { m_operator.DrawFitted(info, {0, 0, 10, 8}, 2); }, {0, 0, 10, 8}, 2,
           [](int x, int y) { return std::pair{x, y}; });
    Expect([&](const CDrawInfo& info) { m_operator.DrawFitted(info, {0, 0, 6, 4}, 0); }, {0, 0, 6, 4}, 0,
           [](int x, int y) { return std::pair{x < 3 ? x : 4 + x, y < 2 ? y : 4 + y}; });
    // Narrower than the rectangle, a state out of range: nothing.
    Expect([&](const CDrawInfo& info) { m_operator.DrawFitted(info, {0, 0, 11, 8}, 0); }, {}, 0,
           [](int, int) { return std::pair{-1, -1}; });
    Expect([&](const CDrawInfo& info) { m_operator.DrawInRect(info, {0, 0, 10, 8}, 3); }, {}, 0,
           [](int, int) { return std::pair{-1, -1}; });
}

INSTANTIATE_TEST_SUITE_P(Directions, BitmapOperatorTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SideBySide" : "Stacked"; });

TEST(BitmapOperatorWithoutBitmapTest, DoesNothing) {
    CBitmapOperator op;
    EXPECT_FALSE(op.AcquireBitmap());
    op.SetCornerLayout({7, 5});
    EXPECT_EQ(op.GetLayout().leftWidth, 0);
    Platform::CPaintSurface surface(4, 4);
    CDrawInfo info(surface.GetPainter());
    op.DrawFitted(info, {0, 0, 4, 4}, 0);
    op.DrawCorners(info, {0, 0}, 0);
}

}  // namespace
