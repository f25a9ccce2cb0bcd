/*
 * Builds buttons from script text, sends them mouse events through the window client and checks
 * what they paint, write and invalidate. The pixels of the test bitmaps tell which state they
 * belong to, so one painted pixel shows the look a button has chosen. Types and bitmaps are set up
 * first, then the script is built, then the root panel is opened, and only after that do the tests
 * look up controls and click them. The tests with a device work on the single instances of the
 * domain and the model, which outlive a test, so their fixture puts these back when it ends.
 */
#include "Editor/shell/controls/Buttons.h"
#include "Editor/shell/controls/KnobAndZoom.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/tests/TestDevice.h"
#include "Editor/domain/tests/ValueScript.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/script/TextOutBox.h"
#include "platform/fakes/FakeMessageBox.h"
#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ShellTest::CodedPixel;

// Bitmaps: "cut" 10 x 8 coded, 4 states stacked; "round" 40 x 30 solid, 4 states;
// "three" 20 x 10 solid, 3 states; "four" 20 x 10 solid, 4 states.
class ButtonsTest : public ShellTest::CShellFixture {
protected:
    // The names given to the factory are the ones the scripts use in <type>, and the bitmap names
    // are the ones in <bitmapRef>. Both have to be in place before a test builds its script, so a
    // new button type needs a line here first.
    void SetUp() override {
        factory.Add("rectButton", &PimNewControl<CRectButton>);
        factory.Add("circleButton", &PimNewControl<CCircleButton>);
        factory.Add("writeButton", &PimNewControl<CWriteButton>);
        factory.Add("playButton", &PimNewControl<CPlayButton>);
        factory.Add("connectButton", &PimNewControl<CConnectButton>);
        factory.Add("zoomButton", &PimNewControl<CZoomButton>);
        ShellTest::WriteCodedBitmap(folder, "cut", 10, 8, 4, false);
        ShellTest::WriteSolidBitmap(folder, "round", 40, 30, 4);
        ShellTest::WriteSolidBitmap(folder, "three", 20, 10, 3);
        ShellTest::WriteSolidBitmap(folder, "four", 20, 10, 4);
    }
    // Puts the given controls into the one panel type of the script. The panel is opened only if
    // the build succeeds, so a test that expects a faulty attribute gets false from the build and
    // finds the reason in Errors().
    bool BuildWith(const std::string& controls) {
        return Build(FixtureScript(R"(
<bitmap><name>cut</name><stateCount>4</stateCount></bitmap>
<bitmap><name>round</name><stateCount>4</stateCount></bitmap>
<bitmap><name>three</name><stateCount>3</stateCount></bitmap>
<bitmap><name>four</name><stateCount>4</stateCount></bitmap>
<textWriter><name>w0</name></textWriter><textWriter><name>w1</name></textWriter>
<textWriter><name>w2</name></textWriter><textWriter><name>w3</name></textWriter>
<panelType><type>p</type><name>main</name><size>300,200</size>)" + controls + R"(
</panelType>
<panel><type>p</type></panel>)")) &&
               Views().OpenRootPanel("main");
    }
    // The point is in window coordinates. A button at 10,10 is therefore hit at {15, 15}, not at
    // {5, 5}.
    void Mouse(std::int32_t kind, CPimPoint point) { Client("main").OnFrameMouse(kind, {point.x, point.y}, 0); }
    // Paints the whole window and answers a pixel of it.
    std::uint32_t PixelAt(CPimPoint point) {
        // Each call paints anew on its own surface, so the answer shows the button's present state
        // whether or not a repaint was asked for. The paint also writes the labels, and some tests
        // call this for that effect alone.
        Platform::CPaintSurface surface(300, 200);
        Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 300, 200}});
        surface.Finish();
        return surface.GetPixel(point.x, point.y);
    }
};

// The omit size is the size the button ends up with, not the amount taken away: 7,5 at 10,10 gives
// the rectangle 10,10 to 17,15, with right and bottom exclusive.
TEST_F(ButtonsTest, AnOmitSizeCutsTheButtonToTheStatesCorners) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>rectButton</type><name>odd</name><position>10,10</position><bitmapRef>cut</bitmapRef>
    <omitSize>7,5</omitSize></control>
  <control><type>rectButton</type><name>whole</name><position>50,10</position><bitmapRef>cut</bitmapRef>
    <omitSize>10,8</omitSize></control>)")) << Errors();
    EXPECT_EQ(Find<CRectButton>("main.odd")->GetRect(), (CPimRect{10, 10, 17, 15}));
    EXPECT_EQ(Find<CRectButton>("main.whole")->GetRect(), (CPimRect{50, 10, 60, 18}));
    // Odd sizes give the extra column and row to the right and bottom pieces: 7 splits into 3 and
    // 4, 5 into 2 and 3.
    const auto& layout = Find<CRectButton>("main.odd")->GetBitmapOperator().GetLayout();
    EXPECT_EQ((std::vector<int>{layout.leftWidth, layout.rightWidth, layout.topHeight, layout.bottomHeight}),
              (std::vector<int>{3, 4, 2, 3}));
    // One paint serves all the pixels compared below, where PixelAt would paint the window again
    // for each of them.
    Platform::CPaintSurface surface(300, 200);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 300, 200}});
    surface.Finish();
    // 3 + 4 columns: 0..2 then 6..9; 2 + 3 rows: 0..1 then 5..7.
    const int columns[7] = {0, 1, 2, 6, 7, 8, 9};
    const int rows[5] = {0, 1, 5, 6, 7};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(surface.GetPixel(10 + x, 10 + y), CodedPixel(columns[x], rows[y], 0)) << x << "," << y;
    // With the full state size the pieces are 5 + 5 columns and 4 + 4 rows. They meet without a
    // gap, so the picture is the state unchanged.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(surface.GetPixel(50 + x, 10 + y), CodedPixel(x, y, 0)) << x << "," << y;
}

// Only the width is too large here, 11 against 10 columns, while the height of 8 just fits. One
// excess dimension is enough to fail the build, and the message carries the control's full path.
TEST_F(ButtonsTest, AnOmitSizeLargerThanTheStateFails) {
    EXPECT_FALSE(BuildWith(R"(
  <control><type>rectButton</type><name>big</name><position>10,10</position><bitmapRef>cut</bitmapRef>
    <omitSize>11,8</omitSize></control>)"));
    EXPECT_NE(Errors().find("less than 'omitSize'. : rectButton : main.big"), std::string::npos) << Errors();
}

// Adds a parameter to the button fixture, so each faulty attribute is read in a fixture of its own
// and no error text is left over from the case before.
class ButtonAttributeTest : public ButtonsTest, public ::testing::WithParamInterface<const char*> {};

// The parameter is a whole element placed inside an otherwise valid button, so it alone causes the
// failure. The expected message names the control as plain "b", without the panel's name in front.
TEST_P(ButtonAttributeTest, ABadAttributeFailsTheRead) {
    EXPECT_FALSE(BuildWith(std::string(R"(
  <control><type>rectButton</type><name>b</name><bitmapRef>cut</bitmapRef>)") + GetParam() + "</control>"));
    EXPECT_NE(Errors().find("is invalid for rectButton. : b : "), std::string::npos) << Errors();
}

// The cases are a size with one number, a size without numbers, a flag that is not a number and an
// expression made of a value name alone.
INSTANTIATE_TEST_SUITE_P(Attributes, ButtonAttributeTest,
                         ::testing::Values("<omitSize>7</omitSize>", "<omitSize>a,b</omitSize>",
                                           "<isFrontLabel>x</isFrontLabel>", "<pressValue>wq.v.nothing</pressValue>"));

// A 40 x 30 circle button reacts inside the circle of diameter 30 in its middle.
TEST_F(ButtonsTest, ACircleButtonReactsInsideItsCircle) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>circleButton</type><name>c</name><position>0,0</position><bitmapRef>round</bitmapRef>
    <valueRef>wq.v.pick</valueRef><releaseValue>7</releaseValue><action>1</action></control>)")) << Errors();
    auto* button = Find<CCircleButton>("main.c");
    // The limit itself lies outside: {34, 15} gives 14² = 196 and reacts, {35, 15} gives 15² = 225
    // and does not. {30, 25} gives 100 + 100 = 200 and reacts, though it is off both axes.
    struct Case {
        CPimPoint point;
        bool reacts;
    };
    // Centre (20, 15), radius 15: a point reacts while dx² + dy² < 225.
    for (const Case& c : {Case{{20, 15}, true}, Case{{34, 15}, true}, Case{{35, 15}, false}, Case{{20, 1}, true},
                          Case{{20, 0}, false}, Case{{1, 1}, false}, Case{{39, 29}, false}, Case{{30, 25}, true}}) {
        // The capture is the sign that the press was taken. The release at the same point ends it,
        // so the next case starts with a button that is not held.
        Mouse(CPimMouseInfo::kLeftDown, c.point);
        EXPECT_EQ(button->HasCapture(), c.reacts) << c.point.x << "," << c.point.y;
        Mouse(CPimMouseInfo::kLeftUp, c.point);
    }
    // The value is looked at once, after all the cases, so it shows that releases wrote 7 but not
    // which of them did.
    EXPECT_EQ(Value("wq.v.pick").GetInteger(), 7);
}

TEST_F(ButtonsTest, HalfCircleButtonsShowTheReleasedLookInTheOtherHalf) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>circleButton</type><name>up</name><position>0,0</position><bitmapRef>round</bitmapRef>
    <halfMode>1</halfMode><action>1</action></control>
  <control><type>circleButton</type><name>down</name><position>0,50</position><bitmapRef>round</bitmapRef>
    <halfMode>2</halfMode><action>1</action></control>)")) << Errors();
    // All four points lie 10 pixels above or below their circle's centre, well within the radius
    // of 15. A press that is refused is therefore refused for its half and not for the circle. The
    // lower button starts at y = 50, so its centre is at y = 65.
    struct Case {
        const char* name;
        CPimPoint wrongHalf, rightHalf;
    };
    for (const Case& c : {Case{"main.up", {20, 25}, {20, 5}}, Case{"main.down", {20, 55}, {20, 75}}}) {
        SCOPED_TRACE(c.name);
        auto* button = Find<CCircleButton>(c.name);
        // This is the middle of the button, {20, 15} for the first and {20, 65} for the second.
        // The bitmap is solid, so any pixel of the circle would tell the state equally well.
        const CPimPoint corner{button->GetRect().left + 20, button->GetRect().top + 15};
        Mouse(CPimMouseInfo::kLeftDown, c.wrongHalf);
        EXPECT_FALSE(button->HasCapture());
        Mouse(CPimMouseInfo::kLeftDown, c.rightHalf);
        ASSERT_TRUE(button->HasCapture());
        EXPECT_EQ(PixelAt(corner), CodedPixel(0, 0, 1));  // pressed
        // Moving into the other half does not end the press: the button only changes its look, and
        // moving back brings the pressed one again without a new press.
        Mouse(CPimMouseInfo::kMove, c.wrongHalf);
        EXPECT_TRUE(button->IsLeftHalfWhilePressed());
        EXPECT_EQ(PixelAt(corner), CodedPixel(0, 0, 0));  // the released look
        Mouse(CPimMouseInfo::kMove, c.rightHalf);
        EXPECT_FALSE(button->IsLeftHalfWhilePressed());
        EXPECT_EQ(PixelAt(corner), CodedPixel(0, 0, 1));
        Mouse(CPimMouseInfo::kLeftUp, c.rightHalf);
    }
}

// Nothing connects a device in this fixture, so the button is disabled from the start. Its bitmap
// has three states and the last one, state 2, is the disabled look.
TEST_F(ButtonsTest, AWriteButtonIsGreyAndDeafWhileDisconnected) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>writeButton</type><name>w</name><position>10,10</position><bitmapRef>three</bitmapRef>
    <function>WritePatternPanel</function><action>1</action></control>)")) << Errors();
    EXPECT_EQ(PixelAt({15, 15}), CodedPixel(0, 0, 2));
    Mouse(CPimMouseInfo::kLeftDown, {15, 15});
    EXPECT_FALSE(Find<CWriteButton>("main.w")->HasCapture());
}

TEST_F(ButtonsTest, PlayAndStopShareOneBitmap) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>playButton</type><name>play</name><position>10,10</position><bitmapRef>four</bitmapRef>
    <function>PlayPattern</function><action>1</action></control>
  <control><type>playButton</type><name>stop</name><position>40,10</position><bitmapRef>four</bitmapRef>
    <function>StopPattern</function><action>1</action></control>)")) << Errors();
    // Both buttons have the same type and the same bitmap; the named function decides which of
    // them is the stop button. Its looks start at state 2, released 2 and pressed 3, while the
    // play button at rest shows state 0.
    EXPECT_FALSE(Find<CPlayButton>("main.play")->IsStopButton());
    EXPECT_TRUE(Find<CPlayButton>("main.stop")->IsStopButton());
    EXPECT_EQ(PixelAt({15, 15}), CodedPixel(0, 0, 0));
    EXPECT_EQ(PixelAt({45, 15}), CodedPixel(0, 0, 2));
    // Held, the stop button shows its own pressed look.
    Mouse(CPimMouseInfo::kLeftDown, {45, 15});
    EXPECT_EQ(PixelAt({45, 15}), CodedPixel(0, 0, 3));
}

// The writer is chosen from the number of writers, the number of states and the current state.
// With 2 writers for 4 states, state 3 takes writer 3 / 2 = 1. With 2 writers for 3 states, state
// 2 takes writer 2 / 2 = 1. With 4 writers for 3 states, state 2 takes writer 2 and w3 is left
// over.
TEST_F(ButtonsTest, TheLabelWriterFollowsWritersAndStates) {
    struct Case {
        int writers;     // of w0..w3
        const char* bitmap;  // its state count
        int state;
        const char* expected;
    };
    const Case cases[] = {
        {1, "four", 3, "w0"},  // fewer than half the states: the first
        {2, "four", 0, "w0"}, {2, "four", 3, "w1"},  // half or more: one per pair
        {2, "three", 2, "w1"},
        {4, "four", 3, "w3"},  // as many as states: one per state
        {4, "three", 2, "w2"},
    };
    int index = 0;
    std::string controls;
    for (const Case& c : cases) {
        // All the buttons may lie on the same spot, because the labels are drawn by direct calls
        // below and not by a paint of the window. The number in the name ties a button to its row
        // in the table.
        controls += "<control><type>rectButton</type><name>b" + std::to_string(index++) +
                    "</name><position>0,0</position><bitmapRef>" + c.bitmap + "</bitmapRef><label>L</label>";
        for (int w = 0; w < c.writers; ++w)
            controls += "<textWriterRef>w" + std::to_string(w) + "</textWriterRef>";
        controls += "</control>";
    }
    ASSERT_TRUE(BuildWith(controls)) << Errors();
    Platform::CPaintSurface surface(10, 10);
    CDrawInfo info(surface.GetPainter());
    index = 0;
    for (const Case& c : cases) {
        // The record grows with each label written, so it is emptied first; the size of 1 then
        // proves that this one call wrote exactly one text.
        ShellTest::WrittenTexts().clear();
        Find<CRectButton>("main.b" + std::to_string(index++))->DrawLabel(info, {0, 0, 20, 10}, c.state);
        ASSERT_EQ(ShellTest::WrittenTexts().size(), 1u);
        EXPECT_EQ(ShellTest::WrittenTexts()[0].writer, c.expected) << c.writers << " writers, state " << c.state;
        EXPECT_EQ(ShellTest::WrittenTexts()[0].text, "L");
    }
}

TEST_F(ButtonsTest, TheConnectButtonRedrawsItsLabelOnConnectionEvents) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>connectButton</type><name>c</name><position>10,10</position><bitmapRef>four</bitmapRef>
    <textWriterRef>w0</textWriterRef><function>Connect</function><action>1</action></control>)")) << Errors();
    ShellTest::WrittenTexts().clear();
    // Called only for the paint, which writes the label; the pixel is not used.
    PixelAt({0, 0});
    ASSERT_FALSE(ShellTest::WrittenTexts().empty());
    EXPECT_EQ(ShellTest::WrittenTexts().back().text, "CONNECT");
    // The count is taken after the paint. A pattern event must leave it as it is, and a connection
    // event must raise it, so the button filters the events it hears.
    const std::size_t before = Frame("main")->invalidated.size();
    CModel::GetInstance().NotifyListeners(CModelEvent::kPattern, 0, 0);
    EXPECT_EQ(Frame("main")->invalidated.size(), before);
    CModel::GetInstance().NotifyListeners(CModelEvent::kConnection, 0, 0);
    EXPECT_GT(Frame("main")->invalidated.size(), before);
}

// There is nothing to compare here: the test passes if the notification returns without touching
// the two buttons, whose lives end with the inner block.
TEST(ConnectButtonLifeTest, ADestroyedButtonHearsNoLaterEvent) {
    {
        CConnectButton button;
        CWriteButton write;
    }
    // Under ASan a button still on the model's list would be read after its end.
    CModel::GetInstance().NotifyListeners(CModelEvent::kConnection, 0, 0);
}

TEST_F(ButtonsTest, ButtonsWithoutExpressionsNeverWriteTheirValue) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>rectButton</type><name>plain</name><position>10,10</position><bitmapRef>four</bitmapRef>
    <valueRef>wq.v.pick</valueRef></control>
  <control><type>rectButton</type><name>both</name><position>40,10</position><bitmapRef>four</bitmapRef>
    <valueRef>wq.v.pick</valueRef><pressValue>wq.v.level,2,+</pressValue><releaseValue>9</releaseValue>
    <action>1</action></control>)")) << Errors();
    // The press expression is in postfix order: level 4, then 2, then + gives 6. The release then
    // overwrites that with 9. The first button has a value but no expression, so its click leaves
    // the 5 that was set.
    Set("wq.v.pick", 5);
    Set("wq.v.level", 4);
    Mouse(CPimMouseInfo::kLeftDown, {15, 15});
    Mouse(CPimMouseInfo::kLeftUp, {15, 15});
    EXPECT_EQ(Value("wq.v.pick").GetInteger(), 5);
    Mouse(CPimMouseInfo::kLeftDown, {45, 15});
    EXPECT_EQ(Value("wq.v.pick").GetInteger(), 6);
    Mouse(CPimMouseInfo::kLeftUp, {45, 15});
    EXPECT_EQ(Value("wq.v.pick").GetInteger(), 9);
}

TEST_F(ButtonsTest, TheZoomButtonRaisesItsActivateValueAtTheRelease) {
    ASSERT_TRUE(BuildWith(R"(
  <control><type>zoomButton</type><name>z</name><position>10,10</position><bitmapRef>four</bitmapRef>
    <valueRef>wq.v.level</valueRef><activateValueRef>wq.v.pick</activateValueRef></control>)")) << Errors();
    // The press alone must leave the activate value at 0. Reading it between press and release is
    // what tells the two moments apart.
    Mouse(CPimMouseInfo::kLeftDown, {15, 15});
    EXPECT_EQ(Value("wq.v.pick").GetIndex(), 0);
    Mouse(CPimMouseInfo::kLeftUp, {15, 15});
    EXPECT_EQ(Value("wq.v.pick").GetIndex(), 1);
}

// The program's own domain connected to a generated device on a fake USB volume;
// the buttons reach it through the domain and the model the program uses.
class ConnectedButtonsTest : public ButtonsTest {
protected:
    ConnectedButtonsTest() {
        PimGetFramework().SetMessageBoxTextOut(new CTextOutBox);
        LoadAppMessages(PimGetLocalizedStrings());
        environment.SetLanguage(GT::CLanguageStringTable::kEnglish);
        environment.Unset(DeviceFolderVariable);
    }
    // The body runs before the members are destroyed, so the fake volumes and the fake message box
    // are still in place while the domain disconnects. Without this clean-up a later test in the
    // same process would start with a connected domain, old song entries or a chosen pattern.
    ~ConnectedButtonsTest() override {
        if (CDomain::GetInstance().IsConnected()) {
            CDomain::GetInstance().Disconnect(false, false);
        }
        CModel::GetInstance().GetSongInfos().clear();
        ChosenWritePatternIndex = -1;
        PimGetFramework().SetMessageBoxTextOut(nullptr);
    }
    // The connect button at (10, 10) and the write button at (40, 10) over the editor's values.
    void SetUp() override {
        // The base set-up comes first, as the script below uses its control types and bitmaps. The
        // script is built directly and not with BuildWith, because these buttons need the editor's
        // own values in place of the fixture's.
        ButtonsTest::SetUp();
        device = AddTestDevice(volumes, mounts.Path(), "ZT315");
        ASSERT_TRUE(Build(EditorValueScript() + R"(
<bitmap><name>three</name><stateCount>3</stateCount></bitmap>
<bitmap><name>four</name><stateCount>4</stateCount></bitmap>
<textWriter><name>w0</name></textWriter>
<panelType><type>p</type><name>main</name><size>300,200</size>
  <control><type>connectButton</type><name>c</name><position>10,10</position><bitmapRef>four</bitmapRef>
    <textWriterRef>w0</textWriterRef><function>Connect</function><action>1</action></control>
  <control><type>writeButton</type><name>w</name><position>40,10</position><bitmapRef>three</bitmapRef>
    <function>WritePatternPanel</function><action>1</action></control>
</panelType>
<panel><type>p</type></panel>)")) << Errors();
        CBufferAccessor::GetInstance().AttachToFramework();
        // As the start-up leaves the model without a device: the preset's first
        // pattern, arrangement and kit are the working ones. A connect keeps them.
        CModel::GetInstance().ResetSelectionsQuiet(0, true);
        ASSERT_TRUE(Views().OpenRootPanel("main"));
    }
    // Press and release fall on the same point, so the button takes this as a full click and runs
    // its action.
    void Click(CPimPoint point) {
        Mouse(CPimMouseInfo::kLeftDown, point);
        Mouse(CPimMouseInfo::kLeftUp, point);
    }
    // The connect button's label as the next paint writes it.
    std::string ConnectLabel() {
        // Only texts of the coming paint count, so the old ones are dropped first. The connect
        // button is the only control here with a text writer, so the last text is its label. An
        // empty result means that nothing was written.
        ShellTest::WrittenTexts().clear();
        PixelAt({0, 0});
        return ShellTest::WrittenTexts().empty() ? std::string() : ShellTest::WrittenTexts().back().text;
    }
    // The connect button reads "DISCONNECT" while connected and "CONNECT" otherwise;
    // the write button is normal and takes presses while connected, and shows its
    // disabled look, state 2 of 3, and ignores presses while disconnected.
    void ExpectButtonsShow(bool connected) {
        // Leaves the connection as it found it, so it can be called between steps. A release on
        // the write button would run its action and open the write-pattern panel, which is why the
        // press is let go elsewhere.
        auto* write = Find<CWriteButton>("main.w");
        EXPECT_EQ(ConnectLabel(), connected ? "DISCONNECT" : "CONNECT");
        EXPECT_EQ(write->IsEnabled(), connected);
        EXPECT_EQ(PixelAt({45, 15}), CodedPixel(0, 0, connected ? 0 : 2));
        Mouse(CPimMouseInfo::kLeftDown, {45, 15});
        EXPECT_EQ(write->HasCapture(), connected);
        EXPECT_EQ(PixelAt({45, 15}), CodedPixel(0, 0, connected ? 1 : 2));  // held
        Mouse(CPimMouseInfo::kLeftUp, {200, 150});  // released outside: no action
    }
    // The count serves as a mark: requests made later have this index or a higher one in the list.
    std::size_t Invalidations() { return Frame("main")->invalidated.size(); }
    // Whether a repaint asked for since `since` covers the control's rectangle.
    bool Repainted(std::size_t since, const std::string& control) {
        // A single request has to cover the whole control; several partial ones are not added up.
        // For a control at 40,10 to 60,20 a request for the full window counts, but one that ends
        // at x = 59 does not. If nothing was asked for since the mark, the loop does not run and
        // the answer is false.
        const CPimRect r = Find<CRectButton>(control)->GetRect();
        const auto& asked = Frame("main")->invalidated;
        for (std::size_t i = since; i < asked.size(); ++i) {
            if (asked[i].left <= r.left && asked[i].top <= r.top && asked[i].right >= r.right &&
                asked[i].bottom >= r.bottom) {
                return true;
            }
        }
        return false;
    }

    Platform::CTempFolder mounts{ZTE_BINARY_DIR, "connected-mounts"};
    Platform::CFakeVolumes volumes;
    // The scope refers to the volumes declared just above. Members are destroyed in reverse order,
    // so the scope ends before the object it refers to; the message box and its scope below rely
    // on the same order.
    Platform::CVolumesScope volumesScope{volumes};
    Platform::CFakeMessageBox box;
    Platform::CMessageBoxScope boxScope{box};
    // The path that AddTestDevice returned, which the tests compare with the domain's device path
    // and with the list of ejected devices.
    std::string device;
};

// Each connection event (model event 2) repaints both buttons with the new state.
// The events come from the connect button's own press and, without any press,
// from the device's removal and a connect through the domain.
TEST_F(ConnectedButtonsTest, TheConnectAndWriteButtonsFollowTheConnection) {
    CDomain& domain = CDomain::GetInstance();
    ASSERT_FALSE(domain.IsConnected());
    ExpectButtonsShow(false);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool connected;
        bool pressed;  // the press repaints the connect button by itself
    };
    // The steps build on each other: the second needs the connection made by the first, and the
    // third connects again after the removal. They cannot be reordered or run alone. The last one
    // leaves the domain connected, and the fixture's destructor ends that.
    const Step steps[] = {
        {"connect button pressed", [&] { Click({15, 15}); }, true, true},
        {"device removed", [&] { EXPECT_TRUE(domain.OnDeviceRemoved(device)); }, false, false},
        {"connected by the domain", [&] { EXPECT_TRUE(domain.Connect(false)); }, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Marked anew for each step, so that neither earlier steps nor the test press in
        // ExpectButtonsShow can pass for a repaint caused by this event.
        const std::size_t since = Invalidations();
        step.act();
        ASSERT_EQ(domain.IsConnected(), step.connected) << (box.shown.empty() ? "" : box.shown.back().text);
        EXPECT_EQ(domain.GetDevicePath(), step.connected ? device : std::string());
        EXPECT_EQ(CModel::GetInstance().HasSong(), step.connected);
        // After a press, a repaint of the connect button would not prove that the event reached
        // it, so that step does not check it. The write button is not pressed in any step, so its
        // repaint is always required.
        EXPECT_TRUE(step.pressed || Repainted(since, "main.c"));
        EXPECT_TRUE(Repainted(since, "main.w"));
        ExpectButtonsShow(step.connected);
    }
}

// A press of the connect button while connected asks first: Cancel keeps the
// connection, OK disconnects and ejects the device.
TEST_F(ConnectedButtonsTest, TheConnectButtonAsksBeforeItDisconnects) {
    CDomain& domain = CDomain::GetInstance();
    Click({15, 15});
    ASSERT_TRUE(domain.IsConnected());

    box.answers = {Platform::EMessageAnswer::Cancel};
    Click({15, 15});
    EXPECT_TRUE(domain.IsConnected());
    // One box in all, so the first click connected without asking and only the second one put the
    // question.
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(ConnectLabel(), "DISCONNECT");

    box.answers = {Platform::EMessageAnswer::Ok};
    const std::size_t since = Invalidations();
    Click({15, 15});
    EXPECT_FALSE(domain.IsConnected());
    // The whole list is compared, so the device must have been ejected exactly once, and not
    // already by the cancelled click.
    EXPECT_EQ(volumes.ejected, std::vector<std::string>{device});
    EXPECT_FALSE(CModel::GetInstance().HasSong());
    EXPECT_TRUE(Repainted(since, "main.w"));
    ExpectButtonsShow(false);
}

// The write button's release runs its named action: with a device it opens the
// write-pattern panel.
TEST_F(ConnectedButtonsTest, TheWriteButtonOpensItsPanelWhileConnected) {
    // The same click is made before and after connecting, so the connection is what makes the
    // panel's value go from 0 to 1.
    Click({45, 15});
    EXPECT_EQ(Value("wq.panel.writePattern").GetInteger(), 0);  // disconnected: nothing happens
    Click({15, 15});
    ASSERT_TRUE(CDomain::GetInstance().IsConnected());
    Click({45, 15});
    EXPECT_EQ(Value("wq.panel.writePattern").GetInteger(), 1);
}

}  // namespace
