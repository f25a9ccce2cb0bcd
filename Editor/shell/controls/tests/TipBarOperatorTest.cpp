/*
 * Drives a tip bar operator by hand against a clock that the tests advance. Show(true) asks for
 * the tip, a mouse move to a new position starts the wait, and a timer tick given after the clock
 * has moved shows or hides the tip bar installed in the framework. Which operator is active is
 * state shared between operators, so one test uses two of them. The reading of the useTipBar tag
 * is checked apart from the timing.
 */
#include "Editor/shell/controls/TipBarOperator.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "framework/core/PimManagers.h"

#include <gtest/gtest.h>

namespace {

class CCountingTipBar final : public CPimTipBar {
public:
    void Update() override { ++updates; }
    int updates = 0;
};

// A focused test control at (5, 5) in the fixture's tools panel (100, 40) with a
// tip bar operator; the root has a tip bar.
class TipBarOperatorTest : public ShellTest::CShellFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Build(FixtureScript())) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
        control = Find("main.tools.ok");
        ASSERT_NE(control, nullptr);
        // Without the focus Show(true) hides the tip, so the control needs it before a test asks
        // for one.
        control->SetFocus(true);
        tipBar = new CCountingTipBar;
        PimGetFramework().SetTipBar(tipBar);
        tip = std::make_unique<CTipBarOperator>(*control);
    }
    void TearDown() override {
        // The operator goes first, while the tip bar is still installed in the framework.
        tip.reset();
        PimGetFramework().SetTipBar(nullptr);
    }
    void MoveTo(CPimPoint point) { tip->OnMouseMove({CPimMouseInfo::kMove, point, 0}); }
    // Advances the clock and gives the operator a tick; whether the tip shows then.
    bool After(std::uint32_t ms) {
        // The clock moves before the tick, which has to see the new time.
        clock.Advance(ms);
        tip->OnTimer();
        return tipBar->IsVisible();
    }

    CTestControl* control = nullptr;
    CCountingTipBar* tipBar = nullptr;
    std::unique_ptr<CTipBarOperator> tip;
};

TEST_F(TipBarOperatorTest, ShowsFromHalfASecondToFourAndAHalfAfterTheLastMove) {
    tip->Show(true);
    MoveTo({110, 50});
    EXPECT_EQ(tip->GetTipPosition(), (CPimPoint{120, 70}));
    EXPECT_FALSE(After(499));
    MoveTo({111, 50});  // a new position restarts the wait
    EXPECT_FALSE(After(499));
    EXPECT_TRUE(After(1));
    EXPECT_EQ(tipBar->GetPosition(), control->ClientToScreen({121, 70}));
    MoveTo({111, 50});  // the same position changes nothing
    // 500 + 3999 is 4499 ms after the last new position; had the repeated move restarted the wait,
    // the tip would not end 1 ms later.
    EXPECT_TRUE(After(3999));
    EXPECT_FALSE(After(1));
    EXPECT_FALSE(tip->IsShown());
    EXPECT_EQ(CTipBarOperator::GetActive(), nullptr);
}

TEST_F(TipBarOperatorTest, ShowsAcrossTheWrapOfTheTickCount) {
    // The move falls at 0xFFFFFFFF - 300, and 500 ms later the count reads 199. The unsigned
    // difference of the two is still 500.
    clock.Advance(0xFFFFFFFFu - 1000u - 300u);  // the fixture's clock starts at 1000
    tip->Show(true);
    MoveTo({110, 50});
    EXPECT_FALSE(After(499));
    EXPECT_TRUE(After(1));  // 200 ms past the wrap
    EXPECT_TRUE(After(3999));
    EXPECT_FALSE(After(1));
}

TEST_F(TipBarOperatorTest, AKeyAWheelOrTheLossOfFocusHidesIt) {
    const auto showing = [&] {
        tip->Show(true);
        // A repeated position would not start the wait, so x follows the clock: ticks 1000, 1500
        // and 2000 give 116, 112 and 115.
        MoveTo({110 + static_cast<int>(clock.GetTickCount() % 7), 50});
        return After(500);
    };
    ASSERT_TRUE(showing());
    EXPECT_FALSE(tip->OnKey({CPimKeyInfo::kDown, 65, 0}));
    EXPECT_FALSE(tipBar->IsVisible());
    EXPECT_TRUE(tipBar->GetLines().empty());
    EXPECT_FALSE(tip->IsScheduled());
    ASSERT_TRUE(showing());
    EXPECT_FALSE(tip->OnWheel({}));
    EXPECT_FALSE(tipBar->IsVisible());
    ASSERT_TRUE(showing());
    tip->OnFocus(false);
    EXPECT_FALSE(tipBar->IsVisible());
    // Without the focus a request to show is a request to hide.
    control->SetFocus(false);
    tip->Show(true);
    EXPECT_FALSE(tip->IsShown());
}

TEST_F(TipBarOperatorTest, OnlyTheActiveOperatorActs) {
    CTipBarOperator other(*Find("main.free"));
    tip->Show(true);
    MoveTo({110, 50});
    other.OnMouseMove({CPimMouseInfo::kMove, {400, 300}, 0});
    EXPECT_EQ(CTipBarOperator::GetActive(), &other);
    // After ticks only the first operator. Its 600 ms are past the wait, but the other one's move
    // made it inactive, so it shows nothing.
    EXPECT_FALSE(After(600));
}

TEST_F(TipBarOperatorTest, ReadsUseTipBar) {
    struct Case {
        CPimTags tags;
        std::int32_t result;
        std::string error;
    };
    const Case cases[] = {
        {{}, CPimTipBarOperator::kWanted, ""},
        {{{"useTipBar", "1"}}, CPimTipBarOperator::kWanted, ""},
        {{{"useTipBar", "0"}, {"other", "x"}}, CPimTipBarOperator::kNotWanted, ""},
        {{{"useTipBar", "0"}, {"useTipBar", "1"}}, CPimTipBarOperator::kWanted, ""},
        {{{"useTipBar", "2"}}, CPimTipBarOperator::kReadFailed, "Use tip bar value must be 0 or 1. : main.tools.ok : 2\n"},
        {{{"useTipBar", "yes"}}, CPimTipBarOperator::kReadFailed,
         "Use tip bar description is invalid. : main.tools.ok : yes\n"},
    };
    for (const Case& c : cases) {
        // Errors accumulate over the cases, so only the text added by this one is compared.
        const std::string before = Errors();
        CPimTags tags = c.tags;
        EXPECT_EQ(tip->Read(tags), c.result) << c.error;
        EXPECT_EQ(Errors().substr(before.size()), c.error);
        if (c.result != CPimTipBarOperator::kReadFailed) {
            for (const CPimTag& tag : tags) {
                EXPECT_NE(tag.name, "useTipBar");
            }
        }
    }
}

}  // namespace
