// Knob and slider driven by synthetic mouse events through their panel, and drawn
// from generated bitmaps.

#include "ControlsFixture.h"

#include "framework/views/PimKnobControl.h"

#include <string>
#include <vector>

namespace {

// The fixture builds one knob per test and hands it back as a pointer that is null when the build
// failed, so each test that uses it checks it first. Tests then move the value in two ways:
// directly with SetIndex, or through Press, Move and Release on the panel, and read the result
// back from the value rather than from the knob.
class KnobTest : public CControlsFixture {
protected:
    // Knob "k" at (20, 20) over c.v.eleven, 20 x 20 states: centre (30, 30).
    CPimKnobControl* OpenKnob(const std::string& extra = "", const std::string& value = "c.v.eleven") {
        // The markup asks for size 1,1 while the bitmap states are 20 x 20, so a rectangle of
        // 20..40 can only come from the bitmap.
        if (!BuildControls(Bitmap("knob", 20, 20, {"a", "b", "c", "d", "e"}),
                           "<control><type>knob</type><name>k</name><position>20,20</position><size>1,1</size>"
                           "<bitmapRef>knob</bitmapRef><valueRef>" + value + "</valueRef>" + extra + "</control>")) {
            // ADD_FAILURE records the build errors without returning, because the fatal ASSERT
            // macros need a void function and this one returns a pointer.
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        return Find<CPimKnobControl>("c.k");
    }
};

TEST_F(KnobTest, TakesItsSizeFromTheBitmapAndDrawsTheStateOfItsValue) {
    CPimKnobControl* knob = OpenKnob();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetRect(), (CPimRect{20, 20, 40, 40}));
    // The pairs follow index * 4 / 10 rounded to the nearest state: 1 gives 0.4 and stays at 'a',
    // 2 gives 0.8 and becomes 'b', 8 gives 3.2 and becomes 'd'.
    const struct {
        std::int32_t index;
        char state;
    } cases[] = {{0, 'a'}, {1, 'a'}, {2, 'b'}, {5, 'c'}, {8, 'd'}, {10, 'e'}};
    for (const auto& c : cases) {
        SetIndex("c.v.eleven", c.index);
        // The area is one pixel wider than the knob on each side, so the 22 x 22 picture also
        // shows that nothing is drawn outside the rectangle.
        const std::vector<std::string> picture = Picture({19, 19, 41, 41});
        std::vector<std::string> expected(22, std::string(22, '.'));
        for (int y = 1; y <= 20; ++y) {
            expected[static_cast<std::size_t>(y)].replace(1, 20, std::string(20, c.state));
        }
        EXPECT_EQ(picture, expected) << "index " << c.index;
    }
}

TEST_F(KnobTest, TheValueFollowsTheAngleAroundTheCentre) {
    CPimKnobControl* knob = OpenKnob();
    ASSERT_NE(knob, nullptr);
    struct CCase {
        CPimPoint press;
        CPimPoint to;
        std::int32_t angle;
        std::int32_t index;
    };
    // Angles start at 0 straight below the centre and grow clockwise through left, above and
    // right. Each press lies one pixel from its target in the same direction, which keeps the move
    // far below the 180 degree limit on jumps.
    const CCase cases[] = {
        {{30, 23}, {30, 22}, 180, 5},  // above
        {{37, 30}, {38, 30}, 270, 8},  // right
        {{30, 37}, {30, 38}, 0, 0},    // below
        {{23, 30}, {22, 30}, 90, 2},   // left
    };
    for (const CCase& c : cases) {
        // Index 1 is none of the four expected results, so a drag that did nothing would fail in
        // every case.
        SetIndex("c.v.eleven", 1);
        EXPECT_EQ(knob->PointToAngle(c.to), c.angle);
        Press(c.press);
        EXPECT_EQ(Value("c.v.eleven").GetIndex(), 1) << "a press alone changes nothing";
        Move(c.to);
        Release(c.to);
        EXPECT_EQ(Value("c.v.eleven").GetIndex(), c.index) << c.angle << " degrees";
    }
    // Angles near the bottom hold at the end on their own side: 340 gives the last index and 15
    // the first.
    EXPECT_EQ(knob->AngleToValue(340), 10);
    EXPECT_EQ(knob->AngleToValue(15), 0);
    // The last case left the index at 2, so a negative angle treated as the low end would give 0
    // and be noticed.
    EXPECT_EQ(knob->AngleToValue(-1), Value("c.v.eleven").GetIndex()) << "a negative angle keeps the current index";
}

TEST_F(KnobTest, AJumpAcrossTheBottomGapIsIgnored) {
    ASSERT_NE(OpenKnob(), nullptr);
    // Index 10 agrees with the press at about 347 degrees, so the value and the pointer start at
    // the same end of the scale.
    SetIndex("c.v.eleven", 10);
    Press({32, 39});  // about 347 degrees
    Move({28, 39});   // about 12 degrees: more than 180 away
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 10);
    // The rejected point must not become the new reference. From 347 degrees this move is about 71
    // away and is accepted; measured from 12 it would be about 264 away and the index would stay
    // at 10.
    Move({39, 31});   // about 276 degrees, within 180 of the last accepted point
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 8);
    Release({39, 31});
}

TEST_F(KnobTest, CtrlPressSetsTheDefaultAndStartsNoDrag) {
    CPimKnobControl* knob = OpenKnob();
    ASSERT_NE(knob, nullptr);
    SetIndex("c.v.eleven", 0);
    Press({30, 23}, kPimControlFlag);
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 5);
    EXPECT_FALSE(knob->HasCapture());
    // Back at 0, a drag still running would show: the next move points to 270 degrees, which is
    // index 8.
    SetIndex("c.v.eleven", 0);
    Move({37, 30});
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 0) << "no drag runs";
    Release({37, 30});

    Press({30, 23}, kPimControlFlag | kPimShiftFlag);
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 0) << "Shift+Ctrl is an ordinary press";
    EXPECT_TRUE(knob->HasCapture());
    Move({38, 30});
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 8);
    Release({38, 30});
}

TEST_F(KnobTest, HugeValuesAndWideAnglesDoNotOverflow) {
    // The range spans 4,000,000,000 degrees, more than a signed 32-bit integer holds, so the
    // subtraction of its ends already needs a wider type.
    CPimKnobControl* knob = OpenKnob("<angleRange>-2000000000,2000000000</angleRange>", "c.v.huge");
    ASSERT_NE(knob, nullptr);
    // The last index is 268435455 and half of it is 134217727.5, so the expected result is the
    // upper neighbour.
    EXPECT_EQ(knob->AngleToValue(0), 134217728);  // the middle of 2^28 indices
    // The highest index must select the last of the five states, number 4, however large the index
    // is.
    SetIndex("c.v.huge", 268435455);
    EXPECT_EQ(knob->GetState(), 4);
}

TEST_F(KnobTest, BadAttributesAndValuesFailWithTheirLine) {
    // The extra markup goes in after the regular elements, so the row with a second bitmapRef
    // expects the error to name that later one, "none". The error text is searched for inside the
    // collected errors, not compared with the whole.
    struct CCase {
        const char* extra;
        const char* value;
        const char* error;
    };
    const CCase cases[] = {
        {"<angleRange>x</angleRange>", "c.v.eleven", "Angle range is invalid for knob. : k : x\n"},
        {"<angleRange>90,90</angleRange>", "c.v.eleven", "Angle max must be greater than angle min for knob. : k : 90,90\n"},
        {"<bitmapRef>none</bitmapRef>", "c.v.eleven", "Unable to find bitmap for knob. : k : none\n"},
        {"", "c.v.title", "Referred value must be integer for knob. : c.k\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.extra);
        const std::string element = std::string("<control><type>knob</type><name>k</name><position>20,20</position>") +
                                    "<bitmapRef>knob</bitmapRef><valueRef>" + c.value + "</valueRef>" + c.extra +
                                    "</control>";
        EXPECT_FALSE(BuildControls(Bitmap("knob", 20, 20, {"a", "b"}), element));
        EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        Reset();
    }
    // The table's element always holds both references, so the two builds that leave one out are
    // written by hand.
    EXPECT_FALSE(BuildControls(Bitmap("knob", 20, 20, {"a", "b"}),
                               "<control><type>knob</type><name>k</name><valueRef>c.v.eleven</valueRef></control>"));
    EXPECT_NE(Errors().find("There is no bitmap reference for knob. : k.\n"), std::string::npos) << Errors();
    Reset();
    EXPECT_FALSE(BuildControls(Bitmap("knob", 20, 20, {"a", "b"}),
                               "<control><type>knob</type><name>k</name><bitmapRef>knob</bitmapRef></control>"));
    EXPECT_NE(Errors().find("Value references are necessary for knob. : c.k.\n"), std::string::npos) << Errors();
}

class SliderTest : public CControlsFixture {
protected:
    // Turns a rectangle given by its edges into the position and size that the markup takes;
    // direction 1 is horizontal and 0 vertical. It is separate from OpenSlider so that the failing
    // builds can use the same element.
    static std::string SliderElement(const std::string& value, CPimRect rect, bool horizontal,
                                     const std::string& extra) {
        return "<control><type>slider</type><name>s</name><position>" + std::to_string(rect.left) + "," +
            std::to_string(rect.top) + "</position><size>" + std::to_string(rect.Width()) + "," +
            std::to_string(rect.Height()) + "</size><bitmapRef>knob</bitmapRef><direction>" +
            (horizontal ? "1" : "0") + "</direction><valueRef>" + value + "</valueRef>" + extra + "</control>";
    }
    CPimSliderControl* OpenSlider(const std::string& value, CPimRect rect, bool horizontal,
                                  const std::string& extra = "") {
        // The single state "abcd" is a 10 x 10 picture with a letter in each quarter: a and b on
        // top, c and d below. A flipped or shifted knob therefore shows in a drawn picture.
        if (!BuildControls(Bitmap("knob", 10, 10, {"abcd"}), SliderElement(value, rect, horizontal, extra))) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        return Find<CPimSliderControl>("c.s");
    }
};

TEST_F(SliderTest, APressOnTheTrackBringsTheKnobsMiddleUnderThePointer) {
    // Track x 10 .. 110 for the knob's left edge: index i puts it at 10 + 10 i.
    CPimSliderControl* slider = OpenSlider("c.v.eleven", {10, 80, 120, 100}, true);
    ASSERT_NE(slider, nullptr);
    SetIndex("c.v.eleven", 0);
    // The knob is centred across the slider: 20 high with a 10 high knob leaves 5 above it, so y
    // is 80 + 5.
    EXPECT_EQ(slider->GetKnobPosition(), (CPimPoint{10, 85}));
    // A press off the knob moves it at once. The pointer at 75 minus half the knob puts the left
    // edge at 70, and (70 - 10) / 10 is index 6.
    Press({75, 90});
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 6);
    EXPECT_EQ(slider->GetKnobPosition().x + 5, 75);
    Release({75, 90});
}

TEST_F(SliderTest, APressOnTheKnobChangesNothingUntilAMove) {
    CPimSliderControl* slider = OpenSlider("c.v.eleven", {10, 80, 120, 100}, true);
    ASSERT_NE(slider, nullptr);
    SetIndex("c.v.eleven", 2);  // knob at 30 .. 40
    // The pointer holds the knob 8 pixels from its left edge. That offset is taken off every later
    // position, so 58 means an edge at 50, which is index 4.
    Press({38, 90});
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 2);
    Move({58, 90});
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 4) << "the grab offset stays";
    // 50 pixels beyond the slider's thickness the track is 50 longer at each end:
    // the knob edge at 90 gives 7 there, 8 on the slider.
    Move({98, 90 + 20 + 50});
    // The lengthened track runs from -40 to 160, so the edge at 90 lies 130 of 200 along it: 6.5
    // of 10 steps, rounded to 7.
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 7);
    // Back on the slider the same x gives 8 again, so the index depends on where the pointer is
    // now and not on the way it took.
    Move({98, 90});
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 8);
    Release({98, 90});
}

TEST_F(SliderTest, AResolutionKeepsTheRemainder) {
    // Track x 0 .. 190 over 20 indices: index i at 10 i.
    CPimSliderControl* slider = OpenSlider("c.v.twenty", {0, 100, 200, 120}, true, "<resolution>4</resolution>");
    ASSERT_NE(slider, nullptr);
    // Index 6 leaves 2 when divided by 4, so the drag may stop at 2, 6, 10, 14 and 18. Index 13 is
    // nearest to 14; multiples of 4 would have given 12.
    SetIndex("c.v.twenty", 6);
    // The press at 65 counts as a grab with offset 5 only if the knob covers 60 to 70, so a wrong
    // position ends the test here.
    ASSERT_EQ(slider->GetKnobPosition().x, 60);
    Press({65, 110});
    Move({135, 110});  // the knob's left edge at index 13
    EXPECT_EQ(Value("c.v.twenty").GetIndex(), 14);
    Release({135, 110});
}

TEST_F(SliderTest, VerticalSliderHasIndexZeroAtTheBottom) {
    CPimSliderControl* slider = OpenSlider("c.v.eleven", {60, 10, 80, 110}, false);
    ASSERT_NE(slider, nullptr);
    // The track is 100 - 10 = 90 pixels long, 9 for each index, and runs upwards: index 0 has its
    // top edge at 100 and index 10 at 10.
    SetIndex("c.v.eleven", 0);
    EXPECT_EQ(slider->GetKnobPosition(), (CPimPoint{65, 100}));
    std::vector<std::string> expected(100, std::string(20, '.'));
    // Rows count from the picture's top at y 10, so a knob at y 100 fills rows 90 to 99, and its
    // 10 columns start at 5.
    for (int y = 90; y < 100; ++y) {
        expected[static_cast<std::size_t>(y)] = y < 95 ? ".....aaaaabbbbb....." : ".....cccccddddd.....";
    }
    EXPECT_EQ(Picture({60, 10, 80, 110}), expected);
    SetIndex("c.v.eleven", 10);
    EXPECT_EQ(slider->GetKnobPosition(), (CPimPoint{65, 10}));
    Press({70, 60}, kPimControlFlag);
    EXPECT_EQ(Value("c.v.eleven").GetIndex(), 5) << "Ctrl-press: the default";
    EXPECT_FALSE(slider->HasCapture());
}

// Ctrl-press on a knob or a slider returns the value to its default index and starts
// no drag; a default that is none of the value's numbers has no index to go back to.
class CtrlPressTest : public CControlsFixture {};

TEST_F(CtrlPressTest, KnobsAndSlidersReturnToTheDefaultOrKeepAValueWithoutOne) {
    const auto knob = [](const char* value) {
        return "<control><type>knob</type><name>d</name><position>20,20</position><size>1,1</size>"
               "<bitmapRef>knob</bitmapRef><valueRef>" + std::string(value) + "</valueRef></control>";
    };
    const auto slider = [](const char* value) {
        return "<control><type>slider</type><name>d</name><position>10,80</position><size>110,20</size>"
               "<bitmapRef>knob</bitmapRef><direction>1</direction><valueRef>" + std::string(value) +
               "</valueRef></control>";
    };
    // The slider is pressed at x 15, which would put the knob's left edge at 10, the start of the
    // track. An ordinary track press would thus lead to index 0, neither the 5 nor the 2 expected
    // here.
    struct Case {
        const char* name;
        bool knob;
        CPimPoint press;
        const char* value;
        std::int32_t before;
        std::int32_t after;
    } const cases[] = {
        {"knob", true, {30, 23}, "c.v.eleven", 0, 5},
        {"knob without its default", true, {30, 23}, "c.v.offDefault", 2, 2},
        {"slider", false, {15, 90}, "c.v.eleven", 0, 5},
        {"slider without its default", false, {15, 90}, "c.v.offDefault", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pictures are "knob": each case writes its own.
        const std::string states = c.knob ? Bitmap("knob", 20, 20, {"a", "b", "c", "d", "e"}) : Bitmap("knob", 10, 10, {"abcd"});
        ASSERT_TRUE(BuildControls(states, c.knob ? knob(c.value) : slider(c.value))) << Errors();
        SetIndex(c.value, c.before);
        // The number is kept besides the index, so that a change to the stored integer is noticed
        // even where the index reads the same.
        const std::int32_t number = Value(c.value).GetInteger();
        Press(c.press, kPimControlFlag);
        EXPECT_EQ(Value(c.value).GetIndex(), c.after);
        if (c.after == c.before) {
            EXPECT_EQ(Value(c.value).GetInteger(), number) << "the value stays as it is";
        }
        // Both kinds of control are named "d" and looked up through their common base type, so one
        // check serves all rows.
        EXPECT_FALSE(Find<CPimControl>("c.d")->HasCapture()) << "no drag";
        Release(c.press);
        Reset();
    }
}

TEST_F(SliderTest, BadAttributesAndSizesFailWithTheirLine) {
    struct CCase {
        CPimRect rect;
        bool horizontal;
        const char* extra;
        const char* error;
    };
    // The first two rows make the slider exactly as long as its 10 pixel knob, which leaves a
    // track of length 0, so equal sizes must be refused too. The other rows are 50 x 50, large
    // enough that only the attribute can be at fault.
    const CCase cases[] = {
        {{0, 0, 10, 50}, true, "", "Knob width must be less than base width for slider. : c.s\n"},
        {{0, 0, 50, 10}, false, "", "Knob height must be less than base height for slider. : c.s\n"},
        {{0, 0, 50, 50}, true, "<resolution>0</resolution>", "Resolution must be 1 over for slider. : s : 0\n"},
        {{0, 0, 50, 50}, true, "<resolution>r</resolution>", "Resolution is invalid for slider. : s : r\n"},
        {{0, 0, 50, 50}, true, "<direction>2</direction>", "Direction must be 0 or 1 for slider. : s : 2\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(BuildControls(Bitmap("knob", 10, 10, {"abcd"}),
                                   SliderElement("c.v.eleven", c.rect, c.horizontal, c.extra)));
        EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        Reset();
    }
}

}  // namespace
