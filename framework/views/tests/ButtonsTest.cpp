// Unlatch, latch, increment and scroll buttons driven through their panel with the
// fake clock, the functor registry and a cursor the test moves.

#include "ControlsFixture.h"

#include "framework/core/PimFunctor.h"
#include "framework/views/PimButtons.h"

#include <string>
#include <vector>

namespace {

// Counts its runs; registered once for the program under a name of its own.
class CCountingFunctor final : public IPimFunctor {
public:
    std::string Execute(const std::string& argument) override {
        // The list keeps one entry per run, so its size is the run count and its contents show
        // what was passed.
        arguments.push_back(argument);
        return "done";
    }
    std::vector<std::string> arguments;
};

// Function-local statics give one counter for the whole program, and the registry is handed its
// address, so the object must outlive every test. The fixture's SetUp calls this first, which puts
// the name in the registry before any layout refers to it.
CCountingFunctor& Counter() {
    static CCountingFunctor counter;
    // The static initialiser registers on the first call only; later calls just return the
    // counter.
    static const bool registered = CPimFunctorManager::GetInstance().Register("ButtonsTestCount", &counter);
    (void)registered;
    return counter;
}

// A button at (20, 20) whose states are 10 x 8: the rectangle (20, 20, 30, 28).
constexpr CPimPoint kInside{25, 24};
// Beyond the button's right edge 30 and bottom edge 28, and also clear of the "watch" control at
// (150, 100).
constexpr CPimPoint kOutside{60, 60};

// Builds a panel with one button and one observer for each test. The letters in the bitmap tell
// which state is painted, the counter tells whether the function ran, and the observer's batches
// tell whether a value was written.
class ButtonsTest : public CControlsFixture {
protected:
    // The counter outlives each test, so runs left by an earlier one must be dropped.
    void SetUp() override { Counter().arguments.clear(); }

    // One button "b" of the type with the attributes, over a bitmap of the states
    // (one letter each), and a test control "watch" bound to `watched`.
    template <typename Button>
    Button* OpenButton(const std::string& type, const std::string& attributes, const std::vector<std::string>& states,
                       const std::string& watched = "c.v.ten") {
        // The attributes are pasted into the button's element as they are, so a caller can add any
        // child elements, even several of one kind. A failed build is reported here and gives
        // null, which callers must check before they use the button.
        if (!BuildControls(Bitmap("button", 10, 8, states),
                           "<control><type>" + type + "</type><name>b</name><position>20,20</position>"
                           "<bitmapRef>button</bitmapRef>" + attributes + "</control>"
                           "<control><type>test</type><name>watch</name><position>150,100</position><size>5,5</size>"
                           "<valueRef>" + watched + "</valueRef></control>")) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        return Find<Button>("c.b");
    }
    // Callers take this before and after an action and compare, because setting up the value adds
    // batches as well.
    std::size_t WatchedBatches() { return Find("c.watch")->batchSizes.size(); }
    // The letter drawn at the button's middle.
    char Shown() { return Picture({25, 24, 26, 25})[0][0]; }
    // Stands in for the program's idle loop: the fake clock moves on by one, then the registry
    // runs what is due. A queued function does not run until a test calls this.
    void IdlePass() {
        clock.Advance(1);
        CPimFunctorManager::GetInstance().RunDueCalls();
    }
};

// With no action element the function runs during the press itself. The picture is back at 'a'
// before the button comes up, and neither the release nor an idle pass may add a second run.
TEST_F(ButtonsTest, UnlatchActionZeroRunsItsFunctorOnceAtThePress) {
    auto* button = OpenButton<CPimUnlatchButton>(
        "unlatchButton", "<function>ButtonsTestCount</function><arguments>now</arguments>", {"a", "b", "c"});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetRect(), (CPimRect{20, 20, 30, 28}));
    Press(kInside);
    EXPECT_EQ(Counter().arguments, std::vector<std::string>{"now"});
    EXPECT_FALSE(button->HasCapture()) << "it lets go at once";
    EXPECT_EQ(Shown(), 'a');
    Release(kInside);
    IdlePass();
    EXPECT_EQ(Counter().arguments.size(), 1u);
}

// The action decides when the function runs: with 1 the press only highlights, the release inside
// queues the call, and the idle pass executes it.
TEST_F(ButtonsTest, UnlatchOtherActionsRunAtALaterIdlePassAfterAReleaseInside) {
    auto* button =
        OpenButton<CPimUnlatchButton>("unlatchButton", "<function>ButtonsTestCount</function><action>1</action>",
                                      {"a", "b"});
    ASSERT_NE(button, nullptr);
    Press(kInside);
    EXPECT_EQ(Shown(), 'b') << "held: highlighted";
    Release(kInside);
    EXPECT_TRUE(Counter().arguments.empty()) << "queued, not run";
    IdlePass();
    EXPECT_EQ(Counter().arguments.size(), 1u);

    // The second round drags out before releasing. The highlight goes with the pointer, and the
    // count stays at the 1 left by the first round.
    Press(kInside);
    Move(kOutside);
    EXPECT_EQ(Shown(), 'a');
    Release(kOutside);
    IdlePass();
    EXPECT_EQ(Counter().arguments.size(), 1u) << "released outside: nothing runs";
}

// The third bitmap state is the disabled look. While the condition is 0 the button stays in state
// 2 and ignores a full click; once the value is 3 it returns to state 0 and a click works.
TEST_F(ButtonsTest, UnlatchEnableConditionDisablesAndEnablesAgain) {
    auto* button = OpenButton<CPimUnlatchButton>(
        "unlatchButton", "<function>ButtonsTestCount</function><enableCondition>c.v.ten</enableCondition>",
        {"a", "b", "c"});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetState(), 2) << "c.v.ten is 0";
    EXPECT_EQ(Shown(), 'c');
    Press(kInside);
    Release(kInside);
    EXPECT_TRUE(Counter().arguments.empty());
    Set("c.v.ten", 3);
    EXPECT_EQ(button->GetState(), 0);
    Press(kInside);
    Release(kInside);
    // No idle pass is needed, since the default action runs at the press.
    EXPECT_EQ(Counter().arguments.size(), 1u);
}

TEST_F(ButtonsTest, BitmapsWithTooFewStatesFailWithTheCountNeeded) {
    struct CCase {
        const char* type;
        const char* attributes;
        int states;
        const char* error;
    };
    // An unlatch button needs 2 states and a latch button 4, with one more for an enable
    // condition; the rows that expect a count error give one too few. The remaining rows have
    // enough states, so their errors come from the attributes. The messages also pin whether the
    // button is named by its path "c.b" or by "b" alone.
    const CCase cases[] = {
        {"unlatchButton", "<enableCondition>c.v.ten</enableCondition>", 2,
         "Unlatch button bitmap must have 3 states. : c.b\n"},
        {"unlatchButton", "", 1, "Unlatch button bitmap must have 2 states. : c.b\n"},
        {"latchButton", "<valueRef>c.v.ten</valueRef>", 3, "Latch button bitmap must have 4 states. : c.b\n"},
        {"latchButton", "<valueRef>c.v.ten</valueRef><enableCondition>1,1,+</enableCondition>", 4,
         "Latch button bitmap must have 5 states. : c.b\n"},
        {"latchButton", "<valueRef>c.v.title</valueRef>", 4, "Referred value type must be integer for latch button. : c.b\n"},
        {"latchButton", "", 4, "There is no value reference for latch button. : b\n"},
        {"incrementButton", "<deltaValue>x</deltaValue>", 2, "Increment button delta value is invalid. : b : x\n"},
        {"unlatchButton", "<feedback>?</feedback>", 2, "Feedback is invalid for button. : b\n"},
        {"unlatchButton", "<enableCondition>1,+</enableCondition>", 3,
         "Unable to interpret enable condition for button. : b : 1,+\n"},
        {"unlatchButton", "<textWriterRef>none</textWriterRef>", 2, "Unable to find text writer for button. : b : none.\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.error);
        // Only the number of states matters here, so all carry the same letter.
        const std::vector<std::string> states(static_cast<std::size_t>(c.states), "a");
        EXPECT_FALSE(BuildControls(Bitmap("button", 10, 8, states),
                                   std::string("<control><type>") + c.type + "</type><name>b</name>"
                                   "<bitmapRef>button</bitmapRef>" + c.attributes + "</control>"));
        // A search rather than a comparison, so other messages around the expected one do not
        // matter.
        EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        Reset();
    }
}

// The on value is 3 and the off value 7. A value of 0 or 9 matches neither, is shown as off, and
// so a click writes 3; only a click at 3 writes 7.
TEST_F(ButtonsTest, LatchWritesOffFromItsOnValueAndOnFromAnyOtherValue) {
    const struct {
        std::int32_t before;
        std::int32_t after;
    } cases[] = {{3, 7}, {7, 3}, {0, 3}, {9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        auto* button = OpenButton<CPimLatchButton>(
            "latchButton", "<valueRef>c.v.ten</valueRef><onValue>3</onValue><offValue>7</offValue>",
            {"a", "b", "c", "d"});
        ASSERT_NE(button, nullptr);
        Set("c.v.ten", c.before);
        // The states come in pairs: 'a' and 'b' are off and off held, 'c' and 'd' are on and on
        // held.
        EXPECT_EQ(Shown(), c.before == 3 ? 'c' : 'a');
        Press(kInside);
        EXPECT_EQ(Shown(), c.before == 3 ? 'd' : 'b') << "held: the highlighted look of its state";
        Release(kInside);
        EXPECT_EQ(Value("c.v.ten").GetInteger(), c.after);
        Reset();
    }
}

// The value starts at 0, which is not the on value, so the click aims for 40. The range ends at 9,
// and that is what gets written.
TEST_F(ButtonsTest, LatchTargetIsClampedIntoTheValuesRange) {
    ASSERT_NE(OpenButton<CPimLatchButton>("latchButton", "<valueRef>c.v.ten</valueRef><onValue>40</onValue>",
                                          {"a", "b", "c", "d"}),
              nullptr);
    Press(kInside);
    Release(kInside);
    EXPECT_EQ(Value("c.v.ten").GetInteger(), 9);
}

// The first writer serves states 0 and 1, the second states 2 and 3. One click moves the button
// from the first pair to the second, and the face name of the drawn text shows which writer was
// used.
TEST_F(ButtonsTest, TwoWritersOnFourStatesServeTheStatePairs) {
    auto* button = OpenButton<CPimLatchButton>(
        "latchButton",
        "<valueRef>c.v.ten</valueRef><textWriterRef>tw</textWriterRef><textWriterRef>tw2</textWriterRef>"
        "<label>Go</label>",
        {"a", "b", "c", "d"});
    ASSERT_NE(button, nullptr);
    // DrawnTexts is called for its effect of filling the list of drawn texts. With nothing drawn
    // the answer is an empty name, so the expectation fails instead of reading the back of an
    // empty list.
    const auto face = [&]() {
        DrawnTexts();
        return text.drawn.empty() ? std::string() : text.drawn.back().face;
    };
    EXPECT_EQ(face(), "Fake");  // state 0
    Press(kInside);
    EXPECT_EQ(button->GetState(), 1);
    EXPECT_EQ(face(), "Fake");
    Release(kInside);
    EXPECT_EQ(button->GetState(), 2);
    EXPECT_EQ(face(), "Second");
    Press(kInside);
    EXPECT_EQ(button->GetState(), 3);
    EXPECT_EQ(face(), "Second");
    Release(kInside);
}

TEST_F(ButtonsTest, TheLabelShiftsOnePixelWhileHighlightedUnlessFlat) {
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        // Action 1 keeps the button highlighted after the press; with the default action it would
        // be back in its normal look before the second drawing.
        auto* button = OpenButton<CPimUnlatchButton>(
            "unlatchButton",
            std::string("<action>1</action><textWriterRef>tw</textWriterRef><label>Go</label><flatLabel>") +
                (flat ? "1" : "0") + "</flatLabel>",
            {"a", "b"});
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(DrawnTexts(), std::vector<std::string>{"Go"});
        // A copy, because the next drawing replaces the list it comes from.
        const Platform::Rect normal = text.drawn[0].drawing.clip;
        Press(kInside);
        ASSERT_EQ(DrawnTexts(), std::vector<std::string>{"Go"});
        const Platform::Rect held = text.drawn[0].drawing.clip;
        // The clip rectangle moves right and down by one while held; a flat label stays where it
        // was.
        EXPECT_EQ(held.left - normal.left, flat ? 0 : 1);
        EXPECT_EQ(held.top - normal.top, flat ? 0 : 1);
        Release(kInside);
        Reset();
    }
}

TEST_F(ButtonsTest, FeedbackTwoNeverHighlights) {
    // Action 1 matters again: the default action shows 'a' after a press whatever the feedback, so
    // only a held button can show that feedback 2 suppresses the highlight.
    auto* button = OpenButton<CPimUnlatchButton>("unlatchButton", "<action>1</action><feedback>2</feedback>", {"a", "b"});
    ASSERT_NE(button, nullptr);
    Press(kInside);
    EXPECT_FALSE(button->IsHighlighted());
    EXPECT_EQ(Shown(), 'a');
    Release(kInside);
}

// With feedback 1 no press is needed: each tick compares the pointer with the button and sets
// state 1 or 0.
TEST_F(ButtonsTest, HoverFeedbackFollowsThePointerOnTicks) {
    auto* button = OpenButton<CPimUnlatchButton>("unlatchButton", "<action>1</action><feedback>1</feedback>", {"a", "b"});
    ASSERT_NE(button, nullptr);
    // The cursor reports screen points, so the client point has to be converted first.
    cursor.position = button->ClientToScreen(kInside);
    Tick();
    EXPECT_EQ(button->GetState(), 1);
    // Another view holding the capture takes the hover away.
    Find("c.watch")->SetCapture(true);
    // The pointer has not moved, so the drop to state 0 comes from the capture alone.
    Tick();
    EXPECT_EQ(button->GetState(), 0);
    Find("c.watch")->SetCapture(false);
    cursor.position = button->ClientToScreen(kOutside);
    Tick();
    EXPECT_EQ(button->GetState(), 0);

    // A closing panel refreshes its buttons without a window: never highlighted then,
    // even where the pointer's screen point taken as a client point would be inside.
    cursor.position = kInside;
    ASSERT_TRUE(Root("c")->Close());
    EXPECT_FALSE(button->IsHighlighted());
}

TEST_F(ButtonsTest, IncrementStepsTheIndexWithinItsRange) {
    struct CCase {
        const char* delta;
        std::int32_t before;
        std::int32_t after;
    };
    // The step is added to the index and the result kept within 0 to 9: 1 with -3 stops at 0, 3
    // with 4 gives 7, and 9 with 1 stays at 9.
    const CCase cases[] = {{"1", 9, 9}, {"-3", 1, 0}, {"4", 3, 7}, {"1", 0, 1}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.delta) + " at " + std::to_string(c.before));
        ASSERT_NE(OpenButton<CPimIncrementButton>("incrementButton", std::string("<valueRef>c.v.ten</valueRef>"
                                                  "<deltaValue>") + c.delta + "</deltaValue>", {"a", "b"}),
                  nullptr);
        SetIndex("c.v.ten", c.before);
        // Taken after the starting index is set, so that only batches caused by the click are
        // counted.
        const std::size_t batches = WatchedBatches();
        Press(kInside);
        Release(kInside);
        EXPECT_EQ(Value("c.v.ten").GetIndex(), c.after);
        // Exactly one batch for a move also shows that the release does not step a second time.
        EXPECT_EQ(WatchedBatches(), batches + (c.after != c.before ? 1 : 0)) << "nothing written when nothing moves";
        Reset();
    }
}

// Each tick counts as 50 ms. The press steps at once, the ticks at 50 to 150 do nothing, and those
// at 200, 250 and 300 step. Outside the button, 350 to 500 pass without a step; back inside, 550
// steps straight away with no new 200 ms wait. After the release nothing moves.
TEST_F(ButtonsTest, IncrementRepeatsAfter200MsThenEvery50MsAndPausesOutside) {
    ASSERT_NE(OpenButton<CPimIncrementButton>("incrementButton", "<valueRef>c.v.twenty</valueRef>", {"a", "b"},
                                              "c.v.twenty"),
              nullptr);
    Press(kInside);
    std::vector<int> steps{0};
    // Read after the press, whose own step is the leading 0 in the list, so the loop records later
    // moves only.
    std::int32_t last = Value("c.v.twenty").GetIndex();
    const auto tickTo = [&](int from, int to) {
        for (int t = from; t <= to; t += 50) {
            Tick();
            if (Value("c.v.twenty").GetIndex() != last) {
                last = Value("c.v.twenty").GetIndex();
                steps.push_back(t);
            }
        }
    };
    tickTo(50, 300);
    Move(kOutside);
    tickTo(350, 500);
    Move(kInside);
    tickTo(550, 600);
    Release(kInside);
    tickTo(650, 800);
    EXPECT_EQ(steps, (std::vector<int>{0, 200, 250, 300, 550, 600}));
}

// The scroll button's five values: current range 0/1, scroll range 2/3, operated 4.
constexpr const char* kScrollButtonValues =
    "<currentRangeLowerValueRef>c.v.cl</currentRangeLowerValueRef>"
    "<currentRangeUpperValueRef>c.v.cu</currentRangeUpperValueRef>"
    "<scrollRangeLowerValueRef>c.v.sl</scrollRangeLowerValueRef>"
    "<scrollRangeUpperValueRef>c.v.su</scrollRangeUpperValueRef>"
    "<operatedValueRef>c.v.op</operatedValueRef>";

TEST_F(ButtonsTest, ScrollButtonMovesTheCurrentRangeAndReportsTheRelease) {
    struct CCase {
        const char* delta;
        std::int32_t cl, cu, sl, su;
        std::int32_t newLower, newUpper;
    };
    // A move keeps the width of the range. From 3 to 5 with -5, the lower end stops at 0 and the
    // upper follows to 2; with 9, the upper end stops at 10 and the lower stands at 8.
    const CCase cases[] = {
        {"1", 3, 5, 0, 10, 4, 6},
        {"-5", 3, 5, 0, 10, 0, 2},
        {"9", 3, 5, 0, 10, 8, 10},   // the range stays inside
        {"1", 5, 5, 2, 10, 2, 2},    // an empty range goes to the scroll range's lower end
        {"1", 0, 10, 0, 10, 0, 10},  // no room
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.delta) + " from " + std::to_string(c.cl));
        ASSERT_NE(OpenButton<CPimScrollButton>("scrollButton", std::string(kScrollButtonValues) + "<deltaValue>" +
                                               c.delta + "</deltaValue>", {"a", "b"}, "c.v.op"),
                  nullptr);
        // All four ends are set before the press, because the button works out the new range from
        // them.
        SetIndex("c.v.cl", c.cl);
        SetIndex("c.v.cu", c.cu);
        SetIndex("c.v.sl", c.sl);
        SetIndex("c.v.su", c.su);
        Press(kInside);
        // Zero while held, so the 1 after the release can only come from the release. The case
        // with no room expects it too, though its range does not move.
        EXPECT_EQ(Value("c.v.op").GetIndex(), 0);
        Release(kInside);
        EXPECT_EQ(Value("c.v.cl").GetIndex(), c.newLower);
        EXPECT_EQ(Value("c.v.cu").GetIndex(), c.newUpper);
        EXPECT_EQ(Value("c.v.op").GetIndex(), 1) << "every release";
        Reset();
    }
}

// A scroll button works through its five named references. They are all given here, and the plain
// value reference added to them must make the build fail.
TEST_F(ButtonsTest, ScrollButtonWithAValueRefFailsToRead) {
    EXPECT_FALSE(BuildControls(Bitmap("button", 10, 8, {"a", "b"}),
                               std::string("<control><type>scrollButton</type><name>b</name><bitmapRef>button</bitmapRef>"
                                           "<valueRef>c.v.ten</valueRef>") + kScrollButtonValues + "</control>"));
}

}  // namespace
