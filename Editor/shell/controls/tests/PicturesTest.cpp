// Small pictures of the editor's controls drawn through the real text writers,
// whose text is drawn as blocks (one letter per pixel in the expected pictures).
#include "Editor/shell/controls/Buttons.h"
#include "Editor/shell/controls/Combos.h"
#include "Editor/shell/controls/SilkText.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "framework/views/tests/BlockTextPainter.h"

#include <gtest/gtest.h>

namespace {

using ShellTest::CodedPixel;

// Builds a panel from script text, paints it into memory and turns the pixels into rows of
// letters, so that a failed comparison shows both pictures.
class PicturesTest : public ShellTest::CShellFixture {
protected:
    PicturesTest() {
        // The base constructor has installed the factory of recording writers, which draw nothing.
        // It is replaced here, before a script is built, so that labels reach the painter.
        PimGetFramework().GetResourceManager().SetResourceFactory(std::make_unique<CResourceFactory>());
        Platform::InstallTextPainter(&painter);
    }
    // The painter is a member and dies after this body, so the global pointer to it has to be
    // cleared here.
    ~PicturesTest() override { Platform::InstallTextPainter(nullptr); }
    void SetUp() override {
        // These names are what the scripts put in a control's type element, so they have to be
        // registered before Build.
        factory.Add("rectButton", &PimNewControl<CRectButton>);
        factory.Add("circleButton", &PimNewControl<CCircleButton>);
        factory.Add("combo", &PimNewControl<CComboControl>);
        factory.Add("silkText", &PimNewControl<CSilkText>);
        // Each state has a single colour, so one letter stands for all its pixels. The state
        // counts 4 and 2 must match the stateCount elements in Picture.
        ShellTest::WriteSolidBitmap(folder, "btn", 12, 6, 4);
        ShellTest::WriteSolidBitmap(folder, "pop", 4, 4, 2);
    }
    std::vector<std::string> Picture(const std::string& controls, const Platform::Rect& area) {
        // The controls are pasted into the panel type, so they are placed relative to the 60 x 40
        // panel. A failed build reports the script errors but does not stop the test here.
        EXPECT_TRUE(Build(FixtureScript(R"(
<bitmap><name>btn</name><stateCount>4</stateCount></bitmap>
<bitmap><name>pop</name><stateCount>2</stateCount></bitmap>
<textWriter><name>ink</name><fontHeight>2</fontHeight><fontColor>0,0,0</fontColor>
  <backgroundMode>transparent</backgroundMode></textWriter>
<panelType><type>p</type><name>main</name><size>60,40</size>)" + controls + R"(
</panelType>
<panel><type>p</type></panel>)"))) << Errors();
        EXPECT_TRUE(Views().OpenRootPanel("main"));
        // The surface has the panel's size and starts white, so pixels that nothing paints read as
        // '.'.
        Platform::CPaintSurface surface(60, 40, 0xFFFFFFFFu);
        Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 60, 40}});
        return PictureOf(surface, area, letters);
    }

    CBlockTextPainter painter;
    // '.' the window, '#' text, 0..3 the bitmap states.
    const std::map<std::uint32_t, char> letters = {
        {0xFFFFFFFFu, '.'},          {0xFF000000u, '#'},          {CodedPixel(0, 0, 0), '0'},
        {CodedPixel(0, 0, 1), '1'}, {CodedPixel(0, 0, 2), '2'}, {CodedPixel(0, 0, 3), '3'},
    };
};

TEST_F(PicturesTest, ARectButtonWithItsLabelInFront) {
    const std::vector<std::string> expected = {
        "..............",
        ".000000000000.",
        ".000000000000.",
        ".#0#000000000.",  // "AB" as two blocks, left-aligned, centred vertically
        ".#0#000000000.",
        ".000000000000.",
        ".000000000000.",
        "..............",
    };
    // No size is given; the button covers the 12 x 6 of one bitmap state. The text is 2 high, so
    // it starts at row 1 + (6 - 2) / 2 = 3.
    EXPECT_EQ(Picture(R"(<control><type>rectButton</type><name>b</name><position>1,1</position>
        <bitmapRef>btn</bitmapRef><label>AB</label><textWriterRef>ink</textWriterRef></control>)",
                      {0, 0, 14, 8}),
              expected);
}

TEST_F(PicturesTest, ALabelBehindTheBitmapIsCovered) {
    const std::vector<std::string> expected = {
        "..............",
        ".000000000000.",
        ".000000000000.",
        ".000000000000.",
        ".000000000000.",
        ".000000000000.",
        ".000000000000.",
        "..............",
    };
    // Same button as above except for isFrontLabel: the label is drawn first and the opaque bitmap
    // then hides it completely.
    EXPECT_EQ(Picture(R"(<control><type>rectButton</type><name>b</name><position>1,1</position>
        <bitmapRef>btn</bitmapRef><label>AB</label><textWriterRef>ink</textWriterRef>
        <isFrontLabel>0</isFrontLabel></control>)",
                      {0, 0, 14, 8}),
              expected);
}

TEST_F(PicturesTest, AComboWithAndWithoutItsText) {
    const std::vector<std::string> expected = {
        "..........",
        ".....0000.",
        ".#...0000.",  // "0" in the text field left of the pop button
        ".#...0000.",
        ".....0000.",
        "..........",
        ".....0000.",
        ".....0000.",  // no text field: only the button
        ".....0000.",
        ".....0000.",
    };
    // The 4 wide button sits at the right end of the 8 wide combo, in columns 5 to 8. Switching
    // the text off leaves it there instead of moving it to the left.
    EXPECT_EQ(Picture(R"(<control><type>combo</type><name>c</name><position>1,1</position><size>8,4</size>
        <bitmapRef>pop</bitmapRef><textWriterRef>ink</textWriterRef><valueRef>wq.v.pick</valueRef></control>
        <control><type>combo</type><name>n</name><position>1,6</position><size>8,4</size><isDrawText>0</isDrawText>
        <bitmapRef>pop</bitmapRef><textWriterRef>ink</textWriterRef><valueRef>wq.v.pick</valueRef></control>)",
                      {0, 0, 10, 10}),
              expected);
}

}  // namespace
