/*
 * Feeds raw frame events to one window's client and checks which view ends up with the mouse
 * event, key, tick or activation. Apart from the key translation check, the tests build panels
 * from a script, open root panels by name, send events through a frame client and read what the
 * test controls recorded. Capture, focus and the active root panel are kept by the view manager
 * and not by a window, so an event sent to one window can affect views of another.
 */
#include "ViewsFixture.h"

namespace {

// Two overlapping controls in one panel, and a control in a child panel.
std::string OverlapScript(int reverse) {
    // On both axes "under" covers 10 to 50 and "over" covers 30 to 70, so they share the square
    // from 30 to 50. The inner panel takes x 200 to 250 and y 0 to 50 of main. The points used in
    // the tests rest on these numbers.
    return CViewsFixture::FixtureScript(R"(
<panelType><type>inner</type><name>inner</name><position>200,0</position><size>50,50</size>
  <control><type>test</type><name>deep</name><position>0,0</position><size>50,50</size></control>
</panelType>
<panelType><type>mainPanel</type><name>main</name><size>300,200</size>
  <reverseHandleMouse>)" + std::to_string(reverse) + R"(</reverseHandleMouse>
  <panel><type>inner</type></panel>
  <control><type>test</type><name>under</name><position>10,10</position><size>40,40</size></control>
  <control><type>test</type><name>over</name><position>30,30</position><size>40,40</size></control>
  <control><type>test</type><name>last</name><position>120,120</position><size>10,10</size></control>
</panelType>
<panel><type>mainPanel</type></panel>
<panelType><type>second</type><name>second</name><size>100,100</size>
  <control><type>test</type><name>field</name><position>0,0</position><size>10,10</size></control>
</panelType>
<panel><type>second</type></panel>
)");
}

class RoutingTest : public CViewsFixture {
protected:
    // Enters at the frame client, so the whole path from window to control is exercised. A left
    // press is the default; tests pass kMove to send a move instead.
    void Click(const char* panel, Platform::Point point, std::int32_t kind = CPimMouseInfo::kLeftDown) {
        Client(panel).OnFrameMouse(kind, point, 0);
    }
};

TEST_F(RoutingTest, TheTopmostControlGetsTheClickUnlessTheOrderIsReversed) {
    struct Case {
        int reverse;
        const char* receiver;
    };
    for (const Case c : {Case{0, "main.over"}, Case{1, "main.under"}}) {
        SCOPED_TRACE(c.reverse);
        ASSERT_TRUE(Build(OverlapScript(c.reverse))) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
        // (35, 35) lies in the shared square, so only the order decides who receives it.
        Click("main", {35, 35});
        EXPECT_EQ(Find(c.receiver)->mice.size(), 1u);
        // The sum over both controls shows that the loser got nothing, not merely that the winner
        // got its press.
        EXPECT_EQ(Find("main.over")->mice.size() + Find("main.under")->mice.size(), 1u);
        // Both passes build the same type and panel names, so the first set is torn down before
        // the next Build.
        PimGetFramework().DestroyManagers();
    }
}

TEST_F(RoutingTest, PointsOutsideReachOnlyTheCapturingViews) {
    ASSERT_TRUE(Build(OverlapScript(0)));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CTestControl* deep = Find("main.inner.deep");
    Click("main", {210, 10});
    EXPECT_EQ(deep->mice.size(), 1u) << "through the child panel";
    // y 60 is below the inner panel's bottom edge at 50 but still inside main.
    Click("main", {210, 60}, CPimMouseInfo::kMove);
    EXPECT_EQ(deep->mice.size(), 1u) << "outside its panel";

    deep->SetCapture(true);
    EXPECT_TRUE(Panel("main.inner")->HasCapture()) << "every ancestor captures too";
    EXPECT_TRUE(Frame("main")->captured);
    Click("main", {210, 60}, CPimMouseInfo::kMove);
    // This point is outside main as well, which is 300 by 200. One press before the capture and
    // two moves during it make the three events expected below.
    Click("main", {400, 300}, CPimMouseInfo::kMove);
    EXPECT_EQ(deep->mice.size(), 3u) << "a capturing panel gets moves outside";
    deep->SetCapture(false);
    EXPECT_FALSE(Frame("main")->captured);
    EXPECT_EQ(Views().GetCaptureView(), nullptr);
}

TEST_F(RoutingTest, ReleasingACaptureThatIsNotHeldClearsTheCaptureView) {
    ASSERT_TRUE(Build(OverlapScript(0)));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    Find("main.over")->SetCapture(true);
    // The qualified call runs the base class version, whatever the control overrides. "last" never
    // held the capture, yet the capture view set by "over" is cleared.
    Find("main.last")->CPimView::SetCapture(false);
    EXPECT_EQ(Views().GetCaptureView(), nullptr);
}

TEST_F(RoutingTest, KeysReachTheHandlersThenTheFocusViewOfAnyWindow) {
    struct CHandler : IPimKeyHandler {
        // Records every key it is offered but claims only 'H'; returning true keeps that key from
        // the focus view.
        bool OnKey(const CPimKeyInfo& key) override {
            seen.push_back(key.code);
            return key.code == 'H';
        }
        std::vector<std::int32_t> seen;
    } handler;
    CPimKeyHandlers::GetInstance().Add(&handler);
    ASSERT_TRUE(Build(OverlapScript(0)));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    ASSERT_TRUE(Views().OpenRootPanel("second"));
    CTestControl* field = Find("second.field");
    field->SetFocus(true);
    EXPECT_TRUE(field->HasFocus());

    // Raw codes go in and translated ones arrive: 13 becomes kPimKeyEnter and 38 becomes
    // kPimKeyUp, for the handler and the focus view alike.
    Client("main").OnFrameKey(CPimKeyInfo::kDown, 'H', 0);
    Client("main").OnFrameKey(CPimKeyInfo::kDown, 13, kPimShiftFlag);
    Client("main").OnFrameKey(CPimKeyInfo::kUp, 38, 0);
    CPimKeyHandlers::GetInstance().Remove(&handler);
    EXPECT_EQ(handler.seen, (std::vector<std::int32_t>{'H', kPimKeyEnter, kPimKeyUp}));
    ASSERT_EQ(field->keys.size(), 2u) << "typed into main, taken by the focus of second";
    EXPECT_EQ(field->keys[0].code, kPimKeyEnter);
    EXPECT_EQ(field->keys[0].flags, kPimShiftFlag);
    EXPECT_EQ(field->keys[1].kind, CPimKeyInfo::kUp);

    // Focus moves: the previous view loses it; a panel never sends keys to itself.
    Find("main.over")->SetFocus(true);
    EXPECT_FALSE(field->HasFocus());
    Root("main")->SetFocus(true);
    // The root is now the focus view itself, so forwarding the key would call this same OnKey
    // again; it returns false instead.
    EXPECT_FALSE(Root("main")->OnKey(CPimKeyInfo{CPimKeyInfo::kDown, 'A', 0}));
}

TEST_F(RoutingTest, ATickStopsAtTheFirstChildThatTakesIt) {
    ASSERT_TRUE(Build(OverlapScript(0)));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    // The tick visits "deep" in the child panel, then "under", whose true answer keeps it from
    // "over" and "last".
    Find("main.under")->tickAnswer = true;
    Client("main").OnFrameTimer();
    EXPECT_EQ(Find("main.inner.deep")->ticks, 1) << "child panels first";
    EXPECT_EQ(Find("main.under")->ticks, 1);
    EXPECT_EQ(Find("main.over")->ticks, 0);
    EXPECT_EQ(Find("main.last")->ticks, 0);
    // Index 0 is the root panel opened first, here main.
    Views().CloseRootPanel(0);
    Client("main").OnFrameTimer();
    EXPECT_EQ(Find("main.under")->ticks, 1) << "nothing ticks while closed";
}

TEST_F(RoutingTest, DeactivatingAnInactivePanelStillTakesTheFocus) {
    ASSERT_TRUE(Build(OverlapScript(0)));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    ASSERT_TRUE(Views().OpenRootPanel("second"));
    Client("main").OnFrameActivate(true);
    EXPECT_TRUE(Views().IsActiveRootPanel(Root("main")));
    Find("main.over")->SetFocus(true);
    // "second" is not the active panel, so main stays active, but the focus held inside main is
    // cleared all the same.
    Client("second").OnFrameActivate(false);
    EXPECT_TRUE(Views().IsActiveRootPanel(Root("main")));
    EXPECT_EQ(Views().GetFocusView(), nullptr);

    // The focus is set again so that the move has something to take away.
    Find("main.over")->SetFocus(true);
    Client("main").OnFrameMoved();
    EXPECT_EQ(Views().GetFocusView(), nullptr) << "a moved window takes the focus away";
    Client("main").OnFrameActivate(false);
    EXPECT_EQ(Views().GetActiveRootPanel(), nullptr);
}

TEST_F(RoutingTest, VirtualKeysBecomeFrameworkCodes) {
    // Pairs of virtual key and expected code. The first four rows map to named codes; the values
    // after them come back unchanged, even 256, which no longer fits in a byte.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {36, kPimKeyHome},      {38, kPimKeyUp},        {40, kPimKeyDown},    {37, kPimKeyLeft},
        {39, kPimKeyRight},     {33, kPimKeyPageUp},    {34, kPimKeyPageDown}, {35, kPimKeyEnd},
        {13, kPimKeyEnter},     {27, kPimKeyEscape},    {46, kPimKeyDelete},  {107, kPimKeyAdd},
        {109, kPimKeySubtract}, {106, kPimKeyMultiply}, {111, kPimKeyDivide}, {32, kPimKeySpace},
        {65, 65},               {48, 48},               {96, 96},             {105, 105},
        {45, 45},               {189, 189},             {256, 256},
    };
    for (const auto& [virtualKey, code] : cases) {
        EXPECT_EQ(PimTranslateVirtualKey(virtualKey), code) << virtualKey;
    }
}

}  // namespace
