#include "ViewsFixture.h"

namespace {

class PanelsTest : public CViewsFixture {};

TEST_F(PanelsTest, PanelsOpenAndCloseWithTheirConditions) {
    ASSERT_TRUE(Build(FixtureScript()));
    CTestControl* ok = Find("main.tools.ok");
    CTestControl* free = Find("main.free");
    ASSERT_TRUE(ok && free);
    CPimPanel* tools = Panel("main.tools");

    ASSERT_TRUE(Views().OpenRootPanel("main"));
    ASSERT_NE(Frame("main"), nullptr);
    EXPECT_EQ(Frame("main")->spec.kind, Platform::FrameSpec::kMain);
    EXPECT_EQ(Frame("main")->spec.clientSize, (Platform::Size{640, 480}));
    EXPECT_EQ(Frame("main")->spec.position, (Platform::Point{30, 20}));
    EXPECT_TRUE(Root("main")->IsOpen());
    EXPECT_TRUE(tools->IsOpen());
    EXPECT_TRUE(ok->IsOpen());
    EXPECT_TRUE(free->IsOpen()) << "a control without values follows its panel";
    EXPECT_FALSE(Root("dialog")->IsOpen()) << "evaluated only when asked or touched";

    Set("wq.v.showTools", 0);
    EXPECT_FALSE(tools->IsOpen());
    EXPECT_FALSE(ok->IsOpen());
    EXPECT_TRUE(free->IsOpen());

    Set("wq.v.showMain", 0);
    EXPECT_FALSE(Root("main")->IsOpen());
    EXPECT_EQ(Frame("main"), nullptr);
    EXPECT_EQ(host.destroyed, (std::vector<std::string>{"main"}));
    EXPECT_FALSE(free->IsOpen());

    // A child whose condition holds stays closed while its parent is closed, and
    // opens with it.
    Set("wq.v.showTools", 1);
    EXPECT_FALSE(tools->IsOpen());
    EXPECT_FALSE(ok->IsOpen());
    Set("wq.v.showMain", 1);
    EXPECT_TRUE(Root("main")->IsOpen());
    EXPECT_TRUE(tools->IsOpen());
    EXPECT_TRUE(ok->IsOpen());
    EXPECT_EQ(host.created, (std::vector<std::string>{"main", "main"}));
    EXPECT_EQ(host.strayCalls, 0);
}

TEST_F(PanelsTest, OpeningByName) {
    ASSERT_TRUE(Build(FixtureScript()));
    EXPECT_FALSE(Views().OpenRootPanel("nothing"));
    EXPECT_FALSE(Views().OpenRootPanel("mai"));
    EXPECT_TRUE(Views().OpenRootPanel("dialog")) << "a false condition is no failure";
    EXPECT_FALSE(Root("dialog")->IsOpen());
    EXPECT_EQ(Errors(), "") << "the caller reports";

    host.failTitles = {"main"};
    EXPECT_FALSE(Views().OpenRootPanel("main")) << "its condition holds but there is no window";
    EXPECT_FALSE(Root("main")->IsOpen());
    EXPECT_FALSE(Panel("main.tools")->IsOpen());
    host.failTitles.clear();
    EXPECT_TRUE(Views().OpenRootPanel("main"));
    EXPECT_TRUE(Panel("main.tools")->IsOpen());
}

TEST_F(PanelsTest, RequestCloseWritesTheCloseValueOrCloses) {
    ASSERT_TRUE(Build(FixtureScript(std::string(kFixturePanels) + R"(
<panelType><type>answerPanel</type><name>answered</name><size>50,50</size><openCondition>wq.v.pick</openCondition>
  <closeValueRef>wq.v.answer</closeValueRef><closeValue>7</closeValue></panelType>
<panelType><type>plainPanel</type><name>always</name><size>50,50</size>
  <control><type>test</type><name>inside</name></control></panelType>
<panel><type>answerPanel</type></panel>
<panel><type>plainPanel</type></panel>
)")))
        << Errors();
    // Without "closeValueRef" the close value (0) goes into the condition's value.
    Set("wq.v.showDialog", 1);
    ASSERT_TRUE(Root("dialog")->IsOpen());
    Root("dialog")->RequestClose();
    EXPECT_EQ(Value("wq.v.showDialog").GetInteger(), 0);
    EXPECT_FALSE(Root("dialog")->IsOpen());

    // With one, the value goes there; the panel closes only when its condition says so.
    Set("wq.v.pick", 1);
    CRootPanel* answered = Root("answered");
    ASSERT_TRUE(answered->IsOpen());
    EXPECT_EQ(answered->GetCloseValueIndex(), 1);
    Client("answered").OnFrameCloseRequest();
    EXPECT_EQ(Value("wq.v.answer").GetInteger(), 7);
    EXPECT_TRUE(answered->IsOpen());

    // No reference at all: closed at once.
    ASSERT_TRUE(Views().OpenRootPanel("always"));
    ASSERT_TRUE(Root("always")->IsOpen());
    EXPECT_EQ(Root("always")->GetCloseValueIndex(), -1);
    ASSERT_TRUE(Find("always.inside")->IsOpen());
    Client("always").OnFrameCloseRequest();
    EXPECT_FALSE(Root("always")->IsOpen());
    EXPECT_EQ(Frame("always"), nullptr);
    EXPECT_FALSE(Find("always.inside")->IsOpen()) << "its controls close with it";
    ASSERT_TRUE(Views().OpenRootPanel("always"));
    EXPECT_EQ(Find("always.inside")->opened, 2);
}

// Views are deleted only at the end, but the manager outlives them: one that goes while
// it holds the focus, the capture or the view mover leaves no pointer to itself behind.
TEST_F(PanelsTest, AViewGoingAwayLeavesTheManagerNoPointerToIt) {
    ASSERT_TRUE(Build(FixtureScript()));
    Views().GetViewMover().SetEnabled(true);
    auto loose = std::make_unique<CTestControl>();
    loose->SetFocus(true);
    loose->SetCapture(true);
    ASSERT_EQ(Views().GetFocusView(), loose.get());
    ASSERT_EQ(Views().GetCaptureView(), loose.get());
    ASSERT_EQ(Views().GetViewMover().GetHeldView(), loose.get());
    loose.reset();
    EXPECT_EQ(Views().GetFocusView(), nullptr);
    EXPECT_EQ(Views().GetCaptureView(), nullptr);
    EXPECT_EQ(Views().GetViewMover().GetHeldView(), nullptr);
    Views().KillFocus();  // would reach the deleted view

    auto panel = std::make_unique<CRootPanel>(0);
    Views().OnRootPanelActivate(panel.get(), true);
    ASSERT_EQ(Views().GetActiveRootPanel(), panel.get());
    panel.reset();
    EXPECT_EQ(Views().GetActiveRootPanel(), nullptr);
}

TEST_F(PanelsTest, NestedModalPanelsDisableAndRestoreByLevels) {
    ASSERT_TRUE(Build(FixtureScript(std::string(kFixturePanels) + R"(
<panelType><type>modalPanel</type><name>$name</name><size>50,50</size><modal>1</modal>
  <openCondition>$condition</openCondition></panelType>
<panel><type>modalPanel</type><name>outer</name><condition>wq.v.pick</condition></panel>
<panel><type>modalPanel</type><name>inner</name><condition>wq.v.pick, 2, &gt;=</condition></panel>
)")))
        << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    const Platform::WindowHandle other = windows.AddTopLevel({0, 0, 10, 10});
    windows.EnableWindow(other, false);
    const Platform::WindowHandle main = Root("main")->GetWindow();

    Set("wq.v.pick", 1);
    ASSERT_TRUE(Root("outer")->IsOpen());
    const Platform::WindowHandle outer = Root("outer")->GetWindow();
    EXPECT_FALSE(windows.IsWindowEnabled(main));
    EXPECT_TRUE(windows.IsWindowEnabled(outer));
    EXPECT_TRUE(Frame("outer")->spec.modal);
    EXPECT_EQ(Frame("outer")->spec.owner, main) << "kept above the window it was opened over";

    Set("wq.v.pick", 2);
    ASSERT_TRUE(Root("inner")->IsOpen());
    EXPECT_FALSE(windows.IsWindowEnabled(outer)) << "the outer modal panel is disabled too";
    EXPECT_TRUE(windows.IsWindowEnabled(Root("inner")->GetWindow()));
    EXPECT_EQ(Frame("inner")->spec.owner, outer);

    Set("wq.v.pick", 1);
    EXPECT_FALSE(Root("inner")->IsOpen());
    EXPECT_TRUE(windows.IsWindowEnabled(outer));
    EXPECT_FALSE(windows.IsWindowEnabled(main));

    Set("wq.v.pick", 0);
    EXPECT_TRUE(windows.IsWindowEnabled(main));
    EXPECT_FALSE(windows.IsWindowEnabled(other)) << "disabled before, disabled after";
    EXPECT_EQ(CWindowEnabler::GetInstance().GetLevelCount(), 0u);

    // Closed modal panels own nothing more; a panel that is not modal belongs to no window.
    Set("wq.v.pick", 1);
    EXPECT_EQ(Frame("outer")->spec.owner, main);
    Set("wq.v.showDialog", 1);
    ASSERT_TRUE(Root("dialog")->IsOpen());
    EXPECT_EQ(Frame("dialog")->spec.owner, nullptr);
}

// Two modal panels, outer and inner (open while wq.v.pick is 1 or 2 and more): each has a row
// panel with a plain control, a plain title, then "list" and "other", which take the focus.
const char* const kModalKeysPanels = R"(
<panelType><type>modalRow</type><name>row</name><position>0,0</position><size>50,10</size>
  <control><type>test</type><name>plain</name><position>0,0</position><size>10,10</size></control>
</panelType>
<panelType><type>modalPanel</type><name>$name</name><size>50,50</size><modal>1</modal>
  <openCondition>$condition</openCondition>
  <panel><type>modalRow</type></panel>
  <control><type>test</type><name>title</name><position>0,10</position><size>50,10</size></control>
  <control><type>focusTest</type><name>list</name><position>0,20</position><size>50,10</size></control>
  <control><type>focusTest</type><name>other</name><position>0,30</position><size>50,10</size></control>
</panelType>
<panel><type>modalPanel</type><name>outer</name><condition>wq.v.pick</condition></panel>
<panel><type>modalPanel</type><name>inner</name><condition>wq.v.pick, 2, &gt;=</condition></panel>
)";

// A modal panel takes the keys as it opens: its window becomes the active one and the first
// control that takes the focus has it, so a key needs no click into the panel first. As each
// closes, the window it was opened over is the active one again.
TEST_F(PanelsTest, AModalPanelTakesTheKeysAndTheWindowUnderItGetsThemBack) {
    ASSERT_TRUE(Build(FixtureScript(std::string(kFixturePanels) + kModalKeysPanels))) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    const Platform::WindowHandle main = Root("main")->GetWindow();
    windows.ActivateWindow(main);
    windows.RunLaterCalls();
    Find("main.free")->SetFocus(true);

    Set("wq.v.pick", 1);
    const Platform::WindowHandle outer = Root("outer")->GetWindow();
    EXPECT_EQ(windows.active, outer);
    windows.RunLaterCalls();  // the window system's reports: main lost the activation, outer has it
    EXPECT_EQ(Views().GetActiveRootPanel(), Root("outer"));
    EXPECT_EQ(Views().GetFocusView(), Find("outer.list"));
    Client("outer").OnFrameKey(CPimKeyInfo::kDown, 40, 0);
    ASSERT_EQ(Find("outer.list")->keys.size(), 1u);
    EXPECT_EQ(Find("outer.list")->keys[0].code, kPimKeyDown);

    Set("wq.v.pick", 2);
    EXPECT_EQ(windows.active, Root("inner")->GetWindow()) << "the newest modal panel";
    windows.RunLaterCalls();
    EXPECT_EQ(Views().GetFocusView(), Find("inner.list"));

    Set("wq.v.pick", 1);
    EXPECT_EQ(windows.active, outer) << "the window the inner panel was opened over";
    windows.RunLaterCalls();
    EXPECT_EQ(Views().GetActiveRootPanel(), Root("outer"));
    EXPECT_EQ(Views().GetFocusView(), Find("outer.list"));

    Set("wq.v.pick", 0);
    EXPECT_EQ(windows.active, main);
    windows.RunLaterCalls();
    EXPECT_EQ(Views().GetActiveRootPanel(), Root("main"));
}

// The user makes another program's window active and then the modal panel's again (a click on
// its title bar): its first control that takes the focus has the keys again. A window the enabler
// has not been told to keep in front (a platform dialog's level) is never activated by it.
TEST_F(PanelsTest, AModalPanelActiveAgainTakesTheKeysAgain) {
    ASSERT_TRUE(Build(FixtureScript(std::string(kFixturePanels) + kModalKeysPanels))) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    Set("wq.v.pick", 1);
    windows.RunLaterCalls();
    const Platform::WindowHandle outer = Root("outer")->GetWindow();
    ASSERT_EQ(Views().GetFocusView(), Find("outer.list"));

    windows.ActivateWindow(windows.AddTopLevel({0, 0, 10, 10}));
    windows.RunLaterCalls();
    EXPECT_EQ(Views().GetFocusView(), nullptr) << "a window that loses the activation loses the keys";
    windows.ActivateWindow(outer);
    windows.RunLaterCalls();
    EXPECT_EQ(Views().GetFocusView(), Find("outer.list"));

    // A platform dialog disables the panel's frame; the dialog has the keys until it goes.
    Client("outer").OnFrameEnable(false);
    const Platform::WindowHandle box = windows.AddTopLevel({0, 0, 10, 10});
    windows.ActivateWindow(box);
    windows.RunLaterCalls();
    EXPECT_EQ(windows.activated.back(), box) << "the enabler activates nothing for the dialog's level";
    windows.Destroy(box);
    windows.EnableWindow(outer, true);
    Client("outer").OnFrameEnable(true);
    EXPECT_EQ(windows.active, outer) << "the dialog gone, the modal panel has the keys again";
    windows.RunLaterCalls();
    EXPECT_EQ(Views().GetFocusView(), Find("outer.list"));
}

// A click into a window under a modal panel makes the window manager activate it; a click on its
// close box asks it to close. It takes neither: nothing closes, nothing asks, and the newest modal
// panel is the active window again with its list holding the keys. That panel's own activation
// hands nothing on, so no activation goes to and fro with the window manager. Under the level of a
// platform dialog nothing is handed on: the dialog keeps the keys.
TEST_F(PanelsTest, AWindowUnderAModalPanelTakesNoCloseAndHandsTheKeysBack) {
    ASSERT_TRUE(Build(FixtureScript(std::string(kFixturePanels) + kModalKeysPanels))) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    const Platform::WindowHandle main = Root("main")->GetWindow();
    // Far more calls than one hand-over takes; only activations that never end run out of them.
    constexpr std::size_t kFewCalls = 20;

    struct SReach {
        const char* what;
        std::string panel;
        bool closeBox;
    };
    const auto reach = [&](const SReach& r) {
        if (r.closeBox) {
            Client(r.panel).OnFrameCloseRequest();
        } else {
            windows.ActivateWindow(Root(r.panel)->GetWindow());
        }
    };
    const auto activatedSince = [&](std::size_t from) {
        return std::vector<Platform::WindowHandle>(windows.activated.begin() + static_cast<std::ptrdiff_t>(from),
                                                   windows.activated.end());
    };
    const SReach reaches[] = {
        {"a click into the main window", "main", false},
        {"the main window's close box", "main", true},
        {"a click into the outer modal panel's window", "outer", false},
        {"the outer modal panel's close box", "outer", true},
    };
    for (const int pick : {1, 2}) {
        Set("wq.v.pick", pick);
        ASSERT_TRUE(windows.RunLaterCalls(kFewCalls));
        const std::string newest = pick == 1 ? "outer" : "inner";
        const Platform::WindowHandle front = Root(newest)->GetWindow();
        for (const SReach& r : reaches) {
            if (r.panel == newest) {
                continue;
            }
            SCOPED_TRACE(std::string(r.what) + " under " + newest);
            const Platform::WindowHandle reached = Root(r.panel)->GetWindow();
            const std::size_t before = windows.activated.size();
            reach(r);
            EXPECT_TRUE(windows.RunLaterCalls(kFewCalls)) << "activations go to and fro";
            EXPECT_TRUE(Root(r.panel)->IsOpen()) << "closed under a modal panel";
            EXPECT_EQ(Value("wq.v.pick").GetInteger(), pick) << "a close value was written";
            const std::vector<Platform::WindowHandle> handedOver =
                r.closeBox ? std::vector<Platform::WindowHandle>{front}
                           : std::vector<Platform::WindowHandle>{reached, front};
            EXPECT_EQ(activatedSince(before), handedOver);
            EXPECT_EQ(windows.active, front);
            EXPECT_EQ(Views().GetActiveRootPanel(), Root(newest));
            ASSERT_EQ(Views().GetFocusView(), Find(newest + ".list"));
            Find(newest + ".list")->keys.clear();
            Client(newest).OnFrameKey(CPimKeyInfo::kDown, 40, 0);
            EXPECT_EQ(Find(newest + ".list")->keys.size(), 1u) << "Down does not reach the list";
        }
    }

    // A platform dialog over the inner panel: the windows under it stay as the user made them.
    Client("inner").OnFrameEnable(false);
    for (const SReach& r : {reaches[0], reaches[1]}) {
        SCOPED_TRACE(std::string(r.what) + " under a platform dialog");
        const std::size_t before = windows.activated.size();
        reach(r);
        EXPECT_TRUE(windows.RunLaterCalls(kFewCalls));
        EXPECT_TRUE(Root("main")->IsOpen());
        const std::vector<Platform::WindowHandle> kept =
            r.closeBox ? std::vector<Platform::WindowHandle>{} : std::vector<Platform::WindowHandle>{main};
        EXPECT_EQ(activatedSince(before), kept);
    }
}

// A progress dialog disables the window it is shown over and makes a level that names no frame.
// The user clicks a window under it meanwhile, and the window manager makes that window the
// active one: it keeps the activation, and its close box closes nothing. When the progress ends,
// the window it was over is enabled and activated again; if that is the window the user clicked,
// it is active already and no report follows. Either way the modal panel's list has the keys
// afterwards.
TEST_F(PanelsTest, AModalPanelClickedUnderAProgressHasTheKeysWhenItEnds) {
    ASSERT_TRUE(Build(FixtureScript(std::string(kFixturePanels) + kModalKeysPanels))) << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    for (const std::string clicked : {"outer", "main"}) {
        SCOPED_TRACE("a click into " + clicked + " under the progress");
        Set("wq.v.pick", 1);
        ASSERT_TRUE(windows.RunLaterCalls());
        const Platform::WindowHandle outer = Root("outer")->GetWindow();
        ASSERT_EQ(Views().GetFocusView(), Find("outer.list"));

        // The progress disables its owner, which tells the enabler, and its dialog is activated.
        windows.EnableWindow(outer, false);
        Client("outer").OnFrameEnable(false);
        const Platform::WindowHandle dialog = windows.AddTopLevel({0, 0, 10, 10});
        windows.ActivateWindow(dialog);
        ASSERT_TRUE(windows.RunLaterCalls());
        ASSERT_EQ(Views().GetFocusView(), nullptr);

        windows.ActivateWindow(Root(clicked)->GetWindow());
        ASSERT_TRUE(windows.RunLaterCalls());
        EXPECT_EQ(windows.active, Root(clicked)->GetWindow());
        EXPECT_EQ(Views().GetActiveRootPanel(), Root(clicked)) << "the clicked window's activation was dropped";
        // Its close box closes nothing and writes no close value.
        Client(clicked).OnFrameCloseRequest();
        ASSERT_TRUE(windows.RunLaterCalls());
        EXPECT_TRUE(Root(clicked)->IsOpen()) << "closed under a progress";
        EXPECT_EQ(Value("wq.v.pick").GetInteger(), 1) << "a close value was written";

        // The progress ends: its owner is enabled again and the dialog goes.
        windows.EnableWindow(outer, true);
        Client("outer").OnFrameEnable(true);
        windows.Destroy(dialog);
        ASSERT_TRUE(windows.RunLaterCalls());

        EXPECT_EQ(windows.active, outer);
        EXPECT_EQ(Views().GetActiveRootPanel(), Root("outer"));
        ASSERT_EQ(Views().GetFocusView(), Find("outer.list"));
        Find("outer.list")->keys.clear();
        Client("outer").OnFrameKey(CPimKeyInfo::kDown, 40, 0);
        EXPECT_EQ(Find("outer.list")->keys.size(), 1u) << "Down does not reach the list";

        Set("wq.v.pick", 0);
        ASSERT_TRUE(windows.RunLaterCalls());
        EXPECT_EQ(CWindowEnabler::GetInstance().GetLevelCount(), 0u);
    }
}

TEST_F(PanelsTest, AModalPanelWithoutWindowLeavesNothingDisabled) {
    ASSERT_TRUE(Build(FixtureScript(std::string(kFixturePanels) + R"(
<panelType><type>modalPanel</type><name>modal</name><size>50,50</size><modal>1</modal>
  <openCondition>wq.v.pick</openCondition></panelType>
<panel><type>modalPanel</type></panel>
)")))
        << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    host.failTitles = {"modal"};
    Set("wq.v.pick", 1);
    EXPECT_FALSE(Root("modal")->IsOpen());
    EXPECT_TRUE(windows.IsWindowEnabled(Root("main")->GetWindow()));
    EXPECT_EQ(CWindowEnabler::GetInstance().GetLevelCount(), 0u);
}

TEST_F(PanelsTest, WithoutAWindowCaptureCoordinatesAndSizeStayInside) {
    ASSERT_TRUE(Build(FixtureScript()));
    CRootPanel* main = Root("main");
    CTestControl* ok = Find("main.tools.ok");
    // Closed: nothing reaches a window.
    ok->SetCapture(true);
    EXPECT_TRUE(ok->HasCapture());
    EXPECT_TRUE(main->HasCapture());
    EXPECT_EQ(Views().GetCaptureView(), ok);
    ok->SetCapture(false);
    EXPECT_EQ(ok->ClientToScreen({3, 4}), (CPimPoint{3, 4}));
    EXPECT_EQ(ok->ScreenToClient({3, 4}), (CPimPoint{3, 4}));
    main->SetRect({0, 0, 700, 500});
    EXPECT_EQ(host.strayCalls, 0);
    EXPECT_EQ(ok->GetRect(), (CPimRect{105, 45, 125, 55}));

    // Open: the frame takes over.
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    Platform::CFakeFrame* frame = Frame("main");
    ok->SetCapture(true);
    EXPECT_TRUE(frame->captured);
    ok->SetCapture(false);
    EXPECT_FALSE(frame->captured);
    EXPECT_EQ(ok->ClientToScreen({3, 4}), (CPimPoint{30 + 4 + 3, 20 + 24 + 4}));
    EXPECT_EQ(ok->ScreenToClient({37, 48}), (CPimPoint{3, 4}));
    main->SetRect({10, 20, 720, 530});
    EXPECT_EQ(frame->grownBy, (Platform::Size{20, 30}));
    EXPECT_EQ(ok->GetRect(), (CPimRect{115, 65, 135, 75})) << "children move with the panel";
    frame->invalidated.clear();
    ok->Invalidate();
    Panel("main.tools")->Update();
    EXPECT_EQ(frame->invalidated, (std::vector<Platform::Rect>{{115, 65, 135, 75}}));
    EXPECT_EQ(frame->updated, (std::vector<Platform::Rect>{{110, 60, 310, 160}}));
}

}  // namespace
