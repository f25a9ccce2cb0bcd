// Tips of controls in the tip bar while the pointer rests on them.
#include "ControlsFixture.h"

#include "foundation/gt/LanguageStringTable.h"
#include "framework/views/PimHoverTip.h"

#include <gtest/gtest.h>

namespace {

class HoverTipTest : public CControlsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(BuildControls("", R"(
<control><type>test</type><name>play</name><position>10,10</position><size>40,20</size>
  <tip>Plays the pattern</tip><tipJapanese>パターンを再生します</tipJapanese></control>
<control><type>test</type><name>stop</name><position>100,10</position><size>40,20</size><tip>Stops</tip></control>
<control><type>test</type><name>plain</name><position>10,60</position><size>40,20</size></control>)"))
            << Errors();
    }

    // The pointer goes to a point of the window, as a person moves it.
    void Hover(CPimPoint point) {
        cursor.position = Root("c")->ClientToScreen(point);
        Move(point);
    }
    // Ticks until `ms` milliseconds have passed.
    void Wait(std::uint32_t ms) {
        for (std::uint32_t waited = 0; waited < ms; waited += 50) {
            Tick();
        }
    }
    std::string Shown() const {
        return tipBar->IsVisible() && tipBar->GetLines().size() == 1 ? tipBar->GetLines()[0] : std::string();
    }
};

TEST_F(HoverTipTest, ATipShowsHalfASecondAfterThePointerRestsOnItsControlBelowRightOfIt) {
    Hover({20, 15});
    Wait(450);
    EXPECT_EQ(Shown(), "");
    Tick();
    EXPECT_EQ(Shown(), "Plays the pattern");
    EXPECT_EQ(tipBar->GetPosition(), Root("c")->ClientToScreen({30, 35}));
    // Moving inside the control keeps it; another control's tip waits again.
    Hover({25, 18});
    EXPECT_EQ(Shown(), "Plays the pattern");
    Hover({110, 15});
    EXPECT_EQ(Shown(), "");
    Wait(500);
    EXPECT_EQ(Shown(), "Stops");
    // A control without a tip shows none.
    Hover({20, 65});
    Wait(1000);
    EXPECT_EQ(Shown(), "");
}

TEST_F(HoverTipTest, LeavingTheWindowOrTenSecondsHideIt) {
    Hover({20, 15});
    Wait(500);
    ASSERT_EQ(Shown(), "Plays the pattern");
    Wait(CPimHoverTip::kShowDuration - 100);
    EXPECT_EQ(Shown(), "Plays the pattern");
    Wait(100);
    EXPECT_EQ(Shown(), "");
    Wait(1000);
    EXPECT_EQ(Shown(), "") << "not again while the pointer stays";

    Hover({110, 15});
    Wait(500);
    ASSERT_EQ(Shown(), "Stops");
    // Out of the window without a move inside it.
    cursor.position = {-1000, -1000};
    Tick();
    EXPECT_EQ(Shown(), "");
}

TEST_F(HoverTipTest, APressAWheelOrAKeyHidesTheTipUntilThePointerComesBack) {
    const std::function<void()> inputs[] = {
        [&] { Press({20, 15}); Release({20, 15}); },
        [&] { Wheel({20, 15}, 1000); },
        [&] { Client("c").OnFrameKey(CPimKeyInfo::kDown, 0x41, 0); },
    };
    for (const auto& input : inputs) {
        Hover({20, 15});
        Wait(500);
        ASSERT_EQ(Shown(), "Plays the pattern");
        input();
        EXPECT_EQ(Shown(), "");
        Hover({22, 16});
        Wait(1000);
        EXPECT_EQ(Shown(), "");
        Hover({20, 65});
        Hover({20, 15});
        Wait(500);
        EXPECT_EQ(Shown(), "Plays the pattern");
        Hover({20, 65});
    }
}

// A knob's value or an editor's item in the tip bar is not covered, nor cleared
// when the pointer moves on; the control with the focus shows its own.
TEST_F(HoverTipTest, OtherUsersOfTheTipBarAndTheFocusedControlAreLeftAlone) {
    tipBar->SetText("64");
    tipBar->SetVisible(true);
    Hover({20, 15});
    Wait(1000);
    EXPECT_EQ(Shown(), "64");
    tipBar->SetVisible(false);
    Hover({110, 15});
    Wait(500);
    ASSERT_EQ(Shown(), "Stops");
    tipBar->SetText("65");
    Hover({20, 65});
    EXPECT_EQ(Shown(), "65");

    tipBar->SetVisible(false);
    Find("c.play")->SetFocus(true);
    Hover({20, 15});
    for (int tick = 0; tick < 20; ++tick) {
        Tick();
        EXPECT_EQ(Shown(), "") << "at tick " << tick;
    }
}

TEST_F(HoverTipTest, TheTipSpeaksTheProgramsLanguage) {
    environment.SetLanguage(GT::CLanguageStringTable::kJapanese);
    struct Case {
        CPimPoint point;
        const char* text;
    };
    // Without a Japanese text the English one.
    const Case cases[] = {{{20, 15}, "パターンを再生します"}, {{110, 15}, "Stops"}};
    for (const Case& c : cases) {
        Hover(c.point);
        Wait(500);
        EXPECT_EQ(Shown(), c.text);
    }
    EXPECT_EQ(Find("c.play")->GetTip(GT::CLanguageStringTable::kEnglish), "Plays the pattern");
}

// What an action tells the user (the tempo an import took) stays under the
// pointer as a tip would, the focus of the control pressed included.
TEST_F(HoverTipTest, ANoticeShowsAtThePointerUntilItLeavesTheControlOrTenSecondsPass) {
    const std::vector<std::string> notice{"TEMPO: 96.0", "later changes"};
    Hover({20, 15});
    Find("c.play")->SetFocus(true);
    CPimHoverTip::GetInstance().ShowNotice(notice);
    EXPECT_TRUE(tipBar->IsVisible());
    EXPECT_EQ(tipBar->GetLines(), notice);
    EXPECT_EQ(tipBar->GetPosition(), Root("c")->ClientToScreen({30, 35}));
    Wait(CPimHoverTip::kShowDuration - 100);
    EXPECT_EQ(tipBar->GetLines(), notice) << "the focus does not end a notice";
    Wait(100);
    EXPECT_FALSE(tipBar->IsVisible());

    Find("c.play")->SetFocus(false);
    CPimHoverTip::GetInstance().ShowNotice(notice);
    ASSERT_TRUE(tipBar->IsVisible());
    Hover({20, 65});
    EXPECT_FALSE(tipBar->IsVisible());
    // Over no control there is nothing to show it beside.
    Hover({300, 300});
    CPimHoverTip::GetInstance().ShowNotice(notice);
    EXPECT_FALSE(tipBar->IsVisible());
}

}  // namespace
