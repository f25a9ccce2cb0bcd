// Key, wheel and tip bar operators driven through a single drag control in a panel,
// with the fake clock and a recording tip bar.

#include "ViewsFixture.h"

#include "framework/values/PimTable.h"
#include "framework/views/PimDragControl.h"
#include "framework/views/PimTableIndex.h"

#include <limits>
#include <string>
#include <vector>

namespace {

// A single drag control that does nothing of its own on a drag, so that what
// changes comes from the operators.
class CPlainDrag : public CPimSingleDragControl {
public:
    // Returns a reference, so the name has to outlive the call; the function-local static does
    // that. The text must equal the type name registered in SetUp and used in the panel script.
    const std::string& GetTypeName() const override {
        static const std::string name = "plainDrag";
        return name;
    }
    void Draw(const CDrawInfo&) override {}
    void OnDragBegin(const CPimMouseInfo&) override { ++begins; }
    void OnDragEnd(const CPimMouseInfo&) override { ++ends; }
    void OnDragMove(const CPimMouseInfo&) override { ++moves; }

    // Count the drag callbacks, so a test can tell a drag that ended from one that was merely cut
    // off.
    int begins = 0;
    int ends = 0;
    int moves = 0;
};

// Ranges include both ends, so 0,4 gives five indexes and 3,3 gives the single index 0, which
// holds 3. "stepped" takes its numbers from the table: its default 20 is index 1, and index 2 is
// 40.
constexpr const char* kOperatorValues = R"(
<stringTable><name>three</name><table>zero, one, two</table></stringTable>
<numberTable><name>steps</name><table>10, 20, 40</table></numberTable>
<structType><type>opsLeaf</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>five</name><range>0,4</range><default>2</default></value>
  <value><type>int2x7</type><name>many</name><range>0,299</range><default>0</default></value>
  <value><type>int1x7</type><name>one</name><range>3,3</range><default>3</default></value>
  <value><type>int1x7</type><name>forty</name><range>0,39</range><default>20</default></value>
  <value><type>int1x7</type><name>stepped</name><numberTableRef>steps</numberTableRef><default>20</default></value>
  <value><type>string</type><name>title</name><size>00 04</size><default>AB</default></value>
</structType>
<structType><type>opsRoot</type><name>$name</name><address>$address</address>
  <struct><type>opsLeaf</type><name>v</name><address>00 00</address></struct>
</structType>
<struct><type>opsRoot</type><name>ops</name><address>20 00 00 00</address></struct>
)";

// Root panel "ops" with the drag control "d" at (10, 10) - (50, 50) over `value`
// and a test control "other" to take the focus away.
std::string OperatorPanels(const std::string& value, const std::string& extra = "") {
    // `extra` lands inside the element of "d", so tip bar attributes passed there apply to that
    // control and not to "other" or the panel.
    return std::string(kOperatorValues) +
           "<panelType><type>opsPanel</type><name>ops</name><size>300,200</size>"
           "<control><type>plainDrag</type><name>d</name><position>10,10</position><size>40,40</size>"
           "<valueRef>" + value + "</valueRef>" + extra + "</control>"
           "<control><type>test</type><name>other</name><position>100,100</position><size>10,10</size></control>"
           "</panelType><panel><type>opsPanel</type></panel>";
}

constexpr std::int32_t kVkUp = 38;
constexpr std::int32_t kVkRight = 39;
constexpr std::int32_t kOperatorVkDown = 40;

class OperatorsTest : public CViewsFixture {
protected:
    // The control type has to be registered before a test calls Open, because the script names
    // "plainDrag" and the build creates the control through the factory.
    void SetUp() override {
        factory.Add("plainDrag", &PimNewControl<CPlainDrag>);
        PimGetFramework().SetTipBar(tipBar = new CPimTipBar);
    }
    void TearDown() override { PimGetFramework().SetTipBar(nullptr); }
    // Between the cases of a table: a fresh build needs the managers gone, and the
    // tip bar goes with them.
    void Reset() {
        PimGetFramework().DestroyManagers();
        // The old object is gone by now, so the member must point at a new tip bar before the next
        // case reads it.
        PimGetFramework().SetTipBar(tipBar = new CPimTipBar);
    }

    // Returns null after recording a failure. ASSERT macros only work in functions returning void,
    // so the helper uses ADD_FAILURE and each caller stops itself with its own ASSERT_NE.
    CPlainDrag* Open(const std::string& value, const std::string& extra = "") {
        if (!Build(FixtureScript(OperatorPanels(value, extra)))) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        if (!Views().OpenRootPanel("ops")) {
            ADD_FAILURE() << "ops does not open";
            return nullptr;
        }
        return Find<CPlainDrag>("ops.d");
    }
    void Key(std::int32_t kind, std::int32_t virtualKey, unsigned flags = 0) {
        Client("ops").OnFrameKey(kind, virtualKey, flags);
    }
    // One 50 ms timer period.
    void Tick() {
        // The clock moves first, so that the timer handler already sees the new time when it
        // decides whether a repeat or a timeout is due.
        clock.Advance(50);
        Client("ops").OnFrameTimer();
    }
    // The point (20, 20) lies inside "d" and 0 is the axis the operator listens to. A delta of
    // 1000 is one notch.
    void Wheel(double delta, unsigned flags = 0) { Client("ops").OnFrameWheel(0, {20, 20}, flags, delta); }

    CPimTipBar* tipBar = nullptr;
};

// The press itself steps from index 0 to 1. The ticks at 50, 100 and 150 ms change nothing, the
// first repeat comes at 200 ms, and after that each tick steps once.
TEST_F(OperatorsTest, HeldArrowStepsAtOnceAfter200MsThenEvery50Ms) {
    CPlainDrag* drag = Open("wq.v.level");
    ASSERT_NE(drag, nullptr);
    drag->SetFocus(true);
    Key(CPimKeyInfo::kDown, kVkRight);
    std::vector<int> stepTimes{0};
    std::int32_t last = Value("wq.v.level").GetIndex();
    EXPECT_EQ(last, 1);
    for (int t = 50; t <= 400; t += 50) {
        Tick();
        // A step is seen only as a changed index, so the value needs room for all six steps; one
        // clamped at the end of its range would go unrecorded.
        if (Value("wq.v.level").GetIndex() != last) {
            last = Value("wq.v.level").GetIndex();
            stepTimes.push_back(t);
        }
    }
    EXPECT_EQ(stepTimes, (std::vector<int>{0, 200, 250, 300, 350, 400}));
    Key(CPimKeyInfo::kUp, kVkRight);
    // Two ticks are 100 ms, twice the repeat period, so a repeat that was still running would move
    // the index.
    Tick();
    Tick();
    EXPECT_EQ(Value("wq.v.level").GetIndex(), last) << "the repeat stops with the key";
}

TEST_F(OperatorsTest, FocusGoesAfterAQuietTimeButNotWhileDragging) {
    CPlainDrag* drag = Open("wq.v.level", "<offsetValue>0</offsetValue>");
    ASSERT_NE(drag, nullptr);
    // A press gives the focus through the key operator; the release starts the quiet time.
    Client("ops").OnFrameMouse(CPimMouseInfo::kLeftDown, {20, 20}, 0);
    EXPECT_TRUE(drag->HasFocus());
    EXPECT_TRUE(tipBar->IsVisible());
    // 100 ticks make 5000 ms, more than the 4000 ms quiet time, so only the held button can
    // explain the focus staying.
    for (int t = 0; t < 5000; t += 50) {
        Tick();
    }
    EXPECT_TRUE(drag->HasFocus()) << "held by the mouse";
    Client("ops").OnFrameMouse(CPimMouseInfo::kLeftUp, {20, 20}, 0);
    EXPECT_TRUE(drag->HasFocus()) << "the key operator keeps the focus after a release";
    Key(CPimKeyInfo::kDown, kVkUp);
    Key(CPimKeyInfo::kUp, kVkUp);
    // Runs 79 ticks, up to 3950 ms after the key release, which is one period short of the limit.
    // The single tick after the loop reaches 4000 ms.
    for (int t = 50; t < 4000; t += 50) {
        Tick();
    }
    EXPECT_TRUE(drag->HasFocus());
    Tick();
    EXPECT_FALSE(drag->HasFocus()) << "4000 ms after the key went up";
    EXPECT_FALSE(tipBar->IsVisible());
}

TEST_F(OperatorsTest, LosingTheFocusMidDragReleasesTheCaptureWithoutEndingTheDrag) {
    CPlainDrag* drag = Open("wq.v.level");
    ASSERT_NE(drag, nullptr);
    Client("ops").OnFrameMouse(CPimMouseInfo::kLeftDown, {20, 20}, 0);
    ASSERT_TRUE(drag->HasCapture());
    EXPECT_EQ(drag->begins, 1);
    // The focus moves away while the button is still down; that alone has to give up the capture
    // and hide the tip bar.
    Find("ops.other")->SetFocus(true);
    EXPECT_FALSE(drag->HasCapture());
    EXPECT_FALSE(tipBar->IsVisible());
    // (30, 30) is still inside "d", so the missing move and end callbacks come from the
    // interrupted drag and not from the pointer having left the control.
    Client("ops").OnFrameMouse(CPimMouseInfo::kMove, {30, 30}, 0);
    Client("ops").OnFrameMouse(CPimMouseInfo::kLeftUp, {30, 30}, 0);
    EXPECT_EQ(drag->moves, 0);
    EXPECT_EQ(drag->ends, 0);
}

// The step is the smaller of count / 2, rounded down, and 10, and the result is clamped to the
// range. For "five", 5 / 2 = 2 moves index 0 to 2, while from index 4 the sum 6 is clamped back to
// 4. For "one", 1 / 2 = 0 leaves the index alone.
TEST_F(OperatorsTest, ShiftArrowStepsHalfTheCountAtMostTen) {
    struct CCase {
        const char* value;
        std::int32_t startIndex;
        std::int32_t virtualKey;
        std::int32_t expectedIndex;
    };
    const CCase cases[] = {
        {"ops.v.five", 0, kVkUp, 2},      // 5 / 2
        {"ops.v.many", 100, kVkUp, 110},  // 300 / 2 capped at 10
        {"ops.v.many", 100, kOperatorVkDown, 90},
        {"ops.v.one", 0, kVkUp, 0},       // a single index steps 0
        {"ops.v.five", 4, kVkUp, 4},      // clamped at the end
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " from " + std::to_string(c.startIndex));
        CPlainDrag* drag = Open(c.value);
        ASSERT_NE(drag, nullptr);
        Buffers().SetValueIndex(Value(c.value), c.startIndex);
        // The start index has to be committed before the key arrives, since the step is measured
        // from it.
        PimCommitChanges();
        drag->SetFocus(true);
        // Press and release come with no tick between them, so just the immediate step is measured
        // and no repeat can add to it.
        Key(CPimKeyInfo::kDown, c.virtualKey, kPimShiftFlag);
        Key(CPimKeyInfo::kUp, c.virtualKey, kPimShiftFlag);
        EXPECT_EQ(Value(c.value).GetIndex(), c.expectedIndex);
        Reset();
    }
}

// The delta is divided by 1000 and truncated, so 1999 is one notch and 500 is none. With Shift a
// notch counts ten: three notches up are 30, capped at half the count, 40 / 2 = 20. Three notches
// down are not capped, so 35 - 30 = 5; a capped step would have ended at 15.
TEST_F(OperatorsTest, WheelStepsWholeNotchesAndShiftIsCappedUpwardOnly) {
    struct CCase {
        const char* value;
        std::int32_t startIndex;
        double delta;
        unsigned flags;
        std::int32_t expectedIndex;
    };
    // 1e300 is finite, so it steps and is clamped to the last index, 39. NaN and infinity are not
    // finite and take no step at all, which is why the infinite case stays at 20 instead of
    // dropping to 0.
    const CCase cases[] = {
        {"ops.v.forty", 20, 500, 0, 20},                 // half a notch
        {"ops.v.forty", 20, -2000, 0, 18},
        {"ops.v.forty", 20, 1999, 0, 21},                // truncated toward zero
        {"ops.v.forty", 0, 1000, kPimShiftFlag, 10},
        {"ops.v.forty", 0, 3000, kPimShiftFlag, 20},     // half the count
        {"ops.v.forty", 35, -3000, kPimShiftFlag, 5},    // ten per notch downward
        {"ops.v.forty", 39, 1000, 0, 39},
        {"ops.v.forty", 20, 1e300, 0, 39},               // a wild delta stays in range
        {"ops.v.forty", 20, std::numeric_limits<double>::quiet_NaN(), 0, 20},  // no number, no step
        {"ops.v.forty", 20, -std::numeric_limits<double>::infinity(), kPimShiftFlag, 20},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.delta) + " flags " + std::to_string(c.flags));
        ASSERT_NE(Open(c.value), nullptr);
        Buffers().SetValueIndex(Value(c.value), c.startIndex);
        PimCommitChanges();
        Wheel(c.delta, c.flags);
        EXPECT_EQ(Value(c.value).GetIndex(), c.expectedIndex);
        Reset();
    }
}

TEST_F(OperatorsTest, WheelOutsideTheControlOrOnAnotherAxisDoesNothing) {
    ASSERT_NE(Open("ops.v.forty"), nullptr);
    // x = 60 is beyond the control's right edge at 50. The second call is over the control but on
    // axis 1. Both carry a full notch, which would otherwise move the index from its default of 20
    // to 21.
    Client("ops").OnFrameWheel(0, {60, 20}, 0, 1000);
    Client("ops").OnFrameWheel(1, {20, 20}, 0, 1000);
    EXPECT_EQ(Value("ops.v.forty").GetIndex(), 20);
}

// The text comes from the integer plus the offset (5 + 1 = 6), from the string table, from the
// number table's entry, or from the string itself. Index 7 in a table of three entries is clamped
// to 2, which reads "two".
TEST_F(OperatorsTest, TipBarShowsTheValueWhileFocused) {
    struct CCase {
        const char* value;
        std::string extra;
        std::int32_t index;
        const char* text;
    };
    const CCase cases[] = {
        {"wq.v.level", "<offsetValue>1</offsetValue>", 5, "6"},
        {"wq.v.level", "<stringTableRef>three</stringTableRef>", 7, "two"},  // clamped to the last entry
        {"wq.v.level", "<stringTableRef>three</stringTableRef>", 1, "one"},
        {"ops.v.stepped", "", 2, "40"},
        {"ops.v.title", "", 0, "AB  "},  // the text as stored, padded
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.extra);
        CPlainDrag* drag = Open(c.value, c.extra);
        ASSERT_NE(drag, nullptr);
        // The title is a string that keeps its default, so no start index is set for it.
        if (std::string(c.value) != "ops.v.title") {
            Buffers().SetValueIndex(Value(c.value), c.index);
            PimCommitChanges();
        }
        // Opening the panel must not show the tip bar; the focus does, so this check has to come
        // before SetFocus.
        EXPECT_FALSE(tipBar->IsVisible());
        drag->SetFocus(true);
        EXPECT_TRUE(tipBar->IsVisible());
        EXPECT_EQ(tipBar->GetLines(), std::vector<std::string>{c.text});
        // The bottom-left corner in screen coordinates.
        EXPECT_EQ(tipBar->GetPosition(), drag->ClientToScreen({10, 50}));
        // Hands the focus to another control instead of just dropping it, which has to hide the
        // tip bar as well.
        Find("ops.other")->SetFocus(true);
        EXPECT_FALSE(tipBar->IsVisible());
        Reset();
    }
}

TEST_F(OperatorsTest, TipBarFollowsValueChangesOnlyWhileFocused) {
    CPlainDrag* drag = Open("wq.v.level");
    ASSERT_NE(drag, nullptr);
    drag->SetFocus(true);
    Set("wq.v.level", 9);
    EXPECT_EQ(tipBar->GetLines(), std::vector<std::string>{"9"});
    drag->SetFocus(false);
    // The tip bar keeps its last lines after the focus goes, so the "9" read below shows that this
    // change to 11 was not passed on.
    Set("wq.v.level", 11);
    EXPECT_EQ(tipBar->GetLines(), std::vector<std::string>{"9"});
}

TEST_F(OperatorsTest, WithoutATipBarNothingShows) {
    // Replaces the tip bar installed by SetUp, so the `tipBar` member must not be read in this
    // test. Gaining the focus, a value change and losing the focus then each run with no tip bar
    // to reach.
    PimGetFramework().SetTipBar(nullptr);
    CPlainDrag* drag = Open("wq.v.level");
    ASSERT_NE(drag, nullptr);
    drag->SetFocus(true);
    Set("wq.v.level", 3);
    drag->SetFocus(false);
    EXPECT_FALSE(drag->HasFocus());
}

TEST_F(OperatorsTest, UseTipBarZeroLeavesTheControlWithout) {
    CPlainDrag* drag = Open("wq.v.level", "<useTipBar>0</useTipBar>");
    ASSERT_NE(drag, nullptr);
    // With 0 the operator is not created at all, rather than created and kept hidden. The
    // framework still has its tip bar, so its staying invisible is due to the control.
    EXPECT_EQ(drag->GetTipBarOperator(), nullptr);
    drag->SetFocus(true);
    EXPECT_FALSE(tipBar->IsVisible());
}

TEST_F(OperatorsTest, BadTipBarAttributesFailTheBuild) {
    struct CCase {
        const char* value;
        const char* extra;
        const char* error;
    };
    // "x" is no number, while "2" is a number outside the allowed pair, and each has its own
    // message. The last case names a table that exists but pairs it with a string value, which has
    // no integer to look up.
    const CCase cases[] = {
        {"wq.v.level", "<useTipBar>x</useTipBar>", "Use tip bar description is invalid. : d : x\n"},
        {"wq.v.level", "<useTipBar>2</useTipBar>", "Use tip bar value must be 0 or 1. : d : 2\n"},
        {"wq.v.level", "<offsetValue>?</offsetValue>", "Offset value is invalid for tip bar. : d : ?\n"},
        {"wq.v.level", "<stringTableRef>none</stringTableRef>", "Unable to find string table for tip bar. : d : none\n"},
        {"ops.v.title", "<stringTableRef>three</stringTableRef>",
         "Referred value type must be integer when string table is referred for tip bar. : ops.d\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.extra);
        EXPECT_FALSE(Build(FixtureScript(OperatorPanels(c.value, c.extra))));
        // The message is searched for within the collected errors, so other messages around it do
        // not matter.
        EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        Reset();
    }
}

// A string table the editor clears at run time and a value whose number table is
// emptied: no entry is read, no step is taken.
TEST_F(OperatorsTest, EmptyTablesShowEmptyTextAndStepNothing) {
    CPlainDrag* drag = Open("wq.v.level", "<stringTableRef>three</stringTableRef>");
    ASSERT_NE(drag, nullptr);
    // Cleared only after the build, because a build with an unknown table name fails. The focus
    // comes afterwards, so the text is looked up in a table that is already empty.
    CPimResourceManager::GetInstance()->GetStringTables().Find("three")->Clear();
    drag->SetFocus(true);
    EXPECT_EQ(tipBar->GetLines(), std::vector<std::string>{""});
    Reset();

    drag = Open("ops.v.stepped");
    ASSERT_NE(drag, nullptr);
    CPimValue& stepped = Value("ops.v.stepped");
    // The stored bytes are compared rather than an index, since an index has no meaning once the
    // table has no entries.
    const std::string bytes = stepped.GetString();
    CPimResourceManager::GetInstance()->GetNumberTables().Find("steps")->Clear();
    EXPECT_EQ(drag->GetValueCount(), 0);
    drag->SetFocus(true);
    // Goes through Shift and plain steps for both the keys and the wheel, so that neither halving
    // a count of 0 nor clamping into an empty range writes to the value.
    Key(CPimKeyInfo::kDown, kVkUp, kPimShiftFlag);
    Key(CPimKeyInfo::kDown, kOperatorVkDown);
    Key(CPimKeyInfo::kUp, kOperatorVkDown);
    Wheel(-3000, kPimShiftFlag);
    Wheel(1000);
    EXPECT_EQ(stepped.GetString(), bytes);
}

// Whatever line of the factory's table has its creator, the control it makes
// reports that line's name.
TEST(FrameworkControlTypesTest, EachCreatedControlReportsItsTableName) {
    for (const CPimControlFactory::CControlType& type : CPimControlFactory::GetFrameworkTypes()) {
        // A line may have no creator; there is no control to ask for its name then.
        if (!type.create) {
            continue;
        }
        const std::unique_ptr<CPimControl> control = type.create();
        ASSERT_NE(control, nullptr) << type.name;
        // Converting to std::string compares the characters; the address of the name in the table
        // plays no part.
        EXPECT_EQ(control->GetTypeName(), std::string(type.name));
    }
}

// Clamping gives the nearest valid index, or -1 when the count is zero or negative. A step is
// clamped the same way, 1 - 3 to 0 and 3 + 1 to 3 of 4, but with a count of 0 it returns the index
// unchanged.
TEST(PimTableIndexTest, ClampsAndStepsWithinTablesThatMayBeEmpty) {
    EXPECT_EQ(PimClampToTable(7, 3), 2);
    EXPECT_EQ(PimClampToTable(-4, 3), 0);
    EXPECT_EQ(PimClampToTable(0, 0), -1);
    EXPECT_EQ(PimClampToTable(5, -2), -1);
    EXPECT_EQ(PimStepIndex(1, -3, 5), 0);
    EXPECT_EQ(PimStepIndex(3, 1, 4), 3);
    EXPECT_EQ(PimStepIndex(6, 5, 0), 6);
    // The plain sum would overflow 32 bits; the result still has to be the last index, count - 1.
    EXPECT_EQ(PimStepIndex(INT32_MAX - 1, INT32_MAX, INT32_MAX), INT32_MAX - 1);
    CPimStringTable table;
    // An empty table gives an empty text instead of reading an entry. With two entries, index 9 is
    // clamped to 1 and -9 to 0.
    EXPECT_EQ(PimTableEntry(table, 0), "");
    table.Append("a");
    table.Append("b");
    EXPECT_EQ(PimTableEntry(table, 9), "b");
    EXPECT_EQ(PimTableEntry(table, -9), "a");
}

}  // namespace
