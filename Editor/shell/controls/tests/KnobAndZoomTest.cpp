#include "Editor/shell/controls/KnobAndZoom.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Values "z" with 301 indices (tempo-like) and the fixture's; a framework knob
// and a tempo knob on the same value.
class KnobAndZoomTest : public ShellTest::CShellFixture {
protected:
    void SetUp() override {
        factory.Add("knob", &PimNewControl<CPimKnobControl>);
        factory.Add("tempoKnob", &PimNewControl<CTempoKnob>);
        factory.Add("zoomBar", &PimNewControl<CZoomBar>);
        ShellTest::WriteCodedBitmap(folder, "knob", 12, 10, 4, true);
    }
    bool BuildWith(const std::string& controls) {
        return Build(FixtureScript(R"(
<structType><type>zoomLeaf</type><name>$name</name><address>$address</address>
  <value><type>int2x7</type><name>tempo</name><range>250,550</range><default>400</default></value>
</structType>
<structType><type>zoom</type><name>$name</name><address>$address</address>
  <struct><type>zoomLeaf</type><name>t</name><address>00 00</address></struct>
</structType>
<struct><type>zoom</type><name>z</name><address>20 00 00 00</address></struct>
<bitmap><name>knob</name><stateCount>4</stateCount><direction>1</direction></bitmap>
<panelType><type>p</type><name>main</name><size>300,200</size>)" + controls + R"(
</panelType>
<panel><type>p</type></panel>)")) &&
               Views().OpenRootPanel("main");
    }
};

// A framework knob and a tempo knob on the same value.
const char* const kPlainAndTempoKnobs = R"(
  <control><type>knob</type><name>plain</name><position>10,10</position><bitmapRef>knob</bitmapRef>
    <valueRef>z.t.tempo</valueRef></control>
  <control><type>tempoKnob</type><name>tempo</name><position>50,10</position><bitmapRef>knob</bitmapRef>
    <valueRef>z.t.tempo</valueRef></control>)";

TEST_F(KnobAndZoomTest, TheTempoKnobMovesInStepsOfTen) {
    ASSERT_TRUE(BuildWith(kPlainAndTempoKnobs)) << Errors();
    auto* plain = Find<CPimKnobControl>("main.plain");
    auto* tempo = Find<CTempoKnob>("main.tempo");
    ASSERT_TRUE(plain && tempo);
    for (const std::int32_t angle : {30, 31, 100, 179, 180, 250, 329, 330}) {
        const std::int32_t index = tempo->AngleToValue(angle);
        EXPECT_EQ(index % 10, 0) << angle;
        EXPECT_EQ(index, plain->AngleToValue(angle) / 10 * 10) << angle;
    }
    EXPECT_EQ(tempo->AngleToValue(330), 300);
    EXPECT_EQ(tempo->AngleToValue(329), 290);
}

// Only a drag moves the tempo in whole beats: a notch of the wheel moves it a
// tenth, ten tenths with Shift, whatever tenth it stood on.
TEST_F(KnobAndZoomTest, TheTempoKnobsWheelMovesATenthPerNotchAndAWholeBeatWithShift) {
    ASSERT_TRUE(BuildWith(kPlainAndTempoKnobs)) << Errors();
    auto* tempo = Find<CTempoKnob>("main.tempo");
    ASSERT_NE(tempo, nullptr);
    const CPimPoint inside{tempo->GetRect().left + 1, tempo->GetRect().top + 1};
    struct Case {
        double notches;
        std::uint32_t flags;
        std::int32_t tempo;  // tenths, from 40.0
    };
    const Case cases[] = {{1, 0, 401}, {-1, 0, 399}, {3, 0, 403}, {1, kPimShiftFlag, 410}, {-2, kPimShiftFlag, 380}};
    for (const Case& c : cases) {
        Set("z.t.tempo", 400);
        EXPECT_TRUE(tempo->OnWheel(CPimWheelInfo{0, inside, c.flags, c.notches * 1000.0}));
        EXPECT_EQ(Value("z.t.tempo").GetInteger(), c.tempo) << c.notches << (c.flags ? " with Shift" : "");
    }
    // From a tenth off the whole beats, a notch keeps the tenth.
    Set("z.t.tempo", 403);
    tempo->OnWheel(CPimWheelInfo{0, inside, kPimShiftFlag, 1000.0});
    EXPECT_EQ(Value("z.t.tempo").GetInteger(), 413);
}

// The tempo is kept in tenths; while the knob is turned its tip reads as the
// tempo field does, not in tenths (the framework knob beside it shows the number).
TEST_F(KnobAndZoomTest, TheTempoKnobsTipShowsBeatsPerMinute) {
    ASSERT_TRUE(BuildWith(kPlainAndTempoKnobs)) << Errors();
    auto* plain = Find<CPimKnobControl>("main.plain");
    auto* tempo = Find<CTempoKnob>("main.tempo");
    ASSERT_TRUE(plain && tempo);
    PimGetFramework().SetTipBar(new CPimTipBar);
    const CPimTipBar& tipBar = *PimGetFramework().GetTipBar();
    plain->SetFocus(true);
    EXPECT_EQ(tipBar.GetLines(), std::vector<std::string>{"400"});
    plain->SetFocus(false);

    tempo->SetFocus(true);
    EXPECT_EQ(tipBar.GetLines(), std::vector<std::string>{"40.0"});
    tempo->SetValue(tempo->AngleToValue(330));  // turned to the end while the tip shows
    EXPECT_EQ(Value("z.t.tempo").GetInteger(), 550);
    EXPECT_EQ(tipBar.GetLines(), std::vector<std::string>{"55.0"});
    tempo->SetFocus(false);
    PimGetFramework().SetTipBar(nullptr);
}

TEST_F(KnobAndZoomTest, TheZoomBarRaisesItsActivateValueWhenADragEnds) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>zoomBar</type><name>zoom</name><position>10,10</position><size>12,100</size>
    <bitmapRef>knob</bitmapRef><valueRef>wq.v.level</valueRef><activateValueRef>wq.v.pick</activateValueRef>
  </control>)")) << Errors();
    auto* zoom = Find<CZoomBar>("main.zoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetActivateValue(), &Value("wq.v.pick"));
    EXPECT_EQ(Value("wq.v.pick").GetIndex(), 0);
    zoom->OnDragEnd({CPimMouseInfo::kLeftUp, {15, 50}, 0});
    EXPECT_EQ(Value("wq.v.pick").GetIndex(), 1);
}

TEST_F(KnobAndZoomTest, AnUnresolvedActivateValueIsNoError) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>zoomBar</type><name>zoom</name><position>10,10</position><size>12,100</size>
    <bitmapRef>knob</bitmapRef><valueRef>wq.v.level</valueRef><activateValueRef>wq.nothing</activateValueRef>
  </control>)")) << Errors();
    auto* zoom = Find<CZoomBar>("main.zoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->GetActivateValue(), nullptr);
    zoom->OnDragEnd({CPimMouseInfo::kLeftUp, {15, 50}, 0});
}

TEST_F(KnobAndZoomTest, AnUnknownAttributeBesideActivateValueFailsThePanel) {
    EXPECT_FALSE(BuildWith(R"(
  <control><type>zoomBar</type><name>zoom</name><position>10,10</position><size>12,100</size>
    <bitmapRef>knob</bitmapRef><valueRef>wq.v.level</valueRef><activateValueRef>wq.v.pick</activateValueRef>
    <zoomStep>2</zoomStep></control>)"));
    EXPECT_NE(Errors().find("unknown tags"), std::string::npos) << Errors();
}

}  // namespace
