/*
 * Checks how the tip bar turns text, position and visibility into calls on its window, using a
 * fake window that records them. The setters only note what is wanted; Update carries it to the
 * window, and only when something changed. So each test sets, calls Update and then reads the
 * state of the last window made.
 */
#include "framework/views/TipBar.h"

#include "platform/fakes/FakeTipWindow.h"

#include <gtest/gtest.h>

namespace {

class TipBarWindowTest : public ::testing::Test {
protected:
    TipBarWindowTest() { EXPECT_TRUE(tip.Create(nullptr)); }

    // The factory must be in place before the constructor body calls Create, and outlive the tip,
    // so the order of these members matters.
    Platform::CFakeTipWindowFactory windows;
    Platform::CTipWindowFactoryScope scope{windows};
    CTipBar tip;
};

TEST_F(TipBarWindowTest, LinesShareTheHeightAndTheWindowWrapsThemInItsMargins) {
    tip.SetLinesAt({"main.tools.ok", "position : 5,5", "size : 20,12"}, {300, 200});
    tip.SetOffset({20, 20});
    tip.SetVisible(true);
    tip.Update();
    const auto& state = *windows.last;
    // 14 bytes of 6 pixels, + 1; 3 lines of 13; 2 pixels around.
    EXPECT_EQ(state.rect, (Platform::Rect{320, 220, 320 + 85 + 4, 220 + 39 + 4}));
    ASSERT_EQ(state.lines.size(), 3u);
    EXPECT_EQ(state.lines[0].origin, (Platform::Point{2, 2}));
    EXPECT_EQ(state.lines[1].origin, (Platform::Point{2, 15}));
    EXPECT_EQ(state.lines[2].origin, (Platform::Point{2, 28}));
    EXPECT_EQ(state.lines[1].text, "position : 5,5");
    EXPECT_TRUE(state.shown);
    EXPECT_FALSE(tip.IsChanged());
}

TEST_F(TipBarWindowTest, ShownAtTheFirstUpdateAfterTheVisibleFlagAndOnlyWhenChanged) {
    tip.SetText("Tempo 120");
    tip.Update();
    // Setting the same text again must not count as a change.
    tip.SetText("Tempo 120");
    tip.Update();
    EXPECT_EQ(windows.last->contentChanges, 0) << "nothing on screen while not visible";
    EXPECT_EQ(windows.last->showCalls, 0);

    tip.SetVisible(true);
    EXPECT_FALSE(windows.last->shown) << "waits for the idle update";
    tip.Update();
    tip.Update();
    EXPECT_TRUE(windows.last->shown);
    EXPECT_EQ(windows.last->contentChanges, 1);
    EXPECT_EQ(windows.last->showCalls, 1);

    tip.SetVisible(false);
    tip.Update();
    EXPECT_FALSE(windows.last->shown);
}

TEST_F(TipBarWindowTest, NoLinesGiveAnEmptyWindowAndNoWindowNoTip) {
    tip.SetLinesAt({}, {10, 10});
    tip.SetVisible(true);
    tip.Update();
    // With no text only the margins remain, 2 pixels on each side, making 4 x 4.
    EXPECT_EQ(windows.last->rect, (Platform::Rect{10, 10, 14, 14}));

    // When no window can be made, Create reports it and the later calls must do nothing.
    windows.refuse = true;
    CTipBar without;
    EXPECT_FALSE(without.Create(nullptr));
    without.SetText("x");
    without.SetVisible(true);
    without.Update();
}

}  // namespace
