// The scroll control over its five values: knob layout, drags, paging with the fake
// clock, the wheel, and its knob drawn from a bitmap's corners or filled.

#include "ControlsFixture.h"

#include "framework/views/PimScrollControl.h"

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr const char* kScrollValues =
    "<currentRangeLowerValueRef>c.v.cl</currentRangeLowerValueRef>"
    "<currentRangeUpperValueRef>c.v.cu</currentRangeUpperValueRef>"
    "<scrollRangeLowerValueRef>c.v.sl</scrollRangeLowerValueRef>"
    "<scrollRangeUpperValueRef>c.v.su</scrollRangeUpperValueRef>"
    "<operatedValueRef>c.v.op</operatedValueRef>";

struct CRanges {
    std::int32_t cl, cu, sl, su;
};

class ScrollTest : public CControlsFixture {
protected:
    // Scroll "s" with the rectangle, over the ranges; filled in red without a bitmap.
    CPimScrollControl* OpenScroll(CPimRect rect, bool horizontal, CRanges ranges, const std::string& extra = "",
                                  const std::string& definitions = "") {
        if (!BuildControls(definitions, "<control><type>scroll</type><name>s</name><position>" +
                                            std::to_string(rect.left) + "," + std::to_string(rect.top) +
                                            "</position><size>" + std::to_string(rect.Width()) + "," +
                                            std::to_string(rect.Height()) + "</size><direction>" +
                                            (horizontal ? "1" : "0") + "</direction>" + kScrollValues +
                                            "<knobColor>65280,0,0</knobColor>" + extra + "</control>")) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        SetRanges(ranges);
        return Find<CPimScrollControl>("c.s");
    }
    void SetRanges(CRanges r) {
        Buffers().SetValueIndex(Value("c.v.cl"), r.cl);
        Buffers().SetValueIndex(Value("c.v.cu"), r.cu);
        Buffers().SetValueIndex(Value("c.v.sl"), r.sl);
        Buffers().SetValueIndex(Value("c.v.su"), r.su);
        PimCommitChanges();
    }
    std::int32_t Lower() { return Value("c.v.cl").GetIndex(); }
    std::int32_t Upper() { return Value("c.v.cu").GetIndex(); }
};

TEST_F(ScrollTest, TheKnobFollowsTheRanges) {
    struct CCase {
        CRanges ranges;
        CPimRect knob;
    };
    // Horizontal, 120 x 8 at (10, 20).
    const CCase cases[] = {
        {{0, 100, 0, 100}, {10, 20, 130, 28}},   // everything visible: the whole control
        {{5, 5, 0, 100}, {10, 20, 130, 28}},     // an empty range scrolls nothing
        {{0, 30, 0, 120}, {10, 20, 40, 28}},     // a quarter of the range
        {{90, 120, 0, 120}, {100, 20, 130, 28}}, // at the end
        {{45, 75, 0, 120}, {55, 20, 85, 28}},
        {{0, 1, 0, 1000}, {10, 20, 20, 28}},     // never below 10 pixels
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ranges.cl) + ".." + std::to_string(c.ranges.cu) + " of " +
                     std::to_string(c.ranges.su));
        CPimScrollControl* scroll = OpenScroll({10, 20, 130, 28}, true, c.ranges);
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->GetKnobRect(), c.knob);
        Reset();
    }
}

TEST_F(ScrollTest, WithEverythingVisiblePressesChangeOnlyTheOperatedValue) {
    ASSERT_NE(OpenScroll({10, 10, 20, 110}, false, {0, 50, 0, 50}), nullptr);
    for (const CPimPoint point : {CPimPoint{15, 12}, CPimPoint{15, 100}}) {
        Press(point);
        Move({15, 60});
        Tick();
        Tick();
        Tick();
        Tick();
        Tick();
        Release({15, 60});
        EXPECT_EQ(Lower(), 0);
        EXPECT_EQ(Upper(), 50);
    }
    EXPECT_EQ(Value("c.v.op").GetIndex(), 1);
}

TEST_F(ScrollTest, ReleaseSetsTheOperatedValueEvenWhenNothingMoved) {
    ASSERT_NE(OpenScroll({10, 10, 130, 18}, true, {0, 100, 0, 100}), nullptr);
    Press({20, 12});
    EXPECT_EQ(Value("c.v.op").GetIndex(), 0);
    Release({20, 12});
    EXPECT_EQ(Value("c.v.op").GetIndex(), 1);
}

TEST_F(ScrollTest, DraggingTheKnobMovesTheRangeByTheScrollablePerPixel) {
    // 120 pixels, knob 10: 110 free pixels for a scrollable amount of 11.
    CPimScrollControl* scroll = OpenScroll({0, 0, 120, 8}, true, {0, 1, 0, 12});
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->GetKnobRect(), (CPimRect{0, 0, 10, 8}));
    Press({5, 4});
    EXPECT_EQ(Lower(), 0) << "a press on the knob changes nothing";
    Move({15, 4});
    EXPECT_EQ(Lower(), 1);
    EXPECT_EQ(Upper(), 2) << "the visible length stays";
    Move({119, 4});
    EXPECT_EQ(Lower(), 11);
    Move({-50, 4});
    EXPECT_EQ(Lower(), 0);
    Release({-50, 4});
}

TEST_F(ScrollTest, AHeldPressBesideTheKnobPagesTowardThePointer) {
    // Vertical, 100 pixels over 100 indices, 10 visible: knob 10 pixels, page 9.
    ASSERT_NE(OpenScroll({0, 0, 10, 100}, false, {0, 10, 0, 100}), nullptr);
    Press({5, 80});
    std::vector<std::pair<int, std::int32_t>> steps{{0, Lower()}};
    for (int t = 50; t <= 800; t += 50) {
        Tick();
        if (Lower() != steps.back().second) {
            steps.emplace_back(t, Lower());
        }
    }
    // The knob's middle stops under the pointer: lower end 75.
    EXPECT_EQ(steps, (std::vector<std::pair<int, std::int32_t>>{
                         {0, 9}, {200, 18}, {250, 27}, {300, 36}, {350, 45}, {400, 54}, {450, 63}, {500, 72}, {550, 75}}));
    EXPECT_EQ(Find<CPimScrollControl>("c.s")->GetPaging(), 0);
    Release({5, 80});
    Press({5, 2});  // above the knob: back one page
    EXPECT_EQ(Lower(), 66);
    Release({5, 2});
}

TEST_F(ScrollTest, WheelMovesByWholeNotches) {
    struct CCase {
        double delta;
        std::int32_t lower;
    };
    const CCase cases[] = {{-1000, 11}, {500, 10}, {-500, 10}, {2000, 8}, {-99000, 90}, {1e300, 0},
                           {std::numeric_limits<double>::quiet_NaN(), 10},  // no number, no step
                           {-std::numeric_limits<double>::infinity(), 10}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.delta);
        ASSERT_NE(OpenScroll({0, 0, 10, 100}, false, {10, 20, 0, 100}), nullptr);
        Wheel({5, 50}, c.delta);
        EXPECT_EQ(Lower(), c.lower);
        EXPECT_EQ(Upper() - Lower(), 10);
        Reset();
    }
}

// A knob as long as the track while the range still scrolls: 100 pixels for 999 of
// 1000 visible rounds to 100. Dragging it or turning the wheel must not divide by
// the empty track.
TEST_F(ScrollTest, AKnobAsLongAsTheTrackStaysPut) {
    CPimScrollControl* scroll = OpenScroll({0, 0, 100, 8}, true, {1, 1000, 0, 1000});
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetScrollable(), 1);
    EXPECT_EQ(scroll->GetKnobRect(), (CPimRect{0, 0, 100, 8}));
    Press({50, 4});
    Move({80, 4});
    Move({20, 4});
    EXPECT_EQ(Lower(), 1);
    Release({20, 4});
    Wheel({50, 4}, 1000);
    EXPECT_EQ(Lower(), 0) << "the wheel still steps";
    Reset();

    // A track shorter than 10 pixels: the knob is as long as the track.
    scroll = OpenScroll({0, 0, 6, 8}, true, {0, 1, 0, 1000});
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetKnobRect(), (CPimRect{0, 0, 6, 8}));
    Press({3, 4});
    Move({5, 4});
    Release({5, 4});
    EXPECT_EQ(Lower(), 0);
}

TEST_F(ScrollTest, WithoutABitmapTheKnobIsFilledInItsColour) {
    ASSERT_NE(OpenScroll({10, 10, 30, 14}, true, {0, 5, 0, 10}), nullptr);
    EXPECT_EQ(Picture({10, 10, 30, 14}), std::vector<std::string>(4, "aaaaaaaaaa.........."));
}

// The knob drawer copies the four corners of a state, each half of the knob from
// its own end of the state: a knob shorter than the state drops the state's middle,
// one up to twice as long repeats the state's middle, and a longer one leaves its
// own middle unpainted and never copies from outside the state.
TEST_F(ScrollTest, TheBitmapKnobIsDrawnFromTheCornersOfTheState) {
    const std::string bitmap = Bitmap("sk", 8, 4, {"abcd", "efgh"});
    const auto rows = [](const std::string& top, const std::string& bottom, std::size_t width) {
        const std::string pad(width - top.size(), '.');
        return std::vector<std::string>{top + pad, top + pad, bottom + pad, bottom + pad};
    };
    struct CCase {
        CPimRect rect;
        bool horizontal;
        CRanges ranges;
        std::vector<std::string> picture;
    };
    // A state 8 x 4; horizontal knobs of 10, 11, 12, 16 and 20 pixels on a track of 40.
    const CCase cases[] = {
        {{0, 0, 40, 4}, true, {0, 1, 0, 100}, rows("aaaababbbb", "ccccdcdddd", 40)},
        // An odd length: the right half is the longer, 5 + 6, and meets the left one.
        {{0, 0, 40, 4}, true, {0, 27, 0, 100}, rows("aaaabaabbbb", "ccccdccdddd", 40)},
        {{0, 0, 40, 4}, true, {0, 30, 0, 100}, rows("aaaabbaabbbb", "ccccddccdddd", 40)},
        {{0, 0, 40, 4}, true, {0, 40, 0, 100}, rows("aaaabbbbaaaabbbb", "ccccddddccccdddd", 40)},
        {{0, 0, 40, 4}, true, {0, 50, 0, 100}, rows("aaaabbbb....aaaabbbb", "ccccdddd....ccccdddd", 40)},
        // Narrower than the state: its rounded ends; 6 high: rows 0 to 2 and 1 to 3 of the state.
        {{0, 0, 6, 6}, false, {0, 1, 0, 100}, {"aaabbb", "aaabbb", "cccddd", "aaabbb", "cccddd", "cccddd"}},
        // 7 high: rows 0 to 2 above the whole state's 4, no row left unpainted between them.
        {{0, 0, 6, 7}, false, {0, 1, 0, 100},
         {"aaabbb", "aaabbb", "cccddd", "aaabbb", "aaabbb", "cccddd", "cccddd"}},
        // 10 high, more than twice the state.
        {{0, 0, 6, 30}, false, {0, 1, 0, 100},
         {"aaabbb", "aaabbb", "cccddd", "cccddd", "......", "......", "aaabbb", "aaabbb", "cccddd", "cccddd"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.Width() << "x" << c.rect.Height() << " upper " << c.ranges.cu);
        ASSERT_NE(OpenScroll(c.rect, c.horizontal, c.ranges, "<bitmapRef>sk</bitmapRef>", bitmap), nullptr);
        const CPimRect shown = c.horizontal ? c.rect : CPimRect{0, 0, c.rect.right, static_cast<std::int32_t>(c.picture.size())};
        EXPECT_EQ(Picture(shown), c.picture);
        Reset();
    }
}

TEST_F(ScrollTest, BadAttributesFailWithTheirLine) {
    struct CCase {
        const char* extra;
        const char* error;
    };
    const CCase cases[] = {
        {"<direction>x</direction>", "Direction is invalid for scroll. : s : x\n"},
        {"<direction>3</direction>", "Direction must be 0 or 1 for scroll. : s : 3\n"},
        {"<knobColor>1,2</knobColor>", "Knob color 1,2 is invalid for scroll. : s\n"},
        {"<bitmapRef>none</bitmapRef>", "Knob bitmap none is invalid for scroll. : s\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(BuildControls("", std::string("<control><type>scroll</type><name>s</name><size>10,10</size>") +
                                           kScrollValues + c.extra + "</control>"));
        EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        Reset();
    }
    EXPECT_FALSE(BuildControls("", std::string("<control><type>scroll</type><name>s</name><size>10,10</size>"
                                               "<valueRef>c.v.cl</valueRef>") + kScrollValues + "</control>"));
    Reset();
    EXPECT_FALSE(BuildControls("", "<control><type>scroll</type><name>s</name><size>10,10</size></control>"))
        << "every one of the five values is needed";
}

}  // namespace
